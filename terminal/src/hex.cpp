/*
 * Converts between bytes and upper-case hexadecimal text, two characters per byte, high nibble
 * first, with no terminator written or expected.
 */
#include "hex.h"

namespace terminal {
namespace {

uint8_t Nibble(char c) { return static_cast<uint8_t>(c > '9' ? c - 55 : c - 48); }

}  // namespace

void HexToBytes(const char* hex, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // Example: "A7" gives ('A' - 55) << 4 = 0xA0, OR '7' - 48 = 7, so 0xA7.
    out[i] = static_cast<uint8_t>((Nibble(hex[2 * i]) << 4) | (Nibble(hex[2 * i + 1]) & 0x0F));
  }
}

void BytesToHex(const uint8_t* in, char* out, size_t count) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    out[2 * i] = kDigits[in[i] >> 4];
    out[2 * i + 1] = kDigits[in[i] & 0x0F];
  }
}

}  // namespace terminal
