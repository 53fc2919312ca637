/*
 * Sets one key of an ini file's text and writes the result back. WithProfileString splits the text
 * into lines without their endings, looks for the first section of the given name, replaces the
 * key's line there or inserts a new one, then joins the lines again with one ending after each. A
 * file that lacked a final newline gains one. WriteProfileString reads the whole file, up to
 * kMaxProfileFileBytes, passes its text through WithProfileString and replaces the file with the
 * result.
 */
#include "profile_file.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/file_system.h"

namespace dllprobe {
namespace {

// Whitespace is cut from both ends, so "  [ LOADLIBRARY ] " still names the section "LOADLIBRARY".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Section and key names match whatever their case, so "dll1" finds "DLL1".
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "[name]" gives name; any other line gives nothing.
bool SectionName(std::string_view line, std::string_view* name) {
  line = Trim(line);
  // The name ends at the first ']': text after it, as in "[A] ; note", is ignored. The '[' at the
  // front keeps close at 1 or more, so close - 1 cannot wrap.
  if (line.size() < 2 || line.front() != '[') return false;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(line.substr(1, close - 1));
  return true;
}

// A line without '=' is never a key line. The replacement writes the key as the caller spelled it,
// so " dll1 = x" becomes "DLL1=value".
bool IsKeyLine(std::string_view line, std::string_view key) {
  const size_t equals = line.find('=');
  return equals != std::string_view::npos && SameName(Trim(line.substr(0, equals)), key);
}

}  // namespace

std::string WithProfileString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value) {
  // One "\r\n" anywhere in the text makes every written line end in "\r\n".
  const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::vector<std::string> lines;
  // A trailing newline adds no empty last line, because start reaches text.size(): "a\n" gives
  // ["a"], and an empty text gives no lines.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    start = end + 1;
  }
  std::string entry(key);
  entry.append("=").append(value);

  bool in_section = false;
  size_t section_end = lines.size();  // where a missing key goes
  bool found_section = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view name;
    if (SectionName(lines[i], &name)) {
      // Only the first section of that name is searched. The next header ends it, and a missing
      // key goes before that header.
      if (in_section) {
        section_end = i;
        break;
      }
      in_section = SameName(name, section);
      found_section = found_section || in_section;
      continue;
    }
    if (in_section && IsKeyLine(lines[i], key)) {
      lines[i] = entry;
      // The sentinel lies past lines.size(), so the insertion branch below is skipped.
      section_end = lines.size() + 1;  // done
      break;
    }
  }
  if (!found_section) {
    std::string header("[");
    header.append(section).append("]");
    lines.push_back(std::move(header));
    lines.push_back(entry);
  } else if (section_end <= lines.size()) {
    // After the section's last non-blank line.
    size_t at = section_end;
    while (at > 0 && Trim(lines[at - 1]).empty()) --at;
    // For example, ["[S]","a=1","","[T]"] with section_end 3 backs up to 2 and gives
    // ["[S]","a=1","DLL1=x","","[T]"].
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
  }

  std::string out;
  for (const std::string& line : lines) out.append(line).append(eol);
  return out;
}

bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value, std::string* error) {
  platform::FileSystem& files = platform::CurrentFileSystem();
  platform::WholeFileRequest request;
  request.max_size = kMaxProfileFileBytes;
  std::string old;
  platform::FileError failure;
  // Any read result other than kRead fails, so this function never creates the file.
  if (platform::ReadWholeFile(files, file, request, &old, &failure) != platform::WholeFileResult::kRead ||
      !platform::ReplaceFile(files, file, WithProfileString(old, section, key, value), &failure)) {
    // The cause is copied only when the caller passed somewhere to put it.
    if (error != nullptr) *error = failure.Message();
    return false;
  }
  return true;
}

}  // namespace dllprobe
