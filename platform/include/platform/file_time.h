// File times as the kit's callers know them: a 64-bit count of 100-nanosecond
// intervals since 1601-01-01 UTC, often handed over as two 32-bit halves.
#pragma once

#include <time.h>

#include <cstdint>

namespace platform {

// 100-ns intervals between 1601-01-01 and 1970-01-01 UTC.
inline constexpr uint64_t kFileTimeUnixEpoch = 116444736000000000ULL;

// The file time of a POSIX time stamp (sub-100-ns digits are dropped). Times
// before 1601 clamp to 0.
uint64_t FileTimeFromTimespec(const timespec& ts);

// The POSIX time stamp of a file time.
timespec TimespecFromFileTime(uint64_t file_time);

// The two 32-bit halves, as signed ints the way they cross an export.
inline int32_t FileTimeLow(uint64_t file_time) {
  return static_cast<int32_t>(static_cast<uint32_t>(file_time));
}
inline int32_t FileTimeHigh(uint64_t file_time) {
  return static_cast<int32_t>(static_cast<uint32_t>(file_time >> 32));
}

}  // namespace platform
