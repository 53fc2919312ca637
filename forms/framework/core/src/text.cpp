/*
 * Converts text between UTF-8 and GBK through the platform layer and splits text into lines.
 */
#include "qnframework/text.h"

#include "platform/gbk.h"

namespace qn {

std::string ToGbk(std::string_view utf8) { return platform::Utf8ToGbk(utf8); }
std::string FromGbk(std::string_view gbk) { return platform::GbkToUtf8(gbk); }

// Splits on '\n' and drops one '\r' at the end of each line. A final newline adds no empty line,
// but empty lines in between are kept: "a\r\n\nb\n" gives {"a","","b"}, and "" gives none.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      if (start < text.size()) lines.emplace_back(text.substr(start));
      break;
    }
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  // The last segment has no '\n' after it, so its '\r' is removed here.
  if (!lines.empty() && !lines.back().empty() && lines.back().back() == '\r')
    lines.back().pop_back();
  return lines;
}

}  // namespace qn
