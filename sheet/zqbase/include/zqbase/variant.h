// A value of one of the types a cell or a formula handles, with the class
// library's conversions and operators. Rules:
//   - An empty operand of a binary operator is the integer 0 (comparisons
//     included); unary operators take the operand as it is. Null in an
//     operator or a conversion other than to text raises
//     EVariantTypeCastError.
//   - Booleans count as integers: true = -1, false = 0.
//   - +: two strings are joined; a string with a number becomes a number
//     (StrToFloat; failure raises EVariantTypeCastError).
//   - +, -, *: double when either side is a double or a date, else currency
//     when either side is currency, else a 32-bit integer that widens to a
//     double instead of overflowing.
//   - /: always a double; x/0 raises EZeroDivide, 0/0 EInvalidOp, an
//     infinite result EOverflow.
//   - div, mod: 32-bit integers (doubles rounded half to even; out of range
//     raises EVariantOverflowError); a zero divisor raises EDivByZero; mod
//     takes the dividend's sign.
//   - shl, shr: 32-bit, count masked to 0..31, shr unsigned.
//   - and, or, xor, not: logical on two Booleans, bitwise on integers.
//   - Comparisons: two strings exactly, otherwise as doubles; a Boolean result.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace zqbase {

// A fixed-point amount: value x 10,000 in 64 bits.
struct Currency {
  int64_t scaled = 0;
  bool operator==(const Currency&) const = default;
  static Currency FromDouble(double value);  // rounds half to even; raises when out of range
  double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
};

enum class VarType { kEmpty, kNull, kInteger, kDouble, kCurrency, kDate, kBoolean, kString };

class Variant {
 public:
  Variant() = default;
  Variant(int32_t value) : type_(VarType::kInteger), i_(value) {}                // NOLINT
  Variant(double value) : type_(VarType::kDouble), d_(value) {}                  // NOLINT
  Variant(bool value) : type_(VarType::kBoolean), b_(value) {}                   // NOLINT
  Variant(Currency value) : type_(VarType::kCurrency), c_(value.scaled) {}       // NOLINT
  Variant(std::string value) : type_(VarType::kString), s_(std::move(value)) {}  // NOLINT
  Variant(const char* value) : Variant(std::string(value)) {}                    // NOLINT
  static Variant Null();
  static Variant Date(double date_time);

  VarType Type() const { return type_; }
  bool IsEmpty() const { return type_ == VarType::kEmpty; }
  bool IsNull() const { return type_ == VarType::kNull; }
  bool IsNumeric() const;

  // Conversions. Empty gives 0, "" or false; Null raises except AsString
  // (""), text that is no number raises EVariantTypeCastError.
  int32_t AsInteger() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  // Integers and doubles as FloatToStr, currency with up to four decimals,
  // dates as DateTimeToStr, Booleans "True" and "False".
  std::string AsString() const;
  double AsDateTime() const { return AsDouble(); }

  // The same type and value (not a conversion).
  bool operator==(const Variant& other) const;

  friend Variant operator+(const Variant& a, const Variant& b);
  friend Variant operator-(const Variant& a, const Variant& b);
  friend Variant operator*(const Variant& a, const Variant& b);
  friend Variant operator/(const Variant& a, const Variant& b);
  static Variant IntDiv(const Variant& a, const Variant& b);
  static Variant Mod(const Variant& a, const Variant& b);
  static Variant Shl(const Variant& a, const Variant& b);
  static Variant Shr(const Variant& a, const Variant& b);
  static Variant And(const Variant& a, const Variant& b);
  static Variant Or(const Variant& a, const Variant& b);
  static Variant Xor(const Variant& a, const Variant& b);
  static Variant Not(const Variant& a);
  static Variant Negate(const Variant& a);

  enum class Relation { kEqual, kNotEqual, kLess, kGreater, kLessEqual, kGreaterEqual };
  static bool Compare(const Variant& a, const Variant& b, Relation relation);

 private:
  VarType type_ = VarType::kEmpty;
  int32_t i_ = 0;
  double d_ = 0;
  bool b_ = false;
  int64_t c_ = 0;
  std::string s_;
};

}  // namespace zqbase
