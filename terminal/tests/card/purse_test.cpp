// Versioned card reads and purse commands: their decoding, retries and waits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "build_traits.h"
#include "card.h"
#include "card_fixture.h"
#include "pollex411sfj.h"
#include "testing/gbk.h"

namespace {

using testing_support::FromHex;
using testing_support::Gbk;
using testing_support::Hex;

// A versioned card reply: card number 12345, a 30-byte name, value 0x01020304,
// flag 0, identity bytes 11 22 33 ended by FF.
std::string VersionedCardReply() {
  // The GBK name is 4 bytes, padded with 26 blanks to 30. Offsets: card 0-2, name 3-32, value
  // 33-36, flag 37, identity 38-41 ending at FF, then 6 filler bytes, 48 in all.
  std::string name = Gbk("赵六") + std::string(26, ' ');
  return FromHex("00 30 39") + name + FromHex("01 02 03 04 00 11 22 33 ff") + std::string(6, 'x');
}
// Three 4-byte groups: 00 00 00 07, DE AD BE EF and 01 02 03 04.
std::string InfoReplyB() { return FromHex("00 00 00 07 de ad be ef 01 02 03 04"); }

TEST_F(CardTest, ReadCardInfoV02AndV03) {
  Script(terminal::kCardRead, {Status(0, VersionedCardReply())});
  Script(terminal::kCardReadInfo, {Status(0, InfoReplyB())});
  // idHex[20], the header's size, and a guard that stays '#'.
  constexpr size_t kIdHexSize = 20, kGuardSize = 4;
  const std::string guard(kGuardSize, '#');
  char id_hex[kIdHexSize + kGuardSize];
  std::memset(id_hex, '#', sizeof id_hex);
  unsigned char name[30];
  unsigned char is_zero = 9;
  char card[8];
  int value = 0;
  ASSERT_EQ(PLX_ReadCardInfo_V02(kPort, id_hex, name, &is_zero, card, &value), 0);
  // The identity bytes up to FF become hex digits with no terminator, so id_hex[6] keeps its '#'.
  EXPECT_EQ(std::string(id_hex, 7), "112233#");
  EXPECT_EQ(std::string(id_hex + kIdHexSize, kGuardSize), guard);
  // The name's 30 bytes are copied as received, blanks included.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name), 30), VersionedCardReply().substr(3, 30));
  // A flag byte of 0 gives is_zero 1.
  EXPECT_EQ(is_zero, 1);
  EXPECT_STREQ(card, "0012345");
  // The value bytes 01 02 03 04 are read most significant first. V02 sends only the card read.
  EXPECT_EQ(value, 0x01020304);
  EXPECT_EQ(RequestCount(), 1u);

  // V03: the value goes to the last argument; the one before b3 is not written.
  int unused = -7, b3 = 0, last = 0;
  value = 0;
  const int64_t start = clock_.MonotonicMs();
  // V03 also sends the info command (0x6C is the last request) and advances the test clock by at
  // least 30 ms. b3 gets 7 from the info reply's first group.
  ASSERT_EQ(PLX_ReadCardInfo_V03(kPort, id_hex, name, &is_zero, card, &unused, &b3, &last), 0);
  EXPECT_EQ(std::string(id_hex + kIdHexSize, kGuardSize), guard);
  EXPECT_EQ(unused, -7);
  EXPECT_EQ(b3, 7);
  EXPECT_EQ(last, 0x01020304);
  EXPECT_GE(clock_.MonotonicMs() - start, 30);
  EXPECT_EQ(LastRequest().command, 0x6C);
}

TEST_F(CardTest, PersonBasicInformation) {
  std::string reply = Gbk("孙七") + std::string(26, ' ');   // 0-29
  reply += FromHex("1e 01 02 03 04 23 24 25");              // 30, 31-34, 35, 36-37
  reply += std::string(10, 'p');                            // 38-47
  reply += FromHex("ab cd 32 33 01 02 03 ff 00 00 00 00");  // 48-49, 50-51, 52-59
  reply += "0123456789" + FromHex("46");                    // 60-69, 70
  Script(terminal::kCardReadPerson, {Status(0, reply)});
  unsigned char name[30], b30 = 0, b35 = 0, b60[10], b70 = 0;
  int b31 = 0;
  short b36 = 0, b50 = 0;
  char hex48[4], id_hex[16];
  std::memset(id_hex, '#', sizeof id_hex);
  ASSERT_EQ(PLX_ReadPersonBasicInf_V01(kPort, name, &b30, &b31, &b35, &b36, hex48, &b50, id_hex,
                                       b60, &b70),
            0);
  EXPECT_EQ(b30, 0x1E);
  uint8_t raw[4];
  std::memcpy(raw, &b31, 4);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(raw), 4)), "01020304");  // as received
  EXPECT_EQ(b35, 0x23);
  // Bytes 48-49 come out as four uppercase hex digits, with no room left for a terminator.
  EXPECT_EQ(std::string(hex48, 4), "ABCD");
  // The identity bytes at 52-59 are converted to hex up to the FF.
  EXPECT_EQ(std::string(id_hex, 6), "010203");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b60), 10), "0123456789");
  EXPECT_EQ(b70, 0x46);
  const std::string gbk_name = Gbk("孙七");
  // The older build keeps the name's blanks and writes nothing after the identity digits.
  if (terminal::kIsOlderBuild) {
    EXPECT_EQ(name[29], ' ');
    EXPECT_EQ(id_hex[6], '#');
  } else {  // trailing blanks of the fixed fields become zero bytes
    EXPECT_EQ(std::string(reinterpret_cast<char*>(name)), gbk_name);
    EXPECT_EQ(std::string(id_hex), "010203");
  }

  char hex16[17] = {};
  // V02 gives all 8 bytes at 52-59 as 16 hex digits, FF and zeros included.
  ASSERT_EQ(PLX_ReadPersonBasicInf_V02(kPort, hex16), 0);
  EXPECT_STREQ(hex16, "010203FF00000000");
  // Cutting the reply to 59 bytes drops byte 59, the last one V02 needs.
  Script(terminal::kCardReadPerson, {Status(0, reply.substr(0, 59))});
  EXPECT_EQ(PLX_ReadPersonBasicInf_V02(kPort, hex16), terminal::kBadReplyLength);
}

// Status 8 of the person read: asked again at once in the newer build, a
// second 8 reported as 1; the older build asks once.
TEST_F(CardTest, PersonReadRetriesBusyOnceInTheNewerBuild) {
  // A third 8 is scripted, so the request count alone shows how often the read was sent.
  Script(terminal::kCardReadPerson, {Status(8), Status(8), Status(8)});
  unsigned char name[30], b30, b35, b60[10], b70;
  int b31;
  short b36, b50;
  char hex48[4], id_hex[16];
  const int64_t start = clock_.MonotonicMs();
  const int r = PLX_ReadPersonBasicInf_V01(kPort, name, &b30, &b31, &b35, &b36, hex48, &b50, id_hex,
                                           b60, &b70);
  if (terminal::kIsOlderBuild) {
    EXPECT_EQ(r, 8);
    EXPECT_EQ(RequestCount(), 1u);
  } else {
    EXPECT_EQ(r, 1);
    EXPECT_EQ(RequestCount(), 2u);
    EXPECT_LT(clock_.MonotonicMs() - start, 1000);  // no pause between
  }
}

#ifndef POLLEX411SFJ_OLDER_BUILD
TEST_F(CardTest, ReadCardInfoV01) {
  // The first card read is busy and is sent again; the info read follows, making three requests in
  // all.
  Script(terminal::kCardRead, {Status(8), Status(0, VersionedCardReply())});
  Script(terminal::kCardReadInfo, {Status(0, InfoReplyB())});
  char id_count[3], id_hex[20], b3_text[4], hex_a[8], hex_b[8];
  std::memset(b3_text, '#', sizeof b3_text);  // never read as text
  int flag = -1, value = 0;
  unsigned char head[3];
  const int64_t start = clock_.MonotonicMs();
  ASSERT_EQ(
      PLX_ReadCardInfo_v01(kPort, id_count, id_hex, b3_text, hex_a, hex_b, &flag, head, &value), 0);
  // id_count is "3", matching the three identity bytes before FF.
  EXPECT_STREQ(id_count, "3");
  EXPECT_EQ(std::string(id_hex, 6), "112233");
  // b3_text gets 7 from the info reply's first group, as decimal text.
  EXPECT_STREQ(b3_text, "7");
  // Each further 4-byte group becomes 8 hex digits, filling its buffer with no terminator.
  EXPECT_EQ(std::string(hex_a, 8), "DEADBEEF");
  EXPECT_EQ(std::string(hex_b, 8), "01020304");
  // Unlike is_zero in V02, flag holds the flag byte itself.
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(head), 3)), "003039");
  EXPECT_EQ(value, 0x01020304);
  EXPECT_EQ(RequestCount(), 3u);
  EXPECT_GE(clock_.MonotonicMs() - start, 300);  // 250 ms between, 50 ms after

  Script(terminal::kCardRead, {Status(8)});
  // If the retry is busy too, the result is 1.
  EXPECT_EQ(
      PLX_ReadCardInfo_v01(kPort, id_count, id_hex, b3_text, hex_a, hex_b, &flag, head, &value), 1);
}

TEST_F(CardTest, DelMoneyRetriesAfterASecondAndReportsASecondBusyAs1) {
  Script(terminal::kCardDebit, {Status(8), Status(8)});
  const unsigned char card[3] = {0x00, 0x30, 0x39};
  const int64_t start = clock_.MonotonicMs();
  // Status 8 makes it wait at least 1000 ms on the test clock and send the same data again; a
  // second 8 gives 1.
  EXPECT_EQ(PLX_DelMoney_v01(kPort, card, 500), 1);
  EXPECT_GE(clock_.MonotonicMs() - start, 1000);
  ASSERT_EQ(RequestCount(), 2u);
  EXPECT_EQ(device_.requests()[0].data, device_.requests()[1].data);
  // Data: the 3 card bytes, then the amount as 4 bytes most significant first (500 = 00 00 01 F4).
  EXPECT_EQ(Hex(LastRequest().data),
            "00303900000"
            "1f4");

  Script(terminal::kCardFreeze, {Status(8), Status(8)});
  // Freeze also sends a busy request once more, making 4 requests in all.
  EXPECT_EQ(PLX_FreezePacket_v01(kPort, card), 8);  // the second result as it is
  EXPECT_EQ(RequestCount(), 4u);
  Script(terminal::kCardFreeze, {Status(8), Status(0)});
  EXPECT_EQ(PLX_FreezePacket_v01(kPort, card), 0);
}

TEST_F(CardTest, TransferAndDebit) {
  const unsigned char card[3] = {0x00, 0x30, 0x39};
  // A debit above the transferred amount gives 9 before any request goes out.
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, card, 100, 200), 9);
  // A negative amount would raise the balance: refused.
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, card, 100, -50), terminal::kOutOfRange);
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, card, -1, -5), terminal::kOutOfRange);
  EXPECT_EQ(RequestCount(), 0u);

  Script(terminal::kCardTransfer, {Status(3), Status(0)});
  // Status 3 is followed by a second request, whose 0 is returned.
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, card, 1000, 300), 0);
  EXPECT_EQ(RequestCount(), 2u);
  // Card bytes, then the transfer and debit amounts as 4 bytes each, most significant first: 1000
  // = 03E8, 300 = 02BC.
  EXPECT_EQ(Hex(LastRequest().data),
            "003039"
            "000003e8"
            "000002bc");

  Script(terminal::kCardTransfer, {Silence()});
  // With the reader silent, a debit of 0 still returns 0, while a debit of 1 times out.
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, card, 100, 0), 0);
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, card, 100, 1), terminal::kStartTimeout);
  Script(terminal::kCardTransfer, {Status(8)});
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, card, 100, 1), 1);
}
#else
TEST_F(CardTest, OlderPurseCommandsTakeTheCardAsDecimalTextAndDoNotRetry) {
  Script(terminal::kCardDebit, {Status(8)});
  Script(terminal::kCardFreeze, {Status(8)});
  Script(terminal::kCardTransfer, {Status(8)});
  // The decimal text becomes three bytes, most significant first: 12345 is 00 30 39 and 16777215
  // is FF FF FF.
  EXPECT_EQ(PLX_DelMoney_v01(kPort, "12345", 500), 8);
  EXPECT_EQ(Hex(LastRequest().data),
            "003039"
            "000001f4");
  EXPECT_EQ(PLX_FreezePacket_v01(kPort, "16777215"), 8);
  EXPECT_EQ(Hex(LastRequest().data), "ffffff");
  // 100 and 30 go out as 00000064 and 00000046.
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, "7", 100, 30), 8);
  EXPECT_EQ(Hex(LastRequest().data),
            "000007"
            "00000064"
            "00000046");
  // Each command is sent once, and its status 8 is returned as it came.
  EXPECT_EQ(RequestCount(), 3u);
  // Text that is not a plain decimal in three bytes is refused before I/O.
  for (const char* bad : {"", "12a", "-5", "16777216", "99999999999999999999", " 12"}) {
    // The cases cover empty text, a non-digit, a sign, 2^24, an overflowing number and a leading
    // blank.
    EXPECT_EQ(PLX_DelMoney_v01(kPort, bad, 1), terminal::kOutOfRange) << bad;
    EXPECT_EQ(PLX_FreezePacket_v01(kPort, bad), terminal::kOutOfRange) << bad;
    EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, bad, 5, 1), terminal::kOutOfRange) << bad;
  }
  EXPECT_EQ(RequestCount(), 3u);
  // Here too, a debit above the transfer gives 9 without I/O.
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, "7", 100, 200), 9);
  Script(terminal::kCardTransfer, {Silence()});
  EXPECT_EQ(PLX_TrawAndDelMoney_v01(kPort, "7", 100, 0), 0);
}

TEST_F(CardTest, OrlenbyPurse) {
  // This purse uses commands 0x7B and 0x7C. Its balance 10 27 00 is read low byte first, giving
  // 10000.
  Script(0x7B, {Status(0, FromHex("10 27 00"))});
  int balance = 0;
  ASSERT_EQ(PLX_ORLENBY_ReadMoney(kPort, &balance), 0);
  EXPECT_EQ(balance, 10000);
  Script(0x7C, {Status(0, FromHex("01 02")), Status(9), Status(2)});
  int result = -1;
  ASSERT_EQ(PLX_ORLENBY_DecCard(kPort, 10000, &result), 0);
  // The amount goes out low byte first. The reply's 01 02 is read high byte first, giving result
  // 258.
  EXPECT_EQ(Hex(LastRequest().data), "102700");
  EXPECT_EQ(result, 258);
  // Statuses 9 and 2 give 15 and 1. 16777216 is refused, so four requests were sent in all.
  EXPECT_EQ(PLX_ORLENBY_DecCard(kPort, 1, &result), 15);
  EXPECT_EQ(PLX_ORLENBY_DecCard(kPort, 1, &result), 1);
  EXPECT_EQ(PLX_ORLENBY_DecCard(kPort, 16777216, &result), terminal::kOutOfRange);
  EXPECT_EQ(RequestCount(), 4u);
}
#endif

}  // namespace
