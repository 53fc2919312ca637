/*
 * Drives the message exports against a fake router over a real connection and checks what crosses
 * the wire and what comes back. It covers the header words each send export produces, the order of
 * argument checks with their error codes and texts, reply waits, read capacity and decompression,
 * and query result streams. It also covers ping and the check family, which reports the connection
 * that has data or is broken. The fixture connects once with cipher type 3 and keeps the router's
 * end of that connection, so each test can push frames built by FromPeer and inspect what the
 * client sent. Wait observers and a manual clock stand in for real waiting where slices and
 * time-outs are traced, and a signal storm shows that interrupted waits keep their time-outs.
 */
#include <poll.h>

#include <atomic>
#include <boost/thread/locks.hpp>
#include <chrono>
#include <new>
#include <string>
#include <vector>

#include "message_ops.h"
#include "platform/clock.h"
#include "session_fixture.h"
#include "state.h"
#include "testing/signal_storm.h"

namespace vexa {
namespace {

using testing_support::FakeRouter;
using testing_support::Gbk;
using testing_support::RawHeader;
using testing_support::RouterConnection;
using testing_support::RouterFrame;
using testing_support::SessionScript;

// Marks a connection record as disconnected so later calls see it as broken. The global mutex is
// held across the find and the store so no other thread reads or writes the record in between, and
// the edited local record only takes effect once StoreRecord writes it back.
void MarkDisconnected(int id) {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord record;
  ASSERT_TRUE(State().connections.FindRecord(id, &record));
  record.disconnected = 1;
  State().connections.StoreRecord(record);
}

class MessageTest : public SessionTest {
 protected:
  // Every test starts from one connected session. The script is set before Connect so the router
  // uses cipher type 3 for it, and waiting for the type-39 frame on router connection 0 makes sure
  // setup has finished before a test sends or reads.
  void SetUp() override {
    SessionTest::SetUp();
    SessionScript script;
    script.cipher_type = 3;
    router_.SetScript(script);
    id_ = Connect();
    connection_ = router_.WaitConnection(0);
    ASSERT_TRUE(connection_ && connection_->WaitType(39));
  }

  // A frame the router sends to the client; source words 31 to 35.
  RawHeader FromPeer(uint16_t type, int priority = 2) {
    RawHeader h;
    h.type = type;
    h.priority = priority;
    for (uint32_t i = 0; i < 5; ++i) h.source[i] = 31 + i;
    return h;
  }

  // Handle returned by Connect; tests build invalid handles from it by adding small offsets.
  int id_ = 0;
  std::shared_ptr<RouterConnection> connection_;
};

// The header fields of each sending export, as the server sees them.
TEST_F(MessageTest, HeadersOfTheSendingExports) {
  ::RouteAddress to{{id_, 41, 42, 43, 44, 45, 3}};
  ::RouteAddress from{{id_, 51, 52, 53, 54, 55, 4}};
  {
    // The peer words come from the last message read.
    connection_->Send(FromPeer(10), "hi");
    char buffer[16];
    int length = 0;
    // Reading this frame leaves source words 31 to 35 on the connection, which is why the post and
    // post-all rows below expect 35 in their last destination word.
    ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 1000),
              1);
  }
  // Priority -1 takes the priority from word 6 of the address, so this send goes out with priority
  // 3 and destination words 41 to 45.
  ASSERT_EQ(VexaSendMessage("send", 4, &code_, text_, &to, 0, 61, 0, -1, 0), 1);
  ASSERT_EQ(VexaPostMessage(2, 700, 800, "post", 4, &code_, text_, id_, 62, 0, 0), 1);
  // Unlike the other exports, trans puts words 1 to 5 of its from address into the source words
  // instead of the client's own 11 to 15.
  ASSERT_EQ(VexaTransMessage(701, 801, "trans", 5, &code_, text_, &from, 0, 63, 0, 5, 0), 1);
  ASSERT_EQ(VexaPostAllMessage(1, 702, 802, "all", 3, &code_, text_, 0, 64, 0), 1);
  // The query's last argument goes into the body as four bytes, lowest first, so 0x01020304
  // arrives as 04 03 02 01.
  ASSERT_EQ(VexaQueryRequest(90, 91, 0x01020304, &code_, text_, id_), 1);

  struct Expected {
    uint16_t type;
    int32_t priority, func_no;
    std::vector<uint32_t> dest, source;
    int32_t hook;
    bool sequenced;
    std::string body;
  };
  // Source words of the client itself, as sent by every export here except trans.
  const std::vector<uint32_t> own{11, 12, 13, 14, 15};
  const Expected expected[] = {
      {10, 3, 0, {41, 42, 43, 44, 45}, own, 61, false, "send"},
      {11, 2, 800, {700, 0, 0, 0, 35}, own, 62, true, "post"},
      {11, 5, 801, {701, 0, 0, 0, 0}, {51, 52, 53, 54, 55}, 63, false, "trans"},
      {31, 1, 802, {702, 0, 0, 0, 35}, own, 64, true, "all"},
      {15, 1, 0, {31, 90, 91, 0, 0}, own, 0, false, std::string("\x04\x03\x02\x01", 4)},
  };
  // Type 15 is the last frame sent, so once it has arrived all five are in Frames. Frames of types
  // 1 and 39 are not produced by these exports and are dropped before the rows are matched in
  // order.
  ASSERT_TRUE(connection_->WaitType(15));
  std::vector<RouterFrame> sent;
  for (const RouterFrame& f : connection_->Frames()) {
    if (f.type() != 1 && f.type() != 39) sent.push_back(f);
  }
  ASSERT_EQ(sent.size(), std::size(expected));
  int32_t last_sequence = 0;
  for (size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    const RawHeader& h = sent[i].header;
    const Expected& e = expected[i];
    EXPECT_EQ(h.type, e.type);
    EXPECT_EQ(h.priority, e.priority);
    EXPECT_EQ(h.func_no, e.func_no);
    EXPECT_EQ(std::vector<uint32_t>(h.dest, h.dest + 5), e.dest);
    EXPECT_EQ(std::vector<uint32_t>(h.source, h.source + 5), e.source);
    EXPECT_EQ(h.hook, e.hook);
    EXPECT_EQ(h.reply_wanted, 0);
    EXPECT_EQ(sent[i].body, e.body);
    // Only post and post-all number their frames, and each such frame must carry a larger sequence
    // than the one before; the other exports leave it at 0.
    if (e.sequenced) {
      EXPECT_GT(h.sequence, last_sequence);
      last_sequence = h.sequence;
    } else {
      EXPECT_EQ(h.sequence, 0);
    }
  }
}

// One row of argument checks shared by post and send: the length and priority passed, and the
// error code and UTF-8 text both exports must report.
struct CheckCase {
  const char* name;
  int length;
  int priority;
  int code;
  const char* utf8;
};

TEST_F(MessageTest, CommonChecksInOrder) {
  // Length is checked before priority: 8117 bytes with the bad priority 6 still fails as too large
  // (-107). Priorities 0 and 6 both fail with -108, so they fall outside the accepted range.
  const CheckCase cases[] = {
      {"too large beats priority", 8117, 6, -107, "数据包太大"},
      {"negative length", -1, 1, -107, "数据包太小"},
      {"priority 0", 4, 0, -108, "优先级错误"},
      {"priority 6", 4, 6, -108, "优先级错误"},
  };
  std::string body(8117, 'b');
  ::RouteAddress to{{id_, 1, 2, 3, 4, 5, 1}};
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VexaPostMessage(c.priority, 1, 1, body.data(), c.length, &code_, text_, id_, 0, 0, 0),
              0);
    ExpectError(c.code, c.utf8);
    EXPECT_EQ(VexaSendMessage(body.data(), c.length, &code_, text_, &to, 0, 0, 0, c.priority, 0),
              0);
    ExpectError(c.code, c.utf8);
  }
  // With a valid length and priority, an unknown handle fails with -109 and the handle in the
  // text.
  EXPECT_EQ(VexaPostMessage(1, 1, 1, "x", 1, &code_, text_, -3, 0, 0, 0), 0);
  ExpectError(-109, "无效的ID:-3");
  // Without an address, send names its separate id argument in the error, even though that id is
  // connected.
  EXPECT_EQ(VexaSendMessage("x", 1, &code_, text_, nullptr, id_, 0, 0, 1, 0), 0);
  ExpectError(-109, "无效的ID:" + std::to_string(id_));
  // With an address, the connection comes from its word 0, so zeroing that word makes the send
  // fail on handle 0.
  to.words[0] = 0;
  EXPECT_EQ(VexaSendMessage("x", 1, &code_, text_, &to, 0, 0, 0, 1, 0), 0);
  ExpectError(-109, "无效的ID:0");
}

TEST_F(MessageTest, PostToAnEmptyTableHasNoConnection) {
  // Once VexaClose(-1, 0) has emptied the table, handle 0 fails with -110 instead of the -109 it
  // gives while connections exist, as in the ping test.
  VexaClose(-1, 0);
  EXPECT_EQ(VexaPostMessage(1, 1, 1, "x", 1, &code_, text_, 0, 0, 0, 0), 0);
  ExpectError(-110, "无连接");
  EXPECT_EQ(VexaQueryRequest(1, 2, 3, &code_, text_, 0), 0);
  ExpectError(-110, "无连接");
}

TEST_F(MessageTest, ReplyWait) {
  // Shortens the reply wait so the silent case ends after 100 ms.
  Timings().reply_wait_ms = 100;
  struct Case {
    const char* name;
    std::function<void(RouterConnection&, const RouterFrame&)> answer;
    int result;
    int code;
    std::string utf8;
  };
  // Builds a responder that answers only the client's type-11 frame, which is what the post below
  // sends, with a frame of the given type and body.
  auto reply = [this](uint16_t type, std::string body) {
    return [this, type, body](RouterConnection& c, const RouterFrame& f) {
      if (f.type() == 11) c.Send(FromPeer(type), body);
    };
  };
  // An error body: a four-byte code stored lowest byte first (7), then GBK text ending in a zero
  // byte. The client must report that code and the text as UTF-8.
  std::string refused = std::string("\x07\0\0\0", 4) + Gbk("拒绝") + '\0';
  // A type-20 reply counts as success and leaves the error outputs alone. A type-13 error frame
  // whose code is 0 is reported as an unexpected message, and no reply within 100 ms gives code
  // 100.
  const Case cases[] = {
      {"ok", reply(20, ""), 1, 12345, "untouched"},
      {"error 0 is unexpected", reply(13, std::string(8, '\0')), 0, -105, "非预期的消息:13"},
      {"server error", reply(13, refused), 0, 7, "拒绝"},
      {"other type", reply(17, ""), 0, -105, "非预期的消息:17"},
      {"silence", nullptr, 0, 100, "等待数据超时"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    router_.SetResponder(c.answer);
    ResetError();
    // The tenth argument, 1, makes the post wait for a reply; the header test passes 0 there and
    // sees reply_wanted 0.
    EXPECT_EQ(VexaPostMessage(1, 1, 1, "ask", 3, &code_, text_, id_, 0, 1, 0), c.result);
    if (c.result == 1) {
      ExpectUntouched();
    } else {
      ExpectError(c.code, c.utf8);
    }
  }
}

TEST_F(MessageTest, ReadMessageCapacityAndCompression) {
  const std::string body(100, 'q');
  char buffer[200];
  int length = 0;
  connection_->Send(FromPeer(10), body);
  // The buffer must be at least one byte longer than the body: 100 bytes of capacity fail for a
  // 100-byte body, and 101 succeed.
  EXPECT_EQ(VexaReadMessage(buffer, 100, &length, id_, nullptr, &code_, text_, 1000), 0);
  ExpectError(-104, "接收缓冲区不足");
  // The frame that did not fit was consumed by the failed read. Otherwise the read below would
  // return it, and the compressed read after that would find this second 100-byte frame instead.
  connection_->Send(FromPeer(10), body);
  ASSERT_EQ(VexaReadMessage(buffer, 101, &length, id_, nullptr, &code_, text_, 1000), 1);
  EXPECT_EQ(std::string(buffer, length), body);

  std::string packed(3000, 'z');
  connection_->Send(FromPeer(11), packed, /*compress=*/true);
  ::RouteAddressExt from{};
  static char big[4000];
  // The Ext read decompresses the 3000-byte body and fills a from address. Word 0 is the local
  // handle, word 1 is the peer's first source word (31), and word 6 is the frame's priority
  // (FromPeer's default 2).
  ASSERT_EQ(VexaReadMessageExt(big, sizeof big, &length, id_, &from, &code_, text_, 1000), 1);
  EXPECT_EQ(std::string(big, length), packed);
  EXPECT_EQ(from.words[0], id_);
  EXPECT_EQ(from.words[1], 31);
  EXPECT_EQ(from.words[6], 2);
  // A compressed body that does not fit.
  connection_->Send(FromPeer(11), packed, true);
  // Capacity is compared with the decompressed size: 2999 is too small for 3000 bytes, whatever
  // the size of the compressed body.
  EXPECT_EQ(VexaReadMessage(big, 2999, &length, id_, nullptr, &code_, text_, 1000), 0);
  ExpectError(-104, "接收缓冲区不足");
}

TEST_F(MessageTest, ReadMessageOtherTypes) {
  char buffer[64];
  int length = 0;
  // An error frame makes the read fail with the code and text from its body. The frame's hook word
  // is stored on the connection, where VexaGetHook reads it back.
  RawHeader error = FromPeer(13);
  error.hook = 4711;
  connection_->Send(error, std::string("\x09\0\0\0", 4) + Gbk("无此服务"));
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 1000), 0);
  ExpectError(9, "无此服务");
  int hook = 0;
  ASSERT_EQ(VexaGetHook(id_, &hook, &code_, text_), 1);
  EXPECT_EQ(hook, 4711);

  connection_->Send(FromPeer(17), "abc");
  // An unexpected type in a plain read names both the type and the body length, here 17 and 3.
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 1000), 0);
  ExpectError(-105, "非预期的消息:17,3");

  // A time-out of 0 gives up at once with code 100 when nothing is queued.
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 0), 0);
  ExpectError(100, "等待数据超时");
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_ + 9, nullptr, &code_, text_, 0), 0);
  ExpectError(-109, "无效的ID:" + std::to_string(id_ + 9));
}

TEST_F(MessageTest, AReadAddressAnswersTheSender) {
  connection_->Send(FromPeer(10, 3), "question");
  ::RouteAddress from{};
  char buffer[64];
  int length = 0;
  // The from address records the sender's words and the frame's priority, so it can be handed
  // straight back to send.
  ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, &from, &code_, text_, 1000), 1);
  // Priority -1 reuses the priority stored in the address, which is 3 from the question.
  ASSERT_EQ(VexaSendMessage("answer", 6, &code_, text_, &from, 0, 0, 0, -1, 0), 1);
  auto answer = connection_->WaitType(10);
  ASSERT_TRUE(answer);
  EXPECT_EQ(std::vector<uint32_t>(answer->header.dest, answer->header.dest + 5),
            (std::vector<uint32_t>{31, 32, 33, 34, 35}));
  EXPECT_EQ(answer->header.priority, 3);
  EXPECT_EQ(answer->body, "answer");

  ::RouteAddress kept{};
  // The handle kept on the connection is the address of the last message read, word for word.
  ASSERT_EQ(VexaGetHandle(id_, &kept, &code_, text_), 1);
  EXPECT_EQ(std::vector<int>(kept.words, kept.words + 7),
            std::vector<int>(from.words, from.words + 7));
  int w2 = 0, w3 = 0, w4 = 0, w5 = 0;
  // GetConnectInfo copies words 2 to 5 of the address, here 32 to 35, and PeerHandle returns word
  // 4, here 34.
  VexaGetConnectInfo(&kept, &w2, &w3, &w4, &w5);
  EXPECT_EQ(std::vector<int>({w2, w3, w4, w5}), std::vector<int>({32, 33, 34, 35}));
  EXPECT_EQ(VexaPeerHandle(&kept), 34);
}

TEST_F(MessageTest, EncipheredRoundTripForEachCipherType) {
  // Each pass connects again with a new cipher type and compression on by default, and the router
  // echoes the frame back. Reading the echo therefore shows that the send's encoding and the
  // read's decoding agree.
  for (int type : {0, 1, 3}) {
    SCOPED_TRACE(type);
    SessionScript script;
    script.cipher_type = type;
    script.compression_default = 1;
    router_.SetScript(script);
    router_.SetResponder(FakeRouter::Echo());
    int id = Connect();
    // A 511-byte body whose filler letter differs per cipher type, so a body left from an earlier
    // pass cannot match this one.
    std::string body = "round trip " + std::string(500, static_cast<char>('a' + type));
    ::RouteAddress to{{id, 1, 2, 3, 4, 5, 1}};
    ASSERT_EQ(VexaSendMessage(body.data(), static_cast<int>(body.size()), &code_, text_, &to, 0, 0,
                              0, 1, 2),
              1);
    static char buffer[1024];
    int length = 0;
    ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id, nullptr, &code_, text_, 1000), 1);
    EXPECT_EQ(std::string(buffer, length), body);
  }
}

TEST_F(MessageTest, QueryResults) {
  // Rows arrive as type 16, the end of results as type 17, and an error as type 13.
  // VexaQueryResult returns 1 for a row, 0 at the end and -1 on failure.
  connection_->Send(FromPeer(16), "row one");
  connection_->Send(FromPeer(16), std::string(10, 'r'));
  connection_->Send(FromPeer(17));
  connection_->Send(FromPeer(13), std::string("\x05\0\0\0", 4) + Gbk("查询失败"));
  char buffer[16];
  int length = 0;
  EXPECT_EQ(VexaQueryResult(buffer, sizeof buffer, &length, &code_, text_, id_, 1000), 1);
  EXPECT_EQ(std::string(buffer, length), "row one");
  // The 10-byte row does not fit in 9 bytes, yet it is still consumed, since the next call reaches
  // the end frame.
  EXPECT_EQ(VexaQueryResult(buffer, 9, &length, &code_, text_, id_, 1000), -1);
  ExpectError(-104, "接收缓冲区不足");
  EXPECT_EQ(VexaQueryResult(buffer, sizeof buffer, &length, &code_, text_, id_, 1000), 0);
  EXPECT_EQ(VexaQueryResult(buffer, sizeof buffer, &length, &code_, text_, id_, 1000), -1);
  ExpectError(5, "查询失败");
}

TEST_F(MessageTest, PingSeesTheDisconnectedMark) {
  ResetError();
  EXPECT_EQ(VexaPing(id_, &code_, text_), 1);
  ExpectUntouched();
  MarkDisconnected(id_);
  EXPECT_EQ(VexaPing(id_, &code_, text_), 0);
  ExpectError(-103, "服务程序已断开");
  // Handle 0 fails with -109 here because the table is not empty.
  EXPECT_EQ(VexaPing(0, &code_, text_), 0);
  ExpectError(-109, "无效的ID:0");
}

TEST_F(MessageTest, CheckReturnsADisconnectedRecordFirst) {
  int second = Connect();
  auto other = router_.WaitConnection(1);
  ASSERT_TRUE(other->WaitType(39));
  connection_->Send(FromPeer(10), "waiting");
  // With a message waiting on id_, the check over all connections (-1) reports id_.
  ASSERT_EQ(VexaCheckMessage(&code_, text_, -1, 1000), id_);
  MarkDisconnected(second);
  // A disconnected record is reported ahead of id_, whose message is still unread.
  EXPECT_EQ(VexaCheckMessage(&code_, text_, -1, 1000), second);
  int framing = 0;
  // The all-connections check also gives the framing of the connection it reports, kFramingLong
  // for this one.
  EXPECT_EQ(VexaCheckAllMessage(&framing, &code_, text_, -1, 1000), second);
  EXPECT_EQ(framing, kFramingLong);
}

TEST_F(MessageTest, CheckSeesAMessageThatCameWithTheOneRead) {
  connection_->Send(FromPeer(10), "first");
  connection_->Send(FromPeer(10), "second");
  char buffer[16] = {};
  int length = 0;
  ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 1000), 1);
  EXPECT_EQ(std::string(buffer, length), "first");
  // Both frames can arrive with the first read, so the check has to count data the library already
  // holds for the connection, not only what the socket still has.
  EXPECT_EQ(VexaCheckMessage(&code_, text_, id_, 0), id_);
  EXPECT_EQ(VexaCheckMessage(&code_, text_, -1, 0), id_);
  ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 1000), 1);
  EXPECT_EQ(std::string(buffer, length), "second");
  // Once both messages are read nothing is left, and the check returns -1.
  EXPECT_EQ(VexaCheckMessage(&code_, text_, id_, 0), -1);
}

TEST_F(MessageTest, CheckFamilies) {
  ResetError();
  // A check that finds nothing returns -1 with code 100; its text differs from the read
  // time-out's.
  EXPECT_EQ(VexaCheckMessage(&code_, text_, -1, 0), -1);
  ExpectError(100, "等待消息超时");
  // No short-frame connection: nothing to wait on.
  EXPECT_EQ(VexaCheckSlotMessage(&code_, text_, -1, 0), -1);
  ExpectError(-109, "无效的ID:-1");
  EXPECT_EQ(VexaCheckMessage(&code_, text_, 0, 0), -1);
  ExpectError(-109, "无效的ID:0");
  EXPECT_EQ(VexaCheckMessage(&code_, text_, id_ + 3, 0), -1);
  ExpectError(-109, "无效的ID:" + std::to_string(id_ + 3));
  // A new handle without socket counts among all connections, and is broken.
  int empty = VexaNewHandle();
  int framing = -5;
  // framing starts at -5 so the test can tell that the check wrote it.
  EXPECT_EQ(VexaCheckAllMessage(&framing, &code_, text_, -1, 0), empty);
  EXPECT_EQ(framing, kFramingNone);
}

TEST_F(MessageTest, MissingOutPointersAreNotWritten) {
  // Every out pointer may be null. The calls still return their usual results across the success,
  // time-out, invalid-handle and failure paths.
  connection_->Send(FromPeer(10), "one");
  char buffer[16];
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, nullptr, id_, nullptr, nullptr, nullptr, 1000),
            1);
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, nullptr, id_, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(VexaReadMessage(nullptr, 0, nullptr, id_ + 1, nullptr, nullptr, nullptr, 0), 0);
  EXPECT_EQ(VexaSendMessage(nullptr, 4, nullptr, nullptr, nullptr, id_, 0, 0, 1, 0), 0);
  EXPECT_EQ(VexaGetHandle(id_, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(VexaGetHook(id_, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(VexaCheckAllMessage(nullptr, nullptr, nullptr, -1, 0), -1);
  VexaGetConnectInfo(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(VexaPeerHandle(nullptr), 0);
  connection_->Send(FromPeer(16), "row");
  // Even with a row waiting, a null buffer of capacity 0 cannot take it, so the result is -1.
  EXPECT_EQ(VexaQueryResult(nullptr, 0, nullptr, nullptr, nullptr, id_, 1000), -1);
}

// Waits seen by the check family, in virtual time.
class RecordedWaits : public WaitObserver {
 public:
  // Only records the time-out each wait is given.
  bool BeforeWait(int, int64_t timeout_ms) override {
    waits.push_back(timeout_ms);
    return true;
  }
  std::vector<int64_t> waits;
};

TEST_F(MessageTest, CheckWaitsInSlices) {
  Timings().wait_slice_ms = 10000;
  RecordedWaits waits;
  SetWaitObserver(&waits);
  // A 25000 ms check in 10000 ms slices waits 10000, 10000 and then the 5000 left. A 0 ms check
  // still makes one wait of 0.
  EXPECT_EQ(VexaCheckMessage(&code_, text_, id_, 25000), -1);
  EXPECT_EQ(VexaCheckMessage(&code_, text_, id_, 0), -1);
  // Cleared before the observer goes out of scope, so no later call reaches a destroyed object.
  SetWaitObserver(nullptr);
  EXPECT_EQ(waits.waits, (std::vector<int64_t>{10000, 10000, 5000, 0}));
  ExpectError(100, "等待消息超时");
}

// Virtual time in which each pass of a check also takes time outside its
// wait (the global mutex busy with another thread, a loaded machine).
class SlowPasses : public WaitObserver {
 public:
  explicit SlowPasses(platform::ManualClock* clock) : clock_(clock) {}
  bool BeforeWait(int, int64_t timeout_ms) override {
    waits.push_back(timeout_ms);
    // Each wait moves the clock by its own length plus 400 ms, standing for the time the pass
    // spends outside the wait.
    clock_->AdvanceMs(timeout_ms + 400);
    return true;
  }
  std::vector<int64_t> waits;

 private:
  platform::ManualClock* clock_;
};

TEST_F(MessageTest, ACheckCountsItsTimeOutOnTheClockNotInSlices) {
  Timings().wait_slice_ms = 1000;
  platform::ManualClock clock;
  SlowPasses waits(&clock);
  SetClock(&clock);
  SetWaitObserver(&waits);
  // With a 3000 ms time-out and 1000 ms slices, the first pass ends with the clock at 1400,
  // leaving 1600, so the next wait is a full slice. That pass ends at 2800, leaving 200 for the
  // last wait. Counting slices instead of the clock would have given three waits of 1000.
  EXPECT_EQ(VexaCheckMessage(&code_, text_, id_, 3000), -1);
  SetWaitObserver(nullptr);
  SetClock(nullptr);
  EXPECT_EQ(waits.waits, (std::vector<int64_t>{1000, 1000, 200}));
  ExpectError(100, "等待消息超时");
}

// Closes a connection from inside the check's wait, before the wait begins.
class CloseAtWait : public WaitObserver {
 public:
  explicit CloseAtWait(int id) : id_(id) {}
  bool BeforeWait(int, int64_t) override {
    // The exchange makes the close happen on the first wait only, even if the observer is reached
    // again or from another thread.
    if (!closed_.exchange(true)) VexaClose(id_, 0);
    return false;
  }

 private:
  int id_;
  std::atomic<bool> closed_{false};
};

TEST_F(MessageTest, ACheckSeesAConnectionClosedDuringItsWaitAsBroken) {
  // The check waits on the connection's own socket, not on a descriptor
  // number that a close gives back to the system.
  CloseAtWait close(id_);
  SetWaitObserver(&close);
  // The closed connection is reported as broken, by returning its handle, instead of the check
  // running out its 5000 ms.
  EXPECT_EQ(VexaCheckMessage(&code_, text_, -1, 5000), id_);
  SetWaitObserver(nullptr);
}

// A host's signals (one every 20 ms, the handler installed with or without
// SA_RESTART) do not stretch the time-outs of reads and checks: after an
// interruption a wait goes on only for what is left of it.
class MessageUnderSignalsTest : public MessageTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Each instance installs the storm's handler with or without SA_RESTART, as the test parameter
  // chooses.
  testing_support::SignalStorm::Options Storm() const { return {.restart = GetParam()}; }
};

TEST_P(MessageUnderSignalsTest, ReadsAndChecksOfAQuietConnectionEndAtTheirTimeOut) {
  char buffer[16];
  int length = 0;
  {
    testing_support::SignalStorm storm(Storm());
    EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 300), 0);
    // The storm's verdict must be empty, meaning the read ended neither late nor early against its
    // 300 ms.
    EXPECT_EQ(storm.LateOrEarly(300), "") << "read";
  }
  ExpectError(100, "等待数据超时");
  // The check runs once for the single handle and once over all connections (-1), each under a
  // fresh storm.
  for (int handle : {id_, -1}) {
    {
      testing_support::SignalStorm storm(Storm());
      EXPECT_EQ(VexaCheckMessage(&code_, text_, handle, 300), -1);
      EXPECT_EQ(storm.LateOrEarly(300), "") << "check of " << handle;
    }
    ExpectError(100, "等待消息超时");
  }
}

TEST_P(MessageUnderSignalsTest, AStalledBodyEndsTheReadAfterTheBodyWait) {
  Timings().body_wait_ms = 200;
  // A header announcing 10 body bytes that never come.
  connection_->SendRaw(testing_support::PackHeader(FromPeer(10), 10));
  char buffer[16];
  int length = 0;
  testing_support::SignalStorm storm(Storm());
  // The read's own time-out is 5000 ms, but once the header is in, the 200 ms body wait bounds it.
  // The read then fails as a communication error carrying 10060.
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 5000), 0);
  EXPECT_EQ(storm.LateOrEarly(200), "");
  ExpectError(-103, "通讯错误:10060");
}

// The server pings (18) or sends a keepalive (38) late in a read: the ping is
// answered (19), and the read still ends at its time-out. One slice covers
// the whole read, so the wait after the ping is what is left of the time-out
// or a whole time-out again.
TEST_P(MessageUnderSignalsTest, APingOrKeepaliveLateInAReadDoesNotStretchItsTimeOut) {
  Timings().wait_slice_ms = 10000;
  constexpr int kTimeoutMs = 1500;
  // Each type arrives 1200 ms into a 1500 ms read, and the read must still end at 1500, not at
  // 1200 plus 1500.
  for (uint16_t type : {18, 38}) {
    char buffer[16];
    int length = 0;
    ResetError();
    {
      testing_support::SignalStorm storm(Storm());
      connection_->SendAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(1200),
                          [this, type](RouterConnection& c) { c.Send(FromPeer(type, 1)); });
      EXPECT_EQ(
          VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, kTimeoutMs),
          0);
      EXPECT_EQ(storm.LateOrEarly(kTimeoutMs), "") << "type " << type;
    }
    ExpectError(100, "等待数据超时");
  }
  EXPECT_TRUE(connection_->WaitType(19));
}

TEST_P(MessageUnderSignalsTest, DataAfterAPingIsDeliveredWithinTheTimeOut) {
  Timings().wait_slice_ms = 10000;
  const auto start = std::chrono::steady_clock::now();
  connection_->SendAt(start + std::chrono::milliseconds(300),
                      [this](RouterConnection& c) { c.Send(FromPeer(18, 1)); });
  connection_->SendAt(start + std::chrono::milliseconds(600),
                      [this](RouterConnection& c) { c.Send(FromPeer(10), "after"); });
  char buffer[16];
  int length = 0;
  {
    testing_support::SignalStorm storm(Storm());
    // The ping at 300 ms does not end the read; it keeps waiting and returns the type-10 frame
    // sent at 600 ms. On failure, code_ is printed.
    ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 1500), 1)
        << code_;
  }
  EXPECT_EQ(std::string(buffer, length), "after");
  EXPECT_TRUE(connection_->WaitType(19));
}

INSTANTIATE_TEST_SUITE_P(RestartOrNot, MessageUnderSignalsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two instances after the SA_RESTART choice.
                           return info.param ? "SaRestart" : "NoRestart";
                         });

// Throws from inside the library, where an allocation or a lock could.
class ThrowingWait : public WaitObserver {
 public:
  bool BeforeWait(int, int64_t) override { throw std::bad_alloc(); }
};

TEST_F(MessageTest, AnExceptionInsideAnExportBecomesItsFailure) {
  ThrowingWait throwing;
  SetWaitObserver(&throwing);
  char buffer[16];
  int length = 0;
  ResetError();
  // The bad_alloc thrown inside the read is caught before it leaves the export and becomes a
  // return of 0 with a communication error carrying 8; the check below fails the same way with -1.
  EXPECT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id_, nullptr, &code_, text_, 1000), 0);
  ExpectError(-103, "通讯错误:8");
  ResetError();
  EXPECT_EQ(VexaCheckMessage(&code_, text_, id_, 1000), -1);
  ExpectError(-103, "通讯错误:8");
  SetWaitObserver(nullptr);
  // After both failures the connection still answers a ping, so the exception did not leave it
  // unusable.
  EXPECT_EQ(VexaPing(id_, &code_, text_), 1);
}

}  // namespace
}  // namespace vexa
