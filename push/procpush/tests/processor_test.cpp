/*
 * Drives the processor through its C exports, with records built by Record's chaining setters and
 * results gathered by Process. The ProcPush fixture initialises resources and batch 1, matching
 * Record's default batch, and frees resources after each test, which also drops any control types.
 * The tests cover kind and reply flag, the GBK texts, reply contents, control types, the batch
 * check, the appid table with its eviction, and the date parser.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "procpush/push_pack.h"
#include "qnProcPush.h"
#include "testing/gbk.h"

namespace {

using testing_support::Gbk;

// A record of the given kind, with a non-zero pattern in every opaque byte so
// a reply's cleared bytes show.
struct Record {
  PushPack pack;

  Record() {
    // Every byte gets one of seven values from 0xA0 to 0xA6, none zero, so cleared bytes stand
    // out.
    for (int i = 0; i < PUSHPACK_SIZE; ++i)
      pack.bytes[i] = static_cast<unsigned char>(0xA0 + i % 7);
    // Non-marker bytes in both marker fields, so a record has no kind until Pm or PushInfo is
    // called.
    std::memset(pack.bytes + PUSHPACK_PM_MARKER, 'x', 3);
    std::memset(pack.bytes + PUSHPACK_INFO_MARKER, 'x', 8);
    // Batch 1 matches the fixture's Init(1); PushId 100 gives push number 1.
    Type(1).Batch(1).Appid(7).PushId(100).Date("500");
  }
  Record& Pm(char flag) {
    // Only the first two marker bytes are written here; the cases show the flag byte is the third,
    // so Pm('0') and Pm('1') make PM0 and PM1 while Pm('2') makes no marker.
    std::memcpy(pack.bytes + PUSHPACK_PM_MARKER, "PM", 2);
    pack.bytes[PUSHPACK_PM_REPLY_FLAG] = static_cast<unsigned char>(flag);
    return *this;
  }
  Record& PushInfo(char flag) {
    std::memcpy(pack.bytes + PUSHPACK_INFO_MARKER, "PUSHINFO", 8);
    pack.bytes[PUSHPACK_INFO_REPLY_FLAG] = static_cast<unsigned char>(flag);
    return *this;
  }
  Record& Type(uint32_t v) { return Set(PUSHPACK_REQUEST_TYPE, v); }
  Record& PushId(uint32_t v) { return Set(PUSHPACK_PUSH_ID, v); }
  Record& Appid(int32_t v) { return Set(PUSHPACK_APPID, static_cast<uint32_t>(v)); }
  Record& Batch(int32_t v) { return Set(PUSHPACK_BATCH, static_cast<uint32_t>(v)); }
  Record& Date(const std::string& text) {
    // Copied byte by byte: GCC 12 at -O2 takes a memcpy from a temporary
    // string for a read past its small-string buffer and fails the build.
    std::memset(pack.bytes + PUSHPACK_PUSH_DATE, 0, PUSHPACK_PUSH_DATE_SIZE);
    const size_t count = std::min(text.size(), size_t{PUSHPACK_PUSH_DATE_SIZE});
    for (size_t i = 0; i < count; ++i)
      pack.bytes[PUSHPACK_PUSH_DATE + i] = static_cast<unsigned char>(text[i]);
    return *this;
  }
  Record& Set(int offset, uint32_t v) {
    procpush::WriteU32(pack, offset, v);
    return *this;
  }
};

struct Outcome {
  int result;
  int need_reply;
  int is_control;
  std::string text;
  PushPack reply;
};

Outcome Process(const Record& record) {
  Outcome out{};
  char text[PROCPUSH_TEXT_SIZE];
  // Outputs start as '#' text, -7 flags and a 0x5A reply, so anything the call leaves alone shows.
  std::memset(text, '#', sizeof text);
  out.need_reply = out.is_control = -7;
  std::memset(out.reply.bytes, 0x5A, PUSHPACK_SIZE);
  out.result =
      ProcPush_ProcPushData(&record.pack, &out.reply, &out.need_reply, &out.is_control, text);
  out.text = text;
  return out;
}

class ProcPush : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ProcPush_InitRes(), 0);
    ASSERT_EQ(ProcPush_Init(1), 0);
  }
  void TearDown() override { ProcPush_FreeRes(); }
};

TEST_F(ProcPush, KindAndReplyFlag) {
  struct Case {
    const char* name;
    Record record;
    int valid;
    int need_reply;
  } cases[] = {
      {"PM1 wants a reply", Record().Pm('1'), 0, 1},
      {"PM0 does not", Record().Pm('0'), 0, 0},
      {"PUSHINFO with '1' at 58", Record().PushInfo('1'), 0, 1},
      {"PUSHINFO with '0' at 58", Record().PushInfo('0'), 0, 0},
      {"PM0 before PUSHINFO", Record().Pm('0').PushInfo('1'), 0, 0},
      {"PM2 is no PM marker", Record().Pm('2').PushInfo('1'), 0, 1},
      {"no marker", Record(), -1, 0},
  };
  // Push numbers 1, 2, 3 and so on for appid 7 at date 500, so no case is stale because of an
  // earlier one.
  uint32_t push_id = 0;
  for (Case& c : cases) {
    c.record.PushId(push_id += 100);  // each one fresh
    EXPECT_EQ(ProcPush_CheckValidPushData(&c.record.pack), c.valid) << c.name;
    Outcome out = Process(c.record);
    EXPECT_EQ(out.result, c.valid) << c.name;
    EXPECT_EQ(out.need_reply, c.need_reply) << c.name;
    EXPECT_EQ(out.is_control, 0) << c.name;
  }
  EXPECT_EQ(ProcPush_CheckValidPushData(nullptr), -2);
}

TEST_F(ProcPush, TextsAreTheGbkOnes) {
  // 4000000000 exceeds INT32_MAX, so this checks that %u prints the request type unsigned.
  EXPECT_EQ(Process(Record().Type(4000000000u)).text, Gbk("非推送数据:4000000000"));
  EXPECT_EQ(Process(Record().Pm('0')).text, Gbk("收到正常的推送数据包"));
  EXPECT_EQ(Process(Record().Pm('1').Batch(-5)).text,
            Gbk("当前会话批次为:1，但是收到批次为:-5的数据!"));
  // Stores {500, 3} for appid -7, so the identical record next is stale; 399 / 100 gives the 3 in
  // the text.
  Process(Record().Pm('1').Appid(-7).Date("500").PushId(399));
  EXPECT_EQ(Process(Record().Pm('1').Appid(-7).Date("500").PushId(399)).text,
            Gbk("丢弃废弃包!appid:-7,pushdate:500,PushID:3"));
  const int types[] = {9};
  ASSERT_EQ(ProcPush_SetControlReqTypes(1, types), 0);
  EXPECT_EQ(Process(Record().Pm('0').Type(9)).text, Gbk("收到控制消息：9"));
}

TEST_F(ProcPush, ReplyIsTheRecordWithTwoRangesCleared) {
  Record record;
  record.PushInfo('1');
  PushPack before = record.pack;
  Outcome out = Process(record);
  ASSERT_EQ(out.need_reply, 1);
  EXPECT_EQ(std::memcmp(&before, &record.pack, sizeof before), 0) << "input changed";
  for (int i = 0; i < PUSHPACK_SIZE; ++i) {
    bool cleared = (i >= 6 && i <= 9) || (i >= 98 && i <= 129);
    ASSERT_EQ(out.reply.bytes[i], cleared ? 0 : record.pack.bytes[i]) << "byte " << i;
  }
  EXPECT_EQ(Process(Record().Pm('0')).reply.bytes[0], 0x5A) << "no reply, reply untouched";
}

TEST_F(ProcPush, ControlMessageSkipsBatchAndStaleChecks) {
  const int types[] = {3, 77};
  ASSERT_EQ(ProcPush_SetControlReqTypes(2, types), 0);
  Record record;
  // Batch 999 would fail the batch check; the control type skips it as well as the staleness
  // check.
  record.Pm('1').Type(77).Batch(999);
  for (int round = 0; round < 2; ++round) {  // the second would be stale
    Outcome out = Process(record);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.is_control, 1);
    EXPECT_EQ(out.need_reply, 1);
    // The reply is still built for a control message.
    EXPECT_EQ(out.reply.bytes[PUSHPACK_REPLY_CLEAR_A], 0);
  }
}

TEST_F(ProcPush, BatchIsCheckedOnlyWhenAReplyIsWanted) {
  EXPECT_EQ(Process(Record().Pm('0').Batch(2)).result, 0);
  Outcome refused = Process(Record().Pm('1').Batch(2));
  EXPECT_EQ(refused.result, -2);
  EXPECT_EQ(refused.need_reply, 1) << "the reply is still sent";
  // Byte 0 lies outside the cleared ranges, so it equals the record's pattern byte.
  EXPECT_EQ(refused.reply.bytes[0], Record().pack.bytes[0]);
}

TEST_F(ProcPush, StaleTable) {
  ProcPush_Init(1);
  struct Step {
    std::string date;
    uint32_t push_id;
    int result;
  } steps[] = {
      {"500", 300, 0},                     // first of appid 7: stored {500, 3}
      {"500", 399, -3},                    // number 3 again
      {"500", 400, 0},                     // number 4 is greater: stored
      {"500", 400, -3}, {"499", 999, -3},  // earlier date
      {"501", 0, 0},                       // later date: stored {501, 0}
      {"501", 99, -3},                     // number 0 again
      {"501", 100, 0},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(Process(Record().Pm('1').Appid(7).Date(s.date).PushId(s.push_id)).result, s.result)
        << s.date << " " << s.push_id;
  }
  EXPECT_EQ(Process(Record().Pm('1').Appid(8).Date("1").PushId(0)).result, 0) << "other appid";
  // Date 1 is earlier than the stored 501, but without a reply no staleness check runs.
  EXPECT_EQ(Process(Record().Pm('0').Appid(7).Date("1").PushId(0)).result, 0) << "no reply";
  ProcPush_Init(1);
  EXPECT_EQ(Process(Record().Pm('1').Appid(7).Date("1").PushId(0)).result, 0) << "table emptied";
}

TEST_F(ProcPush, StaleTableForgetsTheAppidSeenLeastRecentlyPastItsLimit) {
  ProcPush_Init(1);
  auto process = [this](int32_t appid, uint32_t push_id) {
    return Process(Record().Pm('1').Appid(appid).Date("500").PushId(push_id)).result;
  };
  // Fills the table with appids 0 to the limit minus 1, each with push number 5; appid 0 is then
  // the least recently seen.
  for (int32_t appid = 0; appid < PROCPUSH_MAX_STALE_APPIDS; ++appid) {
    ASSERT_EQ(process(appid, 500), 0);
  }
  // Number 1 below the stored 5 is stale, and appid 1 is now at the back of the recency list.
  EXPECT_EQ(process(0, 100), -3);                         // appid 0 is now the most recently seen
  EXPECT_EQ(process(PROCPUSH_MAX_STALE_APPIDS, 500), 0);  // one more: appid 1 gives way
  // Inserting appid 1 again overflows the table and evicts appid 2, then at the back.
  EXPECT_EQ(process(1, 100), 0) << "forgotten: taken as its first record";
  EXPECT_EQ(process(0, 100), -3) << "remembered";
  EXPECT_EQ(process(2, 100), 0) << "gave way to appid 1";
}

TEST_F(ProcPush, ControlTypesRefuseOversizeAndNullAndFollowInit) {
  const int types[] = {5};
  ASSERT_EQ(ProcPush_SetControlReqTypes(1, types), 0);
  int many[129] = {};
  // 129 is over the limit while 128 is accepted below; a refused call keeps the stored types.
  EXPECT_EQ(ProcPush_SetControlReqTypes(129, many), -1);
  EXPECT_EQ(ProcPush_SetControlReqTypes(1, nullptr), -1);
  EXPECT_EQ(Process(Record().Pm('0').Type(5)).is_control, 1) << "types unchanged";
  EXPECT_EQ(ProcPush_SetControlReqTypes(128, many), 0);
  // A negative count skips the null check.
  EXPECT_EQ(ProcPush_SetControlReqTypes(-3, nullptr), 0);
  EXPECT_EQ(Process(Record().Pm('0').Type(0)).is_control, 0) << "negative count stores none";
  ASSERT_EQ(ProcPush_SetControlReqTypes(1, types), 0);
  ProcPush_Init(1);
  EXPECT_EQ(Process(Record().Pm('0').Type(5)).is_control, 0) << "init forgets the types";
}

// No fixture here, so the test starts without InitRes and expects no resources held.
TEST(ProcPushResources, LockLifecycle) {
  const int types[] = {5};
  EXPECT_EQ(ProcPush_FreeRes(), 0);
  EXPECT_EQ(ProcPush_SetControlReqTypes(1, types), -1) << "no lock yet";
  EXPECT_EQ(Process(Record().Pm('0').Type(5)).is_control, 0) << "no lock means no control";
  EXPECT_EQ(ProcPush_InitRes(), 0);
  EXPECT_EQ(ProcPush_SetControlReqTypes(1, types), 0);
  // Nonzero because resources were held; the second call finds none.
  EXPECT_NE(ProcPush_FreeRes(), 0);
  EXPECT_EQ(ProcPush_FreeRes(), 0);
  // FreeRes also emptied the control types, so type 5 is no control message any more.
  EXPECT_EQ(Process(Record().Pm('0').Type(5)).is_control, 0);
}

TEST_F(ProcPush, NullPointersAreRefused) {
  Record record;
  record.Pm('1');
  PushPack reply;
  int need = 5, control = 5;
  char text[PROCPUSH_TEXT_SIZE] = "old";
  EXPECT_EQ(ProcPush_ProcPushData(nullptr, &reply, &need, &control, text), -1);
  EXPECT_EQ(need, 0);
  // text is cleared even when the call is refused.
  EXPECT_STREQ(text, "");
  EXPECT_EQ(ProcPush_ProcPushData(&record.pack, nullptr, &need, &control, text), -1);
  // Null flag pointers refuse the call and, being null, are not written.
  EXPECT_EQ(ProcPush_ProcPushData(&record.pack, &reply, nullptr, nullptr, nullptr), -1);
  // A null text buffer is accepted; only the text is skipped.
  EXPECT_EQ(ProcPush_ProcPushData(&record.pack, &reply, &need, &control, nullptr), 0);
  EXPECT_EQ(need, 1);
}

TEST(PushDate, ParsedLikeAtolWithinItsField) {
  struct Case {
    std::string field;
    int32_t value;
  } cases[] = {
      {"20240131", 20240131},
      {"  +42x7", 42},
      {"\t-17", -17},
      {"", 0},
      {"abc", 0},
      {"- 5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999999999", INT32_MIN},
      {std::string(28, '9'), INT32_MAX},
  };
  for (const Case& c : cases) {
    std::string field = c.field;
    // Padded with NULs to the field's 28 bytes, as a record would hold it.
    field.resize(PUSHPACK_PUSH_DATE_SIZE, '\0');
    EXPECT_EQ(procpush::ParsePushDate(field), c.value) << c.field;
  }
}

TEST_F(ProcPush, PushDateStopsAtTheEndOfItsField) {
  // A PUSHINFO record may carry digits right after the date field.
  Record record;
  // 26 zeros and "12" fill the date field exactly, parsing as 12.
  record.PushInfo('1').Appid(3).PushId(0).Date(std::string(26, '0') + "12");
  // "34" is no PM marker, so the record stays PUSHINFO; pushdate 12 in the text shows these digits
  // were not read into the date.
  std::memcpy(record.pack.bytes + PUSHPACK_PM_MARKER, "34", 2);
  // The first call stores {12, 0} for appid 3, so the second is stale and reports its date.
  Process(record);
  Outcome out = Process(record);
  EXPECT_EQ(out.result, -3);
  EXPECT_EQ(out.text, Gbk("丢弃废弃包!appid:3,pushdate:12,PushID:0"));
}

}  // namespace
