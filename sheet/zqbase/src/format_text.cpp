// Number parsing and the edit-mask formatter.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "zqbase/exceptions.h"
#include "zqbase/format.h"
#include "zqbase/text.h"

namespace zqbase {

namespace {

// Strips only spaces and tabs from both ends. Other whitespace, such as a newline, stays and makes
// the parsers below reject the text.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The decimal exponent of the first significant digit of a plain number
// ("[-]digits[.digits][e[+-]digits]"): positive for large values.
int64_t DecimalMagnitude(std::string_view plain) {
  size_t point = plain.find('.');
  size_t e = plain.find('e');
  std::string_view mantissa = plain.substr(0, e);
  if (point == std::string_view::npos || point > mantissa.size()) point = mantissa.size();
  size_t first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return 0;
  // The result is the power of ten for the form 0.d x 10^m. For "123.4", point=3 and first=0 give
  // 3. For "0.005", first=4 and point=1 give -(3)+1 = -2, since 0.005 = 0.5 x 10^-2.
  int64_t magnitude = first < point ? static_cast<int64_t>(point - first)
                                    : -static_cast<int64_t>(first - point) + 1;
  if (e != std::string_view::npos) {
    std::string_view exp = plain.substr(e + 1);
    bool negative = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.remove_prefix(1);
    int64_t value = 0;
    // Capped at 100000 so a long run of exponent digits cannot overflow int64; only the sign
    // matters to the caller.
    for (char ch : exp) value = std::min<int64_t>(value * 10 + (ch - '0'), 100000);
    magnitude += negative ? -value : value;
  }
  return magnitude;
}

}  // namespace

// Accepts an optional sign, digits around the settings' decimal separator with at least one digit
// in all, and an optional exponent. It rebuilds the text with "." because std::from_chars reads
// only that. Thousand separators are not accepted.
std::optional<double> TryStrToFloat(std::string_view text, const FormatSettings& fs) {
  std::string_view s = TrimBlanks(text);
  std::string plain;  // the number with "." as its decimal point
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
  int digits = 0;
  while (i < s.size() && IsDigit(s[i])) {
    plain += s[i++];
    ++digits;
  }
  // With a "," separator, "1.5" stops at the "." and is rejected by the end-of-text check below.
  if (i < s.size() && s[i] == fs.decimal_separator) {
    plain += '.';
    ++i;
    while (i < s.size() && IsDigit(s[i])) {
      plain += s[i++];
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    plain += 'e';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) plain += s[i++];
    int exp_digits = 0;
    while (i < s.size() && IsDigit(s[i])) {
      plain += s[i++];
      ++exp_digits;
    }
    // An exponent marker needs digits after it: "1e" and "1e+" fail.
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  const char* begin = plain.data();
  // std::from_chars does not take a leading "+", so it is skipped here.
  if (*begin == '+') ++begin;
  double value = 0;
  auto [end, ec] = std::from_chars(begin, plain.data() + plain.size(), value);
  // from_chars reports range errors for both overflow and underflow, and the magnitude tells them
  // apart. Only underflow becomes zero, and it is a positive zero even for "-1e-400".
  if (ec == std::errc::result_out_of_range && end == plain.data() + plain.size() &&
      DecimalMagnitude(plain) < 0) {
    return 0.0;  // too small for a double: zero, as the platform reads it
  }
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

double StrToFloat(std::string_view text, const FormatSettings& fs) {
  if (auto v = TryStrToFloat(text, fs)) return *v;
  throw EConvertError(Format(messages::kInvalidFloat, {text}));
}

// Decimal, or hex after "$" or "0x", with an optional sign in front. Blanks are trimmed first.
std::optional<int32_t> TryStrToInt(std::string_view text) {
  std::string_view s = TrimBlanks(text);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  uint64_t value = 0;
  // Parsing into an unsigned type means a second sign such as "--5" fails here.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  // An unsigned hex value up to 0xFFFFFFFF wraps into int32, so "$FFFFFFFF" gives -1. Negative hex
  // goes through the decimal range check instead.
  if (base == 16 && !negative && value <= 0xFFFFFFFFu) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));  // hex may use the sign bit
  }
  if (negative ? value > 2147483648u : value > 2147483647u) return std::nullopt;
  // Negating in int64 lets 2147483648 become INT32_MIN without overflow.
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(value))
                  : static_cast<int32_t>(value);
}

int32_t StrToInt(std::string_view text) {
  if (auto v = TryStrToInt(text)) return *v;
  throw EConvertError(Format(messages::kInvalidInteger, {text}));
}

// The edit-mask formatter.

namespace {

// UTF-8 text split into characters.
std::vector<std::string> Characters(std::string_view text) {
  std::vector<std::string> chars;
  // Length comes from the lead byte alone, and continuation bytes are not checked. A stray
  // continuation byte counts as one character, and a sequence cut off at the end is clipped.
  for (size_t i = 0; i < text.size();) {
    size_t len = 1;
    unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead >= 0xF0)
      len = 4;
    else if (lead >= 0xE0)
      len = 3;
    else if (lead >= 0xC0)
      len = 2;
    len = std::min(len, text.size() - i);
    chars.emplace_back(text.substr(i, len));
    i += len;
  }
  return chars;
}

enum class CaseMode { kNone, kUpper, kLower };

// One output slot: either an input position filled from the value or a fixed literal.
struct MaskPosition {
  bool input = false;
  std::string literal;  // for literal positions
  CaseMode case_mode = CaseMode::kNone;
};

struct ParsedMask {
  std::vector<MaskPosition> positions;
  // Default true: a mask with no trailing fields expects the literals to be present in the value.
  bool save_literals = true;
  bool leading_blanks = false;
};

ParsedMask ParseMask(std::string_view mask, const FormatSettings& fs) {
  ParsedMask parsed;
  // The fields after the pattern: ";save;blank" (the last two ";" fields).
  std::string_view pattern = mask;
  size_t last = mask.rfind(';');
  // Only an unescaped ";" after the first character starts the trailing fields, and the escape
  // check looks one character back. With two fields, as in "!999;0;_", the save flag is the field
  // between them ("0", so false). With one field, as in "999;0", it is the text after the ";". Any
  // text other than "0", including an empty one, keeps the literals.
  if (last != std::string_view::npos && last > 0 && (last == 0 || mask[last - 1] != '\\')) {
    size_t prev = mask.rfind(';', last - 1);
    if (prev != std::string_view::npos && (prev == 0 || mask[prev - 1] != '\\')) {
      parsed.save_literals = mask.substr(prev + 1, last - prev - 1) != "0";
      pattern = mask.substr(0, prev);
    } else {
      parsed.save_literals = mask.substr(last + 1) != "0";
      pattern = mask.substr(0, last);
    }
  }
  std::vector<std::string> chars = Characters(pattern);
  CaseMode mode = CaseMode::kNone;
  for (size_t i = 0; i < chars.size(); ++i) {
    const std::string& c = chars[i];
    // "!" adds no position; it only right-aligns input when literals are not saved.
    if (c == "!") {
      parsed.leading_blanks = true;
    } else if (c == ">") {
      mode = CaseMode::kUpper;
    } else if (c == "<") {
      if (i + 1 < chars.size() && chars[i + 1] == ">") {
        mode = CaseMode::kNone;
        ++i;
      } else {
        mode = CaseMode::kLower;
      }
    } else if (c == "\\") {
      // A trailing "\" with nothing after it adds nothing.
      if (i + 1 < chars.size()) parsed.positions.push_back({false, chars[++i], mode});
    } else if (c.size() == 1 &&
               std::string_view("LlAaCc09#").find(c[0]) != std::string_view::npos) {
      parsed.positions.push_back({true, "", mode});
    } else if (c == ":") {
      // ":" and "/" become the settings' time and date separators, not the characters themselves.
      parsed.positions.push_back({false, std::string(1, fs.time_separator), mode});
    } else if (c == "/") {
      parsed.positions.push_back({false, std::string(1, fs.date_separator), mode});
    } else {
      parsed.positions.push_back({false, c, mode});
    }
  }
  return parsed;
}

std::string ApplyCase(const std::string& c, CaseMode mode) {
  if (mode == CaseMode::kUpper) return UpperCase(c);
  if (mode == CaseMode::kLower) return LowerCase(c);
  return c;
}

}  // namespace

std::string FormatMaskText(std::string_view mask, std::string_view value,
                           const FormatSettings& fs) {
  ParsedMask parsed = ParseMask(mask, fs);
  std::vector<std::string> chars = Characters(value);
  const auto& positions = parsed.positions;
  std::vector<std::string> out(positions.size());

  // Value character p fills position p, so the value's characters at literal positions are
  // ignored. Missing input becomes a blank and extra characters are dropped. For example, mask
  // "(999)" with value "(12" gives "(12 )".
  if (parsed.save_literals) {
    // The value holds the literals at their positions.
    for (size_t p = 0; p < positions.size(); ++p) {
      if (!positions[p].input) {
        out[p] = positions[p].literal;
      } else {
        out[p] =
            p < chars.size() ? ApplyCase(chars[p], positions[p].case_mode) : std::string(1, ' ');
      }
    }
  } else {
    // The value holds only the typed characters: fill the input positions
    // from the left, or from the right when optional ones lead.
    std::vector<size_t> inputs;
    for (size_t p = 0; p < positions.size(); ++p) {
      if (positions[p].input) {
        inputs.push_back(p);
      } else {
        out[p] = positions[p].literal;
      }
    }
    // Typed characters beyond the number of input positions are dropped. With "!", the input is
    // right-aligned: three inputs and value "12" give offset 1, so the output is " 12" rather than
    // "12 ".
    size_t n = std::min(chars.size(), inputs.size());
    size_t offset = parsed.leading_blanks ? inputs.size() - n : 0;
    for (size_t k = 0; k < inputs.size(); ++k) out[inputs[k]].assign(1, ' ');
    for (size_t k = 0; k < n; ++k) {
      size_t p = inputs[offset + k];
      out[p] = ApplyCase(chars[k], positions[p].case_mode);
    }
  }
  std::string result;
  for (const std::string& piece : out) result += piece;
  return result;
}

}  // namespace zqbase
