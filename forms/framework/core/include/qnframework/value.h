// TQNDataObject: the value a work-view field, a request parameter or a dataset
// cell holds - empty, text, integer, float or an object (a dataset). Numbers
// are read and written without the C locale, always with '.' as separator.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace qn {

class TJQDataset;

// Raised when a text is read as a number (or a period as a date) and cannot be.
class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TWVDataType { String, Integer, Float, Object };
const char* DataTypeName(TWVDataType type);  // "string", "integer", "float", "object"

// Locale-free number text. ParseInteger/ParseFloat accept surrounding blanks and
// a leading sign and nothing else; they return false on anything more.
bool ParseInteger(std::string_view text, int64_t& out);
bool ParseFloat(std::string_view text, double& out);
// Shortest text of at most 15 significant digits ("105.5", "100", "1e+20").
std::string FloatToText(double value);
// Fixed-point text: rounded to `precision` significant digits first, then
// printed with `decimals` decimals. A value whose integer part needs more
// digits than `precision` is printed in exponent form.
std::string FloatToFixed(double value, int precision, int decimals);

class TQNDataObject {
 public:
  TQNDataObject() = default;
  static TQNDataObject String(std::string text);
  static TQNDataObject Integer(int64_t value);
  static TQNDataObject Float(double value);
  static TQNDataObject Object(std::shared_ptr<TJQDataset> dataset);

  bool IsEmpty() const;  // no value, or empty text
  bool IsObject() const { return std::holds_alternative<std::shared_ptr<TJQDataset>>(value_); }

  std::string GetAsString() const;
  // Raise EConvertError when the value cannot be read as a number.
  int64_t GetAsInteger() const;
  double GetAsFloat() const;
  std::shared_ptr<TJQDataset> GetAsObject() const;

  void SetString(std::string text) { value_ = std::move(text); }
  void SetInteger(int64_t value) { value_ = value; }
  void SetFloat(double value) { value_ = value; }
  void SetObject(std::shared_ptr<TJQDataset> dataset) { value_ = std::move(dataset); }
  void Clear() { value_ = std::monostate{}; }

  bool operator==(const TQNDataObject& other) const { return value_ == other.value_; }

 private:
  std::variant<std::monostate, std::string, int64_t, double, std::shared_ptr<TJQDataset>> value_;
};

}  // namespace qn
