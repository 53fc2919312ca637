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

  // Services (null when none). Set* with null uninstalls. A service set
  // while a package initialises belongs to that package: if the package
  // leaves it installed, unloading the package takes it out (its code is
  // about to go away).
  IDialogSystem* GetDialogSystem() const { return dialogs_.get(); }
  void SetDialogSystem(std::shared_ptr<IDialogSystem> dialogs);
  IMessageBoxes* GetMessageBoxes() const { return boxes_.get(); }
  void SetMessageBoxes(std::shared_ptr<IMessageBoxes> boxes);
  IFileDialogs* GetFileDialogs() const { return files_.get(); }
  void SetFileDialogs(std::shared_ptr<IFileDialogs> files);
  IDebugSystem* GetDebugSystem() const { return debug_.get(); }
  void SetDebugSystem(std::shared_ptr<IDebugSystem> debug);
  IAboutSystem* GetAboutSystem() const { return about_.get(); }
  void SetAboutSystem(std::shared_ptr<IAboutSystem> about);
  IBackend* GetBackend() const { return backend_.get(); }
  void SetBackend(std::shared_ptr<IBackend> backend);
  // Takes out every service that the package `package` installed.
  void WithdrawServicesOf(const void* package);

  // Login values by their "#" name.
  TQNDataObject ParamData(const std::string& name) const;
  void SetParamData(const std::string& name, std::string value);

  TDataDictionary& Dictionary() { return dictionary_; }
  const std::shared_ptr<THDatabase>& Database() const { return database_; }

  // Today as "yyyymmdd": the fixed date when one is set, else the machine's.
  std::string Today() const;
  void SetToday(std::string yyyymmdd) { today_ = std::move(yyyymmdd); }

  std::string application_title = "业务系统";
  std::string program_log_file;  // ProgramLogFileName: where ProgramLog writes
  void* application = nullptr;   // the host's application object, for tools

 private:
  template <typename T>
  struct Owned {
    std::shared_ptr<T> service;
    const void* package = nullptr;  // the package that installed it, null for the host
    T* get() const { return service.get(); }
  };
  template <typename T>
  static void Install(Owned<T>& slot, std::shared_ptr<T> service);

  Owned<IDialogSystem> dialogs_;
  Owned<IMessageBoxes> boxes_;
  Owned<IFileDialogs> files_;
  Owned<IDebugSystem> debug_;
  Owned<IAboutSystem> about_;
  Owned<IBackend> backend_;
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

// Appends a line, stamped with the local time, to the program log (the
// context's program_log_file); without a log file the line goes to stderr.
// Never throws: a log that cannot be written is not a failure of the caller.
void ProgramLog(const std::string& text);

}  // namespace qn
