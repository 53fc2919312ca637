/*
 * Turns a millisecond time-out into a steady-clock end point and reports the time left. Negative
 * or very long time-outs mean no limit.
 */
#include "platform/deadline.h"

#include <algorithm>
#include <climits>

namespace platform {
namespace {

// 2^40 ms is about 35 years.
constexpr int64_t kLongestLimitedWaitMs = int64_t{1} << 40;

}  // namespace

Deadline::Deadline(int64_t timeout_ms)
    : unlimited_(timeout_ms < 0 || timeout_ms > kLongestLimitedWaitMs),
      end_(std::chrono::steady_clock::now() +
           std::chrono::milliseconds(unlimited_ ? 0 : timeout_ms)) {}

int64_t Deadline::LeftMs() const {
  if (unlimited_) return -1;
  const auto left = end_ - std::chrono::steady_clock::now();
  if (left <= left.zero()) return 0;
  // Rounded up, so 0.2 ms left reads as 1, never 0, and a wait does not end early.
  return std::chrono::ceil<std::chrono::milliseconds>(left).count();
}

// Unlimited stays -1; a longer limit clamps to INT_MAX.
int Deadline::PollMs() const { return static_cast<int>(std::min<int64_t>(LeftMs(), INT_MAX)); }

}  // namespace platform
