// The exception family of the class library stand-in. Every error the
// library raises derives from Exception, whose message is the text shown to a
// user (English, UTF-8). Subclasses mark the kind, so callers can catch a
// conversion error or a zero division specifically.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zqbase {

// The message is held by the exception itself, so the pointer from what() stays valid for as long
// as the exception object lives. Deriving from std::exception lets a catch of std::exception take
// every library error too.
class Exception : public std::exception {
 public:
  // The message is taken by value and moved in, so passing a temporary string costs no copy.
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const { return message_; }

 private:
  std::string message_;
};

// Each kind gets only Base's constructors and adds no state, so any of them is built from a
// message alone. The macro is undefined after the list so it does not reach files that include
// this header.
#define ZQBASE_EXCEPTION(Name, Base) \
  class Name : public Base {         \
   public:                           \
    using Base::Base;                \
  }

ZQBASE_EXCEPTION(EConvertError, Exception);
ZQBASE_EXCEPTION(EVariantError, Exception);
ZQBASE_EXCEPTION(EVariantTypeCastError, EVariantError);
ZQBASE_EXCEPTION(EVariantOverflowError, EVariantError);
// A catch of EMathError also takes EZeroDivide, EInvalidOp and EOverflow; EIntError does the same
// for the integer kinds below.
ZQBASE_EXCEPTION(EMathError, Exception);
ZQBASE_EXCEPTION(EZeroDivide, EMathError);
ZQBASE_EXCEPTION(EInvalidOp, EMathError);
ZQBASE_EXCEPTION(EOverflow, EMathError);
ZQBASE_EXCEPTION(EIntError, Exception);
ZQBASE_EXCEPTION(EDivByZero, EIntError);
ZQBASE_EXCEPTION(EIntOverflow, EIntError);
ZQBASE_EXCEPTION(EListError, Exception);
// EStringListError derives from Exception directly, not from EListError, so a handler for
// EListError does not catch it.
ZQBASE_EXCEPTION(EStringListError, Exception);
// A catch of EStreamError takes read, write, open and create failures alike.
ZQBASE_EXCEPTION(EStreamError, Exception);
ZQBASE_EXCEPTION(EReadError, EStreamError);
ZQBASE_EXCEPTION(EWriteError, EStreamError);
ZQBASE_EXCEPTION(EFOpenError, EStreamError);
ZQBASE_EXCEPTION(EFCreateError, EStreamError);
ZQBASE_EXCEPTION(EClassNotFound, Exception);
ZQBASE_EXCEPTION(EComponentError, Exception);
ZQBASE_EXCEPTION(EPrinter, Exception);

#undef ZQBASE_EXCEPTION

// The library's messages, in one table so they read the same everywhere.
namespace messages {
// The first %s is the source class and the second is the target class, so assigning with no source
// to a Component reads "Cannot assign a nil to a Component".
inline constexpr std::string_view kAssignError = "Cannot assign a %s to a %s";
inline constexpr std::string_view kInvalidCast = "Invalid variant type conversion";
inline constexpr std::string_view kVarOverflow = "Overflow while converting variant";
inline constexpr std::string_view kZeroDivide = "Floating point division by zero";
inline constexpr std::string_view kInvalidOp = "Invalid floating point operation";
inline constexpr std::string_view kOverflow = "Floating point overflow";
inline constexpr std::string_view kDivByZero = "Division by zero";
inline constexpr std::string_view kIntOverflow = "Integer overflow";
// The %d takes the rejected index: index 5 gives "List index out of bounds (5)".
inline constexpr std::string_view kListIndexError = "List index out of bounds (%d)";
inline constexpr std::string_view kDuplicateString = "String list does not allow duplicates";
inline constexpr std::string_view kSortedListError = "Operation not allowed on sorted string list";
inline constexpr std::string_view kReadError = "Stream read error";
inline constexpr std::string_view kWriteError = "Stream write error";
inline constexpr std::string_view kFOpenError = "Cannot open file %s";
inline constexpr std::string_view kFCreateError = "Cannot create file %s";
// With the system's own words for the cause.
inline constexpr std::string_view kFOpenErrorEx = "Cannot open file \"%s\". %s";
inline constexpr std::string_view kFCreateErrorEx = "Cannot create file \"%s\". %s";
inline constexpr std::string_view kFWriteErrorEx = "Cannot write file \"%s\". %s";
// FindClass in classes.h describes raising EClassNotFound with exactly this text.
inline constexpr std::string_view kClassNotFound = "Class %s not found";
// This message and the next one match the EComponentError cases that Component::SetName describes:
// a duplicate name within one owner and a name that is not an identifier.
inline constexpr std::string_view kDuplicateName = "A component named %s already exists";
inline constexpr std::string_view kInvalidName = "'%s' is not a valid component name";
inline constexpr std::string_view kNoDefaultPrinter =
    "There is no default printer currently selected";
inline constexpr std::string_view kNotPrinting = "Printer is not currently printing";
inline constexpr std::string_view kPrinting = "Printing in progress";
// The quoted %s takes the text that failed to parse, as in "'abc' is not a valid integer value".
inline constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kInvalidDate = "'%s' is not a valid date";
inline constexpr std::string_view kInvalidTime = "'%s' is not a valid time";
inline constexpr std::string_view kInvalidDateTime = "'%s' is not a valid date and time";
inline constexpr std::string_view kInvalidBoolean = "'%s' is not a valid boolean value";
}  // namespace messages

}  // namespace zqbase
