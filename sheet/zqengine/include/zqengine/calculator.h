// The formula calculator: evaluates the text of a formula (what follows the
// leading "=") to one value. It is a single-pass recursive-descent parser
// that evaluates while it parses, over Variant and its arithmetic.
//
// Names are not resolved here: a function call goes to the manager's
// CallFunction and a bare identifier to its GetIdentifier, which fall back to
// the sheet's handlers (cell names such as B2 are the sheet's business).
// A sheet creates one calculator per evaluation; it keeps no state between
// evaluations.
//
// Lexical rules, briefly:
//   - only the blank (code 32) is skipped; any character that starts no
//     token (":", ".", "!", "%", a tab, a byte of 128 or more, ...) ends the
//     formula and the rest is ignored;
//   - numbers use the decimal separator of the process-wide format settings,
//     and the list separator is "," when that is "." and ";" when it is ",";
//   - a string constant is one or more adjacent parts: #65 (a character by
//     code), 'text' (up to a quote, a blank or a control character; two
//     adjacent quotes add nothing) and ^M (a control character);
//   - a word starting with "$" or containing ":" is a reference, handed on
//     as text; or, div, mod, not, shl and shr are operators in any case.
//
// Errors: EZQSyntax "Syntax Error[: detail]" and EZQUnknown "Unknown
// Identifier: name", both with the offset just after the token that showed
// the error; whatever a name lookup or the Variant arithmetic raises passes
// through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zqbase/variant.h"
#include "zqengine/manager.h"

namespace zqengine {

class TZQCalculator {
 public:
  // The kinds of token NextToken reads.
  enum Token : uint8_t {
    kEnd = 0,           // end of text, or a character that starts no token
    kUnclassified = 1,  // a token begun but not completed: the parser fails on it
    kOpen = 2,
    kClose = 3,
    kListSeparator = 4,
    kNumber = 5,
    kReference = 6,
    kString = 7,
    kIdentifier = 8,
    kMultiply = 9,
    kDivide = 10,
    kIntDivide = 11,
    kModulo = 12,
    kShiftLeft = 13,
    kShiftRight = 14,
    kBitAnd = 15,  // no spelling produces it
    kNot = 16,
    kPlus = 17,
    kMinus = 18,
    kOr = 19,
    kBitXor = 20,  // no spelling produces it
    kEqual = 21,
    kLess = 22,
    kGreater = 23,
    kLessEqual = 24,
    kGreaterEqual = 25,
    kNotEqual = 26,
  };

  // `sheet` is the sheet on whose behalf names are resolved, or null. Check
  // only is off until the caller sets it.
  explicit TZQCalculator(ZQSheetHooks* sheet);
  TZQCalculator(const TZQCalculator&) = delete;
  TZQCalculator& operator=(const TZQCalculator&) = delete;

  ZQSheetHooks* Sheet() const { return sheet_; }
  // When set, operators are parsed but not applied: the operands are still
  // evaluated and functions and identifiers still looked up, so an unknown
  // name raises while "1/0" does not. Used to validate a formula.
  bool CheckOnly() const { return check_only_; }
  void SetCheckOnly(bool check_only) { check_only_ = check_only; }

  // Evaluates `text` into `result`. In check-only mode result is emptied
  // first. An empty or blank text leaves result as it is. The text ends at
  // its first zero byte.
  void Evaluate(const std::string& text, zqbase::Variant& result);

 private:
  void NextToken();
  void ReadNumber();
  void ReadString();
  void ReadWord();

  zqbase::Variant Relation();
  zqbase::Variant Sum();
  zqbase::Variant Term();
  zqbase::Variant Unary();
  zqbase::Variant Primary();
  zqbase::Variant FunctionCall(const std::string& name);
  zqbase::Variant Identifier(const std::string& name);

  [[noreturn]] void SyntaxError(std::string_view detail = {}) const;
  [[noreturn]] void IdentifierError(const std::string& name) const;
  int32_t Position() const { return static_cast<int32_t>(current_ - start_); }

  const char* start_ = nullptr;
  const char* current_ = nullptr;
  Token token_ = kEnd;
  ZQSheetHooks* sheet_;
  std::string token_text_;
  zqbase::Variant number_;
  bool check_only_ = false;
  // How deeply operands are nested now; bounded so that no formula can
  // exhaust the stack.
  int depth_ = 0;
};

}  // namespace zqengine
