// Seeing from outside that a thread has blocked: a test that must act only
// once another thread waits (to show that the act wakes it) asks the kernel
// instead of sleeping and hoping.
#pragma once

#include <sys/types.h>

namespace testing_support {

// The calling thread's id, for WaitUntilAsleep.
pid_t CurrentThreadId();

// Whether the thread `tid` of this process is asleep in the kernel (blocked
// in a wait, a lock or a read) within `timeout_ms`.
bool WaitUntilAsleep(pid_t tid, int timeout_ms = 5000);

}  // namespace testing_support
