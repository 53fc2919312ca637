#include "errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

#include "coding.h"
#include "frame.h"
#include "platform/gbk.h"

namespace vexa {

int Fail(int* code, char* text, Message message, ...) {
  if (code != nullptr) *code = MessageCode(message);
  if (text != nullptr) {
    // Formatting runs on the GBK template: GBK trail bytes are 0x40 to 0xFE,
    // so they never form a '%', and %s arguments are caller bytes already.
    char formatted[kTextSize * 2];
    va_list args;
    va_start(args, message);
    vsnprintf(formatted, sizeof formatted, MessageText(message).c_str(), args);
    va_end(args);
    platform::CopyGbkBounded(text, kTextSize, formatted);
  }
  return 0;
}

int FailWithServerText(int* code, char* text, const uint8_t* body, int length, int text_offset) {
  if (length < 0) length = 0;
  if (code != nullptr) {
    int32_t value = 0;
    if (length >= 4) {
      value = GetWord(body, error_reply::kCode);
    }
    *code = value;
  }
  if (text != nullptr) {
    std::string_view server_text = "";  // never a null pointer, even when empty
    if (length > text_offset) {
      const char* start = reinterpret_cast<const char*>(body) + text_offset;
      size_t available = static_cast<size_t>(length - text_offset);
      server_text = std::string_view(start, strnlen(start, available));
    }
    platform::CopyGbkBounded(text, kTextSize, server_text);
  }
  return 0;
}

int FailWithText(int* code, char* text, int error_code, const char* gbk_text) {
  if (code != nullptr) *code = error_code;
  if (text != nullptr) platform::CopyGbkBounded(text, kTextSize, gbk_text ? gbk_text : "");
  return 0;
}

int FailOnException(int* code, char* text) noexcept {
  int error = 0;
  try {
    throw;
  } catch (const std::bad_alloc&) {
    error = kNotEnoughMemory;
  } catch (...) {
  }
  try {
    return Fail(code, text, Message::kCommunicationError, error);
  } catch (...) {
    // The text itself could not be made: the code still tells.
    if (code != nullptr) *code = MessageCode(Message::kCommunicationError);
    if (text != nullptr) text[0] = '\0';
    return 0;
  }
}

}  // namespace vexa
