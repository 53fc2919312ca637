// The library's error convention: an export reports a failure by storing an
// integer code and a GBK text in its caller's `int *code` and 300-byte
// `char *text`; on success it leaves both untouched. Null pointers are never
// written.
#pragma once

#include <cstdint>

#include "messages.h"

namespace vexa {

inline constexpr int kTextSize = 300;  // 299 bytes of text and a NUL

// Stores `message`'s code and its text (formatted with the arguments that its
// template takes) and returns 0, so a failing path can `return Fail(...)`.
int Fail(int* code, char* text, Message message, ...);

// An error reply body (type 13; also certification failed, 42): a 32-bit
// code, then a NUL-terminated text.
namespace error_reply {
inline constexpr int kCode = 0;
inline constexpr int kText = 4;
}  // namespace error_reply

// Stores a server's own code and text from an error reply body: the code is
// the first 32-bit word, the text starts at `text_offset` and ends at its NUL
// or at the end of what was received, cut to 299 bytes without splitting a
// GBK character. A body too short for the code gives code 0. Returns 0.
int FailWithServerText(int* code, char* text, const uint8_t* body, int length,
                       int text_offset = error_reply::kText);

// Stores a code and a text given in GBK (cut to 299 bytes). Returns 0.
int FailWithText(int* code, char* text, int error_code, const char* gbk_text);

// For the handler of an export's catch-all, the barrier that keeps C++
// exceptions out of the host: stores -103 "通讯错误:%d" with 8 (not enough
// memory) for std::bad_alloc, else with 0. Never throws; returns 0.
//
// Every export of the kit is a function-try-block, this library's included:
//   VEXA_API int VexaSomething(..., int* code, char* text) try {
//     ...
//   } catch (...) {
//     return FailOnException(code, text);
//   }
// The handler covers the whole body and may store a code and text before it
// returns the export's failure result, which a wrapper that only returns a
// value cannot do; so the kit has one form for every library.
inline constexpr int kNotEnoughMemory = 8;
int FailOnException(int* code, char* text) noexcept;

}  // namespace vexa
