// The services a package reaches through the framework context. Forms never
// open message boxes or file dialogs themselves: they ask these, so a test or
// a host decides how (and whether) anything is shown.
#pragma once

#include <string>
#include <vector>

namespace qn {

class TWorkView;
class TJQDataset;
class TDataSource;
class THDatabase;

// Button sets and answers of Confirm.
enum class TDialogButtons { YesNo = 3 };
enum class TDialogResult { Yes = 0, No = 1 };

class IDialogSystem {
 public:
  virtual ~IDialogSystem() = default;
  // Closing the box without an answer counts as No.
  virtual TDialogResult Confirm(const std::string& text, int help = 0,
                                TDialogButtons buttons = TDialogButtons::YesNo) = 0;
  virtual void ShowMessage(const std::string& text, int help = 0) = 0;
  virtual void ShowError(const std::string& text, int help = 0) = 0;
  virtual void ShowWarning(const std::string& text, int help = 0) = 0;
  virtual void ShowInfo(const std::string& text) = 0;
  virtual void ShowWaiting(const std::string& text) = 0;
  virtual void CloseWaiting() = 0;
};

// Plain message boxes captioned with the application title.
class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  virtual bool AskYesNo(const std::string& text) = 0;  // true only for Yes
  virtual void ShowOk(const std::string& text) = 0;
};

struct FileDialogOptions {
  std::string title{};
  std::string filter{};  // "*.txt|*.txt"
  std::string default_extension{};
  bool must_exist = true;         // open dialogs
  bool confirm_overwrite = true;  // save dialogs
};

// Return the chosen path, or an empty text when the user cancelled.
class IFileDialogs {
 public:
  virtual ~IFileDialogs() = default;
  virtual std::string OpenFile(const FileDialogOptions& options) = 0;
  virtual std::string SaveFile(const FileDialogOptions& options) = 0;
};

// The instance record a debug tool runs with (the host's application state).
struct TDebugInstance {
  void* application = nullptr;
};

class IDebugSubSystem {
 public:
  virtual ~IDebugSubSystem() = default;
  virtual void AddToolNames(std::vector<std::string>& names) = 0;
  virtual bool AcceptsTool(const std::string& name) = 0;
  virtual void RunTool(const TDebugInstance& instance, const std::string& name) = 0;
};

class IDebugSystem {
 public:
  virtual ~IDebugSystem() = default;
  virtual void DebugDataSource(TDataSource* source, const std::string& name) = 0;
  virtual void DebugDataset(TJQDataset* dataset, const std::string& name) = 0;
  virtual void DebugWorkView(TWorkView* view, const std::string& name) = 0;
  virtual void DebugUI(void* component, const std::string& name) = 0;
  virtual void DebugDatabase() = 0;
  virtual void ShowLog() = 0;
  virtual void GetDebugToolNames(std::vector<std::string>& names) = 0;
  virtual void ExecuteDebugTool(const TDebugInstance& instance, const std::string& name) = 0;
  virtual void InstallSubSystem(IDebugSubSystem* provider) = 0;
  virtual void UnInstallSubSystem(IDebugSubSystem* provider) = 0;
};

class IAboutSystem {
 public:
  virtual ~IAboutSystem() = default;
  virtual void ShowAbout() = 0;
  virtual std::string GetVersion() = 0;
};

// Items of the data dictionary: entries by number, items (ID, text) in order.
struct TDictItem {
  std::string id{};
  std::string text{};
};

class IDictionaryProvider {
 public:
  virtual ~IDictionaryProvider() = default;
  virtual std::vector<TDictItem> LoadEntry(int entry) = 0;
};

}  // namespace qn
