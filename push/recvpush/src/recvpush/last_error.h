// The calling thread's last error code. A thread has a slot for it from its
// start, except the thread that loaded the library: that one has none
// (RecvPush_GetLastError gives 9009) until an export sets its code.
#pragma once

namespace recvpush {

inline constexpr int kNoSlot = 9009;

void SetLastError(int code);
// The code, or kNoSlot for a thread without a slot.
int LastError();
// Called once as the library is loaded, in the loading thread.
void ForgetSlotOfThisThread();

}  // namespace recvpush
