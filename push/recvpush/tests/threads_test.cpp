// The receiver's two threads against a push server on loopback, with the
// waits shortened. Tests wait on what the receiver produces (records,
// messages, window messages, replies), never on the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/sync.h"
#include "platform/winmsg.h"
#include "push_records.h"
#include "qnRecvPush.h"
#include "recvpush/settings.h"
#include "testing/gbk.h"
#include "testing/push_server.h"

namespace {

using recvpush_test::BodyOf;
using recvpush_test::Packet;
using recvpush_test::PushIdOf;
using recvpush_test::Record;
using testing_support::Gbk;

// These numbers differ from each other, so NextWindowMessage can tell a record post from a notice
// post.
constexpr unsigned kPushMessage = 0x0400 + 7;
constexpr unsigned kNoticeMessage = 0x0400 + 8;
// The function number each Start sends in its hello.
constexpr int kFunction = 88;

struct Message {
  int type = 0;
  std::string text;  // UTF-8
};

class RecvPushThreads : public ::testing::Test {
 protected:
  // The setters are global, so each test sets its waits again: 100 ms between reconnects, 200 ms
  // per queue pop and 5 s for Stop to wait on the threads.
  void SetUp() override {
    recvpush::SetReconnectWaitMs(100);
    recvpush::SetPopTimeoutMs(200);
    recvpush::SetStopWaitMs(5000);
    window_ = platform::CreateMessageWindow();
  }

  // The hook is cleared first, then Stop and Uninitialize run whether or not the test already
  // called them. Their results are ignored for that reason.
  void TearDown() override {
    recvpush::SetPacketHook(nullptr);
    RecvPush_Stop();
    RecvPush_Uninitialize();
    platform::DestroyMessageWindow(window_);
  }

  void Begin(int push_mode = RECVPUSH_NOTIFY, int notice_mode = RECVPUSH_NOTIFY,
             bool with_window = true, const std::vector<int>& control_types = {}) {
    // The push queue maximum comes from push_max_, so a test must set it before calling Begin. The
    // message queue holds up to 1000.
    ASSERT_EQ(RecvPush_Initialize(1, with_window ? window_ : nullptr, kPushMessage, kNoticeMessage,
                                  push_mode, notice_mode, push_max_, 1000),
              0);
    if (!control_types.empty()) {
      // Control types are set between initialisation and start, so the threads see them from the
      // first packet.
      ASSERT_EQ(
          RecvPush_SetControlReqTypes(static_cast<int>(control_types.size()), control_types.data()),
          0);
    }
    StartAndWaitForHello();
  }

  void StartAndWaitForHello() {
    // Once the server has the hello, naming only kFunction, the receive thread is connected and
    // packets sent from then on reach it.
    ASSERT_EQ(RecvPush_Start("127.0.0.1", server_.port(), kFunction), 0);
    std::vector<int32_t> functions;
    ASSERT_TRUE(server_.WaitForHello(&functions));
    ASSERT_EQ(functions, std::vector<int32_t>{kFunction});
  }

  // The next message record; type 0 when none came within 5 s.
  Message NextMessage() {
    MsgPack pack{};
    Message m;
    // Waits up to 5 s. The GBK text is turned into UTF-8 so it compares with the literals in this
    // file.
    if (RecvPush_RecvMsgPack(&pack, sizeof pack, 5000) != 1) return m;
    m.type = pack.type;
    m.text = platform::GbkToUtf8(pack.text);
    return m;
  }

  // Reads messages up to the first whose text holds `part`; the ones before
  // it go to `skipped`.
  Message WaitForMessage(const std::string& part, std::vector<Message>* skipped = nullptr) {
    for (;;) {
      Message m = NextMessage();
      // Type 0 ends the loop, so a missing message fails the caller's checks rather than hanging
      // the test.
      if (m.type == 0 || m.text.find(part) != std::string::npos) return m;
      if (skipped != nullptr) skipped->push_back(m);
    }
  }

  PushPack NextRecord() {
    PushPack pack{};
    // EXPECT rather than ASSERT, because this helper returns a value.
    EXPECT_EQ(RecvPush_RecvPushPack(&pack, sizeof pack, 5000), 1);
    return pack;
  }

  unsigned NextWindowMessage() {
    platform::WindowMessage got{};
    // Returns 0 on time-out, which never equals kPushMessage or kNoticeMessage.
    if (platform::GetMessage(window_, &got, 5000) != platform::MessageWait::kMessage) return 0;
    return got.message;
  }

  testing_support::PushServer server_;
  platform::HWND window_ = nullptr;
  int push_max_ = 1000;
};

TEST_F(RecvPushThreads, PacketOfThreeRowsBecomesThreeRecordsAndThreePushMessages) {
  // With notice mode RECVPUSH_NO_NOTIFY, the start messages are queued but not posted. So the
  // first window messages come from the packet.
  Begin(RECVPUSH_NOTIFY, RECVPUSH_NO_NOTIFY);
  Record record(700);
  record.Body("row 1");
  ASSERT_NE(server_.SendPacket(Packet(record, {"row 2", "row 3"})), 0u);
  // Notice mode 2: the first window messages are the three push messages.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(NextWindowMessage(), kPushMessage);
  const char* bodies[] = {"row 1", "row 2", "row 3"};
  for (const char* body : bodies) {
    PushPack pack = NextRecord();
    EXPECT_EQ(BodyOf(pack), body);
    // Every further row carries the head bytes of the packet's first record.
    EXPECT_EQ(std::memcmp(pack.bytes, record.pack.bytes, PUSHPACK_HEAD_SIZE), 0);
  }
  EXPECT_GE(RecvPush_GetMsgQueLen(), 2) << "messages are queued without window messages";
}

// Every byte of the newest `kept` records the host gets from a packet of
// `record` and `rows`: the record as sent, and each further row after the
// record's head, zero-filled to its end. They are read into a buffer of
// exactly `kept` records filled with a marker, with a guard byte after it.
void ExpectNewestRecords(const Record& record, const std::vector<std::string>& rows, size_t kept) {
  size_t total = rows.size() + 1;
  // The first record is expected exactly as sent. Each further row gets the record's head, then
  // its own bytes, and zeros to the end.
  std::vector<unsigned char> expected(total * PUSHPACK_SIZE, 0);
  std::memcpy(expected.data(), record.pack.bytes, PUSHPACK_SIZE);
  for (size_t i = 0; i < rows.size(); ++i) {
    unsigned char* at = expected.data() + (i + 1) * PUSHPACK_SIZE;
    std::memcpy(at, record.pack.bytes, PUSHPACK_HEAD_SIZE);
    std::memcpy(at + PUSHPACK_HEAD_SIZE, rows[i].data(), rows[i].size());
  }
  // One guard byte past the kept records, and the size passed leaves the guard out. The fill 0xAB
  // shows any slot that was not written.
  std::vector<unsigned char> got(kept * PUSHPACK_SIZE + 1, 0xAB);
  ASSERT_EQ(RecvPush_GetMultiPushPack(reinterpret_cast<char*>(got.data()),
                                      static_cast<unsigned>(kept * PUSHPACK_SIZE), 1000),
            static_cast<int>(kept));
  EXPECT_EQ(got.back(), 0xAB) << "written past the buffer";
  for (size_t i = 0; i < kept; ++i) {
    // The newest records are the last `kept` ones. For 12 records with 4 kept, i from 0 to 3 gives
    // indexes 8 to 11, which are rows 9 to 12.
    size_t record_number = total - kept + i;
    EXPECT_EQ(std::memcmp(got.data() + i * PUSHPACK_SIZE,
                          expected.data() + record_number * PUSHPACK_SIZE, PUSHPACK_SIZE),
              0)
        << "record " << record_number + 1;
  }
}

TEST_F(RecvPushThreads, RecordsReachTheHostWholeAndZeroFilled) {
  Begin(RECVPUSH_NOTIFY, RECVPUSH_NO_NOTIFY);
  Record record(701);
  // The pattern 1 + i % 251 is never zero. If a later row kept the first record's bytes instead of
  // being zero-filled, it would fail the comparison.
  for (int i = PUSHPACK_HEAD_SIZE; i < PUSHPACK_SIZE; ++i) {
    record.pack.bytes[i] = static_cast<unsigned char>(1 + i % 251);
  }
  // The 2000-byte row checks that a long row body arrives whole.
  const std::vector<std::string> rows = {"row 2", std::string(2000, 'x')};
  ASSERT_NE(server_.SendPacket(Packet(record, rows)), 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(NextWindowMessage(), kPushMessage);
  ExpectNewestRecords(record, rows, 3);
}

// A queue of 4 takes the twelve records of one packet as twelve adds: the
// oldest are dropped (two by two) and the newest four come out whole.
TEST_F(RecvPushThreads, RowsOfAPacketDroppedFromAFullQueueLeaveTheNewestWhole) {
  // Only four records fit, yet each of the twelve rows still posts a push message.
  push_max_ = 4;
  Begin(RECVPUSH_NOTIFY, RECVPUSH_NO_NOTIFY);
  Record record(702);
  record.Body("row 1");
  std::vector<std::string> rows;
  for (int i = 2; i <= 12; ++i) rows.push_back("row " + std::to_string(i));
  ASSERT_NE(server_.SendPacket(Packet(record, rows)), 0u);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(NextWindowMessage(), kPushMessage);
  // The queue is back at its maximum after the dropped rows.
  EXPECT_EQ(RecvPush_GetPushQueLen(), 4);
  ExpectNewestRecords(record, rows, 4);
}

TEST_F(RecvPushThreads, NoticeModeOnePostsForMessagesOnly) {
  // Push mode RECVPUSH_NO_NOTIFY, so records are queued without posts. The notices are the two
  // start messages.
  Begin(RECVPUSH_NO_NOTIFY, RECVPUSH_NOTIFY);
  EXPECT_EQ(NextWindowMessage(), kNoticeMessage);  // the two threads' start messages
  EXPECT_EQ(NextWindowMessage(), kNoticeMessage);
  server_.SendPacket(Packet(Record(700)));
  // A packet the codec refuses gives a notice. Reading that notice third shows the valid packet
  // before it posted nothing.
  server_.SendPacket("not a packet");
  // A push message for the first packet would come before the second's notice.
  EXPECT_EQ(NextWindowMessage(), kNoticeMessage);
  EXPECT_EQ(PushIdOf(NextRecord()), 700u);
  // No further window message was posted.
  EXPECT_FALSE(platform::PeekMessage(window_, nullptr));
}

TEST_F(RecvPushThreads, WithoutAWindowNothingIsPosted) {
  // With no window the record still reaches the queue.
  Begin(RECVPUSH_NOTIFY, RECVPUSH_NOTIFY, /*with_window=*/false);
  server_.SendPacket(Packet(Record(700)));
  EXPECT_EQ(PushIdOf(NextRecord()), 700u);
  EXPECT_FALSE(platform::PeekMessage(window_, nullptr));
}

TEST_F(RecvPushThreads, ThreadsReportStartAndEnd) {
  Begin();
  std::vector<Message> all;
  // Stopping ends both threads, so their start and exit messages can all be drained. NextMessage
  // gives type 0 after 5 s with nothing.
  ASSERT_EQ(RecvPush_Stop(), 0);
  for (Message m = NextMessage(); m.type != 0; m = NextMessage()) all.push_back(m);
  std::vector<std::string> texts;
  for (const Message& m : all) {
    EXPECT_EQ(m.type, MSGPACK_INFO) << m.text;
    texts.push_back(m.text);
  }
  // Sorted on both sides, because the two threads' messages interleave in no fixed order.
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> expected = {
      "接收推送信息dll-数据处理线程启动!会话批次：1", "接收推送信息dll-数据处理线程退出!",
      "接收推送信息dll-通讯平台接收线程启动!", "接收推送信息dll-通讯平台接收线程退出!"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
}

TEST_F(RecvPushThreads, ControlMessageIsQueuedAfterAnInformationMessage) {
  // Type 77 is registered as a control type before the start.
  Begin(RECVPUSH_NO_NOTIFY, RECVPUSH_NO_NOTIFY, true, {77});
  server_.SendPacket(Packet(Record(700).Type(77)));
  Message m = WaitForMessage("收到控制消息");
  EXPECT_EQ(m.type, MSGPACK_INFO);
  EXPECT_EQ(m.text, "接收推送信息dll-数据处理线程--收到控制消息：77");
  // The control record is still queued after its message.
  EXPECT_EQ(PushIdOf(NextRecord()), 700u);
}

TEST_F(RecvPushThreads, StaleRecordIsAnsweredCountedAndNotQueued) {
  Begin();
  // A record built with reply set asks the receiver to answer.
  Record fresh(400, /*reply=*/true);
  uint32_t first = server_.SendPacket(Packet(fresh));
  testing_support::PushServer::Reply reply;
  ASSERT_TRUE(server_.WaitForReply(&reply));
  // The reply's tag is the tag SendPacket returned for the packet it answers.
  EXPECT_EQ(reply.tag, first);
  PushPack answered{};
  char rows[PUSHPACK_ROW_SIZE];
  int row_count = 0;
  // The reply body decodes back to the record, with the same push id.
  ASSERT_NE(DecodeBufWithArrayEx(reply.body.data(), static_cast<int>(reply.body.size()), &answered,
                                 rows, 1, &row_count, nullptr),
            0);
  EXPECT_EQ(PushIdOf(answered), 400u);
  EXPECT_EQ(PushIdOf(NextRecord()), 400u);

  // The same record sent again is refused as stale. It is answered, reported and counted, but not
  // queued.
  uint32_t again = server_.SendPacket(Packet(fresh));
  ASSERT_TRUE(server_.WaitForReply(&reply));
  EXPECT_EQ(reply.tag, again) << "a refused record still gets its reply";
  Message m = WaitForMessage("丢弃废弃包");
  EXPECT_EQ(m.type, MSGPACK_PROCESS_ERROR);
  EXPECT_EQ(m.text, "接收推送信息dll-数据处理线程--丢弃废弃包!appid:7,pushdate:500,PushID:4");
  EXPECT_EQ(RecvPush_GetThrowPackCount(), 1);

  server_.SendPacket(Packet(Record(500, true)));
  // The next record out is 500, not a second 400.
  EXPECT_EQ(PushIdOf(NextRecord()), 500u) << "the stale record was not queued";
}

TEST_F(RecvPushThreads, PacketsTheCodecRefusesAreReportedOnly) {
  Begin();
  struct Case {
    const char* what;
    std::string packet;
    const char* text;
  };
  std::vector<std::string> rows_200(200, "r"), rows_201(201, "r");
  // Each bad packet only yields a decode error message. A sentinel with a reply then proves
  // nothing else was sent or queued.
  const Case cases[] = {
      {"garbage", "garbage", "接收推送信息dll-数据处理线程--解包错误:decode: not a push packet"},
      {"201 further rows", Packet(Record(1, true), rows_201),
       "接收推送信息dll-数据处理线程--解包错误:decode: packet has 202 rows, room for 201"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.packet.empty());
    server_.SendPacket(c.packet);
    Message m = WaitForMessage("解包错误");
    EXPECT_EQ(m.type, MSGPACK_PROCESS_ERROR);
    EXPECT_EQ(m.text, c.text);
    // The sentinel's reply and record come next: nothing was sent or queued.
    uint32_t sentinel = server_.SendPacket(Packet(Record(900, true).Body("sentinel")));
    testing_support::PushServer::Reply reply;
    ASSERT_TRUE(server_.WaitForReply(&reply));
    EXPECT_EQ(reply.tag, sentinel);
    EXPECT_EQ(BodyOf(NextRecord()), "sentinel");
    ProcPush_Init(1);  // forget the sentinel's stale entry
  }
  // The largest packet that fits: the record and 200 further rows.
  server_.SendPacket(Packet(Record(2), rows_200));
  // A packet of 201 rows fits, unlike the 202 above. Every record is read with its own time-out,
  // and the loop also stops after 201 tries.
  std::vector<char> buffer(static_cast<size_t>(PUSHPACK_SIZE) * 201);
  int got = 0;
  for (int tries = 0; got < 201 && tries < 201; ++tries) {
    if (RecvPush_RecvPushPack(reinterpret_cast<PushPack*>(buffer.data() + got * PUSHPACK_SIZE),
                              PUSHPACK_SIZE, 5000) != 1) {
      break;
    }
    ++got;
  }
  EXPECT_EQ(got, 201);
  EXPECT_EQ(BodyOf(*reinterpret_cast<PushPack*>(buffer.data() + 200 * PUSHPACK_SIZE)), "r");
}

TEST_F(RecvPushThreads, ReceiveErrorPausesAndKeepsTheConnection) {
  // An unknown frame kind (9) makes the receive fail. The thread then waits the 300 ms and carries
  // on with the same connection.
  recvpush::SetReconnectWaitMs(300);
  Begin();
  auto sent = std::chrono::steady_clock::now();
  ASSERT_TRUE(server_.SendFrame(9, 0, "unknown kind"));
  std::vector<Message> before;
  Message m = WaitForMessage("接收数据出错", &before);
  EXPECT_EQ(m.type, MSGPACK_RECEIVE_NOTE);
  EXPECT_EQ(m.text.rfind("接收推送信息dll-接收线程-接收数据出错:", 0), 0u) << m.text;
  server_.SendPacket(Packet(Record(700)));
  EXPECT_EQ(PushIdOf(NextRecord()), 700u);
  // The record comes only after the pause, and the server still has one client.
  EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(300));
  EXPECT_EQ(server_.OpenClients(), 1);
  ASSERT_EQ(RecvPush_Stop(), 0);
  for (Message rest = NextMessage(); rest.type != 0; rest = NextMessage()) before.push_back(rest);
  // None of the messages mentions a reconnect, so the connection was never rebuilt.
  for (const Message& seen : before) EXPECT_EQ(seen.text.find("重新连接"), std::string::npos);
}

TEST_F(RecvPushThreads, StopEndsTheReceivePause) {
  // A 30 s pause, so Stop returning within 5 s shows the stop cuts the pause short.
  recvpush::SetReconnectWaitMs(30000);
  Begin();
  ASSERT_TRUE(server_.SendFrame(9, 0, "unknown kind"));
  ASSERT_EQ(WaitForMessage("接收数据出错").type, MSGPACK_RECEIVE_NOTE);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RecvPush_Stop(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(RecvPushThreads, BrokenConnectionIsRebuilt) {
  Begin();
  // Closing the server's side makes the receive fail. The thread reconnects and sends a fresh
  // hello.
  server_.DropClients();
  Message error = WaitForMessage("接收数据出错");
  EXPECT_EQ(error.type, MSGPACK_RECEIVE_NOTE);
  Message again = WaitForMessage("重新连接");
  EXPECT_EQ(again.type, MSGPACK_RECEIVE_NOTE);
  EXPECT_EQ(again.text, "接收推送信息dll-接收线程-通讯平台重新连接!:成功");
  std::vector<int32_t> functions;
  ASSERT_TRUE(server_.WaitForHello(&functions));
  EXPECT_EQ(functions, std::vector<int32_t>{kFunction});
  server_.SendPacket(Packet(Record(700)));
  EXPECT_EQ(PushIdOf(NextRecord()), 700u);
}

TEST_F(RecvPushThreads, FailedReconnectsRepeatOncePerWait) {
  // Reconnects fail because the listener is closed, and each one is tried again after 20 ms.
  recvpush::SetReconnectWaitMs(20);
  Begin();
  server_.CloseListener();
  server_.DropClients();
  ASSERT_EQ(WaitForMessage("接收数据出错").type, MSGPACK_RECEIVE_NOTE);
  for (int i = 0; i < 3; ++i) {
    std::vector<Message> between;
    Message m = WaitForMessage("重新连接", &between);
    EXPECT_EQ(m.text, "接收推送信息dll-接收线程-通讯平台重新连接!:失败");
    // No receive on a connection that failed, so no receive error in between.
    for (const Message& b : between) EXPECT_EQ(b.text.find("接收数据出错"), std::string::npos);
  }
  EXPECT_EQ(RecvPush_Stop(), 0);
}

TEST_F(RecvPushThreads, TwentyStartsAndStopsLeaveNoClientOpen) {
  // Odd cycles drop the clients, so Stop arrives while the receive thread waits to reconnect. Even
  // cycles stop a connected thread. Every cycle must leave the server with no client.
  recvpush::SetReconnectWaitMs(10);
  Begin(RECVPUSH_NO_NOTIFY, RECVPUSH_NO_NOTIFY);
  for (int cycle = 0; cycle < 20; ++cycle) {
    SCOPED_TRACE(cycle);
    if (cycle > 0) StartAndWaitForHello();
    // Every other cycle the receive thread is reconnecting while the stop comes.
    if (cycle % 2 == 1) server_.DropClients();
    ASSERT_EQ(RecvPush_Stop(), 0);
    ASSERT_TRUE(server_.WaitForOpenClients(0));
  }
}

TEST_F(RecvPushThreads, ThreadThatOutlivesTheStopWaitIsLeftBehind) {
  // Stop waits only 200 ms for the threads. The hook holds the processing thread on the first
  // packet for up to 10 s.
  recvpush::SetStopWaitMs(200);
  // Shared with the hook, which the left-behind thread may run after this test's end.
  struct Hold {
    platform::Event entered{true, false};
    platform::Event release{true, false};
    std::atomic<bool> first{true};
  };
  // The hold is shared with the hook, which the left-behind thread may run after this test's end.
  auto hold = std::make_shared<Hold>();
  recvpush::SetPacketHook([hold] {
    // Only the first packet blocks. The hook lets later packets through.
    if (hold->first.exchange(false)) {
      hold->entered.Set();
      hold->release.Wait(10000);
    }
  });
  Begin(RECVPUSH_NO_NOTIFY, RECVPUSH_NO_NOTIFY);
  server_.SendPacket(Packet(Record(100).Body("held")));
  ASSERT_EQ(hold->entered.Wait(5000), platform::WaitResult::kSignaled);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RecvPush_Stop(), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  // Uninitialize fails with 1007 while a thread from the stopped run is still held.
  EXPECT_EQ(RecvPush_Uninitialize(), -1);
  int code = 0;
  RecvPush_GetLastError(&code, nullptr);
  EXPECT_EQ(code, 1007);

  // A new Start still connects, and after the release only packets of the new run reach the queue.
  StartAndWaitForHello();
  hold->release.Set();
  server_.SendPacket(Packet(Record(200).Body("second")));
  EXPECT_EQ(BodyOf(NextRecord()), "second");
  server_.SendPacket(Packet(Record(300).Body("third")));
  EXPECT_EQ(BodyOf(NextRecord()), "third") << "the held packet never reaches the queue";
}

}  // namespace
