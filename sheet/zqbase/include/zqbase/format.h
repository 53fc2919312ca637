// Numbers, dates and edit masks as text, in both directions, following the
// component class library's rules:
//   - FormatFloat: sections "pos;neg;zero"; "0" and "#" digit placeholders,
//     the first integer placeholder takes the excess digits, literals stay
//     where they stand, "," anywhere in the section groups by three, "."
//     marks the decimals (no separator without decimal digits), E+/E-/e+/e-
//     scientific, quoted text literal, half away from zero on the decimal
//     expansion (15 significant digits), "-" before everything when there is
//     no negative section. A value that shows as zero in its section takes
//     the zero section when there is one, and never shows "-". An empty
//     format gives FloatToStr.
//   - FloatToStr: general format, 15 significant digits, fixed notation when
//     the value is at least 0.00001 and has at most 15 integer digits.
//   - FormatDateTime: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh
//     n nn s ss z zzz t tt am/pm a/p ampm / : and quoted text; "m" right after
//     an h token means minutes; am/pm and a/p switch to 12 hours and keep the
//     case written; "c" leaves the time out when its hours, minutes and
//     seconds are all zero; an empty pattern is "c".
//   - FormatMaskText: the edit-mask formatter (see below).
// Date-times are doubles: days since 30 December 1899, the fraction is the
// time of day.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {
class Clock;
}

namespace zqbase {

struct FormatSettings {
  char decimal_separator = '.';
  char thousand_separator = ',';
  char date_separator = '/';
  char time_separator = ':';
  std::string short_date_format = "dd/mm/yyyy";
  std::string long_date_format = "dddd, d mmmm yyyy";
  std::string short_time_format = "hh:nn";
  std::string long_time_format = "hh:nn:ss";
  std::string time_am = "AM";
  std::string time_pm = "PM";
  std::array<std::string, 12> short_month_names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> long_month_names = {"January",   "February", "March",    "April",
                                                  "May",       "June",     "July",     "August",
                                                  "September", "October",  "November", "December"};
  std::array<std::string, 7> short_day_names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> long_day_names = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
  // A two-digit year is read into the hundred years that end this many
  // years after the current one (with 50 in 2026: 1976 to 2075); 0 puts it
  // into the current century.
  int two_digit_year_century_window = 50;
};

// The process-wide settings (the values above until a program changes them).
FormatSettings& DefaultFormatSettings();

// The clock that tells the date parsers the current year (a date without a
// year, the two-digit year window). Null restores the system clock.
void SetDateClock(platform::Clock* clock);

// Dates.
bool IsLeapYear(int year);
// Raises EConvertError for an invalid date or time.
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int msec);
struct DateParts {
  int year, month, day;
};
struct TimeParts {
  int hour, minute, second, msec;
};
DateParts DecodeDate(double date_time);
TimeParts DecodeTime(double date_time);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(double date_time);

std::string FloatToStr(double value, const FormatSettings& fs = DefaultFormatSettings());
std::string FormatFloat(std::string_view format, double value,
                        const FormatSettings& fs = DefaultFormatSettings());
std::string FormatDateTime(std::string_view format, double date_time,
                           const FormatSettings& fs = DefaultFormatSettings());
std::string DateToStr(double date_time, const FormatSettings& fs = DefaultFormatSettings());
std::string TimeToStr(double date_time, const FormatSettings& fs = DefaultFormatSettings());
std::string DateTimeToStr(double date_time, const FormatSettings& fs = DefaultFormatSettings());

// The edit-mask formatter. The mask is "pattern[;save[;blank]]": "0" digit,
// "9" optional digit, "#" digit or sign, "L"/"l" letter, "A"/"a" letter or
// digit, "C"/"c" any character, ">" upper case from here, "<" lower case,
// "<>" no case change, "\" next character literal, ":" and "/" the time and
// date separators, "!" keep optional characters as leading blanks; other
// characters are literals. When the save field is "0" the value holds only
// the typed characters and the literals are inserted; otherwise the value
// holds the literals at their positions. Missing characters show as blanks.
std::string FormatMaskText(std::string_view mask, std::string_view value,
                           const FormatSettings& fs = DefaultFormatSettings());

// Parsing. The Str... forms raise EConvertError with the platform's texts;
// the TryStr... forms return nothing instead. Leading and trailing blanks are
// ignored.
std::optional<double> TryStrToFloat(std::string_view text,
                                    const FormatSettings& fs = DefaultFormatSettings());
double StrToFloat(std::string_view text, const FormatSettings& fs = DefaultFormatSettings());
std::optional<int32_t> TryStrToInt(std::string_view text);
int32_t StrToInt(std::string_view text);
// Dates follow the order of the short date format; a missing year is the
// current one; times are h[:n[:s[.z]]] with an optional AM/PM mark (the
// settings' strings or AM/PM, before or after the time; a lone A or P is no
// mark). StrToDateTime takes a date, a date and a time, or a time alone.
std::optional<double> TryStrToDate(std::string_view text,
                                   const FormatSettings& fs = DefaultFormatSettings());
std::optional<double> TryStrToTime(std::string_view text,
                                   const FormatSettings& fs = DefaultFormatSettings());
std::optional<double> TryStrToDateTime(std::string_view text,
                                       const FormatSettings& fs = DefaultFormatSettings());
double StrToDate(std::string_view text, const FormatSettings& fs = DefaultFormatSettings());
double StrToTime(std::string_view text, const FormatSettings& fs = DefaultFormatSettings());
double StrToDateTime(std::string_view text, const FormatSettings& fs = DefaultFormatSettings());

// Rounds half to even, as the platform's Round does; nothing when out of the
// 32-bit range or not a number.
std::optional<int32_t> RoundToInt32(double value);

}  // namespace zqbase
