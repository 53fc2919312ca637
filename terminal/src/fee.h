// Fee terminals: the scrambler of their authorization blocks and the values
// it depends on.
#pragma once

#include <cstdint>

#include "device_constants.h"

namespace terminal {

inline constexpr int kAuthBlockSize = 9;
inline constexpr int kTerminalIdSize = 4;

// Per-position addends of the scrambler: provisional, see device_constants.h.
inline constexpr const uint8_t (&kAuthAddends)[kAuthBlockSize] = provisional::kAuthAddends;

// Scrambles the 9 bytes of `data` in place: byte i is XORed with the key
// plus an id byte (in order for positions 0-3, complemented for 4-7, the sum
// of all four for position 8), then its addend is added, modulo 256.
void ScrambleAuthBlock(int key, const uint8_t id[kTerminalIdSize], uint8_t data[kAuthBlockSize]);

// The byte position i is XORed with before its addend.
uint8_t AuthMask(int key, const uint8_t id[kTerminalIdSize], int position);

}  // namespace terminal
