// Fee terminal commands on a fake line and a manual clock: what each one
// sends, how long it waits, where its reply goes and which replies it refuses.
#include "fee.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "build_traits.h"
#include "command_table.h"
#include "pollex411sfj.h"
#include "testing/gbk.h"

namespace {

using testing_support::Answer;
using testing_support::FromHex;
using testing_support::Hex;
using testing_support::Request;

using namespace command_table;

// The fixed inputs the rows share. Most requests begin with the four bytes of kRegNo, and several
// continue with the two of kSerial.
const Bytes kRegNo = "\x11\x22\x33\x44";
const Bytes kSerial = "\x05\x06";
const Bytes kCard = "\xA1\xA2\xA3";
const Bytes kVersion = "\x20\x26\x12\x17\x06\x30";

using Command = Row;

// Builds the Fee table. Positional fields run name, call, command, request, t1, t2, reply and
// expected_out, then expected_result, machine and relayed where given. The SCJSwitch row sets
// relayed to false because its call takes no hops or route, and RestartCount expects 7, its reply
// byte, as its result.
std::vector<Command> Commands() {
  const uint8_t* reg = U(kRegNo);
  const uint8_t* ser = U(kSerial);
  // limit is sent and read back as raw bytes. segments holds 20 bytes, the two 10-byte segments
  // that UpSJD's reply carries after its count.
  const Bytes segments(20, '\x5A'), numbers = "\x01\x02\x03\x04\x05\x06",
                                    limit = FromHex("11223344002710");
  const Bytes rec28(28, '\x28'), rec32(32, '\x32'), rec38(38, '\x38'), head = kRegNo + kSerial;
  const Bytes date = FromHex("261217061500"), times = FromHex("0200010203");
  const Bytes auth9 = FromHex("010203040506070809"), auth8 = FromHex("0102030405060708");
  const Bytes entry9(9, '\x09'), entries = FromHex("AAAAAAAAAAAABBBBBBBBBBBB");
  const Bytes any = "\x03xyz", flash(128, '\x7F'), total(28, '\x1C');
  // Each lambda captures its inputs by value, so the table outlives Commands' locals. Rows that
  // hand back nothing ignore out, leaving it empty to match the empty expected_out.
  return {
      {"SCJSwitch", [=](int, const uint8_t*, Bytes*) { return SCJSwitch(1, 9, reg, 1, 0, 0, 5); },
       0x40, kRegNo + FromHex("00FFFF00"), 200, 4000, "", "", 0, 9, false},
      {"DownSJD",
       [=](int h, const uint8_t* r, Bytes*) { return DownSJD(1, 9, reg, 2, 7, U(segments), h, r); },
       0xAB, kRegNo + "\x02\x07" + segments, 200, 1500, "", ""},
      {"UpSJD",
       [=](int h, const uint8_t* r, Bytes* o) {
         // count is an output. The reply's first byte, 2, becomes count, and the 20 bytes after it
         // land in the 160-byte buffer. out is the four bytes of count followed by the buffer's
         // first 20 bytes, which matches IntBytes(2) plus segments.
         int count = 0;
         const int res = ToBuffer(
             o, 160, [&](uint8_t* d) { return UpSJD(1, 9, &count, d, h, r); }, "", 20);
         *o = IntBytes(count) + *o;
         return res;
       },
       0xAC, "", 200, 1500, "\x02" + segments, IntBytes(2) + segments},
      {"DownQuickBH",
       [=](int h, const uint8_t* r, Bytes*) { return DownQuickBH(1, 9, reg, 2, U(numbers), h, r); },
       0xAD, kRegNo + "\x02" + numbers, 200, 1500, "", ""},
      {"UpQuickBH",
       [=](int h, const uint8_t* r, Bytes* o) {
         // io goes in as 0x104, and the request carries only "\x04", its low byte. The reply's
         // count byte, 2, then overwrites io, so out begins with IntBytes(2) and goes on with the
         // six number bytes, three per number.
         int io = 0x104;
         const int res = ToBuffer(
             o, 30, [&](uint8_t* d) { return UpQuickBH(1, 9, &io, d, h, r); }, "", 6);
         *o = IntBytes(io) + *o;
         return res;
       },
       0xAE, "\x04", 200, 1500, "\x02" + numbers, IntBytes(2) + numbers},
      {"DownXFBH",
       [=](int h, const uint8_t* r, Bytes*) { return DownXFBH(1, 9, reg, 6, 2, U(numbers), h, r); },
       0xB3, kRegNo + "\x06\x02" + numbers, 200, 1000, "", ""},
      {"DownDelXFBH",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The count is both input and output. It goes in as 2 and is sent as the byte after
         // kRegNo; the reply byte 1 is written back, giving IntBytes(1).
         return ToValue(o, 2, [&](int* c) { return DownDelXFBH(1, 9, reg, c, U(numbers), h, r); });
       },
       0xB4, kRegNo + "\x02" + numbers, 200, 1000, "\x01", IntBytes(1)},
      {"DownXFBHVersion",
       [=](int h, const uint8_t* r, Bytes*) {
         return DownXFBHVersion(1, 9, reg, U(kVersion), h, r);
       },
       0xB5, kRegNo + kVersion, 200, 1000, "", ""},
      {"UpXFBHVersion",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The buffer is exactly 6 bytes and the reply exactly 6, so any extra byte written would
         // land in ToBuffer's guard.
         return ToBuffer(o, 6, [&](uint8_t* d) { return UpXFBHVersion(1, 9, d, h, r); });
       },
       0xB6, "", 200, 1000, kVersion, kVersion},
      {"UpStatus",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The reply goes into a 255-byte buffer, of which the first 4 bytes, the whole of any,
         // are compared.
         return ToReplyBuffer(o, 4, [&](uint8_t* d) { return UpStatus(1, 9, d, h, r); });
       },
       0xBD, "", 200, 1000, any, any},
      {"DownBlackAndVersion",
       [=](int h, const uint8_t* r, Bytes*) {
         // This command takes no registration number and has the table's longest limits, 3000 ms
         // and 5000 ms.
         return DownBlackAndVersion(1, 9, U(kCard), U(kVersion), h, r);
       },
       0xBE, kCard + kVersion, 3000, 5000, "", ""},
      {"DownOrDelBlackAndVersion",
       [=](int h, const uint8_t* r, Bytes*) {
         // Same command byte as DownBlackAndVersion with a trailing flag byte. Passing 0x100 sends
         // 0xFF, while SwitchesSendFFForZero shows that passing 1 sends 0x00.
         return DownOrDelBlackAndVersion(1, 9, U(kCard), U(kVersion), 0x100, h, r);
       },
       0xBE, kCard + kVersion + "\xFF", 200, 1000, "", ""},
      {"DownLimitPWD",
       [=](int h, const uint8_t* r, Bytes*) { return DownLimitPWD(1, 9, U(limit), h, r); }, 0xCA,
       limit, 200, 1000, "", ""},
      {"UpLimitPWD",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The 3-byte reply fills the 3-byte buffer exactly.
         return ToBuffer(o, 3, [&](uint8_t* d) { return UpLimitPWD(1, 9, d, h, r); });
       },
       0xCB, "", 200, 1000, FromHex("002710"), FromHex("002710")},
      {"DownHisBySerial",
       [=](int h, const uint8_t* r, Bytes*) {
         return DownHisBySerial(1, 9, reg, ser, U(rec28), h, r);
       },
       0xCE, kRegNo + kSerial + rec28, 200, 1500, "", ""},
      {"DownCompanyPWD",
       [=](int h, const uint8_t* r, Bytes*) { return DownCompanyPWD(1, 9, reg, 0x1234, h, r); },
       0xD5, kRegNo + "\x34\x12", 200, 1000, "", ""},
      {"UpFlash",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The address 300 is sent as 01 2C, high byte first. The 128-byte reply fills the buffer
         // exactly.
         return ToBuffer(o, 128, [&](uint8_t* d) { return UpFlash(1, 9, reg, 300, d, h, r); });
       },
       0xD9, kRegNo + "\x01\x2C", 200, 1000, flash, flash},
      {"DownSectorNo",
       [=](int h, const uint8_t* r, Bytes*) { return DownSectorNo(1, 9, reg, 15, h, r); }, 0xDA,
       kRegNo + "\x0F", 200, 1000, "", ""},
      {"CaculateBlack",
       [=](int h, const uint8_t* r, Bytes*) { return CaculateBlack(1, 9, reg, h, r); }, 0xDB,
       kRegNo, 200, 1000, "", ""},
      {"UpBlackNo",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The reply 00 01 02 03 is read high byte first into the int, giving 0x010203.
         return ToValue(o, 0, [&](int* c) { return UpBlackNo(1, 9, reg, c, h, r); });
       },
       0xDC, kRegNo, 200, 1000, FromHex("00010203"), IntBytes(0x010203)},
      {"UpSectorNo",
       [=](int h, const uint8_t* r, Bytes* o) {
         // A one-byte reply, 0x0C, becomes the int 12.
         return ToValue(o, 0, [&](int* s) { return UpSectorNo(1, 9, reg, s, h, r); });
       },
       0xDD, kRegNo, 200, 1000, "\x0C", IntBytes(12)},
      {"UpBySerial",
       [=](int h, const uint8_t* r, Bytes* o) {
         // This row waits 1000 ms for the reply to start, longer than the usual 200.
         return ToReplyBuffer(o, 4,
                              [&](uint8_t* d) { return UpBySerial(1, 9, reg, ser, d, h, r); });
       },
       0xDE, kRegNo + kSerial, 1000, 1500, any, any},
      {"DownBySerial",
       [=](int h, const uint8_t* r, Bytes*) {
         return DownBySerial(1, 9, reg, ser, U(rec32), h, r);
       },
       0xDF, kRegNo + kSerial + rec32, 200, 1500, "", ""},
      {"StartUse", [=](int h, const uint8_t* r, Bytes*) { return StartUse(1, 9, reg, 1, h, r); },
       0x9F, kRegNo + "\x01", 200, 1500, "", ""},
      {"UpBlackExpire",
       [=](int h, const uint8_t* r, Bytes* o) {
         // Like DownBlackAndVersion, this row waits 3000 ms for the start and 5000 ms for the
         // body.
         return ToReplyBuffer(o, 4, [&](uint8_t* d) { return UpBlackExpire(1, 9, reg, d, h, r); });
       },
       0x8D, kRegNo, 3000, 5000, any, any},
      {"DownBlackExpire",
       [=](int h, const uint8_t* r, Bytes*) { return DownBlackExpire(1, 9, reg, U(date), h, r); },
       0x8E, kRegNo + date, 3000, 5000, "", ""},
      {"UpCountOne",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The reply buffer is 255 bytes, of which the first 4 are compared.
         return ToReplyBuffer(o, 4, [&](uint8_t* d) { return UpCountOne(1, 9, reg, d, h, r); });
       },
       0x8C, kRegNo, 200, 1500, any, any},
      {"EndUpCountOne",
       [=](int h, const uint8_t* r, Bytes*) { return EndUpCountOne(1, 9, reg, ser, h, r); }, 0x8B,
       kRegNo + kSerial, 200, 1500, "", ""},
      {"UpCountBySerial",
       [=](int h, const uint8_t* r, Bytes* o) {
         // This row's start limit is 500 ms.
         return ToReplyBuffer(o, 4,
                              [&](uint8_t* d) { return UpCountBySerial(1, 9, reg, ser, d, h, r); });
       },
       0x8A, kRegNo + kSerial, 500, 1500, any, any},
      {"Count", [=](int h, const uint8_t* r, Bytes*) { return Count(1, 9, reg, h, r); }, 0x89,
       kRegNo, 200, 1500, "", ""},
      {"DownCountBySerial",
       [=](int h, const uint8_t* r, Bytes*) {
         // The registration number and serial come in one buffer, head, rather than as two
         // arguments.
         return DownCountBySerial(1, 9, U(head), U(rec38), h, r);
       },
       0x88, head + rec38, 200, 1500, "", ""},
      {"DownCountAgain",
       [=](int h, const uint8_t* r, Bytes*) { return DownCountAgain(1, 9, reg, ser, h, r); }, 0x87,
       kRegNo + kSerial, 200, 1500, "", ""},
      {"UpCountAgain",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The reply lands in the 255-byte buffer, of which the first 4 bytes are compared.
         return ToReplyBuffer(o, 4,
                              [&](uint8_t* d) { return UpCountAgain(1, 9, reg, ser, d, h, r); });
       },
       0x86, kRegNo + kSerial, 200, 1500, any, any},
      {"DownCountTime",
       [=](int h, const uint8_t* r, Bytes*) { return DownCountTime(1, 9, reg, U(times), h, r); },
       0x85, kRegNo + times, 200, 1500, "", ""},
      {"UpCountTime",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The reply 02 00 01 02 03 is a count of 2 and then two 2-byte times. All 5 bytes land in
         // the buffer, so 5 are compared.
         return ToReplyBuffer(o, 5, [&](uint8_t* d) { return UpCountTime(1, 9, reg, d, h, r); });
       },
       0x84, kRegNo, 200, 1500, times, times},
      {"DownAuthinfo",
       [=](int h, const uint8_t* r, Bytes*) {
         // Nine authorisation bytes are sent, then the last argument's byte, 0x5C.
         return DownAuthinfo(1, 9, reg, U(auth9), 0x5C, h, r);
       },
       0x83, kRegNo + auth9 + "\x5C", 200, 1500, "", ""},
#ifndef POLLEX411SFJ_OLDER_BUILD
      {"PLX_ORLENBY_DownAuthinfo",
       [=](int h, const uint8_t* r, Bytes*) {
         // Present only when the older build's macro is unset. It sends the same bytes as
         // DownAuthinfo under command 0x8F.
         return PLX_ORLENBY_DownAuthinfo(1, 9, reg, U(auth9), 0x5C, h, r);
       },
       0x8F, kRegNo + auth9 + "\x5C", 200, 1500, "", ""},
#endif
      {"DownAuthinfo1",
       [=](int h, const uint8_t* r, Bytes*) {
         // Of 0x1AA and 0x2BB only the low bytes go out, and the second argument's comes first: BB
         // then AA.
         return DownAuthinfo1(1, 9, reg, U(auth8), 0x1AA, 0x2BB, h, r);
       },
       0x7B, kRegNo + auth8 + "\xBB\xAA", 200, 1500, "", ""},
      {"SetSignTime",
       [=](int h, const uint8_t* r, Bytes*) {
         // The flag 0x100 goes out as 0xFF, followed by the two given time bytes.
         return SetSignTime(1, 9, reg, 0x100, U(Bytes("\x12\x30")), h, r);
       },
       0x82, kRegNo + "\xFF\x12\x30", 200, 1500, "", ""},
      {"ClearBZ", [=](int h, const uint8_t* r, Bytes*) { return ClearBZ(1, 9, reg, h, r); }, 0x7E,
       kRegNo, 200, 1500, "", ""},
      {"UpBZBVersion",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The reply buffer is 255 bytes, of which the first 4 are compared.
         return ToReplyBuffer(o, 4, [&](uint8_t* d) { return UpBZBVersion(1, 9, d, h, r); });
       },
       0x7D, "", 200, 1000, any, any},
      {"DownBZBVersion",
       [=](int h, const uint8_t* r, Bytes*) {
         // 0x0102 goes out high byte first, as 01 02.
         return DownBZBVersion(1, 9, reg, U(kVersion), 0x0102, h, r);
       },
       0x7F, kRegNo + kVersion + "\x01\x02", 200, 1000, "", ""},
      {"DownBZB",
       [=](int h, const uint8_t* r, Bytes*) { return DownBZB(1, 9, reg, U(entry9), h, r); }, 0x80,
       kRegNo + entry9, 200, 1500, "", ""},
      {"UpBZB",
       [=](int h, const uint8_t* r, Bytes* o) {
         // io is in-out. Its two bytes 0A 0B are sent after kRegNo, and the two reply bytes 01 02
         // replace them.
         uint8_t io[2] = {0x0A, 0x0B};
         const int res = UpBZB(1, 9, reg, io, h, r);
         *o = Buffer(io, 2);
         return res;
       },
       0x81, kRegNo + "\x0A\x0B", 200, 1500, "\x01\x02", "\x01\x02"},
      {"DownDelBZB",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The unsigned count goes in as 2 and is sent as one byte; the reply byte 1 is written
         // back. The expected bytes 01 00 00 00 hold only on a little-endian host.
         return ToValue(o, 2u,
                        [&](unsigned* c) { return DownDelBZB(1, 9, reg, c, U(entries), h, r); });
       },
       0xB0, kRegNo + "\x02" + entries, 200, 1500, "\x01", Buffer("\x01\x00\x00\x00", 4)},
      {"RestartCount",
       [=](int h, const uint8_t* r, Bytes*) { return RestartCount(1, 9, reg, h, r); }, 0x7C, kRegNo,
       200, 1000, "\x07", "", 7},
      {"BuZhuSwitch",
       [=](int h, const uint8_t* r, Bytes*) { return BuZhuSwitch(1, 9, reg, 0, h, r); }, 0x78,
       kRegNo + "\xFF", 200, 1500, "", ""},
      {"IsBuZhuSwitch",
       [=](int h, const uint8_t* r, Bytes* o) {
         // on starts at 5. A reply byte of 0 sets it to 1, while the replies 01 and 80 elsewhere
         // set it to 0.
         return ToValue(o, 5, [&](int* on) { return IsBuZhuSwitch(1, 9, on, h, r); });
       },
       0x77, "", 200, 1500, Bytes(1, '\0'), IntBytes(1)},
      {"UpTotal",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The 28-byte reply fills the 28-byte buffer exactly.
         return ToBuffer(o, 28, [&](uint8_t* d) { return UpTotal(1, 9, reg, 3, d, h, r); });
       },
       0xD0, kRegNo + "\x03", 200, 1000, total, total},
      {"EndUpTotal",
       [=](int h, const uint8_t* r, Bytes*) { return EndUpTotal(1, 9, reg, U(date), h, r); }, 0xD1,
       kRegNo + date, 200, 1000, "", ""},
      {"SetTotal", [=](int h, const uint8_t* r, Bytes*) { return SetTotal(1, 9, reg, 3, h, r); },
       0xD2, kRegNo + "\x03", 200, 1000, "", ""},
      {"SetCountTime",
       [=](int h, const uint8_t* r, Bytes*) { return SetCountTime(1, 9, U(date), h, r); }, 0xC6,
       date, 200, 1500, "", ""},
      {"GetCountTime",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The two reply bytes land in the short unchanged, so its memory reads 01 02 whatever the
         // host's byte order.
         return ToValue(o, short{0}, [&](short* t) { return GetCountTime(1, 9, t, h, r); });
       },
       0xC7, "", 200, 1500, "\x01\x02", "\x01\x02"},
      {"ConfirmLost",
       [=](int h, const uint8_t* r, Bytes*) { return ConfirmLost(1, 9, reg, U(kCard), h, r); },
       0xC8, kRegNo + kCard, 200, 1000, "", ""},
      {"SetTicket", [=](int h, const uint8_t* r, Bytes*) { return SetTicket(1, 9, reg, 9, h, r); },
       0xD3, kRegNo + "\x09", 200, 1000, "", ""},
      {"GetTicket",
       [=](int h, const uint8_t* r, Bytes* o) {
         // A one-byte reply, 4, becomes the int 4.
         return ToValue(o, 0, [&](int* n) { return GetTicket(1, 9, n, h, r); });
       },
       0xD4, "", 200, 1000, "\x04", IntBytes(4)},
      {"DQSBKZQ_Time",
       [=](int h, const uint8_t* r, Bytes*) { return DQSBKZQ_Time(1, 9, 0x0102, h, r); }, 0x01,
       "\x01\x02", 200, 1000, "", ""},
  };
}

// AnswerEach answers every table command with one status and either each row's reply or an empty
// one. Rows that share a command byte, such as 0xBE, leave the later row's handler in place.
class FeeTest : public CommandTableTest {
 protected:
  // Iterating over Commands() reaches every command byte the table uses.
  void AnswerEach(uint8_t status, bool with_data = true) {
    for (const Command& c : Commands()) AnswerWith(c.command, with_data ? c.reply : "", status);
  }
};

// Runs each shared CommandTableRows check over every row of the Fee table, naming the tests
// through FamilyName.
INSTANTIATE_TEST_SUITE_P(Fee, CommandTableRows, ::testing::Values(Table{"Fee", Commands}),
                         FamilyName);

// Replies shorter (or, where the length is fixed, other) than the command
// reads give -8 and leave outputs alone.
TEST_F(FeeTest, RepliesOfTheWrongLengthAreRefused) {
  // One reply for one command byte.
  struct Case {
    uint8_t command;
    Bytes reply;
  };
  // Each entry's byte count follows from the row it targets: UpSJD needs 10 bytes per segment,
  // UpQuickBH 3 per number and UpCountTime 2 per time. A count of 17 segments with 170 bytes is
  // consistent yet exceeds the 160-byte buffer, and 11 numbers with 33 bytes exceeds the 30-byte
  // one.
  const Case cases[] = {
      {0xAC, Bytes(1, 2) + Bytes(19, 'x')},  // UpSJD: 2 segments need 20 bytes
      {0xAC, ""},
      {0xAE, Bytes(1, 2) + Bytes(7, 'x')},  // UpQuickBH: 2 numbers need 6 bytes
      // Counts above what buf holds (16 segments, 10 numbers), however
      // consistent the reply's length.
      {0xAC, Bytes(1, 17) + Bytes(170, 'x')},
      {0xAC, Bytes(1, 25) + Bytes(250, 'x')},
      {0xAE, Bytes(1, 11) + Bytes(33, 'x')},
      {0xAE, Bytes(1, 84) + Bytes(252, 'x')},
      {0xB6, "\x01\x02\x03\x04\x05"},  // UpXFBHVersion
      {0xD9, Bytes(127, 'x')},         // UpFlash
      {0xDC, FromHex("000102")},       // UpBlackNo
      {0xDD, ""},                      // UpSectorNo
      {0xCB, "\x01\x02"},              // UpLimitPWD
      {0x84, FromHex("02000102")},     // UpCountTime: 2 times need 4 bytes
      {0x84, FromHex("0100010203")},   // UpCountTime: more than counted
      {0x7C, ""},                      // RestartCount
      {0x77, ""},                      // IsBuZhuSwitch
      {0xD0, Bytes(29, 'x')},          // UpTotal
      {0xC7, "\x01"},                  // GetCountTime
      {0xD4, ""},                      // GetTicket
      {0xB4, ""},                      // DownDelXFBH
      {0xB0, ""},                      // DownDelBZB
      {0x81, "\x01\x02\x03"},          // UpBZB: io holds 2 bytes
  };
  // The table is built once, and each case is run against every row that carries its command byte.
  const std::vector<Command> rows = Commands();
  // ExpectRefusedReply first records what the outputs hold when no reply arrives, then checks that
  // the wrong-length reply gives kBadReplyLength and leaves exactly that.
  for (const Case& k : cases) {
    int matched = 0;
    for (const Command& c : rows) {
      if (c.command != k.command) continue;
      ++matched;
      ExpectRefusedReply(c, k.reply);
    }
    // Without this check, a case whose command byte no row carries would pass without testing
    // anything.
    EXPECT_GT(matched, 0) << "no row for command " << int{k.command};
  }
}

// Every call runs before any result is checked, so the single written().empty() at the end covers
// all of them.
TEST_F(FeeTest, OutOfRangeArgumentsFailWithoutIo) {
  const uint8_t* reg = U(kRegNo);
  uint8_t buf[255] = {};
  int n = 71;
  // Each call carries one value the export refuses: 17 or -1 segments, 11 quick numbers, 71
  // numbers, a count of 71, flash addresses 4096 and -1, sector 16, switch 2, ticket 10 or -1, or
  // a null pointer.
  const int results[] = {
      DownSJD(kPort, 9, reg, 17, 0, buf, 0, nullptr),
      DownSJD(kPort, 9, reg, -1, 0, buf, 0, nullptr),
      DownQuickBH(kPort, 9, reg, 11, buf, 0, nullptr),
      DownXFBH(kPort, 9, reg, 0, 71, buf, 0, nullptr),
      DownDelXFBH(kPort, 9, reg, &n, buf, 0, nullptr),
      UpFlash(kPort, 9, reg, 4096, buf, 0, nullptr),
      UpFlash(kPort, 9, reg, -1, buf, 0, nullptr),
      DownSectorNo(kPort, 9, reg, 16, 0, nullptr),
      StartUse(kPort, 9, reg, 2, 0, nullptr),
      SetTicket(kPort, 9, reg, 10, 0, nullptr),
      SetTicket(kPort, 9, reg, -1, 0, nullptr),
      UpStatus(kPort, 9, nullptr, 0, nullptr),
      DownHisRecord(kPort, 9, reg, nullptr, 0, nullptr),
      PollexEncrypt(1, nullptr, buf),
      ReadCZJState(kPort, nullptr, buf),
      CopyCZJ(kPort, 1, nullptr),
      DownDelBZB(kPort, 9, reg, nullptr, buf, 0, nullptr),
  };
  // Every refusal must be kOutOfRange rather than some other error.
  for (int r : results) {
    EXPECT_EQ(r, terminal::kOutOfRange);
  }
  // A refused argument must stop the export before it writes a frame.
  EXPECT_TRUE(line_->written().empty());
}

// Counts the caller gives are bounded by the frame before anything is copied.
TEST_F(FeeTest, CallerCountsAreBoundedByTheFrame) {
  // times[0] is the count of 2-byte times. With 121 the request is 4 + 1 + 242 = 247 bytes and
  // goes out; with 122 it would be 249 bytes and is refused with kBadLength.
  const uint8_t* reg = U(kRegNo);
  uint8_t times[256] = {};
  uint8_t entries[6 * 255] = {};
  times[0] = 121;  // 4 + 1 + 242 = 247 bytes: fits
  AnswerWith(0x85, "");
  EXPECT_EQ(DownCountTime(kPort, 9, reg, times, 0, nullptr), 0);
  EXPECT_EQ(device_.requests().back().data.size(), 247u);
  times[0] = 122;
  EXPECT_EQ(DownCountTime(kPort, 9, reg, times, 0, nullptr), terminal::kBadLength);

  // Each entry is 6 bytes. With 40 entries the request is 4 + 1 + 240 = 245 bytes and is sent; 41
  // would need 251.
  AnswerWith(0xB0, "\x28");
  unsigned count = 40;  // 4 + 1 + 240 = 245 bytes
  EXPECT_EQ(DownDelBZB(kPort, 9, reg, &count, entries, 0, nullptr), 0);
  EXPECT_EQ(device_.requests().back().data.size(), 245u);
  // Counts of 41 and 255, and 0x80000000, whose byte count does not fit in 32 bits, must all be
  // refused while count keeps its value.
  for (unsigned big : {41u, 255u, 0x80000000u}) {
    count = big;
    EXPECT_EQ(DownDelBZB(kPort, 9, reg, &count, entries, 0, nullptr), terminal::kBadLength);
    EXPECT_EQ(count, big);
  }
  // Only the two accepted calls reached the device, so each refusal happened before any write.
  EXPECT_EQ(device_.requests().size(), 2u);
}

// SCJSwitch's flags 0, 1, -1 and 0 go out as FF 00 00 FF: zero becomes 0xFF and any other value
// 0x00. BuZhuSwitch sends 0x00 for 0x100, and DownOrDelBlackAndVersion sends 0x00 for 1.
TEST_F(FeeTest, SwitchesSendFFForZero) {
  const uint8_t* reg = U(kRegNo);
  AnswerEach(0);
  ASSERT_EQ(SCJSwitch(kPort, 9, reg, 0, 1, -1, 0), 0);
  EXPECT_EQ(Hex(device_.requests().back().data.substr(4)), Hex(Bytes("\xFF\x00\x00\xFF", 4)));
  ASSERT_EQ(BuZhuSwitch(kPort, 9, reg, 0x100, 0, nullptr), 0);
  EXPECT_EQ(Hex(device_.requests().back().data.substr(4)), Hex(Bytes(1, '\0')));
  ASSERT_EQ(DownOrDelBlackAndVersion(kPort, 9, U(kCard), U(kVersion), 1, 0, nullptr), 0);
  EXPECT_EQ(static_cast<uint8_t>(device_.requests().back().data.back()), 0x00);

  // The reply byte 01 sets on to 0, overwriting its starting 7.
  AnswerWith(0x77, "\x01");
  int on = 7;
  ASSERT_EQ(IsBuZhuSwitch(kPort, 9, &on, 0, nullptr), 0);
  EXPECT_EQ(on, 0);
}

// A first reply byte with its high bit set is a number 128..255, never a
// negative one; a count that large is no list these buffers hold.
TEST_F(FeeTest, ReplyBytesWithTheHighBitSetAreUnsigned) {
  // Each reply byte is read as unsigned. UpSectorNo's F0 gives 240, GetTicket's 80 gives 128, and
  // DownDelXFBH's FF gives 255. RestartCount returns its reply byte, so C8 comes back as 200.
  const uint8_t* reg = U(kRegNo);
  int value = -1;
  AnswerWith(0xDD, "\xF0");
  EXPECT_EQ(UpSectorNo(kPort, 9, reg, &value, 0, nullptr), 0);
  EXPECT_EQ(value, 240);
  AnswerWith(0xD4, "\x80");
  EXPECT_EQ(GetTicket(kPort, 9, &value, 0, nullptr), 0);
  EXPECT_EQ(value, 128);
  value = 2;
  AnswerWith(0xB4, "\xFF");
  EXPECT_EQ(DownDelXFBH(kPort, 9, reg, &value, U(Bytes(6, 'n')), 0, nullptr), 0);
  EXPECT_EQ(value, 255);
  AnswerWith(0x7C, "\xC8");
  EXPECT_EQ(RestartCount(kPort, 9, reg, 0, nullptr), 200);
  AnswerWith(0x77, "\x80");
  value = 7;
  EXPECT_EQ(IsBuZhuSwitch(kPort, 9, &value, 0, nullptr), 0);
  EXPECT_EQ(value, 0);
  // The four bytes 80 00 00 01 are read high byte first into the int. Its sign bit is set, so the
  // value is compared as uint32_t.
  AnswerWith(0xDC, FromHex("80000001"));
  EXPECT_EQ(UpBlackNo(kPort, 9, reg, &value, 0, nullptr), 0);
  EXPECT_EQ(static_cast<uint32_t>(value), 0x80000001u);
  // A count byte of 0x80 means 128 times, or 256 bytes, but only 254 follow, so the reply is
  // refused.
  AnswerWith(0x84, Bytes(1, '\x80') + Bytes(254, 't'));
  Bytes out;
  EXPECT_EQ(
      ToReplyBuffer(&out, 1, [&](uint8_t* d) { return UpCountTime(kPort, 9, reg, d, 0, nullptr); }),
      terminal::kBadReplyLength);
  value = 7;
  // A count of 128 segments is more than the 160-byte buffer holds, so the reply is refused and
  // value keeps its starting 7.
  AnswerWith(0xAC, Bytes(1, '\x80') + Bytes(250, 's'));
  EXPECT_EQ(ToBuffer(&out, 160, [&](uint8_t* d) { return UpSJD(kPort, 9, &value, d, 0, nullptr); }),
            terminal::kBadReplyLength);
  EXPECT_EQ(value, 7);
}

// Commands that are no broadcast, addressed to machine 0, read no answer:
// their result is their own command byte, and outputs are left alone.
TEST_F(FeeTest, CommandsToMachineZeroReturnTheirOwnCommandByte) {
  // The buffer is 160 bytes plus the guard, all set to 0x5A; a single changed byte would show a
  // write.
  int count = 7;
  uint8_t buf[160 + command_table::kGuardSize];  // buf[160] and a guard, all left alone
  std::memset(buf, 0x5A, sizeof buf);
  // No answer is read here: the result is the command byte 0xAC itself, and count stays 7.
  EXPECT_EQ(UpSJD(kPort, 0, &count, buf, 0, nullptr), 0xAC);
  EXPECT_EQ(count, 7);
  EXPECT_TRUE(std::all_of(std::begin(buf), std::end(buf), [](uint8_t b) { return b == 0x5A; }));
  EXPECT_EQ(UpSectorNo(kPort, 0, U(kRegNo), &count, 0, nullptr), 0xDD);
  EXPECT_EQ(count, 7);
  // Count hands back nothing; its result is still its own command byte, 0x89.
  EXPECT_EQ(Count(kPort, 0, U(kRegNo), 0, nullptr), 0x89);
}

// To every machine the version broadcasts count as sent; one machine's
// refusal is its own status.
TEST_F(FeeTest, BlackVersionBroadcastsSucceedOnceSent) {
  // The device refuses with status 4. Sent to machine 0, both exports still return 0 because they
  // read no answer, and two requests reach the line addressed to machine 0.
  AnswerWith(0xBE, "", 4);
  EXPECT_EQ(DownBlackAndVersion(kPort, 0, U(kCard), U(kVersion), 0, nullptr), 0);
  EXPECT_EQ(DownOrDelBlackAndVersion(kPort, 0, U(kCard), U(kVersion), 0, 0, nullptr), 0);
  EXPECT_EQ(device_.requests().size(), 2u);
  EXPECT_EQ(device_.requests()[0].machine, 0);
  // Sent to machine 9, the same refusal comes back as the result, 4.
  EXPECT_EQ(DownBlackAndVersion(kPort, 9, U(kCard), U(kVersion), 0, nullptr), 4);
  EXPECT_EQ(DownOrDelBlackAndVersion(kPort, 9, U(kCard), U(kVersion), 0, 0, nullptr), 4);
  // A broadcast counts as sent only when the write succeeds; a failing line gives kWriteFailed.
  line_->FailWrites(true);
  EXPECT_EQ(DownBlackAndVersion(kPort, 0, U(kCard), U(kVersion), 0, nullptr),
            terminal::kWriteFailed);
}

// The history record goes as its serial, its 26 bytes, and their CRC high
// byte first.
TEST_F(FeeTest, DownHisRecordSendsSerialRecordAndCrc) {
  // The record holds 26 bytes, 0x30 to 0x49. Its bytes 6 and 7 go out as the serial after kRegNo,
  // then the whole record, then 2 CRC bytes: 4 + 2 + 26 + 2 = 34.
  Bytes record;
  for (int i = 0; i < 26; ++i) record.push_back(static_cast<char>(0x30 + i));
  AnswerWith(0xCE, "");
  ASSERT_EQ(DownHisRecord(kPort, 9, U(kRegNo), U(record), 0, nullptr), 0);
  // The test recomputes the CRC over the 26 record bytes and reads the result back through
  // terminal::LastCrc.
  calc_crc16(26, U(record));
  const auto crc = terminal::LastCrc();
  const Request& sent = device_.requests().back();
  EXPECT_EQ(sent.command, 0xCE);
  EXPECT_EQ(Hex(sent.data), Hex(kRegNo + record.substr(6, 2) + record +
                                Bytes{static_cast<char>(crc[0]), static_cast<char>(crc[1])}));
  EXPECT_EQ(sent.data.size(), 34u);
}

// Each byte is XORed with the key plus its id byte (in order, then
// complemented, then their sum) and its addend added.
TEST(FeeScrambler, PairsPositionsWithTheIdAsTheTerminalExpects) {
  // Bytes 0 to 3 pair with the id in order, bytes 4 to 7 with its complements FE EF 7F 0F, and
  // byte 8 with the low byte of the sum 0x01+0x10+0x80+0xF0 = 0x181, which is 0x81. Byte 0 becomes
  // (0 ^ (0x25+0x01)) + kAuthAddends[0], which is 0x26 plus that addend.
  const uint8_t id[4] = {0x01, 0x10, 0x80, 0xF0};
  const int key = 0x25;
  uint8_t data[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF};
  ASSERT_EQ(PollexEncrypt(key, id, data), 0);
  const uint8_t pairs[9] = {0x01, 0x10, 0x80, 0xF0, 0xFE, 0xEF, 0x7F, 0x0F, 0x81};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Only the last byte starts as 0xFF. With key 0x25 and pair 0x81 it becomes (0xFF ^ 0xA6) +
    // kAuthAddends[8], which is 0x59 plus that addend.
    const uint8_t input = i == 8 ? 0xFF : 0;
    EXPECT_EQ(data[i], static_cast<uint8_t>((input ^ static_cast<uint8_t>(key + pairs[i])) +
                                            terminal::kAuthAddends[i]));
  }
  // Undone by subtracting the addends and XORing again.
  for (int i = 0; i < 9; ++i) {
    // Subtracting each addend before XORing with AuthMask undoes both steps in reverse order,
    // restoring the eight zeros and the 0xFF.
    data[i] = static_cast<uint8_t>((data[i] - terminal::kAuthAddends[i]) ^
                                   terminal::AuthMask(key, id, i));
  }
  EXPECT_EQ(Hex(Buffer(data, 9)), "0000000000000000ff");
}

// Only the key's low byte takes part, whatever int the caller passes.
TEST(FeeScrambler, OnlyTheKeysLowByteCounts) {
  // INT_MAX, INT_MIN, -1 and 0x1234 have low bytes FF, 00, FF and 34. Each must scramble exactly
  // as its masked value does.
  const uint8_t id[4] = {0xFF, 0xFE, 0x80, 0x7F};
  for (int key : {INT_MAX, INT_MIN, -1, 0x1234}) {
    SCOPED_TRACE(key);
    uint8_t wide[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, narrow[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    ASSERT_EQ(PollexEncrypt(key, id, wide), 0);
    ASSERT_EQ(PollexEncrypt(key & 0xFF, id, narrow), 0);
    EXPECT_EQ(Hex(Buffer(wide, 9)), Hex(Buffer(narrow, 9)));
  }
}

// The station commands in these tests go to machine 255, so the fake device answers as 255.
class StationTest : public FeeTest {
 protected:
  void SetUp() override {
    FeeTest::SetUp();
    device_.set_machine(255);
  }
};

// The device answers 0x98 with a count of 3, then answers each 0x99 query with 15 copies of the
// machine number it was sent. records holds 3825 bytes, 255 machines of 15 bytes each.
TEST_F(StationTest, ReadCZJStateQueriesEachMachineTenMillisecondsApart) {
  AnswerWith(0x98, "\x03");
  std::vector<int64_t> asked;
  device_.On(0x99, [this, &asked](const Request& r) {
    asked.push_back(clock_.MonotonicMs());
    Answer a;
    a.data = Bytes(15, static_cast<char>(r.data[0]));
    return a;
  });
  int count = 0;
  uint8_t records[3825] = {};
  ASSERT_EQ(ReadCZJState(kPort, &count, records), 0);
  EXPECT_EQ(count, 3);
  ASSERT_EQ(device_.requests().size(), 4u);
  // Requests 1 to 3 ask machines 1, 2 and 3 in turn, each sent to 255 with the number as its only
  // byte.
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(device_.requests()[i].machine, 255);
    EXPECT_EQ(Hex(device_.requests()[i].data), Hex(Bytes(1, static_cast<char>(i))));
  }
  for (size_t i = 1; i < asked.size(); ++i) {
    EXPECT_GE(asked[i] - asked[i - 1], 10);
  }
  // The three 15-byte states lie back to back, and byte 45 stays 0, so nothing is written past the
  // third state.
  EXPECT_EQ(Hex(Buffer(records, 46)),
            Hex(Bytes(15, '\x01') + Bytes(15, '\x02') + Bytes(15, '\x03') + Bytes(1, '\0')));
}

// The second 0x99 reply is 14 bytes. The call stops there with kBadReplyLength after only two
// queries, keeping the first 15 bytes and writing nothing more.
TEST_F(StationTest, ReadCZJStateStopsAtTheFirstFailure) {
  AnswerWith(0x98, "\x03");
  int calls = 0;
  device_.On(0x99, [&calls](const Request&) {
    Answer a;
    a.data = Bytes(++calls == 2 ? 14 : 15, 'S');
    return a;
  });
  int count = 0;
  uint8_t records[45] = {};
  EXPECT_EQ(ReadCZJState(kPort, &count, records), terminal::kBadReplyLength);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Hex(Buffer(records, 16)), Hex(Bytes(15, 'S') + Bytes(1, '\0')));

  // More than a machine's 15 bytes is no state either.
  calls = 0;
  device_.On(0x99, [&calls](const Request&) {
    Answer a;
    a.data = Bytes(++calls == 2 ? 16 : 15, 'T');
    return a;
  });
  std::fill(records, records + 45, 0);
  EXPECT_EQ(ReadCZJState(kPort, &count, records), terminal::kBadReplyLength);
  EXPECT_EQ(Hex(Buffer(records, 16)), Hex(Bytes(15, 'T') + Bytes(1, '\0')));

  // A failing status on the count query comes back as the result, 6.
  AnswerWith(0x98, "", 6);
  EXPECT_EQ(ReadCZJState(kPort, &count, records), 6);
  // A count of 0 gives 0 and sets count to 0 without any 0x99 query.
  AnswerWith(0x98, Bytes(1, '\0'));
  EXPECT_EQ(ReadCZJState(kPort, &count, records), 0);
  EXPECT_EQ(count, 0);
}

// Two 44-byte blocks go out one per request, both to machine 255. At least 30000 ms pass on the
// manual clock, 15 s after each block.
TEST_F(StationTest, CopyCZJWaitsFifteenSecondsAfterEachBlock) {
  Bytes blocks(44, 'A');
  blocks += Bytes(44, 'B');
  AnswerWith(0x9A, "");
  const int64_t start = clock_.MonotonicMs();
  ASSERT_EQ(CopyCZJ(kPort, 2, U(blocks)), 0);
  EXPECT_GE(clock_.MonotonicMs() - start, 30000);
  ASSERT_EQ(device_.requests().size(), 2u);
  EXPECT_EQ(device_.requests()[0].data, blocks.substr(0, 44));
  EXPECT_EQ(device_.requests()[1].data, blocks.substr(44));
  EXPECT_EQ(device_.requests()[1].machine, 255);

  // Status 3 on the first block stops the copy: the result is 3 and only one more request is sent.
  AnswerWith(0x9A, "", 3);
  EXPECT_EQ(CopyCZJ(kPort, 2, U(blocks)), 3);
  EXPECT_EQ(device_.requests().size(), 3u);
  // Zero blocks with a null pointer gives 0.
  EXPECT_EQ(CopyCZJ(kPort, 0, nullptr), 0);
}

// Every command is reachable in the built library by its own name.
TEST(FeeLibrary, ExportsEveryCommand) {
  // Every table name must resolve through dlsym, which also ties the table's names to the exported
  // symbols. The four exports that have no row are checked by name.
  void* lib = dlopen(TERMINAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const Command& c : Commands()) {
    EXPECT_NE(dlsym(lib, c.name), nullptr) << c.name;
  }
  for (const char* name : {"DownHisRecord", "PollexEncrypt", "ReadCZJState", "CopyCZJ"}) {
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  }
  dlclose(lib);
}

}  // namespace
