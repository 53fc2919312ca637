/*
 * Holds the framework's shared state: a single global context pointer, the data dictionary with
 * its per-entry cache, the installed services, the login values and the program log. Each
 * installed service is tagged with the package loading at the time, so WithdrawServicesOf can drop
 * a package's services before its library closes. Dictionary entries are loaded from the provider
 * once and kept until they are freed or the provider is replaced.
 */
#include "qnframework/context.h"

#include <cstdio>
#include <ctime>

#include "qnframework/backend.h"
#include "qnframework/dataset.h"
#include "qnframework/factory.h"

namespace qn {
namespace {
TFrameworkContext* g_context = nullptr;
}

// Replacing the provider drops cached entries but keeps the load counts.
void TDataDictionary::SetProvider(std::shared_ptr<IDictionaryProvider> provider) {
  provider_ = std::move(provider);
  cache_.clear();
}

// "*-25" sets with_empty and entry -25. Any text ParseInteger refuses, including an empty name,
// returns false.
bool TDataDictionary::ParseEntryName(const std::string& name, int& entry, bool& with_empty) {
  std::string_view text = name;
  with_empty = !text.empty() && text.front() == '*';
  if (with_empty) text.remove_prefix(1);
  int64_t value = 0;
  if (!ParseInteger(text, value)) return false;
  entry = static_cast<int>(value);
  return true;
}

// The result is cached even when empty or when there is no provider. Each miss adds one to loads_,
// so LoadCount shows how often the provider was asked.
std::vector<TDictItem> TDataDictionary::Items(int entry) {
  auto it = cache_.find(entry);
  if (it == cache_.end()) {
    std::vector<TDictItem> items;
    if (provider_) items = provider_->LoadEntry(entry);
    ++loads_[entry];
    it = cache_.emplace(entry, std::move(items)).first;
  }
  return it->second;
}

std::vector<TDictItem> TDataDictionary::Items(const std::string& entry_name) {
  int entry = 0;
  bool with_empty = false;
  // A name that does not parse yields no items.
  if (!ParseEntryName(entry_name, entry, with_empty)) return {};
  auto items = Items(entry);
  // A leading "*" puts an empty item first, so a combo can show no choice.
  if (with_empty) items.insert(items.begin(), TDictItem{});
  return items;
}

// Gives the ID of the entry's first item, or empty text when the entry has none. The other two
// arguments are not read.
std::string TDataDictionary::GetFirstItemID(int entry, const std::string&, bool) {
  auto items = Items(entry);
  return items.empty() ? std::string() : items.front().id;
}

std::string TDataDictionary::TextOf(const std::string& entry_name, const std::string& id) {
  for (const auto& item : Items(entry_name)) {
    if (item.id == id) return item.text;
  }
  // An ID missing from the entry is shown as itself.
  return id;
}

// The next Items call for this entry reloads it from the provider.
void TDataDictionary::FreeIdObjects(int entry, const std::string&) { cache_.erase(entry); }

int TDataDictionary::LoadCount(int entry) const {
  auto it = loads_.find(entry);
  return it == loads_.end() ? 0 : it->second;
}

TFrameworkContext::TFrameworkContext() : database_(std::make_shared<THDatabase>()) {}

template <typename T>
void TFrameworkContext::Install(Owned<T>& slot, std::shared_ptr<T> service) {
  // Released after the slot is updated: a service's destructor may look at
  // the context again.
  std::shared_ptr<T> old = std::move(slot.service);
  slot.service = std::move(service);
  // A service that is cleared carries no package tag.
  slot.package = slot.service ? TUIStdClassFactory::CurrentOwner() : nullptr;
  old.reset();
}

void TFrameworkContext::SetDialogSystem(std::shared_ptr<IDialogSystem> dialogs) {
  Install(dialogs_, std::move(dialogs));
}
void TFrameworkContext::SetMessageBoxes(std::shared_ptr<IMessageBoxes> boxes) {
  Install(boxes_, std::move(boxes));
}
void TFrameworkContext::SetFileDialogs(std::shared_ptr<IFileDialogs> files) {
  Install(files_, std::move(files));
}
void TFrameworkContext::SetDebugSystem(std::shared_ptr<IDebugSystem> debug) {
  Install(debug_, std::move(debug));
}
void TFrameworkContext::SetAboutSystem(std::shared_ptr<IAboutSystem> about) {
  Install(about_, std::move(about));
}
void TFrameworkContext::SetBackend(std::shared_ptr<IBackend> backend) {
  Install(backend_, std::move(backend));
}

void TFrameworkContext::WithdrawServicesOf(const void* package) {
  if (!package) return;
  auto withdraw = [package](auto& slot) {
    // Only a service still installed by that package is cleared. A later replacement from another
    // package stays in place.
    if (slot.service && slot.package == package) Install(slot, decltype(slot.service)());
  };
  withdraw(dialogs_);
  withdraw(boxes_);
  withdraw(files_);
  withdraw(debug_);
  withdraw(about_);
  withdraw(backend_);
}
TFrameworkContext::~TFrameworkContext() {
  // Clears the global pointer only if it still refers to this context, so Context() does not
  // return a destroyed object.
  if (g_context == this) g_context = nullptr;
}

TQNDataObject TFrameworkContext::ParamData(const std::string& name) const {
  auto it = login_.find(name);
  // An unknown login name gives an empty value.
  if (it == login_.end()) return {};
  return TQNDataObject::String(it->second);
}

void TFrameworkContext::SetParamData(const std::string& name, std::string value) {
  login_[name] = std::move(value);
}

std::string TFrameworkContext::Today() const {
  // A set today_ overrides the clock. Otherwise today's local date is returned as yyyymmdd.
  if (!today_.empty()) return today_;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y%m%d", &local);
  return buf;
}

TFrameworkContext* Context() { return g_context; }
void SetContext(TFrameworkContext* context) { g_context = context; }

std::string GetToday() {
  if (g_context) return g_context->Today();
  // Without a global context, a temporary context supplies the clock date.
  TFrameworkContext fallback;
  return fallback.Today();
}

}  // namespace qn

namespace qn {

void ProgramLog(const std::string& text) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::FILE* out = nullptr;
  // The log file is opened in append mode and closed again for every line. When no file is
  // configured, or the open fails, the line goes to stderr.
  if (g_context && !g_context->program_log_file.empty()) {
    out = std::fopen(g_context->program_log_file.c_str(), "a");
  }
  std::fprintf(out ? out : stderr, "%s %s\n", stamp, text.c_str());
  if (out) std::fclose(out);
}

}  // namespace qn
