/*
 * Composes and checks Windows-style bill paths on a POSIX file system. Parts are joined with one
 * '/', every '\' becomes '/', trailing dots and spaces are trimmed from a file name, and
 * extensions are matched ignoring ASCII case. The checks refuse parts that could lead out of the
 * root.
 */
#include "win_path.h"

#include <algorithm>

namespace bill {
namespace {

std::string ToSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Bytes from 0x80 up, as in GBK names, are left alone and so compare exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasWildcard(std::string_view text) { return text.find_first_of("*?") != text.npos; }

}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool EndsWithSeparator(std::string_view path) { return !path.empty() && IsSeparator(path.back()); }

std::string JoinPath(std::string_view left, std::string_view right) {
  std::string out(left);
  // JoinPath("root\\", "sub") gives "root/sub"; JoinPath("root", "") gives "root/".
  if (!EndsWithSeparator(left)) out.push_back('/');
  out.append(right);
  return ToSlashes(std::move(out));
}

std::string ComposeTargetDirectory(std::string_view root, std::string_view sub_directory) {
  std::string dir = JoinPath(root, sub_directory);
  // Only one separator is removed. An empty root and sub-directory compose "/" and then "", which
  // names nothing.
  if (EndsWithSeparator(dir)) dir.pop_back();
  return dir;
}

std::string ComposeSourceDirectory(std::string_view source) {
  std::string dir = ToSlashes(std::string(source));
  // "src/" becomes "src", while "C:/" and "/" are kept.
  if (dir.size() >= 2 && EndsWithSeparator(dir) && dir[dir.size() - 2] != ':') dir.pop_back();
  return dir;
}

std::string ComposeBillFilePath(std::string_view root, std::string_view sub_directory,
                                std::string_view base_name, std::string_view extension) {
  std::string path = JoinPath(JoinPath(root, sub_directory), base_name);
  // "txt" and ".txt" both give "base.txt"; an empty extension gives "base.".
  if (extension.empty() || extension.front() != '.') path.push_back('.');
  path.append(extension);
  return ToSlashes(std::move(path));
}

std::string TrimFileName(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const size_t name_start = slash == path.npos ? 0 : slash + 1;
  size_t end = path.size();
  while (end > name_start && (path[end - 1] == '.' || path[end - 1] == ' ')) --end;
  if (end == name_start) return std::string(path);
  return std::string(path.substr(0, end));
}

bool MatchesExtension(std::string_view name, std::string_view extension) {
  std::string suffix;
  if (!extension.starts_with('.')) suffix.push_back('.');
  suffix.append(extension);
  // "" and "." both become ".", which matches only names holding no dot.
  if (suffix == ".") return name.find('.') == name.npos;
  return name.size() >= suffix.size() &&
         EqualsIgnoringCase(name.substr(name.size() - suffix.size()), suffix);
}

bool IsSafeSubDirectory(std::string_view sub_directory) {
  if (HasWildcard(sub_directory)) return false;
  if (!sub_directory.empty() && IsSeparator(sub_directory.front())) return false;
  if (sub_directory.size() >= 2 && sub_directory[1] == ':') return false;  // "D:\..."
  size_t start = 0;
  // Running to size inclusive also checks the last, possibly empty, part: "a\\..\\b" and "a/.."
  // are refused, while "..." passes.
  while (start <= sub_directory.size()) {
    size_t end = start;
    while (end < sub_directory.size() && !IsSeparator(sub_directory[end])) ++end;
    if (sub_directory.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

bool IsSafeNamePart(std::string_view part) {
  // Any "..", even inside a name such as "a..b", is refused.
  return part.find_first_of("/\\*?") == part.npos && part.find("..") == part.npos;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

}  // namespace bill
