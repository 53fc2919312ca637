// The process-wide state of the link layer. Device callers run one exchange
// at a time, so none of it is guarded.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace terminal {

struct LinkState {
  // Whether the last port used was a UART I/O base. Kept for information
  // only: every call picks its path from its own port number.
  bool direct_uart_mode = false;
  // Program download: stretches the reply time-outs.
  bool loader_mode = false;
  // The reply may come from another machine number.
  bool machine_check_exempt = false;
  // Relay hop frames carry the wrapped frame's command byte.
  bool inner_command_flag = false;
  // Machine number of the exchange under way (0: broadcast, no reply).
  int current_machine = 0;
  // The last CRC computed by calc_crc16, high byte first.
  uint8_t last_crc[2] = {0, 0};
};

LinkState& Link();

// The clock that every time-out, wait and retry of the library reads.
platform::Clock& LinkClock();
// Replaces it (nullptr: the system clock). For tests.
void SetLinkClock(platform::Clock* clock);

// Body time-outs most commands use.
inline constexpr int kBodyTimeoutShort = 1000;
inline constexpr int kBodyTimeoutLong = 1500;

// Switches one of the flags above on for a scope and off again whatever the
// exchange's result.
class ScopedLinkFlag {
 public:
  explicit ScopedLinkFlag(bool LinkState::*flag) : flag_(flag) { Link().*flag_ = true; }
  ~ScopedLinkFlag() { Link().*flag_ = false; }
  ScopedLinkFlag(const ScopedLinkFlag&) = delete;
  ScopedLinkFlag& operator=(const ScopedLinkFlag&) = delete;

 private:
  bool LinkState::*flag_;
};

}  // namespace terminal
