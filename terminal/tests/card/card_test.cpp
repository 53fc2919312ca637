// Card reader and purse commands against a scripted reader on the fake line.
#include "card.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "build_traits.h"
#include "card_fixture.h"
#include "pollex411sfj.h"
#include "testing/gbk.h"

namespace {

using testing_support::FromHex;
using testing_support::Gbk;
using testing_support::Hex;

// A plain card reply: serial, card number 12345, password, identity,
// name, balance 10000.
std::string PlainCardReply(const std::string& card_number_hex = "00 30 39") {
  // Layout: 5 serial bytes, 3 card-number bytes (00 30 39 is 12345), 3 password bytes, 4 identity
  // characters, an 8-byte GBK name and 3 balance bytes, low byte first (10 27 00 is 0x2710 =
  // 10000). That is 26 bytes in all.
  return FromHex("01 23 45 67 89") + FromHex(card_number_hex) + FromHex("ab cd ef") + "ID01" +
         Gbk("张三李四") + FromHex("10 27 00");
}

// Output buffers filled with a marker, so untouched outputs show.
struct CardOutputs {
  // Each size is the text length plus a terminator: 10 hex digits, 7 decimal digits, 6 hex digits,
  // 4 characters and 8 name bytes.
  char serial[11], card[8], password[7], id[5], name[9];
  int balance = -7;
  CardOutputs() {
    for (char* b : {serial, card, password, id, name}) std::memset(b, '#', 5);
  }
  bool Untouched() const { return serial[0] == '#' && card[0] == '#' && balance == -7; }
};

TEST_F(CardTest, ReadCardDecodesThePlainReply) {
  Script(terminal::kCardRead, {Status(0, PlainCardReply())});
  CardOutputs out;
  // Serial and password come out as uppercase hex text, the card number as 7 zero-padded decimal
  // digits.
  ASSERT_EQ(ReadCard(kPort, out.serial, out.card, out.password, out.id, out.name, &out.balance), 0);
  EXPECT_STREQ(out.serial, "0123456789");
  EXPECT_STREQ(out.card, "0012345");
  EXPECT_STREQ(out.password, "ABCDEF");
  EXPECT_STREQ(out.id, "ID01");
  EXPECT_EQ(std::string(out.name), Gbk("张三李四"));
  EXPECT_EQ(out.balance, 10000);
  // The read request is command 0xCC to machine 255, with no data.
  EXPECT_EQ(line_->written(), testing_support::RequestFrame(255, 0xCC, ""));

  // The single-field reads take their part of the same reply.
  char text[11] = {};
  int balance = 0;
  // The script repeats its one answer, so each single-field read decodes the same 26 bytes.
  EXPECT_EQ(ReadCardNum(kPort, text), 0);
  EXPECT_STREQ(text, "0123456789");
  EXPECT_EQ(ReadCardNum1(kPort, text), 0);
  EXPECT_STREQ(text, "0012345");
  EXPECT_EQ(ReadCardPassword(kPort, text), 0);
  EXPECT_STREQ(text, "ABCDEF");
  EXPECT_EQ(ReadCardID(kPort, text), 0);
  EXPECT_STREQ(text, "ID01");
  EXPECT_EQ(ReadName(kPort, text), 0);
  EXPECT_EQ(std::string(text), Gbk("张三李四"));
  EXPECT_EQ(ReadCardMoney(kPort, &balance), 0);
  EXPECT_EQ(balance, 10000);
}

TEST_F(CardTest, BusyStatusIsRemappedOnlyByTheUnprefixedReads) {
  Script(terminal::kCardRead, {Status(2)});
  Script(terminal::kCardReadBeep, {Status(2)});
  CardOutputs out;
  // Reader status 2 comes back as 1 here, while the M_ reads below return it unchanged.
  EXPECT_EQ(ReadCard(kPort, out.serial, out.card, out.password, out.id, out.name, &out.balance), 1);
  EXPECT_EQ(ReadCardBeep(kPort, out.serial, out.card, out.password, out.id, out.name, &out.balance),
            1);
  EXPECT_EQ(
      M_ReadCard(kPort, 0x5A, out.serial, out.card, out.password, out.id, out.name, &out.balance),
      2);
  // The M_ read's second argument goes out as the single data byte.
  EXPECT_EQ(LastRequest().data, "\x5A");
  EXPECT_EQ(
      M_ReadCardBeep(kPort, 3, out.serial, out.card, out.password, out.id, out.name, &out.balance),
      2);
  // The beep variant sends command 0x76.
  EXPECT_EQ(LastRequest().command, 0x76);
  EXPECT_TRUE(out.Untouched());
}

// A card number of 8 digits does not fit cardNo[8]; a reply too short for
// its fields is refused. Neither touches any output.
TEST_F(CardTest, OverlongCardNumberAndShortRepliesGiveMinus8) {
  // 98 96 80 is 10,000,000, eight digits long. The third answer is cut to 25 of its 26 bytes,
  // which drops the last balance byte.
  Script(terminal::kCardRead,
         {Status(0, PlainCardReply("98 96 80")), Status(0, PlainCardReply("98 96 80")),
          Status(0, PlainCardReply().substr(0, 25))});
  CardOutputs out;
  EXPECT_EQ(ReadCard(kPort, out.serial, out.card, out.password, out.id, out.name, &out.balance),
            terminal::kBadReplyLength);
  // ReadCardNum1 takes the second answer and is refused the same way.
  EXPECT_EQ(ReadCardNum1(kPort, out.card), terminal::kBadReplyLength);
  EXPECT_EQ(ReadCard(kPort, out.serial, out.card, out.password, out.id, out.name, &out.balance),
            terminal::kBadReplyLength);
  EXPECT_TRUE(out.Untouched());
  // The name needs 23 bytes of the 25 that came.
  char name[9] = {};
  EXPECT_EQ(ReadName(kPort, name), 0);

  Script(terminal::kCardRead, {Status(0, FromHex("98 96 80") + std::string(35, 'n'))});
  // idHex[20], the header's size, and a guard.
  char id_hex[20 + 4], card[8] = "#";
  std::memset(id_hex, '#', sizeof id_hex);
  unsigned char full_name[30], is_zero = 7;
  int value = -7;
  // The reply is refused before the guard past idHex[20], the card or the value is written.
  EXPECT_EQ(PLX_ReadCardInfo_V02(kPort, id_hex, full_name, &is_zero, card, &value),
            terminal::kBadReplyLength);
  EXPECT_EQ(std::string(id_hex + 20, 4), "####");
  EXPECT_EQ(card[0], '#');
  EXPECT_EQ(value, -7);
}

TEST_F(CardTest, ReadCardInfoAndPersonalInfo) {
  Script(terminal::kCardReadInfo,
         {Status(0, FromHex("01 23 45 67 89 00 30 39") + "ID02" + FromHex("2a") + "xyz")});
  char serial[11], card[8], id[5], b13[4];
  int b12 = 0;
  // Offsets: serial 0-4, card 5-7, identity 8-11, byte 12 as a number (0x2A = 42), and the rest
  // from byte 13 as text.
  ASSERT_EQ(ReadCardInfo(kPort, serial, card, id, &b12, b13), 0);
  EXPECT_STREQ(serial, "0123456789");
  EXPECT_STREQ(card, "0012345");
  EXPECT_STREQ(id, "ID02");
  EXPECT_EQ(b12, 42);
  EXPECT_STREQ(b13, "xyz");

  // Further personal data follows the 8-byte name; a reply of the name
  // alone copies nothing, a shorter one is refused.
  Script(terminal::kCardReadPerson, {Status(0, Gbk("王五") + "abcd" + "1234"),
                                     Status(0, "ABCDEFGH"), Status(0, "ABC"), Status(2)});
  char name[9];
  unsigned char dst[8];
  std::memset(dst, '#', sizeof dst);
  // The first 8 bytes form the name. The rest is copied raw with no terminator, so dst[4] keeps
  // its mark.
  ASSERT_EQ(ReadPersonalInfo(kPort, name, dst), 0);
  EXPECT_EQ(std::string(name), Gbk("王五") + "abcd");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 5), "1234#");
  std::memset(dst, '#', sizeof dst);
  ASSERT_EQ(ReadPersonalInfo(kPort, name, dst), 0);
  EXPECT_STREQ(name, "ABCDEFGH");
  EXPECT_EQ(dst[0], '#');
  // "ABC" is shorter than the name. After it comes status 2, which maps to 1, while the M_ read
  // keeps 2 because the script repeats it.
  EXPECT_EQ(ReadPersonalInfo(kPort, name, dst), terminal::kBadReplyLength);
  EXPECT_EQ(ReadPersonalInfo(kPort, name, dst), 1);
  EXPECT_EQ(M_ReadPersonalInfo(kPort, 9, name, dst), 2);
}

// None of these commands is scripted; each is checked only by the request it sends.
TEST_F(CardTest, CommandsWithFixedRequestData) {
  struct Case {
    const char* what;
    int (*call)();
    uint8_t command;
    std::string data;
  };
  // OpenChannel sends the channel then 01. Display puts its mode byte after the text (0x41 is
  // 'A'). DisplayMoney sends the int low byte first.
  static const Case cases[] = {
      {"OpenChannel", [] { return OpenChannel(kPort, 3); }, 0x99, FromHex("03 01")},
      {"Display", [] { return Display(kPort, "12345678", 0x41); }, 0xCF, "12345678A"},
      {"DisplayMoney", [] { return DisplayMoney(kPort, 0x01020304); }, 0x75,
       FromHex("04 03 02 01")},
      {"ReSearchSense", [] { return ReSearchSense(kPort); }, 0x96, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), 0) << c.what;
    EXPECT_EQ(LastRequest().machine, 255) << c.what;
    EXPECT_EQ(LastRequest().command, c.command) << c.what;
    EXPECT_EQ(Hex(LastRequest().data), Hex(c.data)) << c.what;
  }
  Script(terminal::kCardReadSense, {Status(0, "sense")});
  // The second answer, status 2, gives 1 to ReadLiberyNum and 2 to the M_ variant, which sees it
  // repeated.
  Script(terminal::kCardReadLibrary, {Status(0, "lib"), Status(2)});
  unsigned char dst[8] = {};
  EXPECT_EQ(ReadSenseInfo(kPort, dst), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 5), "sense");
  EXPECT_EQ(ReadLiberyNum(kPort, dst), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(dst), 3), "lib");
  EXPECT_EQ(ReadLiberyNum(kPort, dst), 1);
  EXPECT_EQ(M_ReadLiberyNum(kPort, 1, dst), 2);
  EXPECT_EQ(VerifyUser(12), 0);
}

// The third argument is read as hex bytes and XORed with the key. The result, as uppercase hex
// text, is compared with the first argument.
TEST_F(CardTest, CheckPasswordComparesTheXorInHexadecimal) {
  const unsigned char key[3] = {0x0F, 0xF0, 0x55};
  // 12 34 56 XOR 0F F0 55 = 1D C4 03.
  EXPECT_EQ(CheckPassword("1DC403", key, "123456"), 0);
  // A change in the last or the first digit makes the check fail with 1.
  EXPECT_EQ(CheckPassword("1DC404", key, "123456"), 1);
  EXPECT_EQ(CheckPassword("0DC403", key, "123456"), 1);
  // The check is local: nothing goes out on the line.
  EXPECT_TRUE(line_->written().empty());
}

TEST_F(CardTest, MDecCardSendsTheAmountLittleEndianAndTheValueByte) {
  // Reader status 9 comes back as 15; status 2 stays 2.
  Script(terminal::kCardDebit, {Status(9), Status(2)});
  const int amount = 10000;
  EXPECT_EQ(M_DecCard(kPort, 0x33, "0123456789", &amount), 15);
  // Data: 5 serial bytes from the hex text, then the amount in 3 bytes low byte first (10000 = 10
  // 27 00), then the value byte.
  EXPECT_EQ(Hex(LastRequest().data), Hex(FromHex("01 23 45 67 89 10 27 00 33")));
  EXPECT_EQ(M_DecCard(kPort, 0x33, "0123456789", &amount), 2);
  // Amounts that 3 bytes cannot carry are refused before any I/O.
  const size_t before = RequestCount();
  // 16777216 is 2^24, the first amount that does not fit in three bytes.
  for (int bad : {16777216, 16777316, -1}) {
    EXPECT_EQ(M_DecCard(kPort, 0, "0123456789", &bad), terminal::kOutOfRange) << bad;
  }
  EXPECT_EQ(RequestCount(), before);
}

#ifndef POLLEX411SFJ_OLDER_BUILD
// Fixes the calendar clock at local 2024-03-05 07:08:09 and runs in a temporary directory, where
// the debit log lands.
class DebitLog : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    struct tm local = {};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    clock_.SetCalendarSeconds(static_cast<int64_t>(mktime(&local)));
  }
  std::string Log() const { return testing_support::TempDir::ReadFile(dir_ / "log.txt"); }

  // dir_ is declared before cwd_, so the directory exists before the move into it. The old
  // directory is also restored before dir_ goes away.
  testing_support::TempDir dir_;
  WorkingDirectory cwd_{dir_.path()};
};

TEST_F(DebitLog, EveryDebitAppendsAGbkLine) {
  // Statuses 0 and 9 give 0 and 15, and silence gives kStartTimeout.
  Script(terminal::kCardDebit, {Status(0), Status(9), Silence()});
  const unsigned char amount[3] = {0x10, 0x27, 0x00};
  EXPECT_EQ(DecCard(kPort, "0123456789", amount), 0);
  EXPECT_EQ(Hex(LastRequest().data), Hex(FromHex("01 23 45 67 89 10 27 00")));
  EXPECT_EQ(DecCard(kPort, "0123456789", amount), 15);
  EXPECT_EQ(DecCard(kPort, "0123456789", amount), terminal::kStartTimeout);
  const std::string tail = "  金额十六进制[HEX:102700]\n";
  // The clock moved on by the second's wait for the missing reply.
  std::string expected = Gbk("交易时间:20240305070809  输入金额:0000010000  返回值:0" + tail) +
                         Gbk("交易时间:20240305070809  输入金额:0000010000  返回值:15" + tail);
  const std::string log = Log();
  // Each GBK line holds the time, the amount as 10 decimal digits, the result, and the amount's
  // raw bytes in hex.
  ASSERT_GT(log.size(), expected.size());
  EXPECT_EQ(log.substr(0, expected.size()), expected);
  // Only the third line's tail is searched, since its time is not fixed; the timed-out call logs
  // -6.
  EXPECT_NE(log.find(Gbk("返回值:-6" + tail)), std::string::npos) << Hex(log);
}

// The log is appended to log.txt itself only: a link planted there is not
// followed, and the debit result stands.
TEST_F(DebitLog, ALinkInPlaceOfTheLogIsNotFollowed) {
  const auto target = dir_.WriteFile("elsewhere.txt", "keep");
  std::filesystem::create_symlink(target, dir_ / "log.txt");
  const unsigned char amount[3] = {1, 0, 0};
  EXPECT_EQ(DecCard(kPort, "0123456789", amount), 0);
  EXPECT_EQ(testing_support::TempDir::ReadFile(target), "keep");
}
#else
// The older DecCard reads an int amount and maps status 9 to 15 and status 2 to 1. It refuses
// 16777316 without I/O and creates no log.txt.
TEST_F(CardTest, OlderDecCardTakesAnIntAmountAndWritesNoLog) {
  testing_support::TempDir dir;
  WorkingDirectory cwd(dir.path());
  Script(terminal::kCardDebit, {Status(9), Status(2)});
  const int amount = 10000;
  EXPECT_EQ(DecCard(kPort, "0123456789", &amount), 15);
  EXPECT_EQ(Hex(LastRequest().data), Hex(FromHex("01 23 45 67 89 10 27 00")));
  EXPECT_EQ(DecCard(kPort, "0123456789", &amount), 1);
  const int too_big = 16777316;
  EXPECT_EQ(DecCard(kPort, "0123456789", &too_big), terminal::kOutOfRange);
  EXPECT_EQ(RequestCount(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / "log.txt"));
}
#endif

}  // namespace
