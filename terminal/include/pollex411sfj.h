/* The terminal communication library, libpollex411sfj.so: serial device
 * commands for fee terminals, card readers and purses, access and list
 * controllers and communication servers.
 *
 * Two builds share this header. Define PLX_TERMINAL_VARIANT as 1 for the
 * older build (the CMake target does it for you); without it the newer
 * build's declarations are seen.
 *
 * Results: 0 success, a positive device status byte, or a negative link code
 * -1 to -10. Callers run one exchange at a time in a process. */
#ifndef POLLEX411SFJ_H_
#define POLLEX411SFJ_H_

#ifdef __cplusplus
#define POLLEX411SFJ_EXTERN extern "C"
#else
#define POLLEX411SFJ_EXTERN extern
#endif
#define POLLEX411SFJ_API POLLEX411SFJ_EXTERN __attribute__((visibility("default")))

#if defined(PLX_TERMINAL_VARIANT) && PLX_TERMINAL_VARIANT == 1
#define POLLEX411SFJ_OLDER_BUILD 1
#endif

/* The frame CRC-16 (polynomial 0x1021, initial value 0xC78C) over the first
 * `length` bytes of `buffer` (length taken modulo 256). The library keeps the
 * result as its last CRC. Returns 1 when the CRC is not 0, 0 when it is; a
 * whole intact frame, CRC included, gives 0. */
POLLEX411SFJ_API int calc_crc16(int length, const unsigned char* buffer);

#ifdef POLLEX411SFJ_OLDER_BUILD
/* Any command in one exchange: sends the `length` (0..248) bytes of `data` as
 * `command` to `machine`, through `hops` relays (route: pairs of relay
 * machine and relay port byte, pair 0 next to the PC), waiting `t1` ms for
 * the reply to start and `t2` ms for each further part. On status 0 the
 * reply data is copied back into `data`, which must hold 255 bytes.
 * Returns the device status byte or a negative link code. */
POLLEX411SFJ_API int PLX_POLLEX411(int port, int machine, int command, int length,
                                   unsigned char* data, int t1, int t2, int hops,
                                   const unsigned char* route);
#endif

#endif /* POLLEX411SFJ_H_ */
