// Built into the shared library only: the thread that loads it has no
// last-error slot until it calls an export that sets one.
#include "recvpush/last_error.h"

namespace {

__attribute__((constructor)) void MarkLoadingThread() { recvpush::ForgetSlotOfThisThread(); }

}  // namespace
