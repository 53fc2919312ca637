// The library's last error: a code and a GBK text, stored by every failure
// and by the host through SetLastErrMsg.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace reader_vendor {

inline constexpr size_t kLastErrorCapacity = 1024;  // text of up to 1023 bytes and its 0

// Formats printf-style; a null format stores an empty text.
void StoreLastErrorV(int code, const char* format, va_list args);
void StoreLastError(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Copies the record; text receives at most kLastErrorCapacity bytes.
void CopyLastError(int* code, char* text);

}  // namespace reader_vendor
