#include "port.h"

#include <mutex>

#include "link.h"
#include "link_state.h"
#include "ports.h"
#include "uart.h"

namespace terminal {

int BaudFromCode(int code) {
  static constexpr int kBauds[] = {19200, 9600, 4800, 2400, 1200, 28800, 57600, 115200, 38400};
  constexpr int kCodes = static_cast<int>(sizeof kBauds / sizeof kBauds[0]);
  return code >= 0 && code < kCodes ? kBauds[code] : 19200;
}

int OpenPort(int port, int baud_code) {
  SetDirectUartMode(IsUartBase(port));
  const int baud = BaudFromCode(baud_code);
  std::lock_guard<std::mutex> serialised(PortLock(port));
  if (IsComPort(port)) return OpenComSlot(port, baud);
  // Numbers between the COM slots and the first UART base name no line.
  if (!IsUartBase(port)) return kPortFailed;
  platform::PortIo& io = PortSpace();
  // No UART answers at this base: there is nothing to program.
  if (!io.HasDevice(port)) return kPortFailed;
  ProgramUart(io, port, baud);
  SetUartRate(port, baud);
  return 0;
}

int ClosePort(int port) {
  if (IsUartBase(port)) return 0;  // a UART holds no handle
  std::lock_guard<std::mutex> serialised(PortLock(port));
  return CloseComSlot(port);
}

}  // namespace terminal
