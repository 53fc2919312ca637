/*
 * Tests the platform's semaphores, events, manual clock and socket-error mapping. Semaphore and
 * event tests use helper threads and AwaitBlockedWaiters so that a signal comes only once a waiter
 * is really blocked, which exercises the wake-up path rather than the fast path. Parameterised
 * tests send signals to the process while it waits, with and without SA_RESTART, to check that
 * time-outs hold.
 */
#include "platform/sync.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <thread>

#include "platform/clock.h"
#include "platform/socket_error.h"
#include "testing/signal_storm.h"

namespace {

TEST(Semaphore, CountsAndRefusesPastItsMaximum) {
  // The count starts at 0 with a maximum of 2; Release(1) after Release(2) would make 3, so it is
  // refused and the count stays 2.
  platform::Semaphore sem(0, 2);
  EXPECT_EQ(sem.Wait(0), platform::WaitResult::kTimeout);
  EXPECT_TRUE(sem.Release(2));
  EXPECT_FALSE(sem.Release(1));
  EXPECT_EQ(sem.Count(), 2);
  EXPECT_EQ(sem.Wait(0), platform::WaitResult::kSignaled);
  EXPECT_EQ(sem.Wait(0), platform::WaitResult::kSignaled);
  EXPECT_EQ(sem.Wait(10), platform::WaitResult::kTimeout);
}

// Whether `n` threads are blocked in `object`'s Wait within a few seconds.
template <typename Object>
bool AwaitBlockedWaiters(const Object& object, int n) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waiters() counts the threads inside Wait; the helper yields between polls until n are seen or
  // 5 seconds pass.
  while (object.Waiters() < n) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(Semaphore, WakesABlockedWaiter) {
  platform::Semaphore sem(0, 10);
  platform::WaitResult result = platform::WaitResult::kTimeout;
  std::thread t([&] { result = sem.Wait(platform::kInfinite); });
  // The release comes only after the thread is blocked, so a wake-up, not an early count, must end
  // the infinite wait.
  EXPECT_TRUE(AwaitBlockedWaiters(sem, 1));
  EXPECT_TRUE(sem.Release());
  t.join();
  EXPECT_EQ(result, platform::WaitResult::kSignaled);
  EXPECT_EQ(sem.Count(), 0);
  EXPECT_EQ(sem.Waiters(), 0);
}

TEST(Event, ManualResetReleasesEveryWaiterUntilReset) {
  // Both threads must be released by a single Set, and the event stays set until Reset.
  platform::Event ev(true, false);
  std::thread a([&] { EXPECT_EQ(ev.Wait(), platform::WaitResult::kSignaled); });
  std::thread b([&] { EXPECT_EQ(ev.Wait(), platform::WaitResult::kSignaled); });
  EXPECT_TRUE(AwaitBlockedWaiters(ev, 2));
  ev.Set();
  a.join();
  b.join();
  EXPECT_TRUE(ev.IsSet());
  ev.Reset();
  EXPECT_EQ(ev.Wait(0), platform::WaitResult::kTimeout);
}

TEST(Sync, AnyLongTimeOutWaitsForTheSignal) {
  // Each of these values is large enough that turning it into a deadline could overflow; the wait
  // must still end only by the signal.
  for (int64_t timeout : {int64_t{INT32_MAX}, INT64_MAX / 1000, INT64_MAX}) {
    platform::Semaphore sem(0, 1);
    platform::Event ev(true, false);
    // Signalled only once the wait blocks: a long time-out must not end it.
    std::thread t([&] {
      if (AwaitBlockedWaiters(sem, 1)) sem.Release();
      if (AwaitBlockedWaiters(ev, 1)) ev.Set();
    });
    EXPECT_EQ(sem.Wait(timeout), platform::WaitResult::kSignaled) << timeout;
    EXPECT_EQ(ev.Wait(timeout), platform::WaitResult::kSignaled) << timeout;
    t.join();
  }
}

// A host's signals (one every 20 ms, with or without SA_RESTART) do not
// stretch the time-outs of semaphores and events.
class SyncUnderSignals : public ::testing::TestWithParam<bool> {};

TEST_P(SyncUnderSignals, WaitsEndAtTheirTimeOut) {
  platform::Semaphore sem(0, 1);
  platform::Event ev(true, false);
  // The storm runs for the whole test; an empty string from LateOrEarly(200) is the pass, and
  // RestartWatch starts a new measurement for the event's wait.
  testing_support::SignalStorm storm({.restart = GetParam()});
  EXPECT_EQ(sem.Wait(200), platform::WaitResult::kTimeout);
  EXPECT_EQ(storm.LateOrEarly(200), "") << "semaphore";
  storm.RestartWatch();
  EXPECT_EQ(ev.Wait(200), platform::WaitResult::kTimeout);
  EXPECT_EQ(storm.LateOrEarly(200), "") << "event";
}

INSTANTIATE_TEST_SUITE_P(RestartOrNot, SyncUnderSignals, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "SaRestart" : "NoRestart";
                         });

TEST(Event, AutoResetReleasesOneWait) {
  // An event that starts set and resets itself lets exactly one Wait(0) through and clears itself
  // doing so.
  platform::Event ev(false, true);
  EXPECT_EQ(ev.Wait(0), platform::WaitResult::kSignaled);
  EXPECT_EQ(ev.Wait(0), platform::WaitResult::kTimeout);
}

TEST(ManualClock, SleepingAdvancesBothClocks) {
  // Calendar starts at 1000 s, monotonic at 0 ms. Sleeping 2500 ms gives monotonic 2500 and
  // calendar 1002, as whole seconds. Setting the calendar leaves monotonic alone, and
  // AdvanceSeconds(3) then gives 53 and 2500 + 3000 = 5500.
  platform::ManualClock clock(1000, 0);
  clock.SleepMs(2500);
  EXPECT_EQ(clock.MonotonicMs(), 2500);
  EXPECT_EQ(clock.CalendarSeconds(), 1002);
  clock.SetCalendarSeconds(50);
  clock.AdvanceSeconds(3);
  EXPECT_EQ(clock.CalendarSeconds(), 53);
  EXPECT_EQ(clock.MonotonicMs(), 5500);
}

TEST(SocketError, MapsErrnoToWinSockNumbers) {
  EXPECT_EQ(platform::WinSockErrorFromErrno(ECONNREFUSED), 10061);
  EXPECT_EQ(platform::WinSockErrorFromErrno(ETIMEDOUT), 10060);
  EXPECT_EQ(platform::WinSockErrorFromErrno(EPIPE), 10058);
  EXPECT_EQ(platform::WinSockErrorFromErrno(0), 0);
  // An errno with no WinSock counterpart, like ENOENT, passes through unchanged.
  EXPECT_EQ(platform::WinSockErrorFromErrno(ENOENT), ENOENT);
}

}  // namespace
