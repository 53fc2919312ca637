/*
 * Keeps three process-wide values in atomics (the last CRC, the direct-UART flag and an optional
 * clock), each set and read by its own pair of functions without locks.
 */
#include "link_state.h"

#include <atomic>

namespace terminal {
namespace {
std::atomic<platform::Clock*> g_clock{nullptr};
std::atomic<bool> g_direct_uart{false};
std::atomic<uint16_t> g_last_crc{0};
}  // namespace

std::array<uint8_t, 2> LastCrc() {
  const uint16_t crc = g_last_crc.load();
  // High byte first: 0x1234 gives {0x12, 0x34}.
  return {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc & 0xFF)};
}

void SetLastCrc(uint16_t crc) { g_last_crc.store(crc); }

bool DirectUartMode() { return g_direct_uart.load(); }

void SetDirectUartMode(bool on) { g_direct_uart.store(on); }

platform::Clock& LinkClock() {
  platform::Clock* clock = g_clock.load();
  return clock ? *clock : platform::SystemClock();
}

void SetLinkClock(platform::Clock* clock) { g_clock.store(clock); }

}  // namespace terminal
