// Dates and times: encoding, FormatDateTime and the date and time parsers.
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "zqbase/exceptions.h"
#include "zqbase/format.h"
#include "zqbase/text.h"

namespace zqbase {

namespace {

constexpr int64_t kMsecPerDay = 86400000;

// Null means the system clock; SetDateClock installs another, read by CurrentYear.
std::atomic<platform::Clock*> g_date_clock{nullptr};
// Days from 1 January of year 1 (proleptic Gregorian) to 30 December 1899.
constexpr int64_t kDateDelta = 693594;

// The first index is IsLeapYear's result converted to 0 or 1.
const int kDaysInMonth[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                 {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days since 1 January of year 1 (day 1) for a valid date.
int64_t DaysFromCivil(int year, int month, int day) {
  // Days before the year, leap days included, plus the months before, plus the day: 1 January of
  // year 1 gives 1, and 30 December 1899 gives 693594, which is kDateDelta.
  int64_t y = year - 1;
  int64_t days = y * 365 + y / 4 - y / 100 + y / 400;
  for (int m = 0; m < month - 1; ++m) days += kDaysInMonth[IsLeapYear(year)][m];
  return days + day;
}

// The whole days and the milliseconds of the day of a date-time; the time
// of a negative date-time counts forwards from its day, as the platform does.
void Split(double dt, int64_t& days, int64_t& msec) {
  double whole = std::trunc(dt);
  // The calendar spans fewer than 3 million days. A value far beyond it (a
  // corrupt or absurd cell value, infinity, NaN) only has to decode as out of
  // range: converting it to an integer would be undefined.
  constexpr double kFar = 1e9;
  // The negated test also catches NaN, which fails every comparison.
  if (!(std::fabs(whole) <= kFar)) {
    days = std::signbit(dt) ? -static_cast<int64_t>(kFar) : static_cast<int64_t>(kFar);
    msec = 0;
    return;
  }
  // The absolute fraction makes the time count forwards from its day for negative values: -1.25
  // gives day -1 and 21600000 ms, 06:00.
  double frac = std::fabs(dt - whole);
  days = static_cast<int64_t>(whole);
  msec = static_cast<int64_t>(std::llround(frac * static_cast<double>(kMsecPerDay)));
  // Rounding can reach a full day, as 0.99999999999 does; the time wraps to 0 and the day moves
  // one further from zero.
  if (msec >= kMsecPerDay) {
    msec -= kMsecPerDay;
    days += dt < 0 ? -1 : 1;
  }
}

}  // namespace

void SetDateClock(platform::Clock* clock) { g_date_clock = clock; }

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Date 0 is 30 December 1899, so 1 January 1900 encodes as 693596 - 693594 = 2.
double EncodeDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > kDaysInMonth[IsLeapYear(year)][month - 1]) {
    throw EConvertError("Invalid argument to date encode");
  }
  return static_cast<double>(DaysFromCivil(year, month, day) - kDateDelta);
}

double EncodeTime(int hour, int minute, int second, int msec) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
      msec > 999) {
    throw EConvertError("Invalid argument to time encode");
  }
  // The fraction of a day: 12:00 gives 43200000 / 86400000 = 0.5. The largest product, 86399999,
  // fits an int.
  return static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + msec) /
         static_cast<double>(kMsecPerDay);
}

DateParts DecodeDate(double date_time) {
  int64_t days, msec;
  Split(date_time, days, msec);
  int64_t n = days + kDateDelta;  // day 1 = 1 January of year 1
  // Dates outside years 1 to 9999 decode as all zero.
  if (n <= 0 || n > DaysFromCivil(9999, 12, 31)) return {0, 0, 0};
  // Civil from days (400-year cycles of 146097 days).
  int64_t d = n - 1;
  int64_t y = 1;
  y += 400 * (d / 146097);
  d %= 146097;
  // The last day of a 400-year cycle gives d / 36524 = 4; the clamp keeps it as day 36524 of the
  // fourth century.
  int64_t c = std::min<int64_t>(d / 36524, 3);
  y += 100 * c;
  d -= c * 36524;
  y += 4 * (d / 1461);
  d %= 1461;
  // In the same way the leap day closing a four-year cycle stays in its fourth year.
  int64_t one = std::min<int64_t>(d / 365, 3);
  y += one;
  d -= one * 365;
  int year = static_cast<int>(y);
  int month = 1;
  // Date 2 traces to d = 0 here in year 1900, so month 1 and day 1.
  while (d >= kDaysInMonth[IsLeapYear(year)][month - 1]) {
    d -= kDaysInMonth[IsLeapYear(year)][month - 1];
    ++month;
  }
  return {year, month, static_cast<int>(d) + 1};
}

TimeParts DecodeTime(double date_time) {
  int64_t days, msec;
  Split(date_time, days, msec);
  // msec is below 86400000 after Split, so it fits an int: 0.75 gives 64800000, 18:00:00.000.
  int m = static_cast<int>(msec);
  return {m / 3600000, m / 60000 % 60, m / 1000 % 60, m % 1000};
}

int DayOfWeek(double date_time) {
  int64_t days, msec;
  Split(date_time, days, msec);
  int64_t n = days + kDateDelta;  // day 1 was a Monday
  // Returns 1 for Sunday through 7 for Saturday: day 1 was a Monday and gives 2, date 0 gives 7.
  // Adding 7 before the second modulo keeps negative days in range.
  return static_cast<int>(((n % 7) + 7) % 7) + 1;
}

namespace {

std::string Pad(int v, size_t width) {
  std::string s = std::to_string(v);
  while (s.size() < width) s.insert(s.begin(), '0');
  return s;
}
std::string Pad2(int v) { return Pad(v, 2); }

bool StartsWithNoCase(std::string_view text, size_t pos, std::string_view word) {
  // The size check comes first, so substr never starts past the end.
  return text.size() >= pos + word.size() && SameText(text.substr(pos, word.size()), word);
}

// Whether an am/pm, a/p or ampm mark follows (outside quotes).
bool HasAmPm(std::string_view f, size_t from) {
  char quote = 0;
  for (size_t i = from; i < f.size(); ++i) {
    char ch = f[i];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if ((ch == 'a' || ch == 'A') &&
               (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") ||
                StartsWithNoCase(f, i, "ampm"))) {
      return true;
    }
  }
  return false;
}

class DateTimeFormatter {
 public:
  DateTimeFormatter(double dt, const FormatSettings& fs) : fs_(fs), dt_(dt) {
    date_ = DecodeDate(dt);
    time_ = DecodeTime(dt);
  }

  void Append(std::string_view f, int depth) {
    // The settings' formats are expanded through 'c', 't' and the long 'd' runs; stopping at depth
    // 3 ends formats that refer to one another.
    if (depth > 2) return;  // nested formats of the settings cannot loop
    size_t i = 0;
    char last_token = 0;
    while (i < f.size()) {
      // A run of one letter is one token, however long: its longest form once.
      char starter = f[i];
      char token = static_cast<char>(std::toupper(static_cast<unsigned char>(starter)));
      size_t count = 1;
      while (i + count < f.size() && f[i + count] == starter) ++count;
      if (token >= 'A' && token <= 'Z') {
        // Only letters update last_token, so in "hh:mm" the ':' leaves H in place and "mm" prints
        // minutes.
        if (token == 'M' && last_token == 'H') token = 'N';
        last_token = token;
      }
      switch (token) {
        case 'Y':
          // "y" or "yy" prints two digits, 2024 as "24"; three or more print four.
          out_ += count <= 2 ? Pad2(date_.year % 100) : Pad(date_.year, 4);
          i += count;
          break;
        case 'M':
          if (count == 1) {
            out_ += std::to_string(date_.month);
          } else if (count == 2) {
            out_ += Pad2(date_.month);
          } else if (count == 3) {
            out_ += MonthName(fs_.short_month_names);
          } else {
            out_ += MonthName(fs_.long_month_names);
          }
          i += count;
          break;
        case 'D':
          switch (std::min<size_t>(count, 6)) {
            case 1:
              out_ += std::to_string(date_.day);
              break;
            case 2:
              out_ += Pad2(date_.day);
              break;
            case 3:
              // DayOfWeek returns 1 for Sunday, so the name arrays start with Sunday.
              out_ += fs_.short_day_names[DayOfWeek(dt_) - 1];
              break;
            case 4:
              out_ += fs_.long_day_names[DayOfWeek(dt_) - 1];
              break;
            case 5:
              Append(fs_.short_date_format, depth + 1);
              break;
            default:
              Append(fs_.long_date_format, depth + 1);
              break;
          }
          i += count;
          break;
        case 'H': {
          int h = time_.hour;
          // Only a mark after the hour switches to 12 hours: 13 prints as 1 and 0 as 12.
          if (HasAmPm(f, i)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          out_ += count == 1 ? std::to_string(h) : Pad2(h);
          i += count;
          break;
        }
        case 'N':
          out_ += count == 1 ? std::to_string(time_.minute) : Pad2(time_.minute);
          i += count;
          break;
        case 'S':
          out_ += count == 1 ? std::to_string(time_.second) : Pad2(time_.second);
          i += count;
          break;
        case 'Z':
          // "zzz" pads to three digits; "z" and "zz" print the bare number.
          out_ += count >= 3 ? Pad(time_.msec, 3) : std::to_string(time_.msec);
          i += count;
          break;
        case 'T':
          Append(count == 1 ? fs_.short_time_format : fs_.long_time_format, depth + 1);
          i += count;
          break;
        case 'C':
          Append(fs_.short_date_format, depth + 1);
          // Milliseconds alone do not bring the time in.
          if (time_.hour || time_.minute || time_.second) {
            out_ += ' ';
            Append(fs_.long_time_format, depth + 1);
          }
          i += count;
          break;
        case 'A':
          if (StartsWithNoCase(f, i, "am/pm")) {
            out_ +=
                time_.hour >= 12 ? std::string(f.substr(i + 3, 2)) : std::string(f.substr(i, 2));
            i += 5;
          } else if (StartsWithNoCase(f, i, "a/p")) {
            out_ += time_.hour >= 12 ? f[i + 2] : f[i];
            i += 3;
          } else if (StartsWithNoCase(f, i, "ampm")) {
            out_ += time_.hour >= 12 ? fs_.time_pm : fs_.time_am;
            i += 4;
          } else {
            out_ += starter;
            i += 1;
          }
          break;
        case '/':
          out_ += fs_.date_separator;
          i += 1;
          break;
        case ':':
          out_ += fs_.time_separator;
          i += 1;
          break;
        case '"':
        case '\'': {
          size_t end = f.find(starter, i + 1);
          // An unclosed quote takes the rest of the format as literal text, and i then passes the
          // end, which ends the loop.
          if (end == std::string_view::npos) end = f.size();
          out_ += f.substr(i + 1, end - i - 1);
          i = end + 1;
          break;
        }
        default:
          // Only one character is consumed, so the rest of a run is copied on the next passes.
          out_ += starter;
          i += 1;
          break;
      }
    }
  }

  // Moves the text out: a second call returns what was left behind by the move.
  std::string Result() { return std::move(out_); }

 private:
  std::string MonthName(const std::array<std::string, 12>& names) const {
    // A date out of range decodes with month 0 and gets no name.
    return date_.month >= 1 && date_.month <= 12 ? names[date_.month - 1] : "";
  }

  const FormatSettings& fs_;
  double dt_;
  DateParts date_;
  TimeParts time_;
  std::string out_;
};

}  // namespace

std::string FormatDateTime(std::string_view format, double date_time, const FormatSettings& fs) {
  // A non-finite value formats as an empty string.
  if (!std::isfinite(date_time)) return "";
  DateTimeFormatter formatter(date_time, fs);
  formatter.Append(format.empty() ? std::string_view("c") : format, 0);
  return formatter.Result();
}

std::string DateToStr(double dt, const FormatSettings& fs) {
  return FormatDateTime("ddddd", dt, fs);
}
std::string TimeToStr(double dt, const FormatSettings& fs) { return FormatDateTime("tt", dt, fs); }
std::string DateTimeToStr(double dt, const FormatSettings& fs) {
  return FormatDateTime("c", dt, fs);
}

// Parsing

namespace {

// Only spaces and tabs are trimmed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads up to 4 digits; false when there is none.
bool ReadNumber(std::string_view s, size_t& i, int& value, int& digits) {
  value = 0;
  digits = 0;
  // At most nine digits are read, which keeps value within an int.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < 9) {
    value = value * 10 + (s[i] - '0');
    ++i;
    ++digits;
  }
  return digits > 0;
}

int CurrentYear() {
  platform::Clock* installed = g_date_clock.load();
  platform::Clock& clock = installed ? *installed : platform::SystemClock();
  const std::time_t now = static_cast<std::time_t>(clock.CalendarSeconds());
  std::tm local{};
  // The year 2000 stands in when the C library cannot convert the clock's time.
  if (localtime_r(&now, &local) == nullptr) return 2000;  // a clock beyond any calendar
  return local.tm_year + 1900;
}

// A year written with one or two digits, in the hundred years that end
// `window` years after the current one.
int ExpandTwoDigitYear(int year, int window) {
  // With the current year 2024 and window 50, first is 1974: 80 gives 1980, while 30 gives 1930,
  // then 2030 as it falls before 1974. Window 0 keeps every year in the current hundred.
  const int first = CurrentYear() - window;
  year += first / 100 * 100;
  if (window > 0 && year < first) year += 100;
  return year;
}

// Parses a date at s[i..]; advances i.
std::optional<double> ScanDate(std::string_view s, size_t& i, const FormatSettings& fs) {
  // The order of day, month and year from the short date format.
  std::string order;
  // The first D, M and Y met give the order: "dd/mm/yyyy" yields "DMY". A format lacking any of
  // the three falls back to "MDY".
  for (char ch : fs.short_date_format) {
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  if (order.size() != 3) order = "MDY";
  int n[3], digits[3];
  int count = 0;
  for (; count < 3; ++count) {
    if (count > 0) {
      // A missing separator after two numbers ends the date; a separator not followed by digits
      // fails the parse.
      if (i >= s.size() || s[i] != fs.date_separator) break;
      ++i;
    }
    if (!ReadNumber(s, i, n[count], digits[count])) return std::nullopt;
  }
  if (count < 2) return std::nullopt;
  int year, month, day, year_digits = 4;
  if (count == 2) {
    // Two numbers take the current year; year_digits stays 4, so it is not expanded.
    year = CurrentYear();
    // Day and month in the order they appear.
    bool month_first = order.find('M') < order.find('D');
    month = month_first ? n[0] : n[1];
    day = month_first ? n[1] : n[0];
  } else {
    int y = static_cast<int>(order.find('Y'));
    int m = static_cast<int>(order.find('M'));
    int d = static_cast<int>(order.find('D'));
    year = n[y];
    year_digits = digits[y];
    month = n[m];
    day = n[d];
  }
  if (year_digits <= 2) year = ExpandTwoDigitYear(year, fs.two_digit_year_century_window);
  try {
    return EncodeDate(year, month, day);
  } catch (const EConvertError&) {
    // Out-of-range parts such as 31 February fail the parse instead of throwing.
    return std::nullopt;
  }
}

// Skips an AM/PM mark (the settings' strings, or AM and PM; a lone letter is
// no mark); returns +1 for PM, -1 for AM, 0 for none.
int ScanAmPm(std::string_view s, size_t& i, const FormatSettings& fs) {
  while (i < s.size() && s[i] == ' ') ++i;
  // The settings' marks are tried before the plain ones; spaces before the mark are skipped even
  // when none is found.
  const std::pair<std::string_view, int> marks[] = {
      {fs.time_am, -1}, {fs.time_pm, 1}, {"AM", -1}, {"PM", 1}};
  for (const auto& [mark, kind] : marks) {
    if (!mark.empty() && StartsWithNoCase(s, i, mark)) {
      i += mark.size();
      return kind;
    }
  }
  return 0;
}

std::optional<double> ScanTime(std::string_view s, size_t& i, const FormatSettings& fs) {
  int ampm = ScanAmPm(s, i, fs);
  while (i < s.size() && s[i] == ' ') ++i;
  int parts[3] = {0, 0, 0};
  int msec = 0;
  int count = 0, digits = 0;
  // One number alone is accepted: "9" reads as 9:00.
  for (; count < 3; ++count) {
    if (count > 0) {
      if (i >= s.size() || s[i] != fs.time_separator) break;
      ++i;
    }
    if (!ReadNumber(s, i, parts[count], digits)) return std::nullopt;
  }
  if (count == 3 && i < s.size() && s[i] == fs.decimal_separator) {
    ++i;
    // The digits count milliseconds as written: ".5" is 5 and ".500" is 500.
    if (!ReadNumber(s, i, msec, digits) || digits > 3) return std::nullopt;
  }
  // A mark may come before or after the time, but only one is taken.
  if (ampm == 0) ampm = ScanAmPm(s, i, fs);
  int hour = parts[0];
  if (ampm != 0) {
    if (hour < 1 || hour > 12) return std::nullopt;
    // With a mark the hour must be 1 to 12: 12 AM becomes 0, 1 PM becomes 13, 12 PM stays 12.
    if (ampm < 0 && hour == 12) hour = 0;
    if (ampm > 0 && hour < 12) hour += 12;
  }
  try {
    return EncodeTime(hour, parts[1], parts[2], msec);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<double> TryStrToDate(std::string_view text, const FormatSettings& fs) {
  std::string_view s = Trim(text);
  size_t i = 0;
  auto date = ScanDate(s, i, fs);
  // The whole trimmed text must be the date.
  if (!date || i != s.size()) return std::nullopt;
  return date;
}

std::optional<double> TryStrToTime(std::string_view text, const FormatSettings& fs) {
  std::string_view s = Trim(text);
  size_t i = 0;
  auto time = ScanTime(s, i, fs);
  // Trailing spaces are allowed after the time; anything else fails.
  if (!time || Trim(s.substr(i)).size() != 0) return std::nullopt;
  return time;
}

std::optional<double> TryStrToDateTime(std::string_view text, const FormatSettings& fs) {
  std::string_view s = Trim(text);
  size_t i = 0;
  if (auto date = ScanDate(s, i, fs)) {
    if (i == s.size()) return date;
    if (s[i] == ' ') {
      auto time = ScanTime(s, i, fs);
      // For negative dates the time is subtracted, matching Split: date -1 with 06:00 gives -1.25.
      if (time && Trim(s.substr(i)).empty()) return *date < 0 ? *date - *time : *date + *time;
    }
  }
  // Reached also when a date is followed by something that is not a time, which then fails here.
  return TryStrToTime(s, fs);  // a time with no date
}

double StrToDate(std::string_view text, const FormatSettings& fs) {
  if (auto v = TryStrToDate(text, fs)) return *v;
  // Format puts the text into the message, so the error shows the rejected input.
  throw EConvertError(Format(messages::kInvalidDate, {text}));
}

double StrToTime(std::string_view text, const FormatSettings& fs) {
  if (auto v = TryStrToTime(text, fs)) return *v;
  throw EConvertError(Format(messages::kInvalidTime, {text}));
}

double StrToDateTime(std::string_view text, const FormatSettings& fs) {
  if (auto v = TryStrToDateTime(text, fs)) return *v;
  throw EConvertError(Format(messages::kInvalidDateTime, {text}));
}

}  // namespace zqbase
