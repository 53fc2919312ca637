// The menu administration: a tree of menu items, each with a caption and the
// business function it opens, and its text file form (".mnt").
//
// Text menu form, one item a line:
//   <indent><caption>|<business function>|<hint>|<shortcut>
// The indent is two blanks per level below the top; an item's children
// follow it one level deeper. Trailing empty fields may be left out
// ("文件" is a caption alone, a submenu heading). Blank lines and lines
// whose first non-blank character is '#' are ignored. Captions and other
// fields cannot hold '|'. Files are written in UTF-8; a file that is not
// valid UTF-8 is read as GBK. Menus nest at most kMenuMaxDepth levels.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qn {

// The deepest nesting a menu may have (top-level items are level 1). Reading
// or writing a deeper menu fails with kMenuTooDeep; so every walk over a
// menu, and the destruction of its items, stays within a small stack.
inline constexpr int kMenuMaxDepth = 16;
inline constexpr const char* kMenuTooDeep = "菜单的层次多于 16 级";

struct TMenuItem {
  std::string caption{};
  std::string function{};  // business function caption; empty for a submenu
  std::string hint{};
  std::string shortcut{};
  std::vector<TMenuItem> children{};
  bool operator==(const TMenuItem&) const = default;
};

class TMenuAdmin {
 public:
  std::vector<TMenuItem> Items;
  void Clear() { Items.clear(); }
  int Count() const;  // items at every level
};

// The framework's menu administration, created and freed by the program
// that uses it (null otherwise).
extern TMenuAdmin* MenuAdmin;

// Text form in memory; Parse raises EFileError with the line number.
std::vector<TMenuItem> ParseMenuText(std::string_view text);
std::string MenuText(const std::vector<TMenuItem>& items);

// `replace`: the file's items take the place of the current ones, else they
// are appended. The admin is left unchanged when the file cannot be read.
void ReadMenuAdminFromFile(TMenuAdmin& admin, const std::string& file, bool replace);
void WriteMenuAdminToFile(const TMenuAdmin& admin, const std::string& file);

}  // namespace qn
