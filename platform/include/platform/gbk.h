// Conversion between UTF-8 (how the kit's sources hold text) and GBK, code page
// 936 (how text crosses exports, files and the wire), or GB18030, its superset.
//
// Ill-formed input is never fatal: each ill-formed unit (a byte that starts no
// character, or the longest start of a character before the byte that broke
// it) becomes one replacement, and conversion resumes at that byte, so the
// text around it comes through unchanged and nothing is invented.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts UTF-8 to GBK. A character GBK cannot hold, or an ill-formed UTF-8
// unit, becomes '?': text shown to a user must never vanish silently.
std::string Utf8ToGbk(std::string_view utf8);

// Converts GBK to UTF-8. An ill-formed or unmapped GBK unit becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);

// Copies at most `capacity - 1` bytes of GBK text into `dest` and terminates
// it, never cutting a two-byte character in half. Does nothing when dest is
// null or capacity is 0. Returns the number of bytes copied.
size_t CopyGbkBounded(char* dest, size_t capacity, std::string_view gbk);

// Converts UTF-8 to GB18030. Every Unicode character has a GB18030 code, so
// nothing well-formed is lost: Gb18030ToUtf8 gives any well-formed UTF-8 back
// unchanged, private-use characters included. An ill-formed UTF-8 unit
// becomes '?'.
std::string Utf8ToGb18030(std::string_view utf8);

// Converts GB18030, and so GBK, to UTF-8. Every code that maps to a character
// comes back byte for byte through Utf8ToGb18030, with one exception: GBK's
// single byte 0x80, the euro sign, is written back as GB18030's A2 E3. The
// two-byte codes FE51, FE52, FE53, FE6C, FE76 and FE91 read as the
// private-use characters GB18030 assigns them. An ill-formed unit, or a
// well-formed four-byte code assigned to no character, becomes U+FFFD.
std::string Gb18030ToUtf8(std::string_view bytes);

}  // namespace platform
