// Paths as the library's callers, written for Windows, compose and expect
// them: '\' and '/' both separate, one separator is added between parts, and
// names are matched by extension without regard to ASCII case.
#pragma once

#include <string>
#include <string_view>

namespace bill {

// Longest composed path accepted, in bytes (the callers' buffers hold 260).
inline constexpr size_t kMaxPathBytes = 259;

bool IsSeparator(char c);
bool EndsWithSeparator(std::string_view path);

// `left`, a separator unless `left` already ends with one, then `right`.
std::string JoinPath(std::string_view left, std::string_view right);

// The target directory: root joined with the sub-directory, one trailing
// separator removed. Every '\' becomes '/'.
std::string ComposeTargetDirectory(std::string_view root, std::string_view sub_directory);

// The source directory with one trailing separator removed, unless it follows
// ':' (a drive root such as "C:\") or is the whole path (the root "/").
std::string ComposeSourceDirectory(std::string_view source);

// root/sub/base.extension; the '.' is left out when the extension has one.
std::string ComposeBillFilePath(std::string_view root, std::string_view sub_directory,
                                std::string_view base_name, std::string_view extension);

// Windows drops trailing dots and spaces from a file name ("a." opens "a").
// Returns `path` with its last component trimmed so, unless that would leave
// it empty.
std::string TrimFileName(std::string_view path);

// Whether `name` matches the listing pattern of `extension`: "txt" and ".txt"
// both mean "*.txt" (ASCII case ignored); "" and "." mean "*.", names without
// a dot.
bool MatchesExtension(std::string_view name, std::string_view extension);

// Part checks that keep a composed path inside its root: a sub-directory must
// be relative, without a ".." part and without wildcards; a base name or an
// extension must hold no separator, "..", '*' or '?'.
bool IsSafeSubDirectory(std::string_view sub_directory);
bool IsSafeNamePart(std::string_view part);

// ASCII case-insensitive equality.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace bill
