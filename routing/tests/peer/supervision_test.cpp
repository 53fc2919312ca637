// Keepalive supervision driven by hand on a manual clock: the supervision and
// keepalive steps run on the test's thread, the routing server is scripted.
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/thread/locks.hpp>
#include <chrono>
#include <future>
#include <string>

#include "../session/session_fixture.h"
#include "handshake.h"
#include "keepalive.h"
#include "platform/clock.h"
#include "state.h"
#include "threads.h"

namespace vexa {
namespace {

using testing_support::RawHeader;
using testing_support::RouterConnection;
using testing_support::RouterFrame;
using testing_support::SessionScript;

ConnectionRecord Record(int id) {
  ConnectionRecord record;
  EXPECT_TRUE(CopyRecord(id, &record));
  return record;
}

class SupervisionTest : public SessionTest {
 protected:
  void SetUp() override {
    SetThreadLaunch(false);
    SetClock(&clock_);
    SessionTest::SetUp();
    SessionScript script;
    script.flags = kFlagKeepalive;
    script.ping_interval = 10;  // dead after 5 x 10 + 5 = 55 s
    router_.SetScript(script);
  }
  void TearDown() override {
    SessionTest::TearDown();
    SetWaitObserver(nullptr);
    SetClock(nullptr);
  }

  // Connects and waits until the router has seen the handshake's last frame.
  int ConnectIdle() {
    int id = Connect();
    connection_ = router_.WaitConnection(0);
    EXPECT_TRUE(connection_ && connection_->WaitType(39));
    return id;
  }
  // One supervision pass at `seconds` later, then every keepalive it queued.
  void Step(int seconds) {
    clock_.AdvanceSeconds(seconds);
    SuperviseOnce();
    for (;;) {
      {
        boost::lock_guard<boost::mutex> lock(GlobalMutex());
        if (State().ping_queue.empty()) break;
      }
      PingOnce();
    }
  }
  size_t KeepalivesSeen() {
    size_t n = 0;
    for (const RouterFrame& f : connection_->Frames()) n += f.type() == 35 || f.type() == 36;
    return n;
  }
  void ExpectDead(int id) {
    ResetError();
    EXPECT_EQ(VexaPing(id, &code_, text_), 0);
    ExpectError(-103, "服务程序已断开");
    ConnectionRecord record = Record(id);
    EXPECT_EQ(record.keepalive_active, 0);
    EXPECT_EQ(record.keepalive_required, 0);
  }

  platform::ManualClock clock_{1700000000};
  std::shared_ptr<RouterConnection> connection_;
};

TEST_F(SupervisionTest, KeepaliveAfterFiveIdleSecondsAndDeathFiftyFiveSecondsAfterLastReceive) {
  int id = ConnectIdle();
  Step(4);
  EXPECT_EQ(KeepalivesSeen(), 0u);
  Step(1);
  auto keepalive = connection_->WaitType(36);
  ASSERT_TRUE(keepalive);
  EXPECT_EQ(keepalive->header.priority, 1);
  EXPECT_EQ(keepalive->body.size(), 0u);
  EXPECT_EQ(keepalive->header.source[0], 11u);
  EXPECT_EQ(keepalive->header.source[4], 15u);
  EXPECT_EQ(Record(id).ping_outstanding, 1);

  Step(49);  // 54 s without anything received
  EXPECT_EQ(VexaPing(id, &code_, text_), 1);
  EXPECT_EQ(KeepalivesSeen(), 1u);  // a keepalive is outstanding: none is added
  Step(1);
  ExpectDead(id);
  // A thread blocked on a dead connection must wake: its socket is shut down.
  EXPECT_TRUE(connection_->WaitClosed());
}

TEST_F(SupervisionTest, AKeepaliveWithoutAnswerWhenDataCameIn) {
  int id = ConnectIdle();
  clock_.AdvanceSeconds(3);
  RawHeader data;
  data.type = 10;
  connection_->Send(data, "news");
  char buffer[16];
  int length = 0;
  ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id, nullptr, &code_, text_, 2000), 1);
  Step(2);  // 5 s since the last send, 2 s since the last receive
  auto keepalive = connection_->WaitType(35);
  ASSERT_TRUE(keepalive);
  EXPECT_EQ(Record(id).ping_outstanding, 0);
}

TEST_F(SupervisionTest, UnreadDataClearsPingOutstanding) {
  int id = ConnectIdle();
  Step(5);
  ASSERT_TRUE(connection_->WaitType(36));
  RawHeader data;
  data.type = 10;
  connection_->Send(data, "unread");
  pollfd entry{Record(id).fd(), POLLIN, 0};
  ASSERT_EQ(::poll(&entry, 1, 2000), 1);

  Step(1);
  ConnectionRecord record = Record(id);
  EXPECT_EQ(record.ping_outstanding, 0);
  EXPECT_EQ(record.last_receive_time, clock_.CalendarSeconds());
  Step(50);  // counted from the data, not from the connect: still alive
  EXPECT_EQ(VexaPing(id, &code_, text_), 1);
}

TEST_F(SupervisionTest, AKeepaliveSendStuckOverTheLimitKillsItsConnection) {
  int id = ConnectIdle();
  const int32_t serial = Record(id).serial;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    State().current_ping_id = id;
    State().current_ping_serial = serial;
    State().ping_start_time = clock_.CalendarSeconds();
  }
  clock_.AdvanceSeconds(10);
  SuperviseOnce();
  EXPECT_EQ(VexaPing(id, &code_, text_), 1);
  clock_.AdvanceSeconds(1);
  SuperviseOnce();
  ExpectDead(id);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  State().current_ping_id = -1;
}

TEST_F(SupervisionTest, TheKeepaliveNeverWaitsBehindABusySend) {
  const int busy = ConnectIdle();
  std::shared_ptr<RouterConnection> busy_connection = connection_;
  Connect();
  connection_ = router_.WaitConnection(1);
  ASSERT_TRUE(connection_ && connection_->WaitType(39));

  // An application thread stuck sending to a peer that stopped reading holds
  // the connection's send mutex.
  boost::unique_lock<boost::mutex> sending(*Record(busy).send_mutex);
  auto step = std::async(std::launch::async, [this] { Step(5); });
  const auto status = step.wait_for(std::chrono::seconds(3));
  sending.unlock();
  step.wait();
  ASSERT_EQ(status, std::future_status::ready);
  EXPECT_TRUE(connection_->WaitType(36));  // the healthy connection got its keepalive
  EXPECT_EQ(KeepalivesSeen(), 1u);
  // The busy one got none and owes no answer: it is sending.
  for (const RouterFrame& f : busy_connection->Frames()) EXPECT_NE(f.type(), 36);
  EXPECT_EQ(Record(busy).ping_outstanding, 0);
  EXPECT_EQ(VexaPing(busy, &code_, text_), 1);
}

TEST_F(SupervisionTest, DeathIsDeclaredOnlyForTheConnectionThatWasJudged) {
  int id = ConnectIdle();
  const int32_t judged_serial = Record(id).serial;
  // A keepalive send of the old connection stuck over the limit, and a pass
  // that found it dead, both seen after the handle was opened again.
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    State().current_ping_id = id;
    State().current_ping_serial = judged_serial;
    State().ping_start_time = clock_.CalendarSeconds();
  }
  clock_.AdvanceSeconds(60);
  std::vector<JudgedConnection> dead = JudgeConnections(clock_.CalendarSeconds());
  ASSERT_EQ(dead.size(), 2u);
  ASSERT_EQ(VexaReConnect(id, &code_, text_), 1) << code_;
  ASSERT_NE(Record(id).serial, judged_serial);
  DeclareDead(dead);
  clock_.AdvanceSeconds(1);
  SuperviseOnce();
  EXPECT_EQ(VexaPing(id, &code_, text_), 1);
  EXPECT_EQ(Record(id).disconnected, 0);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  State().current_ping_id = -1;
}

TEST_F(SupervisionTest, SilentServerAndNoSendsKillsAtTheLimit) {
  SessionScript script;
  script.flags = kFlagKeepalive;
  script.ping_interval = 0;  // the limit is then 5 s: an idle link dies before any keepalive
  router_.SetScript(script);
  int id = ConnectIdle();
  Step(5);
  ExpectDead(id);
  EXPECT_EQ(KeepalivesSeen(), 0u);
}

TEST_F(SupervisionTest, AKeepaliveForAClosedConnectionIsDroppedAndItsIdFreed) {
  int id = ConnectIdle();
  clock_.AdvanceSeconds(5);
  SuperviseOnce();
  VexaClose(id, 0);
  PingOnce();
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  EXPECT_TRUE(State().ping_queue.empty());
  EXPECT_TRUE(State().pending_pings.empty());
  EXPECT_EQ(State().current_ping_id, -1);
}

// Reports the first wait of the socket layer, then lets it wait for real.
class FirstWait : public WaitObserver {
 public:
  bool BeforeWait(int, int64_t timeout_ms) override {
    if (!seen_.exchange(true)) started.set_value(timeout_ms);
    return false;
  }
  std::promise<int64_t> started;

 private:
  std::atomic<bool> seen_{false};
};

TEST_F(SupervisionTest, ABlockedReaderEndsWithinASliceOnceItsConnectionIsDead) {
  Timings().wait_slice_ms = 50;
  int id = ConnectIdle();
  FirstWait first_wait;
  auto wait_started = first_wait.started.get_future();
  SetWaitObserver(&first_wait);
  int reader_code = 0;
  char reader_text[300] = {};
  auto reader = std::async(std::launch::async, [&] {
    char buffer[64];
    int length = 0;
    return VexaReadMessage(buffer, sizeof buffer, &length, id, nullptr, &reader_code, reader_text,
                           -1);
  });
  ASSERT_EQ(wait_started.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(wait_started.get(), 50);
  clock_.AdvanceSeconds(60);
  SuperviseOnce();
  ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(reader.get(), 0);
  EXPECT_EQ(reader_code, -103);
  EXPECT_EQ(testing_support::Hex(reader_text),
            testing_support::Hex(testing_support::Gbk("服务程序已断开")));
}

TEST_F(SupervisionTest, ConnectionSocketsGiveUpASendAfterTheStallLimit) {
  int id = ConnectIdle();
  timeval limit{};
  socklen_t size = sizeof limit;
  ASSERT_EQ(::getsockopt(Record(id).fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, &size), 0);
  EXPECT_EQ(limit.tv_sec, Timings().ping_stall_limit_s);
}

TEST_F(SupervisionTest, ExitWakesTheKeepaliveThread) {
  const int32_t before = PingSemaphore().Count();
  VexaExit();
  EXPECT_EQ(PingSemaphore().Count(), before + 1);
  EXPECT_TRUE(ThreadsExitRequested());
}

}  // namespace
}  // namespace vexa
