/*
 * Parses and formats the numbers that fields hold as text, and implements TQNDataObject, a variant
 * holding nothing, a string, a 64-bit integer, a double or a shared dataset. Parsing trims blanks
 * and tabs, accepts one leading '+' and refuses any text left over. Float parsing also refuses
 * letters other than exponents, as well as results that are not finite. The getters convert
 * between kinds and throw EConvertError on a non-empty string that does not parse.
 */
#include "qnframework/value.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "qnframework/dataset.h"

namespace qn {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// from_chars refuses a '+' sign; accept it once, before digits.
std::string_view DropPlus(std::string_view text) {
  // "+-5", "++5" and a lone "+" are left as they are, so from_chars refuses them.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
    text.remove_prefix(1);
  }
  return text;
}

}  // namespace

const char* DataTypeName(TWVDataType type) {
  switch (type) {
    case TWVDataType::String:
      return "string";
    case TWVDataType::Integer:
      return "integer";
    case TWVDataType::Float:
      return "float";
    case TWVDataType::Object:
      return "object";
  }
  // The fallback for values outside the listed enumerators.
  return "string";
}

bool ParseInteger(std::string_view text, int64_t& out) {
  text = DropPlus(Trim(text));
  if (text.empty()) return false;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A value outside 64 bits fails with result_out_of_range, and trailing text such as "12x" also
  // fails. " +42 " gives 42.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  out = value;
  return true;
}

bool ParseFloat(std::string_view text, double& out) {
  text = DropPlus(Trim(text));
  if (text.empty()) return false;
  // Only digits, one point, a sign and an exponent: no "inf", "nan" or hex.
  for (char c : text) {
    // Characters are filtered here but not their order, so "1e5" passes to from_chars, which
    // checks the grammar, while "inf" is refused for its letters.
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) {
      return false;
    }
  }
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
  out = value;
  return true;
}

std::string FloatToText(double value) {
  char buf[64];
  // Up to 15 significant digits in general format, so 0.1+0.2 prints "0.3" and 1e20 prints
  // "1e+20".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string text(buf, end);
  // Negative zero prints as "0".
  if (text == "-0") text = "0";
  return text;
}

std::string FloatToFixed(double value, int precision, int decimals) {
  if (!std::isfinite(value)) return FloatToText(value);
  char buf[128];
  // Round to `precision` significant digits first.
  auto [e1, ec1] =
      std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision - 1);
  if (ec1 != std::errc()) return FloatToText(value);
  double rounded = value;
  // The scientific text is read back. If that fails, rounded keeps the unrounded value.
  std::from_chars(buf, e1, rounded);
  // When rounding leaves more integer digits than precision allows, the scientific text is
  // returned instead. For example, 1234567 with precision 6 gives "1.23457e+06".
  if (rounded != 0 && std::fabs(rounded) >= std::pow(10.0, precision)) {
    return std::string(buf, e1);
  }
  auto [e2, ec2] =
      std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
  if (ec2 != std::errc()) return FloatToText(value);
  std::string text(buf, e2);
  // A negative value that rounds to zero prints without its sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

TQNDataObject TQNDataObject::String(std::string text) {
  TQNDataObject o;
  o.value_ = std::move(text);
  return o;
}
TQNDataObject TQNDataObject::Integer(int64_t value) {
  TQNDataObject o;
  o.value_ = value;
  return o;
}
TQNDataObject TQNDataObject::Float(double value) {
  TQNDataObject o;
  o.value_ = value;
  return o;
}
TQNDataObject TQNDataObject::Object(std::shared_ptr<TJQDataset> dataset) {
  TQNDataObject o;
  o.value_ = std::move(dataset);
  return o;
}

bool TQNDataObject::IsEmpty() const {
  // Numbers, including 0, are never empty. A string is empty only if its text is, and a dataset
  // only if its pointer is null.
  if (std::holds_alternative<std::monostate>(value_)) return true;
  if (auto* s = std::get_if<std::string>(&value_)) return s->empty();
  if (auto* d = std::get_if<std::shared_ptr<TJQDataset>>(&value_)) return !*d;
  return false;
}

std::string TQNDataObject::GetAsString() const {
  if (auto* s = std::get_if<std::string>(&value_)) return *s;
  if (auto* i = std::get_if<int64_t>(&value_)) return std::to_string(*i);
  if (auto* f = std::get_if<double>(&value_)) return FloatToText(*f);
  // Nothing and datasets read as "".
  return {};
}

int64_t TQNDataObject::GetAsInteger() const {
  if (auto* i = std::get_if<int64_t>(&value_)) return *i;
  // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  if (auto* f = std::get_if<double>(&value_)) return static_cast<int64_t>(std::llround(*f));
  if (auto* s = std::get_if<std::string>(&value_)) {
    int64_t v = 0;
    // An empty string reads as 0 instead of throwing.
    if (s->empty()) return 0;
    if (!ParseInteger(*s, v)) throw EConvertError("'" + *s + "' is not a valid integer value");
    return v;
  }
  return 0;
}

double TQNDataObject::GetAsFloat() const {
  if (auto* f = std::get_if<double>(&value_)) return *f;
  if (auto* i = std::get_if<int64_t>(&value_)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&value_)) {
    double v = 0;
    if (s->empty()) return 0;
    if (!ParseFloat(*s, v)) throw EConvertError("'" + *s + "' is not a valid floating point value");
    return v;
  }
  return 0;
}

std::shared_ptr<TJQDataset> TQNDataObject::GetAsObject() const {
  if (auto* d = std::get_if<std::shared_ptr<TJQDataset>>(&value_)) return *d;
  return nullptr;
}

}  // namespace qn
