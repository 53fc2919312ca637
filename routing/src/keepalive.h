// Connection supervision and keepalive sending, as single steps. The two
// background threads run them in a loop; tests call them directly with a
// manual clock.
//
// A connection whose server asked for keepalive is watched once a period:
// after idle_threshold_s seconds without a send it gets a keepalive (type 36
// "answer wanted" when nothing has come in for as long either, else 35); it is
// declared dead (disconnected, keepalive off) when nothing has come in for
// 5 x ping interval + 5 seconds after a keepalive that wanted an answer, when
// nothing could be sent for that long, or when a keepalive send has been
// stuck for more than ping_stall_limit_s seconds.
#pragma once

#include "state.h"

namespace vexa {

// One supervision pass over every connection with keepalive active.
void SuperviseOnce();

// Sends the first queued keepalive, if any. The keepalive thread calls it
// once for every unit it takes from PingSemaphore().
void PingOnce();

// Sends a keepalive (36 when answer_wanted, else 35) in the record's framing.
int SendKeepalive(ConnectionRecord& record, bool answer_wanted, int* code, char* text);

// The thread loops: they run until the exit flag is set.
void SuperviseLoop();
void PingLoop();

}  // namespace vexa
