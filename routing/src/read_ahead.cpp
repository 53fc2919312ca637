/*
 * Keeps bytes read ahead in one fixed buffer: Take consumes from start_, Room moves what waits to
 * the front so a system read appends after it, and Added counts what that read brought.
 */
#include "read_ahead.h"

#include <algorithm>
#include <cstring>

namespace vexa {

int ReadAhead::Take(uint8_t* out, int count) {
  const int size = size_.load(std::memory_order_relaxed);
  const int n = std::min(size, count);
  if (n <= 0) return 0;
  std::memcpy(out, bytes_ + start_, static_cast<size_t>(n));
  // Taking every waiting byte resets start_ to 0, so the next Room has nothing to move.
  start_ = n == size ? 0 : start_ + n;
  size_.store(size - n, std::memory_order_relaxed);
  return n;
}

uint8_t* ReadAhead::Room(int* room) {
  const int size = size_.load(std::memory_order_relaxed);
  if (start_ > 0 && size > 0) std::memmove(bytes_, bytes_ + start_, static_cast<size_t>(size));
  start_ = 0;
  *room = kCapacity - size;
  return bytes_ + size;
}

void ReadAhead::Added(int n) { size_.fetch_add(n, std::memory_order_relaxed); }

}  // namespace vexa
