/*
 * Checks how ParseDate and ParseTime turn typed text into encoded dates and times under locale
 * presets, with the test clock at 15 June 2004 supplying any missing parts. It also covers month
 * names from both the user's locale and English, and the twelve-hour clock. Finally it covers the
 * helpers OrderLetters and DeleteChar.
 */
#include <gtest/gtest.h>

#include "jxctrls/dateparse.h"
#include "zqbase/format.h"

namespace {

using uikit::LocaleInfo;
using zqbase::EncodeDate;
using zqbase::EncodeTime;

// The test clock shows 15 June 2004.
TEST(DateTextParsing, DatesFollowTheLocaleOrder) {
  // `expected` is an EncodeDate value, and 0 means the text gives no date.
  struct Case {
    const char* locale;
    const char* text;
    double expected;
  };
  const LocaleInfo dmy = LocaleInfo::DayMonthYear();
  const LocaleInfo mdy = LocaleInfo::MonthDayYear();
  const LocaleInfo ymd = LocaleInfo::YearMonthDay();
  // Where a field cannot be read, it comes from today. "4/13/2004" in day-month-year order keeps
  // 13 as the day and takes June. "12" in month-day-year order is December 15th. "5 Mar 2004" in
  // year-first order gives the 15th. Two-digit years map into 1954..2053. Blank text, impossible
  // dates, overflowing numbers and year 10000 give 0.
  const Case cases[] = {
      {"dmy", "3/4/2004", EncodeDate(2004, 4, 3)},
      {"dmy", "13/4/2004", EncodeDate(2004, 4, 13)},
      {"dmy", "4/13/2004", EncodeDate(2004, 6, 13)},  // 13 is the day again; month stays
      {"mdy", "3/4/2004", EncodeDate(2004, 3, 4)},
      {"mdy", "13/4/2004", EncodeDate(2004, 4, 13)},
      {"ymd", "2004-03-04", EncodeDate(2004, 3, 4)},
      {"ymd", "5 4 3", EncodeDate(2005, 4, 3)},
      {"dmy", "2004 MARCH 5", EncodeDate(2004, 3, 5)},
      {"mdy", "2004 march 5", EncodeDate(2004, 3, 5)},
      {"ymd", "5 Mar 2004", EncodeDate(2004, 3, 15)},  // 5 is taken as the year first
      {"dmy", "12", EncodeDate(2004, 6, 12)},
      {"mdy", "12", EncodeDate(2004, 12, 15)},
      {"dmy", "1.2.99", EncodeDate(1999, 2, 1)},  // two-digit years: 1954..2053
      {"dmy", "1.2.53", EncodeDate(2053, 2, 1)},
      {"dmy", "  ", 0},
      {"dmy", "", 0},
      {"dmy", "31/2/2004", 0},
      {"dmy", "hello", EncodeDate(2004, 6, 15)},  // no numbers: today
      {"dmy", "99999999999999999999/1/2004", 0},  // too large: no date
      {"dmy", "1/1/10000", 0},
  };
  for (const auto& c : cases) {
    // Any key other than "dmy" or "mdy" selects the year-first preset.
    const LocaleInfo& l = std::string(c.locale) == "dmy"   ? dmy
                          : std::string(c.locale) == "mdy" ? mdy
                                                           : ymd;
    // The streamed locale key and text name the failing case.
    EXPECT_EQ(jxctrls::ParseDate(c.text, l), c.expected) << c.locale << " " << c.text;
  }
}

// Only January's short and long names and February's user name are replaced. The checks show that
// matching ignores case and that English names such as March still parse.
TEST(DateTextParsing, MonthNamesOfTheUserLocaleAndEnglishBothWork) {
  LocaleInfo l = LocaleInfo::DayMonthYear();
  l.short_month_names[0] = "jan.";
  l.long_month_names[0] = "janvier";
  l.user_month_names[1] = "Februar";
  EXPECT_EQ(jxctrls::ParseDate("1 JANVIER 2004", l), EncodeDate(2004, 1, 1));
  EXPECT_EQ(jxctrls::ParseDate("1 februar 2004", l), EncodeDate(2004, 2, 1));
  EXPECT_EQ(jxctrls::ParseDate("1 March 2004", l), EncodeDate(2004, 3, 1));
}

// 12 PM stays 12 and 12 AM becomes 0, and a single "a" or "p" is enough. Minutes or seconds out of
// range become 0 rather than failing, an hour of 25 wraps to 1, and a fourth field is dropped when
// the format has no milliseconds.
TEST(DateTextParsing, TimesAndTheTwelveHourClock) {
  struct Case {
    const char* text;
    double expected;
  };
  const LocaleInfo us = LocaleInfo::MonthDayYear();
  const Case cases[] = {
      {"1:30 PM", EncodeTime(13, 30, 0, 0)},
      {"12:30 PM", EncodeTime(12, 30, 0, 0)},  // noon, not half past midnight
      {"12:30 AM", EncodeTime(0, 30, 0, 0)},
      {"12:30 a", EncodeTime(0, 30, 0, 0)},
      {"11 p", EncodeTime(23, 0, 0, 0)},
      {"7", EncodeTime(7, 0, 0, 0)},
      {"10:75", EncodeTime(10, 0, 0, 0)},
      {"10:20:61", EncodeTime(10, 20, 0, 0)},
      {"25:10", EncodeTime(1, 10, 0, 0)},
      {"1:2:3:4", EncodeTime(1, 2, 3, 0)},  // no milliseconds in the format
      {"", 0},
      {"   ", 0},
      {"99999999999:10", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(jxctrls::ParseTime(c.text, us), c.expected) << c.text;

  LocaleInfo with_ms = LocaleInfo::DayMonthYear();
  // With "zzz" in the long time format, the milliseconds are read, and "1234" is cut to 123.
  with_ms.long_time_format = "hh:nn:ss.zzz";
  EXPECT_EQ(jxctrls::ParseTime("23:59:59.1234", with_ms), EncodeTime(23, 59, 59, 123));
}

TEST(DateTextParsing, OrderLettersAndDeleteChar) {
  // Each allowed letter is reported once, in the order it first appears in the format and
  // regardless of case. Quoted text is skipped, and a letter the format lacks (M in a time format)
  // is left out.
  EXPECT_EQ(jxctrls::OrderLetters("dddd, MMMM dd, yyyy", "DMY"), "DMY");
  EXPECT_EQ(jxctrls::OrderLetters("yyyy'-'MM'-'dd", "DMY"), "YMD");
  EXPECT_EQ(jxctrls::OrderLetters("h:nn:ss.zzz", "HMNSZ"), "HNSZ");
  // Only the first occurrence is removed. The result tells whether the character was found, for
  // both std::string and QString.
  std::string s = "a%b%";
  EXPECT_TRUE(jxctrls::DeleteChar(s, '%'));
  EXPECT_EQ(s, "ab%");
  EXPECT_FALSE(jxctrls::DeleteChar(s, 'x'));
  QString q = "x.y";
  EXPECT_TRUE(jxctrls::DeleteChar(q, u'.'));
  EXPECT_EQ(q, "xy");
}

}  // namespace
