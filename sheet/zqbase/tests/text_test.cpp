/*
 * Tests the text helpers: printf-style Format over typed FormatArg values and the conversions it
 * refuses, the GBK code-page round trip, ASCII-only case folding and comparison, and StringList
 * sorting, duplicate handling and line splitting.
 */
#include "zqbase/text.h"

#include <gtest/gtest.h>

#include "testing/gbk.h"
#include "zqbase/exceptions.h"

namespace zqbase {
namespace {

using testing_support::Gbk;
using testing_support::Hex;

TEST(Format, SubstitutesTextAndNumbers) {
  struct Case {
    std::string_view pattern;
    std::initializer_list<FormatArg> args;
    std::string expected;
  };
  // %5d pads on the left to width 5, %-5d pads on the right, %.3d zero-fills to three digits, %x
  // prints upper-case hex, and %.2s cuts the text to two characters.
  const Case cases[] = {
      {"Cannot paste \"%s\" component class!",
       {std::string_view("TFoo")},
       "Cannot paste \"TFoo\" component class!"},
      {"List index out of bounds (%d)", {int64_t{-3}}, "List index out of bounds (-3)"},
      {"%5d|%-5d|%.3d", {int64_t{42}, int64_t{42}, int64_t{7}}, "   42|42   |007"},
      {"%x %u %%", {int64_t{255}, int64_t{4000000000}}, "FF 4000000000 %"},
      {"[%.2s]", {std::string_view("abcdef")}, "[ab]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.pattern, c.args), c.expected) << c.pattern;
}

TEST(Format, RejectsMissingOrMismatchedArguments) {
  // EConvertError is raised when arguments run out, when a number meets %s or text meets %d, for
  // an unknown conversion letter, and for a lone % at the end.
  EXPECT_THROW(Format("%d"), EConvertError);
  EXPECT_THROW(Format("%d", {std::string_view("x")}), EConvertError);
  EXPECT_THROW(Format("%s", {int64_t{1}}), EConvertError);
  EXPECT_THROW(Format("%q", {int64_t{1}}), EConvertError);
  EXPECT_THROW(Format("50%"), EConvertError);
}

TEST(CodePage, GbkTextIsUnchangedAndNothingIsLost) {
  // GBK bytes load unchanged.
  EXPECT_EQ(FromCodePage(Gbk("行高 Arial")), "行高 Arial");
  EXPECT_EQ(ToCodePage("行高"), Gbk("行高"));
  // A character GBK cannot hold survives the round trip (four-byte form).
  std::string emoji = "\xF0\x9F\x98\x80";
  std::string bytes = ToCodePage(emoji);
  // The four-byte input stays four bytes, so it is carried through as it is and not replaced by a
  // fallback character.
  EXPECT_EQ(bytes.size(), 4u);
  EXPECT_EQ(FromCodePage(bytes), emoji);
  // Invalid input is replaced, never dropped silently.
  EXPECT_EQ(FromCodePage("\xFF"), "\xEF\xBF\xBD");
  EXPECT_EQ(ToCodePage("a\xC3"), "a?");
}

TEST(Text, CaseFoldingTouchesOnlyAsciiLetters) {
  EXPECT_EQ(UpperCase("string(12) é"), "STRING(12) é");
  EXPECT_EQ(LowerCase("Target.TXT"), "target.txt");
  EXPECT_TRUE(SameText("DateTime", "DATETIME"));
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("abcd", "ABC"), 0);
}

TEST(StringList, SortedCaseInsensitiveWithDuplicateError) {
  StringList list;
  list.SetSorted(true);
  list.SetDuplicates(Duplicates::kError);
  list.Add("STRING", 1);
  list.Add("boolean", 2);
  list.Add("Integer", 3);
  EXPECT_EQ(list[0], "boolean");
  EXPECT_EQ(list[2], "STRING");
  EXPECT_EQ(list.IndexOf("string"), 2);
  EXPECT_EQ(std::any_cast<int>(list.Objects(list.IndexOf("INTEGER"))), 3);
  try {
    // String differs from STRING only by case, so under kError it counts as a duplicate.
    list.Add("String");
    FAIL();
  } catch (const EStringListError& e) {
    EXPECT_STREQ(e.what(), "String list does not allow duplicates");
  }
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.Strings(3), EStringListError);
  EXPECT_EQ(list.IndexOf("nothing"), -1);
}

TEST(StringList, TextJoinsWithCrLfAfterEachLineAndSplitsAnyBreak) {
  StringList list;
  // CRLF, LF and a lone CR each end a line, and the trailing CRLF does not add an empty fifth
  // line.
  list.SetText("a\r\nb\nc\rd\r\n");
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n");
  list.SetText("");
  EXPECT_EQ(list.Count(), 0);
  list.SetText("\r\n\r\nx");
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], "");
}

}  // namespace
}  // namespace zqbase
