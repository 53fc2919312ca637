#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace
