// Access and list controller commands on a fake line and a manual clock: what
// each one sends, how long it waits and where its reply goes, then the count
// checks, the version CRC, the broadcast and the short-reply rules.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "command_table.h"
#include "pollex411sfj.h"
#include "terminal_frame/frame.h"
#include "testing/gbk.h"

namespace {

using command_table::CommandTableRows;
using testing_support::Answer;
using testing_support::FromHex;
using testing_support::Hex;
using testing_support::Request;

using Bytes = std::string;
// The pointer is only good while the string lives; the row lambdas call it on strings they hold by
// copy or on globals.
const uint8_t* U(const Bytes& b) { return reinterpret_cast<const uint8_t*>(b.data()); }
Bytes Buffer(const uint8_t* buf, size_t n) { return Bytes(reinterpret_cast<const char*>(buf), n); }

const Bytes kRegNo = "\x11\x22\x33\x44";
// Two 3-byte cards: DownWhiteCard with count 2 sends all six bytes, while DownDelWhite with count
// 1 and IsWhite send only the first three.
const Bytes kCards = "\xA1\xA2\xA3\xB1\xB2\xB3";
const Bytes kVersion = "\x20\x26\x12\x17\x06\x30";
// Every answer in the table carries these data bytes.
const Bytes kReply =
    "\x03\x2C"
    "abcdef";

// One export: `call` runs it through `hops` relays and puts what it handed
// back to the caller in *out.
// One export: the device answers it with kReply, or as much of kReply as an
// io output holds.
using Command = command_table::Row;

// What an export answering into io[n] hands back: the n reply bytes its io
// holds.
Bytes IoReply(size_t n) { return kReply.substr(0, n); }

// Commands answering into io[n] and their n.
int IoSize(uint8_t command) {
  // Each n equals the length of the io string the table row passes for that command, e.g. four
  // bytes for 0x82; 0 means the command answers into a reply buffer.
  switch (command) {
    case 0xCA:
      return 2;
    case 0xCC:
    case 0xCE:
      return 1;
    case 0x82:
      return 4;
    case 0x88:
      return 3;
    default:
      return 0;
  }
}

// What the device answers `command` with.
Bytes ReplyFor(uint8_t command) {
  const int io = IoSize(command);
  // An io command gets only its first n reply bytes, so 0xCA (n 2) gets 0x03 0x2C; every other
  // command gets all eight bytes of kReply.
  return io > 0 ? kReply.substr(0, static_cast<size_t>(io)) : kReply;
}

// Calls an export that copies its reply to io[n] of the command (starting
// as `io`), or to a reply buffer of 255 bytes of which *out keeps as many as
// the table's replies carry.
template <typename F>
int IoBuffer(Bytes* out, uint8_t command, const Bytes& io, F f) {
  const int n = IoSize(command);
  if (n > 0) return command_table::ToBuffer(out, static_cast<size_t>(n), f, io);
  // Otherwise only the first 8 bytes of the reply area, kReply's length, are kept in *out for
  // comparison.
  return command_table::ToBuffer(out, command_table::kReplyBufferSize, f, io, kReply.size());
}

// An export whose request is regNo and `block`; the answer is its status.
using BlockExport = int (*)(int, int, const unsigned char*, const unsigned char*, int,
                            const unsigned char*);
// The lambda copies `block` and `f`, so U(block) points into the lambda's own copy; each call goes
// to port 1, machine 9, and the expected request is regNo followed by the block.
Command Block(const char* name, BlockExport f, uint8_t command, const Bytes& block, int t1,
              int t2) {
  return {name,
          [=](int h, const uint8_t* r, Bytes*) { return f(1, 9, U(kRegNo), U(block), h, r); },
          command,
          kRegNo + block,
          t1,
          t2,
          ReplyFor(command),
          ""};
}
using RegNoExport = int (*)(int, int, const unsigned char*, int, const unsigned char*);
Command RegNoOnly(const char* name, RegNoExport f, uint8_t command, int t1, int t2) {
  // Nothing follows regNo, so the device should see exactly the four regNo bytes.
  return {name,
          [=](int h, const uint8_t* r, Bytes*) { return f(1, 9, U(kRegNo), h, r); },
          command,
          kRegNo,
          t1,
          t2,
          ReplyFor(command),
          ""};
}
// An export that sends `io`'s first bytes (after regNo when `with_regno`) and
// answers into io.
using IoExport = int (*)(int, int, unsigned char*, int, const unsigned char*);
Command Io(const char* name, IoExport f, uint8_t command, const Bytes& io, int t1, int t2) {
  // The io bytes are both sent and overwritten: the expected request is io alone, without regNo,
  // and the expected output is kReply's first io.size() bytes (which equals IoSize for every Io
  // row with io), or all of kReply for a reply-buffer command.
  return {name,
          [=](int h, const uint8_t* r, Bytes* o) {
            return IoBuffer(o, command, io, [&](uint8_t* d) { return f(1, 9, d, h, r); });
          },
          command,
          io,
          t1,
          t2,
          ReplyFor(command),
          IoSize(command) > 0 ? IoReply(io.size()) : kReply};
}
using RegNoIoExport = int (*)(int, int, const unsigned char*, unsigned char*, int,
                              const unsigned char*);
Command RegNoIo(const char* name, RegNoIoExport f, uint8_t command, const Bytes& io, int t1,
                int t2) {
  // The request is regNo plus io, so GetCalUnit with an empty io sends only regNo and expects all
  // of kReply.
  return {name,
          [=](int h, const uint8_t* r, Bytes* o) {
            return IoBuffer(o, command, io,
                            [&](uint8_t* d) { return f(1, 9, U(kRegNo), d, h, r); });
          },
          command,
          kRegNo + io,
          t1,
          t2,
          ReplyFor(command),
          IoSize(command) > 0 ? IoReply(io.size()) : kReply};
}

std::vector<Command> Commands() {
  const uint8_t* reg = U(kRegNo);
  // Two 8-byte segment blocks, 16 bytes, matching the count 2 that DownJSBSJD passes.
  const Bytes segments = FromHex("0800120013301800") + FromHex("0700083017001900");
  const Bytes mode4_version = "0123456789";
  // The CRC covers regNo's 4 bytes and the 10 version characters, 14 bytes in all; the row expects
  // it after them, high byte first.
  const uint16_t crc = terminal_frame::Crc16(U(kRegNo + mode4_version), 14);
  const Bytes crc_bytes{static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
  // Count byte 2, then two readers of 5 bytes each: the 1 + 5 per reader layout that
  // SetReaderInfoTakesOnlyWhatAFrameCarries uses.
  const Bytes info = Bytes("\x02", 1) + "ABCDEFGHIJ";
  return {
      {"DownWhiteCard",
       [=](int h, const uint8_t* r, Bytes* o) {
         // count goes in as 2 and comes back as 3, the answer's first data byte 0x03 in kReply
         // (compare 0x3B giving 59 below).
         int count = 2;
         const int res = DownWhiteCard(1, 9, reg, &count, U(kCards), h, r);
         *o = std::to_string(count);
         return res;
       },
       0xAB, kRegNo + "\x02" + kCards, 200, 1500, kReply, "3"},
      {"DownDelWhite",
       [=](int h, const uint8_t* r, Bytes* o) {
         // With count 1 only the first 3-byte card follows the count byte; count again comes back
         // as 3.
         int count = 1;
         const int res = DownDelWhite(1, 9, reg, &count, U(kCards), h, r);
         *o = std::to_string(count);
         return res;
       },
       0xAC, kRegNo + "\x01" + kCards.substr(0, 3), 200, 1500, kReply, "3"},
      RegNoOnly("DownDelWAll", DownDelWAll, 0xAD, 200, 1000),
      Block("DownWhiteVersion", DownWhiteVersion, 0xAE, kVersion, 200, 1000),
      {"IsWhite", [=](int h, const uint8_t* r, Bytes*) { return IsWhite(1, 9, U(kCards), h, r); },
       0xB0, kCards.substr(0, 3), 200, 1000, kReply, ""},
      {"DownJSBSJD",
       [=](int h, const uint8_t* r, Bytes*) {
         // The 0x35 and the count 2 appear as the two bytes after regNo, ahead of the 16 segment
         // bytes.
         return DownJSBSJD(1, 9, reg, 0x35, 2, U(segments), h, r);
       },
       0xB3, kRegNo + "\x35\x02" + segments, 200, 1500, kReply, ""},
      {"UpJSBSJD",
       [=](int h, const uint8_t* r, Bytes* o) {
         // No regNo is passed, and 0x135 reaches the device as the single byte 0x35, its low byte.
         return IoBuffer(o, 0xB5, "", [&](uint8_t* d) { return UpJSBSJD(1, 9, 0x135, d, h, r); });
       },
       0xB5, "\x35", 200, 1500, kReply, kReply},
      {"DownHoliday",
       [=](int h, const uint8_t* r, Bytes*) {
         // Three holidays of 2 bytes each: the request is regNo, the count byte 3, then the six
         // bytes.
         return DownHoliday(1, 9, reg, 3, U(Bytes("\x01\x01\x05\x01\x10\x01")), h, r);
       },
       0xB2, kRegNo + "\x03\x01\x01\x05\x01\x10\x01", 200, 1500, kReply, ""},
      Io("UpHoliday", UpHoliday, 0xB4, "", 200, 1500),
      {"DownMode4Ver",
       [=](int h, const uint8_t* r, Bytes*) {
         // Only regNo and the 10 characters are passed; the export appends the two CRC bytes
         // computed above.
         return DownMode4Ver(1, 9, reg, U(mode4_version), h, r);
       },
       0xC7, kRegNo + mode4_version + crc_bytes, 200, 1500, kReply, ""},
      Io("UpMode4Ver", UpMode4Ver, 0xC8, "", 200, 1500),
      Block("DownMode4OneWhiteList", DownMode4OneWhiteList, 0xC9, Bytes(18, '\x4D'), 200, 1500),
      Io("UpMode4OneWhiteList", UpMode4OneWhiteList, 0xCA, "\x07\x08", 200, 1500),
      Block("DownMode4Holiday", DownMode4Holiday, 0xCB, "\x01\x02\x03\x04", 200, 1500),
      Io("UpMode4Holiday", UpMode4Holiday, 0xCC, "\x05", 200, 1500),
      Block("DownMode4TimeSegment", DownMode4TimeSegment, 0xCD, Bytes(32, '\x5E'), 200, 1500),
      Io("UpMode4TimeSegment", UpMode4TimeSegment, 0xCE, "\x06", 200, 1500),
      Block("IDDownList", IDDownList, 0x90, "\x0A\x0B\x0C\x0D", 200, 1000),
      Block("IDJudgeList", IDJudgeList, 0x91, "\x0A\x0B\x0C\x0D", 200, 1500),
      Block("IDDelList", IDDelList, 0x92, "\x0A\x0B\x0C\x0D", 200, 1500),
      RegNoOnly("IDBoardcastDownList", IDBoardcastDownList, 0x93, 200, 1500),
      RegNoOnly("IDBoardcastDelList", IDBoardcastDelList, 0x94, 200, 1500),
      Block("SetCalUnit", SetCalUnit, 0x95, "\x01\x02\x03", 200, 1500),
      RegNoOnly("SearchReaderInfo", SearchReaderInfo, 0x96, 200, 1500),
      Block("SetReaderInfo", SetReaderInfo, 0x98, info, 200, 1500),
      RegNoOnly("AntiFire", AntiFire, 0x9B, 200, 1500),
      RegNoOnly("AntiThief", AntiThief, 0x9C, 200, 1500),
      RegNoOnly("ResumeNormal", ResumeNormal, 0x9D, 200, 1500),
      RegNoIo("GetCalUnit", GetCalUnit, 0x9E, "", 200, 1500),
      Block("DownMode5OneWhiteList", DownMode5OneWhiteList, 0x80, Bytes(26, '\x26'), 10000, 10000),
      Block("DelMode5OneWhiteList", DelMode5OneWhiteList, 0x81, "\x0A\x0B\x0C\x0D", 2000, 3000),
      RegNoIo("QueryMode5OneWhiteList", QueryMode5OneWhiteList, 0x82, "\x01\x02\x03\x04", 2000,
              3000),
      RegNoOnly("DelAllMode5WhiteList", DelAllMode5WhiteList, 0x84, 2000, 3000),
      Block("DownMode5OneRoomNum", DownMode5OneRoomNum, 0x85, "\x01\x02\x03\x04\x05", 2000, 3000),
      Block("DelMode5OneRoomNum", DelMode5OneRoomNum, 0x86, "\x01\x02\x03", 2000, 3000),
      RegNoOnly("DelAllMode5RoomNumAndEquipNum", DelAllMode5RoomNumAndEquipNum, 0x87, 2000, 3000),
      RegNoIo("QueryMode5OneEquipStatus", QueryMode5OneEquipStatus, 0x88, "\x01\x02\x03", 2000,
              3000),
      {"UpMode5LoanKeyAmount",
       [=](int h, const uint8_t* r, Bytes* o) {
         int amount = -1;
         // amount starts at -1 and must come back as 812, which is kReply's first two bytes 0x03
         // 0x2C read big-endian: 3 × 256 + 44.
         const int res = UpMode5LoanKeyAmount(1, 9, reg, &amount, h, r);
         *o = std::to_string(amount);
         return res;
       },
       0x89, kRegNo, 2000, 3000, kReply, "812"},
      Block("EndUpRecordOne_Pass", EndUpRecordOne_Pass, 0x04, Bytes("\x00\x00\x01\x02", 4), 500,
            1000),
  };
}

// The tests below use line_, device_, clock_ and kPort from the CommandTableTest base.
class AccessTest : public command_table::CommandTableTest {};

// Runs the shared row checks once for each Row that Commands builds, under the family name Access.
INSTANTIATE_TEST_SUITE_P(Access, CommandTableRows,
                         ::testing::Values(command_table::Table{"Access", Commands}),
                         command_table::FamilyName);

TEST_F(AccessTest, CountsOutOfRangeAreRefusedBeforeAnyIo) {
  // 2040 bytes, so every pointer handed over has room for any count tried.
  const Bytes big(255 * 8, '\x01');
  const uint8_t* reg = U(kRegNo);
  struct Case {
    const char* name;
    std::function<int()> call;
  };
  int count = 0;
  const Case cases[] = {
      {"white 61",
       [&] {
         count = 61;
         return DownWhiteCard(kPort, 9, reg, &count, U(big), 0, nullptr);
       }},
      {"white -1",
       [&] {
         count = -1;
         return DownWhiteCard(kPort, 9, reg, &count, U(big), 0, nullptr);
       }},
      {"del white 61",
       [&] {
         count = 61;
         return DownDelWhite(kPort, 9, reg, &count, U(big), 0, nullptr);
       }},
      {"segments 9", [&] { return DownJSBSJD(kPort, 9, reg, 1, 9, U(big), 0, nullptr); }},
      {"segments -1", [&] { return DownJSBSJD(kPort, 9, reg, 1, -1, U(big), 0, nullptr); }},
      {"holidays 37", [&] { return DownHoliday(kPort, 9, reg, 37, U(big), 0, nullptr); }},
      {"holidays -1", [&] { return DownHoliday(kPort, 9, reg, -1, U(big), 0, nullptr); }},
      {"no regNo", [&] { return AntiFire(kPort, 9, nullptr, 0, nullptr); }},
      {"no amount", [&] { return UpMode5LoanKeyAmount(kPort, 9, reg, nullptr, 0, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), terminal::kOutOfRange);
  }
  // Not one byte reached the line across all nine cases.
  EXPECT_TRUE(line_->written().empty());
}

TEST_F(AccessTest, ListsAtTheirLimitsGoOut) {
  // 60 cards of 3 bytes, 180 bytes; one more card (61) is refused above.
  const Bytes cards(180, '\x33');
  device_.On(0xAB, [](const Request&) {
    Answer a;
    a.data = "\x3B";
    return a;
  });
  int count = 60;
  ASSERT_EQ(DownWhiteCard(kPort, 9, U(kRegNo), &count, U(cards), 0, nullptr), 0);
  // 185 bytes: 4 of regNo, 1 count byte and the 180 card bytes.
  EXPECT_EQ(device_.requests().back().data.size(), 185u);
  EXPECT_EQ(count, 59);  // the controller's answer byte

  // A holiday count of 0 needs no list, so a null pointer is accepted and the request is regNo
  // plus a single 0 byte.
  ASSERT_EQ(DownHoliday(kPort, 9, U(kRegNo), 0, nullptr, 0, nullptr), 0);
  EXPECT_EQ(Hex(device_.requests().back().data), Hex(kRegNo + Bytes(1, '\0')));
}

// The reader block's count byte decides how much is sent: 48 readers fill
// the 248 bytes a frame carries, 49 are refused before anything is copied.
TEST_F(AccessTest, SetReaderInfoTakesOnlyWhatAFrameCarries) {
  // Room for 255 readers of 5 bytes after the count byte, so raising the count to 255 still points
  // at real bytes.
  Bytes info(1 + 5 * 255, '\x44');
  info[0] = 48;
  ASSERT_EQ(SetReaderInfo(kPort, 9, U(kRegNo), U(info), 0, nullptr), 0);
  // 245 bytes: 4 of regNo, the count byte and 48 × 5 = 240 reader bytes; 49 readers would make
  // 250, past the 248 a frame carries.
  EXPECT_EQ(device_.requests().back().data.size(), 245u);
  const size_t written = line_->written().size();
  for (int n : {49, 255}) {
    info[0] = static_cast<char>(n);
    EXPECT_EQ(SetReaderInfo(kPort, 9, U(kRegNo), U(info), 0, nullptr), terminal::kBadLength);
  }
  EXPECT_EQ(line_->written().size(), written);
}

TEST_F(AccessTest, ShortRepliesLeaveOutputsAlone) {
  // An empty answer and a one-byte answer, each too short for a two-byte amount and a six-byte
  // version.
  const Bytes replies[] = {"", "\x01"};
  for (const Bytes& reply : replies) {
    SCOPED_TRACE(reply.size());
    for (uint8_t command : {0xAB, 0x89, 0xAF}) {
      device_.On(command, [reply](const Request&) {
        Answer a;
        a.data = reply;
        return a;
      });
    }
    int amount = 7;
    EXPECT_EQ(UpMode5LoanKeyAmount(kPort, 9, U(kRegNo), &amount, 0, nullptr),
              terminal::kBadReplyLength);
    EXPECT_EQ(amount, 7);
    uint8_t version[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(UpWhiteVersion(kPort, 9, version, 0, nullptr), terminal::kBadReplyLength);
    EXPECT_EQ(Hex(Buffer(version, 6)), "090909090909");
  }
  // DownWhiteCard, whose count comes from one answer byte, also refuses a default Answer and
  // leaves count at 2.
  device_.On(0xAB, [](const Request&) { return Answer(); });
  int count = 2;
  EXPECT_EQ(DownWhiteCard(kPort, 9, U(kRegNo), &count, U(kCards), 0, nullptr),
            terminal::kBadReplyLength);
  EXPECT_EQ(count, 2);
}

// An io output holds what the command's reply carries and no more: a longer
// reply is refused and the io left as it was.
TEST_F(AccessTest, IoOutputsRefuseLongerReplies) {
  for (const Command& c : Commands()) {
    // Only rows answering into io[n] are checked, each given an answer one byte longer than its n.
    const int n = IoSize(c.command);
    if (n == 0) continue;
    SCOPED_TRACE(c.name);
    device_.On(c.command, [n](const Request& r) {
      Answer a;
      a.data = Bytes(static_cast<size_t>(n) + 1, 'L');
      a.machine = r.machine;
      return a;
    });
    Bytes out;
    EXPECT_EQ(c.call(0, nullptr, &out), terminal::kBadReplyLength);
    // No 'L' in the output means not even the first n bytes of the refused answer were copied.
    EXPECT_EQ(out.find('L'), Bytes::npos);
  }
}

TEST_F(AccessTest, UpWhiteVersionTakesExactlySixBytes) {
  device_.On(0xAF, [](const Request&) {
    Answer a;
    a.data = kVersion + "\x01";
    return a;
  });
  // version[6], the header's size, and a guard.
  uint8_t version[6 + command_table::kGuardSize];
  // Every byte, version and guard alike, starts as the marker, so any byte the call writes shows
  // up in the Hex comparisons.
  std::fill(std::begin(version), std::end(version), command_table::kMarker);
  const Bytes guard(command_table::kGuardSize, static_cast<char>(command_table::kMarker));
  EXPECT_EQ(UpWhiteVersion(kPort, 9, version, 0, nullptr), terminal::kBadReplyLength);
  // A seven-byte answer is refused and the bytes past version[6] keep the marker.
  EXPECT_EQ(Hex(Buffer(version + 6, guard.size())), Hex(guard));
  device_.On(0xAF, [](const Request&) {
    Answer a;
    a.data = kVersion;
    return a;
  });
  ASSERT_EQ(UpWhiteVersion(kPort, 9, version, 0, nullptr), 0);
  EXPECT_EQ(Hex(Buffer(version, sizeof version)), Hex(kVersion + guard));
}

TEST_F(AccessTest, UpMode5LoanKeyAmountIsBigEndian) {
  device_.On(0x89, [](const Request&) {
    Answer a;
    a.data = "\x01\x2C";
    return a;
  });
  int amount = 0;
  ASSERT_EQ(UpMode5LoanKeyAmount(kPort, 9, U(kRegNo), &amount, 0, nullptr), 0);
  // 0x01 0x2C read high byte first is 1 × 256 + 44 = 300.
  EXPECT_EQ(amount, 300);
}

// A command that is no broadcast, addressed to machine 0, reads no answer:
// its result is its own command byte, and outputs are left alone.
TEST_F(AccessTest, CommandsToMachineZeroReturnTheirOwnCommandByte) {
  const uint8_t* reg = U(kRegNo);
  int count = 2;
  // Machine 0 sends the request but reads nothing, so the result is 0xAB and count keeps its 2.
  EXPECT_EQ(DownWhiteCard(kPort, 0, reg, &count, U(kCards), 0, nullptr), 0xAB);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DownDelWhite(kPort, 0, reg, &count, U(kCards), 0, nullptr), 0xAC);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DownDelWAll(kPort, 0, reg, 0, nullptr), 0xAD);
  uint8_t version[6 + command_table::kGuardSize];
  std::fill(std::begin(version), std::end(version), command_table::kMarker);
  EXPECT_EQ(UpWhiteVersion(kPort, 0, version, 0, nullptr), 0xAF);
  EXPECT_EQ(Hex(Buffer(version, sizeof version)),
            Hex(Bytes(sizeof version, static_cast<char>(command_table::kMarker))));
  EXPECT_EQ(device_.requests().size(), 4u);
}

// The broadcast goes to machine 0 and is done once written: no answer is
// awaited and no time passes waiting for one.
TEST_F(AccessTest, BroadcastWhiteReturnsOnceWritten) {
  device_.On(0xB1, [](const Request&) { return testing_support::Silent(); });
  const int64_t start = clock_.MonotonicMs();
  ASSERT_EQ(BroadcastWhite(kPort, U(kCards), U(kVersion), 0, nullptr), 0);
  // Less than 200 ms passed on the manual clock, the shortest first time-out the table uses.
  EXPECT_LT(clock_.MonotonicMs() - start, 200);
  ASSERT_FALSE(device_.requests().empty());
  const Request& sent = device_.requests().back();
  EXPECT_EQ(sent.machine, 0);
  EXPECT_EQ(sent.command, 0xB1);
  // The data is only the first 3-byte card followed by the six version bytes.
  EXPECT_EQ(Hex(sent.data), Hex(kCards.substr(0, 3) + kVersion));

  line_->FailWrites(true);
  EXPECT_EQ(BroadcastWhite(kPort, U(kCards), U(kVersion), 0, nullptr), terminal::kWriteFailed);
}

}  // namespace
