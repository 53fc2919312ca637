// The real monotonic clock with waits skipped: SleepMs moves the clock forward
// at once instead of blocking. For code that pauses between steps while it
// talks to a real peer (a pseudo-terminal) whose bytes arrive in real time.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace testing_support {

class FastForwardClock final : public platform::Clock {
 public:
  int64_t MonotonicMs() override { return platform::SystemClock().MonotonicMs() + skipped_ms_; }
  int64_t CalendarSeconds() override {
    return platform::SystemClock().CalendarSeconds() + skipped_ms_ / 1000;
  }
  void SleepMs(int64_t ms) override {
    if (ms > 0) skipped_ms_ += ms;
  }
  int64_t skipped_ms() const { return skipped_ms_; }

 private:
  std::atomic<int64_t> skipped_ms_{0};
};

}  // namespace testing_support
