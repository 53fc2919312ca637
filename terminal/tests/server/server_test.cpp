// Communication server and collector commands on a fake line and a manual
// clock: each row's request, reply and time limits, then the range answers,
// the record collection rules, the telephone block and the requests whose
// answer is not waited for.
#include <dlfcn.h>

#include <cstring>
#include <memory>

#include "command_table.h"
#include "pollex411sfj.h"

namespace {

using namespace command_table;
using testing_support::FromHex;

// Requests that name a terminal by registration number expect these four bytes at the start of
// their data.
const Bytes kRegNo = "\x11\x22\x33\x44";
const Bytes kSerial = "\x05\x06";
// Reply for rows that only check that a reply is handed back unchanged; its 'x' bytes let a test
// see whether the reply reached an output at all.
const Bytes kAny = "\x03xyz";

// Each row gives the export's name, a call adapter, the command byte, the request data the device
// should receive, two time limits, the device's reply and the output expected from it; any later
// fields are optional per row.
std::vector<Row> Rows() {
  const uint8_t* reg = U(kRegNo);
  const Bytes init = FromHex("01020304050607"), block7 = FromHex("0A0B0C0D0E0F10");
  const Bytes version(26, 'v'), entry18(18, 'e'), entry10(10, 'f'), list = FromHex("01AABBCCDDEE");
  const Bytes portBlock = FromHex("010203040506"), newReg = "\x55\x66\x77\x88";
  // The adapters give every row the same call shape (hops, route, output): buffer lets
  // ToReplyBuffer supply the destination and capture it into the output, status keeps only the
  // result, and direct serves exports that take no hops or route.
  auto buffer = [](auto f) {
    return [f](int h, const uint8_t* r, Bytes* o) {
      return ToReplyBuffer(o, 4, [&](uint8_t* d) { return f(d, h, r); });
    };
  };
  auto status = [](auto f) { return [f](int h, const uint8_t* r, Bytes*) { return f(h, r); }; };
  auto direct = [](auto f) { return [f](int, const uint8_t*, Bytes* o) { return f(o); }; };
  // Lambdas capture these bytes by copy, so the address taken inside each lambda points at its own
  // copy and stays valid after Rows returns.
  const uint8_t port5 = 5, style16 = 16, total16 = 16;
  std::vector<Row> rows = {
      {"Ini_Fwq",
       status([=](int h, const uint8_t* r) { return Ini_Fwq(1, 9, U(init), 0x1FF, h, r); }), 0x01,
       init + "\xFF", 200, 4000, "", ""},
      {"PLX_ResetTerminal",
       status([=](int h, const uint8_t* r) { return PLX_ResetTerminal(1, 9, reg, h, r); }), 0x01,
       kRegNo, 200, 1000, "", ""},
      {"PLX_ReadSerNo",
       buffer([](uint8_t* d, int h, const uint8_t* r) { return PLX_ReadSerNo(1, 9, d, h, r); }),
       0x01, "", 200, 1000, kAny, kAny, 0, 255},
      {"Fwq_State",
       buffer([](uint8_t* d, int h, const uint8_t* r) { return Fwq_State(1, 9, d, h, r); }), 0x02,
       "", 500, 1500, kAny, kAny},
      {"UpRecordOneByFwq", buffer([=](uint8_t* d, int h, const uint8_t* r) {
         // Only the low byte of 0x102 shows in the expected request: 0x02, then 7, then the
         // registration number.
         return UpRecordOneByFwq(1, 9, 0x102, 7, reg, d, h, r);
       }),
       0x03, "\x02\x07" + kRegNo, 200, 1000, kAny, kAny},
      {"PLX_CollectData", buffer([=](uint8_t* d, int h, const uint8_t* r) {
         return PLX_CollectData(1, 9, reg, d, h, r);
       }),
       0x03, kRegNo, 250, 1000, kAny, kAny},
      {"UpByFwqZD", direct([](Bytes* o) {
         // Takes no hops or route, so it can only go direct.
         return ToReplyBuffer(o, 4, [](uint8_t* d) { return UpByFwqZD(1, 9, d); });
       }),
       0x03, "", 1000, 1000, kAny, kAny, 0, 9, false},
      {"EndUpRecordByFwq", status([=](int h, const uint8_t* r) {
         // The expected request puts three fixed bytes between the registration number and the
         // serial.
         return EndUpRecordByFwq(1, 9, reg, U(kSerial), h, r);
       }),
       0x04, kRegNo + "\x20\xD0\x10" + kSerial, 200, 1500, "", "", 0, 9, true, true},
      {"EndUpRecordByFwqZD", status([=](int h, const uint8_t* r) {
         return EndUpRecordByFwqZD(1, 9, reg, U(kSerial), h, r);
       }),
       0x04, kRegNo + "\x20\xD0\x10" + kSerial, 200, 1500, "", "", 0, 9, true, true},
      {"PLX_ConfirmData", status([=](int h, const uint8_t* r) {
         return PLX_ConfirmData(1, 9, reg, U(kSerial), h, r);
       }),
       0x04, kRegNo + "\x20\xD0\x10" + kSerial, 500, 1000, "", ""},
      {"EndUpByFwqZD", direct([=](Bytes*) { return EndUpByFwqZD(1, 9, U(block7)); }), 0x04, block7,
       1000, 1000, "", "", 0, 9, false},
      {"QueryFwqPortStat",
       buffer([](uint8_t* d, int h, const uint8_t* r) { return QueryFwqPortStat(1, 9, d, h, r); }),
       0x05, "", 200, 1500, kAny, kAny},
      {"ResetCommision", direct([=](Bytes*) { return ResetCommision(1, 9, U(list)); }), 0x06, list,
       200, 1000, "", "", 0, 9, false},
      {"Search_FwqPort",
       status([](int h, const uint8_t* r) { return Search_FwqPort(1, 9, 8, h, r); }), 0x07, "\x08",
       200, 1000, "", ""},
      {"PLX_ServerSearchPort", status([=](int h, const uint8_t* r) {
         // The port byte pointed to follows the registration number in the request as 0x05.
         return PLX_ServerSearchPort(1, 9, reg, &port5, h, r);
       }),
       0x07, kRegNo + "\x05", 200, 1000, "", ""},
      {"DownFWQBZVersion", direct([=](Bytes*) { return DownFWQBZVersion(1, 9, U(version)); }), 0x0A,
       version, 200, 1000, "", "", 0, 9, false},
      {"UpFWQBZVersion", direct([](Bytes* o) {
         return ToReplyBuffer(o, 4, [](uint8_t* d) { return UpFWQBZVersion(1, 9, d); });
       }),
       0x0B, "", 200, 1000, kAny, kAny, 0, 9, false},
      {"DownBZ", direct([=](Bytes* o) {
         // The 18-byte buffer is both request and output: seeded with the entry, sent as the data,
         // and with an empty reply it must still hold the entry afterwards.
         return ToBuffer(
             o, 18, [](uint8_t* d) { return DownBZ(1, 9, d); }, entry18);
       }),
       0x0C, entry18, 500, 1000, "", entry18, 0, 9, false, false, 50},
      {"PLX_DownBZ", direct([=](Bytes*) { return PLX_DownBZ(1, 9, U(entry10)); }), 0x0C, entry10,
       200, 1000, "", "", 0, 9, false},
      {"UpBZMD", direct([](Bytes* o) {
         // The two seeded bytes go out as the request and are replaced by the two-byte reply "ab".
         return ToBuffer(
             o, 2, [](uint8_t* d) { return UpBZMD(1, 9, d); }, "\x01\x02");
       }),
       0x0D, "\x01\x02", 200, 1000, "ab", "ab", 0, 9, false},
      {"PLX_UpBZMD", direct([](Bytes* o) {
         return ToBuffer(
             o, 3, [](uint8_t* d) { return PLX_UpBZMD(1, 9, d); }, "\x01\x02\x03");
       }),
       0x0D, "\x01\x02\x03", 200, 1000, "abc", "abc", 0, 9, false},
      {"UpBZBySerial", direct([](Bytes* o) {
         return ToBuffer(
             o, 2, [](uint8_t* d) { return UpBZBySerial(1, 9, d); }, "\x03\x04");
       }),
       0x0E, "\x03\x04", 200, 1000, "cd", "cd", 0, 9, false},
      {"PLX_GetMainPar", buffer([=](uint8_t* d, int h, const uint8_t* r) {
         return PLX_GetMainPar(1, 9, reg, d, h, r);
       }),
       0x10, kRegNo, 200, 1000, kAny, kAny},
      {"PLX_SetRegNo",
       status([=](int h, const uint8_t* r) { return PLX_SetRegNo(1, 9, reg, U(newReg), h, r); }),
       0x11, kRegNo + newReg, 200, 1000, "", ""},
      {"PLX_SetCommunicationStyle", status([=](int h, const uint8_t* r) {
         return PLX_SetCommunicationStyle(1, 9, reg, &style16, h, r);
       }),
       0x15, kRegNo + "\x10", 200, 1000, "", ""},
      {"PLX_ResumeFactorySetting",
       status([=](int h, const uint8_t* r) { return PLX_ResumeFactorySetting(1, 9, reg, h, r); }),
       0x3D, kRegNo, 200, 1000, "", ""},
      {"PLX_SetPortRegNoAndMacNo", status([=](int h, const uint8_t* r) {
         return PLX_SetPortRegNoAndMacNo(1, 9, reg, U(portBlock), h, r);
       }),
       0x40, kRegNo + portBlock, 200, 1000, "", ""},
      {"PLX_ClearPortStoreData", status([=](int h, const uint8_t* r) {
         return PLX_ClearPortStoreData(1, 9, reg, &port5, h, r);
       }),
       0x41, kRegNo + "\x05", 200, 1000, "", ""},
      {"PLX_IniPortPar",
       status([=](int h, const uint8_t* r) { return PLX_IniPortPar(1, 9, reg, &port5, h, r); }),
       0x42, kRegNo + "\x05", 200, 1000, "", ""},
      {"PLX_ReadPortPar",
       [=](int h, const uint8_t* r, Bytes* o) {
         // A one-byte io buffer seeded with 4 is sent after the registration number and then
         // overwritten by the reply "p".
         return ToBuffer(
             o, 1, [&](uint8_t* d) { return PLX_ReadPortPar(1, 9, reg, d, h, r); }, "\x04");
       },
       0x43, kRegNo + "\x04", 200, 1000, "p", "p"},
      {"PLX_SetServerTotalNo", status([=](int h, const uint8_t* r) {
         return PLX_SetServerTotalNo(1, 9, reg, &total16, h, r);
       }),
       0x44, kRegNo + "\x10", 50, 1000, "", ""},
      {"PLX_ReadServerTotalNo", buffer([=](uint8_t* d, int h, const uint8_t* r) {
         return PLX_ReadServerTotalNo(1, 9, reg, d, h, r);
       }),
       0x45, kRegNo, 250, 1000, kAny, kAny},
      {"PLX_SetDialPhoneNo", status([=](int h, const uint8_t* r) {
         // Index 1 and 8 digits give "ATDT" plus the digits plus 18 bytes of 0x0D, so the digits
         // and padding fill 26 bytes and the dial text is 30.
         return PLX_SetDialPhoneNo(1, 9, reg, 1, 8, "12345678", h, r);
       }),
       0x46, kRegNo + "\x01" + "ATDT12345678" + Bytes(18, '\x0D'), 200, 1000, "", ""},
      {"PLX_GetDialPhoneNo",
       [=](int h, const uint8_t* r, Bytes* o) {
         // Reply "ATDT5551234" ends at 0x0D, so the output is a length byte of 7, the seven
         // digits, then the untouched 0xEE fill.
         return ToBuffer(
             o, 26, [&](uint8_t* d) { return PLX_GetDialPhoneNo(1, 9, reg, 2, d, h, r); }, "", 9);
       },
       0x47, kRegNo + "\x02", 200, 1000, "ATDT5551234\x0D\x0D",
       "\x07"
       "5551234"
       "\xEE"},
      {"PLX_ClearBZList",
       status([=](int h, const uint8_t* r) { return PLX_ClearBZList(1, 9, reg, h, r); }), 0x79,
       kRegNo, 1000, 5000, "", ""},
      {"PLX_RESET",
       buffer([](uint8_t* d, int h, const uint8_t* r) { return PLX_RESET(1, 9, d, h, r); }), 0x80,
       "", 200, 1000, kAny, kAny, 0, 255},
      {"PLX_DebugGetMainPar", buffer([](uint8_t* d, int h, const uint8_t* r) {
         return PLX_DebugGetMainPar(1, 9, d, h, r);
       }),
       0xF0, "", 200, 1000, kAny, kAny},
  };
  return rows;
}

// Runs on CommandTableTest's fake line, simulated device and manual clock (line_, device_,
// clock_).
class ServerTest : public CommandTableTest {};

// The collection hands back its reply for any status; DownBZ's 7 is its own
// rule.
std::vector<Row> ServerRows() {
  // Marks the named rows so the failing-status check compares only their status, not their
  // outputs; a name with no row is reported as a test failure.
  return HandingBackOnAnyStatus(Rows(), {"PLX_CollectData", "DownBZ"});
}
// Runs the shared per-row checks over this table, naming the instance after its family.
INSTANTIATE_TEST_SUITE_P(Server, CommandTableRows, ::testing::Values(Table{"Server", ServerRows}),
                         FamilyName);

// io outputs hold what the command's reply carries; more is refused.
TEST_F(ServerTest, IoRepliesLongerThanTheirOutputAreRefused) {
  // Each reply below is one byte longer than its output: 3 for 2, 4 for 3, 2 for 1, and 30 bytes
  // for the 26-byte dial buffer.
  const std::vector<Row> rows = Rows();
  ExpectRefusedReply(Find(rows, "UpBZMD"), "abc");
  ExpectRefusedReply(Find(rows, "PLX_UpBZMD"), "abcd");
  ExpectRefusedReply(Find(rows, "UpBZBySerial"), "abc");
  ExpectRefusedReply(Find(rows, "PLX_ReadPortPar"), "pq");
  ExpectRefusedReply(Find(rows, "PLX_GetDialPhoneNo"), "ATDT" + Bytes(26, '1'));
}

// Out-of-range arguments get the servers' own answers, with nothing sent.
TEST_F(ServerTest, RangesAreAnsweredWithoutIo) {
  const uint8_t* reg = U(kRegNo);
  uint8_t buf[64] = {};
  const uint8_t total12 = 12, style1 = 1, style18 = 18;
  uint8_t big_list[256] = {49};  // 1 + 5 x 49 = 246 bytes fit; 50 do not
  // Every call in the array runs while the array is built, before any reply is set up, so the
  // written-bytes check below covers all of them.
  struct Case {
    const char* name;
    int result;
    int expected;
  } cases[] = {
      {"Search_FwqPort 9", Search_FwqPort(kPort, 9, 9, 0, nullptr), 7},
      {"Search_FwqPort -1", Search_FwqPort(kPort, 9, -1, 0, nullptr), 7},
      {"style 1", PLX_SetCommunicationStyle(kPort, 9, reg, &style1, 0, nullptr), 7},
      {"total 12", PLX_SetServerTotalNo(kPort, 9, reg, &total12, 0, nullptr), 8},
      {"index 4", PLX_SetDialPhoneNo(kPort, 9, reg, 4, 3, "123", 0, nullptr), 7},
      {"index -1", PLX_SetDialPhoneNo(kPort, 9, reg, -1, 3, "123", 0, nullptr), 7},
      {"length 0", PLX_SetDialPhoneNo(kPort, 9, reg, 1, 0, "123", 0, nullptr), 7},
      {"length -3", PLX_SetDialPhoneNo(kPort, 9, reg, 1, -3, "123", 0, nullptr), 7},
      {"length 26", PLX_SetDialPhoneNo(kPort, 9, reg, 1, 26, Bytes(26, '1').c_str(), 0, nullptr),
       7},
      {"get index 4", PLX_GetDialPhoneNo(kPort, 9, reg, 4, buf, 0, nullptr), 7},
      {"commission 50", (big_list[0] = 50, ResetCommision(kPort, 9, big_list)),
       terminal::kBadLength},
      {"commission 255", (big_list[0] = 255, ResetCommision(kPort, 9, big_list)),
       terminal::kBadLength},
      {"no route", UpRecordOneByFwqZD(kPort, 1, reg, buf, 0, nullptr), terminal::kOutOfRange},
      {"null route", UpRecordOneByFwqZD(kPort, 1, reg, buf, 1, nullptr), terminal::kOutOfRange},
      {"hops -1", UpRecordOneByFwqZD(kPort, 1, reg, buf, -1, U(kRegNo)), terminal::kOutOfRange},
      {"no dst", PLX_GetMainPar(kPort, 9, reg, nullptr, 0, nullptr), terminal::kOutOfRange},
  };
  for (const Case& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
  // None of the refused calls put a byte on the line.
  EXPECT_TRUE(line_->written().empty());

  AnswerWith(0x15, "");
  // Style 18 passes the range check where 1 does not, and a reply is then awaited as usual.
  EXPECT_EQ(PLX_SetCommunicationStyle(kPort, 9, reg, &style18, 0, nullptr), 0);
  AnswerWith(0x06, "");
  big_list[0] = 49;
  // With 49 entries the request is sent: 1 count byte plus 5 bytes for each of 49 entries makes
  // 246.
  EXPECT_EQ(ResetCommision(kPort, 9, big_list), 0);
  EXPECT_EQ(device_.requests().back().data.size(), 246u);
}

// A record upload that gets status 255 returns kStartTimeout, as if the device had stayed silent.
TEST_F(ServerTest, RecordUploadsTakeStatus255AsNoAnswer) {
  const std::vector<Row> rows = Rows();
  AnswerWith(0x03, kAny, 255);
  Bytes out;
  EXPECT_EQ(Find(rows, "UpRecordOneByFwq").call(0, nullptr, &out), terminal::kStartTimeout);
  // No 'x' from kAny in the output shows the 255 reply was not copied.
  EXPECT_EQ(out.find('x'), Bytes::npos);
  // The routed variant meets the same rule through the server at machine 5.
  device_.set_machine(5);
  uint8_t dst[8] = {};
  const uint8_t route[] = {5, 3};
  EXPECT_EQ(UpRecordOneByFwqZD(kPort, 7, U(kRegNo), dst, 1, route), terminal::kStartTimeout);
  // The collection hands back its reply whatever the status.
  device_.set_machine(9);
  AnswerWith(0x03, kAny, 4);
  // Status 4 comes back as the result and the reply is still copied out.
  EXPECT_EQ(Find(rows, "PLX_CollectData").call(0, nullptr, &out), 4);
  EXPECT_EQ(out, kAny);
}

// With one hop the route's server is addressed directly with its port byte;
// with two the first pair also wraps the request.
TEST_F(ServerTest, UpRecordOneByFwqZDAddressesTheRoutesFirstServer) {
  // Machine 5 is the first server on the route, so the device answers as 5.
  device_.set_machine(5);
  AnswerWith(0x03, "rec");
  uint8_t dst[8] = {};
  const uint8_t one[] = {5, 3};
  // One hop: the frame goes to 5 with port byte 3 and the low byte 0x07 of 0x107 ahead of the
  // registration number.
  ASSERT_EQ(UpRecordOneByFwqZD(kPort, 0x107, U(kRegNo), dst, 1, one), 0);
  EXPECT_EQ(Buffer(dst, 3), "rec");
  EXPECT_EQ(Hex(line_->written()),
            Hex(testing_support::RequestFrame(5, 0x03, "\x03\x07" + kRegNo)));

  device_.AddRelay(5);
  const uint8_t two[] = {5, 3, 7, 1};
  // Frames are counted first so that the first frame this call produces can be indexed.
  const size_t frames = device_.frames().size();
  ASSERT_EQ(UpRecordOneByFwqZD(kPort, 1, U(kRegNo), dst, 2, two), 0);
  const Bytes& hop = device_.frames()[frames];
  EXPECT_EQ(static_cast<uint8_t>(hop[1]), 5);  // the hop frame to the server
  EXPECT_EQ(static_cast<uint8_t>(hop[4]), 3);  // through its port 3
  // The wrapped request carries the port byte 3 and machine 1 ahead of the registration number.
  EXPECT_EQ(device_.requests().back().data, "\x03\x01" + kRegNo);
}

TEST_F(ServerTest, DownBZRefusedHandsBackTheEntryItHolds) {
  const Bytes entry(18, 'e');
  // Status 7 with a reply of 6 or more bytes: its first six bytes replace the start of the entry
  // and the remaining 12 are kept.
  AnswerWith(0x0C, "HELD!!tail", 7);
  uint8_t io[18];
  std::copy(entry.begin(), entry.end(), io);
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(DownBZ(kPort, 9, io), 7);
  // The refusal still costs at least 50 ms on the manual clock.
  EXPECT_GE(clock_.MonotonicMs() - start, 50);
  EXPECT_EQ(Buffer(io, 18), "HELD!!" + entry.substr(6));
  // A refusal too short to name the entry leaves it alone.
  std::copy(entry.begin(), entry.end(), io);
  AnswerWith(0x0C, "HELD", 7);
  // A 4-byte refusal gives kBadReplyLength and the io buffer keeps the entry as it was.
  EXPECT_EQ(DownBZ(kPort, 9, io), terminal::kBadReplyLength);
  EXPECT_EQ(Buffer(io, 18), entry);
}

// The number ends at the first 0x0D or with the reply; its length is set
// only when a 0x0D ends it; a reply that is no dial command gives 10.
TEST_F(ServerTest, GetDialPhoneNoCountsTheDigitsItCopies) {
  // Each case gives the reply, the result and the expected leading bytes of the buffer; with no
  // 0x0D the length byte stays 0xEE and the digits still follow it, and "ATD" copies nothing.
  struct Case {
    Bytes reply;
    int expected;
    Bytes out;
  } cases[] = {
      {"ATDT5551234\x0D\x0D", 0,
       "\x07"
       "5551234"},
      {"ATDT\x0D", 0, Bytes(1, '\0')},
      {"ATDT42", 0,
       "\xEE"
       "42"},
      {"ATD", 0, "\xEE"},
      {"XTDT42\x0D", 10, ""},
      {"", 10, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.reply));
    AnswerWith(0x47, c.reply);
    uint8_t buf[26];
    // Filling with kMarker makes unwritten bytes visible; the comparison reaches one byte past the
    // expected output to show nothing more was written.
    std::fill(buf, buf + 26, kMarker);
    EXPECT_EQ(PLX_GetDialPhoneNo(kPort, 9, U(kRegNo), 3, buf, 0, nullptr), c.expected);
    if (c.expected == 0) {
      EXPECT_EQ(Hex(Buffer(buf, c.out.size() + 1)),
                Hex(c.out + Bytes(1, static_cast<char>(kMarker))));
    } else {
      // A reply that does not start as a dial command leaves the whole buffer untouched, not even
      // the length byte.
      EXPECT_EQ(buf[0], kMarker);
    }
  }
}

// The number ends at its terminator within the length given: a short text
// with the largest length is read no further than its own bytes (each held in
// an allocation of exactly its size), and an empty one is refused like 0.
TEST_F(ServerTest, SetDialPhoneNoReadsTheNumberUpToItsTerminator) {
  struct Case {
    std::string number;
    int length;
    int expected;
    Bytes digits;
  } cases[] = {
      {"5", 25, 0, "5"},
      {"123456789", 4, 0, "1234"},
      {Bytes(25, '7'), 25, 0, Bytes(25, '7')},
      {"", 25, 7, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    // The copy includes the terminator, size plus one bytes in total.
    const auto text = std::make_unique<char[]>(c.number.size() + 1);
    std::memcpy(text.get(), c.number.c_str(), c.number.size() + 1);
    AnswerWith(0x46, "");
    // Requests are counted first so that a refused call can be shown to send nothing.
    const size_t sent = device_.requests().size();
    EXPECT_EQ(PLX_SetDialPhoneNo(kPort, 9, U(kRegNo), 2, c.length, text.get(), 0, nullptr),
              c.expected);
    if (c.expected != 0) {
      EXPECT_EQ(device_.requests().size(), sent);
      continue;
    }
    ASSERT_EQ(device_.requests().size(), sent + 1);
    EXPECT_EQ(Hex(device_.requests().back().data),
              Hex(kRegNo + "\x02" + "ATDT" + c.digits + Bytes(26 - c.digits.size(), '\x0D')));
  }
}

// Their results are not used: silence, a refusal or a failed line all give 0.
TEST_F(ServerTest, FireAndForgetRequestsAlwaysSucceed) {
  // These requests go to machine 255, so the device must answer as 255 to receive them.
  device_.set_machine(255);
  for (uint8_t command : {0xF2, 0x63}) {
    device_.On(command, [](const Request&) { return testing_support::Silent(); });
  }
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(PLX_ClearData(kPort, 0x1AB), 0);
  EXPECT_EQ(PLX_V23Beep(kPort, 3), 0);
  // Each silent request runs one millisecond past its start limit, 200 and 1000 ms, before the
  // call gives 0.
  EXPECT_EQ(clock_.MonotonicMs() - start, 201 + 1001);
  ASSERT_EQ(device_.requests().size(), 2u);
  EXPECT_EQ(device_.requests()[0].command, 0xF2);
  EXPECT_EQ(device_.requests()[0].machine, 255);
  // Only the low byte of 0x1AB is sent.
  EXPECT_EQ(device_.requests()[0].data, "\xAB");
  EXPECT_EQ(device_.requests()[1].command, 0x63);
  EXPECT_EQ(device_.requests()[1].data, "\x03");
  // A refusal with status 9 and a failing write both still give 0.
  AnswerWith(0xF2, "", 9);
  EXPECT_EQ(PLX_ClearData(kPort, 1), 0);
  line_->FailWrites(true);
  EXPECT_EQ(PLX_ClearData(kPort, 1), 0);
  EXPECT_EQ(PLX_V23Beep(kPort, 1), 0);
}

TEST_F(ServerTest, ServerClearPortDataClearsFourPortsTenSecondsApart) {
  // Relay 3 lets the route {3, 1} reach machine 9.
  device_.AddRelay(3);
  std::vector<int64_t> at;
  device_.On(0xF3, [&](const Request&) {
    at.push_back(clock_.MonotonicMs());
    return testing_support::Silent();
  });
  const uint8_t route[] = {3, 1};
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(PLX_ServerClearPortData(kPort, 9, 1, route), 0);
  // Four clears ten seconds apart take at least 40 seconds on the manual clock.
  EXPECT_GE(clock_.MonotonicMs() - start, 40000);
  ASSERT_EQ(device_.requests().size(), 4u);
  for (int k = 1; k <= 4; ++k) {
    // Ports 1 to 4 are cleared in order, one per request, each sent to machine 9.
    EXPECT_EQ(device_.requests()[k - 1].data, Bytes(1, static_cast<char>(k)));
    EXPECT_EQ(device_.requests()[k - 1].machine, 9);
  }
  // Each silent request waits out its 500 ms, then the 10 s pause.
  for (size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 10000 + 501);
}

TEST(ServerVersion, IsSixFixedBytesWithoutIo) {
  uint8_t buf[8];
  std::fill(buf, buf + 8, kMarker);
  // Eight marker bytes go in; the two trailing "ee" bytes in the hex show that only six were
  // written.
  ASSERT_EQ(PLX_GetDllVer(buf), 0);
  EXPECT_EQ(Hex(Buffer(buf, 8)), "03101f111900eeee");
  EXPECT_EQ(PLX_GetDllVer(nullptr), terminal::kOutOfRange);
}

TEST(ServerLibrary, ExportsEveryCommand) {
  // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here rather than at a
  // later call.
  void* lib = dlopen(TERMINAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // Every exported command in the table is checked by its row name, plus five exports that have no
  // row.
  for (const Row& row : Rows()) EXPECT_NE(dlsym(lib, row.name), nullptr) << row.name;
  for (const char* name : {"UpRecordOneByFwqZD", "PLX_ServerClearPortData", "PLX_ClearData",
                           "PLX_V23Beep", "PLX_GetDllVer"}) {
    EXPECT_NE(dlsym(lib, name), nullptr) << name;
  }
  dlclose(lib);
}

}  // namespace
