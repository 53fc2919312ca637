// An AT-command modem on an open COM line, for devices reached over the
// telephone network.
#pragma once

#include <cstddef>
#include <cstdint>

namespace terminal {

inline constexpr int64_t kModemPauseMs = 1000;
// How long the modem may take to answer a dial ('C') and an escape or a
// hang-up ('O').
inline constexpr int64_t kDialAnswerTimeoutMs = 120000;
inline constexpr int64_t kCommandAnswerTimeoutMs = 10000;
// After the 'C' of an answer: how long the letters that tell CONNECT from
// other answers may take to follow, and how much of the answer is kept.
inline constexpr int64_t kAnswerTailTimeoutMs = 2000;
inline constexpr size_t kAnswerTailMax = 100;

// Resets the modem, dials `number_length` characters of `number` and waits
// for the connect answer. 0 once connected; -2 for another answer or a failed
// read, -3 for a failed write (or a port that is not open), -6 when the modem
// does not answer in time, -10 for a bad number.
int ModemDial(int port, const char* number, int number_length);

// Escapes to command mode and hangs up. 0, -2, -3 or -6.
int ModemHangUp(int port);

}  // namespace terminal
