#include "socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/socket_error.h"
#include "read_ahead.h"
#include "settings.h"
#include "testing/raw_frame_peer.h"
#include "testing/refused_port.h"
#include "testing/signal_storm.h"

namespace vexa {
namespace {

using testing_support::RawFramePeer;

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

class SocketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timings().body_wait_ms = 50;
    client_.Attach(peer_.ConnectClient());
  }
  void TearDown() override { ::close(client_.handle()); }

  RawFramePeer peer_;
  Socket client_;  // borrows the client end
};

TEST_F(SocketTest, SendAllHandsOverAtMost8192BytesPerCall) {
  std::string data(20000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  ResetSocketCounters();
  EXPECT_EQ(client_.SendAll(data.data(), 20000), 20000);
  SocketCounters counters = GetSocketCounters();
  EXPECT_GE(counters.send_calls, 3);
  EXPECT_LE(counters.largest_send, 8192);
  EXPECT_EQ(peer_.ReceiveExact(20000), data);
  EXPECT_EQ(client_.SendAll(data.data(), 0), 0);
}

TEST_F(SocketTest, ASlowlyDrainingPeerCannotHoldASendPastTheStallLimit) {
  Timings().ping_stall_limit_s = 1;
  // As on a connection the library opened: small buffers, each send call
  // bounded by the stall limit.
  const int buffer = kSocketBufferSize;
  ::setsockopt(client_.handle(), SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  timeval limit{1, 0};
  ::setsockopt(client_.handle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  // The peer takes 4 KB every 20 ms: each wait for room ends soon, but the
  // whole send would take many seconds.
  std::atomic<bool> stop{false};
  std::thread drainer([&] {
    while (!stop) {
      peer_.ReceiveExact(4096, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const std::string data(4 << 20, 'x');
  const auto start = std::chrono::steady_clock::now();
  const int sent = client_.SendAll(data.data(), static_cast<int>(data.size()));
  const auto took = std::chrono::steady_clock::now() - start;
  stop = true;
  drainer.join();
  EXPECT_EQ(sent, -1);
  EXPECT_EQ(client_.last_error(), platform::wsa::kTimedOut);
  EXPECT_LT(took, std::chrono::seconds(4));
}

TEST_F(SocketTest, ReceiveCountLimits) {
  char buffer[16];
  EXPECT_EQ(client_.Receive(buffer, 0, 1000), 1);
  std::string big(8193, '\0');
  EXPECT_EQ(client_.Receive(big.data(), 8193, 1000), -1);
  EXPECT_EQ(client_.last_error(), kErrorReceiveTooLarge);
  Socket none;
  EXPECT_EQ(none.Receive(buffer, 4, 0), -1);
  EXPECT_EQ(none.SendAll("x", 1), -1);
}

TEST_F(SocketTest, ReceiveWaitsForTheFirstByteOnlyAsLongAsAsked) {
  char buffer[8];
  EXPECT_EQ(client_.Receive(buffer, 8, 0), 0);
  peer_.SendRaw("abcdefgh");
  EXPECT_EQ(client_.Receive(buffer, 8, 1000), 8);
  EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
}

TEST_F(SocketTest, PeerCloseDuringReceiveGivesMinus3) {
  peer_.SendRaw("abc");
  peer_.CloseConnection();
  char buffer[10];
  EXPECT_EQ(client_.Receive(buffer, 10, 1000), -3);
  EXPECT_EQ(client_.last_error(), 0);
}

TEST_F(SocketTest, StallAfterTheFirstByteEndsAfterTheBodyWait) {
  peer_.SendRaw(std::string(10, 'x'));  // 10 of 76 header bytes, then silence
  char buffer[76];
  EXPECT_EQ(client_.Receive(buffer, 76, -1), -3);
  EXPECT_EQ(client_.last_error(), platform::wsa::kTimedOut);
}

// Reads through a read-ahead buffer end as Receive does: at once for a wait of
// no time, after the time-out when nothing comes, after the body wait when
// the rest of a count stalls; on a blocking socket the wait is the read's
// own, on a non-blocking one a poll.
TEST_F(SocketTest, ReadsThroughTheReadAheadGiveUpAsReceiveDoes) {
  for (bool non_blocking : {false, true}) {
    if (non_blocking) ::fcntl(client_.handle(), F_SETFL, O_NONBLOCK);
    ReadAhead ahead;
    char buffer[8];
    EXPECT_EQ(client_.ReceiveThrough(&ahead, buffer, 4, 0), 0) << non_blocking;
    EXPECT_EQ(client_.ReceiveThrough(&ahead, buffer, 4, 5), 0) << non_blocking;
    peer_.SendRaw("abcdef");
    ResetSocketCounters();
    ASSERT_EQ(client_.ReceiveThrough(&ahead, buffer, 4, 1000), 4) << non_blocking;
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(ahead.size(), 2);
    EXPECT_EQ(client_.ReceiveThrough(&ahead, buffer, 8, -1), -3) << non_blocking;
    EXPECT_EQ(client_.last_error(), platform::wsa::kTimedOut);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    peer_.SendRaw("gh");
    ASSERT_EQ(client_.ReceiveThrough(&ahead, buffer, 2, -1), 2) << non_blocking;
    EXPECT_EQ(std::string(buffer, 2), "gh");
    // The stalled rest's wait was a read on the blocking socket, a poll on
    // the other.
    EXPECT_EQ(GetSocketCounters().receive_calls, non_blocking ? 2 : 3);
  }
}

// A host's signals (one every 20 ms, the handler installed with or without
// SA_RESTART) interrupt every kind of wait of the socket layer; each still
// ends at its time-out, going on after an interruption only for what is left.
class SocketUnderSignalsTest : public SocketTest, public ::testing::WithParamInterface<bool> {
 protected:
  testing_support::SignalStorm::Options Storm() const { return {.restart = GetParam()}; }
};

TEST_P(SocketUnderSignalsTest, WaitsForTheFirstByteEndAtTheirTimeOut) {
  char buffer[4];
  // The wait of Receive is a poll; a read through the read-ahead waits in a
  // blocking read under the socket's receive time-out, or in a poll when the
  // socket does not block. Each wait has a storm of its own.
  {
    testing_support::SignalStorm storm(Storm());
    EXPECT_EQ(client_.Receive(buffer, 4, 200), 0);
    EXPECT_EQ(storm.LateOrEarly(200), "") << "Receive";
  }
  for (bool non_blocking : {false, true}) {
    if (non_blocking) ::fcntl(client_.handle(), F_SETFL, O_NONBLOCK);
    ReadAhead ahead;
    testing_support::SignalStorm storm(Storm());
    EXPECT_EQ(client_.ReceiveThrough(&ahead, buffer, 4, 200), 0);
    EXPECT_EQ(storm.LateOrEarly(200), "") << "ReceiveThrough, non-blocking " << non_blocking;
  }
}

TEST_P(SocketUnderSignalsTest, WaitsForTheRestOfACountEndAfterTheBodyWait) {
  Timings().body_wait_ms = 200;
  char buffer[8];
  for (bool through : {false, true}) {
    peer_.SendRaw("a");
    ReadAhead ahead;
    testing_support::SignalStorm storm(Storm());
    EXPECT_EQ(through ? client_.ReceiveThrough(&ahead, buffer, 8, 1000)
                      : client_.Receive(buffer, 8, 1000),
              -3);
    EXPECT_EQ(client_.last_error(), platform::wsa::kTimedOut);
    EXPECT_EQ(storm.LateOrEarly(200), "") << "through the read-ahead " << through;
  }
}

TEST_P(SocketUnderSignalsTest, AWaitForRoomToSendEndsAtTheStallLimit) {
  Timings().ping_stall_limit_s = 1;
  const std::string data(4 << 20, 'x');  // far more than both ends buffer
  testing_support::SignalStorm storm(Storm());
  EXPECT_EQ(client_.SendAll(data.data(), static_cast<int>(data.size())), -1);
  EXPECT_EQ(client_.last_error(), platform::wsa::kTimedOut);
  EXPECT_EQ(storm.LateOrEarly(1000), "");
}

INSTANTIATE_TEST_SUITE_P(RestartOrNot, SocketUnderSignalsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "SaRestart" : "NoRestart";
                         });

TEST_F(SocketTest, WaitingBytesAndLines) {
  peer_.SendRaw("ab\r\ncd\n");
  ASSERT_GT(client_.WaitReadable(1000), 0);
  EXPECT_EQ(client_.BytesAvailable(), 7);
  char line[16];
  EXPECT_EQ(client_.ReceiveLine(line, sizeof line), 2);
  EXPECT_STREQ(line, "ab");
  EXPECT_EQ(client_.ReceiveLine(line, 2), 1);  // capacity - 1 bytes
  EXPECT_STREQ(line, "c");
  EXPECT_GT(client_.WaitWritable(0), 0);
}

TEST(SocketLifetimeTest, BorrowedHandleStaysOpenOwnedHandleCloses) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  {
    Socket borrowed;
    borrowed.Attach(fds[0]);
  }
  EXPECT_TRUE(IsOpen(fds[0]));
  {
    Socket owned;
    owned.AttachOwned(fds[0]);
  }
  EXPECT_FALSE(IsOpen(fds[0]));
  ::close(fds[1]);
}

TEST(SocketLifetimeTest, DescriptorZeroIsAValidSocket) {
  ::close(0);
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  ASSERT_EQ(fds[0], 0);
  Socket s;
  s.AttachOwned(0);
  EXPECT_EQ(s.SendAll("hi", 2), 2);
  s.Close();
  EXPECT_EQ(s.handle(), -1);
  EXPECT_FALSE(IsOpen(0));
  ::close(fds[1]);
}

TEST(SocketConnectTest, ListenAcceptAndConnectByAddressOrName) {
  Socket listener;
  listener.Create();
  ASSERT_EQ(listener.Listen(0), 1);
  int port = listener.LocalPort();
  for (const char* host : {"127.0.0.1", "localhost"}) {
    Socket client;
    client.Create();
    ASSERT_EQ(client.Connect(host, port), 1) << host;
    EXPECT_STREQ(client.peer_address(), "127.0.0.1");
    char text[32];
    uint32_t address = 0;
    Socket accepted;
    accepted.AttachOwned(listener.Accept(text, &address));
    ASSERT_GE(accepted.handle(), 0);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(address, htonl(0x7F000001));
    EXPECT_EQ(client.SendAll("ping", 4), 4);
    char buffer[4];
    EXPECT_EQ(accepted.Receive(buffer, 4, 1000), 4);
  }
}

TEST(SocketConnectTest, FailuresReturnZeroWithTheErrorNumber) {
  // Held while the test runs: no other test's socket can take the port.
  testing_support::RefusedPort port;
  Socket refused;
  refused.Create();
  EXPECT_EQ(refused.Connect("127.0.0.1", port.port()), 0);
  EXPECT_EQ(refused.last_error(), platform::wsa::kConnectionRefused);

  // A name the resolver refuses without asking any name server.
  Socket unresolved;
  unresolved.Create();
  EXPECT_EQ(unresolved.Connect("", 80), 0);
  EXPECT_EQ(unresolved.last_error(), platform::wsa::kHostNotFound);
}

}  // namespace
}  // namespace vexa
