#include "fee.h"

namespace terminal {

uint8_t AuthMask(int key, const uint8_t id[kTerminalIdSize], int position) {
  uint8_t pair;
  if (position < kTerminalIdSize) {
    pair = id[position];
  } else if (position < 2 * kTerminalIdSize) {
    pair = static_cast<uint8_t>(~id[position - kTerminalIdSize]);
  } else {
    pair = static_cast<uint8_t>(id[0] + id[1] + id[2] + id[3]);
  }
  // Only the key's low byte takes part: reduced first, so no key overflows.
  return static_cast<uint8_t>(static_cast<uint8_t>(key) + pair);
}

void ScrambleAuthBlock(int key, const uint8_t id[kTerminalIdSize], uint8_t data[kAuthBlockSize]) {
  for (int i = 0; i < kAuthBlockSize; ++i) {
    data[i] = static_cast<uint8_t>((data[i] ^ AuthMask(key, id, i)) + kAuthAddends[i]);
  }
}

}  // namespace terminal
