// Exports of the link layer.
#include <cstring>

#include "build_traits.h"
#include "command.h"
#include "link.h"
#include "pollex411sfj.h"

int calc_crc16(int length, const unsigned char* buffer) try {
  // Any exception from the calculation ends here as kWriteFailed, so none leaves the export.
  return terminal::CalcCrc16(length, buffer);
} catch (...) {
  return terminal::kWriteFailed;
}

#ifdef POLLEX411SFJ_OLDER_BUILD
int PLX_POLLEX411(int port, int machine, int command, int length, unsigned char* data, int t1,
                  int t2, int hops, const unsigned char* route) try {
  // The length is checked before anything is copied into the frame buffer.
  if (length < 0 || length > terminal::kMaxRequestData) return terminal::kBadLength;
  if (length > 0 && !data) return terminal::kOutOfRange;
  uint8_t buffer[256];
  if (length > 0) std::memcpy(buffer, data, static_cast<size_t>(length));
  // n goes in as the request length; TermTransact may change it, and the copy back takes that many
  // bytes.
  int n = length;
  int r = terminal::TermTransact(port, machine, command, t1, t2, &n, buffer, hops, route);
  // The caller's data is overwritten only when the exchange answers 0; a null data pointer or an
  // empty reply leaves it untouched.
  if (r == 0 && data && n > 0) std::memcpy(data, buffer, static_cast<size_t>(n));
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}
#endif
