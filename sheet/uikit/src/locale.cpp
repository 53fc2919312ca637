/*
 * Keeps one process-wide LocaleInfo and converts it to zqbase::FormatSettings for the formatter.
 * It also supplies the current date-time as a serial number, which a test clock can replace.
 * Installed() builds the shared value from the default QLocale on first use. Install overwrites it
 * in place, and Current returns a reference to it. FromQLocale and the three fixed presets all
 * start from English month and day names and then overwrite what they set. Now uses a clock stored
 * by SetClockForTests when there is one, and reads local time otherwise.
 */
#include "uikit/locale.h"

#include <QDateTime>
#include <cmath>

namespace uikit {
namespace {

const std::array<std::string, 12> kEnglishLong = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
const std::array<std::string, 12> kEnglishShort = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const std::array<std::string, 7> kEnglishDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Function-local static, built once on the first call and then shared. Install assigns into this
// same object, so references already taken from Current see the new values.
LocaleInfo& Installed() {
  static LocaleInfo info = LocaleInfo::FromQLocale(QLocale());
  return info;
}

// Empty until SetClockForTests stores a function. Now tests it on every call, and passing an empty
// function restores the real clock.
std::function<double()>& Clock() {
  static std::function<double()> clock;
  return clock;
}

// FromQLocale overwrites every list here except english_month_names, which stays English in every
// LocaleInfo this file builds.
LocaleInfo EnglishBase() {
  LocaleInfo info;
  info.short_month_names = kEnglishShort;
  info.long_month_names = kEnglishLong;
  info.user_month_names = kEnglishLong;
  info.english_month_names = kEnglishLong;
  info.short_day_names = kEnglishDays;
  return info;
}

// Returns the first character that is ASCII, not a letter and not a quote. For example,
// "dd.MM.yyyy" gives '.' and "M/d/yy" gives '/'. Non-ASCII characters are skipped and the search
// goes on, and a format with no such character gives the fallback.
char FirstSeparator(const QString& format, char fallback) {
  for (QChar c : format) {
    if (!c.isLetter() && c != '\'' && c.unicode() < 128) return static_cast<char>(c.unicode());
  }
  return fallback;
}

}  // namespace

const LocaleInfo& LocaleInfo::Current() { return Installed(); }

void LocaleInfo::Install(const LocaleInfo& info) { Installed() = info; }

LocaleInfo LocaleInfo::FromQLocale(const QLocale& locale) {
  LocaleInfo info = EnglishBase();
  info.long_date_format = locale.dateFormat(QLocale::LongFormat).toStdString();
  info.short_date_format = locale.dateFormat(QLocale::ShortFormat).toStdString();
  info.long_time_format = locale.timeFormat(QLocale::LongFormat).toStdString();
  info.date_separator = FirstSeparator(locale.dateFormat(QLocale::ShortFormat), '/');
  info.time_separator = FirstSeparator(locale.timeFormat(QLocale::ShortFormat), ':');
  const QString point = locale.decimalPoint();
  // Only a single ASCII character fits in the char field; any other decimal point becomes '.'.
  info.decimal_separator = point.size() == 1 && point.at(0).unicode() < 128
                               ? static_cast<char>(point.at(0).unicode())
                               : '.';
  info.am = locale.amText().toStdString();
  info.pm = locale.pmText().toStdString();
  // Qt numbers Monday as 1 through Sunday as 7, so this gives 0 for Monday through 6 for Sunday.
  // The presets follow the same scale.
  info.first_day_of_week = static_cast<int>(locale.firstDayOfWeek()) - 1;
  // user_month_names come from the system locale, not from the argument, so they can differ from
  // long_month_names when another locale is passed in.
  const QLocale user = QLocale::system();
  for (int i = 0; i < 12; ++i) {
    info.short_month_names[i] = locale.monthName(i + 1, QLocale::ShortFormat).toStdString();
    info.long_month_names[i] = locale.monthName(i + 1, QLocale::LongFormat).toStdString();
    info.user_month_names[i] = user.monthName(i + 1, QLocale::LongFormat).toStdString();
  }
  for (int i = 0; i < 7; ++i) {
    // Index 0 is Sunday, as in kEnglishDays. Qt numbers Sunday 7, so i == 0 maps to 7 and 1 to 6
    // map straight to Monday through Saturday.
    info.short_day_names[i] = locale.dayName(i == 0 ? 7 : i, QLocale::ShortFormat).toStdString();
  }
  return info;
}

LocaleInfo LocaleInfo::DayMonthYear() {
  LocaleInfo info = EnglishBase();
  info.long_date_format = "dddd, d MMMM yyyy";
  info.short_date_format = "dd/MM/yyyy";
  info.long_time_format = "HH:mm:ss";
  info.first_day_of_week = 0;
  return info;
}

LocaleInfo LocaleInfo::MonthDayYear() {
  LocaleInfo info = EnglishBase();
  info.long_date_format = "MMMM d, yyyy";
  info.short_date_format = "M/d/yyyy";
  info.long_time_format = "h:mm:ss tt";
  info.first_day_of_week = 6;
  return info;
}

LocaleInfo LocaleInfo::YearMonthDay() {
  LocaleInfo info = EnglishBase();
  info.long_date_format = "yyyy MMMM d";
  info.short_date_format = "yyyy-MM-dd";
  info.long_time_format = "H:mm:ss";
  // The only preset that changes the date separator, so that it agrees with its short date format
  // "yyyy-MM-dd".
  info.date_separator = '-';
  info.first_day_of_week = 0;
  return info;
}

zqbase::FormatSettings LocaleInfo::ToFormatSettings() const {
  zqbase::FormatSettings fs;
  fs.decimal_separator = decimal_separator;
  // The thousand separator is whichever of '.' and ',' is not the decimal separator. A ',' decimal
  // gives '.', and any other decimal gives ','.
  fs.thousand_separator = decimal_separator == ',' ? '.' : ',';
  fs.date_separator = date_separator;
  fs.time_separator = time_separator;
  // Empty AM or PM text, which a locale can report, falls back to "AM" or "PM".
  fs.time_am = am.empty() ? "AM" : am;
  fs.time_pm = pm.empty() ? "PM" : pm;
  fs.short_month_names = short_month_names;
  fs.long_month_names = long_month_names;
  fs.short_day_names = short_day_names;
  // The formatter reads m after h as minutes, so the locale's formats keep
  // their letters; only the time letters differ in case.
  if (!short_date_format.empty()) fs.short_date_format = short_date_format;
  return fs;
}

// When a test clock is set, it alone decides the result. Otherwise the result is EncodeDate of the
// local date plus EncodeTime of the local time down to milliseconds.
double Now() {
  if (Clock()) return Clock()();
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return zqbase::EncodeDate(d.year(), d.month(), d.day()) +
         zqbase::EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

// std::floor removes the time-of-day part of Now, and it rounds toward minus infinity for negative
// serials.
double Today() { return std::floor(Now()); }

void SetClockForTests(std::function<double()> clock) { Clock() = std::move(clock); }

// Places the year in the 100-year window that starts 50 years before current_year. With
// current_year 2024, low is 1974 and the base is 1900. A two-digit 80 gives 1980, 30 gives 1930,
// which is below 1974 and becomes 2030, and 73 becomes 2073.
int ExpandTwoDigitYear(int two_digit_year, int current_year) {
  const int low = current_year - 50;
  int year = (low / 100) * 100 + two_digit_year;
  if (year < low) year += 100;
  return year;
}

}  // namespace uikit
