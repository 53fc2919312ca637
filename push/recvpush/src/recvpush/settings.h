// Waits of the receiver that tests shorten, and a seam to hold the processing
// thread at a chosen point.
#pragma once

#include <functional>

namespace recvpush {

// Pause of the receive thread after a receive error or a failed reconnect (2000 ms).
int ReconnectWaitMs();
void SetReconnectWaitMs(int ms);

// How long the processing thread waits for one packet (1000 ms); it looks at
// the exit signal at least this often.
int PopTimeoutMs();
void SetPopTimeoutMs(int ms);

// How long RecvPush_Stop waits for both threads (60000 ms).
int StopWaitMs();
void SetStopWaitMs(int ms);

// Called by the processing thread for every packet it took, before decoding.
// Empty by default; tests use it to hold the thread.
using PacketHook = std::function<void()>;
void SetPacketHook(PacketHook hook);
void RunPacketHook();

}  // namespace recvpush
