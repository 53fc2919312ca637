// The C calls of kitwinmsg.h over the C++ window API. No exception crosses
// them: a failure is the call's "no" answer.
#include "kitwinmsg.h"

#include "platform/winmsg.h"

namespace {

// A null destination drops the message's contents; the message has already been taken from the
// queue by then.
void CopyOut(const platform::WindowMessage& from, KitWindowMessage* to) {
  if (to == nullptr) return;
  to->message = from.message;
  to->wparam = from.wparam;
  to->lparam = from.lparam;
}

}  // namespace

extern "C" {

void* KitCreateMessageWindow(size_t queue_limit) try {
  // A limit of 0 from C means the default, matching KIT_WINDOW_QUEUE_LIMIT in the header.
  return platform::CreateMessageWindow(queue_limit == 0 ? platform::kDefaultWindowQueueLimit
                                                        : queue_limit);
} catch (...) {
  return nullptr;
}

int KitDestroyMessageWindow(void* window) try {
  return platform::DestroyMessageWindow(window) ? 1 : 0;
} catch (...) {
  return 0;
}

int KitPostMessage(void* window, unsigned int message, uintptr_t wparam, intptr_t lparam) try {
  return platform::PostMessage(window, message, wparam, lparam) ? 1 : 0;
} catch (...) {
  return 0;
}

int KitGetMessage(void* window, KitWindowMessage* out, int64_t timeout_ms) try {
  platform::WindowMessage got{};
  switch (platform::GetMessage(window, &got, timeout_ms)) {
    case platform::MessageWait::kMessage:
      // The message is removed even when out is null.
      CopyOut(got, out);
      return KIT_MESSAGE;
    case platform::MessageWait::kTimeout:
      return KIT_MESSAGE_TIMEOUT;
    case platform::MessageWait::kNoWindow:
      break;
  }
  // kNoWindow, and any other value not handled above, falls through to the no-window answer.
  return KIT_MESSAGE_NO_WINDOW;
} catch (...) {
  return KIT_MESSAGE_NO_WINDOW;
}

int KitPeekMessage(void* window, KitWindowMessage* out) try {
  platform::WindowMessage got{};
  if (!platform::PeekMessage(window, &got)) return 0;
  CopyOut(got, out);
  return 1;
} catch (...) {
  return 0;
}

}  // extern "C"
