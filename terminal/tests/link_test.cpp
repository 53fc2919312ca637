// The exchange rules of the link layer on a fake line and a manual clock.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "build_traits.h"
#include "link_fixture.h"
#include "testing/gbk.h"

namespace {

using testing_support::Answer;
using testing_support::FromHex;
using testing_support::Hex;
using testing_support::ReplyFrame;
using testing_support::Request;
using testing_support::RequestFrame;

Answer Reply(uint8_t status, std::string data, int64_t delay = 0) {
  Answer a;
  a.status = status;
  a.data = std::move(data);
  a.delay_ms = delay;
  return a;
}

TEST_F(LinkTest, ExchangesARequestAndReturnsTheReplyData) {
  device_.On(0xB8, [](const Request& r) { return Reply(0, "echo:" + r.data, 30); });
  EXPECT_EQ(Transact(9, 0xB8, "\x01\x02"), 0);
  EXPECT_EQ(reply_, std::string("echo:\x01\x02"));
  EXPECT_EQ(line_->written(), RequestFrame(9, 0xB8, "\x01\x02"));

  device_.On(0xB9, [](const Request&) { return Reply(7, "x"); });
  EXPECT_EQ(Transact(9, 0xB9, ""), 7);
  EXPECT_EQ(reply_, "x");
}

TEST_F(LinkTest, RequestDataLengthBounds) {
  EXPECT_EQ(Transact(9, 0x10, std::string(248, '\x11')), 0);
  EXPECT_EQ(line_->written().size(), 255u);
  const size_t before = line_->written().size();
  EXPECT_EQ(Transact(9, 0x10, std::string(249, '\x11')), terminal::kBadLength);
  int negative = -1;
  uint8_t buf[256];
  EXPECT_EQ(terminal::TermTransact(kPort, 9, 0x10, 200, 1000, &negative, buf, 0, nullptr),
            terminal::kBadLength);
  EXPECT_EQ(line_->written().size(), before);
}

// Nobody answers a broadcast: once written, the request stands as its own
// reply, its command byte the status and its data the reply data.
TEST_F(LinkTest, ABroadcastReturnsOnceWrittenWithoutReading) {
  device_.AddRelay(3);
  const uint8_t route[] = {3, 1};
  for (int hops : {0, 1}) {
    const int64_t start = clock_.MonotonicMs();
    EXPECT_EQ(Transact(0, 0xB1, "\x01\x02\x03", 3000, 5000, hops, route), 0xB1);
    EXPECT_EQ(Hex(reply_), "010203");
    EXPECT_EQ(clock_.MonotonicMs(), start);  // no wait for a reply
  }
  EXPECT_EQ(device_.requests().size(), 2u);
  EXPECT_EQ(device_.requests()[1].machine, 0);
}

TEST_F(LinkTest, MachineOutsideAByteIsRefusedBeforeAnyIo) {
  for (int machine : {256, 511, -1}) {
    EXPECT_EQ(Transact(machine, 0xA6, "\x01\x02\x03\x04"), terminal::kOutOfRange) << machine;
  }
  EXPECT_TRUE(line_->written().empty());
}

TEST_F(LinkTest, ReplyFromAnotherMachine) {
  device_.set_machine(12);
  device_.On(0xE1, [](const Request&) { return Reply(0, "ident"); });
  // 255 addresses whichever device is on the line; the older build still
  // wants the answer to carry 255.
  const int expected = terminal::kIsOlderBuild ? terminal::kWrongMachine : 0;
  EXPECT_EQ(Transact(255, 0xE1, ""), expected);

  device_.set_machine(5);
  device_.On(0x20, [](const Request&) {
    Answer a = Reply(0, "");
    a.machine = 6;
    return a;
  });
  EXPECT_EQ(Transact(5, 0x20, ""), terminal::kWrongMachine);
  EXPECT_EQ(Transact(5, 0x20, "", 200, 1000, 0, nullptr, kPort, terminal::kMachineCheckExempt), 0);
  EXPECT_EQ(Transact(5, 0x20, ""), terminal::kWrongMachine);
}

TEST_F(LinkTest, MachineTwoFiftyFiveAnsweredAsTwoFiftyFive) {
  device_.set_machine(12);
  device_.On(0xE1, [](const Request&) {
    Answer a = Reply(0, "ident");
    a.machine = 255;
    return a;
  });
  EXPECT_EQ(Transact(255, 0xE1, ""), 0);
}

TEST_F(LinkTest, BadRepliesByKind) {
  struct Case {
    const char* name;
    std::string raw;
    int expected;
  };
  std::string flipped = ReplyFrame(9, 0, "\x10\x20\x30");
  flipped[5] ^= 0x04;
  std::string bad_end = ReplyFrame(9, 0, "\x10");
  bad_end.back() = '\xC1';
  const Case cases[] = {
      {"noise before the start byte", "\x00\xC3\x55\xC0" + ReplyFrame(9, 0, "ok"), 0},
      {"end byte not C3", bad_end, terminal::kReadFailed},
      {"one flipped data bit", flipped, terminal::kCrcError},
  };
  for (const Case& c : cases) {
    AnswerRaw(0x31, c.raw);
    EXPECT_EQ(Transact(9, 0x31, ""), c.expected) << c.name;
  }
  EXPECT_EQ(reply_, "");
}

TEST_F(LinkTest, NoiseIsSkippedAndTheReplyDataKept) {
  AnswerRaw(0x31, std::string("\x01\x02\xFF", 3) + ReplyFrame(9, 0, "ok"));
  EXPECT_EQ(Transact(9, 0x31, ""), 0);
  EXPECT_EQ(reply_, "ok");
}

// A reply that has arrived whole is read with two reads, its header and the
// rest, however long it is, also when it comes some time after the request
// (the wait for it comes first, with no read that finds nothing); one that
// trickles in is joined across waits.
TEST_F(LinkTest, AReplyIsReadInPiecesAsLargeAsHaveArrived) {
  for (size_t size : {size_t{0}, size_t{1}, size_t{248}}) {
    const std::string data(size, 'd');
    AnswerRaw(0x31, ReplyFrame(9, 0, data));
    const int before = line_->reads();
    EXPECT_EQ(Transact(9, 0x31, ""), 0) << size;
    EXPECT_EQ(reply_, data);
    EXPECT_EQ(line_->reads() - before, 2) << size;
  }
  device_.On(0x32, [](const Request&) { return Reply(0, "late", 40); });
  const int before_late = line_->reads();
  EXPECT_EQ(Transact(9, 0x32, ""), 0);
  EXPECT_EQ(reply_, "late");
  EXPECT_EQ(line_->reads() - before_late, 2);
  const std::string frame = ReplyFrame(9, 0, "trickle");
  line_->Attach(nullptr);
  const std::string request = RequestFrame(9, 0x42, "");
  ASSERT_EQ(
      terminal::ComWrite(kPort, reinterpret_cast<const uint8_t*>(request.data()), request.size()),
      0);
  for (size_t i = 0; i < frame.size(); ++i)
    line_->Schedule(static_cast<int64_t>(i), frame.substr(i, 1));
  uint8_t buf[terminal::kFrameBufferSize];
  ASSERT_EQ(terminal::ComReadFrame(kPort, 200, 1000, buf), static_cast<int>(frame.size()));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), frame.size()), frame);
}

TEST_F(LinkTest, LineFailures) {
  line_->FailReads(true);
  EXPECT_EQ(Transact(9, 0x31, ""), terminal::kReadFailed);
  line_->FailWrites(true);
  EXPECT_EQ(Transact(9, 0x31, ""), terminal::kWriteFailed);
  // Ports without a line, or that are neither a COM port nor a UART base.
  for (int port : {2, 255, 256, 0x34F, -1}) {
    EXPECT_EQ(Transact(9, 0x31, "", 200, 1000, 0, nullptr, port), terminal::kWriteFailed) << port;
  }
}

TEST_F(LinkTest, PurgesBeforeEveryWriteAsTheBuildDoes) {
  Transact(0, 0x01, "");
  ASSERT_EQ(line_->purges().size(), 2u);
  EXPECT_EQ(line_->purges()[0], terminal::kBuild.write_purges[0]);
  EXPECT_EQ(line_->purges()[1], terminal::kBuild.write_purges[1]);
  const unsigned tx = terminal::kIsOlderBuild ? platform::kPurgeTxAbort | platform::kPurgeTxClear
                                              : platform::kPurgeTxClear;
  EXPECT_EQ(line_->purges()[0], tx);
}

// Time-outs: the start byte may take t1 ms, each later part t2 ms; one
// millisecond more fails. All on the manual clock.
TEST_F(LinkTest, StartTimeoutBoundary) {
  AnswerRaw(0x40, ReplyFrame(9, 0, ""), 200);
  EXPECT_EQ(Transact(9, 0x40, "", 200), 0);
  AnswerRaw(0x40, ReplyFrame(9, 0, ""), 201);
  EXPECT_EQ(Transact(9, 0x40, "", 200), terminal::kStartTimeout);
  device_.On(0x41, [](const Request&) {
    Answer a;
    a.silent = true;
    return a;
  });
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(Transact(9, 0x41, "", 150), terminal::kStartTimeout);
  EXPECT_EQ(clock_.MonotonicMs() - start, 151);
}

TEST_F(LinkTest, HeaderAndBodyTimeoutBoundaries) {
  const std::string frame = ReplyFrame(9, 0, "abcdef");
  struct Case {
    const char* name;
    size_t split;  // bytes sent at once; the rest `late` ms later
    int64_t late;
    int expected;
  } cases[] = {
      {"header at t2", 2, 1000, 0},
      {"header after t2", 2, 1001, terminal::kBodyTimeout},
      {"body at t2", 6, 1000, 0},
      {"body after t2", 6, 1001, terminal::kBodyTimeout},
      {"last byte after t2", frame.size() - 1, 1001, terminal::kBodyTimeout},
  };
  for (const Case& c : cases) {
    line_->Attach(nullptr);
    uint8_t buf[terminal::kFrameBufferSize];
    // The answer is scheduled after the request is written: the writer purges first.
    std::string head = frame.substr(0, c.split), tail = frame.substr(c.split);
    const std::string request = RequestFrame(9, 0x42, "");
    ASSERT_EQ(
        terminal::ComWrite(kPort, reinterpret_cast<const uint8_t*>(request.data()), request.size()),
        0);
    line_->Schedule(10, head);
    line_->Schedule(10 + c.late, tail);
    int r = terminal::ComReadFrame(kPort, 200, 1000, buf);
    EXPECT_EQ(r < 0 ? r : 0, c.expected) << c.name;
    clock_.AdvanceMs(5000);
    line_->Purge(platform::kPurgeRxClear);
  }
}

TEST_F(LinkTest, LoaderModeWaitsTenSecondsAHopAndTenForTheRest) {
  device_.AddRelay(3);
  device_.AddRelay(7);
  const uint8_t route[] = {3, 1, 7, 2};
  const terminal::LinkFlags loader = terminal::kLoaderMode;
  AnswerRaw(0x02, ReplyFrame(9, 0, ""), 30000);
  EXPECT_EQ(Transact(9, 0x02, "", 200, 1000, 2, route, kPort, loader), 0);
  AnswerRaw(0x02, ReplyFrame(9, 0, ""), 30001);
  EXPECT_EQ(Transact(9, 0x02, "", 200, 1000, 2, route, kPort, loader), terminal::kStartTimeout);
  // The body gets 10000 ms whatever t2 says.
  const std::string frame = ReplyFrame(9, 0, "abc");
  device_.On(0x03, [&](const Request&) {
    line_->Schedule(5, frame.substr(0, 5));
    line_->Schedule(5 + 10000, frame.substr(5));
    Answer a;
    a.silent = true;
    return a;
  });
  EXPECT_EQ(Transact(9, 0x03, "", 200, 100, 2, route, kPort, loader), 0);
  EXPECT_EQ(reply_, "abc");
}

TEST_F(LinkTest, RoutedRequestsAreWrappedOncePerHop) {
  device_.AddRelay(3);
  device_.AddRelay(7);
  device_.On(0xE1, [](const Request&) { return Reply(0, "id"); });
  const uint8_t route[] = {3, 1, 7, 2};
  EXPECT_EQ(Transact(9, 0xE1, "", 200, 1000, 2, route), 0);
  EXPECT_EQ(Hex(line_->written()),
            Hex(FromHex("c0 03 00 10 01 c0 07 00 08 02 c0 09 e1 00 a2 04 c1 84 33 c1 88 85 c1")));
  EXPECT_EQ(reply_, "id");
  EXPECT_EQ(Transact(9, 0xE1, "", 200, 1000, 2, route, kPort, terminal::kInnerCommand), 0);
  EXPECT_EQ(Hex(line_->written().substr(23)),
            Hex(FromHex("c0 03 e1 10 01 c0 07 e1 08 02 c0 09 e1 00 a2 04 c1 44 55 c1 91 eb c1")));
}

// Routes must fit the hop frames: at most 31 hops, and 251 - 8 x hops data
// bytes. Nothing is written for a refused route.
TEST_F(LinkTest, RouteBounds) {
  uint8_t route[2 * 40];
  for (int i = 0; i < 40; ++i) {
    route[2 * i] = static_cast<uint8_t>(100 + i);
    route[2 * i + 1] = 1;
  }
  struct Case {
    int hops;
    size_t data;
    const uint8_t* route;
    int expected;
  } cases[] = {
      // clang-format off
      {2, 235, route, terminal::kStartTimeout},  // fits; nobody answers
      {2, 236, route, terminal::kBadLength},    {31, 3, route, terminal::kStartTimeout},
      {31, 4, route, terminal::kBadLength},     {32, 0, route, terminal::kOutOfRange},
      {-1, 0, route, terminal::kOutOfRange},    {1, 0, nullptr, terminal::kOutOfRange},
      // clang-format on
  };
  size_t written = 0;
  for (const Case& c : cases) {
    int r = Transact(9, 0x50, std::string(c.data, '\x01'), 10, 10, c.hops, c.route);
    EXPECT_EQ(r, c.expected) << c.hops << " hops, " << c.data << " bytes";
    const bool sent = c.expected == terminal::kStartTimeout;
    EXPECT_EQ(line_->written().size() > written, sent);
    written = line_->written().size();
  }
  // The longest routed frame: 3 data bytes and 31 hops make 258 bytes.
  EXPECT_EQ(line_->written().size(), 250u + 8 + 10 + 8 * 31);
}

TEST_F(LinkTest, RepliesOfUpTo255DataBytesPassTheCrcCheck) {
  for (size_t n : {249u, 250u, 255u}) {
    const std::string data(n, '\x7e');
    device_.On(0x60, [data](const Request&) { return Reply(0, data); });
    EXPECT_EQ(Transact(9, 0x60, ""), 0) << n;
    EXPECT_EQ(reply_, data);
  }
}

// A slow line: the write waits for its bytes' time on the wire at the line's
// rate, and the reply's start time-out runs only once the request has left.
TEST_F(LinkTest, TheTransmitWaitFollowsTheLineRate) {
  auto line = std::make_unique<testing_support::FakeLine>(clock_);
  testing_support::FakeLine* slow = line.get();
  slow->Attach(&device_);
  slow->SetWireRate(1200, 10);
  terminal::InstallComLine(2, std::move(line), 1200);
  // 13 data bytes make a 20-byte frame: about 167 ms on the wire.
  device_.On(0x30, [](const Request&) { return Reply(0, "ok", 190); });
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(Transact(9, 0x30, std::string(13, '\x01'), 200, 1000, 0, nullptr, 2), 0);
  EXPECT_EQ(reply_, "ok");
  EXPECT_GE(clock_.MonotonicMs() - start, 167 + 190);

  // A line slower than its rate says does not drain in time: a failed write,
  // with no wait for a reply.
  slow->SetWireRate(300, 10);
  EXPECT_EQ(Transact(9, 0x30, std::string(13, '\x01'), 200, 1000, 0, nullptr, 2),
            terminal::kWriteFailed);
  terminal::InstallComLine(2, nullptr);
}

// An exchange's options travel with it: an exchange run on another port while
// a flagged one is under way (here from inside the first one's line) wraps
// with its own flags only.
TEST_F(LinkTest, ExchangeOptionsStayWithTheirExchange) {
  testing_support::TerminalDevice other_device{9};
  other_device.AddRelay(3);
  auto line = std::make_unique<testing_support::FakeLine>(clock_);
  testing_support::FakeLine* other = line.get();
  other->Attach(&other_device);
  terminal::InstallComLine(2, std::move(line));
  device_.AddRelay(3);
  const uint8_t route[] = {3, 1};
  int nested = -100;
  device_.On(0xC4, [&](const Request&) {
    nested = Transact(9, 0x50, "", 200, 1000, 1, route, 2);
    return Reply(0, "");
  });
  EXPECT_EQ(Transact(9, 0xC4, "", 200, 1000, 1, route, kPort, terminal::kInnerCommand), 0);
  EXPECT_EQ(nested, 0);
  ASSERT_FALSE(other_device.frames().empty());
  EXPECT_EQ(static_cast<uint8_t>(other_device.frames()[0][2]), 0);
  EXPECT_EQ(static_cast<uint8_t>(device_.frames()[0][2]), 0xC4);
  terminal::InstallComLine(2, nullptr);
}

// A host driving two ports from two threads: while a flagged exchange on one
// port is under way, an exchange on the other runs (it does not wait for the
// first) and wraps with its own options only.
TEST_F(LinkTest, TwoPortsFromTwoThreadsKeepTheirOwnOptions) {
  testing_support::TerminalDevice other_device{9};
  other_device.AddRelay(3);
  auto line = std::make_unique<testing_support::FakeLine>(clock_);
  line->Attach(&other_device);
  terminal::InstallComLine(2, std::move(line));
  device_.AddRelay(3);
  const uint8_t route[] = {3, 1};

  std::mutex mu;
  std::condition_variable changed;
  bool first_under_way = false, second_done = false;
  bool second_came_in_time = false;
  device_.On(0xC4, [&](const Request&) {
    std::unique_lock<std::mutex> lock(mu);
    first_under_way = true;
    changed.notify_all();
    // Held open until the other port's exchange is over; a port lock shared
    // by both would make this wait run out.
    second_came_in_time =
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return second_done; });
    return Reply(0, "");
  });
  auto exchange = [&](int port, int command, terminal::LinkFlags flags) {
    uint8_t data[256] = {};
    int length = 0;
    return terminal::TermTransact(port, 9, command, 200, 1000, &length, data, 1, route, flags);
  };

  int first = -100;
  std::thread flagged([&] { first = exchange(kPort, 0xC4, terminal::kInnerCommand); });
  {
    std::unique_lock<std::mutex> lock(mu);
    changed.wait(lock, [&] { return first_under_way; });
  }
  const int second = exchange(2, 0x50, terminal::kNoFlags);
  {
    std::lock_guard<std::mutex> lock(mu);
    second_done = true;
  }
  changed.notify_all();
  flagged.join();

  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(second_came_in_time);
  ASSERT_FALSE(other_device.frames().empty());
  EXPECT_EQ(static_cast<uint8_t>(other_device.frames()[0][2]), 0);
  EXPECT_EQ(static_cast<uint8_t>(device_.frames()[0][2]), 0xC4);
  terminal::InstallComLine(2, nullptr);
}

}  // namespace
