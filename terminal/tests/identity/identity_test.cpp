// The commands every terminal family answers, on a fake line and a manual
// clock: what each one sends, how long it waits, which link flags it raises
// and where its reply goes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "build_traits.h"
#include "command_table.h"
#include "pollex411sfj.h"
#include "testing/gbk.h"
#include "testing/scoped_env.h"

namespace {

using testing_support::Answer;
using testing_support::FromHex;
using testing_support::Hex;
using testing_support::Request;

using Bytes = std::string;
// Views a string's bytes as the unsigned pointer the exports take; the pointer is valid only while
// the string lives.
const uint8_t* U(const Bytes& b) { return reinterpret_cast<const uint8_t*>(b.data()); }

// The registration number each regNo-taking command sends ahead of its other data.
const Bytes kRegNo = "\x11\x22\x33\x44";
// Two three-byte card numbers; the black-list rows send both with a count of 2.
const Bytes kCards = "\xA1\xA2\xA3\xB1\xB2\xB3";
// Six version bytes, sent whole by DownBlackVersion and after the first card by BroadcastBlack.
const Bytes kVersion = "\x20\x26\x12\x17\x06\x30";
// Two-byte record serial, sent by EndUpRecordOne and UpHisBySerial.
const Bytes kSerial = "\x01\x02";
// Every answer in the table carries these data bytes: a count byte, then records.
const Bytes kReply =
    "\x03"
    "abcdefgh";

// One export, answered with kReply (its first byte alone to SearchId, whose
// io holds one).
using Command = command_table::Row;

// Copies n raw bytes into a string so outputs compare byte for byte.
Bytes Buffer(const uint8_t* buf, size_t n) { return Bytes(reinterpret_cast<const char*>(buf), n); }

// Calls an export that copies its whole reply to a reply buffer (255
// bytes); *out keeps as many bytes as the table's replies carry.
template <typename F>
int ToBuffer(Bytes* out, F f) {
  // Keeps kReply.size() bytes, nine, so a row's output is the whole data of its answer.
  return command_table::ToReplyBuffer(out, kReply.size(), f);
}

std::vector<Command> Commands() {
  const uint8_t* reg = U(kRegNo);
  // 28 parameter bytes, a six-byte clock block and 30 card-kind bytes; each row's expected request
  // data repeats these lengths.
  const Bytes params(28, '\x5A'), clock = FromHex("261217061500"), kind(30, '\x6B');
  const Bytes key = "\x01\x23\x45\x67\x89\xAB\xCD\xEF", block = "\x11\x22\x33\x44\x07";
  const Bytes value = FromHex("000001F4"), password = "\x12\x34\x56", date = "\x26\x12\x17";
  // 2023-11-14 22:13:20 UTC, the manual clock's start: a Tuesday.
  const Bytes weekday = "\x02";
  // Each row gives name, call, command code, expected request data, the wait without relays and
  // through them, the answer's data and the expected output. UpHisBySerialWaitsLongerThroughRelays
  // sees its 400 and 2000 honoured; rows for the identity commands, which go to machine 255, carry
  // 255 where the others carry 9.
  return {
      {"WriteId", [=](int h, const uint8_t* r, Bytes*) { return WriteId(1, reg, h, r); }, 0xE0,
       kRegNo, 200, 1000, kReply, "", 0, 255, true, false},
      {"ReadId",
       [=](int h, const uint8_t* r, Bytes* o) {
         // ReadId's wait depends on the build: 1000 ms on the older build and 200 otherwise, as
         // ConnectQueriesTheIdentityWithTheBuildsWait measures.
         return ToBuffer(o, [&](uint8_t* d) { return ReadId(1, d, h, r); });
       },
       0xE1, "", terminal::kBuild.identity_start_timeout, 1000, kReply, kReply, 0, 255, true,
       false},
      {"SearchId",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The one-byte io buffer starts as 42, which becomes the request's data, and only the
         // reply's first byte comes back into it.
         return command_table::ToBuffer(
             o, 1, [&](uint8_t* d) { return SearchId(1, d, h, r); }, "\x42");
       },
       0xE2, "\x42", 1000, 1000, kReply.substr(0, 1), kReply.substr(0, 1), 0, 255, true, false},
      {"WriteJh", [=](int h, const uint8_t* r, Bytes*) { return WriteJh(1, U(block), h, r); }, 0xE3,
       block, 1000, 1000, kReply, "", 0, 255, true, false},
      {"ReadType",
       [=](int h, const uint8_t* r, Bytes* o) {
         short type = 0;
         // ReadType takes the machine after the output pointer. The two type bytes are kReply's
         // first two, 03 61, copied out in memory order.
         const int res = ReadType(1, &type, 9, h, r);
         *o = Buffer(reinterpret_cast<uint8_t*>(&type), 2);
         return res;
       },
       0xE4, "", 200, 1000, kReply,
       "\x03"
       "a",
       0, 9, true, false},
      {"ReadDate",
       [=](int h, const uint8_t* r, Bytes* o) {
         int d = 0;
         // The date takes the reply's first four bytes, 03 61 62 63, in memory order.
         const int res = ReadDate(1, 9, &d, h, r);
         *o = Buffer(reinterpret_cast<uint8_t*>(&d), 4);
         return res;
       },
       0xE5, "", 200, 1000, kReply,
       "\x03"
       "abc",
       0, 9, true, false},
      {"ChangeBaudRate",
       [=](int h, const uint8_t* r, Bytes*) { return ChangeBaudRate(1, 9, 8, h, r); }, 0xE6, "\x08",
       200, 1000, kReply, "", 0, 9, true, false},
      {"DownParam",
       [=](int h, const uint8_t* r, Bytes*) { return DownParam(1, 9, reg, U(params), h, r); }, 0xB7,
       kRegNo + params, 400, 1000, kReply, "", 0, 9, true, false},
      {"UpParam",
       [=](int h, const uint8_t* r, Bytes* o) {
         return ToBuffer(o, [&](uint8_t* d) { return UpParam(1, 9, d, h, r); });
       },
       0xB8, "", 1000, 1000, kReply, kReply, 0, 9, true, false},
      {"UserUpParam",
       [=](int h, const uint8_t* r, Bytes* o) {
         return ToBuffer(o, [&](uint8_t* d) { return UserUpParam(1, 9, reg, d, h, r); });
       },
       0xBF, kRegNo, 200, 1000, kReply, kReply, 0, 9, true, false},
      {"DownClock",
       [=](int h, const uint8_t* r, Bytes*) { return DownClock(1, 9, reg, U(clock), h, r); }, 0xA9,
       kRegNo + clock + weekday, 1000, 1000, kReply, "", 0, 9, true, false},
      {"UpClock",
       [=](int h, const uint8_t* r, Bytes* o) {
         return ToBuffer(o, [&](uint8_t* d) { return UpClock(1, 9, d, h, r); });
       },
       0xAA, "", 200, 1000, kReply, kReply, 0, 9, true, false},
      {"SetCommision",
       [=](int h, const uint8_t* r, Bytes*) { return SetCommision(1, 9, reg, U(value), h, r); },
       0xC4, kRegNo + value, 1000, 1000, kReply, "", 0, 9, true, true},
      {"EmptyFlash", [=](int h, const uint8_t* r, Bytes*) { return EmptyFlash(1, 9, reg, h, r); },
       0xC5, kRegNo, 1000, 1500, kReply, "", 0, 9, true, false},
      {"DownSysPWD",
       [=](int h, const uint8_t* r, Bytes*) { return DownSysPWD(1, 9, reg, U(password), h, r); },
       0xD6, kRegNo + password, 200, 1000, kReply, "", 0, 9, true, false},
      {"UpRecordOne",
       [=](int h, const uint8_t* r, Bytes* o) {
         return ToBuffer(o, [&](uint8_t* d) { return UpRecordOne(1, 9, reg, d, h, r); });
       },
       0x03, kRegNo, 150, 1000, kReply, kReply, 0, 9, true, false},
      {"EndUpRecordOne",
       [=](int h, const uint8_t* r, Bytes*) { return EndUpRecordOne(1, 9, reg, U(kSerial), h, r); },
       0x04, kRegNo + "\x20\xD0\x10" + kSerial, 150, 1000, kReply, "", 0, 9, true, false},
      {"UploadRecord",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The count 8 goes out as byte 08 after the 0x55 argument. On return it holds the
         // answer's count byte, 3, and the buffer holds the records after that byte, so the output
         // reads 3:abcdefgh.
         int count = 8;
         Bytes records;
         const int res = ToBuffer(&records, [&](uint8_t* buf) { return UploadRecord(1, 9, reg, 0x55, &count, buf, h, r); });
         *o = std::to_string(count) + ":" + records.substr(0, 8);
         return res;
       },
       0xA0, kRegNo + "\x55\x08", 200, 1500, kReply, "3:abcdefgh", 0, 9, true, false},
      {"EndUpRecord", [=](int h, const uint8_t* r, Bytes*) { return EndUpRecord(1, 9, reg, h, r); },
       0xA1, kRegNo, 200, 1500, kReply, "", 0, 9, true, false},
      {"UpHistory",
       [=](int h, const uint8_t* r, Bytes* o) {
         // Count 20 is sent as 14, and the three date bytes follow; the answer's count byte
         // replaces it as in UploadRecord.
         int count = 20;
         Bytes records;
         const int res = ToBuffer(&records, [&](uint8_t* buf) { return UpHistory(1, 9, reg, 0x66, &count, U(date), buf, h, r); });
         *o = std::to_string(count) + ":" + records.substr(0, 8);
         return res;
       },
       0xA2, kRegNo + "\x66\x14" + date, 200, 1500, kReply, "3:abcdefgh", 0, 9, true, false},
      {"EndUpHistory",
       [=](int h, const uint8_t* r, Bytes*) { return EndUpHistory(1, 9, reg, h, r); }, 0xA3, kRegNo,
       200, 1500, kReply, "", 0, 9, true, false},
      {"UpHisBySerial",
       [=](int h, const uint8_t* r, Bytes* o) {
         return ToBuffer(o,
                         [&](uint8_t* d) { return UpHisBySerial(1, 9, reg, U(kSerial), d, h, r); });
       },
       0xBB, kRegNo + kSerial, 400, 2000, kReply, kReply, 0, 9, true, false},
      {"DownBlackCard",
       [=](int h, const uint8_t* r, Bytes* o) {
         // Two cards go out as count 02 then six card bytes, and the answer's first byte, 03,
         // comes back as the count.
         int count = 2;
         const int res = DownBlackCard(1, 9, reg, &count, U(kCards), h, r);
         *o = std::to_string(count);
         return res;
       },
       0xA4, kRegNo + "\x02" + kCards, 3000, 5000, kReply, "3", 0, 9, true, false},
      {"DownDelBlack",
       [=](int h, const uint8_t* r, Bytes* o) {
         int count = 2;
         const int res = DownDelBlack(1, 9, reg, &count, U(kCards), h, r);
         *o = std::to_string(count);
         return res;
       },
       0xA5, kRegNo + "\x02" + kCards, 1500, 2000, kReply, "3", 0, 9, true, false},
      {"DownDelBAll", [=](int h, const uint8_t* r, Bytes*) { return DownDelBAll(1, 9, reg, h, r); },
       0xA6, kRegNo, 200, 1000, kReply, "", 0, 9, true, false},
      {"DownBlackVersion",
       [=](int h, const uint8_t* r, Bytes*) {
         // DownBlackVersion waits 3000 ms direct and 5000 through relays, the same as
         // UpBlackVersion.
         return DownBlackVersion(1, 9, reg, U(kVersion), h, r);
       },
       0xA7, kRegNo + kVersion, 3000, 5000, kReply, "", 0, 9, true, false},
      {"UpBlackVersion",
       [=](int h, const uint8_t* r, Bytes* o) {
         return ToBuffer(o, [&](uint8_t* d) { return UpBlackVersion(1, 9, d, h, r); });
       },
       0xA8, "", 3000, 5000, kReply, kReply, 0, 9, true, false},
      {"IsBlack", [=](int h, const uint8_t* r, Bytes*) { return IsBlack(1, 9, U(kCards), h, r); },
       0xBC, kCards.substr(0, 3), 200, 1000, kReply, "", 0, 9, true, false},
      {"SetCardKind",
       [=](int h, const uint8_t* r, Bytes*) { return SetCardKind(1, 9, reg, U(kind), h, r); }, 0x67,
       kRegNo + kind, 5000, 5000, kReply, "", 0, 9, true, true},
      {"GetCardKind",
       [=](int h, const uint8_t* r, Bytes* o) {
         // GetCardKind, SetCardKind, SetCommision and SetWorkKey are the rows whose final field is
         // true. SetWorkKey is the flagged command FlagsDoNotOutliveTheirExchange sends.
         return ToBuffer(o, [&](uint8_t* d) { return GetCardKind(1, 9, reg, d, h, r); });
       },
       0x68, kRegNo, 1000, 1000, kReply, kReply, 0, 9, true, true},
      {"SetWorkKey",
       [=](int h, const uint8_t* r, Bytes*) { return SetWorkKey(1, 9, reg, U(key), h, r); }, 0x8F,
       kRegNo + key, 1000, 1000, kReply, "", 0, 9, true, true},
  };
}

// Fixes the time zone to UTC for each test, so the weekday DownClock derives from the manual clock
// is predictable.
class IdentityTest : public command_table::CommandTableTest {
 protected:
  void SetUp() override {
    CommandTableTest::SetUp();
    // TZ must be set before tzset so the C library rereads it.
    tz_.emplace("TZ", "UTC0");
    tzset();
  }
  void TearDown() override {
    // The previous TZ is restored and tzset rerun before the base teardown, so later tests see the
    // original zone.
    tz_.reset();
    tzset();
    CommandTableTest::TearDown();
  }

  // Every command answers as the runner's rows say.
  void AnswerAll(uint8_t status = 0) {
    // Registers every row's answer data under its command, all with the same status.
    for (const Command& row : Commands()) AnswerWith(row.command, row.reply, status);
  }

  // Optional so the environment override exists only between SetUp and TearDown.
  std::optional<testing_support::ScopedEnv> tz_;
};

// UpRecordOne hands back whatever the terminal sent, whatever the status.
std::vector<Command> RunnerRows() {
  // The shared runner receives the rows with UpRecordOne marked as keeping its output whatever
  // status comes back.
  return command_table::HandingBackOnAnyStatus(Commands(), {"UpRecordOne"});
}
using command_table::CommandTableRows;
// Runs the shared row checks over RunnerRows under the family name Identity.
INSTANTIATE_TEST_SUITE_P(Identity, CommandTableRows,
                         ::testing::Values(command_table::Table{"Identity", RunnerRows}),
                         command_table::FamilyName);

// The flags belong to the exchange that raised them: a plain command sent
// right after a failed flagged one wraps without the inner command.
TEST_F(IdentityTest, FlagsDoNotOutliveTheirExchange) {
  // A relay at machine 3 forwards to the device, so route {3, 1} is one hop.
  device_.AddRelay(3);
  const uint8_t route[] = {3, 1};
  // SetWorkKey is a flagged command; making its write fail ends its exchange before any answer.
  line_->FailWrites(true);
  EXPECT_EQ(SetWorkKey(kPort, 9, U(kRegNo), U(Bytes(8, 'k')), 1, route), terminal::kWriteFailed);
  line_->FailWrites(false);
  AnswerAll();
  // Snapshot of the frame count, so the index below picks the first frame EmptyFlash sends.
  const size_t frames = device_.frames().size();
  ASSERT_EQ(EmptyFlash(kPort, 9, U(kRegNo), 1, route), 0);
  // Byte 2 of the outer relay frame is the command position; 0 there means it was wrapped without
  // E1.
  EXPECT_EQ(static_cast<uint8_t>(device_.frames()[frames][2]), 0);
}

// UpRecordOne hands back whatever the terminal sent, whatever the status;
// UploadRecord's count stays as it was.
TEST_F(IdentityTest, AFailingUpRecordOneStillHandsBackItsReply) {
  const Command record = command_table::Find(Commands(), "UpRecordOne");
  // Status 5 fails the call, yet the row's output still equals the full answer.
  AnswerWith(0x03, kReply, 5);
  Bytes out;
  ASSERT_EQ(record.call(0, nullptr, &out), 5);
  EXPECT_EQ(out, kReply);
  int count = 8;
  uint8_t buf[8] = {};
  AnswerWith(0xA0, kReply, 5);
  // UploadRecord returns the same failure status and leaves the count at 8 instead of taking the
  // answer's 3.
  EXPECT_EQ(UploadRecord(kPort, 9, U(kRegNo), 0, &count, buf, 0, nullptr), 5);
  EXPECT_EQ(count, 8);
}

// The one device on the line answers as machine 12: machine 255 reaches it
// and the identity comes back, unless the older build's check on machine 255
// refuses the answer.
TEST_F(IdentityTest, ReadIdReachesAnyMachineNumber) {
  // The device answers as machine 12 while ReadId addresses machine 255.
  device_.set_machine(12);
  device_.On(0xE1, [](const Request&) {
    Answer a;
    a.data = FromHex("0012d68712");
    return a;
  });
  uint8_t dst[255] = {};
  const int r = ReadId(kPort, dst, 0, nullptr);
  if (terminal::kIsOlderBuild) {
    EXPECT_EQ(r, terminal::kWrongMachine);
  } else {
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Hex(Buffer(dst, 5)), "0012d68712");
  }
  // Byte 1 of the written frame is the machine number, 255 in every build.
  EXPECT_EQ(static_cast<uint8_t>(line_->written()[1]), 255);
}

TEST_F(IdentityTest, WriteJhAcceptsTheAnswerOfTheNewMachineNumber) {
  // The block's last byte, 07, is the new machine number, so the device answering as 7 is
  // accepted.
  device_.set_machine(7);
  const Bytes block = "\x11\x22\x33\x44\x07";
  EXPECT_EQ(WriteJh(kPort, U(block), 0, nullptr), 0);
  // The same answer to an ordinary command to machine 255 is refused by the
  // older build's machine check.
  EXPECT_EQ(WriteId(kPort, U(kRegNo), 0, nullptr),
            terminal::kIsOlderBuild ? terminal::kWrongMachine : 0);
}

TEST_F(IdentityTest, DownClockAddsThePcWeekdayWithSundayAsSeven) {
  const Bytes clock = FromHex("261213235959");  // the block's own date plays no part
  struct Day {
    int64_t seconds;
    uint8_t weekday;
  };
  const Day days[] = {{1797156000, 7},   // Sunday 2026-12-13 10:00 UTC
                      {1797206400, 1},   // Monday 00:00
                      {1797724799, 6}};  // Saturday 2026-12-19 23:59:59
  for (const Day& d : days) {
    SCOPED_TRACE(d.seconds);
    clock_.SetCalendarSeconds(d.seconds);
    // Only the weekday differs between days. The sent data is the registration number, the six
    // clock bytes and the weekday at index 10.
    ASSERT_EQ(DownClock(kPort, 9, U(kRegNo), U(clock), 0, nullptr), 0);
    const Bytes& sent = device_.requests().back().data;
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(static_cast<uint8_t>(sent[10]), d.weekday);
  }
  // Local time decides: Saturday 22:00 UTC is already Sunday eight hours east.
  testing_support::ScopedEnv east("TZ", "CST-8");
  // tzset makes the C library reread TZ. POSIX offsets count west as positive, so CST-8 turns
  // 22:00 Saturday into 06:00 Sunday, weekday 7.
  tzset();
  clock_.SetCalendarSeconds(1797112800);  // Saturday 2026-12-12 22:00 UTC
  ASSERT_EQ(DownClock(kPort, 9, U(kRegNo), U(clock), 0, nullptr), 0);
  EXPECT_EQ(static_cast<uint8_t>(device_.requests().back().data[10]), 7);
}

TEST_F(IdentityTest, UpHisBySerialWaitsLongerThroughRelays) {
  // Silent answers make both calls run out their whole wait.
  device_.AddRelay(3);
  device_.On(0xBB, [](const Request&) {
    Answer a;
    a.silent = true;
    return a;
  });
  const uint8_t route[] = {3, 1};
  uint8_t dst[255];
  for (int hops : {0, 1}) {
    const int64_t start = clock_.MonotonicMs();
    EXPECT_EQ(UpHisBySerial(kPort, 9, U(kRegNo), U(kSerial), dst, hops, route),
              terminal::kStartTimeout);
    // Each wait ends one millisecond past its limit: 400 direct, 2000 through a relay.
    EXPECT_EQ(clock_.MonotonicMs() - start, hops == 0 ? 401 : 2001);
  }
}

TEST_F(IdentityTest, BroadcastBlackReturnsOnceWritten) {
  const int64_t start = clock_.MonotonicMs();
  // BroadcastBlack waits for no answer, so the manual clock does not move.
  EXPECT_EQ(BroadcastBlack(kPort, U(kCards), U(kVersion), 0, nullptr), 0);
  EXPECT_EQ(clock_.MonotonicMs(), start);
  ASSERT_EQ(device_.requests().size(), 1u);
  // It goes to machine 0 with command BE, carrying only the first card and the version.
  EXPECT_EQ(device_.requests()[0].machine, 0);
  EXPECT_EQ(device_.requests()[0].command, 0xBE);
  EXPECT_EQ(Hex(device_.requests()[0].data), Hex(kCards.substr(0, 3) + kVersion));
}

// Argument checks answer before any byte is written.
TEST_F(IdentityTest, OutOfRangeArgumentsFailWithoutIo) {
  uint8_t dst[255] = {};
  // Room for 61 cards, one past the 60 that BlackListCountBounds accepts.
  const Bytes cards(61 * 3, '\x01');
  auto black = [&](int n, bool remove) {
    int count = n;
    return remove ? DownDelBlack(kPort, 9, U(kRegNo), &count, U(cards), 0, nullptr)
                  : DownBlackCard(kPort, 9, U(kRegNo), &count, U(cards), 0, nullptr);
  };
  // Record counts 9 and -1 return 7 rather than kOutOfRange, but still before any write.
  auto upload = [&](int n) {
    int count = n;
    return UploadRecord(kPort, 9, U(kRegNo), 0, &count, dst, 0, nullptr);
  };
  struct Case {
    const char* what;
    int result;
    int expected;
  };
  // All calls run while the array is built, so the empty-line check below covers each of them.
  const Case cases[] = {
      {"baud code 9", ChangeBaudRate(kPort, 9, 9, 0, nullptr), terminal::kOutOfRange},
      {"baud code -1", ChangeBaudRate(kPort, 9, -1, 0, nullptr), terminal::kOutOfRange},
      {"61 black cards", black(61, false), terminal::kOutOfRange},
      {"-1 black cards", black(-1, false), terminal::kOutOfRange},
      {"61 cards to delete", black(61, true), terminal::kOutOfRange},
      {"9 records", upload(9), 7},
      {"-1 records", upload(-1), 7},
      {"no regNo", WriteId(kPort, nullptr, 0, nullptr), terminal::kOutOfRange},
      {"no dst", ReadId(kPort, nullptr, 0, nullptr), terminal::kOutOfRange},
      {"no type", ReadType(kPort, nullptr, 9, 0, nullptr), terminal::kOutOfRange},
      {"no clock", DownClock(kPort, 9, U(kRegNo), nullptr, 0, nullptr), terminal::kOutOfRange},
      {"no count", DownBlackCard(kPort, 9, U(kRegNo), nullptr, U(cards), 0, nullptr),
       terminal::kOutOfRange},
      {"no record buffer", UpRecordOne(kPort, 9, U(kRegNo), nullptr, 0, nullptr),
       terminal::kOutOfRange},
      {"machine 256", DownDelBAll(kPort, 256, U(kRegNo), 0, nullptr), terminal::kOutOfRange},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_TRUE(line_->written().empty());
}

TEST_F(IdentityTest, BlackListCountBounds) {
  const Bytes cards(60 * 3, '\x01');
  // Both ends of the range, 0 and 60 cards, are sent; with 0 cards the card pointer may be null.
  for (int n : {0, 60}) {
    SCOPED_TRACE(n);
    int count = n;
    // The answer's one byte, 2A, becomes the count 42.
    device_.On(0xA4, [](const Request&) {
      Answer a;
      a.data = "\x2A";
      return a;
    });
    ASSERT_EQ(DownBlackCard(kPort, 9, U(kRegNo), &count, n ? U(cards) : nullptr, 0, nullptr), 0);
    // The data is the four-byte registration number, the count byte and three bytes per card: 5
    // bytes for none, 185 for sixty.
    EXPECT_EQ(device_.requests().back().data.size(), 5u + 3 * n);
    EXPECT_EQ(count, 42);
  }
}

// After a link failure the record buffer keeps what it held: the request
// bytes still in the exchange buffer are no record.
TEST_F(IdentityTest, UpRecordOneCopiesNothingAfterALinkFailure) {
  device_.On(0x03, [](const Request&) {
    Answer a;
    a.silent = true;
    return a;
  });
  // EE marks any byte the call touches; the timed-out exchange must leave all eight as they were.
  uint8_t dst[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(UpRecordOne(kPort, 9, U(kRegNo), dst, 0, nullptr), terminal::kStartTimeout);
  EXPECT_EQ(Hex(Buffer(dst, 8)), "eeeeeeeeeeeeeeee");
}

// Outputs are read from the reply only as far as it reaches, and an io
// output takes no more than it holds: the type's 2 bytes, the date's 4,
// SearchId's 1.
TEST_F(IdentityTest, RepliesOfTheWrongLengthAreRefused) {
  const std::vector<Command> rows = Commands();
  // A reply shorter than the type's two bytes, empty included, is refused.
  ExpectRefusedReply(command_table::Find(rows, "ReadType"), "\x01");
  ExpectRefusedReply(command_table::Find(rows, "ReadType"), "");
  ExpectRefusedReply(command_table::Find(rows, "ReadDate"), "\x01\x02\x03");
  // SearchId's io holds one byte, so a two-byte answer is refused.
  ExpectRefusedReply(command_table::Find(rows, "SearchId"), "\x01\x02");
}

// A reply without the count byte is too short for what is read from it.
TEST_F(IdentityTest, AnEmptyCountedReplyIsRefused) {
  for (uint8_t command : {0xA0, 0xA2, 0xA4}) {
    SCOPED_TRACE(command);
    // An Answer with no data leaves out the count byte these three commands read.
    device_.On(command, [](const Request&) { return Answer(); });
  }
  int count = 4;
  uint8_t buf[8] = {};
  EXPECT_EQ(UploadRecord(kPort, 9, U(kRegNo), 0, &count, buf, 0, nullptr),
            terminal::kBadReplyLength);
  EXPECT_EQ(UpHistory(kPort, 9, U(kRegNo), 0, &count, U(kVersion), buf, 0, nullptr),
            terminal::kBadReplyLength);
  EXPECT_EQ(DownBlackCard(kPort, 9, U(kRegNo), &count, U(kCards), 0, nullptr),
            terminal::kBadReplyLength);
  // Each failed call leaves the count at 4.
  EXPECT_EQ(count, 4);
}

TEST_F(IdentityTest, ConnectQueriesTheIdentityWithTheBuildsWait) {
  device_.On(0xE1, [](const Request&) {
    Answer a;
    a.silent = true;
    return a;
  });
  uint8_t dst[255];
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(ReadId(kPort, dst, 0, nullptr), terminal::kStartTimeout);
  // The wait ends one millisecond past the build's identity limit.
  EXPECT_EQ(clock_.MonotonicMs() - start, (terminal::kIsOlderBuild ? 1000 : 200) + 1);
}

}  // namespace

namespace {

// Every command is reachable in the built library by its own name.
TEST(IdentityLibrary, ExportsEveryCommand) {
  void* lib = dlopen(TERMINAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const Command& c : Commands()) EXPECT_NE(dlsym(lib, c.name), nullptr) << c.name;
  // BroadcastBlack has no row, so it is checked by name.
  EXPECT_NE(dlsym(lib, "BroadcastBlack"), nullptr);
  dlclose(lib);
}

}  // namespace
