// The second fee terminal family on a fake line and a manual clock.
#include <dlfcn.h>

#include "command_table.h"
#include "pollex411sfj.h"

namespace {

using namespace command_table;
using testing_support::FromHex;

// Four registration-number bytes; every row that passes reg expects these first in its request
// data.
const Bytes kRegNo = "\x11\x22\x33\x44";
const Bytes kCard = "\xA1\xA2\xA3";
// A count byte of 3 and then three bytes, four in all. This is the length the buffer wrapper
// keeps, and it serves as both reply and expected output.
const Bytes kAny = "\x03xyz";

std::vector<Row> Rows() {
  const uint8_t* reg = U(kRegNo);
  const Bytes block9 = FromHex("010203040506070809"), block3 = FromHex("0A0B0C");
  const Bytes value4 = FromHex("00010203"), count2 = FromHex("0102");
  const uint8_t delay = 0x30, mode = 2;
  // Three adapters give each export the runner's shape of hops, route and output. status drops the
  // output, buffer captures a 4-byte reply, and direct ignores hops and route for exports that
  // take none.
  auto status = [](auto f) { return [f](int h, const uint8_t* r, Bytes*) { return f(h, r); }; };
  auto buffer = [](auto f) {
    return [f](int h, const uint8_t* r, Bytes* o) {
      // 4 is kAny's length, so the captured output is compared in full against the reply these
      // rows expect.
      return ToReplyBuffer(o, 4, [&](uint8_t* d) { return f(d, h, r); });
    };
  };
  auto direct = [](auto f) { return [f](int, const uint8_t*, Bytes* o) { return f(o); }; };
  return {
      {"EndUpRecordOne_V02", status([=](int h, const uint8_t* r) {
         // The expected data is the registration number, the fixed bytes 20 D0 10, then the
         // nine-byte block. The V03 row below differs only in its three-byte block.
         return EndUpRecordOne_V02(1, 9, reg, U(block9), h, r);
       }),
       0x04, kRegNo + "\x20\xD0\x10" + block9, 150, 1000, "", ""},
      {"EndUpRecordOne_V03", status([=](int h, const uint8_t* r) {
         return EndUpRecordOne_V03(1, 9, reg, U(block3), h, r);
       }),
       0x04, kRegNo + "\x20\xD0\x10" + block3, 150, 1000, "", ""},
      {"UserInputPassword", direct([](Bytes*) { return UserInputPassword(1, 9); }), 0x90, "", 150,
       1000, "", "", 0, 9, false},
      {"GetUserInputPassword", direct([](Bytes* o) {
         // The password reply is read into a 4-byte capture, the length of kAny.
         return ToReplyBuffer(o, 4, [](uint8_t* d) { return GetUserInputPassword(1, 9, d); });
       }),
       0x91, "", 150, 1000, kAny, kAny, 0, 9, false},
      {"FreezeCard", direct([](Bytes*) { return FreezeCard(1, 9, U(kCard)); }), 0x92, kCard, 1000,
       1000, "", "", 0, 9, false},
      {"ThawCard", direct([](Bytes*) {
         // ThawCard's three 3-byte arguments go out back to back, nine data bytes in all.
         return ThawCard(1, 9, U(kCard), U("\x01\x02\x03"), U("\x04\x05\x06"));
       }),
       0x93, kCard + "\x01\x02\x03\x04\x05\x06", 1000, 1000, "", "", 0, 9, false},
      {"Set_Shower_PacketAndPassword", status([=](int h, const uint8_t* r) {
         return Set_Shower_PacketAndPassword(1, 9, reg, U(block3), h, r);
       }),
       0x94, kRegNo + block3, 150, 1000, "", ""},
      {"Get_Shower_PacketAndPassword", buffer([=](uint8_t* d, int h, const uint8_t* r) {
         return Get_Shower_PacketAndPassword(1, 9, reg, d, h, r);
       }),
       0x95, kRegNo, 150, 1000, kAny, kAny},
      {"SetCountUnitAndMoney",
       direct([=](Bytes*) { return SetCountUnitAndMoney(1, 9, reg, U(value4)); }), 0x95,
       kRegNo + value4, 150, 1000, "", "", 0, 9, false},
      {"Set_Virement_TotalListNo", status([=](int h, const uint8_t* r) {
         // Codes 0x95, 0x9A and 0x9B each serve two rows here, so rows are told apart by name,
         // which is how Find and the export check pick them.
         return Set_Virement_TotalListNo(1, 9, reg, U(count2), h, r);
       }),
       0x9A, kRegNo + count2, 150, 1000, "", ""},
      {"ControlDelay",
       status([=](int h, const uint8_t* r) { return ControlDelay(1, 9, reg, &delay, h, r); }), 0x9A,
       kRegNo + "\x30", 500, 1000, "", ""},
      {"Get_Virement_TotalListNo", buffer([=](uint8_t* d, int h, const uint8_t* r) {
         return Get_Virement_TotalListNo(1, 9, reg, d, h, r);
       }),
       0x9B, kRegNo, 150, 1000, kAny, kAny},
      {"SetWorkingMode",
       status([=](int h, const uint8_t* r) { return SetWorkingMode(1, 9, reg, &mode, h, r); }),
       0x9B, kRegNo + "\x02", 500, 1000, "", ""},
      {"Get_Virement_ListByDealCardNo",
       [=](int h, const uint8_t* r, Bytes* o) {
         // The three-byte io buffer starts out holding the card, which is sent after the
         // registration number; the three-byte reply "xyz" then overwrites it.
         return ToBuffer(
             o, 3, [&](uint8_t* d) { return Get_Virement_ListByDealCardNo(1, 9, reg, d, h, r); },
             kCard);
       },
       0x9C, kRegNo + kCard, 150, 1000, "xyz", "xyz"},
      {"Clear_Virement_ListByDealCardNo", status([=](int h, const uint8_t* r) {
         return Clear_Virement_ListByDealCardNo(1, 9, reg, U(kCard), h, r);
       }),
       0x9D, kRegNo + kCard, 150, 1000, "", ""},
      // Only the registration number goes out, whatever io holds.
      {"GetCountUnitAndMoney", direct([=](Bytes* o) {
         // The buffer starts as four 09 bytes that never reach the line, and the four reply bytes
         // replace them.
         return ToBuffer(
             o, 4, [&](uint8_t* d) { return GetCountUnitAndMoney(1, 9, reg, d); },
             "\x09\x09\x09\x09");
       }),
       0x9E, kRegNo, 150, 1000, "wxyz", "wxyz", 0, 9, false},
  };
}

// Fixture for this family's own tests; all its setup comes from CommandTableTest.
class Fee2Test : public CommandTableTest {};

// Runs the shared row checks over Rows under the family name Fee2.
INSTANTIATE_TEST_SUITE_P(Fee2, CommandTableRows, ::testing::Values(Table{"Fee2", Rows}),
                         FamilyName);

// Each io buffer is as long as its row's reply. One byte more must be refused rather than overrun
// the buffer: "wxyz" for the 3-byte card buffer and "vwxyz" for the 4-byte one.
TEST_F(Fee2Test, IoRepliesLongerThanTheirOutputAreRefused) {
  const std::vector<Row> rows = Rows();
  ExpectRefusedReply(Find(rows, "Get_Virement_ListByDealCardNo"), "wxyz");
  ExpectRefusedReply(Find(rows, "GetCountUnitAndMoney"), "vwxyz");
}

// A shower terminal answering after 200 ms is too late for the 150 ms commands.
TEST_F(Fee2Test, AnAnswerAfter200MsIsTooLate) {
  // Get_Shower_PacketAndPassword uses 0x95, and here the answer comes 200 ms after the request.
  device_.On(0x95, [](const Request&) { return testing_support::Replying("late", 0, 200); });
  uint8_t dst[255];
  // With its 150 ms limit the call gives up before the late answer arrives and reports a start
  // timeout.
  EXPECT_EQ(Get_Shower_PacketAndPassword(kPort, 9, U(kRegNo), dst, 0, nullptr),
            terminal::kStartTimeout);
}

TEST_F(Fee2Test, MissingArgumentsFailWithoutIo) {
  const uint8_t* reg = U(kRegNo);
  // Each call lacks one required pointer. All of them run while the array is built, so every call
  // has finished before the line is inspected.
  const int results[] = {
      EndUpRecordOne_V02(kPort, 9, reg, nullptr, 0, nullptr),
      EndUpRecordOne_V03(kPort, 9, nullptr, U(kCard), 0, nullptr),
      GetUserInputPassword(kPort, 9, nullptr),
      FreezeCard(kPort, 9, nullptr),
      ThawCard(kPort, 9, U(kCard), nullptr, U(kCard)),
      Get_Virement_ListByDealCardNo(kPort, 9, reg, nullptr, 0, nullptr),
      GetCountUnitAndMoney(kPort, 9, reg, nullptr),
      ControlDelay(kPort, 9, reg, nullptr, 0, nullptr),
  };
  for (int r : results) EXPECT_EQ(r, terminal::kOutOfRange);
  // Argument checks come before the write, so none of the eight calls puts a byte on the line.
  EXPECT_TRUE(line_->written().empty());
}

TEST(Fee2Library, ExportsEveryCommand) {
  // RTLD_NOW makes any unresolved symbol fail the load here rather than on first use.
  void* lib = dlopen(TERMINAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  // Each row's name must resolve as an exported symbol.
  for (const Row& row : Rows()) EXPECT_NE(dlsym(lib, row.name), nullptr) << row.name;
  dlclose(lib);
}

}  // namespace
