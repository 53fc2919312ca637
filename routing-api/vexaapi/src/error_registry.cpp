#include "error_registry.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace vexaapi {

void ErrorRegistry::Record(uint32_t thread_id, int32_t code, const char* text) {
  ErrorRecord record{thread_id, code, {}};
  if (text != nullptr) {
    std::memcpy(record.text, text, strnlen(text, kTextSize - 1));
  }
  boost::mutex::scoped_lock lock(mutex_);
  records_.insert_or_assign(thread_id, record);
}

bool ErrorRegistry::CopyText(uint32_t thread_id, char* out) const {
  boost::mutex::scoped_lock lock(mutex_);
  auto it = records_.find(thread_id);
  if (it == records_.end()) return false;
  std::memcpy(out, it->second.text, strlen(it->second.text) + 1);
  return true;
}

std::optional<ErrorRecord> ErrorRegistry::Find(uint32_t thread_id) const {
  boost::mutex::scoped_lock lock(mutex_);
  auto it = records_.find(thread_id);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

void ErrorRegistry::Erase(uint32_t thread_id) {
  boost::mutex::scoped_lock lock(mutex_);
  records_.erase(thread_id);
}

size_t ErrorRegistry::size() const {
  boost::mutex::scoped_lock lock(mutex_);
  return records_.size();
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

namespace {

// The registry lives from library load to unload. A thread that ends while
// the process exits may outlive it, so its end-of-thread hook asks first.
std::atomic<bool> registry_alive{false};

struct LiveRegistry {
  LiveRegistry() { registry_alive = true; }
  ~LiveRegistry() { registry_alive = false; }
  ErrorRegistry registry;
};
LiveRegistry live_registry;

// Erases the thread's record when the thread ends. Armed by the thread's
// first failure; the thread id is taken then, while the thread runs.
struct ThreadEndHook {
  std::optional<uint32_t> thread_id;
  ~ThreadEndHook() {
    if (thread_id && registry_alive) live_registry.registry.Erase(*thread_id);
  }
};
thread_local ThreadEndHook thread_end_hook;

}  // namespace

ErrorRegistry& Registry() { return live_registry.registry; }

void RecordError(int32_t code, const char* text) {
  if (!registry_alive) return;
  uint32_t id = CurrentThreadId();
  thread_end_hook.thread_id = id;
  live_registry.registry.Record(id, code, text);
}

void CopyLastErrorText(char* out) {
  if (out == nullptr || !registry_alive) return;
  live_registry.registry.CopyText(CurrentThreadId(), out);
}

}  // namespace vexaapi
