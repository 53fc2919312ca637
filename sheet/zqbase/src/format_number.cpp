// FloatToStr and FormatFloat.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "zqbase/format.h"

namespace zqbase {

FormatSettings& DefaultFormatSettings() {
  static FormatSettings settings;
  return settings;
}

namespace {

// A finite value as 0.d1d2d3... x 10^exponent, 15 significant digits at
// most, no trailing zeros; zero has no digits.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool IsZero() const { return digits.empty(); }
};

Decimal ToDecimal(double value) {
  Decimal d;
  d.negative = std::signbit(value) && value != 0;
  if (value == 0) return d;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  // "d.dddddddddddddde+XX"
  std::string text(buffer);
  size_t e = text.find('e');
  d.digits = text.substr(0, 1) + text.substr(2, e - 2);
  d.exponent = std::stoi(text.substr(e + 1)) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps `keep` significant digits, rounding half away from zero.
void RoundDigits(Decimal& d, int keep) {
  if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  bool up = d.digits[keep] >= '5';
  d.digits.resize(keep);
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
    if (i >= 0) {
      ++d.digits[i];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Rounds to `decimals` places after the decimal point.
void RoundDecimals(Decimal& d, int decimals) { RoundDigits(d, d.exponent + decimals); }

char DigitAt(const Decimal& d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[index] : '0';
}

// From this many integer digits on a picture format gives up for the
// general form.
constexpr int kMaxFixedDigits = 18;

std::string SpecialText(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// One section of a picture format, scanned.
struct Section {
  std::string_view text;
  int int_placeholders = 0;
  int first_int_zero = -1;  // index among the integer placeholders
  int decimals = 0;
  int last_decimal_zero = -1;  // index among the decimal placeholders
  bool grouping = false;
  bool scientific = false;
  int exponent_digits = 0;
};

// Splits at ";" outside quotes.
std::vector<std::string_view> SplitSections(std::string_view format) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    char ch = format[i];
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'') {
      quote = ch;
    } else if (ch == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
      if (sections.size() == 2) break;  // a third section runs to the end
    }
  }
  sections.push_back(format.substr(start));
  if (sections.size() == 3) {
    // The third section stops at a further ";".
    std::string_view& last = sections[2];
    char q = 0;
    for (size_t i = 0; i < last.size(); ++i) {
      if (q) {
        if (last[i] == q) q = 0;
      } else if (last[i] == '"' || last[i] == '\'') {
        q = last[i];
      } else if (last[i] == ';') {
        last = last.substr(0, i);
        break;
      }
    }
  }
  return sections;
}

Section Scan(std::string_view text) {
  Section s;
  s.text = text;
  bool after_point = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (quote) {
      if (ch == quote) quote = 0;
      continue;
    }
    switch (ch) {
      case '"':
      case '\'':
        quote = ch;
        break;
      case '0':
      case '#':
        if (after_point) {
          if (ch == '0') s.last_decimal_zero = s.decimals;
          ++s.decimals;
        } else {
          if (ch == '0' && s.first_int_zero < 0) s.first_int_zero = s.int_placeholders;
          ++s.int_placeholders;
        }
        break;
      case '.':
        if (!after_point && !s.scientific) after_point = true;
        break;
      case ',':
        // Wherever it stands, after the point too: it only asks for groups.
        s.grouping = true;
        break;
      case 'E':
      case 'e':
        if (!s.scientific && i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-')) {
          s.scientific = true;
          size_t j = i + 2;
          while (j < text.size() && text[j] == '0') {
            ++s.exponent_digits;
            ++j;
          }
          i = j - 1;
          if (s.exponent_digits > 4) s.exponent_digits = 4;
        }
        break;
      default:
        break;
    }
  }
  return s;
}

// Writes the section with the integer digits `int_digits` (already padded to
// the minimum), the decimal digits `frac_digits` (as many as the section has
// placeholders) and, for scientific sections, the exponent.
std::string Emit(const Section& s, const std::string& int_digits, const std::string& frac_digits,
                 int exponent, const FormatSettings& fs) {
  std::string out;
  const int n = s.int_placeholders;
  const int len = static_cast<int>(int_digits.size());
  // Decimal digits shown: up to the last significant one, at least up to the
  // last "0" placeholder.
  int shown = static_cast<int>(frac_digits.size());
  while (shown > 0 && frac_digits[shown - 1] == '0') --shown;
  if (shown < s.last_decimal_zero + 1) shown = s.last_decimal_zero + 1;

  auto emit_int_digit = [&](int k) {
    if (s.grouping && !s.scientific && k > 0 && (len - k) % 3 == 0) out += fs.thousand_separator;
    out += int_digits[k];
  };

  int int_index = 0;
  int frac_index = 0;
  bool after_point = false;
  char quote = 0;
  const std::string_view t = s.text;
  for (size_t i = 0; i < t.size(); ++i) {
    char ch = t[i];
    if (quote) {
      if (ch == quote) {
        quote = 0;
      } else {
        out += ch;
      }
      continue;
    }
    switch (ch) {
      case '"':
      case '\'':
        quote = ch;
        break;
      case '0':
      case '#':
        if (after_point) {
          if (frac_index < shown) out += frac_digits[frac_index];
          ++frac_index;
        } else {
          // Placeholder i (of n) shows the digits right-aligned to it; the
          // first takes every excess digit.
          int from = int_index == 0 ? 0 : len - n + int_index;
          int to = len - n + int_index;  // inclusive
          for (int k = std::max(0, from); k <= to; ++k) emit_int_digit(k);
          ++int_index;
        }
        break;
      case '.':
        if (!after_point) {
          after_point = true;
          if (n == 0 && int_index == 0) {
            // No integer placeholder: the integer digits go before the point.
            for (int k = 0; k < len; ++k) emit_int_digit(k);
          }
          if (shown > 0) out += fs.decimal_separator;
        }
        break;  // a further point is not printed
      case ',':
        break;  // grouping is the digits' business, wherever the comma stands
      case 'E':
      case 'e':
        if (s.scientific && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-')) {
          out += ch;
          if (exponent < 0) {
            out += '-';
          } else if (t[i + 1] == '+') {
            out += '+';
          }
          std::string e = std::to_string(std::abs(exponent));
          while (static_cast<int>(e.size()) < s.exponent_digits) e.insert(e.begin(), '0');
          out += e;
          size_t j = i + 2;
          while (j < t.size() && t[j] == '0') ++j;
          i = j - 1;
        } else {
          out += ch;
        }
        break;
      default:
        out += ch;
        break;
    }
  }
  return out;
}

// Formats the magnitude of `d` with section `s`.
std::string FormatWith(const Section& s, Decimal d, const FormatSettings& fs) {
  if (s.scientific) {
    // The mantissa has as many integer digits as the section has integer
    // placeholders, none included: ".00E+00" shows 12345 as .12E+05.
    const int int_count = s.int_placeholders;
    RoundDigits(d, int_count + s.decimals);
    int exponent = d.IsZero() ? 0 : d.exponent - int_count;
    std::string int_digits, frac;
    for (int k = 0; k < int_count; ++k) int_digits += DigitAt(d, k);
    for (int k = 0; k < s.decimals; ++k) frac += DigitAt(d, int_count + k);
    return Emit(s, int_digits, frac, exponent, fs);
  }
  RoundDecimals(d, s.decimals);
  std::string int_digits;
  for (int k = 0; k < d.exponent; ++k) int_digits += DigitAt(d, k);
  int min_digits = s.first_int_zero < 0 ? 0 : s.int_placeholders - s.first_int_zero;
  while (static_cast<int>(int_digits.size()) < min_digits)
    int_digits.insert(int_digits.begin(), '0');
  std::string frac;
  for (int k = 0; k < s.decimals; ++k) frac += DigitAt(d, d.exponent + k);
  return Emit(s, int_digits, frac, 0, fs);
}

}  // namespace

std::string FloatToStr(double value, const FormatSettings& fs) {
  if (!std::isfinite(value)) return SpecialText(value);
  Decimal d = ToDecimal(value);
  if (d.IsZero()) return "0";
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= -4 && d.exponent <= 15) {
    if (d.exponent <= 0) {
      out += '0';
      out += fs.decimal_separator;
      out.append(static_cast<size_t>(-d.exponent), '0');
      out += d.digits;
    } else {
      for (int k = 0; k < d.exponent; ++k) out += DigitAt(d, k);
      if (n > d.exponent) {
        out += fs.decimal_separator;
        out += d.digits.substr(d.exponent);
      }
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) {
    out += fs.decimal_separator;
    out += d.digits.substr(1);
  }
  out += 'E';
  out += std::to_string(d.exponent - 1);
  return out;
}

std::string FormatFloat(std::string_view format, double value, const FormatSettings& fs) {
  if (format.empty()) return FloatToStr(value, fs);
  if (!std::isfinite(value)) return SpecialText(value);
  std::vector<std::string_view> sections = SplitSections(format);
  auto present = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };

  Decimal d = ToDecimal(value);
  bool negative = d.negative;
  d.negative = false;
  size_t chosen = (negative && present(1)) ? 1 : 0;
  Section s = Scan(sections[chosen]);
  // A value that shows as zero in its section takes the zero section.
  Decimal rounded = d;
  if (s.scientific) {
    RoundDigits(rounded, s.int_placeholders + s.decimals);
  } else {
    RoundDecimals(rounded, s.decimals);
  }
  if (rounded.IsZero() && present(2)) return FormatWith(Scan(sections[2]), d, fs);
  // An empty section, or a value of 18 integer digits or more in a fixed
  // section, shows in general form.
  if (sections[chosen].empty() || (!s.scientific && rounded.exponent >= kMaxFixedDigits)) {
    return FloatToStr(value, fs);
  }
  std::string text = FormatWith(s, d, fs);
  if (negative && chosen == 0 && !rounded.IsZero()) text.insert(text.begin(), '-');
  return text;
}

std::optional<int32_t> RoundToInt32(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  double r = std::nearbyint(value);  // the default rounding mode: half to even
  if (r < -2147483648.0 || r > 2147483647.0) return std::nullopt;
  return static_cast<int32_t>(r);
}

}  // namespace zqbase
