// Conversions between device bytes and the texts handed to callers. The
// class holds nothing; exports create one on the stack for a call.
#pragma once

#include <cstdint>

namespace terminal {

class ByteTool {
 public:
  // count 1: the low 4 bits of byte 0; 2, 3, 4: big-endian; any other: 0.
  int BytesToInt(const uint8_t* bytes, int count) const;
  // (count + 1) / 2 bytes from count characters, an odd count read as if a
  // '0' led it; the first character of a pair is the high nibble.
  void HexTextToBytes(const char* text, int count, uint8_t* out) const;
  // 2 x count upper-case hexadecimal characters, no terminator.
  void BytesToHexText(const uint8_t* bytes, int count, char* out) const;
  // Blanks (0x20) removed in place. TrimRight never removes the first
  // character; Trim does TrimRight then TrimLeft and returns `text`.
  void TrimLeft(char* text) const;
  void TrimRight(char* text) const;
  char* Trim(char* text) const;
  // The local time of the library's clock as 14 digits YYYYMMDDhhmmss, in
  // one process-wide buffer that each call overwrites.
  const char* NowText() const;
};

}  // namespace terminal
