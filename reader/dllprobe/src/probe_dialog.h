// The selector's dialog: a list of the reader libraries to choose from, the
// button that records the choice and loads the library as a test, and the
// version and description the library reports.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

#include "reader_lib_loader.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace dllprobe {

// Where the dialog's messages go: a message box in the program, a record in
// the tests, so that no test waits on a modal box.
class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  virtual void Show(QWidget* parent, const QString& text) = 0;
  virtual void ShowAbout(QWidget* parent, const QString& title, const QString& text) = 0;
};

class MessageBoxPresenter final : public MessagePresenter {
 public:
  void Show(QWidget* parent, const QString& text) override;
  void ShowAbout(QWidget* parent, const QString& title, const QString& text) override;
};

class CProbeDlg final : public QDialog {
 public:
  CProbeDlg(std::string program_path, MessagePresenter& presenter, QWidget* parent = nullptr);
  ~CProbeDlg() override;

  // The "加载DLL" button: records the chosen library and loads it as a test.
  void OnLoad();
  // The about item of the dialog's menu.
  void OnAbout();

  QComboBox* library_box() const { return library_box_; }
  QLabel* version_label() const { return version_; }
  QLabel* description_label() const { return description_; }
  QPushButton* load_button() const { return load_button_; }
  QPushButton* cancel_button() const { return cancel_button_; }

 private:
  void BuildControls();
  void FillLibraryList();

  MessagePresenter& presenter_;
  std::unique_ptr<CReaderLibLoader> loader_;
  QComboBox* library_box_ = nullptr;
  QLabel* version_ = nullptr;
  QLabel* description_ = nullptr;
  QPushButton* load_button_ = nullptr;
  QPushButton* cancel_button_ = nullptr;
};

// The program: shows the dialog until it is cancelled.
class CProbeApp {
 public:
  int Run();
};

}  // namespace dllprobe
