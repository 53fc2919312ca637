/*
 * Drives the client library's exported C calls against a loopback PushServer, and checks the
 * Link's connect and send time-outs under a storm of signals. A test gets an index from App_Init
 * and connects it with a list of function numbers, which the server sees in its hello. It then
 * pulls frames with iApp_Recv and takes packets with App_Pop, which fills an APPHANDLE naming the
 * connection and the server's tag. App_Send through that handle reaches the server as a reply with
 * the same tag. The receive slice and send stall limit are process-wide settings that fixtures set
 * and restore, and the last-error text is read per thread through LastError.
 */
#include "appclient/client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appclient/link.h"
#include "appclient/settings.h"
#include "testing/loopback_listener.h"
#include "testing/push_server.h"
#include "testing/signal_storm.h"
#include "testing/temp_dir.h"
#include "testing/thread_state.h"
#include "vexaappdll.h"

namespace {

// "p<n>": built by appending, since GCC 12 at -O2 reports a false overlap
// (-Wrestrict) in `"p" + std::to_string(n)`.
std::string PacketText(long n) {
  std::string text = "p";
  text += std::to_string(n);
  return text;
}

using testing_support::PushServer;
using Clock = std::chrono::steady_clock;

// The buffer is filled with 'x' first, so an empty result shows that App_GetLastError itself wrote
// the terminator at the start instead of leaving stale bytes there.
std::string LastError() {
  char text[APP_ERROR_TEXT_SIZE];
  std::memset(text, 'x', sizeof text);
  App_GetLastError(text);
  return text;
}

// Each test gets a fresh PushServer on its own loopback port, and SetUp resets the process-wide
// receive slice that several tests change.
class AppClient : public ::testing::Test {
 protected:
  void SetUp() override { appclient::SetReceiveSliceMs(2000); }

  // A connected index registering function number 771.
  int Connect() {
    int index = App_Init(20, 0, nullptr);
    EXPECT_GE(index, 0);
    int function = 771;
    char host[] = "127.0.0.1";
    // Loopback ports handed out by the system lie above 32767: the short
    // argument arrives negative and must be read back as unsigned.
    EXPECT_GT(server_.port(), 32767);
    // One function number, 771, is registered; the server's hello must report exactly this list.
    EXPECT_TRUE(App_Connect(index, host, static_cast<short>(server_.port()), 1, &function, 0))
        << LastError();
    return index;
  }

  // Calls iApp_Recv until it reports something other than "nothing yet".
  int ReceiveUntilSomething(int index) {
    // Bounded at 20 calls: with SetUp's 2000 ms slice a test gives up after about 40 s instead of
    // hanging when nothing ever arrives.
    for (int i = 0; i < 20; ++i) {
      int rc = iApp_Recv(index);
      if (rc != 0) return rc;
    }
    return 0;
  }

  PushServer server_;
};

TEST_F(AppClient, ConnectSendsTheFunctionNumbers) {
  int index = Connect();
  std::vector<int32_t> functions;
  ASSERT_TRUE(server_.WaitForHello(&functions));
  EXPECT_EQ(functions, std::vector<int32_t>{771});
  App_Close(index, nullptr);
  // After App_Close the server must see its only client gone, so the close reaches the socket and
  // is not only bookkeeping.
  EXPECT_TRUE(server_.WaitForOpenClients(0));
}

TEST_F(AppClient, RefusedConnectFailsWithText) {
  uint16_t port = server_.port();
  // With the listener closed the port has no listener left, so the connect below is refused
  // instead of timing out.
  server_.CloseListener();
  int index = App_Init(20, 0, nullptr);
  int function = 1;
  char host[] = "127.0.0.1";
  EXPECT_FALSE(App_Connect(index, host, static_cast<short>(port), 1, &function, 0));
  // The refusal must show up as text containing 10061, and the index must stay unconnected, which
  // iApp_Recv reports as broken.
  EXPECT_NE(LastError().find("10061"), std::string::npos) << LastError();
  EXPECT_EQ(iApp_Recv(index), APP_RECV_BROKEN) << "not connected";
}

TEST_F(AppClient, PacketRoundTripAnswersTheSender) {
  int index = Connect();
  ASSERT_TRUE(server_.WaitForHello(nullptr));
  uint32_t tag = server_.SendPacket("hello push");
  ASSERT_NE(tag, 0u);
  EXPECT_EQ(ReceiveUntilSomething(index), 1);

  APPHANDLE peer;
  std::vector<char> buffer(8000);
  // App_Pop returns the body length, 10 for "hello push", and fills peer with the connection and
  // the server's tag.
  ASSERT_EQ(App_Pop(&peer, buffer.data(), 8000, 1000), 10);
  EXPECT_EQ(std::string(buffer.data(), 10), "hello push");
  EXPECT_EQ(App_GetConnectIndex(&peer), index);
  char user[APP_USER_TEXT_SIZE];
  App_GetUserHandle(&peer, user);
  // The user handle reads "index:tag", for index 0 and tag 1 that is "0:1".
  EXPECT_EQ(std::string(user), std::to_string(index) + ":" + std::to_string(tag));

  char reply[] = "answer";
  ASSERT_TRUE(App_Send(&peer, reply, 6)) << LastError();
  PushServer::Reply got;
  ASSERT_TRUE(server_.WaitForReply(&got));
  // The reply carries the tag of the packet it answers, which is how the server pairs them.
  EXPECT_EQ(got.tag, tag);
  EXPECT_EQ(got.body, "answer");
  // A zero timeout on an empty queue returns 0 at once rather than blocking.
  EXPECT_EQ(App_Pop(&peer, buffer.data(), 8000, 0), 0) << "nothing more";
  App_Close(index, nullptr);
}

// A receive slice that ends with nothing to take is no error: the connection
// stays and the next packet arrives.
TEST_F(AppClient, EmptySliceKeepsTheConnection) {
  // A 20 ms slice makes the first iApp_Recv end empty quickly, before any packet is sent.
  appclient::SetReceiveSliceMs(20);
  int index = Connect();
  ASSERT_TRUE(server_.WaitForHello(nullptr));
  EXPECT_EQ(iApp_Recv(index), 0);
  ASSERT_NE(server_.SendPacket("after"), 0u);
  EXPECT_EQ(ReceiveUntilSomething(index), 1);
  char buffer[16];
  // A null handle pointer is accepted; only the 5 bytes of "after" are returned.
  EXPECT_EQ(App_Pop(nullptr, buffer, sizeof buffer, 1000), 5);
  App_Close(index, nullptr);
}

TEST_F(AppClient, DroppedPeerBreaksTheConnection) {
  int index = Connect();
  ASSERT_TRUE(server_.WaitForHello(nullptr));
  server_.SendPacket("before drop");
  ASSERT_EQ(ReceiveUntilSomething(index), 1);
  server_.DropClients();
  EXPECT_EQ(ReceiveUntilSomething(index), APP_RECV_BROKEN);
  EXPECT_FALSE(LastError().empty());
  EXPECT_EQ(iApp_Recv(index), APP_RECV_BROKEN) << "stays broken";

  APPHANDLE peer;
  char buffer[64];
  // 11 is the length of "before drop": the packet taken before the drop stays poppable after the
  // connection broke.
  ASSERT_EQ(App_Pop(&peer, buffer, sizeof buffer, 1000), 11) << "received packets are kept";
  char reply[] = "late";
  EXPECT_FALSE(App_Send(&peer, reply, 4));

  // Reconnecting the same index resends the hello with the function numbers given at the first
  // connect.
  EXPECT_TRUE(App_ReConnect(index, 0)) << LastError();
  std::vector<int32_t> functions;
  ASSERT_TRUE(server_.WaitForHello(&functions));
  EXPECT_EQ(functions, std::vector<int32_t>{771});
  EXPECT_FALSE(App_Send(&peer, reply, 4)) << "a handle of the old connection stays refused";
  App_Close(index, nullptr);
}

TEST_F(AppClient, UnknownFrameIsSkippedAndTheConnectionKept) {
  int index = Connect();
  ASSERT_TRUE(server_.WaitForHello(nullptr));
  // Kind 9 is not a frame the client knows; it is sent ahead of a normal packet to show that
  // reading carries on past it.
  ASSERT_TRUE(server_.SendFrame(9, 5, "???"));
  server_.SendPacket("after");
  EXPECT_EQ(ReceiveUntilSomething(index), APP_RECV_UNKNOWN_FRAME);
  EXPECT_NE(LastError().find("unknown kind 9"), std::string::npos) << LastError();
  EXPECT_EQ(ReceiveUntilSomething(index), 1);
  char buffer[16];
  EXPECT_EQ(App_Pop(nullptr, buffer, sizeof buffer, 1000), 5);
  // The server still counts one open client, so the unknown frame did not cost the connection.
  EXPECT_EQ(server_.OpenClients(), 1);
  App_Close(index, nullptr);
}

TEST_F(AppClient, OversizeFramesAreRefused) {
  int index = Connect();
  ASSERT_TRUE(server_.WaitForHello(nullptr));
  server_.SendPacket(std::string(9000, 'b'));
  server_.SendPacket("small");
  int taken = 0;
  // Positive results are summed until both packets are counted; the assertion stops the test on a
  // broken or unknown-frame result instead of looping.
  while (taken < 2) {
    int rc = iApp_Recv(index);
    ASSERT_GE(rc, 0);
    taken += rc;
  }
  auto buffer = std::make_unique<char[]>(8000);  // exactly the room given
  APPHANDLE peer;
  // Zeroed so the index check below reads a defined handle when the pop leaves it alone.
  std::memset(&peer, 0, sizeof peer);
  // The 9000-byte packet does not fit the 8000 given, so the pop fails with -1, names the size in
  // the error text and discards the packet; the next pop then returns the 5-byte "small".
  EXPECT_EQ(App_Pop(&peer, buffer.get(), 8000, 1000), -1);
  EXPECT_NE(LastError().find("9000"), std::string::npos) << LastError();
  EXPECT_EQ(App_GetConnectIndex(&peer), -1) << "no handle for a discarded packet";
  EXPECT_EQ(App_Pop(&peer, buffer.get(), 8000, 1000), 5);

  // A header promising more than any frame may hold ends the connection.
  ASSERT_TRUE(server_.SendRaw(std::string("\x00\x00\x10\x00\x02\x00\x00\x00\x00", 9)));
  EXPECT_EQ(ReceiveUntilSomething(index), APP_RECV_BROKEN);
  App_Close(index, nullptr);
}

TEST_F(AppClient, CloseWakesBlockedReceiveAndPop) {
  // A 30 s slice means the receive would otherwise stay blocked long after the 2 s bound checked
  // below.
  appclient::SetReceiveSliceMs(30000);
  int index = Connect();
  ASSERT_TRUE(server_.WaitForHello(nullptr));
  // Both results start at 1, a value neither call is expected to return, so a thread that never
  // stored its result fails the checks.
  std::atomic<int> received{1};
  std::atomic<int> popped{1};
  std::atomic<pid_t> receiver_id{0};
  std::thread receiver([&] {
    receiver_id = testing_support::CurrentThreadId();
    received = iApp_Recv(index);
  });
  std::thread popper([&] {
    char buffer[16];
    // A timeout of 0xFFFFFFFF makes the pop wait with no practical end, so only the close can
    // return it.
    popped = App_Pop(nullptr, buffer, sizeof buffer, 0xFFFFFFFFul);
  });
  // A pop that began after the close would wait for ever: close only once it
  // waits, and once the receive is blocked too, so that the close must wake it.
  while (appclient::TheClient().PopWaiters() == 0) std::this_thread::yield();
  while (receiver_id == 0) std::this_thread::yield();
  EXPECT_TRUE(testing_support::WaitUntilAsleep(receiver_id));
  auto start = Clock::now();
  App_Close(index, nullptr);
  receiver.join();
  popper.join();
  // Under 2 s from close to both joins shows the close woke the blocked calls instead of their
  // waits running out.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(received, APP_RECV_BROKEN);
  EXPECT_EQ(popped, 0);
  EXPECT_TRUE(server_.WaitForOpenClients(0));
}

TEST_F(AppClient, ThreeThreadsAtOnce) {
  appclient::SetReceiveSliceMs(20);
  int index = Connect();
  ASSERT_TRUE(server_.WaitForHello(nullptr));
  constexpr int kPackets = 200;
  std::atomic<bool> stop{false};
  // The receiver pulls frames until the index breaks, which App_Close below causes.
  std::thread receiver([&] {
    while (!stop) {
      if (iApp_Recv(index) == APP_RECV_BROKEN) break;
    }
  });
  // The answerer echoes every popped packet back through its handle; its 100 ms pop timeout lets
  // it notice stop.
  std::thread answerer([&] {
    APPHANDLE peer;
    char buffer[8000];
    while (!stop) {
      int n = App_Pop(&peer, buffer, sizeof buffer, 100);
      if (n > 0) App_Send(&peer, buffer, n);
    }
  });
  for (int i = 0; i < kPackets; ++i) ASSERT_NE(server_.SendPacket(PacketText(i)), 0u);
  int answered = 0;
  PushServer::Reply reply;
  while (answered < kPackets && server_.WaitForReply(&reply)) {
    // Tags start at 1 and follow send order, so packet "p0" gets tag 1 and its echo must read
    // PacketText(tag - 1).
    EXPECT_EQ(reply.body, PacketText(static_cast<long>(reply.tag) - 1));
    ++answered;
  }
  EXPECT_EQ(answered, kPackets);
  // Closing before setting stop lets the receiver leave through the broken result and the answerer
  // through its pop timeout.
  App_Close(index, nullptr);
  stop = true;
  receiver.join();
  answerer.join();
}

TEST(AppClientIndex, IndicesAreNeverReused) {
  int first = App_Init(20, 0, nullptr);
  int second = App_Init(20, 0, nullptr);
  EXPECT_GE(first, 0);
  // Indices rise with each App_Init, and closing one never lets a later App_Init hand it out
  // again.
  EXPECT_GT(second, first);
  App_Close(second, nullptr);
  App_Close(second, nullptr);  // again: harmless
  EXPECT_GT(App_Init(20, 0, nullptr), second);
}

TEST(AppClientArguments, BadArgumentsFailWithoutHarm) {
  int index = App_Init(20, 0, nullptr);
  int function = 1;
  // Null host, null function list and an unknown index each fail at once instead of crashing.
  EXPECT_FALSE(App_Connect(index, nullptr, 1000, 1, &function, 0));
  char host[] = "127.0.0.1";
  EXPECT_FALSE(App_Connect(index, host, 1000, 1, nullptr, 0));
  EXPECT_FALSE(App_Connect(987654, host, 1000, 1, &function, 0));
  EXPECT_EQ(iApp_Recv(-1), APP_RECV_BROKEN);
  EXPECT_EQ(iApp_Recv(987654), APP_RECV_BROKEN);
  EXPECT_FALSE(App_Recv(-1));
  EXPECT_FALSE(App_ReConnect(index, 0)) << "never connected";

  char data[] = "x";
  APPHANDLE garbage;
  // A handle of arbitrary bytes must be refused by every call that takes one.
  std::memset(&garbage, 0xAB, sizeof garbage);
  EXPECT_FALSE(App_Send(nullptr, data, 1));
  EXPECT_FALSE(App_Send(&garbage, data, 1));
  EXPECT_FALSE(App_Send2(&garbage, data, 1, 0, 0));
  EXPECT_FALSE(App_Transmit(&garbage, data, 1, 0, 0));
  EXPECT_EQ(App_GetConnectIndex(nullptr), -1);
  EXPECT_EQ(App_GetConnectIndex(&garbage), -1);
  char user[APP_USER_TEXT_SIZE] = "old";
  App_GetUserHandle(&garbage, user);
  // A refused handle clears the caller's user text to empty instead of leaving the old "old".
  EXPECT_STREQ(user, "");
  App_GetUserHandle(nullptr, nullptr);

  EXPECT_EQ(App_Pop(nullptr, nullptr, 8000, 0), -1);
  EXPECT_EQ(App_Pop2(nullptr, data, 0, 0), -1);
  App_Close(-1, nullptr);
  App_GetLastError(nullptr);
  unsigned short pending = 9;
  // With a pointer given, App_RecvDone succeeds and reports nothing pending; without one it fails.
  EXPECT_TRUE(App_RecvDone(nullptr, 0, 0, &pending));
  EXPECT_EQ(pending, 0);
  EXPECT_FALSE(App_RecvDone(nullptr, 0, 0, nullptr));
  EXPECT_EQ(App_GetVer(), 0x0100);
}

TEST(AppClientLastError, TextIsPerThreadAndBounded) {
  char host[] = "127.0.0.1";
  int function = 1;
  // Port 1 on loopback has no listener, which gives a quick failure and an error text in this
  // thread.
  EXPECT_FALSE(App_Connect(App_Init(1, 0, nullptr), host, 1, 1, &function, 0));  // refused
  std::string mine = LastError();
  EXPECT_FALSE(mine.empty());
  // The text must be shorter than APP_ERROR_TEXT_SIZE, so its terminator always fits the caller's
  // buffer.
  EXPECT_LT(mine.size(), static_cast<size_t>(APP_ERROR_TEXT_SIZE));
  // A fresh thread sees no error, and this thread's text is unchanged after the other thread read
  // its own.
  std::thread other([] { EXPECT_EQ(LastError(), ""); });
  other.join();
  EXPECT_EQ(LastError(), mine);
}

// A host's signals (one every 20 ms, the handler installed with or without
// SA_RESTART) do not stretch the link's waits: after an interruption a wait
// goes on only for what is left of it.
class LinkUnderSignals : public ::testing::TestWithParam<bool> {
 protected:
  // ASendNobodyTakesEndsAtTheStallLimit lowers the process-wide stall limit to 200 ms, so every
  // test puts it back to 10000.
  void TearDown() override { appclient::SetSendStallMs(10000); }
  // The parameter decides whether the storm's handler is installed with SA_RESTART.
  testing_support::SignalStorm::Options Storm() const { return {.restart = GetParam()}; }
};

// A loopback listener whose one place of backlog is taken, so the system
// drops the next connection's opening segment and that connect waits.
class FullListener {
 public:
  // listener_ is declared first, so it is already listening when this body reads its port.
  FullListener() {
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address_.sin_port = htons(static_cast<uint16_t>(listener_.port()));
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The filler's connect takes the one backlog place and stays open until destruction.
    EXPECT_EQ(connect(filler_, reinterpret_cast<sockaddr*>(&address_), sizeof address_), 0);
  }
  ~FullListener() { close(filler_); }
  uint16_t port() const { return static_cast<uint16_t>(listener_.port()); }
  sockaddr_in* address() { return &address_; }

 private:
  testing_support::LoopbackListener listener_{"full listener", 0};
  sockaddr_in address_{};
  int filler_ = -1;
};

TEST_P(LinkUnderSignals, AConnectNobodyAnswersEndsAtItsTimeOut) {
  FullListener full;
  {
    testing_support::SignalStorm storm(Storm());
    // Nobody accepts, so the 200 ms connect must fail with nullptr, and LateOrEarly(200) empty
    // means it ended close to 200 ms despite the signals.
    EXPECT_EQ(appclient::Link::Connect("127.0.0.1", full.port(), 200, 1), nullptr);
    EXPECT_EQ(storm.LateOrEarly(200), "");
  }
  EXPECT_NE(LastError().find("error 10060"), std::string::npos) << LastError();
}

TEST_P(LinkUnderSignals, AHostOfSeveralAddressesSharesOneTimeOutAmongThem) {
  // Three addresses of a host, none of which answers: the connect tries them
  // in turn within one time-out, not one time-out each.
  FullListener full;
  // All three entries point at the same full listener and are chained through ai_next, standing
  // for one host with three addresses.
  addrinfo addresses[3] = {};
  for (int i = 0; i < 3; ++i) {
    addresses[i].ai_family = AF_INET;
    addresses[i].ai_socktype = SOCK_STREAM;
    addresses[i].ai_addr = reinterpret_cast<sockaddr*>(full.address());
    addresses[i].ai_addrlen = sizeof(sockaddr_in);
    addresses[i].ai_next = i < 2 ? &addresses[i + 1] : nullptr;
  }
  constexpr int kTimeoutMs = 1200;
  int error = 0;
  {
    testing_support::SignalStorm storm(Storm());
    EXPECT_EQ(appclient::ConnectFirstAnswering(addresses, kTimeoutMs, &error), -1);
    // One shared 1200 ms budget, not 3600, is what LateOrEarly checks.
    EXPECT_EQ(storm.LateOrEarly(kTimeoutMs), "");
  }
  EXPECT_EQ(error, 10060);
}

TEST_P(LinkUnderSignals, ASendNobodyTakesEndsAtTheStallLimit) {
  // 200 ms stall limit; TearDown restores the default.
  appclient::SetSendStallMs(200);
  testing_support::LoopbackListener listener("silent peer");
  std::shared_ptr<appclient::Link> link =
      appclient::Link::Connect("127.0.0.1", static_cast<uint16_t>(listener.port()), 1000, 1);
  ASSERT_NE(link, nullptr) << LastError();
  // The accepted peer never reads, so its receive buffer and the link's send buffer fill.
  const int peer = listener.Accept(1000);  // never reads
  ASSERT_GE(peer, 0);
  const std::string body(60000, 'x');
  {
    testing_support::SignalStorm storm(Storm());
    // The first sends fill both ends' buffers; the first that finds no room
    // gives up after the stall limit.
    bool sent = true;
    for (int i = 0; sent && i < 1000; ++i) {
      // The watch restarts before each send, so only the one send that stalls is timed against the
      // 200 ms limit.
      storm.RestartWatch();
      sent = link->Send(appclient::FrameKind::kData, 1, body);
    }
    EXPECT_FALSE(sent);
    EXPECT_EQ(storm.LateOrEarly(200), "");
  }
  EXPECT_NE(LastError().find("error 10060"), std::string::npos) << LastError();
  close(peer);
}

INSTANTIATE_TEST_SUITE_P(RestartOrNot, LinkUnderSignals, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           // Names the two instances by whether SA_RESTART is set.
                           return info.param ? "SaRestart" : "NoRestart";
                         });

TEST_F(AppClient, LogFileGetsOneLinePerEvent) {
  testing_support::TempDir dir;
  std::string file = (dir / "client.log").string();
  // Logging goes to a file in a temporary directory; the name is reset to null before the file is
  // read.
  App_SetLogFileName(file.data());
  int index = Connect();
  App_Close(index, nullptr);
  App_SetLogFileName(nullptr);
  std::string log = testing_support::TempDir::ReadFile(file);
  // The log must hold one line for the connect and one for the close, each naming the index.
  EXPECT_NE(log.find("index " + std::to_string(index) + " ok\n"), std::string::npos) << log;
  EXPECT_NE(log.find("close index " + std::to_string(index) + "\n"), std::string::npos) << log;
}

}  // namespace
