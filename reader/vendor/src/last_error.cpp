/*
 * Holds the single last-error record in a function-local static and fills it with vsnprintf, which
 * cuts the text to kLastErrorCapacity - 1 bytes and always ends it with 0.
 */
#include "last_error.h"

#include <cstdio>
#include <cstring>

namespace reader_vendor {
namespace {

struct LastErrorRecord {
  int code = -1;
  char text[kLastErrorCapacity] = {};
};

LastErrorRecord& Record() {
  static LastErrorRecord record;
  return record;
}

}  // namespace

void StoreLastErrorV(int code, const char* format, va_list args) {
  LastErrorRecord& record = Record();
  record.code = code;
  // Cleared first, so a null format leaves an empty text.
  record.text[0] = 0;
  if (format) std::vsnprintf(record.text, sizeof record.text, format, args);
}

void StoreLastError(int code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  StoreLastErrorV(code, format, args);
  va_end(args);
}

void CopyLastError(int* code, char* text) {
  const LastErrorRecord& record = Record();
  if (code) *code = record.code;
  if (text) std::memcpy(text, record.text, std::strlen(record.text) + 1);
}

}  // namespace reader_vendor
