#include "platform/file_time.h"

namespace platform {

namespace {
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kNanosPerTick = 100;
}  // namespace

uint64_t FileTimeFromTimespec(const timespec& ts) {
  const int64_t epoch_seconds = static_cast<int64_t>(kFileTimeUnixEpoch / kTicksPerSecond);
  const int64_t seconds = static_cast<int64_t>(ts.tv_sec) + epoch_seconds;
  if (seconds < 0) return 0;
  return static_cast<uint64_t>(seconds) * kTicksPerSecond +
         static_cast<uint64_t>(ts.tv_nsec / kNanosPerTick);
}

timespec TimespecFromFileTime(uint64_t file_time) {
  const int64_t ticks = static_cast<int64_t>(file_time) - static_cast<int64_t>(kFileTimeUnixEpoch);
  int64_t seconds = ticks / kTicksPerSecond;
  int64_t rest = ticks % kTicksPerSecond;
  if (rest < 0) {  // keep tv_nsec in [0, 1e9) for times before 1970
    rest += kTicksPerSecond;
    --seconds;
  }
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(seconds);
  ts.tv_nsec = static_cast<long>(rest * kNanosPerTick);
  return ts;
}

}  // namespace platform
