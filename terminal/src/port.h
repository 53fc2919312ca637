// Opening and closing the line a port number names: a COM port's tty, or a
// 16550 UART programmed through its registers at an I/O base.
#pragma once

namespace terminal {

// The baud rate of a line speed code; codes outside the table mean 19200.
int BaudFromCode(int code);

// Opens COM `port` (reopening it when it is already open) or programs the
// UART at I/O base `port`, at the rate of `baud_code`. 0 or -7.
int OpenPort(int port, int baud_code);

// Closes COM `port`; an empty slot or a UART base is no error. 0 or -7.
int ClosePort(int port);

}  // namespace terminal
