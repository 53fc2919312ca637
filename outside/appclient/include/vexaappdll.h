// Our stand-in for the outside application-layer client: a TCP client of a
// push peer that hands received packets out through one process-wide queue and
// answers the peer that sent each one.
//
// Use: App_Init gives a connection index; App_Connect connects it and
// registers function numbers; one thread calls iApp_Recv(index) over and over
// to take packets in; any thread takes them with App_Pop, which fills an
// APPHANDLE naming the sender, and answers with App_Send on that handle;
// App_Close ends the index (and wakes a blocked iApp_Recv and App_Pop).
// Every call is safe from any thread. Failures leave a text for the calling
// thread's App_GetLastError.
//
// Wire format, all numbers little-endian: each frame is
//   u32 body length | u8 kind | u32 tag | body
// kind 1 hello (client -> peer, tag 0): u16 count, then count x i32 function numbers;
// kind 2 data (peer -> client): tag = the peer's id of the packet, body = the packet;
// kind 3 reply (client -> peer): the tag of the packet answered, body = the reply.
// A body is at most 65536 bytes. No authentication and no encryption: this
// stands in for an outside library for the kit's own tests and tools.
//
// On Linux the names are plain extern "C" symbols without any calling
// convention decoration.
#ifndef VEXAAPPDLL_H_
#define VEXAAPPDLL_H_

#ifndef __cplusplus
#include <stdbool.h>
#endif

#define VEXAAPPDLL_API __attribute__((visibility("default")))

// The sender of a packet, as App_Pop fills it. Opaque; callers reserve 64
// bytes.
typedef struct APPHANDLE {
  unsigned char opaque[64];
} APPHANDLE;

enum {
  APP_ERROR_TEXT_SIZE = 256,   // room for App_GetLastError's text
  APP_USER_TEXT_SIZE = 32,     // room for App_GetUserHandle's text
  APP_MAX_BODY = 65536,        // largest frame body
  APP_RECV_BROKEN = -2,        // iApp_Recv: the connection is gone
  APP_RECV_UNKNOWN_FRAME = -3  // iApp_Recv: a frame of an unknown kind was skipped
};

#ifdef __cplusplus
extern "C" {
#endif

// A new, unconnected connection index (indices are never reused), or -1.
// `connect_timeout_s` bounds App_Connect (0 or less: 20 s); the other two are
// reserved.
VEXAAPPDLL_API int App_Init(int connect_timeout_s, int reserved, void* reserved_ptr);

// Connects `index` to host:port (port read as unsigned 16-bit) and registers
// `count` function numbers (an array of 32-bit ints). `flags` is reserved.
VEXAAPPDLL_API bool App_Connect(int index, char* host, short port, unsigned short count,
                                void* function_numbers, int flags);

// Waits up to one receive slice (500 ms) for data and takes in every complete
// packet. >= 0: packets taken in; -2: the connection is broken, closed or
// unknown; -3: a frame of an unknown kind was skipped, the connection stays.
VEXAAPPDLL_API int iApp_Recv(int index);

// Places the oldest received packet in `buffer` and its sender in `handle`
// (when given), waiting up to `timeout_ms` (0: no wait; 0xFFFFFFFF or more: no
// limit). Returns its length; 0 when none came (or App_Close ended the wait);
// -1 for a bad buffer or a packet longer than `size`, which is discarded.
VEXAAPPDLL_API int App_Pop(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms);

// Sends `length` bytes to the sender named by `handle`. False for a null or
// stale handle, a closed connection, or a length outside 1..65536.
VEXAAPPDLL_API bool App_Send(APPHANDLE* handle, char* data, int length);

// Ends `index` (unknown indices are ignored) and clears `handle` when given.
VEXAAPPDLL_API void App_Close(int index, APPHANDLE* handle);

// The calling thread's last error text, at most 255 bytes and a NUL.
VEXAAPPDLL_API void App_GetLastError(char* text);

// The stand-in's version, 0x0100.
VEXAAPPDLL_API unsigned short App_GetVer(void);

// iApp_Recv(index) >= 0.
VEXAAPPDLL_API bool App_Recv(int index);

// Connects `index` again to the host, port and function numbers of its last
// App_Connect. `flags` is reserved.
VEXAAPPDLL_API bool App_ReConnect(int index, int flags);

// Writes to *pending the number of packets waiting for App_Pop (at most
// 65535); false when pending is null. The first three arguments are reserved.
VEXAAPPDLL_API bool App_RecvDone(char* reserved, short reserved2, unsigned short reserved3,
                                 unsigned short* pending);

// App_Pop.
VEXAAPPDLL_API int App_Pop2(APPHANDLE* handle, char* buffer, int size, unsigned long timeout_ms);

// App_Send; the stand-in has no priorities or routing options to apply.
VEXAAPPDLL_API bool App_Send2(APPHANDLE* handle, char* data, int length, int priority, int flags);

// App_Send; the stand-in has no routing options to apply.
VEXAAPPDLL_API bool App_Transmit(APPHANDLE* handle, char* data, int length, int flags,
                                 unsigned short reserved);

// Names a file that receives one line per connect, close and broken
// connection; null or "" stops the log.
VEXAAPPDLL_API void App_SetLogFileName(char* file_name);

// Writes "index:tag" of the handle (at most 31 bytes and a NUL), or "" for an
// invalid handle.
VEXAAPPDLL_API void App_GetUserHandle(APPHANDLE* handle, char* text);

// The connection index a handle belongs to, or -1.
VEXAAPPDLL_API int App_GetConnectIndex(APPHANDLE* handle);

#ifdef __cplusplus
}
#endif

#endif  // VEXAAPPDLL_H_
