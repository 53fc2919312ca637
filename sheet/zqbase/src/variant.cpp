/*
 * Implements Variant, a tagged value that is empty, null, a 32-bit integer, a boolean, currency
 * (an int64 scaled by 10000), a double, a date stored as a double, or a string. The As* methods
 * convert between the tags. Null raises a cast error for numeric use and becomes "" as a string.
 * The + - * operators turn both operands into a Number and pick a result kind: double over
 * currency over integer. Division always works in doubles, while IntDiv, Mod, the shifts and the
 * bitwise operators work on 32-bit integers. Overflow and division faults raise distinct exception
 * types.
 */
#include "zqbase/variant.h"

#include <climits>
#include <cmath>

#include "zqbase/exceptions.h"
#include "zqbase/format.h"
#include "zqbase/text.h"

namespace zqbase {

namespace {

[[noreturn]] void CastError() { throw EVariantTypeCastError(std::string(messages::kInvalidCast)); }
[[noreturn]] void RangeError() { throw EVariantOverflowError(std::string(messages::kVarOverflow)); }
[[noreturn]] void FloatOverflow() { throw EOverflow(std::string(messages::kOverflow)); }

// Text that TryStrToFloat cannot read raises the cast error.
double ParseNumber(const std::string& text) {
  if (auto v = TryStrToFloat(text)) return *v;
  CastError();
}

// Rounds scaled / 10000 half to even.
int64_t RoundCurrency(int64_t scaled) {
  // With scaled 15000, q is 1 and r is 5000, and because q is odd it rounds to 2. With 25000, it
  // stays 2. With -15000, q is -1 and r is -5000, giving -2.
  int64_t q = scaled / 10000;
  int64_t r = scaled % 10000;
  if (r > 5000 || (r == 5000 && (q & 1))) ++q;
  if (r < -5000 || (r == -5000 && (q & 1))) --q;
  return q;
}

// A numeric operand of + - *: its kind and value.
enum class Kind { kInt, kCurrency, kDouble };
struct Number {
  Kind kind = Kind::kInt;
  int64_t i = 0;  // integer, or scaled currency
  double d = 0;
};

// Empty is 0, Booleans are -1 and 0, text is read as a number.
Number ToNumber(const Variant& v) {
  switch (v.Type()) {
    case VarType::kEmpty:
      return {Kind::kInt, 0, 0};
    case VarType::kNull:
      CastError();
    case VarType::kInteger:
      return {Kind::kInt, v.AsInteger(), 0};
    case VarType::kBoolean:
      return {Kind::kInt, v.AsBoolean() ? -1 : 0, 0};
    case VarType::kCurrency:
      return {Kind::kCurrency, v.AsCurrency().scaled, 0};
    case VarType::kDouble:
    case VarType::kDate:
      return {Kind::kDouble, 0, v.AsDouble()};
    case VarType::kString:
      return {Kind::kDouble, 0, ParseNumber(v.AsString())};
  }
  CastError();
}

// Currency is unscaled here, so 12345 becomes 1.2345.
double AsDoubleOf(const Number& n) {
  switch (n.kind) {
    case Kind::kInt:
      return static_cast<double>(n.i);
    case Kind::kCurrency:
      return static_cast<double>(n.i) / 10000.0;
    case Kind::kDouble:
      return n.d;
  }
  return 0;
}

// Integers are scaled up, so 3 becomes 30000. Int64 overflow raises EOverflow.
int64_t AsScaled(const Number& n) {
  if (n.kind == Kind::kCurrency) return n.i;
  int64_t out;
  if (__builtin_mul_overflow(n.i, int64_t{10000}, &out)) FloatOverflow();
  return out;
}

Kind ResultKind(const Number& a, const Number& b) {
  if (a.kind == Kind::kDouble || b.kind == Kind::kDouble) return Kind::kDouble;
  if (a.kind == Kind::kCurrency || b.kind == Kind::kCurrency) return Kind::kCurrency;
  return Kind::kInt;
}

// Infinity and NaN raise EOverflow instead of being stored.
Variant CheckedDouble(double d) {
  if (!std::isfinite(d)) FloatOverflow();
  return Variant(d);
}

// A result outside the int32 range becomes a double instead of wrapping: 2147483647 + 1 gives
// 2147483648.0.
Variant FromInt64(int64_t v) {
  if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
  return Variant(static_cast<double>(v));
}

// Any other tag goes through AsInteger, which rounds doubles and currency and raises a range error
// when out of range.
int32_t ToInt32(const Variant& v) {
  if (v.Type() == VarType::kEmpty) return 0;
  if (v.Type() == VarType::kBoolean) return v.AsBoolean() ? -1 : 0;
  return v.AsInteger();
}

enum class Op { kAdd, kSub, kMul };

Variant Arithmetic(const Variant& a, const Variant& b, Op op) {
  Number x = ToNumber(a);
  Number y = ToNumber(b);
  switch (ResultKind(x, y)) {
    case Kind::kDouble: {
      double p = AsDoubleOf(x), q = AsDoubleOf(y);
      // Mixed operands, such as currency with a double, are carried out in doubles.
      return CheckedDouble(op == Op::kAdd ? p + q : op == Op::kSub ? p - q : p * q);
    }
    case Kind::kCurrency: {
      int64_t p = AsScaled(x), q = AsScaled(y), r;
      bool overflow = false;
      if (op == Op::kAdd) {
        overflow = __builtin_add_overflow(p, q, &r);
      } else if (op == Op::kSub) {
        overflow = __builtin_sub_overflow(p, q, &r);
      } else {
        // Scaled x scaled carries the scale twice: divide once, half to even.
        __int128 wide = static_cast<__int128>(p) * q;
        __int128 quotient = wide / 10000;
        __int128 rest = wide % 10000;
        if (rest > 5000 || (rest == 5000 && (quotient & 1))) ++quotient;
        if (rest < -5000 || (rest == -5000 && (quotient & 1))) --quotient;
        // The 128-bit product cannot overflow for int64 operands, so only the final quotient needs
        // a range check. For example, 1.5 * 2.5 gives 15000 * 25000 = 375000000, divided by 10000
        // is 37500, which is 3.75.
        overflow = quotient > INT64_MAX || quotient < INT64_MIN;
        r = static_cast<int64_t>(quotient);
      }
      if (overflow) FloatOverflow();
      return Variant(Currency{r});
    }
    case Kind::kInt: {
      int64_t p = x.i, q = y.i;
      // kInt operands come only from empty, integer or boolean values, all within int32, so even
      // the product fits in int64.
      return FromInt64(op == Op::kAdd ? p + q : op == Op::kSub ? p - q : p * q);
    }
  }
  CastError();
}

// The logical operators keep boolean results only when both sides are booleans.
bool BothBoolean(const Variant& a, const Variant& b) {
  return a.Type() == VarType::kBoolean && b.Type() == VarType::kBoolean;
}

}  // namespace

Currency Currency::FromDouble(double value) {
  if (!std::isfinite(value)) RangeError();
  double scaled = std::nearbyint(value * 10000.0);
  if (scaled < -9.2233720368547e18 || scaled > 9.2233720368547e18) RangeError();
  return Currency{static_cast<int64_t>(scaled)};
}

Variant Variant::Null() {
  Variant v;
  v.type_ = VarType::kNull;
  return v;
}

// A date is stored in d_ like a double, so only the tag tells them apart.
Variant Variant::Date(double date_time) {
  Variant v(date_time);
  v.type_ = VarType::kDate;
  return v;
}

// Booleans and strings do not count as numeric, even when a string holds digits.
bool Variant::IsNumeric() const {
  return type_ == VarType::kInteger || type_ == VarType::kDouble || type_ == VarType::kCurrency ||
         type_ == VarType::kDate;
}

// Currency rounds half to even, so 2.5 gives 2. Values outside int32 raise a range error, and
// strings are parsed and then rounded.
int32_t Variant::AsInteger() const {
  switch (type_) {
    case VarType::kEmpty:
      return 0;
    case VarType::kNull:
      CastError();
    case VarType::kInteger:
      return i_;
    case VarType::kBoolean:
      return b_ ? -1 : 0;
    case VarType::kCurrency: {
      int64_t r = RoundCurrency(c_);
      if (r < INT32_MIN || r > INT32_MAX) RangeError();
      return static_cast<int32_t>(r);
    }
    case VarType::kDouble:
    case VarType::kDate:
      if (auto r = RoundToInt32(d_)) return *r;
      RangeError();
    case VarType::kString:
      if (auto r = RoundToInt32(ParseNumber(s_))) return *r;
      RangeError();
  }
  CastError();
}

double Variant::AsDouble() const {
  switch (type_) {
    case VarType::kEmpty:
      return 0;
    case VarType::kNull:
      CastError();
    case VarType::kInteger:
      return i_;
    case VarType::kBoolean:
      return b_ ? -1 : 0;
    case VarType::kCurrency:
      return static_cast<double>(c_) / 10000.0;
    case VarType::kDouble:
    case VarType::kDate:
      return d_;
    case VarType::kString:
      return ParseNumber(s_);
  }
  CastError();
}

// An int32 times 10000 always fits in int64. A boolean true becomes -1.0000. Every other tag goes
// through AsDouble, so Null raises and strings are parsed.
Currency Variant::AsCurrency() const {
  switch (type_) {
    case VarType::kCurrency:
      return Currency{c_};
    case VarType::kInteger:
      return Currency{int64_t{i_} * 10000};
    case VarType::kBoolean:
      return Currency{b_ ? -10000 : 0};
    default:
      return Currency::FromDouble(AsDouble());
  }
}

// Strings first match "True" or "False" in any case, then fall back to the parsed number being
// nonzero. Unparseable text raises a cast error.
bool Variant::AsBoolean() const {
  switch (type_) {
    case VarType::kEmpty:
      return false;
    case VarType::kNull:
      CastError();
    case VarType::kInteger:
      return i_ != 0;
    case VarType::kBoolean:
      return b_;
    case VarType::kCurrency:
      return c_ != 0;
    case VarType::kDouble:
    case VarType::kDate:
      return d_ != 0;
    case VarType::kString:
      if (SameText(s_, "True")) return true;
      if (SameText(s_, "False")) return false;
      return ParseNumber(s_) != 0;
  }
  CastError();
}

std::string Variant::AsString() const {
  switch (type_) {
    case VarType::kEmpty:
    case VarType::kNull:
      return "";
    case VarType::kInteger:
      return std::to_string(i_);
    case VarType::kBoolean:
      return b_ ? "True" : "False";
    case VarType::kCurrency: {
      // The magnitude is taken in unsigned arithmetic so INT64_MIN is safe.
      uint64_t magnitude = c_ < 0 ? 0 - static_cast<uint64_t>(c_) : static_cast<uint64_t>(c_);
      std::string text = c_ < 0 ? "-" : "";
      text += std::to_string(magnitude / 10000);
      std::string frac = std::to_string(magnitude % 10000);
      // The fraction is left-padded to four digits and then stripped of trailing zeros. So -12345
      // gives "-1.2345", 15000 gives "1.5", and 10000 gives "1" with no separator.
      frac.insert(0, 4 - frac.size(), '0');
      while (!frac.empty() && frac.back() == '0') frac.pop_back();
      if (!frac.empty()) text += DefaultFormatSettings().decimal_separator + frac;
      return text;
    }
    case VarType::kDouble:
      return FloatToStr(d_);
    case VarType::kDate:
      return DateTimeToStr(d_);
    case VarType::kString:
      return s_;
  }
  return "";
}

// Equality requires the same tag: Variant(1) differs from Variant(1.0), and a date differs from a
// double with the same value. Compare, by contrast, converts both sides to numbers.
bool Variant::operator==(const Variant& other) const {
  if (type_ != other.type_) return false;
  switch (type_) {
    case VarType::kEmpty:
    case VarType::kNull:
      return true;
    case VarType::kInteger:
      return i_ == other.i_;
    case VarType::kBoolean:
      return b_ == other.b_;
    case VarType::kCurrency:
      return c_ == other.c_;
    case VarType::kDouble:
    case VarType::kDate:
      return d_ == other.d_;
    case VarType::kString:
      return s_ == other.s_;
  }
  return false;
}

Variant operator+(const Variant& a, const Variant& b) {
  // Only two strings concatenate. A string paired with a number is parsed and added numerically.
  if (a.Type() == VarType::kString && b.Type() == VarType::kString) return Variant(a.s_ + b.s_);
  return Arithmetic(a, b, Op::kAdd);
}

Variant operator-(const Variant& a, const Variant& b) { return Arithmetic(a, b, Op::kSub); }

Variant operator*(const Variant& a, const Variant& b) { return Arithmetic(a, b, Op::kMul); }

// Division always yields a double. A zero divisor gives EInvalidOp for 0/0 or NaN/0, and
// EZeroDivide otherwise, as with 1/0.
Variant operator/(const Variant& a, const Variant& b) {
  double p = AsDoubleOf(ToNumber(a));
  double q = AsDoubleOf(ToNumber(b));
  if (q == 0) {
    if (p == 0 || std::isnan(p)) throw EInvalidOp(std::string(messages::kInvalidOp));
    throw EZeroDivide(std::string(messages::kZeroDivide));
  }
  return CheckedDouble(p / q);
}

Variant Variant::IntDiv(const Variant& a, const Variant& b) {
  int32_t p = ToInt32(a), q = ToInt32(b);
  if (q == 0) throw EDivByZero(std::string(messages::kDivByZero));
  // The quotient 2147483648 would not fit in int32, so this case raises instead of dividing.
  if (p == INT32_MIN && q == -1) throw EIntOverflow(std::string(messages::kIntOverflow));
  return Variant(p / q);
}

Variant Variant::Mod(const Variant& a, const Variant& b) {
  int32_t p = ToInt32(a), q = ToInt32(b);
  if (q == 0) throw EDivByZero(std::string(messages::kDivByZero));
  // INT32_MIN % -1 is undefined in C++, and any x mod -1 is 0. Other results take the sign of the
  // dividend: -7 mod 3 gives -1.
  if (q == -1) return Variant(int32_t{0});
  return Variant(p % q);
}

Variant Variant::Shl(const Variant& a, const Variant& b) {
  uint32_t p = static_cast<uint32_t>(ToInt32(a));
  // The shift runs on unsigned bits and the count keeps only its low five bits, so shifting by 33
  // acts like shifting by 1.
  return Variant(static_cast<int32_t>(p << (static_cast<uint32_t>(ToInt32(b)) & 31u)));
}

Variant Variant::Shr(const Variant& a, const Variant& b) {
  uint32_t p = static_cast<uint32_t>(ToInt32(a));
  return Variant(static_cast<int32_t>(p >> (static_cast<uint32_t>(ToInt32(b)) & 31u)));
}

Variant Variant::And(const Variant& a, const Variant& b) {
  if (BothBoolean(a, b)) return Variant(a.b_ && b.b_);
  // Mixed operands are combined bitwise, with true counting as -1: True and 6 gives -1 & 6 = 6.
  return Variant(ToInt32(a) & ToInt32(b));
}

Variant Variant::Or(const Variant& a, const Variant& b) {
  if (BothBoolean(a, b)) return Variant(a.b_ || b.b_);
  return Variant(ToInt32(a) | ToInt32(b));
}

Variant Variant::Xor(const Variant& a, const Variant& b) {
  if (BothBoolean(a, b)) return Variant(a.b_ != b.b_);
  return Variant(ToInt32(a) ^ ToInt32(b));
}

Variant Variant::Not(const Variant& a) {
  if (a.Type() == VarType::kBoolean) return Variant(!a.b_);
  return Variant(~ToInt32(a));
}

Variant Variant::Negate(const Variant& a) {
  switch (a.Type()) {
    case VarType::kEmpty:
      return a;
    case VarType::kNull:
      CastError();
    case VarType::kInteger:
      // Negating in 64 bits turns -INT32_MIN into the double 2147483648 instead of overflowing.
      return FromInt64(-int64_t{a.i_});
    case VarType::kBoolean:
      // True is -1, so its negation is the integer 1, and false gives 0.
      return Variant(static_cast<int32_t>(a.b_ ? 1 : 0));
    case VarType::kCurrency:
      if (a.c_ == INT64_MIN) FloatOverflow();
      return Variant(Currency{-a.c_});
    case VarType::kDouble:
      return Variant(-a.d_);
    case VarType::kDate:
      return Variant::Date(-a.d_);
    case VarType::kString:
      return Variant(-ParseNumber(a.s_));
  }
  CastError();
}

// Two strings compare by case-sensitive bytes. Any other pair is compared as doubles, so "10"
// against 9 parses the string, and Null raises a cast error.
bool Variant::Compare(const Variant& a, const Variant& b, Relation relation) {
  int order;
  if (a.Type() == VarType::kString && b.Type() == VarType::kString) {
    int c = a.s_.compare(b.s_);
    order = c < 0 ? -1 : c > 0 ? 1 : 0;
  } else {
    double p = AsDoubleOf(ToNumber(a));
    double q = AsDoubleOf(ToNumber(b));
    order = p < q ? -1 : p > q ? 1 : 0;
  }
  switch (relation) {
    case Relation::kEqual:
      return order == 0;
    case Relation::kNotEqual:
      return order != 0;
    case Relation::kLess:
      return order < 0;
    case Relation::kGreater:
      return order > 0;
    case Relation::kLessEqual:
      return order <= 0;
    case Relation::kGreaterEqual:
      return order >= 0;
  }
  return false;
}

}  // namespace zqbase
