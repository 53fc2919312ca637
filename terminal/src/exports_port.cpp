// Exports that open and close the line and drive a modem on it.
#include "build_traits.h"
#include "command.h"
#include "identity.h"
#include "modem.h"
#include "pollex411sfj.h"
#include "port.h"

using terminal::kPortFailed;

int IniCom(int port, int baudCode) try {
  return terminal::OpenPort(port, baudCode);
} catch (...) {
  return kPortFailed;
}

int CloseCom(int port) try {
  return terminal::ClosePort(port);
} catch (...) {
  return kPortFailed;
}

#ifndef POLLEX411SFJ_OLDER_BUILD
// 19200 is no code of the table, so the line runs at its default, 19200 baud.
int Pollex_IniCom(int port) try {
  return terminal::OpenPort(port, 19200);
} catch (...) {
  return kPortFailed;
}

int Pollex_CloseCom(int port) try {
  return terminal::ClosePort(port);
} catch (...) {
  return kPortFailed;
}
#endif

int PLX_ConnetZYSFJ(int port) try {
  int r = terminal::OpenPort(port, 0);
  if (r != 0) return r;
  // One identity exchange with the device on the line; its result is not used.
  uint8_t reply[255];
  int length = 0;
  terminal::QueryIdentity(port, reply, &length, 0, nullptr);
  return 0;
} catch (...) {
  return kPortFailed;
}

int PLX_DisConnectZYSFJ(int port) try {
  return terminal::ClosePort(port);
} catch (...) {
  return kPortFailed;
}

int Dial(int port, const char* number, int numberLength) try {
  return terminal::ModemDial(port, number, numberLength);
} catch (...) {
  return terminal::kWriteFailed;
}

int DialUp(int port) try {
  return terminal::ModemHangUp(port);
} catch (...) {
  return terminal::kWriteFailed;
}
