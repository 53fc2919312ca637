// The UART path: a 16550 driven through its registers at an I/O base.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/port_io.h"

namespace terminal {

// Programs the UART at `base` for `baud`: divisor 115200 / baud, 8 data bits,
// one stop bit, mark parity, DTR and RTS, no interrupts, FIFOs on and
// cleared with a 14-byte trigger, then reads every register once to clear
// pending states.
void ProgramUart(platform::PortIo& io, int base, int baud);

// Empties the receiver before a request goes out, as the COM path purges its
// receive buffer: a reply that came after its exchange had given up must not
// pass for the answer to the next request. Resets the receive FIFO, then
// reads and drops what still shows as ready (a UART without a FIFO holds one
// byte), at most a FIFO's worth: a bus without a UART reads as always ready.
void UartDiscardReceived(platform::PortIo& io, int base);

// Writes each byte once the transmit holding register is empty, then waits
// until the transmitter is idle: the bytes have left. The whole write gets
// `budget_ms`; a transmitter that stays busy fails it (-3).
int UartWrite(platform::PortIo& io, platform::Clock& clock, int base, const uint8_t* bytes,
              size_t count, int64_t budget_ms);

// Reads one reply frame by polling the line status register, with the time
// rules of the COM path. Returns the frame length or -2, -4, -6.
int UartReadFrame(platform::PortIo& io, platform::Clock& clock, int base, int t1, int t2,
                  uint8_t* buffer);

}  // namespace terminal
