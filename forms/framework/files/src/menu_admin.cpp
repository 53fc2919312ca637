/*
 * Converts between the indented text menu form and a tree of TMenuItem, and holds the global admin
 * pointer. ParseMenuText decodes the bytes (UTF-8, else GBK) and walks the lines with a stack of
 * the child lists open at each depth, so each item lands under the last item one level up.
 * MenuText walks the tree recursively and writes the inverse form. Both enforce kMenuMaxDepth, the
 * parser before an item is placed and the writer before it recurses. ReadMenuAdminFromFile parses
 * in full before it touches the admin.
 */
#include "qnfiles/menu_admin.h"

#include "qnfiles/filesystem.h"
#include "qnframework/text.h"

namespace qn {

TMenuAdmin* MenuAdmin = nullptr;

namespace {

bool ValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the continuation count: 0xxxxxxx none, 110xxxxx one, 1110xxxx two,
    // 11110xxx three; anything else, such as a stray continuation byte, becomes 4 and fails.
    size_t extra = c < 0x80 ? 0 : (c & 0xe0) == 0xc0 ? 1 : (c & 0xf0) == 0xe0 ? 2 : (c & 0xf8) == 0xf0 ? 3 : 4;
    // A sequence running past the end fails: a lone 0xE4 as the last byte needs 2 more bytes, so i
    // + 2 is at least the size.
    if (extra == 4 || i + extra >= s.size()) {
      return false;
    }
    for (size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (true) {
    size_t bar = text.find('|', start);
    // Every bar yields a field, so "a||" gives three fields, the last two empty, and text without
    // a bar gives one.
    fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return fields;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

void Fail(int line, const std::string& why) {
  throw EFileError("菜单文件第 " + std::to_string(line) + " 行：" + why);
}

void CheckField(const std::string& value, const char* what) {
  if (value.find_first_of("|\r\n") != std::string::npos) {
    throw EFileError(std::string("菜单项的") + what + "不能含有 '|' 或换行：" + value);
  }
}

void WriteItems(const std::vector<TMenuItem>& items, int depth, std::string& out) {
  // The check comes before the loop, so empty children at depth 16 pass: a 16-level menu writes,
  // and one item at level 17 fails.
  if (!items.empty() && depth >= kMenuMaxDepth) throw EFileError(kMenuTooDeep);
  for (const auto& item : items) {
    if (Trim(item.caption).empty()) throw EFileError("菜单项的标题不能为空");
    CheckField(item.caption, "标题");
    CheckField(item.function, "功能");
    CheckField(item.hint, "提示");
    CheckField(item.shortcut, "快捷键");
    std::vector<std::string> fields{item.caption, item.function, item.hint, item.shortcut};
    while (fields.size() > 1 && fields.back().empty()) fields.pop_back();
    out.append(static_cast<size_t>(depth) * 2, ' ');
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i) out += '|';
      out += fields[i];
    }
    out += '\n';
    WriteItems(item.children, depth + 1, out);
  }
}

// Without recursion: a menu built in code is not held to the depth limit.
int CountItems(const std::vector<TMenuItem>& items) {
  int n = 0;
  std::vector<const std::vector<TMenuItem>*> pending{&items};
  while (!pending.empty()) {
    const std::vector<TMenuItem>* level = pending.back();
    pending.pop_back();
    for (const auto& i : *level) {
      ++n;
      if (!i.children.empty()) pending.push_back(&i.children);
    }
  }
  return n;
}

}  // namespace

int TMenuAdmin::Count() const { return CountItems(Items); }

std::vector<TMenuItem> ParseMenuText(std::string_view raw) {
  std::string text = ValidUtf8(raw) ? std::string(raw) : FromGbk(raw);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::vector<TMenuItem> items;
  std::vector<std::vector<TMenuItem>*> levels{&items};
  int number = 0;
  for (const std::string& line : SplitLines(text)) {
    ++number;
    std::string content = Trim(line);
    if (content.empty() || content.front() == '#') continue;
    // content is not empty here, so indent is a valid index.
    size_t indent = line.find_first_not_of(' ');
    if (line[indent] == '\t') Fail(number, "缩进只能用空格");
    if (indent % 2) Fail(number, "缩进须为两个空格的倍数");
    size_t depth = indent / 2;
    // levels has one entry per open depth: after a top-level item it holds two, so depth 1 is
    // accepted and depth 2 fails.
    if (depth >= levels.size()) Fail(number, "缩进比上一项深了不止一级");
    if (depth >= static_cast<size_t>(kMenuMaxDepth)) Fail(number, kMenuTooDeep);
    std::vector<std::string> fields = SplitFields(content);
    if (fields.size() > 4) Fail(number, "字段多于四个");
    fields.resize(4);
    TMenuItem item{Trim(fields[0]), Trim(fields[1]), Trim(fields[2]), Trim(fields[3]), {}};
    if (item.caption.empty()) Fail(number, "标题为空");
    // Deeper entries are dropped before push_back because it may move the siblings at this depth;
    // a kept pointer into a moved sibling's children would dangle. The new item's pointer is taken
    // only after the push.
    levels.resize(depth + 1);
    levels[depth]->push_back(std::move(item));
    levels.push_back(&levels[depth]->back().children);
  }
  return items;
}

std::string MenuText(const std::vector<TMenuItem>& items) {
  std::string out;
  WriteItems(items, 0, out);
  return out;
}

void ReadMenuAdminFromFile(TMenuAdmin& admin, const std::string& file, bool replace) {
  std::vector<TMenuItem> items;
  try {
    items = ParseMenuText(ReadWholeFile(file));
  } catch (const EFileError& e) {
    if (std::string(e.what()).find(file) != std::string::npos) throw;
    throw EFileError(file + "：" + e.what());
  }
  // Reached only after a full parse, so a failed read leaves the items as they were.
  if (replace) admin.Items.clear();
  for (auto& item : items) admin.Items.push_back(std::move(item));
}

void WriteMenuAdminToFile(const TMenuAdmin& admin, const std::string& file) {
  ReplaceFile(file, MenuText(admin.Items));
}

}  // namespace qn
