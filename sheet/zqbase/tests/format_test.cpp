#include "zqbase/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>

#include "platform/clock.h"
#include "zqbase/exceptions.h"

namespace zqbase {
namespace {

struct NumberCase {
  std::string_view format;
  double value;
  std::string_view expected;
};

// Every number format a cell offers (the part before "|"), against positive,
// negative, zero, tie, large and tiny values.
TEST(FormatFloat, BuiltInFormats) {
  const NumberCase cases[] = {
      {"0", 1234567.891, "1234568"},
      {"0", -1234567.891, "-1234568"},
      {"0", 0, "0"},
      {"0", 0.125, "0"},
      {"0", 2.5, "3"},
      {"0", -2.5, "-3"},
      {"0", 0.00001234, "0"},
      {"0", -0.4, "0"},
      {"0.00", 1234567.891, "1234567.89"},
      {"0.00", -1234567.891, "-1234567.89"},
      {"0.00", 0, "0.00"},
      {"0.00", 0.125, "0.13"},
      {"0.00", 2.5, "2.50"},
      {"0.00", -0.125, "-0.13"},
      {"0.00", 0.00001234, "0.00"},
      {"0.00", 1.005, "1.01"},
      {"#,##0", 1234567.891, "1,234,568"},
      {"#,##0", -1234567.891, "-1,234,568"},
      {"#,##0", 0, "0"},
      {"#,##0", 999.5, "1,000"},
      {"#,##0", 2.5, "3"},
      {"#,##0", 0.00001234, "0"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", -1234567.891, "-1,234,567.89"},
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", 0.125, "0.13"},
      {"#,##0.00", 2.5, "2.50"},
      {"#,##0.00", 0.00001234, "0.00"},
      // The percent formats reach FormatFloat without "%" and the value x 100.
      {"0.##", 12.34, "12.34"},
      {"0.##", 50, "50"},
      {"0.##", 0.5, "0.5"},
      {"0.##", -12.5, "-12.5"},
      {"0.##", 0, "0"},
      {"0.##", 0.125, "0.13"},
      {"0.##", 0.001234, "0"},
      {"0.##", 123456789.1, "123456789.1"},
      // As written "%" is a literal of its own.
      {"0.00%", 12.34, "12.34%"},
      {"0.##%", 0.5, "0.5%"},
      {"$# ##0", 1234567, "$1234 567"},
      {"$# ##0", 12, "$ 12"},
      {"$# ##0", 0, "$ 0"},
      {"$# ##0", -12, "-$ 12"},
      {"$# ##0", 1234.5, "$1 235"},
      {"$# ##0", 0.00001234, "$ 0"},
      {"$# ##0.00", 1234567.891, "$1234 567.89"},
      {"$# ##0.00", 0.125, "$ 0.13"},
      {"$# ##0.00", -2.5, "-$ 2.50"},
      {"$# ##0.00", 0, "$ 0.00"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
}

TEST(FormatFloat, SectionsLiteralsAndScientific) {
  const NumberCase cases[] = {
      {"0;(0);'zero'", 5, "5"},
      {"0;(0);'zero'", -5, "(5)"},
      {"0;(0);'zero'", 0, "zero"},
      {"0;(0);'zero'", 0.4, "zero"},            // shows as zero, so the zero section
      {"#,##0.00;;Nil", -1234.5, "-1,234.50"},  // empty negative section: the first, with "-"
      {"#,##0.00;;Nil", 0, "Nil"},
      {"0.0;-0.0", 0, "0.0"},  // no zero section: the first
      {"'Total: '0", 7, "Total: 7"},
      {"\"#\"0", 7, "#7"},
      {"#", 0, ""},
      {"00000", 42, "00042"},
      {"0.000", -0.0005, "-0.001"},
      {"0.00E+00", 1234.5, "1.23E+03"},
      {"0.00E+00", 0.000123, "1.23E-04"},
      {"0.00E+00", -0.000123, "-1.23E-04"},
      {"0.00E+00", 0, "0.00E+00"},
      {"0.0e-0", 1234.5, "1.2e3"},
      {"0.0e-0", 0.05, "5.0e-2"},
      {"", 2.5, "2.5"},
      {"", -1234567.891, "-1234567.891"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
}

TEST(FormatFloat, SeparatorsFollowTheSettings) {
  FormatSettings fs;
  fs.decimal_separator = ',';
  fs.thousand_separator = '.';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, fs), "1.234.567,89");
  EXPECT_EQ(FloatToStr(2.5, fs), "2,5");
}

TEST(FloatToStr, FifteenSignificantDigitsFixedOrScientific) {
  const std::pair<double, std::string_view> cases[] = {
      {0, "0"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {1234567.891, "1234567.891"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {-1.5e20, "-1.5E20"},
      {0.00001, "0.00001"},
      {0.00001234, "0.00001234"},
      {0.000001234, "1.234E-6"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(FloatToStr(value), expected) << value;
}

struct DateCase {
  std::string_view format;
  double value;
  std::string_view expected;
};

// Every date format a cell offers (the part before "|"), at 0, 1.5 and
// 45292.75 (1 January 2024, 18:00).
TEST(FormatDateTime, BuiltInFormats) {
  const DateCase cases[] = {
      {"DD/MM/YYYY", 0, "30/12/1899"},
      {"DD/MM/YYYY", 1.5, "31/12/1899"},
      {"DD/MM/YYYY", 45292.75, "01/01/2024"},
      {"DD/MM/YY", 0, "30/12/99"},
      {"DD/MM/YY", 1.5, "31/12/99"},
      {"DD/MM/YY", 45292.75, "01/01/24"},
      {"DD/MM", 0, "30/12"},
      {"DD/MM", 45292.75, "01/01"},
      {"MM/YYYY", 1.5, "12/1899"},
      {"MM/YYYY", 45292.75, "01/2024"},
      {"HH:MM:SS", 0, "00:00:00"},
      {"HH:MM:SS", 1.5, "12:00:00"},
      {"HH:MM:SS", 45292.75, "18:00:00"},
      {"h:nn am/pm", 0, "12:00 am"},
      {"h:nn am/pm", 1.5, "12:00 pm"},
      {"h:nn am/pm", 45292.75, "6:00 pm"},
      {"h:nn:ss am/pm", 0, "12:00:00 am"},
      {"h:nn:ss am/pm", 45292.75, "6:00:00 pm"},
      {"h:nn", 0, "0:00"},
      {"h:nn", 1.5, "12:00"},
      {"h:nn", 45292.75, "18:00"},
      {"h:nn:ss", 0, "0:00:00"},
      {"h:nn:ss", 45292.75, "18:00:00"},
      {"DD/MM/YYYY h:nn", 0, "30/12/1899 0:00"},
      {"DD/MM/YYYY h:nn", 1.5, "31/12/1899 12:00"},
      {"DD/MM/YYYY h:nn", 45292.75, "01/01/2024 18:00"},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
}

TEST(FormatDateTime, TokensAndDefaults) {
  const double t = 45292.75 + 1.234 / 86400;  // 18:00:01.234
  const DateCase cases[] = {
      {"", 0, "30/12/1899"},  // "c": midnight leaves the time out
      {"", 1.5, "31/12/1899 12:00:00"},
      {"c", 45292.75, "01/01/2024 18:00:00"},
      // The time shows unless its hours, minutes and seconds are all zero.
      {"c", 45000.00000578, "15/03/2023"},  // half a second
      {"c", -0.00000001, "30/12/1899"},
      {"", 45000 + 0.999 / 86400, "15/03/2023"},
      {"c", 45000 + 1.0 / 86400, "15/03/2023 00:00:01"},
      {"dddd d mmmm yyyy", 45292.75, "Monday 1 January 2024"},
      {"ddd mmm", 45292.75, "Mon Jan"},
      {"ddddd", 45292.75, "01/01/2024"},
      {"dddddd", 45292.75, "Monday, 1 January 2024"},
      {"t|tt", 45292.75, "18:00|18:00:00"},
      {"h AM/PM|h a/p|h A/P|h ampm", 45292.75, "6 PM|6 p|6 P|6 PM"},
      {"hh:mm m", 45292.75, "18:00 1"},  // minutes right after h, month after that
      {"s.z|ss.zzz", t, "1.234|01.234"},
      {"yyyy'年'mm'月'", 45292.75, "2024年01月"},
      {"\"d\"d", 45292.75, "d1"},
      {"dd/mm/yyyy hh:nn", -1.25, "29/12/1899 06:00"},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
  FormatSettings fs;
  fs.date_separator = '-';
  fs.time_separator = '.';
  EXPECT_EQ(FormatDateTime("dd/mm hh:nn", 45292.75, fs), "01-01 18.00");
}

TEST(FormatMaskText, InsertsLiteralsAndAppliesCase) {
  const std::tuple<std::string_view, std::string_view, std::string_view> cases[] = {
      // clang-format off
      {"!(999)000-0000;0;_", "5551234567", "(555)123-4567"},
      {"!(999)000-0000;0;_", "1234567", "(   )123-4567"},  // optional ones lead as blanks
      {"(999)000-0000;0;_", "5551234", "(555)123-4   "},
      {">LL-00;0", "ab12", "AB-12"},
      {"<LL<>L;0", "ABc", "abc"},
      {"00/00;1", "12/34", "12/34"},
      {"000-000;1", "12", "12 -   "},
      {"\\A000;0", "123", "A123"},
      {"00:00;0", "1230", "12:30"},
      {"CCC;0", "行高啊", "行高啊"},
      // clang-format on
  };
  for (const auto& [mask, value, expected] : cases) {
    EXPECT_EQ(FormatMaskText(mask, value), expected) << mask;
  }
}

TEST(Parsing, NumbersWithEitherDecimalSeparator) {
  EXPECT_EQ(StrToFloat("1.5"), 1.5);
  EXPECT_EQ(StrToFloat(" -2.5e3 "), -2500);
  EXPECT_EQ(StrToFloat("1."), 1);
  EXPECT_EQ(StrToFloat(".5"), 0.5);
  FormatSettings comma;
  comma.decimal_separator = ',';
  EXPECT_EQ(StrToFloat("1,5", comma), 1.5);
  EXPECT_FALSE(TryStrToFloat("1.5", comma));
  for (std::string_view bad : {"", "abc", "1.5E", "1,000", "--1", "1e999", "1 2"}) {
    EXPECT_FALSE(TryStrToFloat(bad)) << bad;
  }
  try {
    StrToFloat("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
  }
  EXPECT_EQ(StrToInt(" -12 "), -12);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
  EXPECT_THROW(StrToInt("2147483648"), EConvertError);
  EXPECT_THROW(StrToInt("1.5"), EConvertError);
}

TEST(Parsing, DatesTimesAndBoth) {
  EXPECT_EQ(StrToDateTime("01/01/2024 18:00"), 45292.75);
  EXPECT_EQ(StrToDateTime("01/01/2024"), 45292);
  EXPECT_EQ(StrToDate("31/12/99"), 36525);  // two-digit years below 50 are 20xx
  EXPECT_EQ(StrToDate("1/1/24"), 45292);
  EXPECT_DOUBLE_EQ(StrToTime("6:30 PM"), 18.5 / 24);
  EXPECT_EQ(StrToTime("12:00 AM"), 0);
  EXPECT_DOUBLE_EQ(StrToTime("18:00:01.5"), 64801.005 / 86400);  // milliseconds as written
  EXPECT_EQ(StrToFloat("1e-999"), 0);
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
  EXPECT_EQ(DecodeDate(36585).day, 29);
  EXPECT_EQ(DayOfWeek(45292), 2);  // Monday
  const std::string_view bad_dates[] = {"32/01/2024", "29/02/2023", "01/13/2024", "x", ""};
  for (std::string_view bad : bad_dates) EXPECT_FALSE(TryStrToDate(bad)) << bad;
  EXPECT_FALSE(TryStrToTime("25:00"));
  EXPECT_FALSE(TryStrToTime("13:00 PM"));
  EXPECT_FALSE(TryStrToDateTime("01/01/2024 25:00"));
  try {
    StrToDate("32/01/2024");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'32/01/2024' is not a valid date");
  }
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
}

TEST(Dates, ValuesFarOutsideTheCalendarDecodeAsNoDate) {
  for (double far : {1e300, -1e300, 1e10, HUGE_VAL, std::nan("")}) {
    DateParts d = DecodeDate(far);
    TimeParts t = DecodeTime(far);
    EXPECT_EQ(d.year + d.month + d.day + t.hour + t.minute + t.second + t.msec, 0) << far;
    EXPECT_GE(DayOfWeek(far), 1);
    EXPECT_LE(DayOfWeek(far), 7);
  }
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", -1e300), "00/00/0000 00:00");
  EXPECT_EQ(DecodeDate(2958465.5).year, 9999);  // 31 December 9999 still decodes
}

// Pictures a user may type that go beyond the regular shapes.
TEST(FormatFloat, IrregularPictures) {
  const NumberCase cases[] = {
      // Scientific without an integer placeholder: the mantissa starts at the point.
      {".00E+00", 12345.678, ".12E+05"},
      {".00E+00", -12345.678, "-.12E+05"},
      {".0E+0", 0.00456, ".5E-2"},
      {".00E+00", 0, ".00E+00"},
      {"#.0E+00", 12345.678, "1.2E+04"},
      // 18 integer digits or more: general form, whatever the section says.
      {"0", 1e18, "1E18"},
      {"#,##0.00", 1e17, "1E17"},
      {"0;(0)", -1e18, "-1E18"},
      {"0", 1e16, "10000000000000000"},
      {"0.00E+00", 1e18, "1.00E+18"},
      // A second point is not printed; a comma anywhere in the section,
      // after the point too, is not printed and groups the integer digits.
      {"0.0.0", 1234567.891, "1234567.89"},
      {"0.0,0", 1234567.891, "1,234,567.89"},
      {"0.0,0", 1234.5, "1,234.50"},
      {"0.00,", 1234.5, "1,234.50"},
      {"#,##0.0,0", 1234.5, "1,234.50"},
      {"0.0,0;(0.0,0)", -1234.5, "(1,234.50)"},
      {"0.0','0", 1234.5, "1234.5,0"},  // a quoted comma is a literal
      {"0.00.", 2.5, "2.50"},
      {"0.##.'x'", 2, "2x"},
      // An empty section shows the value in general form.
      {";neg", 5, "5"},
      {";neg", 1234567.891, "1234567.891"},
      {";neg", -5, "neg"},
      {";neg", 0, "0"},
      {";neg;zero", 0, "zero"},
      {";", -2.5, "-2.5"},
      {"0.0;", -2.5, "-2.5"},
  };
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatFloat(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
}

// A run of one token letter longer than its longest form is that form once.
TEST(FormatDateTime, OverLongTokensShowOnce) {
  const double t = 45292.75 + 1.234 / 86400;                         // 1 January 2024, 18:00:01.234
  const double early = 45292 + (7 * 3600 + 5 * 60 + 9.045) / 86400;  // 07:05:09.045
  const DateCase cases[] = {
      // clang-format off
      {"hhh", t, "18"},       {"hhhh:nnn:sssss", t, "18:00:01"},
      {"zzzz", t, "234"},     {"zzzz", early, "045"},
      {"z", early, "45"},     {"hhh:mmm", early, "07:05"},  // minutes after an hour token, once
      {"ttt", t, "18:00:01"}, {"cc", t, "01/01/2024 18:00:01"},
      {"yyyyy", t, "2024"},   {"hhh am/pm", t, "06 pm"},
      // clang-format on
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format << " " << c.value;
  }
}

// Seconds of the calendar at noon, 1 July of `year` (a mid-year instant, so
// no time zone moves it into another year).
int64_t MidYear(int year) {
  return static_cast<int64_t>((EncodeDate(year, 7, 1) - 25569) * 86400) + 43200;
}

// The date parsers take the current year from a clock a test can set.
class DateClockTest : public ::testing::Test {
 protected:
  void TearDown() override { SetDateClock(nullptr); }
  void SetYear(int year) {
    clock_.SetCalendarSeconds(MidYear(year));
    SetDateClock(&clock_);
  }
  platform::ManualClock clock_;
};

TEST_F(DateClockTest, TwoDigitYearsFallInTheSlidingWindow) {
  struct Case {
    int current_year;
    int window;
    std::string_view text;
    int year;
  };
  const Case cases[] = {
      // clang-format off
      {2026, 50, "1/1/76", 1976}, {2026, 50, "1/1/75", 2075}, {2026, 50, "1/1/00", 2000},
      {2026, 50, "1/1/99", 1999}, {2026, 50, "1/1/5", 2005},  {2080, 50, "1/1/30", 2030},
      {2080, 50, "1/1/29", 2129}, {2080, 50, "1/1/99", 2099}, {1990, 50, "1/1/40", 1940},
      {1990, 50, "1/1/39", 2039}, {2026, 10, "1/1/16", 2016}, {2026, 10, "1/1/15", 2115},
      {2026, 0, "1/1/99", 2099},  {2026, 0, "1/1/05", 2005},  {2026, 50, "1/1/0024", 24},
      // clang-format on
  };
  for (const Case& c : cases) {
    SetYear(c.current_year);
    FormatSettings fs;
    fs.two_digit_year_century_window = c.window;
    auto date = TryStrToDate(c.text, fs);
    ASSERT_TRUE(date) << c.text;
    EXPECT_EQ(DecodeDate(*date).year, c.year) << c.current_year << " " << c.window << " " << c.text;
  }
  // A date without a year is in the clock's year.
  SetYear(2031);
  EXPECT_EQ(StrToDate("5/6"), EncodeDate(2031, 6, 5));
  EXPECT_EQ(StrToDateTime("5/6 12:00"), EncodeDate(2031, 6, 5) + 0.5);
}

TEST(Parsing, TimeWithoutDateAndAmPmMarks) {
  const std::pair<std::string_view, double> times[] = {
      // clang-format off
      {"13:45", 13.75 / 24},   {" 13:45:30 ", (13 * 3600 + 45 * 60 + 30) / 86400.0},
      {"1:45 PM", 13.75 / 24}, {"1:45 pm", 13.75 / 24},
      {"PM 1:45", 13.75 / 24}, {"12:30 AM", 0.5 / 24},
      {"01/01/2024", 45292},   {"01/01/2024 1:45 PM", 45292 + 13.75 / 24},
      // clang-format on
  };
  for (const auto& [text, value] : times) {
    auto parsed = TryStrToDateTime(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_DOUBLE_EQ(*parsed, value) << text;
  }
  // A lone letter is no mark.
  for (std::string_view bad : {"6 P", "6P", "6 A", "P 6:00", "01/01/2024 6 P", "13:45 x"}) {
    EXPECT_FALSE(TryStrToDateTime(bad)) << bad;
    EXPECT_FALSE(TryStrToTime(bad)) << bad;
  }
  FormatSettings fs;
  fs.time_am = "\xe4\xb8\x8a\xe5\x8d\x88";  // the morning and afternoon marks of a locale
  fs.time_pm = "\xe4\xb8\x8b\xe5\x8d\x88";
  EXPECT_DOUBLE_EQ(*TryStrToDateTime("\xe4\xb8\x8b\xe5\x8d\x88 6:00", fs), 0.75);
  EXPECT_DOUBLE_EQ(*TryStrToTime("6:00 PM", fs), 0.75);
}

TEST(Rounding, HalfToEvenIntoThirtyTwoBits) {
  EXPECT_EQ(RoundToInt32(2.5), 2);
  EXPECT_EQ(RoundToInt32(3.5), 4);
  EXPECT_EQ(RoundToInt32(-2.5), -2);
  EXPECT_FALSE(RoundToInt32(3e9));
  EXPECT_FALSE(RoundToInt32(std::nan("")));
}

}  // namespace
}  // namespace zqbase
