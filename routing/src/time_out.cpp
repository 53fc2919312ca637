/*
 * Tracks one call's time-out, where elapsed time is the larger of monotonic clock time and the
 * waits counted as empty.
 */
#include "time_out.h"

#include <algorithm>

#include "settings.h"

namespace vexa {

TimeOut::TimeOut(int64_t timeout_ms) : timeout_ms_(timeout_ms), start_ms_(Clock().MonotonicMs()) {}

int64_t TimeOut::LeftMs() const {
  if (!limited()) return timeout_ms_;
  // With a 1000 ms limit, a clock showing 200 ms but 1200 ms of counted waits gives 0 left.
  const int64_t elapsed = std::max(Clock().MonotonicMs() - start_ms_, waited_ms_);
  return std::max<int64_t>(timeout_ms_ - elapsed, 0);
}

int64_t TimeOut::NextWaitMs() const {
  const int64_t slice = Timings().wait_slice_ms;
  return limited() ? std::min(slice, LeftMs()) : slice;
}

void TimeOut::CountEmptyWait(int64_t ms) {
  if (ms > 0) waited_ms_ += ms;
}

}  // namespace vexa
