// What the link layer keeps between exchanges, and the options of one
// exchange. The options travel with the exchange, so two ports driven from
// two threads never see each other's; the little that is kept process-wide is
// guarded.
#pragma once

#include <array>
#include <cstdint>

#include "platform/clock.h"

namespace terminal {

// Options of one exchange, given to TermTransact by the command that needs
// them.
struct LinkFlags {
  // Program download: stretches the reply time-outs.
  bool loader_mode = false;
  // The reply may come from another machine number.
  bool machine_check_exempt = false;
  // Relay hop frames carry the wrapped frame's command byte.
  bool inner_command_flag = false;
};

inline constexpr LinkFlags kNoFlags{};
inline constexpr LinkFlags kLoaderMode{true, false, false};
inline constexpr LinkFlags kMachineCheckExempt{false, true, false};
inline constexpr LinkFlags kInnerCommand{false, false, true};

// The CRC calc_crc16 computed last, high byte first (process-wide: callers
// read it after their own call).
std::array<uint8_t, 2> LastCrc();
void SetLastCrc(uint16_t crc);

// Whether the last port used was a UART I/O base. Kept for information only:
// every call picks its path from its own port number.
bool DirectUartMode();
void SetDirectUartMode(bool on);

// The clock that every time-out, wait and retry of the library reads.
platform::Clock& LinkClock();
// Replaces it (nullptr: the system clock). For tests.
void SetLinkClock(platform::Clock* clock);

// Body time-outs most commands use.
inline constexpr int kBodyTimeoutShort = 1000;
inline constexpr int kBodyTimeoutLong = 1500;

}  // namespace terminal
