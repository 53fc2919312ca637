// The pause of TtySerialLine::DrainTx between two looks at the transmitter.
// Kept apart so that tests can check it without a line that stays busy.
#pragma once

#include <cstdint>

#include "platform/deadline.h"

namespace platform::internal {

// About as long as `queued` bytes take on the wire at `baud` bits per second
// (ten bits a character), from 100 us to 1 ms (1 ms when either is not
// known), and never past `deadline`. In microseconds.
int64_t DrainPauseUs(int queued, int baud, const Deadline& deadline);

}  // namespace platform::internal
