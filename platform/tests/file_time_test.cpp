#include "platform/file_time.h"

#include <gtest/gtest.h>

namespace {

TEST(FileTime, ConvertsBothWaysAndSplitsIntoHalves) {
  // 2009-02-13 23:31:30.1234567 UTC.
  timespec ts{1234567890, 123456700};
  const uint64_t ft = platform::FileTimeFromTimespec(ts);
  EXPECT_EQ(ft, 128790414901234567ULL);
  // 128790414901234567 = 0x01C98E33'32A9CB87.
  EXPECT_EQ(platform::FileTimeLow(ft), 0x32A9CB87);
  EXPECT_EQ(platform::FileTimeHigh(ft), 0x01C98E33);
  // A low half with its top bit set is negative as a 32-bit int.
  EXPECT_EQ(platform::FileTimeLow(0x00000001FFFFFFFEULL), -2);
  EXPECT_EQ(platform::FileTimeHigh(0xFFFFFFFF00000000ULL), -1);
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
  // 18446744073709551615 = 1844674407370 s and 9551615 ticks after 1601.
  const timespec top = platform::TimespecFromFileTime(UINT64_MAX);
  EXPECT_EQ(top.tv_sec, 1833029933770);
  EXPECT_EQ(top.tv_nsec, 955161500);
  const timespec half = platform::TimespecFromFileTime(1ULL << 63);
  EXPECT_GT(half.tv_sec, 0);
  EXPECT_EQ(platform::FileTimeFromTimespec(timespec{INT64_MAX, 999999999}), UINT64_MAX);
  EXPECT_EQ(platform::FileTimeFromTimespec(timespec{INT64_MAX / 2, 0}), UINT64_MAX);
}

}  // namespace
