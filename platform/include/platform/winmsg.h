// Window messages as the kit's code posts them to a host: a host (or a test)
// creates a message-only window, hands its id to a library, and reads what the
// library posts, in order, with a time-out. A window is a thread-safe FIFO;
// its id is an opaque number from a registry, never a pointer, so a stale or
// made-up id is refused instead of followed.
//
// The layer is one shared library, libkitwinmsg.so, so that a host and every
// library it loads share one registry: a window the host creates receives
// what any of them posts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sync.h"  // kInfinite

#define KIT_WINMSG_API __attribute__((visibility("default")))

namespace platform {

// The Win32 names the kit's exports use for windows and messages.
using HWND = void*;
using UINT = unsigned int;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;

struct WindowMessage {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// Messages a window holds before PostMessage refuses more.
inline constexpr size_t kDefaultWindowQueueLimit = 10000;

// Returns the id of a new window; ids are never 0 and never reused.
KIT_WINMSG_API HWND CreateMessageWindow(size_t queue_limit = kDefaultWindowQueueLimit);

// Removes the window and drops its messages; readers blocked on it return
// kNoWindow. False when the id names no window.
KIT_WINMSG_API bool DestroyMessageWindow(HWND window);

// Appends a message. False (and nothing queued) when the id names no window
// or the window's queue is full.
KIT_WINMSG_API bool PostMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

enum class MessageWait { kMessage, kTimeout, kNoWindow };

// Takes the oldest message, waiting up to `timeout_ms` for one (kInfinite, or
// more than about 35 years: no limit).
KIT_WINMSG_API MessageWait GetMessage(HWND window, WindowMessage* out, int64_t timeout_ms);

// Takes the oldest message without waiting; false when there is none or no
// such window.
KIT_WINMSG_API bool PeekMessage(HWND window, WindowMessage* out);

}  // namespace platform
