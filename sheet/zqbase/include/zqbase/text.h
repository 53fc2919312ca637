// Text helpers: case folding, Format with %s and %d, the code-page codec at
// stream boundaries, and the string list.
#pragma once

#include <any>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zqbase {

// Case folding and comparison of ASCII letters; other bytes (UTF-8
// sequences) compare as they are.
std::string UpperCase(std::string_view text);
std::string LowerCase(std::string_view text);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// One argument of Format: a number or a text.
using FormatArg = std::variant<int64_t, std::string_view>;

// Formats `pattern` with %s (text), %d (signed), %u (unsigned), %x (hex)
// and %%, each optionally with "-" (left-justify), a width and, for %s, a
// precision (".n", at most n characters) or, for %d, a minimum digit count.
// A missing or mismatched argument raises EConvertError
// "Format '<pattern>' invalid or incompatible with argument".
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args = {});

// The code page of sheet streams, component streams and the clipboard:
// GB18030 (a superset of GBK) outside, UTF-8 inside.
std::string ToCodePage(std::string_view utf8);
std::string FromCodePage(std::string_view bytes);

enum class Duplicates { kIgnore, kAccept, kError };

// A list of strings, each with an optional object. Sorted lists keep their
// order on insertion and find by binary search; lookups are case-insensitive
// unless CaseSensitive is set.
class StringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int index) const { return Strings(index); }
  const std::string& Strings(int index) const;
  void Put(int index, std::string text);
  std::any& Objects(int index);
  const std::any& Objects(int index) const;

  // Appends, or inserts at the sorted position. Returns the index; with
  // Duplicates::kError a name already present raises EStringListError.
  int Add(std::string text, std::any object = {});
  void Insert(int index, std::string text, std::any object = {});
  void Delete(int index);
  void Clear() { items_.clear(); }
  int IndexOf(std::string_view text) const;
  // Binary search of a sorted list: true and the index when found, else
  // false and the insertion index.
  bool Find(std::string_view text, int& index) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool value);
  Duplicates DuplicatesMode() const { return duplicates_; }
  void SetDuplicates(Duplicates mode) { duplicates_ = mode; }

  // Every line followed by CR LF.
  std::string Text() const;
  // Replaces the lines by `text` split at CR LF, CR or LF (a trailing break
  // adds no empty line).
  void SetText(std::string_view text);

 private:
  struct Item {
    std::string text;
    std::any object;
  };
  int Compare(std::string_view a, std::string_view b) const;
  void CheckIndex(int index) const;
  void Sort();

  std::vector<Item> items_;
  bool sorted_ = false;
  bool case_sensitive_ = false;
  Duplicates duplicates_ = Duplicates::kIgnore;
};

}  // namespace zqbase
