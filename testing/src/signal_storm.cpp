/*
 * Sends SIGUSR2 to the constructing thread every period_ms through a POSIX timer aimed at that
 * thread's id, so its blocking calls are interrupted again and again; options.restart chooses
 * whether SA_RESTART is set. The handler counts deliveries and disarms the timer once
 * stop_after_ms / period_ms signals have arrived. The count, the limit and the timer are
 * file-scope globals shared by every instance. RestartWatch marks the start of a wait, and
 * LateOrEarly checks afterwards that the wait took about its time-out and saw a signal.
 */
#include "testing/signal_storm.h"

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace testing_support {
namespace {

// SIGUSR2: the sanitizers and the test framework leave it alone.
constexpr int kStormSignal = SIGUSR2;

std::atomic<int> delivered{0};
std::atomic<int> last_signal{0};
timer_t storm_timer;

void OnSignal(int) {
  // The handler can land between a call and the caller's read of errno, so it saves errno and puts
  // it back.
  const int saved = errno;
  const int n = delivered.fetch_add(1, std::memory_order_relaxed) + 1;
  // Disarming from the handler is allowed (timer_settime is async-signal-safe).
  if (n >= last_signal.load(std::memory_order_relaxed)) {
    itimerspec off{};
    timer_settime(storm_timer, 0, &off, nullptr);
  }
  errno = saved;
}

timespec FromMs(int ms) {
  // 1500 ms becomes 1 s and 500000000 ns.
  return timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
}

}  // namespace

SignalStorm::SignalStorm(Options options) {
  delivered = 0;
  // With stop_after_ms 500 and period_ms 5, the timer stops after 100 signals. A zero period gives
  // a zero interval, which leaves the timer unarmed.
  last_signal = options.period_ms > 0 ? options.stop_after_ms / options.period_ms : 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = options.restart ? SA_RESTART : 0;
  if (sigaction(kStormSignal, &action, nullptr) != 0) {
    throw std::runtime_error("SignalStorm: cannot install the handler");
  }
  sigevent event{};
  event.sigev_notify = SIGEV_THREAD_ID;
  event.sigev_signo = kStormSignal;
  // SIGEV_THREAD_ID delivers the signal to this thread alone, not to any thread of the process.
  event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  const itimerspec pace{FromMs(options.period_ms), FromMs(options.period_ms)};
  if (timer_create(CLOCK_MONOTONIC, &event, &storm_timer) != 0) {
    throw std::runtime_error("SignalStorm: cannot create the timer");
  }
  timer_settime(storm_timer, 0, &pace, nullptr);
  RestartWatch();
}

SignalStorm::~SignalStorm() { timer_delete(storm_timer); }

int SignalStorm::Delivered() { return delivered.load(); }

int64_t SignalStorm::ElapsedMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               watch_)
      .count();
}

void SignalStorm::RestartWatch() {
  watch_ = std::chrono::steady_clock::now();
  delivered_at_watch_ = Delivered();
}

std::string SignalStorm::LateOrEarly(int64_t timeout_ms) const {
  const int64_t took = ElapsedMs();
  const std::string timing =
      " (took " + std::to_string(took) + " ms, time-out " + std::to_string(timeout_ms) + " ms)";
  if (Delivered() == delivered_at_watch_) return "no signal came during the wait" + timing;
  // The kit's clocks count whole milliseconds, so a deadline taken from one
  // may fall up to a millisecond before the watch's.
  if (took < timeout_ms - 2) return "ended early" + timing;
  if (took > timeout_ms + kSignalMarginMs) return "ended late" + timing;
  return "";
}

}  // namespace testing_support
