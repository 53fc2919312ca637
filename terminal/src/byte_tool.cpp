/*
 * Turns device bytes into numbers and hexadecimal text and back, trims blanks in place, and
 * formats the time of the library's clock; the only state is the file-scope buffer that NowText
 * fills and returns.
 */
#include "byte_tool.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "link_state.h"

namespace terminal {
namespace {

// Maps by range without checking the character: 'b' (98) gives 98 - 87 = 11, 'B' (66) gives 66 -
// 55 = 11, '7' gives 7, and anything below '0' gives 0.
uint8_t HexValue(char c) {
  if (c >= 'a') return static_cast<uint8_t>(c - 87);
  if (c >= 'A') return static_cast<uint8_t>(c - 55);
  if (c < '0') return 0;
  return static_cast<uint8_t>(c - 48);
}

char now_text[20];

}  // namespace

int ByteTool::BytesToInt(const uint8_t* bytes, int count) const {
  switch (count) {
    case 1:
      return bytes[0] & 0x0F;
    case 2:
    case 3:
    case 4: {
      uint32_t value = 0;
      for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
      return static_cast<int>(value);
    }
    default:
      return 0;
  }
}

void ByteTool::HexTextToBytes(const char* text, int count, uint8_t* out) const {
  if (count <= 0) return;
  // Read in place: an odd count has a virtual leading '0' at position -1.
  const int shift = count % 2;
  auto at = [&](int i) { return i < 0 ? '0' : text[i]; };
  for (int pair = 0; pair < (count + 1) / 2; ++pair) {
    // For count 3 and "ABC", shift is 1: pair 0 reads positions -1 and 0 ('0', 'A') into 0x0A, and
    // pair 1 reads positions 1 and 2 into 0xBC.
    const int first = 2 * pair - shift;
    out[pair] = static_cast<uint8_t>((HexValue(at(first)) << 4) + HexValue(at(first + 1)));
  }
}

void ByteTool::BytesToHexText(const uint8_t* bytes, int count, char* out) const {
  static const char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < count; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
}

void ByteTool::TrimLeft(char* text) const {
  size_t skip = 0;
  while (text[skip] == ' ') ++skip;
  // memmove because the source and destination overlap; the +1 carries the terminator along.
  if (skip > 0) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void ByteTool::TrimRight(char* text) const {
  size_t length = std::strlen(text);
  while (length > 1 && text[length - 1] == ' ') text[--length] = '\0';
}

char* ByteTool::Trim(char* text) const {
  TrimRight(text);
  TrimLeft(text);
  return text;
}

const char* ByteTool::NowText() const {
  // The calendar seconds come from LinkClock, so the text follows that clock.
  const time_t now = static_cast<time_t>(LinkClock().CalendarSeconds());
  struct tm local = {};
  localtime_r(&now, &local);
  // Formatted apart and copied bounded: a year beyond 9999 cannot overrun.
  char text[80];
  std::snprintf(text, sizeof text, "%.4d%.2d%.2d%.2d%.2d%.2d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::strncpy(now_text, text, sizeof now_text - 1);
  now_text[sizeof now_text - 1] = '\0';
  return now_text;
}

}  // namespace terminal
