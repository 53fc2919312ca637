// Byte and text conversions of the card and table commands.
#include "byte_tool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "link_state.h"
#include "platform/clock.h"
#include "testing/gbk.h"

namespace {

using terminal::ByteTool;
using testing_support::FromHex;

// Lets FromHex output go straight to ByteTool as bytes.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Bytes count most significant first: 01 2C is 0x012C = 300. A count of 0 or above 4 gives 0, as
// the last two cases show.
TEST(ByteTool, BytesToInt) {
  struct Case {
    const char* hex;
    int count;
    int expected;
  } cases[] = {
      {"01 2c", 2, 300},
      {"12 34 56", 3, 0x123456},
      {"ab", 1, 11},
      {"12 34 56 78", 4, 0x12345678},
      {"12 34 56 78 9a", 5, 0},
      {"12", 0, 0},
  };
  for (const Case& c : cases) {
    const std::string bytes = FromHex(c.hex);
    EXPECT_EQ(ByteTool().BytesToInt(Bytes(bytes), c.count), c.expected) << c.hex;
  }
}

TEST(ByteTool, HexTextToBytesAndBack) {
  // The 0xEE marker shows what each call writes: "ABC" fills out[0] and out[1] only.
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  ByteTool().HexTextToBytes("ABC", 3, out);  // odd: a leading '0'
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0xBC);
  EXPECT_EQ(out[2], 0xEE);
  ByteTool().HexTextToBytes("1a2B", 4, out);
  EXPECT_EQ(out[0], 0x1A);
  EXPECT_EQ(out[1], 0x2B);
  ByteTool().HexTextToBytes(" 9", 2, out);  // below '0' counts as 0
  EXPECT_EQ(out[0], 0x09);

  // The 'x' fill shows two uppercase digits per byte and no terminator, so callers must terminate
  // the text themselves.
  char text[8];
  std::memset(text, 'x', sizeof text);
  const uint8_t bytes[] = {0x0F, 0xA5};
  ByteTool().BytesToHexText(bytes, 2, text);
  EXPECT_EQ(std::string(text, 5), "0FA5x");  // no terminator
  // A count of 0 writes nothing: text[0] keeps the '0' of the previous call.
  ByteTool().BytesToHexText(bytes, 0, text);
  EXPECT_EQ(text[0], '0');
}

TEST(ByteTool, Trimming) {
  struct Case {
    const char* in;
    const char* trimmed;
    const char* right;
    const char* left;
  } cases[] = {
      // clang-format off
      {"   xy  ", "xy", "   xy", "xy  "},
      {"   ", "", " ", ""},  // TrimRight keeps the first character
      {"", "", "", ""},
      {"a b", "a b", "a b", "a b"},
      // clang-format on
  };
  for (const Case& c : cases) {
    char buf[16];
    std::strcpy(buf, c.in);
    EXPECT_STREQ(ByteTool().Trim(buf), c.trimmed) << '"' << c.in << '"';
    std::strcpy(buf, c.in);
    ByteTool().TrimRight(buf);
    EXPECT_STREQ(buf, c.right);
    std::strcpy(buf, c.in);
    ByteTool().TrimLeft(buf);
    EXPECT_STREQ(buf, c.left);
  }
  // Long texts are trimmed in place, with no bounded copy to overflow.
  std::string long_text = "  " + std::string(5000, 'z') + "   ";
  ByteTool().Trim(long_text.data());
  // The length is measured from the buffer's start, so the text was moved to the front, not merely
  // skipped into.
  EXPECT_EQ(std::strlen(long_text.c_str()), 5000u);
}

// tm_mon 2 is March, so the clock's calendar seconds come back as local 2024-03-05 07:08:09 in
// YYYYMMDDhhmmss form.
TEST(ByteTool, NowTextIsTheLocalTimeOfTheLibraryClock) {
  struct tm local = {};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  platform::ManualClock clock(static_cast<int64_t>(mktime(&local)));
  terminal::SetLinkClock(&clock);
  const char* text = ByteTool().NowText();
  EXPECT_STREQ(text, "20240305070809");
  clock.AdvanceSeconds(1);
  // Each call returns the same buffer, so the earlier text now shows the later second.
  EXPECT_EQ(ByteTool().NowText(), text);  // one shared buffer
  EXPECT_STREQ(text, "20240305070810");
  // No pointer to this stack clock may outlive the test.
  terminal::SetLinkClock(nullptr);
}

}  // namespace
