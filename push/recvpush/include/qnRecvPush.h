// qnRecvPush: receives push records for a host program. It keeps one
// connection to the push platform through the application-layer client, runs
// a receive thread and a processing thread, has every decoded record judged by
// qnProcPush, answers the records that ask for a reply, and keeps two bounded
// queues: push records (PushPack) and message records (MsgPack) that report
// what the threads do. A host reads both queues, blocking or not, and may have
// a window message posted (through libkitwinmsg) for every new entry.
//
// Calling order: RecvPush_Initialize, optionally RecvPush_SetControlReqTypes,
// RecvPush_Start; reads from any thread; RecvPush_Stop, RecvPush_Uninitialize.
// Start and Stop may alternate any number of times in between.
//
// Every export but RecvPush_GetLastError and RecvPush_GetThrowPackCount leaves
// a code for the calling thread (0 on success), which RecvPush_GetLastError
// returns with its GBK text.
//
// The exports are plain extern "C" names on Linux: the stdcall decoration the
// names carry on 32-bit Windows (_RecvPush_Initialize@32, ...) has no ELF form.
#ifndef QNRECVPUSH_H_
#define QNRECVPUSH_H_

#include "qnProcPush.h"

#define QNRECVPUSH_API __attribute__((visibility("default")))

// One message record: 260 bytes, handed to hosts as is.
enum {
  MSGPACK_SIZE = 260,
  MSGPACK_TEXT_SIZE = 256,
  MSGPACK_INFO = 1,          // information
  MSGPACK_RECEIVE_NOTE = 2,  // notice of the receive thread
  MSGPACK_PROCESS_ERROR = 3  // processing error
};

typedef struct MsgPack {
  int type;
  char text[MSGPACK_TEXT_SIZE];  // GBK, NUL-terminated
} MsgPack;

enum {
  RECVPUSH_NOTIFY = 1,            // post a window message for every new entry
  RECVPUSH_NO_NOTIFY = 2,         // post none
  RECVPUSH_MIN_TIMEOUT_MS = 100,  // shortest blocking read; 0 waits without limit
  RECVPUSH_MAX_QUEUE = 2147483646,
  RECVPUSH_ERROR_TEXT_SIZE = 40  // room for RecvPush_GetLastError's text
};

#ifdef __cplusplus
extern "C" {
#endif

// Sets up the receiver. `window` is a window id from libkitwinmsg (0: no
// window messages); the message numbers are the host's. Modes: RECVPUSH_NOTIFY
// or RECVPUSH_NO_NOTIFY. A queue holds at most its maximum (0..2147483646;
// a maximum of 0 holds one record); when full, the oldest quarter (at least
// one) is dropped. 0; -1 with 1003, 1013, 1014, 1024 (notice maximum),
// 1025 (push maximum) or 1021.
QNRECVPUSH_API int RecvPush_Initialize(int batch, void* window, unsigned int push_message,
                                       unsigned int notice_message, int push_mode, int notice_mode,
                                       int push_max, int notice_max);

// Connects to host:port for function number `func_no` and starts both threads.
// The host text is used whole, however long.
// 0; -1 with 1004, 1005, 1008, 1010 (also for a null host), 1011 or 1012.
QNRECVPUSH_API int RecvPush_Start(const char* host, int port, int func_no);

// Stops both threads and closes the connection. Records already queued can
// still be read; blocking reads then end with 1017. 0; -1 with 1004 or 1006.
QNRECVPUSH_API int RecvPush_Stop(void);

// Releases what RecvPush_Initialize set up and wakes blocked readers (1017).
// 0; -1 with 1004, or 1007 while running or while a thread that outlived its
// stop has not ended yet.
QNRECVPUSH_API int RecvPush_Uninitialize(void);

// The calling thread's last code and its text (RECVPUSH_ERROR_TEXT_SIZE bytes
// are enough). 9009 for the thread that loaded the library until it calls
// another export. Null outputs are skipped. Returns 0.
QNRECVPUSH_API int RecvPush_GetLastError(int* code, char* text);

// Takes the oldest push record, waiting up to `timeout_ms` (0: no limit, else
// at least 100). 1 a record was copied; 0 none (time-out, or not initialised);
// -1 with 1015 (size below 4709), 1018 (null buffer), 1016 (time-out) or 1017
// (stopped and the queue is empty).
QNRECVPUSH_API int RecvPush_RecvPushPack(PushPack* buffer, unsigned int size, int timeout_ms);

// RecvPush_RecvPushPack for message records (size at least 260).
QNRECVPUSH_API int RecvPush_RecvMsgPack(MsgPack* buffer, unsigned int size, int timeout_ms);

// Copies up to `max_count` queued push records back to back into `buffer`, as
// many as fit in `size`, without waiting. The number copied; -1 with 1015 or
// 1018.
QNRECVPUSH_API int RecvPush_GetMultiPushPack(char* buffer, unsigned int size, int max_count);

// RecvPush_GetMultiPushPack for message records.
QNRECVPUSH_API int RecvPush_GetMultiMsgPack(char* buffer, unsigned int size, int max_count);

// Records in the push queue; -1 with 1020 when not initialised.
QNRECVPUSH_API int RecvPush_GetPushQueLen(void);

// Records in the message queue; -1 with 1019 when not initialised.
QNRECVPUSH_API int RecvPush_GetMsgQueLen(void);

// Packets that qnProcPush refused since RecvPush_Initialize.
QNRECVPUSH_API int RecvPush_GetThrowPackCount(void);

// Sets the request types that count as control messages (at most 128).
// 0; -1 with 1004; -2 with 1022 (count negative or above 128, or types null
// with a positive count); -3 with 1023.
QNRECVPUSH_API int RecvPush_SetControlReqTypes(int count, const int* types);

#ifdef __cplusplus
}
#endif

#endif  // QNRECVPUSH_H_
