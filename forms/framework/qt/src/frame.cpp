#include "qnframeworkqt/frame.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>

#include "qnframework/request.h"

namespace qn {

TQNFrame::TQNFrame(QWidget* parent) : QWidget(parent) {}

TQNFrame::~TQNFrame() {
  monitors_.clear();  // before the work view they watch
}

void TQNFrame::Init() {}

void TQNFrame::ShowWaiting(const QString& text) {
  if (!wait_box_) {
    wait_box_ = new QLabel(this);
    wait_box_->setAlignment(Qt::AlignCenter);
    wait_box_->setFrameShape(QFrame::Box);
    wait_box_->setAutoFillBackground(true);
    wait_box_->setObjectName("waitBox");
  }
  wait_box_->setText(text);
  wait_box_->adjustSize();
  wait_box_->resize(wait_box_->width() + 40, wait_box_->height() + 20);
  wait_box_->move((width() - wait_box_->width()) / 2, (height() - wait_box_->height()) / 2);
  wait_box_->raise();
  wait_box_->show();
}

void TQNFrame::CloseWaiting() {
  if (wait_box_) wait_box_->hide();
}

bool TQNFrame::IsWaiting() const { return wait_box_ && !wait_box_->isHidden(); }

IDialogSystem* TQNFrame::Dialogs() { return Context() ? Context()->GetDialogSystem() : nullptr; }

TDataDictionary* TQNFrame::Dictionary() { return Context() ? &Context()->Dictionary() : nullptr; }

bool TQNFrame::Dispatch(const std::function<void()>& handler) {
  std::string failure;
  try {
    handler();
    return true;
  } catch (const ERequestFailed& e) {
    failure = e.what();
  } catch (const EConvertError& e) {
    failure = e.what();
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "未知错误";
  }
  ProgramLog(S(objectName()) + ": " + failure);
  if (IDialogSystem* dialogs = Dialogs()) dialogs->ShowError(failure, 0);
  return false;
}

TWVFieldMonitor& TQNFrame::AddMonitor(TWorkView& view, std::vector<std::string> fields,
                                      std::function<void(bool)> handler) {
  monitors_.push_back(
      std::make_unique<TWVFieldMonitor>(view, std::move(fields), std::move(handler)));
  return *monitors_.back();
}

void TQNFrame::CheckMonitors() {
  for (auto& m : monitors_) m->Check();
}

void TQNFrame::ShowHolderFirstPage() {
  // A QTabWidget holds its pages in a QStackedWidget: page -> stack -> tabs.
  for (QWidget* w = this; w && w->parentWidget(); w = w->parentWidget()) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (stack) {
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
        tabs->setCurrentIndex(0);
        return;
      }
    }
  }
}

TQNFrame* NewForm(const std::string& caption, QWidget* parent) {
  const TFormClass* cls = TUIStdClassFactory::Find(caption);
  if (!cls) return nullptr;
  TQNFrame* form = nullptr;
  try {
    form = static_cast<TQNFrame*>(cls->create(parent));
  } catch (const std::exception& e) {
    // A form that cannot be built is reported, never thrown into the caller's
    // event loop.
    std::string failure = caption + "：" + e.what();
    ProgramLog(failure);
    if (IDialogSystem* dialogs = TQNFrame::Dialogs()) dialogs->ShowError(failure, 0);
    return nullptr;
  }
  if (!form) return nullptr;
  form->setObjectName(Q(cls->class_name));
  form->setWindowTitle(Q(caption));
  return form;
}

void StartForm(TQNFrame* form) {
  form->Dispatch([form] { form->Init(); });
  form->CheckMonitors();
}

TQNFrame* CreateForm(const std::string& caption, QWidget* parent) {
  TQNFrame* form = NewForm(caption, parent);
  if (form) StartForm(form);
  return form;
}

}  // namespace qn
