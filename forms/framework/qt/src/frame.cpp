/*
 * Supplies the base behaviour shared by forms: a centred waiting box, running handlers through
 * Dispatch so that exceptions become messages, and locating and focusing the control that shows a
 * given field. Invalid input goes to ShowInvalidInput, which names the field by its on-screen
 * label, brings its page forward and focuses it. Any other failure is logged with the form's
 * object name and shown as an error. NewForm builds a form from the class registered under a
 * caption, StartForm runs Init and then checks the monitors, and CreateForm does both in that
 * order.
 */
#include "qnframeworkqt/frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>

#include "qnframework/request.h"
#include "qnframeworkqt/controls.h"

namespace qn {
namespace {

const TWVField* FieldShownBy(QWidget* control) {
  // Only TWVEdit and TWVComboBox are recognised as showing a field; labels and other widgets yield
  // null.
  if (auto* edit = qobject_cast<TWVEdit*>(control)) return edit->Field();
  if (auto* combo = qobject_cast<TWVComboBox*>(control)) return combo->Field();
  return nullptr;
}

// A person can change what the control shows.
bool Changeable(const QWidget* control) {
  auto* edit = qobject_cast<const QLineEdit*>(control);
  return control->isEnabled() && !(edit && edit->isReadOnly());
}

// The text of the label that names `control`, without its accelerator mark
// and closing colon; empty when it has none.
std::string LabelText(const QWidget* form, const QWidget* control) {
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->buddy() != control) continue;
    QString text = label->text();
    // Doubled ampersands are swapped for a placeholder character while single accelerator marks
    // are removed, then restored, so "&Name:" gives "Name" and "A&&B" gives "A&B".
    text.replace("&&", QString(QChar(1))).remove('&').replace(QChar(1), '&');
    while (text.endsWith(':') || text.endsWith(QChar(0xFF1A))) text.chop(1);
    return S(text.trimmed());
  }
  return {};
}

// Brings the page that holds `control` to the front in every page control
// between it and `form`, then gives it the focus.
void RevealAndFocus(QWidget* form, QWidget* control) {
  for (QWidget* w = control; w && w != form; w = w->parentWidget()) {
    // Within a QTabWidget a page's parent is a QStackedWidget, so a widget whose parent is a stack
    // is itself a page.
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack) continue;
    if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
      // When the stack belongs to a tab widget, the page is selected through the tab widget so
      // that its tab bar follows.
      tabs->setCurrentWidget(w);
    } else {
      stack->setCurrentWidget(w);
    }
  }
  control->setFocus(Qt::OtherFocusReason);
  // Selecting the whole text lets the user retype the rejected value at once.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
}

}  // namespace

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
  // Pads the text's natural size by 40 by 20 pixels. A 100 by 20 text becomes 140 by 40, and in a
  // 600 by 400 frame it is moved to (230, 180).
  wait_box_->resize(wait_box_->width() + 40, wait_box_->height() + 20);
  wait_box_->move((width() - wait_box_->width()) / 2, (height() - wait_box_->height()) / 2);
  // Raised so it covers the frame's other children, which may have been created after it.
  wait_box_->raise();
  wait_box_->show();
}

void TQNFrame::CloseWaiting() {
  if (wait_box_) wait_box_->hide();
}

// A box that was never created counts as not waiting.
bool TQNFrame::IsWaiting() const { return wait_box_ && !wait_box_->isHidden(); }

IDialogSystem* TQNFrame::Dialogs() { return Context() ? Context()->GetDialogSystem() : nullptr; }

TDataDictionary* TQNFrame::Dictionary() { return Context() ? &Context()->Dictionary() : nullptr; }

// Returns true only when the handler finishes without throwing. Invalid input is reported as a
// warning at its control and is not logged as a failure, while every other exception ends up in
// the shared logging and error path below.
bool TQNFrame::Dispatch(const std::function<void()>& handler) {
  std::string failure;
  try {
    handler();
    return true;
  } catch (const EInvalidInput& e) {
    ShowInvalidInput(e.Field());
    return false;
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

QWidget* TQNFrame::ControlOf(const TWVField& field) const {
  QWidget* shown = nullptr;
  for (QWidget* control : findChildren<QWidget*>()) {
    if (FieldShownBy(control) != &field) continue;
    // A control the user can change is preferred; otherwise the first read-only or disabled one
    // found is returned, so a field shown only on a read-only page is still found.
    if (Changeable(control)) return control;
    if (!shown) shown = control;
  }
  return shown;
}

bool TQNFrame::Editable(const TWVField& field) const {
  QWidget* control = ControlOf(field);
  return control && Changeable(control);
}

// The base form checks every field; subclasses narrow this to suit their mode.
bool TQNFrame::Checks(const TWVField&) const { return true; }

void TQNFrame::ShowInvalidInput(const TWVField& field) {
  QWidget* control = ControlOf(field);
  // The visible label is preferred to the field's own caption, so the message matches what the
  // user sees.
  std::string caption = control ? LabelText(this, control) : std::string();
  std::string message = InvalidFieldMessage(field, caption.empty() ? field.Caption() : caption);
  ProgramLog(S(objectName()) + ": " + message);
  if (IDialogSystem* dialogs = Dialogs()) dialogs->ShowWarning(message, 0);
  if (control) RevealAndFocus(this, control);
}

TWVFieldMonitor& TQNFrame::AddMonitor(TWorkView& view, std::vector<std::string> fields,
                                      std::function<void(bool)> handler) {
  // Held through unique_ptr, so the reference returned below stays valid while more monitors are
  // added.
  monitors_.push_back(
      std::make_unique<TWVFieldMonitor>(view, std::move(fields), std::move(handler)));
  monitors_.back()->SetScope(ChecksScope());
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
      // Stops at the innermost enclosing tab widget and shows its first page; outer tab widgets
      // are left unchanged.
      if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget())) {
        tabs->setCurrentIndex(0);
        return;
      }
    }
  }
}

TQNFrame* NewForm(const std::string& caption, QWidget* parent) {
  const TFormClass* cls = TUIStdClassFactory::Find(caption);
  // An unregistered caption yields null without any message.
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
  // The object name becomes the class name, and it later prefixes log lines and fills requests'
  // owner_class.
  form->setObjectName(Q(cls->class_name));
  form->setWindowTitle(Q(caption));
  return form;
}

void StartForm(TQNFrame* form) {
  // Init runs through Dispatch so that its failures are reported, and the monitors are checked
  // even when Init failed.
  form->Dispatch([form] { form->Init(); });
  form->CheckMonitors();
}

TQNFrame* CreateForm(const std::string& caption, QWidget* parent) {
  TQNFrame* form = NewForm(caption, parent);
  if (form) StartForm(form);
  return form;
}

}  // namespace qn
