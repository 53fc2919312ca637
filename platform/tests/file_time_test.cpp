#include "platform/file_time.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTime, ConvertsBothWaysAndSplitsIntoHalves) {
  // 2009-02-13 23:31:30.1234567 UTC.
  timespec ts{1234567890, 123456700};
  const uint64_t ft = platform::FileTimeFromTimespec(ts);
  EXPECT_EQ(ft, 128790414901234567ULL);
  EXPECT_EQ(platform::FileTimeLow(ft), static_cast<int32_t>(ft & 0xFFFFFFFFu));
  EXPECT_EQ(platform::FileTimeHigh(ft), static_cast<int32_t>(ft >> 32));
  const timespec back = platform::TimespecFromFileTime(ft);
  EXPECT_EQ(back.tv_sec, ts.tv_sec);
  EXPECT_EQ(back.tv_nsec, ts.tv_nsec);

  EXPECT_EQ(platform::FileTimeFromTimespec(timespec{0, 0}), platform::kFileTimeUnixEpoch);
  const timespec before_1970 = platform::TimespecFromFileTime(platform::kFileTimeUnixEpoch - 1);
  EXPECT_EQ(before_1970.tv_sec, -1);
  EXPECT_EQ(before_1970.tv_nsec, 999999900);
  EXPECT_EQ(platform::FileTimeFromTimespec(timespec{-20000000000LL, 0}), 0u);
}

// Values far outside any file system's range convert without overflowing:
// file times past the signed 64-bit range still give a time after 1970, and
// POSIX times beyond the file-time range clamp to the largest file time.
TEST(FileTime, ExtremeValuesDoNotOverflow) {
  const timespec top = platform::TimespecFromFileTime(UINT64_MAX);
  EXPECT_EQ(top.tv_sec, static_cast<time_t>(UINT64_MAX / 10000000 - 11644473600LL));
  EXPECT_EQ(top.tv_nsec, static_cast<long>(UINT64_MAX % 10000000 * 100));
  const timespec half = platform::TimespecFromFileTime(1ULL << 63);
  EXPECT_GT(half.tv_sec, 0);
  EXPECT_EQ(platform::FileTimeFromTimespec(timespec{INT64_MAX, 999999999}), UINT64_MAX);
  EXPECT_EQ(platform::FileTimeFromTimespec(timespec{INT64_MAX / 2, 0}), UINT64_MAX);
}

}  // namespace
