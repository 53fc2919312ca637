#include "platform/deadline.h"

#include <gtest/gtest.h>

#include <climits>

namespace platform {
namespace {

TEST(DeadlineTest, LimitsAndWhatIsLeft) {
  const Deadline now(0);
  EXPECT_FALSE(now.unlimited());
  EXPECT_TRUE(now.Passed());
  EXPECT_EQ(now.LeftMs(), 0);
  EXPECT_EQ(now.PollMs(), 0);

  // Rounded up: a wait for what is left never ends before the deadline.
  const Deadline soon(5000);
  EXPECT_FALSE(soon.Passed());
  EXPECT_LE(soon.LeftMs(), 5000);
  EXPECT_GT(soon.LeftMs(), 4000);

  // Longer than poll can wait, but limited: poll waits as long as it can.
  const Deadline far(int64_t{1} << 40);
  EXPECT_FALSE(far.unlimited());
  EXPECT_EQ(far.PollMs(), INT_MAX);

  for (int64_t never : {int64_t{-1}, int64_t{-5}, (int64_t{1} << 40) + 1, INT64_MAX}) {
    const Deadline d(never);
    EXPECT_TRUE(d.unlimited()) << never;
    EXPECT_FALSE(d.Passed()) << never;
    EXPECT_EQ(d.LeftMs(), -1) << never;
    EXPECT_EQ(d.PollMs(), -1) << never;
  }
}

}  // namespace
}  // namespace platform
