/* Window messages for host programs: a host creates a message-only window,
 * hands its id to a library (the push receiver's notify mode, for one), and
 * reads what the library posts, in order, with a time-out. A window is a
 * thread-safe FIFO; its id is an opaque number, never a pointer, so a stale or
 * made-up id is refused instead of followed.
 *
 * These are plain C calls for hosts in any language; the kit's own C++ code
 * reaches the same windows through platform/winmsg.h. Every host and library
 * of a process shares the one registry of libkitwinmsg.so. */
#ifndef KITWINMSG_H_
#define KITWINMSG_H_

#include <stddef.h>
#include <stdint.h>

#define KITWINMSG_API __attribute__((visibility("default")))

typedef struct KitWindowMessage {
  unsigned int message;
  uintptr_t wparam;
  intptr_t lparam;
} KitWindowMessage;

enum {
  KIT_WINDOW_QUEUE_LIMIT = 10000, /* messages a window holds by default */
  KIT_MESSAGE = 0,                /* KitGetMessage: a message was taken */
  KIT_MESSAGE_TIMEOUT = 1,        /* KitGetMessage: none came in time */
  KIT_MESSAGE_NO_WINDOW = 2       /* KitGetMessage: no such window, or it was destroyed */
};

/* A wait without a limit. */
#define KIT_WAIT_INFINITE ((int64_t)-1)

#ifdef __cplusplus
extern "C" {
#endif

/* A new window holding at most `queue_limit` messages (0: the default,
 * KIT_WINDOW_QUEUE_LIMIT). Ids are never 0 and never reused. NULL when no
 * memory is left. */
KITWINMSG_API void* KitCreateMessageWindow(size_t queue_limit);

/* Removes the window and drops its messages; readers blocked on it get
 * KIT_MESSAGE_NO_WINDOW. 1, or 0 when the id names no window. */
KITWINMSG_API int KitDestroyMessageWindow(void* window);

/* Appends a message. 1; 0 (nothing queued) when the id names no window or
 * the window's queue is full. */
KITWINMSG_API int KitPostMessage(void* window, unsigned int message, uintptr_t wparam,
                                 intptr_t lparam);

/* Takes the oldest message into `out` (may be NULL), waiting up to
 * `timeout_ms` (KIT_WAIT_INFINITE, or more than about 35 years: no limit).
 * KIT_MESSAGE, KIT_MESSAGE_TIMEOUT or KIT_MESSAGE_NO_WINDOW. */
KITWINMSG_API int KitGetMessage(void* window, KitWindowMessage* out, int64_t timeout_ms);

/* Takes the oldest message without waiting: 1, or 0 when there is none or no
 * such window. */
KITWINMSG_API int KitPeekMessage(void* window, KitWindowMessage* out);

#ifdef __cplusplus
}
#endif

#endif /* KITWINMSG_H_ */
