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

#include <vector>

#include "state.h"
#include "transport.h"

namespace vexa {

// A connection as supervision judged it: its id and the serial it had.
struct JudgedConnection {
  int32_t id;
  int32_t serial;
};

// One supervision pass over every connection with keepalive active:
// JudgeConnections then DeclareDead.
void SuperviseOnce();
// Queues the keepalives due at `now` and returns the connections to declare
// dead (a keepalive send stuck over the limit included).
std::vector<JudgedConnection> JudgeConnections(int64_t now);
// Marks each judged connection dead (disconnected, keepalive off) and shuts
// its socket down, unless its id holds another serial by now.
void DeclareDead(const std::vector<JudgedConnection>& dead);

// Sends the first queued keepalive, if any. The keepalive thread calls it
// once for every unit it takes from PingSemaphore(). It never waits behind
// another thread's send on the same connection (a connection that is sending
// needs no keepalive); a failed send declares the connection dead.
void PingOnce();

// Sends a keepalive (36 when answer_wanted, else 35) in the record's framing.
// With SendWhenBusy::kSkip a connection another thread is sending on gets
// none: the result is then kSendSkippedBusy.
int SendKeepalive(ConnectionRecord& record, bool answer_wanted, int* code, char* text,
                  SendWhenBusy when_busy = SendWhenBusy::kWait);

// The thread loops: they run until the exit flag is set.
void SuperviseLoop();
void PingLoop();

}  // namespace vexa
