/* The routing client library: connections to routing servers, routed
 * messages, queues and file transfer.
 *
 * Every function uses the C calling convention. Functions that can fail take
 * an `int *code` and a `char *text` out-parameter: the text buffer holds 300
 * bytes and receives a GBK (code page 936) text; on success both are left as
 * they were. Null out-pointers are never written.
 *
 * The declarations are grouped by family; each family adds its own block. */
#ifndef VEXALIB_H_
#define VEXALIB_H_

#include <time.h>

#ifdef __cplusplus
#define VEXA_EXTERN_C extern "C"
#else
#define VEXA_EXTERN_C
#endif
#define VEXA_API VEXA_EXTERN_C __attribute__((visibility("default")))

/* Size of every error-text buffer a caller passes. */
#define VEXA_TEXT_SIZE 300

/* ---- Byte order ------------------------------------------------------- */

/* Converts one field of n bytes (1 to 100) in place between host order and
 * wire order (little-endian). Does nothing on a little-endian host or when n
 * is outside 1 to 100. */
VEXA_API void VexaReverse(void *data, int n);

/* ---- Library state and handles ---------------------------------------- */

/* Starts the library once per process; later calls return 1 at once.
 * Returns 0 with a code and text when the cipher library cannot start.
 * The cipher-type-0 key text (12 lowercase letters, default "brudelfompix")
 * is read here from the environment variable VEXALIB_TYPE0_KEY; a value that
 * is not 12 lowercase letters keeps the default. */
VEXA_API int VexaInit(int *code, char *text);

/* Stops background work, closes every connection and releases the key pair.
 * Does nothing when the library is not initialised. */
VEXA_API void VexaExit(void);

/* A new handle without a socket. Works without VexaInit. */
VEXA_API int VexaNewHandle(void);

/* Removes a handle's record. The id is never handed out again and the socket
 * is not closed; the result carries no meaning. */
VEXA_API int VexaDelHandle(int id);

/* The five connection address words of a handle: 1, or 0 when there is no
 * such handle (outputs untouched). */
VEXA_API int VexaGetHandleInfo(int id, int *w1, int *w2, int *w3, int *w4, int *w5);

/* Stores two location words in a handle: 1, or 0 when there is no such handle. */
VEXA_API int VexaSetLocation(int id, int a, int b);

/* Reads the two location words of a handle: 1, or 0 when there is no such handle. */
VEXA_API int VexaGetLocation(int id, int *a, int *b);

/* ---- Text helpers ----------------------------------------------------- */

/* Removes trailing and then leading spaces in place. */
VEXA_API void Vexaalltrim(char *text);

/* Writes local time t as "YYYY-MM-DD hh:mm:ss" into out (20 bytes). */
VEXA_API void Vexatime2str(time_t t, char *out);

#endif /* VEXALIB_H_ */
