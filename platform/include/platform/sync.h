// Win32-style synchronisation objects with the rules the kit's code relies
// on: a counting semaphore with a maximum, and manual- or auto-reset events.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

enum class WaitResult { kSignaled, kTimeout };

// Waits of -1 ms, or of more than 2^40 ms, block without a limit.
inline constexpr int64_t kInfinite = -1;

class Semaphore {
 public:
  Semaphore(int64_t initial, int64_t maximum);
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  // Adds `count`; refuses (returns false, count unchanged) when that would
  // pass the maximum.
  bool Release(int64_t count = 1);
  WaitResult Wait(int64_t timeout_ms = kInfinite);
  int64_t Count() const;
  // Threads blocked in Wait now (a test signals once its waiter blocks).
  int Waiters() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int waiters_ = 0;
  int64_t count_;
  const int64_t maximum_;
};

class Event {
 public:
  Event(bool manual_reset, bool initially_set);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  // An auto-reset event is cleared by the one wait it releases.
  WaitResult Wait(int64_t timeout_ms = kInfinite);
  bool IsSet() const;
  // Threads blocked in Wait now (a test signals once its waiters block).
  int Waiters() const;

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  int waiters_ = 0;
  const bool manual_reset_;
  bool set_;
};

}  // namespace platform
