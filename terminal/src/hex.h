// Hexadecimal text of device fields (card serials, passwords).
#pragma once

#include <cstddef>
#include <cstdint>

namespace terminal {

// `count` bytes from 2 x count upper-case hexadecimal characters; a character
// above '9' counts as a letter (c - 55), any other as a digit (c - 48).
void HexToBytes(const char* hex, uint8_t* out, size_t count);

// 2 x count upper-case hexadecimal characters, no terminator.
void BytesToHex(const uint8_t* in, char* out, size_t count);

}  // namespace terminal
