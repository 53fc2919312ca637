/*
 * Byte-string helpers for tests. Gbk converts UTF-8 text to GBK through the platform converter,
 * Hex writes bytes as lowercase hex pairs, and FromHex reads them back, so FromHex(Hex(s)) equals
 * s.
 */
#include "testing/gbk.h"

#include <stdexcept>

#include "platform/gbk.h"

namespace testing_support {

std::string Gbk(std::string_view utf8) { return platform::Utf8ToGbk(utf8); }

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string FromHex(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad hex digit");
  };
  std::string out;
  int high = -1;
  for (char c : hex) {
    // Spaces are skipped anywhere, even inside a pair, and digits of either case are accepted: "4a
    // 6B" gives the bytes 0x4a and 0x6b.
    if (c == ' ') continue;
    if (high < 0) {
      high = nibble(c);
    } else {
      out += static_cast<char>(high * 16 + nibble(c));
      high = -1;
    }
  }
  // An unpaired last digit, as in "abc", throws instead of being dropped.
  if (high >= 0) throw std::invalid_argument("odd number of hex digits");
  return out;
}

}  // namespace testing_support
