// The end of one wait, fixed when the wait starts. A system wait that a
// signal interrupts (a host's timer, profiler or child process) goes on for
// the time left, not for its whole length again: a host signalled more often
// than its time-outs last still sees them end. It reads the machine's steady
// clock, not a replaceable Clock: the system waits it bounds run in real time.
#pragma once

#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>

struct pollfd;

namespace platform {

class Deadline {
 public:
  // Ends `timeout_ms` from now. Below 0, or above 2^40 ms (about 35 years,
  // as the waits of sync.h), it never ends.
  explicit Deadline(int64_t timeout_ms);

  bool unlimited() const { return unlimited_; }
  // Milliseconds left, rounded up so that a wait for them never ends before
  // the deadline: 0 once it has passed, -1 when it never ends.
  int64_t LeftMs() const;
  bool Passed() const { return LeftMs() == 0; }
  // LeftMs as poll(2) takes it: -1 for no limit, at most INT_MAX.
  int PollMs() const;

 private:
  bool unlimited_;
  std::chrono::steady_clock::time_point end_;
};

// The longest single poll(2): its time-out is an int of milliseconds (about
// 24.8 days).
inline constexpr int kLongestPollMs = INT_MAX;

// poll(2) on `count` entries until `deadline`. A signal that ends the poll
// early does not end the wait: it goes on for what is left. A deadline
// further off than one poll can wait is waited for in polls of at most
// `longest_poll_ms` (tests shorten it). Returns what poll returned last
// (ready entries, 0 at the deadline, -1 with errno).
int PollUntil(pollfd* fds, size_t count, const Deadline& deadline,
              int longest_poll_ms = kLongestPollMs);

}  // namespace platform
