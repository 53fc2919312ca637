// The lines the library talks on. Port numbers 0..255 are COM ports, each
// with a slot that holds its open line; numbers from 0x350 up are I/O bases
// of 16550 UARTs in the port space. Numbers in between are neither.
#pragma once

#include <memory>
#include <mutex>

#include "platform/port_io.h"
#include "platform/serial_line.h"

namespace terminal {

inline constexpr int kComSlots = 256;
inline constexpr int kFirstUartBase = 0x350;

inline bool IsComPort(int port) { return port >= 0 && port < kComSlots; }
inline bool IsUartBase(int port) { return port >= kFirstUartBase; }

// The open line of COM `port`, or nullptr.
platform::SerialLine* ComLine(int port);

// Opens COM `port` at `baud` into its slot, closing a line already there
// first: raw line, DTR raised, both directions purged. 0 or -7.
int OpenComSlot(int port, int baud);
// Drops DTR and closes the slot's line; an empty slot is no error. 0 or -7.
int CloseComSlot(int port);
// Puts `line` into the slot of COM `port` (tests, or a line opened elsewhere)
// running at `baud`.
void InstallComLine(int port, std::unique_ptr<platform::SerialLine> line, int baud = 19200);

// The rate `port`'s line was opened at (19200 for a line never opened).
int LineRate(int port);
// Notes the rate a UART base was programmed for.
void SetUartRate(int base, int baud);

// Held while an exchange, an open or a close uses `port`: one lock per COM
// slot, one for all UART bases and the numbers that name no line.
std::mutex& PortLock(int port);

// The port space UART bases live in.
platform::PortIo& PortSpace();
// Replaces it (nullptr: the machine's). For tests.
void SetPortSpace(platform::PortIo* io);

}  // namespace terminal
