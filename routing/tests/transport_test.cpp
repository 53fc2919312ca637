/*
 * Tests the framed transport: sending and receiving long and short frames over a socket to a
 * RawFramePeer, skipping or answering server control frames, time-outs and the slicing of waits,
 * header and body errors, read-ahead of frames that arrive together or split, compression, and
 * cipher round trips. Most tests replace the clock with a ManualClock and every socket wait with
 * VirtualWaits, so time-outs cost no real time and frames arrive at chosen virtual moments. The
 * concurrent fixture restores the real clock and real waits. Sends and receives work on
 * ConnectionRecord copies, and the last test checks that a reader's write-back is dropped once the
 * table's serial changes.
 */
#include "transport.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/thread/locks.hpp>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cipher/cipher.h"
#include "errors.h"
#include "platform/clock.h"
#include "settings.h"
#include "socket.h"
#include "testing/gbk.h"
#include "testing/raw_frame_peer.h"

namespace vexa {
namespace {

using testing_support::Gbk;
using testing_support::Hex;
using testing_support::PackHeader;
using testing_support::RawFramePeer;
using testing_support::RawHeader;

// Virtual time for waits: a wait on a socket with nothing to read reports a
// time-out at once and moves the manual clock on by the wait's length. An
// arrival due within the wait moves the clock only to its moment and sends
// its frame, which the wait (then a real one) finds at once.
class VirtualWaits : public WaitObserver {
 public:
  explicit VirtualWaits(platform::ManualClock* clock) : clock_(clock) {}
  // Returns true to make the caller treat the wait as timed out, and false to let the real wait
  // run. Only waits that would block are recorded in waits and trigger on_empty_wait. A negative
  // timeout_ms takes the next arrival whatever its moment. Example: at now=start with timeout 3000
  // and an arrival at start+2500, the clock moves 2500, the frame is sent, and the real wait finds
  // it.
  bool BeforeWait(int fd, int64_t timeout_ms) override {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 0) > 0) return false;  // data is there: really wait
    waits.push_back(timeout_ms);
    // The hook runs before arrivals are considered, so it can change the table record that the
    // pending receive will check next.
    if (on_empty_wait) on_empty_wait();
    const int64_t now = clock_->MonotonicMs();
    if (!arrivals_.empty() && (timeout_ms < 0 || arrivals_.front().at_ms <= now + timeout_ms)) {
      const Arrival next = arrivals_.front();
      arrivals_.erase(arrivals_.begin());
      clock_->AdvanceMs(next.at_ms - now);
      next.send();
      return false;
    }
    clock_->AdvanceMs(timeout_ms);
    return true;
  }
  // `send` puts a frame on the wire when the manual clock reaches `at_ms`
  // (arrivals are given in their order).
  void At(int64_t at_ms, std::function<void()> send) {
    arrivals_.push_back({at_ms, std::move(send)});
  }
  std::vector<int64_t> waits;
  std::function<void()> on_empty_wait;

 private:
  struct Arrival {
    int64_t at_ms;
    std::function<void()> send;
  };
  platform::ManualClock* clock_;
  std::vector<Arrival> arrivals_;
};

// The cipher key generator serves as the source of random bytes, which do not compress.
std::string RandomBytes(int n) {
  std::string out(n, '\0');
  cipher::_cs_gen_key(reinterpret_cast<unsigned char*>(out.data()), n);
  return out;
}

class TransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timings().body_wait_ms = 200;
    SetClock(&clock_);
    SetWaitObserver(&waits_);
    // The handle comes from the helper below; the copy then brings in its mutexes and lists.
    record_.id = VexaNewHandleForTest();
    ASSERT_TRUE(CopyRecord(record_.id, &record_));
    // The client end of a RawFramePeer connection becomes the record's socket.
    record_.socket = std::make_shared<SocketHandle>(peer_.ConnectClient());
    record_.framing = kFramingLong;
    record_.serial = 1;
    // address_words 100..104 and peer_words 200..204 show up as source and dest in frames the
    // library builds itself, as in the ping answer.
    for (int i = 0; i < 5; ++i) {
      record_.address_words[i] = 100 + i;
      record_.peer_words[i] = 200 + i;
    }
    StoreRecord(record_);
  }
  void TearDown() override {
    // Both hooks are removed so that later tests get the real clock and real waits.
    SetWaitObserver(nullptr);
    SetClock(nullptr);
  }

  // Builds and stores a record under GlobalMutex in allocation order: mutex pair, lists, then a
  // fresh id.
  static int VexaNewHandleForTest() {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ConnectionRecord record;
    AssignMutexesLocked(&record);
    CreateListsLocked(&record);
    record.id = AllocateIdLocked();
    State().connections.StoreRecord(record);
    return record.id;
  }

  ConnectionRecord TableRecord() {
    ConnectionRecord out;
    EXPECT_TRUE(CopyRecord(record_.id, &out));
    return out;
  }

  // Switches the record to enciphering with a fresh random key: 24 bytes for type 3 and 16 for any
  // other type.
  void UseCipher(int type) {
    record_.encryption_on = 1;
    record_.cipher_type = type;
    cipher::_cs_gen_key(record_.key_material, type == 3 ? 24 : 16);
    StoreRecord(record_);
  }

  // Builds a long frame with priority 1, compresses its body according to compress and the
  // record's default, and sends it. The body must fit frame.body.
  int Send(uint16_t type, const std::string& body, int compress = kCompressNever) {
    Frame frame{};
    frame.header.type = type;
    frame.header.priority = 1;
    frame.header.length = static_cast<int32_t>(body.size());
    std::memcpy(frame.body, body.data(), body.size());
    CompressFrameBody(&frame, compress, record_);
    return SendFrame(record_, &frame, &code_, text_);
  }

  int Receive(int64_t timeout_ms) {
    return ReceiveFrame(record_, &frame_, &code_, text_, timeout_ms);
  }
  std::string ReceivedBody() const {
    return std::string(reinterpret_cast<const char*>(frame_.body), frame_.header.length);
  }

  // The library's texts are GBK bytes, so the expected UTF-8 literal is converted and both sides
  // are compared as hex.
  void ExpectError(int code, const char* utf8) {
    EXPECT_EQ(code_, code);
    EXPECT_EQ(Hex(text_), Hex(Gbk(utf8)));
  }

  // Wall-clock seconds start at 1700000000; the receive and send times written to the record come
  // from this clock.
  platform::ManualClock clock_{1700000000};
  VirtualWaits waits_{&clock_};
  RawFramePeer peer_;
  ConnectionRecord record_;
  Frame frame_{};
  int code_ = 0;
  char text_[kTextSize] = "";
};

TEST_F(TransportTest, ServerPingIsAnsweredWithTheExactReplyWhileTheWaitGoesOn) {
  RawHeader ping;
  ping.type = 18;
  ping.priority = 3;
  ping.source[0] = 77;
  peer_.SendLong(ping);
  RawHeader data;
  data.type = 10;
  data.priority = 2;
  data.source[4] = 9;
  peer_.SendLong(data, "hello");

  // The ping (type 18) comes first but is not returned; the receive goes on and delivers the data
  // frame behind it.
  ASSERT_EQ(Receive(5000), 1) << code_;
  EXPECT_EQ(frame_.header.type, 10);
  EXPECT_EQ(frame_.header.priority, 2);
  EXPECT_EQ(frame_.header.source[4], 9u);
  EXPECT_EQ(ReceivedBody(), "hello");

  RawHeader answer;
  answer.type = 19;
  answer.priority = 1;
  answer.dest[4] = 204;
  // The expected answer is type 19 with priority 1, dest[4] taken from peer_words (204), and
  // source taken from address_words (100..104). Every other header field keeps its default.
  for (int i = 0; i < 5; ++i) answer.source[i] = 100 + i;
  auto got = peer_.ReceiveLong();
  ASSERT_TRUE(got);
  EXPECT_EQ(Hex(got->wire_header), Hex(PackHeader(answer)));
}

TEST_F(TransportTest, ServerKeepaliveIsSkippedButRefreshesTheReceiveTime) {
  record_.keepalive_active = 1;
  record_.ping_outstanding = 1;
  record_.last_receive_time = 5;
  StoreRecord(record_);
  RawHeader keepalive;
  keepalive.type = 38;
  peer_.SendLong(keepalive);

  // With the keepalive consumed and nothing behind it, the 1000 ms wait ends in a virtual
  // time-out.
  EXPECT_EQ(Receive(1000), 0);  // the 38 never reaches the caller
  ExpectError(100, "等待数据超时");
  ConnectionRecord stored = TableRecord();
  // The receive time becomes the clock's seconds, and the outstanding ping is cleared.
  EXPECT_EQ(stored.last_receive_time, 1700000000);
  EXPECT_EQ(stored.ping_outstanding, 0);
}

TEST_F(TransportTest, SilentConnectionTimesOutInSlices) {
  EXPECT_EQ(Receive(25000), 0);
  ExpectError(100, "等待数据超时");
  // 25000 ms is waited in slices of at most 10000: 10000, 10000, then the 5000 left.
  EXPECT_EQ(waits_.waits, (std::vector<int64_t>{10000, 10000, 5000}));
}

// A ping answered or a keepalive skipped late in a wait leaves the next wait
// only what is left of the time-out, on either framing; a frame that comes
// after the ping is still delivered.
TEST_F(TransportTest, AWaitAfterAPingOrKeepaliveLastsOnlyWhatIsLeftOfTheTimeOut) {
  struct Case {
    int framing;
    uint16_t skipped;  // the type that comes 2500 ms into a 3000 ms wait
    bool data_after;   // whether data follows 300 ms later
  };
  for (Case c : {Case{kFramingLong, 18, false}, Case{kFramingLong, 38, false},
                 Case{kFramingShort, 38, false}, Case{kFramingLong, 18, true},
                 Case{kFramingShort, 38, true}}) {
    SCOPED_TRACE(::testing::Message() << "framing " << c.framing << ", type " << c.skipped
                                      << (c.data_after ? ", then data" : ""));
    const bool short_frames = c.framing == kFramingShort;
    record_.framing = c.framing;
    waits_.waits.clear();
    const int64_t start = clock_.MonotonicMs();
    waits_.At(start + 2500, [&] {
      RawHeader h;
      h.type = c.skipped;
      if (short_frames) {
        peer_.SendShort(0, c.skipped);
      } else {
        peer_.SendLong(h);
      }
    });
    if (c.data_after) {
      waits_.At(start + 2800, [&] {
        RawHeader h;
        h.type = 10;
        if (short_frames) {
          peer_.SendShort(4, 0, "late");
        } else {
          peer_.SendLong(h, "late");
        }
      });
    }
    code_ = 0;
    ShortFrameBuffer short_frame{};
    const int got = short_frames ? ReceiveShortFrame(record_, &short_frame, &code_, text_, 3000)
                                 : Receive(3000);

    // Only empty waits are recorded: 3000, then 3000 - 2500 = 500 after the control frame. With
    // data due at 2800, that second wait moves the clock 300 and returns the frame. Without data,
    // it spends the remaining 500 and times out at 3000.
    EXPECT_EQ(waits_.waits, (std::vector<int64_t>{3000, 500}));
    if (c.data_after) {
      ASSERT_EQ(got, 1) << code_;
      EXPECT_EQ(short_frames ? std::string(reinterpret_cast<const char*>(short_frame.body),
                                           short_frame.header.length)
                             : ReceivedBody(),
                "late");
      EXPECT_EQ(clock_.MonotonicMs() - start, 2800);
    } else {
      EXPECT_EQ(got, 0);
      ExpectError(100, "等待数据超时");
      EXPECT_EQ(clock_.MonotonicMs() - start, 3000);
    }
    // A ping (18) is answered with a 19 whether or not data follows.
    if (c.skipped == 18) {
      auto answer = peer_.ReceiveLong();
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->header.type, 19);
    }
  }
}

TEST_F(TransportTest, ZeroAndNegativeTimeOutsEndAtOnce) {
  for (int64_t t : {0, -2}) {
    code_ = 0;
    EXPECT_EQ(Receive(t), 0);
    ExpectError(100, "等待数据超时");
  }
  // Neither time-out reaches a socket wait.
  EXPECT_TRUE(waits_.waits.empty());
}

TEST_F(TransportTest, ConnectionDeclaredDeadEndsAnEndlessWaitAfterOneSlice) {
  // The hook marks the table record dead during the first wait, and the next check ends the
  // endless wait.
  waits_.on_empty_wait = [this] {
    ConnectionRecord dead = TableRecord();
    dead.disconnected = 1;
    StoreRecord(dead);
  };
  EXPECT_EQ(Receive(kNoTimeLimit), 0);
  ExpectError(-103, "服务程序已断开");
  EXPECT_EQ(waits_.waits.size(), 1u);
}

TEST_F(TransportTest, DisconnectedRecordRefusesBothDirections) {
  // Only the local copy is marked, not the table; that alone refuses both a send and a receive.
  record_.disconnected = 1;
  EXPECT_EQ(Send(10, "x"), 0);
  ExpectError(-103, "服务程序已断开");
  code_ = 0;
  EXPECT_EQ(Receive(1000), 0);
  ExpectError(-103, "服务程序已断开");
}

TEST_F(TransportTest, BadHeadersEndTheReceive) {
  struct Case {
    const char* name;
    std::function<void(RawFramePeer&)> send;
    const char* text;
  };
  const Case cases[] = {
      {"bad crc",
       [](RawFramePeer& p) {
         RawHeader h;
         h.type = 10;
         std::string wire = PackHeader(h);
         // One flipped bit in the packed header makes its CRC check fail.
         wire[12] ^= 1;
         p.SendRaw(wire);
       },
       "CRC校验错"},
      {"long 8117",
       [](RawFramePeer& p) {
         RawHeader h;
         h.type = 10;
         // A long-frame length of 8117 is treated as a disconnect.
         h.length = 8117;
         p.SendRaw(PackHeader(h));
       },
       "服务程序已断开"},
      {"peer closed", [](RawFramePeer& p) { p.CloseConnection(); }, "通讯错误:0"},
      {"body stalls",
       [](RawFramePeer& p) {
         RawHeader h;
         h.type = 10;
         h.length = 100;
         // The header promises 100 body bytes, but only 5 ever come.
         p.SendRaw(PackHeader(h) + "short");
       },
       "通讯错误:10060"},
  };
  for (const Case& c : cases) {
    RawFramePeer peer;
    ConnectionRecord record = record_;
    record.socket = std::make_shared<SocketHandle>(peer.ConnectClient());
    c.send(peer);
    code_ = 0;
    EXPECT_EQ(ReceiveFrame(record, &frame_, &code_, text_, 1000), 0) << c.name;
    // All four cases end with -103; only the text tells them apart.
    ExpectError(-103, c.text);
  }
}

TEST_F(TransportTest, ShortFrameAbove8188EndsTheReceive) {
  record_.framing = kFramingShort;
  // SendShort takes (length, type): this header announces a 9000-byte body, which is treated as a
  // disconnect.
  peer_.SendShort(9000, 0);
  ShortFrameBuffer frame{};
  EXPECT_EQ(ReceiveShortFrame(record_, &frame, &code_, text_, 1000), 0);
  ExpectError(-103, "服务程序已断开");
}

// The receive reads what the socket holds and parses frames from it: frames
// that arrive together cost one system read between them, long or short.
TEST_F(TransportTest, FramesThatArriveTogetherCostOneSystemRead) {
  std::string wire;
  for (const std::string& body : {std::string("one"), std::string(), std::string(3000, 't')}) {
    RawHeader h;
    h.type = 10;
    // Three long frames with bodies of 3, 0 and 3000 bytes go out in one write.
    wire += PackHeader(h, body.size()) + body;
  }
  peer_.SendRaw(wire);
  // The counters are reset after the send, so only the library's reads are counted.
  ResetSocketCounters();
  for (const std::string& body : {std::string("one"), std::string(), std::string(3000, 't')}) {
    ASSERT_EQ(Receive(1000), 1) << code_;
    EXPECT_EQ(ReceivedBody(), body);
  }
  EXPECT_EQ(GetSocketCounters().receive_calls, 1);

  record_.framing = kFramingShort;
  // SendShort takes (length, type, body): these are three short frames with bodies of 3, 0 and 4
  // bytes.
  peer_.SendShort(3, 5, "abc");
  peer_.SendShort(0, 6);
  peer_.SendShort(4, 7, "wxyz");
  ResetSocketCounters();
  ShortFrameBuffer frame{};
  for (const char* body : {"abc", "", "wxyz"}) {
    ASSERT_EQ(ReceiveShortFrame(record_, &frame, &code_, text_, 1000), 1) << code_;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(frame.body), frame.header.length), body);
  }
  EXPECT_EQ(GetSocketCounters().receive_calls, 1);
}

// A frame whose first bytes came with the frame before it is completed from
// the socket, wherever the cut falls: in the header, at its end, in the body.
TEST_F(TransportTest, AFrameCutAnywhereIsJoinedFromWhatWasReadAhead) {
  RawHeader first;
  first.type = 10;
  RawHeader second;
  second.type = 11;
  second.hook = 7;
  const std::string body = RandomBytes(500);
  const std::string second_wire = PackHeader(second, body.size()) + body;
  // Each cut leaves the first cut bytes of the second frame behind the first frame; the rest is
  // sent only after the first frame has been received.
  for (size_t cut : {size_t{1}, size_t{40}, size_t{75}, size_t{76}, size_t{77}, size_t{575}}) {
    peer_.SendRaw(PackHeader(first, 4) + "head" + second_wire.substr(0, cut));
    ASSERT_EQ(Receive(1000), 1) << cut;
    EXPECT_EQ(ReceivedBody(), "head");
    peer_.SendRaw(second_wire.substr(cut));
    ASSERT_EQ(Receive(1000), 1) << cut;
    EXPECT_EQ(frame_.header.type, 11) << cut;
    EXPECT_EQ(frame_.header.hook, 7) << cut;
    // Hex makes a mismatch in the random body readable.
    EXPECT_EQ(Hex(ReceivedBody()), Hex(body)) << cut;
  }
}

TEST_F(TransportTest, IncompressibleBodyGoesPlainCompressibleBodyShrinks) {
  std::string noise = RandomBytes(1000);
  // Random bytes do not shrink, so the frame goes out with compressed 0 and the body as given.
  ASSERT_EQ(Send(10, noise, kCompressTry), 1);
  auto plain = peer_.ReceiveLong();
  ASSERT_TRUE(plain && plain->crc_ok);
  EXPECT_EQ(plain->header.compressed, 0);
  EXPECT_EQ(plain->body, noise);

  std::string text(3000, 'a');
  ASSERT_EQ(Send(10, text, kCompressTry), 1);
  auto packed = peer_.ReceiveLong();
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->header.compressed, 1);
  ASSERT_LT(packed->body.size(), text.size());
  // 8116 bytes is ample room for the 3000-byte text that DecompressToCaller restores.
  std::string restored(8116, '\0');
  int length = 0;
  ASSERT_EQ(DecompressToCaller(reinterpret_cast<const uint8_t*>(packed->body.data()),
                               static_cast<int>(packed->body.size()), restored.data(), 8116,
                               &length, &code_, text_),
            1);
  EXPECT_EQ(restored.substr(0, length), text);
}

TEST_F(TransportTest, CompressionRuleFollowsTheArgumentAndTheDefault) {
  const std::string text(500, 'b');
  struct Case {
    int compress;
    int connection_default;
    bool compressed;
  };
  // compress 0 never compresses, 1 always does, 2 follows the connection default, and 7 with
  // default 1 compresses as well.
  for (Case c : {Case{0, 1, false}, Case{1, 0, true}, Case{2, 0, false}, Case{2, 1, true},
                 Case{7, 1, true}}) {
    record_.compression_default = c.connection_default;
    ASSERT_EQ(Send(10, text, c.compress), 1);
    auto got = peer_.ReceiveLong();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->header.compressed == 1, c.compressed)
        << c.compress << "/" << c.connection_default;
  }
}

TEST_F(TransportTest, CipherTypesRoundTripAtEqualLength) {
  for (int type : {1, 3}) {
    UseCipher(type);
    // Body sizes run from 1 byte to 8116 for both cipher types, and the enciphered body keeps the
    // plain length.
    for (int n : {1, 9, 16, 1000, 8116}) {
      std::string body = RandomBytes(n);
      ASSERT_EQ(Send(10, body), 1);
      auto wire = peer_.ReceiveLong();
      ASSERT_TRUE(wire);
      ASSERT_EQ(wire->body.size(), body.size());
      if (n > 1) {
        EXPECT_NE(wire->body, body) << type << "/" << n;
      }
      // The peer sends the enciphered bytes back; the receive deciphers them.
      RawHeader echo;
      echo.type = 10;
      // The echo carries the enciphered bytes unchanged, and the receive must decipher them back
      // into body.
      peer_.SendLong(echo, wire->body);
      ASSERT_EQ(Receive(1000), 1);
      EXPECT_EQ(ReceivedBody(), body) << type << "/" << n;
    }
  }
}

TEST_F(TransportTest, CipherTypeZeroSendsPlain) {
  // encryption_on is set, but type 0 leaves the body as given.
  UseCipher(0);
  ASSERT_EQ(Send(10, "plain text"), 1);
  EXPECT_EQ(peer_.ReceiveLong()->body, "plain text");
}

TEST_F(TransportTest, ShortFramesCipherEverythingButTheVersion) {
  record_.framing = kFramingShort;
  UseCipher(1);
  auto send_short = [this](uint16_t type, const std::string& body) {
    ShortFrameBuffer frame{};
    frame.header.type = type;
    frame.header.length = static_cast<uint16_t>(body.size());
    std::memcpy(frame.body, body.data(), body.size());
    return SendShortFrame(record_, &frame, &code_, text_);
  };
  // A 20-byte version body: the text followed by zero padding.
  std::string version("4.5.0.2", 7);
  version.resize(20, '\0');
  // Type 39 goes out plain even with the cipher on.
  ASSERT_EQ(send_short(39, version), 1);
  auto got = peer_.ReceiveShort();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->type, 39);
  EXPECT_EQ(got->body, version);

  const std::string data = "slot data body";
  ASSERT_EQ(send_short(0, data), 1);
  got = peer_.ReceiveShort();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->length, data.size());
  // Same length but different bytes: the other type is enciphered.
  EXPECT_NE(got->body, data);

  // Received short frames are deciphered whatever their type; 38 is skipped.
  peer_.SendShort(0, 38);
  // The enciphered body comes back as type 0 behind a type 38, which the receive passes over.
  peer_.SendShort(static_cast<uint16_t>(got->body.size()), 0, got->body);
  ShortFrameBuffer in{};
  ASSERT_EQ(ReceiveShortFrame(record_, &in, &code_, text_, 1000), 1);
  EXPECT_EQ(in.header.type, 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in.body), in.header.length), data);
}

TEST_F(TransportTest, DecompressionFailureGivesMinus104) {
  RawHeader h;
  h.type = 10;
  h.compressed = 1;
  // 64 random bytes are flagged as compressed; the receive hands them over as they are, and
  // decompressing them fails.
  peer_.SendLong(h, RandomBytes(64));
  ASSERT_EQ(Receive(1000), 1);
  EXPECT_EQ(frame_.header.compressed, 1);
  char out[8116];
  int length = 0;
  EXPECT_EQ(DecompressToCaller(frame_.body, frame_.header.length, out, sizeof out, &length, &code_,
                               text_),
            0);
  // A bad stream reports the same -104 and text as a caller buffer that is too small.
  ExpectError(-104, "接收缓冲区不足");

  // A good body that does not fit the caller's buffer fails the same way.
  Frame packed{};
  packed.header.length = 2000;
  std::memset(packed.body, 'c', 2000);
  ASSERT_TRUE(CompressFrameBody(&packed, kCompressTry, record_));
  code_ = 0;
  EXPECT_EQ(
      DecompressToCaller(packed.body, packed.header.length, out, 1999, &length, &code_, text_), 0);
  ExpectError(-104, "接收缓冲区不足");
}

TEST_F(TransportTest, SendKeepsTheSendTimeAndReportsSocketErrors) {
  record_.keepalive_active = 1;
  StoreRecord(record_);
  clock_.AdvanceSeconds(30);
  ASSERT_EQ(Send(35, ""), 1);
  // The send time becomes the clock's seconds after the 30 s advance.
  EXPECT_EQ(TableRecord().last_send_time, 1700000030);
  auto got = peer_.ReceiveLong();
  ASSERT_TRUE(got);
  // The first 16 bytes of the type-35 frame's header are compared exactly as they appear on the
  // wire.
  EXPECT_EQ(Hex(got->wire_header.substr(0, 16)), "000023000f1800000000000001000000");

  ::shutdown(record_.fd(), SHUT_WR);
  EXPECT_EQ(Send(10, "x"), 0);
  ExpectError(-103, "通讯错误:10058");
}

// Tells when a thread of the library has begun to wait; the wait then
// happens for real.
class WaitEntered : public WaitObserver {
 public:
  // Counts the wait, wakes any Await, and returns false so that the real wait happens.
  bool BeforeWait(int, int64_t) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      ++entered_;
    }
    changed_.notify_all();
    return false;
  }
  // Blocks until a wait has begun.
  void Await() {
    std::unique_lock<std::mutex> lock(mu_);
    // The predicate also covers a wait that began before Await was called.
    changed_.wait(lock, [this] { return entered_ > 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  int entered_ = 0;
};

// Real threads and real time: the waits end by events, not by time-outs.
class ConcurrentTransportTest : public TransportTest {
 protected:
  void SetUp() override {
    TransportTest::SetUp();
    // WaitEntered replaces the virtual waits from the base SetUp, and the real clock is restored.
    SetWaitObserver(&reader_waits_);
    SetClock(nullptr);
  }
  // The reader thread is at its wait: what the test does next must wake it.
  void AwaitReaderWaiting() { reader_waits_.Await(); }

  WaitEntered reader_waits_;
};

TEST_F(ConcurrentTransportTest, ClosingAConnectionWakesAReaderBlockedOnIt) {
  int result = -1;
  // The reader blocks with no time limit, so only the close can end its wait.
  std::thread reader([&] { result = Receive(kNoTimeLimit); });
  AwaitReaderWaiting();
  // The close shuts the socket under the reader, which then sees end of stream.
  CloseConnections(record_.id, 0);
  reader.join();
  EXPECT_EQ(result, 0);
  // -103 with the same peer-closed text as in the bad-header cases.
  ExpectError(-103, "通讯错误:0");
  // The reader's copy still holds its descriptor: it was not reused meanwhile.
  EXPECT_GE(record_.fd(), 0);
}

TEST_F(ConcurrentTransportTest, OneThreadSendsWhileAnotherWaits) {
  int result = -1;
  std::thread reader([&] {
    // The reader uses its own copy, frame, code and text, so nothing it writes is shared with the
    // main thread.
    ConnectionRecord copy = record_;
    Frame frame{};
    int code = 0;
    char text[kTextSize];
    result = ReceiveFrame(copy, &frame, &code, text, 2000);
  });
  AwaitReaderWaiting();
  ASSERT_EQ(Send(10, "request"), 1);  // not held up by the waiting reader
  auto request = peer_.ReceiveLong();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->body, "request");
  RawHeader reply;
  reply.type = 20;
  // The reply wakes the reader, which returns 1 within its 2000 ms.
  peer_.SendLong(reply);
  reader.join();
  EXPECT_EQ(result, 1);
}

TEST_F(ConcurrentTransportTest, WriteBackOfAReaderIsDroppedAfterAReconnect) {
  record_.keepalive_active = 1;
  record_.last_receive_time = 5;
  StoreRecord(record_);
  int result = -1;
  std::thread reader([&] { result = Receive(2000); });
  AwaitReaderWaiting();
  ConnectionRecord reopened = TableRecord();
  // Bumping the serial while the reader waits makes the reader's copy stale.
  reopened.serial = 2;
  StoreRecord(reopened);
  RawHeader data;
  data.type = 10;
  peer_.SendLong(data, "late");
  reader.join();
  EXPECT_EQ(result, 1);
  // The reader got its frame, but its write-back of the receive time was dropped, so the value
  // stays 5.
  EXPECT_EQ(TableRecord().last_receive_time, 5);
}

}  // namespace
}  // namespace vexa
