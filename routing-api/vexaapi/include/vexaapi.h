/* The simple routing API: initialise, connect, send, receive, check and close
 * over the routing client library (libvexalib.so), with the last error kept
 * per calling thread.
 *
 * Each function calls one or two functions of the routing library and keeps
 * no state of its own except the last error: when a function fails, the
 * calling thread's error code and GBK (code page 936) text replace whatever
 * that thread had before, and VEXAGetLastError hands the text out. Success
 * leaves the last error as it was. A thread's last error is forgotten when
 * the thread ends.
 *
 * Any thread may call any function. Arguments named reserved are accepted
 * and not read. */
#ifndef VEXAAPI_H_
#define VEXAAPI_H_

#ifdef __cplusplus
#define VEXAAPI_EXTERN_C extern "C"
#else
#define VEXAAPI_EXTERN_C
#endif
#define VEXAAPI_API VEXAAPI_EXTERN_C __attribute__((visibility("default")))

/* Size of the text buffer VEXAGetLastError fills: 299 bytes and a NUL. */
#define VEXAAPI_TEXT_SIZE 300

/* Starts the routing library (once per process). 1, or 0 with the error kept. */
VEXAAPI_API int VEXAInitialize(void);

/* Stops the routing library: tells its background threads to end, pauses
 * (two seconds), then closes every connection. Returns 1. */
VEXAAPI_API int VEXAUninitialize(void);

/* Opens a connection to the routing server host:port (the low 16 bits of
 * port are used), with the hello and key exchange. Starts the routing
 * library when needed. The handle (1 or more), or 0 with the error kept. */
VEXAAPI_API int VEXAConnect(const char *host, int port, int reserved);

/* Closes the connection `handle`; the routing library stays started.
 * VEXAClose and VEXACloseSocket do the same. Return 1. */
VEXAAPI_API int VEXAClose(int handle);
VEXAAPI_API int VEXACloseSocket(int handle);

/* Sends `length` bytes (0 to 8116) of `body` on `handle`.
 * reply not 0: the message answers the last message read on the handle and
 *   goes to its sender at that message's priority (to an all-zero address
 *   with priority 0 when nothing was read yet); dest_no, func_no and
 *   priority are not used.
 * reply 0: the message is posted to destination dest_no, function func_no,
 *   at priority 1 to 5; handle 0 takes the connection with the lowest handle.
 * No answer is awaited. 1 sent, or 0 with the error kept. */
VEXAAPI_API int VEXASend(int handle, unsigned short dest_no, unsigned short func_no,
                         const char *body, int length, unsigned char priority, unsigned char reply);

/* Reads the next message on `handle` into `buffer`. A plain body needs a
 * capacity above its length. timeout_ms 0 (or -1) waits without limit; any
 * other negative value gives up at once. The body's length, or -1 with the
 * error kept. */
VEXAAPI_API int VEXAReceive(int handle, char *buffer, int capacity, int timeout_ms);

/* Polls once, without waiting, whether `handle` has something to read or has
 * broken (the next VEXAReceive then reports the failure). 1, or 0 with the
 * error kept (100 "等待消息超时" when nothing arrived). */
VEXAAPI_API int VEXACheckDataArrived(int handle, int reserved);

/* Whether the routing library still counts `handle` as alive (nothing is
 * sent). 1, or 0 with the error kept. */
VEXAAPI_API int VEXACheckNetState(int handle, int reserved);

/* Copies the calling thread's last error text into `text`, which must hold
 * VEXAAPI_TEXT_SIZE bytes; `text` is left unchanged when the thread has no
 * error kept, and a null `text` is ignored. The code is not handed out.
 * Returns 1. */
VEXAAPI_API int VEXAGetLastError(int reserved, char *text, int reserved2);

/* Returns the low 16 bits of `port`; nothing else happens. */
VEXAAPI_API int VEXAGetHost(int reserved1, int reserved2, int port, int reserved4, int reserved5);

#endif /* VEXAAPI_H_ */
