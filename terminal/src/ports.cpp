#include "ports.h"

#include <array>

#include "platform/serial_port.h"

namespace terminal {
namespace {

std::array<std::unique_ptr<platform::SerialLine>, kComSlots>& Slots() {
  static std::array<std::unique_ptr<platform::SerialLine>, kComSlots> slots;
  return slots;
}

platform::PortIo* g_port_space = nullptr;

}  // namespace

platform::SerialLine* ComLine(int port) { return IsComPort(port) ? Slots()[port].get() : nullptr; }

int OpenComSlot(int port, int baud) {
  if (!IsComPort(port)) return -7;
  // A second open of a held port would fail and leak the first handle.
  CloseComSlot(port);
  platform::SerialOpenResult opened = platform::OpenComPort(port, baud);
  if (!opened.line) return -7;
  opened.line->SetDtr(true);
  opened.line->Purge(platform::kPurgeTxAbort);
  opened.line->Purge(platform::kPurgeRxAbort);
  opened.line->Purge(platform::kPurgeTxClear);
  opened.line->Purge(platform::kPurgeRxClear);
  Slots()[port] = std::move(opened.line);
  return 0;
}

int CloseComSlot(int port) {
  if (!IsComPort(port)) return -7;
  std::unique_ptr<platform::SerialLine>& slot = Slots()[port];
  if (!slot) return 0;
  slot->SetDtr(false);
  bool closed = slot->Close();
  slot.reset();
  return closed ? 0 : -7;
}

void InstallComLine(int port, std::unique_ptr<platform::SerialLine> line) {
  if (IsComPort(port)) Slots()[port] = std::move(line);
}

platform::PortIo& PortSpace() { return g_port_space ? *g_port_space : platform::SystemPortIo(); }

void SetPortSpace(platform::PortIo* io) { g_port_space = io; }

}  // namespace terminal
