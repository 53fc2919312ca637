// Writing one key of an ini ("profile") file the way Windows programs expect
// to find it: "[section]" lines, "key=value" lines, names compared without
// regard to case, everything else in the file kept as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace dllprobe {

// The text with key = value set in section: an existing key line is
// replaced, a missing key is added at the end of its section, a missing
// section is added at the end. Lines keep the file's own ending ("\r\n" when
// the file uses it).
std::string WithProfileString(std::string_view text, std::string_view section, std::string_view key,
                              std::string_view value);

// A profile file holds a few settings; one larger than this is not one.
inline constexpr uint64_t kMaxProfileFileBytes = 1u << 20;

// Sets key = value in the file through a temporary file renamed over it
// (the platform's safe replacement: mode kept, a link stays a link), so a
// failure leaves the old file whole. False when it cannot be read or
// written, with "path: cause" in `error`.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value,
                        std::string* error = nullptr);

}  // namespace dllprobe
