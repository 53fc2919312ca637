// Time as the kit's code sees it. Every wait, time-out and calendar rule goes
// through a Clock so that tests can replace it with a ManualClock and step
// through seconds without sleeping.
#pragma once

#include <cstdint>
#include <mutex>

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from an arbitrary start that never goes back.
  virtual int64_t MonotonicMs() = 0;
  // Seconds since 1970-01-01 UTC, 64-bit.
  virtual int64_t CalendarSeconds() = 0;
  // Blocks the calling thread for `ms` milliseconds of this clock's time.
  virtual void SleepMs(int64_t ms) = 0;
};

// The real clock of the machine.
Clock& SystemClock();

// A clock that only moves when told to. SleepMs advances it at once, so a
// routine that waits on it runs instantly under test.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(int64_t calendar_seconds = 1700000000, int64_t monotonic_ms = 0);
  int64_t MonotonicMs() override;
  int64_t CalendarSeconds() override;
  void SleepMs(int64_t ms) override;
  void AdvanceMs(int64_t ms);
  void AdvanceSeconds(int64_t s) { AdvanceMs(s * 1000); }
  void SetCalendarSeconds(int64_t s);

 private:
  std::mutex mu_;
  int64_t calendar_ms_;
  int64_t monotonic_ms_;
};

}  // namespace platform
