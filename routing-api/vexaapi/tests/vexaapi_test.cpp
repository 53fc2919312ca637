// The simple routing API against the real routing core and a scripted routing
// server on loopback: what each export sends, what it hands back, and the
// last error each calling thread keeps.
#include "vexaapi.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "error_registry.h"
#include "settings.h"
#include "state.h"
#include "testing/fake_router.h"
#include "testing/gbk.h"
#include "testing/refused_port.h"

namespace {

using testing_support::FakeRouter;
using testing_support::Gbk;
using testing_support::RawHeader;
using testing_support::RefusedPort;
using testing_support::RouterConnection;

// Frame types the fake router reports: data frames are type 10, covering both VEXASend replies and
// the data the router sends in; posts are type 11.
constexpr uint16_t kData = 10;
constexpr uint16_t kPosted = 11;

// The buffer is filled with '#' and ended with a NUL, so when the thread has no error kept the
// result is 299 '#' characters rather than an empty string or stray stack bytes.
std::string LastErrorText() {
  char text[VEXAAPI_TEXT_SIZE];
  std::memset(text, '#', sizeof text);
  text[sizeof text - 1] = '\0';
  EXPECT_EQ(VEXAGetLastError(0, text, 0), 1);
  return text;
}

// Runs `action` once, when the library first begins to wait for its socket,
// and then lets the wait go on for real.
class SendOnFirstWait : public vexa::WaitObserver {
 public:
  explicit SendOnFirstWait(std::function<void()> action) : action_(std::move(action)) {}
  // seen_.exchange makes the action run on the first wait only, even if later waits or other
  // threads reach here; returning false lets the real wait proceed.
  bool BeforeWait(int, int64_t timeout_ms) override {
    if (!seen_.exchange(true)) {
      first_timeout_ms_ = timeout_ms;
      action_();
    }
    return false;
  }
  int64_t first_timeout_ms() const { return first_timeout_ms_; }

 private:
  std::function<void()> action_;
  std::atomic<bool> seen_{false};
  std::atomic<int64_t> first_timeout_ms_{0};
};

// The code is not exported, so it is read straight from the registry; 0 stands for no record.
int LastErrorCode() {
  auto record = vexaapi::Registry().Find(vexaapi::CurrentThreadId());
  return record ? record->code : 0;
}

class VexaApiTest : public ::testing::Test {
 protected:
  // Removes the pause VexaExit makes before closing connections, so the TearDown below does not
  // cost two seconds per test.
  void SetUp() override { vexa::Timings().exit_wait_ms = 0; }
  // Each test therefore starts with the library stopped, which the not-initialised cases rely on.
  void TearDown() override { VEXAUninitialize(); }

  // Connects to the router and returns the handle with the router's side.
  int Connect(std::shared_ptr<RouterConnection>* side) {
    int handle = VEXAConnect("127.0.0.1", router_.port(), 0);
    EXPECT_GT(handle, 0) << LastErrorText();
    *side = router_.WaitConnection(0);
    EXPECT_TRUE(*side);
    return handle;
  }

  // Only the first five source words are filled. A later reply on that handle goes back to exactly
  // these words at this priority.
  static RawHeader DataFrom(std::initializer_list<uint32_t> source, int32_t priority) {
    RawHeader header;
    header.type = kData;
    header.priority = priority;
    std::copy(source.begin(), source.end(), header.source);
    return header;
  }

  FakeRouter router_;
};

TEST_F(VexaApiTest, RefusedConnectKeepsItsTextForTheCallingThreadOnly) {
  RefusedPort refused;
  EXPECT_EQ(VEXAConnect("127.0.0.1", refused.port(), 0), 0);
  EXPECT_EQ(LastErrorText(), Gbk("通讯错误:10061"));
  EXPECT_EQ(LastErrorCode(), -103);

  std::thread other([] {
    char text[VEXAAPI_TEXT_SIZE] = "mine";
    EXPECT_EQ(VEXAGetLastError(0, text, 0), 1);
    EXPECT_STREQ(text, "mine");  // no error of its own: untouched
    // The refused connect started the library, so an unknown handle fails with the invalid-ID
    // text, not the not-initialised one.
    EXPECT_EQ(VEXACheckNetState(42, 0), 0);
    EXPECT_EQ(LastErrorText(), Gbk("无效的ID:42"));
  });
  other.join();
  // The worker's failure went into its own record, so the main thread's text is unchanged.
  EXPECT_EQ(LastErrorText(), Gbk("通讯错误:10061"));
  EXPECT_EQ(VEXAGetLastError(0, nullptr, 0), 1);  // a null buffer is ignored
}

TEST_F(VexaApiTest, SecondFailureReplacesCodeAndTextAndSuccessKeepsThem) {
  EXPECT_EQ(VEXACheckNetState(3, 0), 0);  // before initialising
  EXPECT_EQ(LastErrorText(), Gbk("未初始化"));
  EXPECT_EQ(LastErrorCode(), -112);

  ASSERT_EQ(VEXAInitialize(), 1);
  EXPECT_EQ(LastErrorText(), Gbk("未初始化"));  // success does not clear

  char buffer[16];
  EXPECT_EQ(VEXAReceive(7, buffer, sizeof buffer, -5), -1);
  EXPECT_EQ(LastErrorText(), Gbk("无效的ID:7"));
  EXPECT_EQ(LastErrorCode(), -109);
}

TEST_F(VexaApiTest, PostCarriesDestinationFunctionAndPriority) {
  std::shared_ptr<RouterConnection> side;
  int handle = Connect(&side);
  // The post path uses kPostHook and kNoReplyWait, hence hook 0 and reply_wanted 0 below.
  ASSERT_EQ(VEXASend(handle, 0xFEDC, 0x8001, "hello", 5, 3, 0), 1) << LastErrorText();
  auto frame = side->WaitType(kPosted);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->body, "hello");
  EXPECT_EQ(frame->header.priority, 3);
  EXPECT_EQ(frame->header.dest[0], 0xFEDCu);
  EXPECT_EQ(frame->header.func_no, 0x8001);
  EXPECT_EQ(frame->header.hook, 0);
  EXPECT_EQ(frame->header.reply_wanted, 0);

  // Post checks the priority; handle 0 means the lowest open handle.
  EXPECT_EQ(VEXASend(handle, 1, 2, "x", 1, 0, 0), 0);
  EXPECT_EQ(LastErrorText(), Gbk("优先级错误"));
  // Priority 6 is outside 1 to 5; handle 0 resolves to the one open connection, so the priority
  // check is what fails (-108).
  EXPECT_EQ(VEXASend(0, 1, 2, "x", 1, 6, 0), 0);
  EXPECT_EQ(LastErrorCode(), -108);
  // 8117 is one byte over the 8116-byte body limit.
  EXPECT_EQ(VEXASend(handle, 1, 2, "x", 8117, 3, 0), 0);
  EXPECT_EQ(LastErrorText(), Gbk("数据包太大"));
}

TEST_F(VexaApiTest, ReplyBeforeAnyReadGoesToAnAllZeroAddressAtPriorityZero) {
  std::shared_ptr<RouterConnection> side;
  int handle = Connect(&side);
  // DestNo, FuncNo and priority are not used on the reply path.
  ASSERT_EQ(VEXASend(handle, 9, 9, "early", 5, 5, 1), 1) << LastErrorText();
  auto frame = side->WaitType(kData);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->body, "early");
  // No message has been read yet, so the reply uses the zeroed address: priority 0 and all-zero
  // words. Hook -1 comes from kReplyHook.
  EXPECT_EQ(frame->header.priority, 0);
  for (uint32_t word : frame->header.dest) EXPECT_EQ(word, 0u);
  EXPECT_EQ(frame->header.func_no, 0);
  EXPECT_EQ(frame->header.hook, -1);
  EXPECT_EQ(frame->header.reply_wanted, 0);
}

TEST_F(VexaApiTest, ReplyAfterReadGoesToTheSenderAtItsPriority) {
  std::shared_ptr<RouterConnection> side;
  int handle = Connect(&side);
  // Source words 21 to 25 at priority 4 are what the reply below must carry back.
  side->Send(DataFrom({21, 22, 23, 24, 25}, 4), "ask");
  char buffer[64];
  ASSERT_EQ(VEXAReceive(handle, buffer, sizeof buffer, 1000), 3) << LastErrorText();
  EXPECT_EQ(std::string(buffer, 3), "ask");

  ASSERT_EQ(VEXASend(handle, 0, 0, "answer", 6, 1, 1), 1) << LastErrorText();
  auto frame = side->WaitType(kData);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->body, "answer");
  EXPECT_EQ(frame->header.priority, 4);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(frame->header.dest[i], 21u + i);
}

TEST_F(VexaApiTest, ReplyOnAnUnknownHandleFailsBeforeSending) {
  ASSERT_EQ(VEXAInitialize(), 1);
  EXPECT_EQ(VEXASend(99, 0, 0, "x", 1, 1, 1), 0);
  EXPECT_EQ(LastErrorText(), Gbk("无效的ID:99"));
}

TEST_F(VexaApiTest, ReceiveTimeOutZeroWaitsWhileNegativeGivesUpAtOnce) {
  std::shared_ptr<RouterConnection> side;
  int handle = Connect(&side);
  char buffer[64];
  // A negative timeout other than -1 polls once, so with nothing sent this fails with code 100.
  EXPECT_EQ(VEXAReceive(handle, buffer, sizeof buffer, -5), -1);
  EXPECT_EQ(LastErrorText(), Gbk("等待数据超时"));
  EXPECT_EQ(LastErrorCode(), 100);

  // Passed on as it is, 0 would also time out at once; it must wait instead.
  // The data is sent only once the receive has begun to wait.
  SendOnFirstWait late([&] { side->Send(DataFrom({1, 2, 3, 4, 5}, 2), "late"); });
  vexa::SetWaitObserver(&late);
  // The export turns 0 into kWaitWithoutLimit. The observer sees that non-zero timeout, and the
  // late frame is then read.
  EXPECT_EQ(VEXAReceive(handle, buffer, sizeof buffer, 0), 4) << LastErrorText();
  vexa::SetWaitObserver(nullptr);
  EXPECT_NE(late.first_timeout_ms(), 0);
  EXPECT_EQ(std::string(buffer, 4), "late");
}

TEST_F(VexaApiTest, PlainBodyNeedsCapacityAboveItsLength) {
  std::shared_ptr<RouterConnection> side;
  int handle = Connect(&side);
  struct Case {
    int capacity;
    int result;
  };
  // A 5-byte body needs capacity 6. With capacity 5 the message is consumed and reported as -104,
  // so each case sends its own frame.
  for (Case c : {Case{5, -1}, Case{6, 5}}) {
    side->Send(DataFrom({1, 2, 3, 4, 5}, 1), "12345");
    char buffer[8] = {};
    EXPECT_EQ(VEXAReceive(handle, buffer, c.capacity, 1000), c.result) << c.capacity;
  }
  // The second case succeeded and left the first case's error in place.
  EXPECT_EQ(LastErrorText(), Gbk("接收缓冲区不足"));  // from the first case
  EXPECT_EQ(LastErrorCode(), -104);
}

TEST_F(VexaApiTest, CheckDataArrivedPollsAndCheckNetStateReflectsTheHandle) {
  std::shared_ptr<RouterConnection> side;
  int handle = Connect(&side);
  // Nothing has arrived, and the check does not wait.
  EXPECT_EQ(VEXACheckDataArrived(handle, 0), 0);
  EXPECT_EQ(LastErrorText(), Gbk("等待消息超时"));
  EXPECT_EQ(VEXACheckNetState(handle, 0), 1);

  side->Send(DataFrom({1, 2, 3, 4, 5}, 1), "ping");
  // The check only polls: look once the frame is there to be read.
  vexa::ConnectionRecord record;
  ASSERT_TRUE(vexa::CopyRecord(handle, &record));
  pollfd readable{record.fd(), POLLIN, 0};
  // Waits up to five seconds on the connection's own socket, so the single non-waiting check below
  // finds the frame already there.
  ASSERT_EQ(::poll(&readable, 1, 5000), 1);
  EXPECT_EQ(VEXACheckDataArrived(handle, 0), 1);

  // Unlike a post, the check gives handle 0 no special meaning.
  EXPECT_EQ(VEXACheckDataArrived(0, 0), 0);
  EXPECT_EQ(LastErrorText(), Gbk("无效的ID:0"));
}

TEST_F(VexaApiTest, CloseAndCloseSocketEndTheConnectionButNotTheLibrary) {
  for (auto close_export : {&VEXAClose, &VEXACloseSocket}) {
    int handle = VEXAConnect("127.0.0.1", router_.port(), 0);
    ASSERT_GT(handle, 0) << LastErrorText();
    // The router keeps earlier connections, so the newest one is at connection_count() - 1.
    auto side = router_.WaitConnection(router_.connection_count() - 1);
    ASSERT_TRUE(side);
    EXPECT_EQ(close_export(handle), 1);
    EXPECT_TRUE(side->WaitClosed());
    EXPECT_EQ(VEXACheckNetState(handle, 0), 0);
    // VexaClose is called with kCloseOnly, so the library stays started and the failure is the
    // invalid-ID one.
    EXPECT_EQ(LastErrorText(), Gbk("无效的ID:" + std::to_string(handle)));  // not "未初始化"
  }
}

TEST_F(VexaApiTest, ConnectUsesTheLowSixteenBitsOfThePort) {
  std::shared_ptr<RouterConnection> side;
  // The bits above 16 are dropped, so the connect reaches the router's own port.
  int handle = VEXAConnect("127.0.0.1", router_.port() | 0x70000, 0);
  EXPECT_GT(handle, 0) << LastErrorText();
  EXPECT_TRUE(router_.WaitConnection(0));
}

TEST_F(VexaApiTest, UninitializeClosesEveryConnection) {
  std::shared_ptr<RouterConnection> side;
  int handle = Connect(&side);
  EXPECT_EQ(VEXAUninitialize(), 1);
  EXPECT_TRUE(side->WaitClosed());
  EXPECT_EQ(VEXACheckNetState(handle, 0), 0);
  // After uninitialising, the library counts as not started again.
  EXPECT_EQ(LastErrorText(), Gbk("未初始化"));
}

TEST(VexaGetHostTest, ReturnsTheLowSixteenBitsOfTheThirdArgument) {
  struct Case {
    int port;
    int result;
  };
  // -1 has every bit set, so its low 16 bits are 0xFFFF.
  for (Case c : {Case{0x12345, 0x2345}, Case{-1, 0xFFFF}, Case{8001, 8001}}) {
    EXPECT_EQ(VEXAGetHost(1, 2, c.port, 4, 5), c.result) << c.port;
  }
}

TEST_F(VexaApiTest, RecordOfAThreadIsGoneOnceTheThreadEnds) {
  RefusedPort refused;
  EXPECT_EQ(VEXAConnect("127.0.0.1", refused.port(), 0), 0);  // the main thread's record
  uint32_t worker_id = 0;
  std::thread worker([&] {
    worker_id = vexaapi::CurrentThreadId();
    EXPECT_EQ(VEXACheckNetState(5, 0), 0);
    EXPECT_EQ(LastErrorText(), Gbk("无效的ID:5"));
  });
  worker.join();
  EXPECT_FALSE(vexaapi::Registry().Find(worker_id));
  // The main thread's record, possibly left over from earlier tests, is replaced rather than
  // added, so exactly one record remains.
  EXPECT_EQ(vexaapi::Registry().size(), 1u);
  EXPECT_EQ(LastErrorText(), Gbk("通讯错误:10061"));
}

}  // namespace
