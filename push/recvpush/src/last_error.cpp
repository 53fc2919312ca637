/*
 * Keeps one error code per thread; a thread whose slot was forgotten reads kNoSlot until
 * SetLastError sets one.
 */
#include "recvpush/last_error.h"

namespace recvpush {
namespace {

struct Slot {
  bool exists = true;
  int code = 0;
};

thread_local Slot slot;

}  // namespace

void SetLastError(int code) {
  slot.exists = true;
  slot.code = code;
}

int LastError() { return slot.exists ? slot.code : kNoSlot; }

void ForgetSlotOfThisThread() { slot.exists = false; }

}  // namespace recvpush
