/*
 * Tests Variant: conversions between integer, double, string, boolean, currency and date values,
 * the binary and unary operators with the kind of result each gives, mixed comparisons, and which
 * exception each arithmetic failure raises. Operator cases are table-driven and checked with
 * Variant ==; a failure prints the result's text and its type number.
 */
#include "zqbase/variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "zqbase/exceptions.h"

namespace zqbase {
namespace {

TEST(Variant, Conversions) {
  EXPECT_EQ(Variant(12).AsString(), "12");
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant("12").AsInteger(), 12);
  EXPECT_EQ(Variant(" 1.5 ").AsDouble(), 1.5);
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant().AsDouble(), 0);
  EXPECT_EQ(Variant::Null().AsString(), "");
  // Currency holds its value scaled by 10000, so 12345 reads 1.2345 and -20000 reads -2; 25000 is
  // 2.5, which rounds half to even to 2.
  EXPECT_EQ(Variant(Currency{12345}).AsString(), "1.2345");
  EXPECT_EQ(Variant(Currency{-20000}).AsString(), "-2");
  EXPECT_EQ(Variant(Currency{25000}).AsInteger(), 2);
  EXPECT_EQ(Variant(1.5).AsCurrency().scaled, 15000);
  EXPECT_EQ(Variant(12).AsCurrency().scaled, 120000);
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("0").AsBoolean());
  EXPECT_EQ(Variant(1.5).AsString(), "1.5");
  // The fraction of a date is the time of day: 0.75 of 24 hours is 18:00:00.
  EXPECT_EQ(Variant::Date(45292.75).AsString(), "01/01/2024 18:00:00");
  EXPECT_EQ(Variant::Date(45292.75).AsDateTime(), 45292.75);

  EXPECT_THROW(Variant("abc").AsDouble(), EVariantTypeCastError);
  EXPECT_THROW(Variant("yes").AsBoolean(), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null().AsDouble(), EVariantTypeCastError);
  // 1e10 is outside the 32-bit integer range, so this is an overflow and not a cast error.
  EXPECT_THROW(Variant(1e10).AsInteger(), EVariantOverflowError);
  EXPECT_THROW(Variant(1e300).AsCurrency(), EVariantOverflowError);
  try {
    Variant("abc").AsInteger();
    FAIL();
  } catch (const EVariantError& e) {
    EXPECT_STREQ(e.what(), "Invalid variant type conversion");
  }
}

using Binary = std::function<Variant(const Variant&, const Variant&)>;

TEST(Variant, OperatorResultsAndKinds) {
  const Binary add = [](const Variant& a, const Variant& b) { return a + b; };
  const Binary sub = [](const Variant& a, const Variant& b) { return a - b; };
  const Binary mul = [](const Variant& a, const Variant& b) { return a * b; };
  const Binary div = [](const Variant& a, const Variant& b) { return a / b; };
  struct Case {
    const char* name;
    Binary op;
    Variant a, b, expected;
  };
  // '1'+2 reads the string as a double, giving 3.0, and true counts as -1, so true+1 is 0. Results
  // past the 32-bit range, as in max+1 or 65536*65536, become doubles instead of wrapping.
  // Currency times currency stays currency, but currency times a double gives a double. / always
  // gives a double, even for 6/3. Mod takes the sign of the dividend. The shift count wraps at 32,
  // so 1 shl 33 is 2, and -1 shr 28 shifts logically to 15. Or on two booleans stays boolean, but
  // true or 2 is -1 or 2, which is -1.
  const Case cases[] = {
      {"1+2", add, 1, 2, 3},
      {"'a'+'b'", add, "a", "b", "ab"},
      {"'1'+2", add, "1", 2, 3.0},
      {"empty+5", add, Variant(), 5, 5},
      {"true+1", add, true, 1, 0},
      {"max+1", add, INT32_MAX, 1, 2147483648.0},
      {"min-1", sub, INT32_MIN, 1, -2147483649.0},
      {"1.5+1", add, 1.5, 1, 2.5},
      {"cur+1", add, Currency{10000}, 1, Currency{20000}},
      {"cur*cur", mul, Currency{15000}, Currency{20000}, Currency{30000}},
      {"cur*0.5", mul, Currency{10000}, 0.5, 0.5},
      {"date+1", add, Variant::Date(1.5), 1, 2.5},
      {"65536*65536", mul, 65536, 65536, 4294967296.0},
      {"7/2", div, 7, 2, 3.5},
      {"6/3", div, 6, 3, 2.0},
      {"div", Variant::IntDiv, 7, 2, 3},
      {"div half even", Variant::IntDiv, 2.5, 1, 2},
      {"-7 mod 2", Variant::Mod, -7, 2, -1},
      {"7 mod -2", Variant::Mod, 7, -2, 1},
      {"min mod -1", Variant::Mod, INT32_MIN, -1, 0},
      {"1 shl 33", Variant::Shl, 1, 33, 2},
      {"-1 shr 28", Variant::Shr, -1, 28, 15},
      {"1 or 2", Variant::Or, 1, 2, 3},
      {"true or false", Variant::Or, true, false, true},
      {"true or 2", Variant::Or, true, 2, -1},
      {"6 and 3", Variant::And, 6, 3, 2},
      {"true xor true", Variant::Xor, true, true, false},
      {"empty or 4", Variant::Or, Variant(), 4, 4},
  };
  for (const Case& c : cases) {
    Variant got = c.op(c.a, c.b);
    EXPECT_TRUE(got == c.expected)
        << c.name << " gave " << got.AsString() << " type " << static_cast<int>(got.Type());
  }
  // Not is bitwise on integers, so not 0 is -1, and logical on booleans. Negating INT32_MIN widens
  // to a double, and the string "2" negates as a double.
  EXPECT_TRUE(Variant::Not(0) == Variant(-1));
  EXPECT_TRUE(Variant::Not(true) == Variant(false));
  EXPECT_TRUE(Variant::Negate(INT32_MIN) == Variant(2147483648.0));
  EXPECT_TRUE(Variant::Negate(true) == Variant(1));
  EXPECT_TRUE(Variant::Negate("2") == Variant(-2.0));
  EXPECT_TRUE(Variant::Negate(Variant()).IsEmpty());  // unary operators take empty as it is
}

TEST(Variant, Comparisons) {
  using R = Variant::Relation;
  EXPECT_TRUE(Variant::Compare("a", "b", R::kLess));
  EXPECT_TRUE(Variant::Compare("10", "9", R::kLess));      // two strings: as text
  EXPECT_FALSE(Variant::Compare("10", 9, R::kLess));       // otherwise: as numbers
  EXPECT_TRUE(Variant::Compare(Variant(), 0, R::kEqual));  // empty is 0
  EXPECT_TRUE(Variant::Compare(true, -1, R::kEqual));
  EXPECT_TRUE(Variant::Compare(2, 2.0, R::kGreaterEqual));
  EXPECT_TRUE(Variant::Compare(Currency{10000}, 1, R::kEqual));
  EXPECT_TRUE(Variant::Compare("a", "A", R::kNotEqual));  // exact
  EXPECT_THROW(Variant::Compare("a", 1, R::kEqual), EVariantTypeCastError);
}

TEST(Variant, ArithmeticErrorsAreRaisedExplicitly) {
  // Float division by anything that counts as zero raises EZeroDivide, empty included, while 0/0
  // raises EInvalidOp. IntDiv and Mod raise EDivByZero, and INT32_MIN div -1 raises EIntOverflow,
  // though Mod gives 0 for that pair.
  EXPECT_THROW(Variant(1) / Variant(0), EZeroDivide);
  EXPECT_THROW(Variant(-1.5) / Variant(), EZeroDivide);
  EXPECT_THROW(Variant(0) / Variant(0), EInvalidOp);
  EXPECT_THROW(Variant(1e308) * Variant(10), EOverflow);
  EXPECT_THROW(Variant(1e308) / Variant(1e-308), EOverflow);
  EXPECT_THROW(Variant::IntDiv(5, 0), EDivByZero);
  EXPECT_THROW(Variant::Mod(5, Variant()), EDivByZero);
  EXPECT_THROW(Variant::IntDiv(INT32_MIN, -1), EIntOverflow);
  EXPECT_THROW(Variant::IntDiv(1e10, 1), EVariantOverflowError);
  EXPECT_THROW(Variant("x") + Variant(1), EVariantTypeCastError);
  EXPECT_THROW(Variant::Null() + Variant(1), EVariantTypeCastError);
  EXPECT_THROW(Variant(Currency{INT64_MAX}) + Variant(Currency{1}), EOverflow);
  try {
    Variant(1) / Variant(0);
  } catch (const EMathError& e) {
    EXPECT_STREQ(e.what(), "Floating point division by zero");
  }
}

}  // namespace
}  // namespace zqbase
