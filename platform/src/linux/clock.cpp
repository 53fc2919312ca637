#include "platform/clock.h"

#include <chrono>
#include <new>
#include <thread>

namespace platform {
namespace {

class RealClock final : public Clock {
 public:
  int64_t MonotonicMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  int64_t CalendarSeconds() override {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  }
  void SleepMs(int64_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

Clock& SystemClock() {
  // Never destroyed: background threads a host did not end (a library left
  // without its exit call) still read the clock while the process exits.
  // Built in place rather than on the heap, so a library that is unloaded
  // leaves nothing allocated behind.
  alignas(RealClock) static unsigned char storage[sizeof(RealClock)];
  static RealClock* clock = new (storage) RealClock;
  return *clock;
}

ManualClock::ManualClock(int64_t calendar_seconds, int64_t monotonic_ms)
    : calendar_ms_(calendar_seconds * 1000), monotonic_ms_(monotonic_ms) {}

int64_t ManualClock::MonotonicMs() {
  std::lock_guard<std::mutex> lock(mu_);
  return monotonic_ms_;
}

int64_t ManualClock::CalendarSeconds() {
  std::lock_guard<std::mutex> lock(mu_);
  return calendar_ms_ / 1000;
}

void ManualClock::SleepMs(int64_t ms) {
  if (ms > 0) AdvanceMs(ms);
}

void ManualClock::AdvanceMs(int64_t ms) {
  std::lock_guard<std::mutex> lock(mu_);
  monotonic_ms_ += ms;
  calendar_ms_ += ms;
}

void ManualClock::SetCalendarSeconds(int64_t s) {
  std::lock_guard<std::mutex> lock(mu_);
  calendar_ms_ = s * 1000;
}

}  // namespace platform
