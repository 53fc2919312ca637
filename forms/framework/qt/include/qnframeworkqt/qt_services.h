// The services as a person sees them: message boxes, a wait box and file
// dialogs of Qt Widgets. Confirm answers No when the box is closed or Esc is
// pressed; only Yes goes on.
#pragma once

#include <memory>

#include "qnframework/services.h"

class QWidget;

namespace qn {

class QtDialogSystem : public IDialogSystem {
 public:
  explicit QtDialogSystem(QWidget* owner = nullptr);
  ~QtDialogSystem() override;
  TDialogResult Confirm(const std::string& text, int help, TDialogButtons buttons) override;
  void ShowMessage(const std::string& text, int help) override;
  void ShowError(const std::string& text, int help) override;
  void ShowWarning(const std::string& text, int help) override;
  void ShowInfo(const std::string& text) override;
  void ShowWaiting(const std::string& text) override;
  void CloseWaiting() override;

 private:
  QWidget* owner_;
  std::unique_ptr<QWidget> wait_box_;
};

class QtMessageBoxes : public IMessageBoxes {
 public:
  explicit QtMessageBoxes(QWidget* owner = nullptr) : owner_(owner) {}
  bool AskYesNo(const std::string& text) override;
  void ShowOk(const std::string& text) override;

 private:
  QWidget* owner_;
};

class QtFileDialogs : public IFileDialogs {
 public:
  explicit QtFileDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  std::string OpenFile(const FileDialogOptions& options) override;
  std::string SaveFile(const FileDialogOptions& options) override;

 private:
  QWidget* owner_;
};

}  // namespace qn
