// The formula calculator: its lexer (NextToken and the number, string and
// word readers), the parser levels from Relation down to Primary, which
// apply the Variant operators as they go, and the name lookups through the
// manager.
#include "zqengine/calculator.h"

#include <vector>

#include "zqbase/format.h"
#include "zqbase/text.h"

using zqbase::Variant;

namespace zqengine {

namespace {

// Deep enough for any formula a person writes; shallow enough that the
// recursion cannot exhaust the stack.
constexpr int kMaxDepth = 256;
// A call takes at most this many arguments; FunctionCall checks before reading each one, so an
// eleventh argument raises "Too Many Parameters".
constexpr int kMaxParameters = 10;
// The largest code a "#" constant may give; ReadString stops multiplying once the code passes it,
// so a long run of digits cannot wrap around before it is refused.
constexpr uint32_t kMaxCharCode = 65535;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsWordChar(char c) { return c == '$' || IsDigit(c) || IsLetter(c); }

// The character with a 16-bit code, in our UTF-8 text. A lone surrogate has
// no character: it becomes "?", as the code-page conversion gives for a
// character it cannot map.
void AppendCharCode(std::string& text, uint32_t code) {
  // Codes below 0x800 take one or two UTF-8 bytes and the rest three; e.g. 0x20AC gives E2 82 AC,
  // from 0xE0|2, 0x80|0x02 and 0x80|0x2C.
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code >= 0xD800 && code <= 0xDFFF) {
    text += '?';
  } else {
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Before a binary operator is applied, an empty operand is the integer 0.
const Variant& ZeroIfEmpty(const Variant& v) {
  static const Variant zero(int32_t{0});
  return v.IsEmpty() ? zero : v;
}

// Applies one binary token to two evaluated operands; relational tokens give a Boolean variant
// from Compare, and arithmetic errors come from the Variant operators. A token not listed returns
// the left operand unchanged.
Variant ApplyBinary(TZQCalculator::Token op, const Variant& left, const Variant& right) {
  const Variant& a = ZeroIfEmpty(left);
  const Variant& b = ZeroIfEmpty(right);
  using Rel = Variant::Relation;
  switch (op) {
    case TZQCalculator::kPlus:
      return a + b;
    case TZQCalculator::kMinus:
      return a - b;
    case TZQCalculator::kOr:
      return Variant::Or(a, b);
    case TZQCalculator::kBitXor:
      return Variant::Xor(a, b);
    case TZQCalculator::kMultiply:
      return a * b;
    case TZQCalculator::kDivide:
      return a / b;
    case TZQCalculator::kIntDivide:
      return Variant::IntDiv(a, b);
    case TZQCalculator::kModulo:
      return Variant::Mod(a, b);
    case TZQCalculator::kShiftLeft:
      return Variant::Shl(a, b);
    case TZQCalculator::kShiftRight:
      return Variant::Shr(a, b);
    case TZQCalculator::kBitAnd:
      return Variant::And(a, b);
    case TZQCalculator::kEqual:
      return Variant(Variant::Compare(a, b, Rel::kEqual));
    case TZQCalculator::kLess:
      return Variant(Variant::Compare(a, b, Rel::kLess));
    case TZQCalculator::kGreater:
      return Variant(Variant::Compare(a, b, Rel::kGreater));
    case TZQCalculator::kLessEqual:
      return Variant(Variant::Compare(a, b, Rel::kLessEqual));
    case TZQCalculator::kGreaterEqual:
      return Variant(Variant::Compare(a, b, Rel::kGreaterEqual));
    case TZQCalculator::kNotEqual:
      return Variant(Variant::Compare(a, b, Rel::kNotEqual));
    default:
      return left;
  }
}

// Relies on the token enumeration listing kEqual through kNotEqual, and kMultiply through kBitAnd,
// as contiguous runs.
bool IsRelation(TZQCalculator::Token t) {
  return t >= TZQCalculator::kEqual && t <= TZQCalculator::kNotEqual;
}

bool IsAdding(TZQCalculator::Token t) {
  return t == TZQCalculator::kPlus || t == TZQCalculator::kMinus || t == TZQCalculator::kOr ||
         t == TZQCalculator::kBitXor;
}

bool IsMultiplying(TZQCalculator::Token t) {
  return t >= TZQCalculator::kMultiply && t <= TZQCalculator::kBitAnd;
}

}  // namespace

TZQCalculator::TZQCalculator(ZQSheetHooks* sheet) : sheet_(sheet) {}

// Parses and evaluates in one pass. In check mode result is cleared and operators are skipped, yet
// names and functions are still looked up and may raise. Blank text leaves result as it was.
// depth_ is reset here because an error raised mid-parse leaves it raised.
void TZQCalculator::Evaluate(const std::string& text, Variant& result) {
  if (check_only_) result = Variant();
  start_ = current_ = text.c_str();
  depth_ = 0;
  NextToken();
  if (token_ == kEnd) return;
  result = Relation();
  // Any token left after a whole expression fails, e.g. "1 2" or "a = b = c", since Relation takes
  // only one comparison.
  if (token_ != kEnd) SyntaxError("Unexpected End");
}

// ---- Lexer ----

void TZQCalculator::NextToken() {
  while (*current_ == ' ') ++current_;
  if (*current_ == '\0') {
    token_ = kEnd;
    return;
  }
  token_ = kUnclassified;
  const char c = *current_;
  if (IsDigit(c)) return ReadNumber();
  if (c == '#' || c == '\'' || c == '^') return ReadString();
  if (c == '$' || c == '_' || IsLetter(c)) return ReadWord();

  const char decimal_separator = zqbase::DefaultFormatSettings().decimal_separator;
  ++current_;
  switch (c) {
    case '(':
      token_ = kOpen;
      break;
    case ')':
      token_ = kClose;
      break;
    case '*':
      token_ = kMultiply;
      break;
    case '+':
      token_ = kPlus;
      break;
    case '-':
      token_ = kMinus;
      break;
    case '/':
      token_ = kDivide;
      break;
    case '=':
      token_ = kEqual;
      break;
    case ',':
    case ';':
      // The list separator is whichever of the two is not the decimal one;
      // the other is given back and fails the parse.
      if ((c == ',' && decimal_separator == '.') || (c == ';' && decimal_separator == ',')) {
        token_ = kListSeparator;
      } else {
        --current_;
      }
      break;
    case '<':
      if (*current_ == '=') {
        ++current_;
        token_ = kLessEqual;
      } else if (*current_ == '>') {
        ++current_;
        token_ = kNotEqual;
      } else {
        token_ = kLess;
      }
      break;
    case '>':
      if (*current_ == '=') {
        ++current_;
        token_ = kGreaterEqual;
      } else {
        token_ = kGreater;
      }
      break;
    default:
      // Starts no token: the formula ends here and the rest is ignored.
      token_ = kEnd;
      break;
  }
}

void TZQCalculator::ReadNumber() {
  const zqbase::FormatSettings& fs = zqbase::DefaultFormatSettings();
  const char* begin = current_;
  while (IsDigit(*current_)) ++current_;
  // At most one decimal separator, the one in the default settings: with '.' there, "12.5e-1"
  // reads as 1.25 and "3." as 3.
  if (*current_ == fs.decimal_separator) ++current_;
  while (IsDigit(*current_)) ++current_;
  if (*current_ == 'E' || *current_ == 'e') {
    ++current_;
    if (*current_ == '+' || *current_ == '-') ++current_;
    if (!IsDigit(*current_)) return;  // a broken exponent: token stays unclassified
    while (IsDigit(*current_)) ++current_;
  }
  // The whole run, exponent included, is converted with the same settings, so every number becomes
  // a floating-point variant.
  number_ = Variant(zqbase::StrToFloat(std::string_view(begin, current_ - begin), fs));
  token_ = kNumber;
}

// A string constant is a run of parts with nothing between them: "#" and decimal digits for a
// character code, a quoted part, or "^" and a letter; e.g. 'ab'#65 reads as "abA".
void TZQCalculator::ReadString() {
  token_text_.clear();
  for (;;) {
    const char c = *current_;
    if (c == '#') {
      ++current_;
      if (!IsDigit(*current_)) SyntaxError("Invalid String Constant");
      uint32_t code = 0;
      while (IsDigit(*current_)) {
        if (code <= kMaxCharCode) code = code * 10 + static_cast<uint32_t>(*current_ - '0');
        ++current_;
      }
      if (code > kMaxCharCode) SyntaxError("Invalid String Constant");
      AppendCharCode(token_text_, code);
    } else if (c == '\'') {
      ++current_;
      const char* begin = current_;
      while (*current_ != '\'' && static_cast<unsigned char>(*current_) > 32) ++current_;
      if (*current_ != '\'') SyntaxError("Unterminated String");
      token_text_.append(begin, current_);
      ++current_;
      // A quote right after the closing one is a further, empty part: two
      // quotes do not stand for one.
      while (*current_ == '\'') ++current_;
    } else if (c == '^') {
      ++current_;
      if (!IsLetter(*current_)) SyntaxError("Invalid Character Constant");
      // Clearing bit 0x20 upper-cases the letter, then 64 is taken off: "^a" and "^A" both give
      // code 1, "^M" code 13.
      token_text_ += static_cast<char>((*current_ & ~0x20) - 64);
      ++current_;
    } else {
      break;
    }
  }
  token_ = kString;
}

// The first character is taken unchecked, as NextToken has checked it, so '_' may start a word but
// not continue it.
void TZQCalculator::ReadWord() {
  const char* begin = current_;
  ++current_;
  while (IsWordChar(*current_)) ++current_;
  bool has_colon = false;
  if (*current_ == ':') {
    has_colon = true;
    ++current_;
    while (IsWordChar(*current_)) ++current_;
  }
  token_text_.assign(begin, current_);
  // A word with a leading '$' or a colon, as in "A1:B2", is a reference; its text is passed on as
  // a string and not resolved here.
  if (*begin == '$' || has_colon) {
    token_ = kReference;
    return;
  }
  token_ = kIdentifier;
  // Keywords are matched through SameText only at their exact length, so "order" or "divide" stay
  // identifiers.
  if (token_text_.size() == 2 && zqbase::SameText(token_text_, "or")) {
    token_ = kOr;
  } else if (token_text_.size() == 3) {
    static constexpr struct {
      const char* word;
      Token token;
    } kWords[] = {{"div", kIntDivide},
                  {"mod", kModulo},
                  {"not", kNot},
                  {"shl", kShiftLeft},
                  {"shr", kShiftRight}};
    for (const auto& w : kWords) {
      if (zqbase::SameText(token_text_, w.word)) token_ = w.token;
    }
  }
}

// ---- Parser ----

Variant TZQCalculator::Relation() {
  Variant left = Sum();
  if (IsRelation(token_)) {
    const Token op = token_;
    NextToken();
    Variant right = Sum();
    if (!check_only_) left = ApplyBinary(op, left, right);
  }
  return left;
}

// Left-associative: "8-3-2" gives (8-3)-2 = 3.
Variant TZQCalculator::Sum() {
  Variant left = Term();
  while (IsAdding(token_)) {
    const Token op = token_;
    NextToken();
    Variant right = Term();
    if (!check_only_) left = ApplyBinary(op, left, right);
  }
  return left;
}

// Binds tighter than Sum: "1+2*3" gives 7.
Variant TZQCalculator::Term() {
  Variant left = Unary();
  while (IsMultiplying(token_)) {
    const Token op = token_;
    NextToken();
    Variant right = Unary();
    if (!check_only_) left = ApplyBinary(op, left, right);
  }
  return left;
}

// Prefix operators nest right to left: "- -2" gives 2; unary plus only parses. Unlike binary
// operators, an empty operand is not turned into 0 first.
Variant TZQCalculator::Unary() {
  // Every nesting, by brackets, arguments or prefix operators, passes here.
  if (++depth_ > kMaxDepth) SyntaxError("Formula Too Deeply Nested");
  Variant value;
  if (token_ == kNot || token_ == kPlus || token_ == kMinus) {
    const Token op = token_;
    NextToken();
    value = Unary();
    if (!check_only_) {
      if (op == kNot) value = Variant::Not(value);
      if (op == kMinus) value = Variant::Negate(value);
    }
  } else {
    value = Primary();
  }
  --depth_;
  return value;
}

// The leaves of a formula: brackets recurse to Relation, numbers and strings give their value, and
// a name is a call only when '(' follows it.
Variant TZQCalculator::Primary() {
  Variant value;
  switch (token_) {
    case kOpen:
      NextToken();
      value = Relation();
      if (token_ != kClose) SyntaxError("Missing ')'");
      NextToken();
      return value;
    case kNumber:
      value = number_;
      NextToken();
      return value;
    case kReference:
    case kString:
      value = Variant(token_text_);
      NextToken();
      return value;
    case kIdentifier: {
      std::string name = token_text_;
      NextToken();
      return token_ == kOpen ? FunctionCall(name) : Identifier(name);
    }
    default:
      SyntaxError();
  }
}

// Entered with '(' current; each turn skips it or a list separator, then reads one argument. With
// '.' as decimal separator, "max(1,2)" has two arguments and "max(1;2)" fails on the ';'.
Variant TZQCalculator::FunctionCall(const std::string& name) {
  std::vector<Variant> params;
  do {
    if (static_cast<int>(params.size()) >= kMaxParameters) SyntaxError("Too Many Parameters");
    NextToken();
    params.push_back(Relation());
  } while (token_ == kListSeparator);
  if (token_ != kClose) SyntaxError("Missing ')'");
  Variant result;
  // The name goes upper-cased to the manager, so calls match whatever their case; the error names
  // it as written, with "()". The closing bracket is consumed only after the call.
  if (!GetManager().CallFunction(sheet_, zqbase::UpperCase(name), params, result)) {
    IdentifierError(name + "()");
  }
  NextToken();
  return result;
}

Variant TZQCalculator::Identifier(const std::string& name) {
  Variant result;
  if (!GetManager().GetIdentifier(sheet_, zqbase::UpperCase(name), result)) IdentifierError(name);
  return result;
}

// ---- Errors ----

void TZQCalculator::SyntaxError(std::string_view detail) const {
  if (detail.empty()) throw EZQSyntax("Syntax Error", Position());
  throw EZQSyntax::CreateFmt("Syntax Error: %s", Position(), {detail});
}

void TZQCalculator::IdentifierError(const std::string& name) const {
  throw EZQUnknown::CreateFmt("Unknown Identifier: %s", Position(), {std::string_view(name)});
}

}  // namespace zqengine
