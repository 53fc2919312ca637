// Conversion between UTF-8 (how the kit's sources hold text) and GBK, code page
// 936 (how text crosses exports, files and the wire).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts UTF-8 to GBK. A character GBK cannot hold, or an invalid UTF-8
// sequence, becomes '?': text shown to a user must never vanish silently.
std::string Utf8ToGbk(std::string_view utf8);

// Converts GBK to UTF-8. An invalid GBK byte becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Copies at most `capacity - 1` bytes of GBK text into `dest` and terminates
// it, never cutting a two-byte character in half. Does nothing when dest is
// null or capacity is 0. Returns the number of bytes copied.
size_t CopyGbkBounded(char* dest, size_t capacity, std::string_view gbk);

// Converts UTF-8 to GB18030, the superset of GBK that holds every Unicode
// character: GBK text stays byte for byte the same and nothing is lost. An
// invalid UTF-8 sequence becomes '?'.
std::string Utf8ToGb18030(std::string_view utf8);

// Converts GB18030 (and so GBK) to UTF-8. An invalid byte becomes U+FFFD.
std::string Gb18030ToUtf8(std::string_view bytes);

}  // namespace platform
