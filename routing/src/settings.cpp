/*
 * Holds process-wide settings behind accessors. The timings, the key text and its mutex are heap
 * objects that are never deleted, so they stay usable during static destruction. The clock and the
 * wait observer are atomic pointers that tests replace, and nullptr means the system clock or no
 * observer.
 */
#include "settings.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace vexa {
namespace {

std::atomic<platform::Clock*> installed_clock{nullptr};
std::atomic<WaitObserver*> installed_observer{nullptr};

std::mutex& KeyMutex() {
  static auto* mu = new std::mutex;
  return *mu;
}

std::string& KeyText() {
  static auto* key = new std::string(kDefaultType0Key);
  return *key;
}

bool IsValidKey(const std::string& key) {
  if (key.size() != 12) return false;
  for (char c : key) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

}  // namespace

Timing& Timings() {
  static auto* timing = new Timing;
  return *timing;
}

platform::Clock& Clock() {
  platform::Clock* clock = installed_clock.load();
  return clock != nullptr ? *clock : platform::SystemClock();
}

void SetClock(platform::Clock* clock) { installed_clock.store(clock); }

std::string Type0Key() {
  std::lock_guard<std::mutex> lock(KeyMutex());
  return KeyText();
}

bool SetType0Key(const std::string& key) {
  if (!IsValidKey(key)) return false;
  std::lock_guard<std::mutex> lock(KeyMutex());
  KeyText() = key;
  return true;
}

void LoadSettingsFromEnvironment() {
  const char* value = std::getenv(kType0KeyVariable);
  // An unset or invalid variable resets the key to the default, overwriting any key set earlier
  // through SetType0Key.
  if (value == nullptr || !SetType0Key(value)) SetType0Key(kDefaultType0Key);
}

void SetWaitObserver(WaitObserver* observer) { installed_observer.store(observer); }

WaitObserver* CurrentWaitObserver() { return installed_observer.load(); }

}  // namespace vexa
