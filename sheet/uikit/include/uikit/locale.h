// What the controls read from the user's locale, in the component library's
// shape: the long date and time formats (whose letter order decides how
// typed numbers are read), month and day names, AM/PM texts, separators and
// the first day of the week. Filled from QLocale in a program; tests install
// one of the fixed locales so results do not depend on the machine.
#pragma once

#include <QLocale>
#include <array>
#include <functional>
#include <string>

#include "zqbase/format.h"

namespace uikit {

struct LocaleInfo {
  std::string long_date_format;
  std::string short_date_format;
  std::string long_time_format;
  char date_separator = '/';
  char time_separator = ':';
  char decimal_separator = '.';
  std::string am = "AM";
  std::string pm = "PM";
  // 0 Monday .. 6 Sunday.
  int first_day_of_week = 6;
  std::array<std::string, 12> short_month_names;
  std::array<std::string, 12> long_month_names;
  // The month names of the user's default locale and of English.
  std::array<std::string, 12> user_month_names;
  std::array<std::string, 12> english_month_names;
  // Sunday first.
  std::array<std::string, 7> short_day_names;

  // The locale in force for the controls.
  static const LocaleInfo& Current();
  // Installs `info` as the current locale (programs at start, tests).
  static void Install(const LocaleInfo& info);
  static LocaleInfo FromQLocale(const QLocale& locale);

  // Fixed locales for tests: English names, numbers read day first (first
  // day of the week Monday), month first (Sunday) or year first (Monday).
  static LocaleInfo DayMonthYear();
  static LocaleInfo MonthDayYear();
  static LocaleInfo YearMonthDay();

  // The settings for the shared formatters (FormatFloat, FormatDateTime).
  zqbase::FormatSettings ToFormatSettings() const;
};

// The current date-time (days since 30 December 1899) and today's whole day.
// Tests fix the clock.
double Now();
double Today();
void SetClockForTests(std::function<double()> clock);  // empty: the real clock

// The year a two-digit year stands for: the one with those last two digits
// in the 100-year window from 50 years before `current_year` to 49 after.
int ExpandTwoDigitYear(int two_digit_year, int current_year);

}  // namespace uikit
