/*
 * Turns free-form date and time text into the numeric date values that zqbase encodes, using the
 * locale's long date and time formats to decide which field a bare number fills. Tokenizer splits
 * the upper-cased text into runs of letters and runs of digits. ParseDate and ParseTime each run a
 * fixed number of rounds: a round skips letter tokens (reading month names or AM/PM markers from
 * them) and then gives one digit run to the next field in an order string built by OrderLetters.
 * Empty text, an overflowing number or a value the encoder rejects gives 0.
 */
#include "jxctrls/dateparse.h"

#include <cctype>
#include <optional>

#include "zqbase/format.h"

namespace jxctrls {
namespace {

// kNone marks the end of the text; its token text is empty.
enum class TokenKind { kNone, kLetters, kDigits };

struct Token {
  TokenKind kind = TokenKind::kNone;
  QString text;
};

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Reads the upper-cased text token by token: runs of letters or of digits;
// everything else separates.
class Tokenizer {
 public:
  // Upper-casing here lets ParseTime compare markers against literal upper-case strings such as AM
  // and P.
  explicit Tokenizer(QString text) : text_(std::move(text).toUpper()) {}

  // Skips separators, then takes the longest run of the same class as the first character.
  // Example: "12-jan-24" yields 12, JAN, 24 and then kNone on every later call.
  Token Next() {
    while (pos_ < text_.size() && !text_[pos_].isLetter() && !IsDigit(text_[pos_])) ++pos_;
    Token token;
    if (pos_ >= text_.size()) return token;
    const bool digits = IsDigit(text_[pos_]);
    token.kind = digits ? TokenKind::kDigits : TokenKind::kLetters;
    const qsizetype start = pos_;
    while (pos_ < text_.size() && (digits ? IsDigit(text_[pos_]) : text_[pos_].isLetter())) ++pos_;
    token.text = text_.mid(start, pos_ - start);
    return token;
  }

 private:
  QString text_;
  qsizetype pos_ = 0;
};

// The value of a digit run; nothing when it does not fit an integer.
std::optional<int> ValueOf(const QString& digits) {
  bool ok = false;
  // toInt fails for runs beyond the int range, such as eleven nines.
  const int value = digits.toInt(&ok);
  if (!ok) return std::nullopt;
  return value;
}

bool SameText(const QString& token, const std::string& name) {
  // Empty names are skipped, so unset entries in the name tables match nothing; case is ignored.
  return !name.empty() && token.compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0;
}

// Returns the 1-based month whose short, long, user or English name equals the token, or 0; on a
// duplicate name the earlier month wins.
int MonthOf(const QString& token, const uikit::LocaleInfo& locale) {
  for (int i = 0; i < 12; ++i) {
    if (SameText(token, locale.short_month_names[i]) ||
        SameText(token, locale.long_month_names[i]) ||
        SameText(token, locale.user_month_names[i]) ||
        SameText(token, locale.english_month_names[i])) {
      return i + 1;
    }
  }
  return 0;
}

// Removes only the first occurrence, and does nothing when the letter is already gone.
void RemoveLetter(std::string& order, char letter) {
  const auto at = order.find(letter);
  if (at != std::string::npos) order.erase(at, 1);
}

}  // namespace

// Keeps, in order of first appearance and without repeats, the upper-cased characters of format
// that are in set. Example: "MMMM d, yyyy" with "DMY" gives "MDY".
std::string OrderLetters(std::string_view format, std::string_view set) {
  std::string order;
  for (char c : format) {
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (set.find(up) != std::string_view::npos && order.find(up) == std::string::npos) order += up;
  }
  return order;
}

double ParseDate(std::string_view text, const uikit::LocaleInfo& locale) {
  const QString trimmed =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  if (trimmed.isEmpty()) return 0;
  std::string order = OrderLetters(locale.long_date_format, "DMY");
  // Any field the text does not give keeps today's value.
  const zqbase::DateParts today = zqbase::DecodeDate(uikit::Today());
  int year = today.year, month = today.month, day = today.day;

  Tokenizer tokens(trimmed);
  // At most three digit runs are read and anything after them is ignored.
  for (int round = 0; round < 3; ++round) {
    Token token = tokens.Next();
    // Words that are not month names are skipped without effect.
    while (token.kind == TokenKind::kLetters) {
      if (const int m = MonthOf(token.text, locale)) {
        month = m;
        RemoveLetter(order, 'M');
      }
      token = tokens.Next();
    }
    // A round that reaches the end of the text, or comes after all three fields are taken, assigns
    // nothing.
    if (token.kind != TokenKind::kDigits || order.empty()) continue;
    const std::optional<int> n = ValueOf(token.text);
    if (!n) return 0;  // a number too large to be any part of a date
    // Four or more digits always mean the year. Example with order "DMY" and "2024 5 3": 2024 goes
    // to year, leaving "DM", so 5 becomes the day and 3 the month.
    char letter = *n >= 1000 ? 'Y' : order.front();
    // A value over 12 cannot be a month. Example with order "MDY" and "25 12": 25 goes to day,
    // leaving "MY", so 12 becomes the month.
    if (*n > 12 && letter != 'Y') letter = 'D';
    switch (letter) {
      case 'D':
        day = *n;
        break;
      case 'M':
        month = *n;
        break;
      default:
        year = *n;
        break;
    }
    RemoveLetter(order, letter);
  }

  // Two-digit years, and any year below 100, are expanded relative to the current year.
  if (year < 100) year = uikit::ExpandTwoDigitYear(year, today.year);
  try {
    return zqbase::EncodeDate(year, month, day);
  } catch (const std::exception&) {
    return 0;  // an impossible date
  }
}

// Unlike ParseDate, numbers fill the time fields strictly in format order, with no guessing by
// size.
double ParseTime(std::string_view text, const uikit::LocaleInfo& locale) {
  const QString trimmed =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
  if (trimmed.isEmpty()) return 0;
  // M and N both mean minutes. Example: "hh:mm:ss" gives "HMS", so "9 30 15" sets 9:30:15 and a
  // fourth number is skipped.
  std::string order = OrderLetters(locale.long_time_format, "HMNSZ");
  int hour = 0, minute = 0, second = 0, msec = 0;
  enum class Marker { kNone, kAm, kPm } marker = Marker::kNone;

  Tokenizer tokens(trimmed);
  for (int round = 0; round < 4; ++round) {
    Token token = tokens.Next();
    while (token.kind == TokenKind::kLetters) {
      // Only the first AM or PM marker found counts.
      if (marker == Marker::kNone) {
        // Tokens are already upper case, so the literals match any case the user typed.
        if (SameText(token.text, locale.am) || token.text == u"AM" || token.text == u"A") {
          marker = Marker::kAm;
        } else if (SameText(token.text, locale.pm) || token.text == u"PM" || token.text == u"P") {
          marker = Marker::kPm;
        }
      }
      token = tokens.Next();
    }
    if (token.kind != TokenKind::kDigits || order.empty()) continue;
    const std::optional<int> n = ValueOf(token.text);
    if (!n) return 0;  // a number too large to be any part of a time
    switch (order.front()) {
      case 'H':
        hour = *n;
        break;
      case 'M':
      case 'N':
        minute = *n;
        break;
      case 'S':
        second = *n;
        break;
      // Only Z reaches this case, because OrderLetters keeps only H, M, N, S and Z.
      default:
        msec = *n;
        break;
    }
    order.erase(0, 1);
  }

  // The 12-hour clock: 12 AM is midnight, 12 PM is noon.
  if (marker == Marker::kPm && hour >= 1 && hour <= 11) hour += 12;
  // Hours over 23 wrap on the next step, so 25 becomes 1.
  if (marker == Marker::kAm && hour == 12) hour = 0;
  hour %= 24;
  if (minute > 59) minute = 0;
  // Out-of-range minutes and seconds reset to 0 rather than carry over. The loop that follows
  // drops trailing millisecond digits, so 12345 becomes 1234 and then 123.
  if (second > 59) second = 0;
  while (msec > 999) msec /= 10;
  try {
    return zqbase::EncodeTime(hour, minute, second, msec);
  } catch (const std::exception&) {
    return 0;
  }
}

// Removes the first c and reports whether there was one.
bool DeleteChar(std::string& s, char c) {
  const auto at = s.find(c);
  if (at == std::string::npos) return false;
  s.erase(at, 1);
  return true;
}

bool DeleteChar(QString& s, QChar c) {
  const qsizetype at = s.indexOf(c);
  if (at < 0) return false;
  s.remove(at, 1);
  return true;
}

}  // namespace jxctrls
