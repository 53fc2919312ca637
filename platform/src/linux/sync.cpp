#include "platform/sync.h"

#include <chrono>

namespace platform {
namespace {

// A time-out this long (about 35 years) is a wait without a limit: adding it
// to the clock's current time would overflow.
constexpr int64_t kLongestTimedWaitMs = int64_t{1} << 40;

// Waits on `cv` until `ready()` holds or the time-out passes.
template <typename Pred>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, int64_t timeout_ms,
             Pred ready) {
  if (timeout_ms < 0 || timeout_ms > kLongestTimedWaitMs) {
    cv.wait(lock, ready);
    return true;
  }
  return cv.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
}

}  // namespace

Semaphore::Semaphore(int64_t initial, int64_t maximum) : count_(initial), maximum_(maximum) {}

bool Semaphore::Release(int64_t count) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (count <= 0 || count > maximum_ - count_) return false;
    count_ += count;
  }
  cv_.notify_all();
  return true;
}

WaitResult Semaphore::Wait(int64_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // Counted while the lock is let go, that is while blocked.
  ++waiters_;
  const bool signaled = WaitFor(cv_, lock, timeout_ms, [this] { return count_ > 0; });
  --waiters_;
  if (!signaled) return WaitResult::kTimeout;
  --count_;
  return WaitResult::kSignaled;
}

int64_t Semaphore::Count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return count_;
}

int Semaphore::Waiters() const {
  std::lock_guard<std::mutex> lock(mu_);
  return waiters_;
}

Event::Event(bool manual_reset, bool initially_set)
    : manual_reset_(manual_reset), set_(initially_set) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    set_ = true;
  }
  if (manual_reset_) {
    cv_.notify_all();
  } else {
    cv_.notify_one();
  }
}

void Event::Reset() {
  std::lock_guard<std::mutex> lock(mu_);
  set_ = false;
}

WaitResult Event::Wait(int64_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  ++waiters_;
  const bool signaled = WaitFor(cv_, lock, timeout_ms, [this] { return set_; });
  --waiters_;
  if (!signaled) return WaitResult::kTimeout;
  if (!manual_reset_) set_ = false;
  return WaitResult::kSignaled;
}

int Event::Waiters() const {
  std::lock_guard<std::mutex> lock(mu_);
  return waiters_;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> lock(mu_);
  return set_;
}

}  // namespace platform
