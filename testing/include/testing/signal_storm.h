// A host that takes signals: a timer of the kernel interrupts one thread with
// a signal at a steady pace, as a host's interval timer, a profiler or its
// children's exits would. Waits with a time-out must still end on time.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace testing_support {

// How long past its time-out a wait under a storm may end: room for the
// sanitizers and a busy two-core machine, far below a storm's length.
inline constexpr int64_t kSignalMarginMs = 1000;

class SignalStorm {
 public:
  struct Options {
    // Whether the handler is installed with SA_RESTART: system calls the
    // kernel restarts by itself then, the others still fail with EINTR.
    bool restart = false;
    int period_ms = 20;
    // The storm stops by itself after this long, so that a wait which starts
    // over at each signal shows as a late end rather than a hang.
    int stop_after_ms = 4000;
  };

  // Starts interrupting the calling thread. Throws std::runtime_error when
  // the handler or the timer cannot be set up. One storm at a time.
  explicit SignalStorm(Options options);
  // Stops the timer. The handler stays: a signal still queued must not meet
  // the default action, which ends the process.
  ~SignalStorm();
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;

  // Signals the thread has taken so far.
  static int Delivered();

  // Starts the watch again, for the next wait under the same storm (the
  // storm's start starts it the first time).
  void RestartWatch();
  // Milliseconds on the watch.
  int64_t ElapsedMs() const;
  // What was wrong with a wait of `timeout_ms` that has just ended: that it
  // took a signal not once, ended before its time-out (by more than the
  // kit's clocks' whole milliseconds can explain), or ended more than
  // kSignalMarginMs after it. Empty when it ended on time.
  std::string LateOrEarly(int64_t timeout_ms) const;

 private:
  std::chrono::steady_clock::time_point watch_;
  int delivered_at_watch_ = 0;
};

}  // namespace testing_support
