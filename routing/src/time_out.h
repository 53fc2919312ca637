// The time-out of a call that may wait more than once: a receive that answers
// pings and skips keepalives between its waits, a check that waits in slices,
// a slot owner that refuses a request and waits for the next. Every wait takes
// at most what is left of one time-out, counted on the library's clock from
// the call's start, so the call as a whole ends when its time-out does.
#pragma once

#include <cstdint>

namespace vexa {

class TimeOut {
 public:
  // Below 0 the time-out has no limit (callers give such values their own
  // meanings first: a receive times out at once for any but -1).
  explicit TimeOut(int64_t timeout_ms);

  bool limited() const { return timeout_ms_ >= 0; }
  // Milliseconds left, 0 once the time-out is used up. Without a limit, the
  // time-out as given, so a wait passed it keeps the caller's meaning.
  int64_t LeftMs() const;
  bool UsedUp() const { return LeftMs() == 0; }
  // The length of the next wait: one slice (Timings().wait_slice_ms), or what
  // is left of the time-out when that is less.
  int64_t NextWaitMs() const;
  // Counts a wait that ended with nothing after all of its `ms`. What the
  // waits used counts even where the clock shows less (a test's clock that
  // stands still while the waits are real), so such waits still end.
  void CountEmptyWait(int64_t ms);

 private:
  const int64_t timeout_ms_;
  const int64_t start_ms_;
  int64_t waited_ms_ = 0;
};

}  // namespace vexa
