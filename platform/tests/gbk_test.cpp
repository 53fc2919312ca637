#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "testing/gbk.h"

using testing_support::FromHex;
using testing_support::Hex;

namespace {

TEST(Gbk, ConvertsBothWays) {
  const std::string gbk = platform::Utf8ToGbk("通讯错误:%d");
  EXPECT_EQ(Hex(gbk), "cda8d1b6b4edcef33a2564");
  EXPECT_EQ(platform::GbkToUtf8(gbk), "通讯错误:%d");
  EXPECT_EQ(platform::Utf8ToGbk("plain ascii"), "plain ascii");
}

TEST(Gbk, ReplacesWhatCannotBeConverted) {
  // An emoji has no GBK form; a stray continuation byte is not UTF-8.
  EXPECT_EQ(platform::Utf8ToGbk("a\xF0\x9F\x98\x80z"), "a?z");
  EXPECT_EQ(platform::Utf8ToGbk("a\x80z"), "a?z");
  EXPECT_EQ(platform::GbkToUtf8("a\xFFz"), "a\xEF\xBF\xBDz");
}

TEST(Gbk, EveryTextConvertsAloneWhateverCameBeforeIt) {
  // One thread's converters serve text after text: a text cut inside a
  // character, or ill-formed, leaves nothing behind for the next one.
  const std::string ascii("nul\0del\x7F", 8);
  struct Case {
    std::string (*convert)(std::string_view);
    std::string in;
    std::string expected;
  };
  const Case cases[] = {
      {platform::Utf8ToGbk, "\xE9\x80", "?"},
      {platform::Utf8ToGbk, "通讯", FromHex("cda8 d1b6")},
      {platform::GbkToUtf8, FromHex("cd"), "\xEF\xBF\xBD"},
      {platform::GbkToUtf8, FromHex("cda8 d1b6"), "通讯"},
      {platform::Utf8ToGb18030, "\xF0\x9F", "?"},
      {platform::Utf8ToGb18030, "\xF0\x9F\x98\x80", FromHex("9439fc36")},
      {platform::Gb18030ToUtf8, FromHex("9439"), "\xEF\xBF\xBD"},
      {platform::Gb18030ToUtf8, FromHex("9439fc36"), "\xF0\x9F\x98\x80"},
      {platform::Utf8ToGbk, ascii, ascii},
      {platform::GbkToUtf8, ascii, ascii},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) EXPECT_EQ(Hex(c.convert(c.in)), Hex(c.expected)) << Hex(c.in);
  }
}

TEST(Gbk, BoundedCopyNeverSplitsACharacter) {
  const std::string text = FromHex("41 cda8 d1b6");  // "A通讯"
  struct Case {
    size_t capacity;
    std::string expected;
  } cases[] = {{1, ""}, {2, "A"}, {3, "A"}, {4, FromHex("41cda8")}, {6, text}, {99, text}};
  for (const Case& c : cases) {
    char buf[100];
    std::memset(buf, 'x', sizeof buf);
    size_t n = platform::CopyGbkBounded(buf, c.capacity, text);
    EXPECT_EQ(std::string(buf), c.expected) << "capacity " << c.capacity;
    EXPECT_EQ(n, c.expected.size());
  }
  EXPECT_EQ(platform::CopyGbkBounded(nullptr, 10, text), 0u);
}

// Appends the UTF-8 of one code point (no checks: tests build their inputs).
void AppendUtf8(std::string& s, uint32_t cp) {
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf8(uint32_t cp) {
  std::string s;
  AppendUtf8(s, cp);
  return s;
}

const std::string kFffd = "\xEF\xBF\xBD";
const std::string kEuro = "\xE2\x82\xAC";

struct DecodeCase {
  const char* hex;
  std::string utf8;
};

// One U+FFFD per ill-formed unit (the longest start of a character before the
// byte that broke it, or a byte that starts none), resuming at the next byte
// that can start a character.
TEST(Gb18030, DecodingReplacesEachIllFormedUnitOnce) {
  const DecodeCase cases[] = {
      {"61 81 20 62", "a" + kFffd + " b"},
      {"81 30 81 41", kFffd + "A"},  // a broken four-byte code, not "0" and a made-up character
      {"81 30 41", kFffd + "A"},
      {"81 30 81", kFffd},
      {"81", kFffd},
      {"41 81", "A" + kFffd},
      {"80 41", kEuro + "A"},  // GBK's euro sign
      {"ff 41", kFffd + "A"},
      {"81 ff 41", kFffd + "A"},  // 0xFF starts nothing: the same unit
      {"81 30 ff 30", kFffd + "0"},
      {"81 30 81 30", Utf8(0x80)},
      // Well-formed four-byte codes assigned to no character: one U+FFFD each.
      {"84 31 a5 30 41", kFffd + "A"},
      {"85 30 81 30", kFffd},
      {"e3 32 9a 36", kFffd},
      {"fe 39 fe 39 fe 39 fe 39", kFffd + kFffd},
      // The last codes of the plane ranges still map.
      {"84 31 a4 39", Utf8(0xFFFF)},
      {"e3 32 9a 35", Utf8(0x10FFFF)},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Hex(platform::Gb18030ToUtf8(FromHex(c.hex))), Hex(c.utf8)) << c.hex;
  }
}

TEST(Gbk, DecodingReplacesEachIllFormedUnitOnce) {
  const DecodeCase cases[] = {
      {"81 30", kFffd + "0"},  // no four-byte codes in GBK: the digit is a character
      {"cd a8 81", "\xE9\x80\x9A" + kFffd},
      {"aa a1 41", kFffd + "A"},  // a user-defined code GBK leaves unmapped
      {"ff ff", kFffd},
      {"80", kEuro},  // the euro sign of the code page
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Hex(platform::GbkToUtf8(FromHex(c.hex))), Hex(c.utf8)) << c.hex;
  }
}

// Ill-formed UTF-8: one '?' per unit, by the table of well-formed sequences,
// resuming at the next byte that can start a character; the text after it is
// kept.
TEST(Gb18030, EncodingReplacesEachIllFormedUnitOnce) {
  const std::pair<const char*, const char*> cases[] = {
      {"e4 41 42", "3f 41 42"},  // a lead announcing three bytes swallows nothing
      {"e4 b8 41", "3f 41"},     // the longest start of a character is one unit
      {"e4 b8", "3f"},
      {"ed a0 80 41", "3f 41"},  // an encoded surrogate: ED, and two bytes that start nothing
      {"f4 90 80 80", "3f"},     // beyond U+10FFFF
      {"c0 80 e4 b8 ad", "3f d6 d0"},
      {"80 bf 41", "3f 41"},
      {"f0 9f 98", "3f"},
      {"e4 b8 ad", "d6 d0"},
      {"f0 9f 98 80", "94 39 fc 36"},
  };
  for (const auto& [utf8, gb] : cases) {
    EXPECT_EQ(Hex(platform::Utf8ToGb18030(FromHex(utf8))), Hex(FromHex(gb))) << utf8;
  }
  // GBK has no code for an emoji: one '?' for the character.
  EXPECT_EQ(platform::Utf8ToGbk("a\xF0\x9F\x98\x80\xE4\x41"), "a??A");
}

// The private-use characters glibc's table leaves out, and the characters
// that share their codes there.
TEST(Gb18030, PrivateUseCharactersRoundTrip) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0xE78D, "84318236"},
      {0xE78E, "84318238"},
      {0xE78F, "84318237"},
      {0xE790, "84318239"},
      {0xE791, "84318330"},
      {0xE792, "84318331"},
      {0xE793, "84318332"},
      {0xE794, "84318333"},
      {0xE795, "84318334"},
      {0xE796, "84318335"},
      {0xE81E, "82359037"},
      {0xE826, "82359038"},
      {0xE82B, "82359039"},
      {0xE82C, "82359130"},
      {0xE832, "82359131"},
      {0xE843, "82359132"},
      {0xE854, "82359133"},
      {0xE864, "82359134"},
      {0xE816, "fe51"},
      {0xE817, "fe52"},
      {0xE818, "fe53"},
      {0xE831, "fe6c"},
      {0xE83B, "fe76"},
      {0xE855, "fe91"},
      {0x20087, "95329031"},
      {0x20089, "95329033"},
      {0x200CC, "95329730"},
      {0x215D7, "9536b937"},
      {0x2298F, "9630ba35"},
      {0x241FE, "9635b630"},
      // Their neighbours in glibc's table are unchanged.
      {0xFE10, "a6d9"},
      {0x9FB4, "fe59"},
      {0xE000, "aaa1"},
      {0xE7C7, "8135f437"},
  };
  for (const auto& [cp, gb] : cases) {
    const std::string encoded = platform::Utf8ToGb18030(Utf8(cp));
    EXPECT_EQ(Hex(encoded), gb) << std::hex << cp;
    EXPECT_EQ(platform::Gb18030ToUtf8(encoded), Utf8(cp)) << std::hex << cp;
  }
}

// What the header promises, over every character and every code.
TEST(Gb18030, NothingWellFormedIsLost) {
  // Every character of the first three planes; the planes above map by one
  // arithmetic rule, so a sample across them and the last one do.
  std::string all_characters;
  for (uint32_t cp = 0; cp <= 0x10FFFF; cp += cp < 0x30000 ? 1 : 97) {
    if (cp < 0xD800 || cp > 0xDFFF) AppendUtf8(all_characters, cp);
  }
  AppendUtf8(all_characters, 0x10FFFF);
  const std::string encoded = platform::Utf8ToGb18030(all_characters);
  EXPECT_EQ(std::count(encoded.begin(), encoded.end(), '?'), 1);  // the question mark itself
  EXPECT_TRUE(platform::Gb18030ToUtf8(encoded) == all_characters);

  // Every one- and two-byte code and every four-byte code below U+10000
  // (one of them is U+FFFD itself, so only the way back can tell).
  std::string codes;
  for (int b = 0; b < 0x80; ++b) codes += static_cast<char>(b);
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      codes += static_cast<char>(lead);
      codes += static_cast<char>(trail);
    }
  }
  for (int index = 0; index < 39420; ++index) {
    codes += static_cast<char>(0x81 + index / 12600);
    codes += static_cast<char>(0x30 + index / 1260 % 10);
    codes += static_cast<char>(0x81 + index / 10 % 126);
    codes += static_cast<char>(0x30 + index % 10);
  }
  EXPECT_TRUE(platform::Utf8ToGb18030(platform::Gb18030ToUtf8(codes)) == codes);
  EXPECT_EQ(Hex(platform::Utf8ToGb18030(platform::Gb18030ToUtf8("\x80"))), "a2e3");
}

}  // namespace
