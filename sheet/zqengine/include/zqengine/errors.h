// The exception family of the spreadsheet set and its message texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "zqbase/exceptions.h"
#include "zqbase/text.h"

namespace zqengine {

// The set's general error.
class EZQGridError : public zqbase::Exception {
 public:
  using zqbase::Exception::Exception;
};

// A formula error, with the character offset in the formula where it was
// found (0 when none).
class EZQFormula : public EZQGridError {
 public:
  EZQFormula(std::string message, int32_t position)
      : EZQGridError(std::move(message)), position_(position) {}
  static EZQFormula Create(std::string message, int32_t position) {
    return EZQFormula(std::move(message), position);
  }
  static EZQFormula CreateFmt(std::string_view message, int32_t position,
                              std::initializer_list<zqbase::FormatArg> args) {
    return EZQFormula(zqbase::Format(message, args), position);
  }
  int32_t Position() const { return position_; }

 private:
  int32_t position_;
};

#define ZQ_FORMULA_ERROR(Name)                                             \
  class Name : public EZQFormula {                                         \
   public:                                                                 \
    using EZQFormula::EZQFormula;                                          \
    static Name Create(std::string message, int32_t position) {            \
      return Name(std::move(message), position);                           \
    }                                                                      \
    static Name CreateFmt(std::string_view message, int32_t position,      \
                          std::initializer_list<zqbase::FormatArg> args) { \
      return Name(zqbase::Format(message, args), position);                \
    }                                                                      \
  }

ZQ_FORMULA_ERROR(EZQSyntax);
ZQ_FORMULA_ERROR(EZQUnknown);
ZQ_FORMULA_ERROR(EZQCircular);

#undef ZQ_FORMULA_ERROR

// The set's message texts.
namespace messages {
inline constexpr std::string_view kManagerDestroyed = "ZQManager has been already destroyed!";
inline constexpr std::string_view kUnknownStreamFormat = "Unknown ZQGrid stream format!";
inline constexpr std::string_view kListRange = "List index %d is out of range!";
// A line count beyond what one axis part of a sheet can hold.
inline constexpr std::string_view kLineLimit = "%d lines are more than a sheet can hold (%d)!";
// A cell asked for left of the title columns or above the title rows.
inline constexpr std::string_view kCellOutside = "Cell [%d, %d] lies outside the sheet!";
inline constexpr std::string_view kUnknownIdentifier = "Unknown identifier!";
// What a formula cell shows for its error codes 1 to 4.
inline constexpr std::string_view kValueError = "#VALUE!";
inline constexpr std::string_view kNameError = "#NAME!";
inline constexpr std::string_view kDivZeroError = "#DIV/0!";
inline constexpr std::string_view kCircularError = "#CIRCULAR!";
}  // namespace messages

}  // namespace zqengine
