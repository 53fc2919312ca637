#include "platform/deadline.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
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

int64_t MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// A deadline further off than one poll can wait: polls of at most 20 ms here
// stand for the INT_MAX ms of the real ones. The wait ends at the deadline or
// with an event, never when one poll has run out.
TEST(PollUntilTest, ADeadlineBeyondOnePollIsWaitedForInSteps) {
  constexpr int kStepMs = 20;
  // The event that ends the far wait: a timer that fires after 100 ms.
  const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  ASSERT_GE(timer, 0);
  itimerspec fire{};
  fire.it_value.tv_nsec = 100 * 1000000L;
  ASSERT_EQ(timerfd_settime(timer, 0, &fire, nullptr), 0);
  pollfd ticking{timer, POLLIN, 0};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(PollUntil(&ticking, 1, Deadline(int64_t{1} << 40), kStepMs), 1);
  EXPECT_TRUE(ticking.revents & POLLIN);
  EXPECT_GE(MsSince(start), 98);
  close(timer);

  // A deadline within reach still ends with 0, and not before it.
  int quiet[2];
  ASSERT_EQ(pipe2(quiet, O_CLOEXEC), 0);
  pollfd nothing{quiet[0], POLLIN, 0};
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(PollUntil(&nothing, 1, Deadline(70), kStepMs), 0);
  EXPECT_GE(MsSince(start), 70);
  close(quiet[0]);
  close(quiet[1]);
}

}  // namespace
}  // namespace platform
