#include "platform/file_time.h"

namespace platform {

namespace {
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kNanosPerTick = 100;
// Seconds between 1601-01-01 and 1970-01-01, and the last second a file time
// can hold, counted from 1970.
constexpr int64_t kEpochSeconds = static_cast<int64_t>(kFileTimeUnixEpoch / kTicksPerSecond);
constexpr int64_t kLastSecond = static_cast<int64_t>(UINT64_MAX / kTicksPerSecond) - kEpochSeconds;
}  // namespace

uint64_t FileTimeFromTimespec(const timespec& ts) {
  const int64_t seconds = static_cast<int64_t>(ts.tv_sec);
  if (seconds < -kEpochSeconds) return 0;
  const uint64_t ticks = static_cast<uint64_t>(ts.tv_nsec) / kNanosPerTick;
  if (seconds > kLastSecond) return UINT64_MAX;
  const uint64_t whole = static_cast<uint64_t>(seconds + kEpochSeconds) * kTicksPerSecond;
  // The last second holds fewer than a full second of ticks.
  return ticks > UINT64_MAX - whole ? UINT64_MAX : whole + ticks;
}

timespec TimespecFromFileTime(uint64_t file_time) {
  // Split in unsigned arithmetic first: every file time then fits the signed
  // seconds of a timespec without overflowing.
  timespec ts{};
  ts.tv_sec =
      static_cast<time_t>(static_cast<int64_t>(file_time / kTicksPerSecond) - kEpochSeconds);
  ts.tv_nsec = static_cast<long>(file_time % kTicksPerSecond * kNanosPerTick);
  return ts;
}

}  // namespace platform
