/*
 * Provides ASCII-only case folding and comparison, a small printf-style formatter, GB18030
 * conversion, and StringList. Format walks the pattern once, takes one typed argument per
 * directive, and throws EConvertError on any malformed directive or mismatched argument.
 * StringList keeps its items (text plus an std::any object) in a vector. When sorted_ is set, Add
 * and IndexOf use the binary search in Find, and the duplicates_ policy applies to Add. Compare
 * decides the order, using case_sensitive_, so changing that flag re-sorts a sorted list.
 */
#include "zqbase/text.h"

#include <algorithm>
#include <cctype>

#include "platform/gbk.h"
#include "zqbase/exceptions.h"

namespace zqbase {

// Only the bytes 'a'..'z' change, so multibyte GB18030 or UTF-8 sequences pass through untouched.
std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& ch : out) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return out;
}

// Each byte is folded to upper case and compared as unsigned, so non-ASCII bytes sort after ASCII.
// Folding to upper means "a" becomes 0x41 and sorts before "_" (0x5F). When one string is a prefix
// of the other, the shorter sorts first: "ab" against "AbC" gives -1.
int CompareText(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(std::string_view a, std::string_view b) {
  // The size test is a quick exit. Unequal lengths can never compare equal.
  return a.size() == b.size() && CompareText(a, b) == 0;
}

namespace {

[[noreturn]] void FormatError(std::string_view pattern) {
  throw EConvertError("Format '" + std::string(pattern) +
                      "' invalid or incompatible with argument");
}

// The width is a minimum and never truncates. If left is set, spaces go after the piece, otherwise
// before it.
void Pad(std::string& out, const std::string& piece, bool left, size_t width) {
  if (piece.size() >= width) {
    out += piece;
  } else if (left) {
    out += piece;
    out.append(width - piece.size(), ' ');
  } else {
    out.append(width - piece.size(), ' ');
    out += piece;
  }
}

}  // namespace

// A directive is %[-][width][.precision]conv, where conv is s, d, u or x in either case. Each
// directive takes the next argument in order. Arguments left over at the end are not checked.
std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    char ch = pattern[i];
    if (ch != '%') {
      out += ch;
      continue;
    }
    // A lone '%' at the end of the pattern is an error.
    if (++i >= pattern.size()) FormatError(pattern);
    if (pattern[i] == '%') {
      out += '%';
      continue;
    }
    bool left = false;
    if (pattern[i] == '-') {
      left = true;
      ++i;
    }
    size_t width = 0;
    while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i]))) {
      width = width * 10 + static_cast<size_t>(pattern[i++] - '0');
      // Width and precision are capped at 4096, so a long run of digits cannot grow the output or
      // overflow the accumulator.
      if (width > 4096) FormatError(pattern);
    }
    int precision = -1;
    if (i < pattern.size() && pattern[i] == '.') {
      precision = 0;
      ++i;
      while (i < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[i]))) {
        precision = precision * 10 + (pattern[i++] - '0');
        if (precision > 4096) FormatError(pattern);
      }
    }
    // Running out of arguments before the conversion letter is reached is an error.
    if (i >= pattern.size() || arg == args.end()) FormatError(pattern);
    char conv = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[i])));
    const FormatArg& value = *arg++;
    std::string piece;
    if (conv == 's') {
      if (!std::holds_alternative<std::string_view>(value)) FormatError(pattern);
      piece = std::string(std::get<std::string_view>(value));
      // For strings, the precision is a maximum length: "%.2s" applied to "abc" gives "ab".
      if (precision >= 0 && piece.size() > static_cast<size_t>(precision)) piece.resize(precision);
    } else if (conv == 'd' || conv == 'u' || conv == 'x') {
      if (!std::holds_alternative<int64_t>(value)) FormatError(pattern);
      int64_t n = std::get<int64_t>(value);
      bool negative = false;
      if (conv == 'd') {
        negative = n < 0;
        // The magnitude is negated in unsigned arithmetic, so INT64_MIN converts without overflow.
        // For example, -5 gives "5", and the sign is added later.
        uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
        piece = std::to_string(magnitude);
      } else {
        uint64_t u = static_cast<uint32_t>(n);
        // Negative values print as 64-bit two's complement, so -1 with %x gives FFFFFFFFFFFFFFFF.
        if (n > 0xFFFFFFFFLL || n < 0) u = static_cast<uint64_t>(n);
        if (conv == 'u') {
          piece = std::to_string(u);
        } else {
          static const char* kHex = "0123456789ABCDEF";
          // Digits are prepended from the lowest nibble upward, and the do-while makes 0 print as
          // "0". For example, 255 gives "FF".
          do {
            piece.insert(piece.begin(), kHex[u & 15]);
            u >>= 4;
          } while (u != 0);
        }
      }
      // Zero padding comes before the sign. With "%6.3d", -5 becomes "005", then "-005", then "
      // -005" after Pad.
      if (precision > 0 && piece.size() < static_cast<size_t>(precision)) {
        piece.insert(0, static_cast<size_t>(precision) - piece.size(), '0');
      }
      if (negative) piece.insert(piece.begin(), '-');
    } else {
      FormatError(pattern);
    }
    Pad(out, piece, left, width);
  }
  return out;
}

std::string ToCodePage(std::string_view utf8) { return platform::Utf8ToGb18030(utf8); }

std::string FromCodePage(std::string_view bytes) { return platform::Gb18030ToUtf8(bytes); }

// StringList

int StringList::Compare(std::string_view a, std::string_view b) const {
  // Case-sensitive order uses plain byte comparison, reduced to -1, 0 or 1 to match CompareText.
  if (case_sensitive_) return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  return CompareText(a, b);
}

void StringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) {
    throw EStringListError(Format(messages::kListIndexError, {int64_t{index}}));
  }
}

const std::string& StringList::Strings(int index) const {
  CheckIndex(index);
  return items_[index].text;
}

void StringList::Put(int index, std::string text) {
  // Replacing text in place could break the order of a sorted list, so it is refused.
  if (sorted_) throw EStringListError(std::string(messages::kSortedListError));
  CheckIndex(index);
  items_[index].text = std::move(text);
}

std::any& StringList::Objects(int index) {
  CheckIndex(index);
  return items_[index].object;
}

const std::any& StringList::Objects(int index) const {
  CheckIndex(index);
  return items_[index].object;
}

// An unsorted list appends at the end. A sorted list inserts at the position Find reports. On a
// duplicate, kIgnore returns the existing index without inserting, kError throws, and any other
// policy inserts alongside the equal items.
int StringList::Add(std::string text, std::any object) {
  int index = Count();
  if (sorted_) {
    if (Find(text, index)) {
      if (duplicates_ == Duplicates::kIgnore) return index;
      if (duplicates_ == Duplicates::kError) {
        throw EStringListError(std::string(messages::kDuplicateString));
      }
    }
  }
  items_.insert(items_.begin() + index, Item{std::move(text), std::move(object)});
  return index;
}

void StringList::Insert(int index, std::string text, std::any object) {
  if (sorted_) throw EStringListError(std::string(messages::kSortedListError));
  // Unlike CheckIndex, this accepts index == Count(), which appends.
  if (index < 0 || index > Count()) {
    throw EStringListError(Format(messages::kListIndexError, {int64_t{index}}));
  }
  items_.insert(items_.begin() + index, Item{std::move(text), std::move(object)});
}

void StringList::Delete(int index) {
  CheckIndex(index);
  items_.erase(items_.begin() + index);
}

int StringList::IndexOf(std::string_view text) const {
  if (sorted_) {
    int index = 0;
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (Compare(items_[i].text, text) == 0) return i;
  }
  return -1;
}

// The items must already be in Compare order. On a miss, index receives the insertion point: for
// ["a","c"], Find("b") ends with low 1 and returns false. On a hit with kAccept, the search keeps
// going left, so index lands on the first equal item. With any other policy, setting low = mid
// ends the loop at once.
bool StringList::Find(std::string_view text, int& index) const {
  int low = 0;
  int high = Count() - 1;
  bool found = false;
  while (low <= high) {
    int mid = (low + high) / 2;
    int c = Compare(items_[mid].text, text);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != Duplicates::kAccept) low = mid;
      }
    }
  }
  index = low;
  return found;
}

void StringList::Sort() {
  // The sort is stable, so items that compare equal keep their relative order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return Compare(a.text, b.text) < 0; });
}

void StringList::SetSorted(bool sorted) {
  // Turning sorting on sorts first. Turning it off leaves the current order in place.
  if (sorted && !sorted_) {
    sorted_ = true;
    Sort();
  }
  sorted_ = sorted;
}

void StringList::SetCaseSensitive(bool value) {
  case_sensitive_ = value;
  // The order depends on case_sensitive_, so a sorted list must be re-sorted.
  if (sorted_) Sort();
}

std::string StringList::Text() const {
  std::string out;
  for (const Item& item : items_) {
    out += item.text;
    // Every item, including the last, ends in CRLF. An empty list gives "".
    out += "\r\n";
  }
  return out;
}

// CR, LF and CRLF each end one line. "a\r\n\r\nb" gives "a", "", "b", and a trailing terminator
// adds no empty line. Lines go through Add, so the sorting and duplicate rules apply.
void StringList::SetText(std::string_view text) {
  items_.clear();
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      Add(std::string(text.substr(start, i - start)));
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) Add(std::string(text.substr(start)));
}

}  // namespace zqbase
