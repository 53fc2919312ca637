// The real background threads, with short periods. Each test case runs in a
// process of its own, so the never-cleared start and exit flags begin clear.
#include "threads.h"

#include <gtest/gtest.h>

#include <chrono>

#include "handshake.h"
#include "platform/clock.h"
#include "settings.h"
#include "testing/fake_router.h"
#include "testing/fast_forward_clock.h"
#include "vexalib.h"

namespace vexa {
namespace {

using testing_support::FakeRouter;
using testing_support::SessionScript;

SessionScript KeepaliveScript() {
  SessionScript script;
  script.flags = kFlagKeepalive;
  script.ping_interval = 10;
  return script;
}

class BackgroundThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timing& t = Timings();
    t.wait_slice_ms = 200;
    t.body_wait_ms = 500;
    // Only bounds the test: a loaded machine cannot run it out.
    t.key_exchange_wait_ms = 20000;
    t.supervision_period_ms = 20;
    t.exit_wait_ms = 20;
  }
  int Connect() {
    int id = VexaConnect("127.0.0.1", router_.port(), &code_, text_, -1);
    EXPECT_GT(id, 0) << code_;
    return id;
  }

  FakeRouter router_{KeepaliveScript()};
  int code_ = 0;
  char text_[300] = {};
};

TEST_F(BackgroundThreadsTest, StartOnceEndAtExitAndNeverStartAgain) {
  ASSERT_EQ(VexaInit(&code_, text_), 1);
  EXPECT_EQ(ModuleCount(), 0);
  Connect();
  EXPECT_TRUE(ThreadsStarted());
  EXPECT_EQ(ModuleCount(), 2);  // the supervision and the keepalive module
  Connect();
  EXPECT_EQ(ModuleCount(), 2);

  VexaExit();
  EXPECT_TRUE(WaitForModuleCount(0, 5000)) << ModuleCount();

  ASSERT_EQ(VexaInit(&code_, text_), 1);
  Connect();
  EXPECT_EQ(ModuleCount(), 0);
  VexaExit();
}

TEST_F(BackgroundThreadsTest, TheThreadsSendKeepalivesByTheLibrarysClock) {
  platform::ManualClock clock{1700000000};
  SetClock(&clock);
  ASSERT_EQ(VexaInit(&code_, text_), 1);
  Connect();
  auto connection = router_.WaitConnection(0);
  ASSERT_TRUE(connection && connection->WaitType(39));
  clock.AdvanceSeconds(5);
  EXPECT_TRUE(connection->WaitType(36, 5000));
  VexaExit();
  // The clock goes with this test: the threads must be gone first.
  EXPECT_TRUE(WaitForModuleCount(0, 5000));
  SetClock(nullptr);
}

// VexaExit waits for the threads, not for its whole wait: a clock that
// records pauses shows that it never just sleeps.
TEST_F(BackgroundThreadsTest, ExitWaitsForTheThreadsToEndAndNoLonger) {
  testing_support::FastForwardClock clock;
  SetClock(&clock);
  Timings().exit_wait_ms = 30000;
  ASSERT_EQ(VexaInit(&code_, text_), 1);
  Connect();
  ASSERT_EQ(ModuleCount(), 2);
  VexaExit();
  EXPECT_EQ(ModuleCount(), 0);
  EXPECT_EQ(clock.skipped_ms(), 0);
  SetClock(nullptr);
}

TEST_F(BackgroundThreadsTest, ExitWithoutThreadsReturnsAtOnce) {
  testing_support::FastForwardClock clock;
  SetClock(&clock);
  Timings().exit_wait_ms = 30000;
  router_.SetScript(SessionScript{});
  ASSERT_EQ(VexaInit(&code_, text_), 1);
  Connect();
  const auto start = std::chrono::steady_clock::now();
  VexaExit();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(clock.skipped_ms(), 0);
  SetClock(nullptr);
}

TEST_F(BackgroundThreadsTest, ConnectionsWithoutKeepaliveStartNoThreads) {
  router_.SetScript(SessionScript{});
  ASSERT_EQ(VexaInit(&code_, text_), 1);
  Connect();
  EXPECT_FALSE(ThreadsStarted());
  EXPECT_EQ(ModuleCount(), 0);
  VexaExit();
}

}  // namespace
}  // namespace vexa
