// The receiver's exports, queues and last error, without its threads: records
// go in through the same queue calls the threads use.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "qnRecvPush.h"
#include "recvpush/last_error.h"
#include "recvpush/receiver.h"
#include "testing/gbk.h"
#include "testing/push_server.h"

namespace {

using testing_support::Gbk;

// The code starts at -12345, so a call that writes no code shows up. A null text pointer is passed
// to read the code alone.
int LastCode() {
  int code = -12345;
  RecvPush_GetLastError(&code, nullptr);
  return code;
}

std::string LastText() {
  char text[RECVPUSH_ERROR_TEXT_SIZE];
  // The code pointer is null here, so only the text is read.
  RecvPush_GetLastError(nullptr, text);
  return text;
}

// Puts n in the first four bytes in host order and leaves the rest zero. NumberOf reads it back,
// so queue order can be checked without the encoding that Record uses.
PushPack Numbered(uint32_t n) {
  PushPack pack{};
  std::memcpy(pack.bytes, &n, sizeof n);
  return pack;
}

uint32_t NumberOf(const void* pack) {
  uint32_t n;
  std::memcpy(&n, pack, sizeof n);
  return n;
}

// Adds records one at a time through the same push-queue call the threads use. ASSERT_TRUE inside
// this void helper returns only from the helper, not from the test.
void AddPushes(uint32_t from, uint32_t to) {
  for (uint32_t n = from; n <= to; ++n) {
    PushPack pack = Numbered(n);
    ASSERT_TRUE(recvpush::TheReceiver().pushes().Add(&pack));
  }
}

// Numbered records that are written only when taken, as the rows of a packet.
class NumberedSource : public recvpush::RecordSource {
 public:
  explicit NumberedSource(uint32_t first) : first_(first) {}
  // The queue asks for part `part` and gets record number first_ + part. Nothing is built until
  // the queue writes it.
  void Write(int part, unsigned char* out) const override {
    PushPack pack = Numbered(first_ + static_cast<uint32_t>(part));
    std::memcpy(out, pack.bytes, PUSHPACK_SIZE);
  }

 private:
  uint32_t first_;
};

// The same records added in one go from a source.
void AddPushesTogether(uint32_t from, uint32_t to) {
  // The source is shared, so the queue can keep it. Add(source, 0, count) writes parts 0 to
  // count-1 and must report all of them added.
  auto source = std::make_shared<NumberedSource>(from);
  int count = static_cast<int>(to - from + 1);
  ASSERT_EQ(recvpush::TheReceiver().pushes().Add(source, 0, count), count);
}

// No window and both modes RECVPUSH_NO_NOTIFY, so the message numbers 0x401 and 0x402 are never
// posted.
int Init(int push_max = 100, int notice_max = 100) {
  return RecvPush_Initialize(1, nullptr, 0x401, 0x402, RECVPUSH_NO_NOTIFY, RECVPUSH_NO_NOTIFY,
                             push_max, notice_max);
}

TEST(RecvPushQueues, ReadChecksRunInOrderAndSetTheCode) {
  ASSERT_EQ(Init(), 0);
  PushPack pack;
  MsgPack msg;
  struct Case {
    const char* what;
    std::function<int()> call;
    int code;
  };
  // The case order matters. Size is checked before the null buffer (4708 with null gives 1015),
  // and null is checked before the time-out. Time-outs 50, 99 and -5 are refused with 1016, while
  // 100 is accepted.
  const Case cases[] = {
      {"push size 4708, null, 50", [&] { return RecvPush_RecvPushPack(nullptr, 4708, 50); }, 1015},
      {"push null buffer, 50", [&] { return RecvPush_RecvPushPack(nullptr, 4709, 50); }, 1018},
      {"push time-out 50", [&] { return RecvPush_RecvPushPack(&pack, 4709, 50); }, 1016},
      {"push time-out -5", [&] { return RecvPush_RecvPushPack(&pack, 4709, -5); }, 1016},
      {"message size 259", [&] { return RecvPush_RecvMsgPack(&msg, 259, 50); }, 1015},
      {"message null buffer", [&] { return RecvPush_RecvMsgPack(nullptr, 260, -1); }, 1018},
      {"message time-out 99", [&] { return RecvPush_RecvMsgPack(&msg, 260, 99); }, 1016},
      {"multi push size", [&] { return RecvPush_GetMultiPushPack(nullptr, 4708, 1); }, 1015},
      {"multi push null", [&] { return RecvPush_GetMultiPushPack(nullptr, 4709, 1); }, 1018},
      {"multi message size", [&] { return RecvPush_GetMultiMsgPack(nullptr, 259, 1); }, 1015},
      {"multi message null", [&] { return RecvPush_GetMultiMsgPack(nullptr, 260, 1); }, 1018},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), -1);
    EXPECT_EQ(LastCode(), c.code);
  }
  // A valid read on an empty queue returns 0 after its time-out and resets the code to 0 with its
  // matching text.
  EXPECT_EQ(RecvPush_RecvMsgPack(&msg, 260, 100), 0) << "an empty queue times out";
  EXPECT_EQ(LastCode(), 0);
  EXPECT_EQ(LastText(), Gbk("正确"));
}

TEST(RecvPushQueues, BeforeInitialisationReadsGiveNothingAndLengthsFail) {
  PushPack pack;
  // Time-out 0 waits without limit once the receiver is initialised. Before initialisation, the
  // read returns at once.
  EXPECT_EQ(RecvPush_RecvPushPack(&pack, 4709, 0), 0) << "must not block for ever";
  char buffer[MSGPACK_SIZE * 2];
  EXPECT_EQ(RecvPush_GetMultiMsgPack(buffer, sizeof buffer, 2), 0);
  // The two length calls fail with different codes: 1020 for the push queue and 1019 for the
  // message queue.
  EXPECT_EQ(RecvPush_GetPushQueLen(), -1);
  EXPECT_EQ(LastCode(), 1020);
  EXPECT_EQ(RecvPush_GetMsgQueLen(), -1);
  EXPECT_EQ(LastCode(), 1019);
  EXPECT_EQ(RecvPush_GetThrowPackCount(), 0);
  EXPECT_EQ(LastCode(), 1019) << "the count leaves the code alone";
}

TEST(RecvPushQueues, LifecycleCodesAndTheirOrder) {
  struct Case {
    const char* what;
    std::function<int()> call;
    int result;
    int code;
  };
  auto init = [](int push_mode, int notice_mode, int push_max, int notice_max) {
    return [=] {
      return RecvPush_Initialize(1, nullptr, 1, 2, push_mode, notice_mode, push_max, notice_max);
    };
  };
  // The cases run in order on one receiver, so each depends on the state the previous ones left.
  // When both are bad, the push mode is checked before the notice mode (3,0 gives the push code
  // 1013). The notice maximum is checked before the push maximum (-1,-1 gives 1024). Modes 1 and 2
  // are valid. Maxima run from 0 to INT_MAX - 1.
  const Case cases[] = {
      {"uninitialize first", RecvPush_Uninitialize, -1, 1004},
      {"stop first", RecvPush_Stop, -1, 1004},
      {"start first", [] { return RecvPush_Start("127.0.0.1", 1, 1); }, -1, 1004},
      {"both modes bad", init(3, 0, 8, 8), -1, 1013},
      {"notice mode bad", init(1, 0, 8, 8), -1, 1014},
      {"both maxima bad", init(1, 2, -1, -1), -1, 1024},
      {"push maximum negative", init(1, 2, -1, 8), -1, 1025},
      {"push maximum too large", init(1, 2, INT_MAX, 8), -1, 1025},
      {"notice maximum too large", init(1, 2, 8, INT_MAX), -1, 1024},
      {"largest maxima", init(1, 2, INT_MAX - 1, INT_MAX - 1), 0, 0},
      {"again", init(1, 2, 8, 8), -1, 1003},
      {"stop while not running", RecvPush_Stop, -1, 1006},
      {"uninitialize", RecvPush_Uninitialize, 0, 0},
      {"initialize again", init(2, 1, 0, 0), 0, 0},
      {"null host", [] { return RecvPush_Start(nullptr, 1, 1); }, -1, 1010},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(LastCode(), c.code);
  }
}

TEST(RecvPushQueues, StartThatCannotConnectLeavesTheReceiverInitialised) {
  testing_support::PushServer server;
  // The port of a listener that is then closed, so the connect is refused.
  uint16_t port = server.port();
  server.CloseListener();
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(RecvPush_Start("127.0.0.1", port, 5), -1);
  EXPECT_EQ(LastCode(), 1010);
  // Stop reports 1006 (not running) rather than 1004, which shows the failed Start kept the
  // initialisation.
  EXPECT_EQ(RecvPush_Stop(), -1);
  EXPECT_EQ(LastCode(), 1006);
  EXPECT_EQ(RecvPush_Uninitialize(), 0);
}

TEST(RecvPushQueues, ControlTypeCodes) {
  const int types[] = {5, 6};
  EXPECT_EQ(RecvPush_SetControlReqTypes(2, types), -1);
  EXPECT_EQ(LastCode(), 1004);
  ASSERT_EQ(Init(), 0);
  struct Case {
    int count;
    const int* types;
    int result;
    int code;
  };
  // The count must lie from 0 to 128. A null list is refused unless the count is 0, which is why
  // 128 with null fails after passing the range check. Refusals return -2, not -1.
  const Case cases[] = {
      {129, types, -2, 1022}, {-1, types, -2, 1022}, {2, nullptr, -2, 1022},
      {0, nullptr, 0, 0},     {2, types, 0, 0},      {128, nullptr, -2, 1022},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(RecvPush_SetControlReqTypes(c.count, c.types), c.result);
    EXPECT_EQ(LastCode(), c.code);
  }
}

TEST(RecvPushQueues, FullQueueDropsTheOldestQuarterAtLeastOne) {
  struct Case {
    int max;
    uint32_t added;
    uint32_t first_left;
    int length;
  };
  // 8: the ninth record removes two; 3: 3 / 4 is 0, so one; 0 holds one record.
  // Records added together (the rows of one packet) drop as many as single adds.
  const Case cases[] = {{8, 9, 3, 7}, {3, 4, 2, 3}, {0, 3, 3, 1}, {4, 12, 9, 4}};
  for (bool together : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.max << (together ? " together" : " one by one"));
      // Each case gets a fresh receiver with its maximum, and it is uninitialised at the end, so
      // no case sees another's records.
      ASSERT_EQ(Init(c.max), 0);
      if (together) {
        AddPushesTogether(1, c.added);
      } else {
        AddPushes(1, c.added);
      }
      EXPECT_EQ(RecvPush_GetPushQueLen(), c.length);
      PushPack pack;
      ASSERT_EQ(RecvPush_RecvPushPack(&pack, sizeof pack, 100), 1);
      EXPECT_EQ(NumberOf(&pack), c.first_left);
      ASSERT_EQ(RecvPush_Uninitialize(), 0);
    }
  }
}

TEST(RecvPushQueues, BatchReadsCopyWhatFitsInOrder) {
  ASSERT_EQ(Init(), 0);
  AddPushes(1, 5);
  std::vector<char> buffer(10000);
  // With 10000 bytes, two records fit and the 5 asked for are cut to 2. Counts of 0 or below copy
  // nothing and return 0.
  EXPECT_EQ(RecvPush_GetMultiPushPack(buffer.data(), 10000, 5), 2) << "10000 bytes hold two";
  EXPECT_EQ(NumberOf(buffer.data()), 1u);
  EXPECT_EQ(NumberOf(buffer.data() + PUSHPACK_SIZE), 2u);
  EXPECT_EQ(RecvPush_GetMultiPushPack(buffer.data(), 10000, 0), 0);
  EXPECT_EQ(RecvPush_GetMultiPushPack(buffer.data(), 10000, -3), 0);
  std::vector<char> big(PUSHPACK_SIZE * 5);
  // There is room for five and nine are asked for, but only records 3 to 5 remain. The third slot
  // holds 5, so the order is kept.
  EXPECT_EQ(RecvPush_GetMultiPushPack(big.data(), static_cast<unsigned>(big.size()), 9), 3);
  EXPECT_EQ(NumberOf(big.data() + 2 * PUSHPACK_SIZE), 5u);
  EXPECT_EQ(RecvPush_GetPushQueLen(), 0);

  for (int i = 0; i < 3; ++i) {
    MsgPack msg{};
    msg.type = i;
    ASSERT_TRUE(recvpush::TheReceiver().messages().Add(&msg));
  }
  char msgs[520];
  // 520 bytes hold two messages of 260, so one of the three stays queued.
  EXPECT_EQ(RecvPush_GetMultiMsgPack(msgs, sizeof msgs, 5), 2);
  EXPECT_EQ(RecvPush_GetMsgQueLen(), 1);
}

// After Stop, records already queued still come out in order. Once the queue is empty, a read
// returns -1 with 1017 at once, instead of waiting its 10 s.
TEST(RecvPushQueues, AfterStopQueuedRecordsComeOutThenTheStopSignal) {
  testing_support::PushServer server;
  ASSERT_EQ(Init(), 0);
  ASSERT_EQ(RecvPush_Start("127.0.0.1", server.port(), 9), 0);
  ASSERT_EQ(RecvPush_Stop(), 0);
  // Drop the threads' own start and exit messages; then queue three records.
  char msgs[MSGPACK_SIZE * 8];
  // The threads' start and exit messages are drained first, so the message read below finds an
  // empty queue and reports the stop.
  RecvPush_GetMultiMsgPack(msgs, sizeof msgs, 8);
  AddPushes(1, 3);
  PushPack pack;
  for (uint32_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(RecvPush_RecvPushPack(&pack, sizeof pack, 10000), 1);
    EXPECT_EQ(NumberOf(&pack), n);
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RecvPush_RecvPushPack(&pack, sizeof pack, 10000), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(LastCode(), 1017);
  MsgPack msg;
  // Time-out 0 would wait without limit, so -1 here shows the stop also wakes the message queue.
  EXPECT_EQ(RecvPush_RecvMsgPack(&msg, sizeof msg, 0), -1) << "the message queue stops too";
  EXPECT_EQ(LastCode(), 1017);
  EXPECT_EQ(RecvPush_Uninitialize(), 0);
}

TEST(RecvPushQueues, BlockedReadersWakeForARecordAndForUninitialize) {
  ASSERT_EQ(Init(), 0);
  int result = -7;
  uint32_t got = 0;
  std::thread reader([&] {
    PushPack pack;
    // Time-out 0 blocks until the record added below arrives.
    result = RecvPush_RecvPushPack(&pack, sizeof pack, 0);
    got = NumberOf(&pack);
  });
  AddPushes(42, 42);
  reader.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(got, 42u);

  int code = 0;
  std::thread waiting([&] {
    MsgPack msg;
    result = RecvPush_RecvMsgPack(&msg, sizeof msg, 0);
    RecvPush_GetLastError(&code, nullptr);
  });
  while (recvpush::TheReceiver().messages().Waiters() == 0) std::this_thread::yield();
  // The spin on Waiters() makes sure the reader is already blocked. A read that begins after
  // Uninitialize returns 0 at once and would not test the wake-up.
  ASSERT_EQ(RecvPush_Uninitialize(), 0);
  waiting.join();
  EXPECT_EQ(result, -1);
  EXPECT_EQ(code, 1017);
}

TEST(RecvPushQueues, LastErrorTextsAndUnknownCodes) {
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {0, "正确"},
      {1003, "初始化失败，已经进行初始化了"},
      {1016, "指定的timeout时间小于系统允许的最小值"},
      {1019, "等待msgdata访问锁失败"},
      {1020, "等待pushdata访问锁失败"},
      {1022, "控制信息请求数目超过限制或者为负数"},
      {1026, "创建停止信号量错误"},
      {9009, "线程存储空间未创建"},
      {1027, "未知错误！"},
      {-1, "未知错误！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // SetLastError stores any int. Codes without a text, such as 1027 and -1, all map to one
    // shared text, which is compared in its GBK form.
    recvpush::SetLastError(c.code);
    char text[RECVPUSH_ERROR_TEXT_SIZE];
    int code = -5;
    EXPECT_EQ(RecvPush_GetLastError(&code, text), 0);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(std::string(text), Gbk(c.text));
  }
  // Both output pointers may be null; the call still returns 0.
  EXPECT_EQ(RecvPush_GetLastError(nullptr, nullptr), 0);
}

TEST(RecvPushQueues, LastErrorIsPerThread) {
  // This sets 1004 on the test's thread only. A new thread reads 0, and its own failing call does
  // not change this thread's code.
  EXPECT_EQ(RecvPush_Stop(), -1);
  int other = -1;
  std::thread([&] {
    RecvPush_GetLastError(&other, nullptr);
    RecvPush_GetPushQueLen();
  }).join();
  EXPECT_EQ(other, 0);
  EXPECT_EQ(LastCode(), 1004);
}

TEST(RecvPushQueues, MessageTextsAreCutAtACharacterBoundary) {
  ASSERT_EQ(Init(), 0);
  recvpush::Generation gen("h", 1, 1, 1, {});
  // "xy" then GBK two-byte characters: the 255th byte would split one.
  std::string text = "xy";
  for (int i = 0; i < 150; ++i) text += Gbk("中");
  // AddMessage takes a printf-style format. The text is 2 + 150 × 2 = 302 bytes, which must be
  // cut.
  ASSERT_TRUE(recvpush::TheReceiver().AddMessage(gen, 3, "%s", text.c_str()));
  MsgPack msg;
  ASSERT_EQ(RecvPush_RecvMsgPack(&msg, sizeof msg, 100), 1);
  EXPECT_EQ(msg.type, 3);
  std::string got(msg.text);
  // 255 bytes would end halfway through the 127th two-byte character, so the cut falls back to 2 +
  // 126 × 2 = 254.
  EXPECT_EQ(got.size(), 254u) << "xy and 126 whole characters; 255 bytes would split the 127th";
  EXPECT_EQ(got, text.substr(0, 254));
}

}  // namespace
