// The framework context: one per process, installed by the host (or a test),
// absent when no framework runs - packages then register nothing. It holds the
// services, the login values ("#职工代码", ...), the dictionary, the back end,
// the database description and today's date.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "qnframework/services.h"
#include "qnframework/value.h"

namespace qn {

class IBackend;
class THDatabase;

// The data dictionary with its cache. An entry written "*N" is entry N with a
// leading empty item (for optional choices).
class TDataDictionary {
 public:
  void SetProvider(std::shared_ptr<IDictionaryProvider> provider);
  // Parses "-21", "*-25", "42"; returns false on anything else.
  static bool ParseEntryName(const std::string& name, int& entry, bool& with_empty);
  std::vector<TDictItem> Items(const std::string& entry_name);
  std::vector<TDictItem> Items(int entry);
  // First item ID of an entry, empty when it has none.
  std::string GetFirstItemID(int entry, const std::string& filter = {}, bool refresh = true);
  // Text of `id` in the entry, the ID itself when unknown.
  std::string TextOf(const std::string& entry_name, const std::string& id);
  // Drops the cached items; the next use reloads them.
  void FreeIdObjects(int entry, const std::string& filter = {});
  int LoadCount(int entry) const;  // how often the provider was asked (tests)

 private:
  std::shared_ptr<IDictionaryProvider> provider_;
  std::map<int, std::vector<TDictItem>> cache_;
  std::map<int, int> loads_;
};

class TFrameworkContext {
 public:
  TFrameworkContext();
  ~TFrameworkContext();

  // Services (null when none). Set* with null uninstalls.
  IDialogSystem* GetDialogSystem() const { return dialogs_.get(); }
  void SetDialogSystem(std::shared_ptr<IDialogSystem> dialogs) { dialogs_ = std::move(dialogs); }
  IMessageBoxes* GetMessageBoxes() const { return boxes_.get(); }
  void SetMessageBoxes(std::shared_ptr<IMessageBoxes> boxes) { boxes_ = std::move(boxes); }
  IFileDialogs* GetFileDialogs() const { return files_.get(); }
  void SetFileDialogs(std::shared_ptr<IFileDialogs> files) { files_ = std::move(files); }
  IDebugSystem* GetDebugSystem() const { return debug_.get(); }
  void SetDebugSystem(std::shared_ptr<IDebugSystem> debug) { debug_ = std::move(debug); }
  IAboutSystem* GetAboutSystem() const { return about_.get(); }
  void SetAboutSystem(std::shared_ptr<IAboutSystem> about) { about_ = std::move(about); }
  IBackend* GetBackend() const { return backend_.get(); }
  void SetBackend(std::shared_ptr<IBackend> backend) { backend_ = std::move(backend); }

  // Login values by their "#" name.
  TQNDataObject ParamData(const std::string& name) const;
  void SetParamData(const std::string& name, std::string value);

  TDataDictionary& Dictionary() { return dictionary_; }
  const std::shared_ptr<THDatabase>& Database() const { return database_; }

  // Today as "yyyymmdd": the fixed date when one is set, else the machine's.
  std::string Today() const;
  void SetToday(std::string yyyymmdd) { today_ = std::move(yyyymmdd); }

  std::string application_title = "业务系统";
  std::string program_log_file;
  void* application = nullptr;  // the host's application object, for tools

 private:
  std::shared_ptr<IDialogSystem> dialogs_;
  std::shared_ptr<IMessageBoxes> boxes_;
  std::shared_ptr<IFileDialogs> files_;
  std::shared_ptr<IDebugSystem> debug_;
  std::shared_ptr<IAboutSystem> about_;
  std::shared_ptr<IBackend> backend_;
  std::map<std::string, std::string> login_;
  TDataDictionary dictionary_;
  std::shared_ptr<THDatabase> database_;
  std::string today_;
};

// The installed context, null when none.
TFrameworkContext* Context();
// Installs `context` (null uninstalls). The caller keeps it alive while installed.
void SetContext(TFrameworkContext* context);

// Today's date as text, "yyyymmdd" (the context's, or the machine's).
std::string GetToday();

}  // namespace qn
