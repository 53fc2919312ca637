// Forms: dialogs built in code, in two phases so that a derived form can
// extend what its base built before anything reacts to it:
//   construct -> Build (base first, then derived, with Loading() true)
//             -> Loaded -> FormCreate (and OnCreate).
// Create<F>(...) runs the whole sequence; constructors build nothing and
// call no virtual.
//
// ShowModal goes through the Prompter (so tests can drive a modal form) and
// returns the modal result. Setting a non-zero ModalResult while the form
// runs modally closes it after OnCloseQuery and OnClose agree. A button
// bound with BindModalButton sets its result only after its handler
// returned normally: a handler that fails keeps the form open.
#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <utility>

#include "uikitcmds/prompt.h"

namespace uikitcmds {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };

class TForm : public QDialog {
 public:
  explicit TForm(QWidget* parent = nullptr);
  ~TForm() override;

  template <class F, class... Args>
  static F* Create(Args&&... args) {
    F* form = new F(std::forward<Args>(args)...);
    form->Construct();
    return form;
  }
  // The building sequence (Create calls it); runs once.
  void Construct();
  bool Loading() const { return loading_; }

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  // The margin kept free inside the form's edge.
  void SetBorderWidth(int width);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  QWidget* ActiveControl() const { return active_control_; }
  void SetActiveControl(QWidget* control);

  // ---- modal running ----
  int ShowModal();
  // The form's own modal loop (what the default Prompter's ShowModal runs).
  int RunModal();
  bool IsModalRunning() const { return modal_running_; }
  int ModalResult() const { return modal_result_; }
  void SetModalResult(int result);
  // Asks OnCloseQuery and OnClose, then hides (or frees) the form; a modal
  // form ends with mrCancel.
  void Close();

  // `button` sets `result` when clicked, after `on_click` (if any) returned
  // normally; an exception from `on_click` is shown and keeps the form open.
  void BindModalButton(QAbstractButton* button, int result, std::function<void()> on_click = {});
  // The button Esc clicks (none: Esc does nothing).
  void SetCancelButton(QAbstractButton* button) { cancel_button_ = button; }

  std::function<void(TForm* sender)> OnCreate;
  std::function<void(TForm* sender)> OnShow;
  std::function<void(TForm* sender, bool& can_close)> OnCloseQuery;
  std::function<void(TForm* sender, TCloseAction& action)> OnClose;

 protected:
  // The parts of the form, base first: a derived form calls its base's
  // Build before adding its own.
  virtual void Build() {}
  virtual void Loaded() {}
  virtual void FormCreate() {}
  virtual bool CloseQuery();
  virtual void DoClose(TCloseAction& action);

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool TryCloseModal();

  bool constructed_ = false;
  bool loading_ = false;
  bool modal_running_ = false;
  bool closing_ = false;
  int modal_result_ = mrNone;
  TPosition position_ = TPosition::poDesigned;
  QPointer<QWidget> active_control_;
  QPointer<QAbstractButton> cancel_button_;
};

}  // namespace uikitcmds
