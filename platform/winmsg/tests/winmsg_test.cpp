/*
 * Tests the message windows through both the C++ calls and the C exports. It covers per-poster
 * ordering with two posting threads, refusal of null, destroyed and made-up ids, time-outs, full
 * queues and long time-outs. It also checks that destroy wakes a blocked reader. Threads that must
 * block report their ids so the test can wait until they are asleep before posting or destroying.
 */
#include "platform/winmsg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "kitwinmsg.h"
#include "testing/thread_state.h"

namespace {

using platform::MessageWait;
using platform::WindowMessage;

TEST(WinMsg, MessagesFromTwoThreadsArriveInOrderPerPoster) {
  platform::HWND window = platform::CreateMessageWindow();
  ASSERT_NE(window, nullptr);
  constexpr int kEach = 500;
  // Each poster sends wparam i and lparam -i; a failed ASSERT only leaves the lambda, not the
  // test.
  auto poster = [&](platform::UINT message) {
    for (int i = 0; i < kEach; ++i) ASSERT_TRUE(platform::PostMessage(window, message, i, -i));
  };
  std::thread a(poster, 100), b(poster, 200);
  int next[2] = {0, 0};
  for (int n = 0; n < 2 * kEach; ++n) {
    WindowMessage got{};
    ASSERT_EQ(platform::GetMessage(window, &got, 5000), MessageWait::kMessage);
    // The two posters may interleave freely; only each poster's own order, 0 to 499, is checked.
    int which = got.message == 100 ? 0 : 1;
    EXPECT_EQ(got.wparam, static_cast<platform::WPARAM>(next[which]));
    EXPECT_EQ(got.lparam, -next[which]);
    ++next[which];
  }
  a.join();
  b.join();
  // All 1000 messages have been taken, so the queue is empty.
  EXPECT_FALSE(platform::PeekMessage(window, nullptr));
  EXPECT_TRUE(platform::DestroyMessageWindow(window));
}

TEST(WinMsg, UnknownOrDestroyedWindowsAreRefused) {
  platform::HWND window = platform::CreateMessageWindow();
  ASSERT_TRUE(platform::DestroyMessageWindow(window));
  // A null id, a destroyed id and a made-up number must all be refused by every call.
  for (platform::HWND bad : {static_cast<platform::HWND>(nullptr), window,
                             reinterpret_cast<platform::HWND>(uintptr_t{0xDEADBEEF})}) {
    EXPECT_FALSE(platform::PostMessage(bad, 1, 0, 0));
    WindowMessage got{};
    EXPECT_EQ(platform::GetMessage(bad, &got, 0), MessageWait::kNoWindow);
    EXPECT_FALSE(platform::PeekMessage(bad, &got));
    EXPECT_FALSE(platform::DestroyMessageWindow(bad));
  }
  EXPECT_NE(platform::CreateMessageWindow(), window) << "ids are never reused";
}

TEST(WinMsg, GetTimesOutAndAFullQueueRefuses) {
  // With a limit of 2, the third post is refused until a peek frees a slot.
  platform::HWND window = platform::CreateMessageWindow(2);
  WindowMessage got{};
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(platform::GetMessage(window, &got, 30), MessageWait::kTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_TRUE(platform::PostMessage(window, 1, 0, 0));
  EXPECT_TRUE(platform::PostMessage(window, 2, 0, 0));
  EXPECT_FALSE(platform::PostMessage(window, 3, 0, 0));
  ASSERT_TRUE(platform::PeekMessage(window, &got));
  EXPECT_EQ(got.message, 1u);
  EXPECT_TRUE(platform::PostMessage(window, 3, 0, 0));
  platform::DestroyMessageWindow(window);
}

TEST(WinMsg, AnyLongTimeOutWaitsForTheMessage) {
  platform::HWND window = platform::CreateMessageWindow();
  for (int64_t timeout : {int64_t{INT32_MAX}, INT64_MAX / 1000, INT64_MAX}) {
    SCOPED_TRACE(timeout);
    MessageWait result = MessageWait::kTimeout;
    // The reader publishes its thread id so that WaitUntilAsleep can confirm it is blocked before
    // the post.
    std::atomic<pid_t> reader_id{0};
    std::thread reader([&] {
      reader_id = testing_support::CurrentThreadId();
      WindowMessage got{};
      result = platform::GetMessage(window, &got, timeout);
    });
    // Posted only once the reader waits: a long time-out must not end the wait.
    while (reader_id == 0) std::this_thread::yield();
    EXPECT_TRUE(testing_support::WaitUntilAsleep(reader_id));
    EXPECT_TRUE(platform::PostMessage(window, 1, 0, 0));
    reader.join();
    EXPECT_EQ(result, MessageWait::kMessage);
  }
  platform::DestroyMessageWindow(window);
}

TEST(WinMsg, DestroyWakesABlockedReader) {
  platform::HWND window = platform::CreateMessageWindow();
  MessageWait result = MessageWait::kMessage;
  std::atomic<pid_t> reader_id{0};
  std::thread reader([&] {
    reader_id = testing_support::CurrentThreadId();
    WindowMessage got{};
    result = platform::GetMessage(window, &got, platform::kInfinite);
  });
  while (reader_id == 0) std::this_thread::yield();
  // Destroyed only once the reader waits, so that the destroy must wake it.
  EXPECT_TRUE(testing_support::WaitUntilAsleep(reader_id));
  EXPECT_TRUE(platform::DestroyMessageWindow(window));
  reader.join();
  EXPECT_EQ(result, MessageWait::kNoWindow);
}

// A C host's calls reach the same windows as the kit's C++ code.
TEST(WinMsgC, HostCallsShareTheWindowsOfTheLibraries) {
  void* window = KitCreateMessageWindow(0);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(platform::PostMessage(window, 7, 8, -9));
  ASSERT_EQ(KitPostMessage(window, 10, 11, -12), 1);
  // The fields are preset to 99 to show that the get overwrites every one of them.
  KitWindowMessage got{99, 99, 99};
  ASSERT_EQ(KitGetMessage(window, &got, 0), KIT_MESSAGE);
  EXPECT_EQ(got.message, 7u);
  EXPECT_EQ(got.wparam, 8u);
  EXPECT_EQ(got.lparam, -9);
  WindowMessage cpp{};
  ASSERT_TRUE(platform::PeekMessage(window, &cpp));
  EXPECT_EQ(cpp.message, 10u);
  EXPECT_EQ(cpp.lparam, -12);
  EXPECT_EQ(KitPeekMessage(window, &got), 0);
  // A null out is allowed; with the queue empty, a 1 ms wait times out.
  EXPECT_EQ(KitGetMessage(window, nullptr, 1), KIT_MESSAGE_TIMEOUT);
  EXPECT_EQ(KitDestroyMessageWindow(window), 1);
  EXPECT_EQ(KitDestroyMessageWindow(window), 0);
  EXPECT_EQ(KitPostMessage(window, 1, 0, 0), 0);
  // The destroyed id is no longer in the registry, so even an infinite wait returns at once.
  EXPECT_EQ(KitGetMessage(window, &got, KIT_WAIT_INFINITE), KIT_MESSAGE_NO_WINDOW);
}

TEST(WinMsgC, ZeroLimitMeansTheDefaultLimit) {
  void* window = KitCreateMessageWindow(0);
  int posted = 0;
  while (KitPostMessage(window, 1, 0, 0) == 1 && posted <= KIT_WINDOW_QUEUE_LIMIT) ++posted;
  EXPECT_EQ(posted, KIT_WINDOW_QUEUE_LIMIT);
  KitDestroyMessageWindow(window);
  void* small = KitCreateMessageWindow(1);
  EXPECT_EQ(KitPostMessage(small, 1, 0, 0), 1);
  EXPECT_EQ(KitPostMessage(small, 2, 0, 0), 0);
  KitDestroyMessageWindow(small);
}

}  // namespace
