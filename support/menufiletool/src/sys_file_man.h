// The main form of menufiletool ("系统文件维护"): the menu "文件转换" with the
// conversions between text and binary menu and configuration files, and the
// loading and saving of the menu administration. Files are chosen through
// the framework's file dialogs and failures shown through its dialog service.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

class QAction;
class QMenu;
class QTreeWidget;

namespace menutool {

// A file kind with the texts its dialogs show.
struct FileKind {
  const char* extension;
  const char* name;
  const char* filter;
};

extern const FileKind kTextMenu, kBinaryMenu, kTextConfig, kBinaryConfig;

class TfmSysFileMan : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfmSysFileMan(QWidget* parent = nullptr);
  ~TfmSysFileMan() override;  // frees MenuAdmin

  QMenu* mnFile;
  QAction *miMenuTextToBin, *miMenuBinToText, *miLoadMenu, *miSaveMenu;
  QAction *mnConfigTextToBin, *mnConfigBinToBin;

  void miMenuTextToBinClick();
  void miMenuBinToTextClick();
  void miLoadMenuClick();
  void miSaveMenuClick();
  void mnConfigTextToBinClick();
  void mnConfigBinToBinClick();

  // Shows the menu administration's items.
  void ShowMenuAdmin();
  QTreeWidget* tvMenu;

 private:
  // Empty when the user cancelled.
  std::string Open(const FileKind& kind);
  std::string Save(const FileKind& kind);
  void Convert(const FileKind& from, const FileKind& to, bool to_binary, const std::string& key);
  void Run(const std::function<void()>& action);
};

}  // namespace menutool
