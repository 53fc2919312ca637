/*
 * Runs a dialog-based form through construction, showing, modal runs and closing. Construct runs
 * Build with loading_ set, then Loaded, FormCreate and OnCreate, at most once. During a modal run,
 * Close, the close box and bound buttons all end the run through SetModalResult, which asks
 * CloseQuery and OnClose and calls done only when they agree. Outside a modal run, Close and the
 * close box carry out the TCloseAction the handlers choose.
 */
#include "uikitcmds/form.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include "uikit/guard.h"

using uikit::Guarded;
using uikit::HandleException;

namespace uikitcmds {

TForm::TForm(QWidget* parent) : QDialog(parent) {}

TForm::~TForm() = default;

void TForm::Construct() {
  // constructed_ is set before Build, so a second call does nothing even after Build threw.
  if (constructed_) return;
  constructed_ = true;
  loading_ = true;
  try {
    Build();
  } catch (...) {
    // On an exception loading_ is cleared, but Loaded, FormCreate and OnCreate are skipped.
    loading_ = false;
    throw;
  }
  loading_ = false;
  Loaded();
  FormCreate();
  if (OnCreate) OnCreate(this);
}

void TForm::SetBorderWidth(int width) { setContentsMargins(width, width, width, width); }

void TForm::SetActiveControl(QWidget* control) {
  active_control_ = control;
  // A hidden form only remembers the control; showEvent gives it focus later.
  if (control != nullptr && isVisible()) control->setFocus(Qt::OtherFocusReason);
}

int TForm::ShowModal() { return GetPrompter().ShowModal(*this); }

int TForm::RunModal() {
  // Reset so the check after exec can tell whether SetModalResult ended the run.
  modal_result_ = mrNone;
  modal_running_ = true;
  setModal(true);
  const int result = exec();
  modal_running_ = false;
  // exec ends with our result, or with 0 when something else closed it.
  if (modal_result_ == mrNone) modal_result_ = result != 0 ? result : mrCancel;
  return modal_result_;
}

bool TForm::CloseQuery() {
  bool can_close = true;
  if (OnCloseQuery) OnCloseQuery(this, can_close);
  return can_close;
}

void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

bool TForm::TryCloseModal() {
  if (!CloseQuery()) return false;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  // Only caNone refuses; the caHide default or any other choice lets the run end.
  return action != TCloseAction::caNone;
}

void TForm::SetModalResult(int result) {
  modal_result_ = result;
  // Outside a modal run the result is only stored; closing_ stops reentry when a close handler
  // sets a result itself.
  if (!modal_running_ || result == mrNone || closing_) return;
  closing_ = true;
  const bool close = TryCloseModal();
  closing_ = false;
  if (!close) {
    // A refused close puts the result back to mrNone, and the dialog stays open.
    modal_result_ = mrNone;
    return;
  }
  done(result);
}

void TForm::Close() {
  if (modal_running_) {
    // Inside a modal run Close acts as cancelling, with the same handler checks.
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  switch (action) {
    case TCloseAction::caNone:
      break;
    case TCloseAction::caHide:
      hide();
      break;
    case TCloseAction::caMinimize:
      showMinimized();
      break;
    case TCloseAction::caFree:
      hide();
      // Deleted once control returns to the event loop.
      deleteLater();
      break;
  }
}

void TForm::BindModalButton(QAbstractButton* button, int result, std::function<void()> on_click) {
  connect(button, &QAbstractButton::clicked, this, [this, result, on_click] {
    bool ok = true;
    if (on_click) {
      try {
        on_click();
      } catch (const std::exception& e) {
        ok = false;
        HandleException(e.what());
      } catch (...) {
        ok = false;
        HandleException("unknown exception");
      }
    }
    // With mrNone the button only runs on_click.
    if (ok && result != mrNone) Guarded([&] { SetModalResult(result); });
  });
}

void TForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Guarded([this] {
    if (position_ == TPosition::poScreenCenter) {
      if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // Centers on the primary screen's available area, not the full screen.
        move(area.center() - QPoint(width() / 2, height() / 2));
      }
    } else if (position_ == TPosition::poOwnerFormCenter && parentWidget() != nullptr) {
      const QWidget* owner = parentWidget()->window();
      move(owner->geometry().center() - QPoint(width() / 2, height() / 2));
    }
    if (active_control_ != nullptr) active_control_->setFocus(Qt::ActiveWindowFocusReason);
    if (OnShow) OnShow(this);
  });
}

void TForm::closeEvent(QCloseEvent* event) {
  if (modal_running_) {
    // The window's close box: a modal form ends with mrCancel when its
    // handlers agree.
    event->ignore();
    Guarded([this] { SetModalResult(mrCancel); });
    return;
  }
  bool accept = true;
  Guarded([&] {
    if (!CloseQuery()) {
      accept = false;
      return;
    }
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    accept = action != TCloseAction::caNone;
    // The close is accepted, and the form is deleted once back in the event loop.
    if (action == TCloseAction::caFree) deleteLater();
  });
  event->setAccepted(accept);
}

void TForm::reject() {
  // Esc: only a form with a cancel button reacts, by clicking it.
  if (cancel_button_ != nullptr && cancel_button_->isEnabled() && cancel_button_->isVisible()) {
    cancel_button_->click();
  }
}

}  // namespace uikitcmds
