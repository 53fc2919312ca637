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

/* Opening and closing the line. `port` 0..255 is a COM port (COM n, mapped to
 * a tty by the environment variable PLX_COM_MAP, by default /dev/ttyS(n-1));
 * 0x350 and above is the I/O base of a 16550 UART. Baud codes: 0 19200,
 * 1 9600, 2 4800, 3 2400, 4 1200, 5 28800, 6 57600, 7 115200, 8 38400; any
 * other value 19200. Opening a port that is already open reopens it.
 * Returns 0, or -7 when the port cannot be opened. */
POLLEX411SFJ_API int IniCom(int port, int baudCode);
/* Closes a COM port; a port that is not open, or a UART, gives 0 at once.
 * Returns 0, or -7 when the port cannot be closed (or names no port). */
POLLEX411SFJ_API int CloseCom(int port);
#ifndef POLLEX411SFJ_OLDER_BUILD
/* IniCom at 19200 baud. */
POLLEX411SFJ_API int Pollex_IniCom(int port);
/* CloseCom. */
POLLEX411SFJ_API int Pollex_CloseCom(int port);
#endif
/* IniCom at code 0, then one identity query to the device on the line, whose
 * result is not used. Returns IniCom's result. */
POLLEX411SFJ_API int PLX_ConnetZYSFJ(int port);
/* CloseCom. */
POLLEX411SFJ_API int PLX_DisConnectZYSFJ(int port);

/* The modem on an open COM port. Dial resets it ("ATZ"), dials the
 * `numberLength` characters of `number` (up to a terminator) and waits up to
 * 120 s for the connect answer: 0 connected, -2 another answer or a failed
 * read, -3 a failed write or a port that is not open, -6 no answer, -10 a
 * negative length or no number. DialUp escapes to command mode ("+++") and
 * hangs up ("ATH0"), waiting up to 10 s for each "OK": 0, -2, -3 or -6. */
POLLEX411SFJ_API int Dial(int port, const char* number, int numberLength);
POLLEX411SFJ_API int DialUp(int port);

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
