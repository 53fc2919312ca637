/*
 * Owns the open line and the rate of each COM slot in function-local static arrays, keeps UART
 * base rates in a map under its own mutex, and holds a swappable port-space pointer. The slot
 * functions take no lock themselves; callers hold PortLock(port) around opens, closes and
 * exchanges. LineRate falls back to 19200 for a UART base whose rate was never noted.
 */
#include "ports.h"

#include <array>
#include <atomic>
#include <map>

#include "platform/serial_port.h"

namespace terminal {
namespace {

constexpr int kDefaultRate = 19200;

std::array<std::unique_ptr<platform::SerialLine>, kComSlots>& Slots() {
  static std::array<std::unique_ptr<platform::SerialLine>, kComSlots> slots;
  return slots;
}

std::array<int, kComSlots>& Rates() {
  static std::array<int, kComSlots> rates = [] {
    std::array<int, kComSlots> r;
    r.fill(kDefaultRate);
    return r;
  }();
  return rates;
}

std::mutex g_uart_mu;
std::map<int, int> g_uart_rates;

std::atomic<platform::PortIo*> g_port_space{nullptr};

}  // namespace

platform::SerialLine* ComLine(int port) { return IsComPort(port) ? Slots()[port].get() : nullptr; }

int OpenComSlot(int port, int baud) {
  if (!IsComPort(port)) return -7;
  // A second open of a held port would fail and leak the first handle.
  CloseComSlot(port);
  // The old line is already closed here, so a failed open leaves the slot empty rather than still
  // holding the previous line.
  platform::SerialOpenResult opened = platform::OpenComPort(port, baud);
  if (!opened.line) return -7;
  opened.line->SetDtr(true);
  opened.line->Purge(platform::kPurgeTxAbort);
  opened.line->Purge(platform::kPurgeRxAbort);
  opened.line->Purge(platform::kPurgeTxClear);
  opened.line->Purge(platform::kPurgeRxClear);
  Slots()[port] = std::move(opened.line);
  Rates()[port] = baud;
  return 0;
}

int CloseComSlot(int port) {
  if (!IsComPort(port)) return -7;
  std::unique_ptr<platform::SerialLine>& slot = Slots()[port];
  if (!slot) return 0;
  slot->SetDtr(false);
  bool closed = slot->Close();
  // The slot is emptied even when Close fails, so the next open starts from an empty slot.
  slot.reset();
  return closed ? 0 : -7;
}

void InstallComLine(int port, std::unique_ptr<platform::SerialLine> line, int baud) {
  if (!IsComPort(port)) return;
  Slots()[port] = std::move(line);
  Rates()[port] = baud;
}

int LineRate(int port) {
  if (IsComPort(port)) return Rates()[port];
  std::lock_guard<std::mutex> lock(g_uart_mu);
  auto it = g_uart_rates.find(port);
  return it == g_uart_rates.end() ? kDefaultRate : it->second;
}

void SetUartRate(int base, int baud) {
  std::lock_guard<std::mutex> lock(g_uart_mu);
  g_uart_rates[base] = baud;
}

std::mutex& PortLock(int port) {
  static std::array<std::mutex, kComSlots> com_locks;
  static std::mutex other_lock;
  // All numbers outside 0..255, UART bases included, share one mutex, so exchanges on two
  // different UART bases wait for each other.
  return IsComPort(port) ? com_locks[port] : other_lock;
}

platform::PortIo& PortSpace() {
  platform::PortIo* io = g_port_space.load();
  return io ? *io : platform::SystemPortIo();
}

void SetPortSpace(platform::PortIo* io) { g_port_space.store(io); }

}  // namespace terminal
