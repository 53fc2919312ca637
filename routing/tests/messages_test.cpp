/*
 * Checks the message table and the two failure formatters: each Message value's code and exact
 * text bytes, Fail's formatting and truncation, and FailWithServerText reading a code word and a
 * text bounded by the received length.
 */
#include "messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "errors.h"
#include "testing/gbk.h"

namespace vexa {
namespace {

using testing_support::Gbk;
using testing_support::Hex;

TEST(MessageTableTest, EveryEntryHasItsCodeAndGbkBytes) {
  struct Row {
    Message message;
    int code;
    // Expected texts are written as hex of their bytes, so the comparison is byte-exact whatever
    // encoding the test source is saved in.
    const char* hex;
  };
  const Row rows[] = {
      {Message::kWaitDataTimeout, 100, "b5c8b4fdcafdbeddb3accab1"},
      {Message::kWaitMessageTimeout, 100, "b5c8b4fdcffbcfa2b3accab1"},
      {Message::kCommunicationError, -103, "cda8d1b6b4edcef33a2564"},
      {Message::kServerDisconnected, -103, "b7fecef1b3ccd0f2d2d1b6cfbfaa"},
      {Message::kCrcError, -103, "435243d0a3d1e9b4ed"},
      {Message::kProxyConnectFailed, -103, "c1acbdd3b4fac0edb7fecef1c6f7caa7b0dc3a2564"},
      {Message::kProxyLinkFailed, -103, "bda8c1a2b4fac0edc1b4c2b7caa7b0dc"},
      {Message::kCertificationUnsupported, -103, "b2bbd6a7b3d6c8cfd6a4"},
      {Message::kCertificationDataInvalid, -103, "c8cfd6a4cafdbeddb2bbbacfb7a8"},
      {Message::kLocalCertificationFailed, -103, "b1beb5d8c8cfd6a4ceb4cda8b9fd"},
      {Message::kReceiveBufferTooSmall, -104, "bdd3cad5bbbab3e5c7f8b2bbd7e3"},
      {Message::kUnexpectedMessage, -105, "b7c7d4a4c6dab5c4cffbcfa23a2564"},
      {Message::kUnexpectedData, -105, "b7c7d4a4c6dab5c4cffbcfa23a25642c2564"},
      {Message::kPacketTooSmall, -107, "cafdbeddb0fcccabd0a1"},
      {Message::kPacketTooLarge, -107, "cafdbeddb0fcccabb4f3"},
      {Message::kPriorityError, -108, "d3c5cfc8bcb6b4edcef3"},
      {Message::kInvalidId, -109, "ceded0a7b5c449443a2564"},
      {Message::kNoConnection, -110, "cedec1acbdd3"},
      {Message::kUnsupportedProxyType, -111, "b2bbd6a7b3d6b5c4b4fac0edc0e0d0cd"},
      {Message::kNotInitialised, -112, "ceb4b3f5cabcbbaf"},
      {Message::kRegisteredAsSlot, -114, "d2d1b5c7bcc7ceaad3cab2db"},
      {Message::kRegisteredAsService, -114, "d2d1b5c7bcc7ceaab7fecef1"},
      {Message::kAlreadyLoggedIn, -308, "d2d1b5c7c2bc"},
      {Message::kOpenFileFailed, -309, "b4f2bfaacec4bcfe3a2573caa7b0dc"},
      {Message::kReadFileFailed, -309, "b6c1cec4bcfe3a2573caa7b0dc"},
      {Message::kCreateFileFailed, -309, "b4b4bda8cec4bcfe3a2573caa7b0dc"},
      {Message::kWriteFileFailed, -309, "d0b4cec4bcfe3a2573caa7b0dc"},
      {Message::kNotLoggedIn, -314, "ceb4b5c7c2bc"},
      {Message::kParameterError, -315, "b2cecafdb4edcef3"},
  };
  // Requiring one row per Message value makes a value added without a row fail here.
  ASSERT_EQ(std::size(rows), static_cast<size_t>(Message::kCount));
  for (const Row& row : rows) {
    EXPECT_EQ(MessageCode(row.message), row.code) << row.hex;
    EXPECT_EQ(Hex(MessageText(row.message)), row.hex);
  }
}

TEST(FailTest, FormatsInTheGbkDomainAndReturnsZero) {
  int code = 0;
  char text[kTextSize];
  // Fail returns 0 and fills code and text from the table entry, with 10061 formatted into the
  // entry's slot.
  EXPECT_EQ(Fail(&code, text, Message::kCommunicationError, 10061), 0);
  EXPECT_EQ(code, -103);
  EXPECT_EQ(std::string(text), Gbk("通讯错误:10061"));

  // The name argument is GBK bytes inserted unchanged, so the result equals the GBK of the whole
  // sentence.
  const std::string gbk_name = Gbk("账单.txt");
  Fail(&code, text, Message::kOpenFileFailed, gbk_name.c_str());
  EXPECT_EQ(std::string(text), Gbk("打开文件:账单.txt失败"));

  // A long caller name is cut to 299 bytes and terminated.
  std::string long_name(400, 'x');
  // A 400-byte name would overflow the text; the result is cut to 299 bytes plus its terminator.
  Fail(&code, text, Message::kOpenFileFailed, long_name.c_str());
  EXPECT_EQ(std::strlen(text), 299u);

  // Null out-pointers are not written.
  EXPECT_EQ(Fail(nullptr, nullptr, Message::kNoConnection), 0);
}

TEST(FailTest, ServerTextIsBoundedByWhatWasReceived) {
  int code = 0;
  char text[kTextSize];
  // Code 42 and a text whose NUL lies beyond the received length.
  uint8_t body[16] = {42, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 0};
  FailWithServerText(&code, text, body, 7);
  EXPECT_EQ(code, 42);
  EXPECT_STREQ(text, "abc");

  // Fewer than four bytes: no stale code.
  code = 99;
  // With only 2 bytes there is no whole code word, so code becomes 0 and the text empty instead of
  // keeping 99.
  FailWithServerText(&code, text, body, 2);
  EXPECT_EQ(code, 0);
  EXPECT_STREQ(text, "");

  // A server text longer than 299 bytes is cut to 299.
  std::string long_body(4, '\0');
  long_body += std::string(500, 'y');
  FailWithServerText(&code, text, reinterpret_cast<const uint8_t*>(long_body.data()),
                     static_cast<int>(long_body.size()));
  EXPECT_EQ(std::strlen(text), 299u);
}

}  // namespace
}  // namespace vexa
