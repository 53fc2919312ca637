/*
 * Implements process-wide message windows. Each window is a bounded FIFO behind its own mutex and
 * condition variable, reached by an integer id handed out as an HWND. A registry maps ids to
 * shared windows: posters and readers look a window up, then work under the window's own lock.
 * Destroy first removes the window from the registry, then marks it destroyed and wakes every
 * reader. A reader that already holds the window therefore sees the flag, while later lookups
 * fail.
 */
#include "platform/winmsg.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// The limit is fixed at creation. `destroyed` is set only after the window has left the registry.
struct Window {
  explicit Window(size_t limit) : limit(limit) {}
  const size_t limit;
  std::mutex mu;
  std::condition_variable arrived;
  std::deque<WindowMessage> queue;
  bool destroyed = false;
};

// Readers keep a window alive through their shared_ptr while they wait, so
// destroying it never pulls the queue from under them.
class Registry {
 public:
  HWND Create(size_t limit) {
    std::lock_guard<std::mutex> lock(mu_);
    // The counter starts at 1, so the null id is never valid, and it only grows, so ids are never
    // handed out twice.
    uintptr_t id = next_id_++;
    windows_[id] = std::make_shared<Window>(limit);
    return reinterpret_cast<HWND>(id);
  }

  // Returns a shared_ptr copy, so the window outlives its removal for as long as the caller holds
  // it.
  std::shared_ptr<Window> Find(HWND handle) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = windows_.find(reinterpret_cast<uintptr_t>(handle));
    return it == windows_.end() ? nullptr : it->second;
  }

  std::shared_ptr<Window> Remove(HWND handle) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = windows_.find(reinterpret_cast<uintptr_t>(handle));
    if (it == windows_.end()) return nullptr;
    std::shared_ptr<Window> window = std::move(it->second);
    windows_.erase(it);
    return window;
  }

 private:
  std::mutex mu_;
  uintptr_t next_id_ = 1;
  std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows_;
};

// A wait longer than this is a wait without a limit: a deadline that far
// ahead would overflow the clock.
constexpr int64_t kLongestTimedWaitMs = int64_t{1} << 40;  // about 35 years

Registry& Windows() {
  static Registry* registry = new Registry;  // never destroyed: posts may come late
  return *registry;
}

}  // namespace

HWND CreateMessageWindow(size_t queue_limit) try {
  return Windows().Create(queue_limit);
} catch (...) {
  return nullptr;
}

bool DestroyMessageWindow(HWND window) try {
  std::shared_ptr<Window> removed = Windows().Remove(window);
  if (!removed) return false;
  {
    std::lock_guard<std::mutex> lock(removed->mu);
    // The flag is set under the lock before notify_all, so every woken reader sees it and returns
    // kNoWindow instead of waiting again.
    removed->destroyed = true;
    removed->queue.clear();
  }
  removed->arrived.notify_all();
  return true;
} catch (...) {
  return false;
}

bool PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) try {
  std::shared_ptr<Window> target = Windows().Find(window);
  if (!target) return false;
  {
    std::lock_guard<std::mutex> lock(target->mu);
    // The destroyed check catches a poster that found the window just before it was removed. With
    // limit 2, a third post is refused until a message is taken.
    if (target->destroyed || target->queue.size() >= target->limit) return false;
    target->queue.push_back({message, wparam, lparam});
  }
  target->arrived.notify_one();
  return true;
} catch (...) {
  return false;
}

MessageWait GetMessage(HWND window, WindowMessage* out, int64_t timeout_ms) try {
  std::shared_ptr<Window> source = Windows().Find(window);
  if (!source) return MessageWait::kNoWindow;
  std::unique_lock<std::mutex> lock(source->mu);
  auto ready = [&] { return source->destroyed || !source->queue.empty(); };
  // A negative time-out, or one above 2^40 ms such as INT64_MAX, becomes an untimed wait.
  if (timeout_ms < 0 || timeout_ms > kLongestTimedWaitMs) {
    source->arrived.wait(lock, ready);
  } else if (!source->arrived.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) {
    return MessageWait::kTimeout;
  }
  // Destroy also clears the queue, so the flag must be checked before the front of the queue is
  // read.
  if (source->destroyed) return MessageWait::kNoWindow;
  if (out != nullptr) *out = source->queue.front();
  source->queue.pop_front();
  return MessageWait::kMessage;
} catch (...) {
  return MessageWait::kNoWindow;
}

bool PeekMessage(HWND window, WindowMessage* out) try {
  std::shared_ptr<Window> source = Windows().Find(window);
  if (!source) return false;
  std::lock_guard<std::mutex> lock(source->mu);
  // A destroyed window's queue has been cleared, so a peek that found it just before removal
  // returns false as well.
  if (source->queue.empty()) return false;
  if (out != nullptr) *out = source->queue.front();
  source->queue.pop_front();
  return true;
} catch (...) {
  return false;
}

}  // namespace platform
