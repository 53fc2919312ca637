/*
 * Tests opening, reopening and closing connections against the scripted fake router, both directly
 * and through a SOCKS5 test proxy. Each case starts from the SessionTest fixture and checks
 * results through the exported Vexa calls and by reading State() under GlobalMutex(). ActionAtWait
 * hooks the library's socket waits, so a close, an exit or a signal can be placed at an exact wait
 * of a connect or read, on the library's own thread. TearDown resets the proxy settings so a proxy
 * chosen by one case does not route the next.
 */
#include "connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/thread/locks.hpp>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "handshake.h"
#include "session_fixture.h"
#include "socket.h"
#include "state.h"
#include "testing/raw_frame_peer.h"
#include "testing/socks5_proxy.h"

namespace vexa {
namespace {

using testing_support::RouterFrame;
using testing_support::Socks5Proxy;

// A loopback port with nothing listening on it.
int RefusingPort() {
  // Binding to port 0 lets the kernel choose a free loopback port, and getsockname reads it back.
  // Closing the socket then leaves that port with no listener, so a connect to it is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  // sin_port is held in network byte order, so ntohs turns it into a host number.
  return ntohs(address.sin_port);
}

// Reads the library's connection count under the global mutex, as every read of State() in these
// tests does.
int ConnectionCount() {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  return State().connection_count;
}

class ConnectTest : public SessionTest {
 protected:
  // The base teardown runs first. The proxy is then reset to default ProxySettings so later tests
  // connect directly.
  void TearDown() override {
    SessionTest::TearDown();
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    State().proxy = ProxySettings{};
  }
  // Points the library at the given test proxy with fixed credentials. A failed ASSERT here marks
  // the test failed and returns from this helper only.
  void UseProxy(const Socks5Proxy& proxy) {
    ASSERT_EQ(VexaSetProxy(3, "127.0.0.1", proxy.port(), "user", "secret", &code_, text_), 1);
  }
  // Copies the record under the global mutex and returns its function list, or an empty list when
  // the record holds none. An unknown id also fails the test through EXPECT_TRUE.
  std::vector<int32_t> Functions(int id) {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ConnectionRecord record;
    EXPECT_TRUE(State().connections.FindRecord(id, &record));
    return record.functions ? *record.functions : std::vector<int32_t>{};
  }
};

// Runs `action` on the library's thread at its n-th socket wait (1 first),
// then lets the wait go on for real.
class ActionAtWait : public WaitObserver {
 public:
  // n counts from 1, so ActionAtWait(1, ...) fires at the first wait.
  ActionAtWait(int n, std::function<void()> action) : n_(n), action_(std::move(action)) {}
  // seen_ is atomic because waits run on library threads. The action runs once, at the wait whose
  // count equals n_, and returning false lets that wait go on normally.
  bool BeforeWait(int, int64_t) override {
    if (++seen_ == n_) action_();
    return false;
  }

 private:
  const int n_;
  std::function<void()> action_;
  std::atomic<int> seen_{0};
};

// A data handler that accepts but offers zero bytes. It returns 1, so certification goes on past
// the data step.
int NoteCertifyData(void*, int* length) {
  *length = 0;
  return 1;
}

// The first connection is closed with exit requested while the second is still in its key exchange
// wait. The opening in progress must keep the library initialised, leaving one counted connection
// that answers a ping.
TEST_F(ConnectTest, AnOpeningKeepsTheLibraryAliveWhenTheLastConnectionClosesWithExit) {
  const int first = Connect();
  // The close comes while the second connection waits for its key exchange.
  ActionAtWait close_first(1, [first] { VexaClose(first, 1); });
  SetWaitObserver(&close_first);
  const int second = Connect();
  SetWaitObserver(nullptr);
  EXPECT_TRUE(IsInitialised());
  EXPECT_EQ(ConnectionCount(), 1);
  EXPECT_EQ(VexaPing(second, &code_, text_), 1);
}

TEST_F(ConnectTest, AConnectionOpenedAcrossAnExitIsNotStored) {
  // Certification adds a wait after the key exchange (the second wait: the
  // key exchange's header and body come in one read): the exit comes there.
  VexaSetCertifyHandle(1, NoteCertifyData);
  testing_support::SessionScript script;
  script.flags = kFlagCertification;
  router_.SetScript(script);
  // Exit is requested at the second wait, after the key exchange. The connect must then fail with
  // -112, store no record, bring openings back to zero and let the router see its socket closed.
  ActionAtWait exit_at_verdict(2, [] { VexaExit(); });
  SetWaitObserver(&exit_at_verdict);
  EXPECT_EQ(VexaConnect("127.0.0.1", router_.port(), &code_, text_, -1), -1);
  SetWaitObserver(nullptr);
  ExpectError(-112, "未初始化");
  EXPECT_FALSE(IsInitialised());
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    EXPECT_EQ(State().connections.size(), 0u);
    EXPECT_EQ(State().openings, 0);
  }
  VexaSetCertifyHandle(1, nullptr);
  // The connection was let go: the router sees it closed.
  auto connection = router_.WaitConnection(0);
  ASSERT_TRUE(connection);
  EXPECT_TRUE(connection->WaitClosed());
}

TEST_F(ConnectTest, ADeletedHandlesMutexesAreNotGivenAwayWhileAReaderHoldsThem) {
  // A 3000 ms slice keeps the reader inside one wait for longer than the 2000 ms the new connect
  // is given, so a connect that had to wait for that slice would time out.
  Timings().wait_slice_ms = 3000;
  const int deleted = Connect();
  auto deleted_connection = router_.WaitConnection(0);
  std::promise<void> reading;
  // The promise is fulfilled at the reader's first wait, so the handle is deleted only once the
  // reader is blocked in it.
  ActionAtWait note_wait(1, [&reading] { reading.set_value(); });
  SetWaitObserver(&note_wait);
  auto reader = std::async(std::launch::async, [deleted] {
    char buffer[16];
    int length = 0;
    int code = 0;
    char text[300];
    return VexaReadMessage(buffer, sizeof buffer, &length, deleted, nullptr, &code, text, -1);
  });
  reading.get_future().wait();
  SetWaitObserver(nullptr);
  ASSERT_EQ(VexaDelHandle(deleted), 1);

  // A new connection must not wait for that reader's slice to end.
  auto next = std::async(std::launch::async, [this] {
    const int id = Connect();
    auto connection = router_.WaitConnection(1);
    if (id <= 0 || !connection || !connection->WaitType(39)) return 0;
    testing_support::RawHeader data;
    data.type = 10;
    connection->Send(data, "news");
    char buffer[16];
    int length = 0;
    int code = 0;
    char text[300];
    return VexaReadMessage(buffer, sizeof buffer, &length, id, nullptr, &code, text, 1000);
  });
  // The status is taken before the deleted connection gets data. A connect that depended on the
  // reader's slice ending would therefore show as a timeout here.
  const auto status = next.wait_for(std::chrono::milliseconds(2000));
  testing_support::RawHeader data;
  data.type = 10;
  // Data on the deleted connection wakes the reader, so reader.wait() returns.
  deleted_connection->Send(data, "wake");
  reader.wait();
  ASSERT_EQ(status, std::future_status::ready);
  EXPECT_EQ(next.get(), 1);
}

TEST_F(ConnectTest, RefusedConnectIsTriedFiveTimesAndLeavesNothing) {
  size_t free_mutexes;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    free_mutexes = State().free_mutexes.size();
  }
  // Counters are reset so connect_calls counts only this connect, which must try five times before
  // giving up.
  ResetSocketCounters();
  EXPECT_EQ(VexaConnect("127.0.0.1", RefusingPort(), &code_, text_, -1), -1);
  ExpectError(-103, "通讯错误:10061");
  EXPECT_EQ(GetSocketCounters().connect_calls, 5);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  EXPECT_EQ(State().connections.size(), 0u);
  EXPECT_EQ(State().connection_count, 0);
  // On failure the new record's mutex pair returns to the pool. The pool ends two above its size
  // before the connect.
  EXPECT_EQ(State().free_mutexes.size(), free_mutexes + 2);  // the new record's pair came back
}

// The record keeps the dial target, long framing, encryption on, a positive serial and an open
// socket. The next Connect gets id + 1, and the count rises to 2.
TEST_F(ConnectTest, ConnectFillsTheRecord) {
  int id = Connect();
  ConnectionRecord record;
  ASSERT_TRUE(CopyRecord(id, &record));
  EXPECT_STREQ(record.host, "127.0.0.1");
  EXPECT_EQ(record.port, router_.port());
  EXPECT_EQ(record.framing, kFramingLong);
  EXPECT_EQ(record.encryption_on, 1);
  EXPECT_GT(record.serial, 0);
  EXPECT_GE(record.fd(), 0);
  EXPECT_EQ(ConnectionCount(), 1);
  EXPECT_EQ(Connect(), id + 1);
  EXPECT_EQ(ConnectionCount(), 2);
}

TEST_F(ConnectTest, ConnectIntoAnExistingHandleReplacesItsSocket) {
  // VexaNewHandle reserves an id without a socket. Connecting into it returns the same id, and a
  // second connect into it closes the router's first connection before opening another.
  int id = VexaNewHandle();
  EXPECT_EQ(Connect(id), id);
  auto first = router_.WaitConnection(0);
  ASSERT_TRUE(first->WaitType(39));
  // Opening the same handle again closes the connection it had.
  EXPECT_EQ(Connect(id), id);
  EXPECT_TRUE(first->WaitClosed());
  auto second = router_.WaitConnection(1);
  ASSERT_TRUE(second && second->WaitType(39));
}

TEST_F(ConnectTest, Socks5ByAddressAndByName) {
  struct Case {
    const char* host;
    uint8_t bound_type;  // the proxy's reply is as long as its address type says
    std::string request;
  };
  // The port is split high byte first. Port 0x1F90, for example, gives the bytes 0x1F then 0x90.
  const uint16_t port = static_cast<uint16_t>(router_.port());
  std::string port_bytes{static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)};
  // The third case repeats the first request, but the proxy answers with bound address type 4. Its
  // longer reply must still be read in full.
  const Case cases[] = {
      {"127.0.0.1", 1, std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) + port_bytes},
      {"localhost", 3, std::string("\x05\x01\x00\x03\x09localhost", 14) + port_bytes},
      {"127.0.0.1", 4, std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) + port_bytes},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].host);
    // A fresh proxy per case forwards to the router. WaitConnection(i) then expects the router's
    // i-th accepted connection, one per case.
    Socks5Proxy proxy(router_.port());
    proxy.SetBoundAddressType(cases[i].bound_type);
    UseProxy(proxy);
    int id = VexaConnect(cases[i].host, router_.port(), &code_, text_, -1);
    EXPECT_GT(id, 0) << platform::GbkToUtf8(text_);
    EXPECT_EQ(proxy.WaitGreeting(), std::string("\x05\x03\x00\x01\x02", 5));
    auto request = proxy.WaitRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(testing_support::Hex(request->bytes), testing_support::Hex(cases[i].request));
    // The whole handshake ran through the proxy.
    auto connection = router_.WaitConnection(i);
    ASSERT_TRUE(connection && connection->WaitType(39));
    VexaClose(id, 0);
  }
}

// The proxy picks method 2, or replies with code 5, or is asked for a 256-character host. Each
// case must fail with the same proxy-link error, and none may leave a connection counted.
TEST_F(ConnectTest, Socks5Failures) {
  struct Case {
    const char* name;
    uint8_t method;
    uint8_t reply;
    std::string host;
  };
  const Case cases[] = {
      {"user-and-password method", 2, 0, "127.0.0.1"},
      {"request refused", 0, 5, "127.0.0.1"},
      {"name longer than 255", 0, 0, std::string(256, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Socks5Proxy proxy(router_.port());
    proxy.SetMethod(c.method);
    proxy.SetReplyCode(c.reply);
    UseProxy(proxy);
    EXPECT_EQ(VexaConnect(c.host.c_str(), router_.port(), &code_, text_, -1), -1);
    ExpectError(-103, "建立代理链路失败");
  }
  EXPECT_EQ(ConnectionCount(), 0);
}

// The silent peer accepts but never answers. With body_wait_ms at 100, the connect fails with the
// proxy-link error instead of blocking.
TEST_F(ConnectTest, SilentProxyIsGivenUpAfterTheBodyWait) {
  Timings().body_wait_ms = 100;
  testing_support::RawFramePeer silent;  // accepts and never answers
  ASSERT_EQ(VexaSetProxy(3, "127.0.0.1", silent.port(), "", "", &code_, text_), 1);
  EXPECT_EQ(VexaConnect("127.0.0.1", router_.port(), &code_, text_, -1), -1);
  ExpectError(-103, "建立代理链路失败");
}

// A refused proxy port gives a different error text than a proxy failing mid-handshake. Type 4 is
// then refused with -111, and the type 3 settings stored before stay as they were.
TEST_F(ConnectTest, UnreachableProxyAndUnsupportedType) {
  ASSERT_EQ(VexaSetProxy(3, "127.0.0.1", RefusingPort(), nullptr, nullptr, &code_, text_), 1);
  EXPECT_EQ(VexaConnect("127.0.0.1", router_.port(), &code_, text_, -1), -1);
  ExpectError(-103, "连接代理服务器失败:10061");

  ProxySettings before;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    before = State().proxy;
  }
  EXPECT_EQ(VexaSetProxy(4, "10.0.0.1", 1080, "u", "p", &code_, text_), 0);
  ExpectError(-111, "不支持的代理类型");
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  EXPECT_EQ(State().proxy.type, 3);
  EXPECT_EQ(State().proxy.host, before.host);
  EXPECT_EQ(State().proxy.port, before.port);
}

// Six connects get ids 1 to 6. Closing id 5 with exit requested keeps the library initialised,
// since five remain. The router's fifth connection (index 4) closes, the sixth (index 5) stays
// open for 50 ms, and id 5 is the next one handed out.
TEST_F(ConnectTest, CloseOneLeavesTheLibraryRunning) {
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(Connect(), i);
  VexaClose(5, 1);
  EXPECT_TRUE(IsInitialised());
  EXPECT_EQ(ConnectionCount(), 5);
  EXPECT_TRUE(router_.WaitConnection(4)->WaitClosed());
  EXPECT_FALSE(router_.WaitConnection(5)->WaitClosed(50));
  EXPECT_FALSE(CopyRecord(5, nullptr));
  EXPECT_TRUE(CopyRecord(6, nullptr));
  // The closed id is handed out again first.
  EXPECT_EQ(Connect(), 5);
}

// Id -1 closes every connection. With exit flag 1 the library ends; with 0, in the next test, it
// stays initialised with a count of zero.
TEST_F(ConnectTest, CloseAllWithExitEndsTheLibrary) {
  Connect();
  Connect();
  VexaClose(-1, 1);
  EXPECT_FALSE(IsInitialised());
  EXPECT_EQ(ConnectionCount(), 0);
}

TEST_F(ConnectTest, CloseAllWithoutExitKeepsTheLibrary) {
  Connect();
  VexaClose(-1, 0);
  EXPECT_TRUE(IsInitialised());
  EXPECT_EQ(ConnectionCount(), 0);
}

// Functions 7, 3 and 9 are announced as type 5 frames, and waiting for the frame carrying 9 means
// all three were sent. After the reconnect, the new connection must show frames 1, 39 and the
// three announcements in their first order, and the stored list keeps that order.
TEST_F(ConnectTest, ReconnectAnnouncesFunctionsAgainInOrder) {
  int id = Connect();
  for (int number : {7, 3, 9}) ASSERT_EQ(VexaAddFunction(number, &code_, text_, id), 1);
  auto first = router_.WaitConnection(0);
  ASSERT_TRUE(
      first->WaitFrame([](const RouterFrame& f) { return f.type() == 5 && f.Word(0) == 9; }));

  ASSERT_EQ(VexaReConnect(id, &code_, text_), 1);
  EXPECT_TRUE(first->WaitClosed());
  auto second = router_.WaitConnection(1);
  ASSERT_TRUE(second);
  ASSERT_TRUE(
      second->WaitFrame([](const RouterFrame& f) { return f.type() == 5 && f.Word(0) == 9; }));
  std::vector<int32_t> announced;
  std::vector<uint16_t> types;
  for (const RouterFrame& f : second->Frames()) {
    types.push_back(f.type());
    if (f.type() == 5) announced.push_back(f.Word(0));
  }
  EXPECT_EQ(types, (std::vector<uint16_t>{1, 39, 5, 5, 5}));
  EXPECT_EQ(announced, (std::vector<int32_t>{7, 3, 9}));
  EXPECT_EQ(Functions(id), (std::vector<int32_t>{7, 3, 9}));
  // The hello carried the address the handle had.
  EXPECT_EQ(second->Frames()[0].header.source[0], 11u);
}

// The stored port is swapped for a refusing one, so the reconnect fails. The handle keeps its
// record and its function list but has fd -1. An id five above is unknown, and its error text ends
// with that id.
TEST_F(ConnectTest, FailedReconnectLeavesTheHandleWithoutSocket) {
  int id = Connect();
  ASSERT_EQ(VexaAddFunction(4, &code_, text_, id), 1);
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ConnectionRecord record;
    State().connections.FindRecord(id, &record);
    record.port = RefusingPort();
    State().connections.StoreRecord(record);
  }
  EXPECT_EQ(VexaReConnect(id, &code_, text_), 0);
  ExpectError(-103, "通讯错误:10061");
  ConnectionRecord record;
  ASSERT_TRUE(CopyRecord(id, &record));
  EXPECT_EQ(record.fd(), -1);
  EXPECT_EQ(Functions(id), (std::vector<int32_t>{4}));
  EXPECT_EQ(VexaReConnect(id + 5, &code_, text_), 0);
  ExpectError(-109, "无效的ID:" + std::to_string(id + 5));
}

// Certification data handler that offers a few bytes.
int OfferCertificate(void* body, int* length) {
  // Copies 4 bytes into the body buffer and reports length 4.
  std::memcpy(body, "cert", 4);
  *length = 4;
  return 1;
}

// The router holds its verdict back, so the opener waits after sending its type 41 data. Closing
// the handle there, then sending the type 43 frame, must fail the connect with -103. The record
// and count are gone, and the id was freed only once: the next two handles get id and id + 1.
TEST_F(ConnectTest, HandleClosedWhileItIsOpenedStaysClosed) {
  VexaSetCertifyHandle(1, OfferCertificate);
  testing_support::SessionScript script;
  script.flags = 2;  // certification: the verdict waits until the test sends it
  script.verdict = testing_support::Verdict::kSilence;
  router_.SetScript(script);
  const int id = VexaNewHandle();
  int result = 0, code = 0;
  char text[300] = {};
  std::thread opener([&] { result = VexaConnect("127.0.0.1", router_.port(), &code, text, id); });
  auto connection = router_.WaitConnection(0);
  ASSERT_TRUE(connection && connection->WaitType(41));
  VexaClose(id, 0);
  testing_support::RawHeader verdict;
  verdict.type = 43;
  verdict.priority = 1;
  connection->Send(verdict);
  opener.join();
  VexaSetCertifyHandle(1, nullptr);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(code, -103);
  EXPECT_EQ(testing_support::Hex(text),
            testing_support::Hex(testing_support::Gbk("服务程序已断开")));
  EXPECT_FALSE(CopyRecord(id, nullptr));
  EXPECT_EQ(ConnectionCount(), 0);
  EXPECT_TRUE(connection->WaitClosed());
  // The id went back to the free queue once, and only once.
  EXPECT_EQ(VexaNewHandle(), id);
  EXPECT_EQ(VexaNewHandle(), id + 1);
}

// Without VexaInit, VexaReConnect returns 0 with code -112.
TEST(ConnectWithoutLibraryTest, ExportsCheckInitialisation) {
  int code = 0;
  char text[300] = {};
  EXPECT_EQ(VexaReConnect(1, &code, text), 0);
  EXPECT_EQ(code, -112);
  VexaClose(-1, 1);  // nothing to do, no crash
}

}  // namespace
}  // namespace vexa
