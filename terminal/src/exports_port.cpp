// Exports that open and close the line and drive a modem on it.
#include "build_traits.h"
#include "command.h"
#include "identity.h"
#include "modem.h"
#include "pollex411sfj.h"
#include "port.h"

using terminal::Guarded;
using terminal::kPortFailed;

int IniCom(int port, int baudCode) {
  return Guarded([&]() -> int { return terminal::OpenPort(port, baudCode); }, kPortFailed);
}

int CloseCom(int port) {
  return Guarded([&]() -> int { return terminal::ClosePort(port); }, kPortFailed);
}

#ifndef POLLEX411SFJ_OLDER_BUILD
// 19200 is no code of the table, so the line runs at its default, 19200 baud.
int Pollex_IniCom(int port) {
  return Guarded([&]() -> int { return terminal::OpenPort(port, 19200); }, kPortFailed);
}

int Pollex_CloseCom(int port) {
  return Guarded([&]() -> int { return terminal::ClosePort(port); }, kPortFailed);
}
#endif

int PLX_ConnetZYSFJ(int port) {
  return Guarded(
      [&]() -> int {
        int r = terminal::OpenPort(port, 0);
        if (r != 0) return r;
        // One identity exchange with the device on the line; its result is not used.
        uint8_t reply[255];
        int length = 0;
        terminal::QueryIdentity(port, reply, &length, 0, nullptr);
        return 0;
      },
      kPortFailed);
}

int PLX_DisConnectZYSFJ(int port) {
  return Guarded([&]() -> int { return terminal::ClosePort(port); }, kPortFailed);
}

int Dial(int port, const char* number, int numberLength) {
  return Guarded([&]() -> int { return terminal::ModemDial(port, number, numberLength); });
}

int DialUp(int port) {
  return Guarded([&]() -> int { return terminal::ModemHangUp(port); });
}
