// The formula calculator: results, error classes with their positions, both
// decimal separators, check-only mode, and names resolved through the
// manager with and without a sheet.
#include "zqengine/calculator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "zqbase/exceptions.h"
#include "zqbase/format.h"
#include "zqengine/helpers.h"
#include "zqengine/manager.h"

using zqbase::Point;
using zqbase::Variant;

namespace zqbase {
// Readable values in failure messages: the kind, then the text.
void PrintTo(const Variant& v, std::ostream* os) {
  *os << "kind " << static_cast<int>(v.Type()) << " \"" << v.AsString() << '"';
}
}  // namespace zqbase

namespace zqengine {
namespace {

// A sheet of 5 x 5 cells that resolves names as a sheet does: the handler
// first, then cell names (a name that is no cell name raises "Unknown
// identifier!"; a cell outside the sheet stays unresolved).
class FakeSheet : public ZQSheetHooks {
 public:
  // FireOnVariable fills the result only for names kept here, yet reports true for every name.
  // Keys are upper case because names reach the handler upper-cased, so x finds X.
  std::map<std::string, Variant> variables;  // answered by the OnVariable handler
  std::map<std::pair<int, int>, Variant> cells;
  std::function<void(const std::string&, const std::vector<Variant>&, Variant&)> on_function;
  // Counts every FireOnVariable call, so the check-only test can see that a lookup took place.
  int variable_lookups = 0;

  bool FireOnFunction(const std::string& name, const std::vector<Variant>& params,
                      Variant& result) override {
    // Without a handler it reports false, and functions registered with the manager, such as ARGS
    // and STRING, still answer.
    if (!on_function) return false;
    on_function(name, params, result);
    return true;
  }
  void DoFunction(const std::string&, const std::vector<Variant>&, Variant&) override {}
  bool FireOnVariable(const std::string& name, Variant& result) override {
    ++variable_lookups;
    auto it = variables.find(name);
    if (it != variables.end()) result = it->second;
    return true;
  }
  void DoVariable(const std::string& name, Variant& result) override {
    Point p = ParseCellName(name);
    // Only names inside the 5 x 5 sheet set the result. A cell outside leaves it as it came, and
    // the tests expect such names (A6, F1) to end as unknown identifiers.
    if (p.x < 5 && p.y < 5) {
      auto it = cells.find({p.x, p.y});
      // A cell inside the sheet with no entry gives an empty Variant, which is how B2 evaluates to
      // empty and B2+1 to 1.0.
      result = it == cells.end() ? Variant() : it->second;
    }
  }
  void PrinterMetricsChanged() override {}
};

class CalculatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting the manager keeps functions registered by one test, such as FAIL, from reaching
    // another.
    ResetManagerForTesting();
    // The decimal separator is process-wide state; saving it here lets TearDown undo
    // UseDecimalComma.
    saved_separator_ = zqbase::DefaultFormatSettings().decimal_separator;
    // A function that lists its arguments, to see what reached it.
    GetManager().RegisterFunction("ARGS",
                                  [](ZQSheetHooks*, const std::vector<Variant>& p, Variant& r) {
                                    std::string text;
                                    // Arguments join with '|', so a ',' in the result can only
                                    // come from inside one argument, as under the decimal comma.
                                    for (const Variant& v : p)
                                      text += (text.empty() ? "" : "|") + v.AsString();
                                    r = Variant(text);
                                  });
  }
  void TearDown() override {
    zqbase::DefaultFormatSettings().decimal_separator = saved_separator_;
    ResetManagerForTesting();
  }

  void UseDecimalComma() { zqbase::DefaultFormatSettings().decimal_separator = ','; }

  // Evaluates into a marker, so a formula that leaves the result alone shows.
  Variant Eval(const std::string& text, ZQSheetHooks* sheet = nullptr, bool check_only = false) {
    TZQCalculator calc(sheet);
    calc.SetCheckOnly(check_only);
    // A marker string is used rather than an empty Variant, so a formula that leaves the result
    // alone differs from one that empties it, as check-only mode does.
    Variant result("marker");
    calc.Evaluate(text, result);
    return result;
  }

  char saved_separator_ = '.';
};

struct ResultCase {
  const char* formula;
  Variant expected;
};

TEST_F(CalculatorTest, ResultsWithTheirKinds) {
  FakeSheet sheet;
  sheet.cells[{0, 0}] = Variant(int32_t{4});  // A1
  // A1 is cell (0, 0). The key X is upper case while the formulas write x.
  sheet.variables["X"] = Variant(int32_t{2});
  // Worked values: '-8 shr 28' shifts the 32-bit pattern of -8 right without sign to 15, and '1
  // shl 33' gives 2, so the count wraps at 32. '-7 mod 2' keeps the dividend's sign. 'x*A1'
  // multiplies integers 2 and 4 into integer 8, and 'B2*A1' turns empty times 4 into integer 0.
  const ResultCase cases[] = {
      // Precedence and associativity; numbers are doubles.
      {"1+2*3", Variant(7.0)},
      {"(1+2)*3", Variant(9.0)},
      {"10-4-3", Variant(3.0)},
      {"2*3/4", Variant(1.5)},
      {"7/2", Variant(3.5)},
      // Integer operators round doubles to 32-bit integers.
      {"7 div 2", Variant(int32_t{3})},
      {"7 mod 2", Variant(int32_t{1})},
      {"-7 mod 2", Variant(int32_t{-1})},
      {"7 DIV 2 + 7 Mod 3", Variant(int32_t{4})},
      {"1 shl 4", Variant(int32_t{16})},
      {"-8 shr 28", Variant(int32_t{15})},
      {"1 shl 33", Variant(int32_t{2})},
      {"1 or 2", Variant(int32_t{3})},
      {"(1<2) or (2<1)", Variant(true)},
      {"not 0", Variant(int32_t{-1})},
      {"not (1=1)", Variant(false)},
      {"-(-3)", Variant(3.0)},
      {"+-+2", Variant(-2.0)},
      {"- -2*3", Variant(6.0)},
      // Comparisons give Booleans; strings compare exactly.
      {"2>=2", Variant(true)},
      {"3>=2", Variant(true)},
      {"1>=2", Variant(false)},
      {"1<>2", Variant(true)},
      {"2<=1", Variant(false)},
      {"1+1=2", Variant(true)},
      {"'a'<'b'", Variant(true)},
      {"'a'='A'", Variant(false)},
      {"'10'>9", Variant(true)},
      // Numbers.
      {"1.", Variant(1.0)},
      {"1.5E+2", Variant(150.0)},
      {"25e-1", Variant(2.5)},
      {"2147483647+1", Variant(2147483648.0)},
      // Strings and references are text.
      {"#65#66'CD'^M", Variant(std::string("ABCD\r"))},
      {"'ab'''", Variant(std::string("ab"))},
      {"'ab'''#33", Variant(std::string("ab!"))},
      {"^a^Z", Variant(std::string("\x01\x1a"))},
      {"#0", Variant(std::string(1, '\0'))},
      {"#20013", Variant(std::string("\xe4\xb8\xad"))},
      {"#233", Variant(std::string("\xc3\xa9"))},
      {"'a'+'b'", Variant(std::string("ab"))},
      {"'2'+3", Variant(5.0)},
      {"$A$1", Variant(std::string("$A$1"))},
      {"a1:b3", Variant(std::string("a1:b3"))},
      {"args($A$1,A1:B3)", Variant(std::string("$A$1|A1:B3"))},
      // Functions get their evaluated arguments, ten at most.
      {"string(12)", Variant(std::string("12"))},
      {"Integer('7')+1", Variant(8.0)},
      {"args(1,2,3,4,5,6,7,8,9,10)", Variant(std::string("1|2|3|4|5|6|7|8|9|10"))},
      // Names through the sheet: its handler, then cell names.
      {"x*A1", Variant(int32_t{8})},
      {"B2", Variant()},
      {"B2+1", Variant(1.0)},
      {"B2*A1", Variant(int32_t{0})},
      // The formula ends at a character that starts no token.
      {"1+2 ! 5", Variant(3.0)},
      {"50%", Variant(50.0)},
      {"1\t+2", Variant(1.0)},
      {"3+4\xc3\xa9", Variant(7.0)},
      {"2 . 5", Variant(2.0)},
  };
  // Cases such as '1\t+2' and '50%' show that a tab or '%' ends the formula and keeps only what
  // came before.
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.formula);
    Variant v;
    // ASSERT_NO_THROW ends the test at the first formula that throws, so later cases do not run
    // after such a failure.
    ASSERT_NO_THROW(v = Eval(c.formula, &sheet));
    EXPECT_EQ(v, c.expected);
  }
}

TEST_F(CalculatorTest, EmptyTextLeavesTheResultAlone) {
  // Text whose first character starts no token ('.', '!', tab) counts as empty, like blank text,
  // and the marker survives.
  for (const char* text : {"", "   ", ".5", "!1", "\t1"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Eval(text), Variant("marker"));
  }
  // The text ends at its first zero byte.
  EXPECT_EQ(Eval(std::string("1+2\0+3", 6)), Variant(3.0));
}

struct ErrorCase {
  const char* formula;
  // Selects which exception class ExpectError requires through dynamic_cast.
  enum Kind { kSyntax, kUnknown } kind;
  const char* message;
  // Expected value of the exception's Position. For example, '1+' expects 2, its length, and '*2'
  // expects 1.
  int32_t position;
};

// Only EZQFormula is caught here. Any other exception leaves this function and fails the test, and
// no exception at all is reported as a failure.
void ExpectError(const ErrorCase& c, const std::function<void()>& evaluate) {
  SCOPED_TRACE(c.formula);
  try {
    evaluate();
    ADD_FAILURE() << "no error";
  } catch (const EZQFormula& e) {
    EXPECT_EQ(e.Message(), c.message);
    EXPECT_EQ(e.Position(), c.position);
    if (c.kind == ErrorCase::kSyntax) {
      EXPECT_NE(dynamic_cast<const EZQSyntax*>(&e), nullptr) << e.Message();
    } else {
      EXPECT_NE(dynamic_cast<const EZQUnknown*>(&e), nullptr) << e.Message();
    }
  }
}

TEST_F(CalculatorTest, ErrorsAndTheirPositions) {
  using K = ErrorCase;
  // These cases run without a sheet. '1<2<3' shows that comparisons do not chain, and eleven
  // arguments exceed the limit of ten.
  const ErrorCase no_sheet[] = {
      {"1<2<3", K::kSyntax, "Syntax Error: Unexpected End", 4},
      {"args(1;2)", K::kSyntax, "Syntax Error: Missing ')'", 6},
      {"args()", K::kSyntax, "Syntax Error", 6},
      {"(1+2", K::kSyntax, "Syntax Error: Missing ')'", 4},
      {"(1+2]", K::kSyntax, "Syntax Error: Missing ')'", 5},
      {"1+", K::kSyntax, "Syntax Error", 2},
      {"*2", K::kSyntax, "Syntax Error", 1},
      {"1 2", K::kSyntax, "Syntax Error: Unexpected End", 3},
      {"1.5E", K::kSyntax, "Syntax Error", 4},
      {"1.5e+", K::kSyntax, "Syntax Error", 5},
      {"1.5Ex", K::kSyntax, "Syntax Error", 4},
      {"'A B'", K::kSyntax, "Syntax Error: Unterminated String", 2},
      {"'AB", K::kSyntax, "Syntax Error: Unterminated String", 3},
      {"'A\tB'", K::kSyntax, "Syntax Error: Unterminated String", 2},
      {"#", K::kSyntax, "Syntax Error: Invalid String Constant", 1},
      {"'a'#x", K::kSyntax, "Syntax Error: Invalid String Constant", 4},
      {"#65536", K::kSyntax, "Syntax Error: Invalid String Constant", 6},
      {"#99999999999999999999", K::kSyntax, "Syntax Error: Invalid String Constant", 21},
      {"^1", K::kSyntax, "Syntax Error: Invalid Character Constant", 1},
      {"'a'^", K::kSyntax, "Syntax Error: Invalid Character Constant", 4},
      {"abc+1", K::kUnknown, "Unknown Identifier: abc", 4},
      {"foo(1)", K::kUnknown, "Unknown Identifier: foo()", 6},
      {"Foo(1) + 2", K::kUnknown, "Unknown Identifier: Foo()", 6},
      {"1+2,3", K::kSyntax, "Syntax Error: Unexpected End", 4},
      {"args(1,2,3,4,5,6,7,8,9,10,11)", K::kSyntax, "Syntax Error: Too Many Parameters", 26},
  };
  for (const ErrorCase& c : no_sheet) ExpectError(c, [&] { Eval(c.formula); });

  FakeSheet sheet;
  sheet.variables["X"] = Variant(int32_t{1});
  // With the sheet, F1 and A6 lie outside its 5 x 5 cells, so the cell lookup leaves them
  // unresolved.
  const ErrorCase with_sheet[] = {
      {"F1+1", K::kUnknown, "Unknown Identifier: F1", 3},
      {"A6", K::kUnknown, "Unknown Identifier: A6", 2},
      {"x_y", K::kSyntax, "Syntax Error: Unexpected End", 3},
  };
  for (const ErrorCase& c : with_sheet) ExpectError(c, [&] { Eval(c.formula, &sheet); });
}

TEST_F(CalculatorTest, ErrorsOfLookupsAndArithmeticPassThrough) {
  // This sheet has no variables, so 'abc' reaches the sheet's cell lookup. Its error passes
  // through as EZQGridError, not as any EZQFormula.
  FakeSheet sheet;
  // A name that is no cell name: the sheet's own error, not a formula error,
  // so the cell shows "#VALUE!" rather than "#NAME!".
  try {
    Eval("abc+1", &sheet);
    ADD_FAILURE() << "no error";
  } catch (const EZQFormula&) {
    ADD_FAILURE() << "became a formula error";
  } catch (const EZQGridError& e) {
    EXPECT_EQ(e.Message(), "Unknown identifier!");
  }
  // Real division by zero is told apart from the integer one, which a cell
  // shows as "#VALUE!" like any other error.
  EXPECT_THROW(Eval("1/0"), zqbase::EZeroDivide);
  EXPECT_THROW(Eval("0/0"), zqbase::EInvalidOp);
  EXPECT_THROW(Eval("7 div 0"), zqbase::EDivByZero);
  EXPECT_THROW(Eval("7 mod (1-1)"), zqbase::EDivByZero);
  // 1E308*10 passes the double range and raises EOverflow, while a literal beyond that range fails
  // in conversion with EConvertError.
  EXPECT_THROW(Eval("1E308*10"), zqbase::EOverflow);
  EXPECT_THROW(Eval("'x'*2"), zqbase::EVariantTypeCastError);
  EXPECT_THROW(Eval("'x'<1"), zqbase::EVariantTypeCastError);
  EXPECT_THROW(Eval("1E400"), zqbase::EConvertError);
  // A function's own error passes too.
  GetManager().RegisterFunction("FAIL", [](ZQSheetHooks*, const std::vector<Variant>&, Variant&) {
    throw EZQGridError("failed");
  });
  EXPECT_THROW(Eval("1+fail(1)"), EZQGridError);
}

TEST_F(CalculatorTest, DecimalCommaSwapsTheSeparators) {
  UseDecimalComma();
  // With ',' as the decimal separator, ';' separates arguments. So 'args(1;2,5)' has two
  // arguments, 1 and 2,5, while 'args(1,2)' has one, the number 1,2.
  const ResultCase cases[] = {
      {"1,5+1", Variant(2.5)},
      {"args(1;2,5)", Variant(std::string("1|2,5"))},
      {"1,5E1", Variant(15.0)},
      {"1.5", Variant(1.0)},  // "." starts no token: the formula ends
      {"args(1,2)", Variant(std::string("1,2"))},
  };
  for (const ResultCase& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(Eval(c.formula), c.expected);
  }
  // Under the decimal comma, 'args(1, 2)' fails with Missing ')', and in '1;2' the ';' outside an
  // argument list leaves an unexpected end.
  ExpectError({"args(1, 2)", ErrorCase::kSyntax, "Syntax Error: Missing ')'", 9},
              [&] { Eval("args(1, 2)"); });
  ExpectError({"1;2", ErrorCase::kSyntax, "Syntax Error: Unexpected End", 2}, [&] { Eval("1;2"); });
}

TEST_F(CalculatorTest, CheckOnlyParsesAndLooksUpButAppliesNoOperator) {
  FakeSheet sheet;
  int calls = 0;
  sheet.on_function = [&](const std::string& name, const std::vector<Variant>& p, Variant& r) {
    ++calls;
    if (name == "KNOWN") r = p.front();
  };
  // Each of these formulas throws when evaluated. In check-only mode no operator is applied, so
  // none of them raises.
  for (const char* text : {"1/0", "7 div 0", "'x'*2", "1<'x'", "-'x'", "not 'x'"}) {
    SCOPED_TRACE(text);
    EXPECT_NO_THROW(Eval(text, &sheet, true));
  }
  // The result is emptied first, also when the text is blank.
  EXPECT_EQ(Eval("  ", &sheet, true), Variant());
  // Even with no operator applied, '2*3' leaves a result of double type.
  EXPECT_EQ(Eval("2*3", &sheet, true).Type(), zqbase::VarType::kDouble);

  // Lookups still happen in check-only mode: the function reaches the handler once, and B2 costs
  // one variable lookup.
  EXPECT_NO_THROW(Eval("known(B2)+1", &sheet, true));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sheet.variable_lookups, 1);
  // The handler runs for 'unknown' too, which raises the count to 2, and the call still ends in
  // EZQUnknown.
  EXPECT_THROW(Eval("unknown(1)", &sheet, true), EZQUnknown);
  EXPECT_EQ(calls, 2);
  // F1 lies outside the sheet; syntax is checked as in a full evaluation.
  EXPECT_THROW(Eval("F1", &sheet, true), EZQUnknown);
  EXPECT_THROW(Eval("1+", &sheet, true), EZQSyntax);
}

TEST_F(CalculatorTest, FunctionNamesAreLookedUpInUpperCase) {
  FakeSheet sheet;
  std::vector<std::string> names;
  std::vector<size_t> counts;
  sheet.on_function = [&](const std::string& name, const std::vector<Variant>& p, Variant& r) {
    names.push_back(name);
    counts.push_back(p.size());
    r = Variant(int32_t{1});
  };
  sheet.variables["MIXEDCASE"] = Variant(int32_t{5});
  // 'sUm' reaches the handler as SUM and 'MixedCase' finds MIXEDCASE, so 1 + 5 gives integer 6.
  // '2+3' counts as one argument, which makes three in all.
  EXPECT_EQ(Eval("sUm(1, 2+3, 'a') + MixedCase", &sheet), Variant(int32_t{6}));
  EXPECT_EQ(names, std::vector<std::string>{"SUM"});
  EXPECT_EQ(counts, std::vector<size_t>{3});
}

TEST_F(CalculatorTest, NestingIsBoundedInsteadOfExhaustingTheStack) {
  // Builds depth opening brackets, then 1, then depth closing ones. 100 levels evaluate, while
  // 100000 raise EZQSyntax, as do long chains of unary signs and nested calls.
  auto nested = [](int depth) { return std::string(depth, '(') + "1" + std::string(depth, ')'); };
  EXPECT_EQ(Eval(nested(100)), Variant(1.0));
  EXPECT_THROW(Eval(nested(100000)), EZQSyntax);
  EXPECT_THROW(Eval(std::string(100000, '-') + "1"), EZQSyntax);
  EXPECT_THROW(Eval(std::string(100000, '+') + "1"), EZQSyntax);
  std::string calls;
  for (int i = 0; i < 100000; ++i) calls += "string(";
  EXPECT_THROW(Eval(calls), EZQSyntax);
  // A long flat formula is no nesting.
  std::string sum = "0";
  // Ten thousand additions side by side stay at one level of nesting and give 10000.0.
  for (int i = 0; i < 10000; ++i) sum += "+1";
  EXPECT_EQ(Eval(sum), Variant(10000.0));
}

}  // namespace
}  // namespace zqengine
