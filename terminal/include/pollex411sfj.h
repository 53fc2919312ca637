/* The terminal communication library, libpollex411sfj.so: serial device
 * commands for fee terminals, card readers and purses, access and list
 * controllers and communication servers.
 *
 * Two builds share this header. Define PLX_TERMINAL_VARIANT as 1 for the
 * older build (the CMake target does it for you); without it the newer
 * build's declarations are seen.
 *
 * Results: 0 success, a positive device status byte, or a negative link code
 * -1 to -10. Exchanges on one port are serialised (a second thread waits for
 * the first one's exchange); exchanges on different ports may run at the
 * same time, each with its own options. A request has left the line (the
 * driver's queue and the UART's transmitter are empty) before the wait for
 * its reply starts; a line that cannot send it within twice its time on the
 * wire plus 50 ms fails the call with -3. No C++ exception leaves an export: an internal failure
 * (out of memory) ends the call with -3, or -7 for the port calls. Outputs named io[n] or with a
 * size hold exactly that many bytes: a longer reply is refused with -8 and the output left alone.
 */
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
 * result as its last CRC (one for the process; the library's own commands do
 * not depend on it). Returns 1 when the CRC is not 0, 0 when it is; a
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

/* Commands every terminal family answers. Unless written otherwise each
 * takes (port, machine, ..., hops, route), route holding `hops` pairs of relay
 * machine and relay port byte, pair 0 next to the PC; each sends one request
 * and returns the device status byte or a negative link code; -10 for a missing (null) argument,
 * before any I/O. `regNo` is the terminal's 4-byte registration number, sent first as stored; cards
 * are 3 bytes, versions 6 and record serials 2, all as stored by the caller. Reply buffers (`dst`,
 * `buf`) must hold 255 bytes unless a size is given, and are written only when the status is 0
 * (UpRecordOne: any device status). A command addressed to machine 0 (every device) reads no
 * answer: its result is its own command byte, and the broadcast commands (Broadcast*,
 * DownBlackAndVersion, DownOrDelBlackAndVersion) turn that into 0. */

/* Identity and machine number, to the one terminal on the line (machine 255):
 * WriteId sets the terminal id; ReadId copies the reply, the 5-byte identity
 * (terminal id, then machine number), to dst[255]; SearchId sends the byte of
 * io[1] and puts the reply (at most 1 byte, else -8) in its place; WriteJh
 * sends block[5] (terminal id, new machine number) and accepts the reply from
 * any machine number. */
POLLEX411SFJ_API int WriteId(int port, const unsigned char* regNo, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int ReadId(int port, unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int SearchId(int port, unsigned char* io, int hops, const unsigned char* route);
POLLEX411SFJ_API int WriteJh(int port, const unsigned char* block, int hops,
                             const unsigned char* route);
/* *type and *date are the reply's first 2 and 4 bytes as received; a
 * shorter reply gives -8. */
POLLEX411SFJ_API int ReadType(int port, short* type, int machine, int hops,
                              const unsigned char* route);
POLLEX411SFJ_API int ReadDate(int port, int machine, int* date, int hops,
                              const unsigned char* route);
/* `code` is a baud code of IniCom, 0..8, else -10. */
POLLEX411SFJ_API int ChangeBaudRate(int port, int machine, int code, int hops,
                                    const unsigned char* route);

/* Parameter block (params[28]), clock and commission. DownClock sends the
 * caller's clock[6] followed by the PC's local weekday, 1 Monday .. 7 Sunday. */
POLLEX411SFJ_API int DownParam(int port, int machine, const unsigned char* regNo,
                               const unsigned char* params, int hops, const unsigned char* route);
POLLEX411SFJ_API int UpParam(int port, int machine, unsigned char* dst, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int UserUpParam(int port, int machine, const unsigned char* regNo,
                                 unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int DownClock(int port, int machine, const unsigned char* regNo,
                               const unsigned char* clock, int hops, const unsigned char* route);
POLLEX411SFJ_API int UpClock(int port, int machine, unsigned char* dst, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int SetCommision(int port, int machine, const unsigned char* regNo,
                                  const unsigned char* value, int hops, const unsigned char* route);
POLLEX411SFJ_API int EmptyFlash(int port, int machine, const unsigned char* regNo, int hops,
                                const unsigned char* route);
POLLEX411SFJ_API int DownSysPWD(int port, int machine, const unsigned char* regNo,
                                const unsigned char* password, int hops,
                                const unsigned char* route);

/* Records. UpRecordOne copies the reply to `dst` for any device status (not
 * after a link failure); EndUpRecordOne confirms the record `serial`.
 * UploadRecord asks for *count (0..8, else 7 without I/O) records and
 * UpHistory for *count history records from date[3]: on status 0 *count is
 * the number sent back and buf[255] receives their bytes. UpHisBySerial fetches
 * the history record `serial`. */
POLLEX411SFJ_API int UpRecordOne(int port, int machine, const unsigned char* regNo,
                                 unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int EndUpRecordOne(int port, int machine, const unsigned char* regNo,
                                    const unsigned char* serial, int hops,
                                    const unsigned char* route);
POLLEX411SFJ_API int UploadRecord(int port, int machine, const unsigned char* regNo, int value,
                                  int* count, unsigned char* buf, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int EndUpRecord(int port, int machine, const unsigned char* regNo, int hops,
                                 const unsigned char* route);
POLLEX411SFJ_API int UpHistory(int port, int machine, const unsigned char* regNo, int value,
                               int* count, const unsigned char* date, unsigned char* buf, int hops,
                               const unsigned char* route);
POLLEX411SFJ_API int EndUpHistory(int port, int machine, const unsigned char* regNo, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int UpHisBySerial(int port, int machine, const unsigned char* regNo,
                                   const unsigned char* serial, unsigned char* dst, int hops,
                                   const unsigned char* route);

/* Black list. DownBlackCard adds and DownDelBlack deletes *count (0..60, else
 * -10) cards; on status 0 *count is the terminal's answer byte. BroadcastBlack
 * sends to every terminal (machine 0) and returns 0 once written. */
POLLEX411SFJ_API int DownBlackCard(int port, int machine, const unsigned char* regNo, int* count,
                                   const unsigned char* cards, int hops,
                                   const unsigned char* route);
POLLEX411SFJ_API int DownDelBlack(int port, int machine, const unsigned char* regNo, int* count,
                                  const unsigned char* cards, int hops, const unsigned char* route);
POLLEX411SFJ_API int DownDelBAll(int port, int machine, const unsigned char* regNo, int hops,
                                 const unsigned char* route);
POLLEX411SFJ_API int DownBlackVersion(int port, int machine, const unsigned char* regNo,
                                      const unsigned char* version, int hops,
                                      const unsigned char* route);
POLLEX411SFJ_API int UpBlackVersion(int port, int machine, unsigned char* dst, int hops,
                                    const unsigned char* route);
POLLEX411SFJ_API int IsBlack(int port, int machine, const unsigned char* card, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int BroadcastBlack(int port, const unsigned char* card,
                                    const unsigned char* version, int hops,
                                    const unsigned char* route);

/* Card kind (kind[30]), work key (key[8]). */
POLLEX411SFJ_API int SetCardKind(int port, int machine, const unsigned char* regNo,
                                 const unsigned char* kind, int hops, const unsigned char* route);
POLLEX411SFJ_API int GetCardKind(int port, int machine, const unsigned char* regNo,
                                 unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int SetWorkKey(int port, int machine, const unsigned char* regNo,
                                const unsigned char* key, int hops, const unsigned char* route);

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

/* ---- Fee terminal commands ---------------------------------------------
 * (port, machine, ..., hops, route) as the commands every terminal answers;
 * -10 for a missing argument or one out of range, before any I/O; -8 when a
 * status-0 reply is shorter than what is read from it, or not the length the
 * command requires; outputs are written only on status 0. serial: 2 bytes,
 * card 3, version 6, all as stored by the caller. */

/* One switch byte each, 0xFF when the argument is 0 else 0x00; never relayed. */
POLLEX411SFJ_API int SCJSwitch(int port, int machine, const unsigned char* regNo, int s1, int s2,
                               int s3, int s4);
/* Meal time segments: count 0..16, 10 bytes each. UpSJD: *count and its
 * count x 10 bytes to buf[160] (the reply must be exactly those, and the
 * count at most 16, else -8). */
POLLEX411SFJ_API int DownSJD(int port, int machine, const unsigned char* regNo, int count,
                             int value, const unsigned char* segments, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int UpSJD(int port, int machine, int* count, unsigned char* buf, int hops,
                           const unsigned char* route);
/* Quick-key numbers, 3 bytes each: count 0..10. UpQuickBH sends the low byte
 * of *io and sets *io to the count answered, its numbers to buf[30] (the
 * reply must be exactly those, and the count at most 10, else -8). */
POLLEX411SFJ_API int DownQuickBH(int port, int machine, const unsigned char* regNo, int count,
                                 const unsigned char* numbers, int hops,
                                 const unsigned char* route);
POLLEX411SFJ_API int UpQuickBH(int port, int machine, int* io, unsigned char* buf, int hops,
                               const unsigned char* route);
/* Consumption numbers, 3 bytes each, count 0..70; DownDelXFBH sets *count to
 * the terminal's answer byte. Their version: 6 bytes. */
POLLEX411SFJ_API int DownXFBH(int port, int machine, const unsigned char* regNo, int value,
                              int count, const unsigned char* numbers, int hops,
                              const unsigned char* route);
POLLEX411SFJ_API int DownDelXFBH(int port, int machine, const unsigned char* regNo, int* count,
                                 const unsigned char* numbers, int hops,
                                 const unsigned char* route);
POLLEX411SFJ_API int DownXFBHVersion(int port, int machine, const unsigned char* regNo,
                                     const unsigned char* version, int hops,
                                     const unsigned char* route);
POLLEX411SFJ_API int UpXFBHVersion(int port, int machine, unsigned char* version, int hops,
                                   const unsigned char* route);
POLLEX411SFJ_API int UpStatus(int port, int machine, unsigned char* dst, int hops,
                              const unsigned char* route);
/* A black-listed card with the list's new version. To machine 0 (every
 * terminal, no answer) the result is 0 once sent; to one machine its status.
 * DownOrDelBlackAndVersion adds when add's low byte is not 0, else deletes. */
POLLEX411SFJ_API int DownBlackAndVersion(int port, int machine, const unsigned char* card,
                                         const unsigned char* version, int hops,
                                         const unsigned char* route);
POLLEX411SFJ_API int DownOrDelBlackAndVersion(int port, int machine, const unsigned char* card,
                                              const unsigned char* version, int add, int hops,
                                              const unsigned char* route);
/* block[7]: registration number and a 3-byte limit; out[3]: the limit. */
POLLEX411SFJ_API int DownLimitPWD(int port, int machine, const unsigned char* block, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int UpLimitPWD(int port, int machine, unsigned char* out, int hops,
                                const unsigned char* route);
/* History records. DownHisBySerial: record[28]. DownHisRecord: record[26],
 * sent as its serial (bytes 6-7), the 26 bytes and their frame CRC. */
POLLEX411SFJ_API int DownHisBySerial(int port, int machine, const unsigned char* regNo,
                                     const unsigned char* serial, const unsigned char* record,
                                     int hops, const unsigned char* route);
POLLEX411SFJ_API int DownHisRecord(int port, int machine, const unsigned char* regNo,
                                   const unsigned char* record, int hops,
                                   const unsigned char* route);
/* The 16-bit company password, low byte first. */
POLLEX411SFJ_API int DownCompanyPWD(int port, int machine, const unsigned char* regNo, int password,
                                    int hops, const unsigned char* route);
/* Flash block 0..4095 into dst[128]. */
POLLEX411SFJ_API int UpFlash(int port, int machine, const unsigned char* regNo, int block,
                             unsigned char* dst, int hops, const unsigned char* route);
/* Sector 0..15. UpBlackNo: the 4-byte big-endian black-list count. */
POLLEX411SFJ_API int DownSectorNo(int port, int machine, const unsigned char* regNo, int sector,
                                  int hops, const unsigned char* route);
POLLEX411SFJ_API int CaculateBlack(int port, int machine, const unsigned char* regNo, int hops,
                                   const unsigned char* route);
POLLEX411SFJ_API int UpBlackNo(int port, int machine, const unsigned char* regNo, int* count,
                               int hops, const unsigned char* route);
POLLEX411SFJ_API int UpSectorNo(int port, int machine, const unsigned char* regNo, int* sector,
                                int hops, const unsigned char* route);
/* Transaction records by serial; DownBySerial: record[32]. */
POLLEX411SFJ_API int UpBySerial(int port, int machine, const unsigned char* regNo,
                                const unsigned char* serial, unsigned char* dst, int hops,
                                const unsigned char* route);
POLLEX411SFJ_API int DownBySerial(int port, int machine, const unsigned char* regNo,
                                  const unsigned char* serial, const unsigned char* record,
                                  int hops, const unsigned char* route);
/* on: 0 or 1. */
POLLEX411SFJ_API int StartUse(int port, int machine, const unsigned char* regNo, int on, int hops,
                              const unsigned char* route);
/* Black-list expiry; date[6]. */
POLLEX411SFJ_API int UpBlackExpire(int port, int machine, const unsigned char* regNo,
                                   unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int DownBlackExpire(int port, int machine, const unsigned char* regNo,
                                     const unsigned char* date, int hops,
                                     const unsigned char* route);
/* Counting records of terminals that count uses. head[6]: registration
 * number and serial; DownCountBySerial record[38]. */
POLLEX411SFJ_API int UpCountOne(int port, int machine, const unsigned char* regNo,
                                unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int EndUpCountOne(int port, int machine, const unsigned char* regNo,
                                   const unsigned char* serial, int hops,
                                   const unsigned char* route);
POLLEX411SFJ_API int UpCountBySerial(int port, int machine, const unsigned char* regNo,
                                     const unsigned char* serial, unsigned char* dst, int hops,
                                     const unsigned char* route);
POLLEX411SFJ_API int Count(int port, int machine, const unsigned char* regNo, int hops,
                           const unsigned char* route);
POLLEX411SFJ_API int DownCountBySerial(int port, int machine, const unsigned char* head,
                                       const unsigned char* record, int hops,
                                       const unsigned char* route);
POLLEX411SFJ_API int DownCountAgain(int port, int machine, const unsigned char* regNo,
                                    const unsigned char* serial, int hops,
                                    const unsigned char* route);
POLLEX411SFJ_API int UpCountAgain(int port, int machine, const unsigned char* regNo,
                                  const unsigned char* serial, unsigned char* dst, int hops,
                                  const unsigned char* route);
/* Counting times: times[0] = n, then 2 x n bytes; -1 when n > 121 (the
 * request would not fit a frame). UpCountTime: n and its 2 x n bytes to dst
 * (the reply must be exactly those, else -8). */
POLLEX411SFJ_API int DownCountTime(int port, int machine, const unsigned char* regNo,
                                   const unsigned char* times, int hops,
                                   const unsigned char* route);
POLLEX411SFJ_API int UpCountTime(int port, int machine, const unsigned char* regNo,
                                 unsigned char* dst, int hops, const unsigned char* route);

/* Authorization blocks, 9 bytes (DownAuthinfo1: 8 bytes, then b's and a's
 * low bytes), with the key byte they were scrambled with. */
POLLEX411SFJ_API int DownAuthinfo(int port, int machine, const unsigned char* regNo,
                                  const unsigned char* auth, int key, int hops,
                                  const unsigned char* route);
#ifndef POLLEX411SFJ_OLDER_BUILD
POLLEX411SFJ_API int PLX_ORLENBY_DownAuthinfo(int port, int machine, const unsigned char* regNo,
                                              const unsigned char* auth, int key, int hops,
                                              const unsigned char* route);
#endif
POLLEX411SFJ_API int DownAuthinfo1(int port, int machine, const unsigned char* regNo,
                                   const unsigned char* auth, int a, int b, int hops,
                                   const unsigned char* route);
/* Scrambles the 9 bytes of data in place with the key and the 4-byte
 * terminal id, as the terminal expects an authorization block. 0, or -10. */
POLLEX411SFJ_API int PollexEncrypt(int key, const unsigned char* id, unsigned char* data);
/* time[2]; switch byte 0xFF when on's low byte is 0. */
POLLEX411SFJ_API int SetSignTime(int port, int machine, const unsigned char* regNo, int on,
                                 const unsigned char* time, int hops, const unsigned char* route);
/* Subsidies: entry[9]; io[2] sent and replaced by the answer; DownDelBZB
 * deletes *count entries of 6 bytes (-1 above 40) and sets *count to the
 * answer byte; number: 16 bits, high byte first. */
POLLEX411SFJ_API int ClearBZ(int port, int machine, const unsigned char* regNo, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int UpBZBVersion(int port, int machine, unsigned char* dst, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int DownBZBVersion(int port, int machine, const unsigned char* regNo,
                                    const unsigned char* version, int number, int hops,
                                    const unsigned char* route);
POLLEX411SFJ_API int DownBZB(int port, int machine, const unsigned char* regNo,
                             const unsigned char* entry, int hops, const unsigned char* route);
POLLEX411SFJ_API int UpBZB(int port, int machine, const unsigned char* regNo, unsigned char* io,
                           int hops, const unsigned char* route);
POLLEX411SFJ_API int DownDelBZB(int port, int machine, const unsigned char* regNo, unsigned* count,
                                const unsigned char* entries, int hops, const unsigned char* route);
/* A device status other than 0, or the terminal's answer byte. */
POLLEX411SFJ_API int RestartCount(int port, int machine, const unsigned char* regNo, int hops,
                                  const unsigned char* route);
/* Subsidy switch: on 0 sends 0xFF. IsBuZhuSwitch: *on 1 when the answer
 * byte is 0, else 0. */
POLLEX411SFJ_API int BuZhuSwitch(int port, int machine, const unsigned char* regNo, int on,
                                 int hops, const unsigned char* route);
POLLEX411SFJ_API int IsBuZhuSwitch(int port, int machine, int* on, int hops,
                                   const unsigned char* route);
/* Totals: dst[28], stamp[6]. */
POLLEX411SFJ_API int UpTotal(int port, int machine, const unsigned char* regNo, int which,
                             unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int EndUpTotal(int port, int machine, const unsigned char* regNo,
                                const unsigned char* stamp, int hops, const unsigned char* route);
POLLEX411SFJ_API int SetTotal(int port, int machine, const unsigned char* regNo, int which,
                              int hops, const unsigned char* route);
/* block[6]; *out: the 2 answer bytes as received. */
POLLEX411SFJ_API int SetCountTime(int port, int machine, const unsigned char* block, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int GetCountTime(int port, int machine, short* out, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int ConfirmLost(int port, int machine, const unsigned char* regNo,
                                 const unsigned char* card, int hops, const unsigned char* route);
/* Ticket count 0..9. */
POLLEX411SFJ_API int SetTicket(int port, int machine, const unsigned char* regNo, int n, int hops,
                               const unsigned char* route);
POLLEX411SFJ_API int GetTicket(int port, int machine, int* n, int hops, const unsigned char* route);
/* value: 16 bits, high byte first. */
POLLEX411SFJ_API int DQSBKZQ_Time(int port, int machine, int value, int hops,
                                  const unsigned char* route);
/* Recharging machines behind the controller on the line (machine 255, no
 * relays). ReadCZJState: *count machines and 15 bytes each to records, which
 * must hold 15 x 255 = 3825 bytes (a state reply of other than 15 bytes
 * gives -8). CopyCZJ: count blocks of 44 bytes, waiting
 * 15 s after each. Both stop at the first result other than 0. */
POLLEX411SFJ_API int ReadCZJState(int port, int* count, unsigned char* records);
POLLEX411SFJ_API int CopyCZJ(int port, int count, const unsigned char* blocks);
/* ---- end of fee terminal commands ---- */

/* ---- Card reader and purse commands ------------------------------------
 * Every command addresses the one reader on the line (machine 255) with no
 * relays. Results: 0, the reader status (remapped where stated), or a
 * negative link code; -8 also when a reply is too short for what is decoded
 * from it or a card number does not fit its text, -10 for an amount or card
 * outside 0..16,777,215 (the 3 bytes that carry it) or a negative amount or
 * balance. On any non-zero result no output is touched. Hexadecimal outputs
 * carry no terminator unless stated: clear the buffers first. */

/* Reads of the plain card replies (fixed fields, amounts as 3 bytes,
 * little-endian). serialHex[11]: 10 hexadecimal characters; cardNo[8]:
 * "%07d"; password[7]: 6 hexadecimal characters; id[5]: 4 bytes; name[9]: 8
 * GBK bytes; all terminated. Status 2 becomes 1 in the unprefixed calls;
 * the M_ calls send `value` as one data byte and remap nothing. */
POLLEX411SFJ_API int ReadCard(int port, char* serialHex, char* cardNo, char* password, char* id,
                              char* name, int* balance);
POLLEX411SFJ_API int M_ReadCard(int port, int value, char* serialHex, char* cardNo, char* password,
                                char* id, char* name, int* balance);
POLLEX411SFJ_API int ReadCardBeep(int port, char* serialHex, char* cardNo, char* password, char* id,
                                  char* name, int* balance);
POLLEX411SFJ_API int M_ReadCardBeep(int port, int value, char* serialHex, char* cardNo,
                                    char* password, char* id, char* name, int* balance);
POLLEX411SFJ_API int ReadCardNum(int port, char* serialHex);
POLLEX411SFJ_API int ReadCardNum1(int port, char* cardNo);
POLLEX411SFJ_API int ReadCardPassword(int port, char* password);
POLLEX411SFJ_API int ReadCardID(int port, char* id);
POLLEX411SFJ_API int ReadName(int port, char* name);
POLLEX411SFJ_API int ReadCardMoney(int port, int* balance);
/* b13[4]: 3 bytes and a terminator. */
POLLEX411SFJ_API int ReadCardInfo(int port, char* serialHex, char* cardNo, char* id, int* b12,
                                  char* b13);
POLLEX411SFJ_API int M_ReadCardInfo(int port, int value, char* serialHex, char* cardNo, char* id,
                                    int* b12, char* b13);
/* name[9]; dst receives the reply bytes after the name (up to 247). */
POLLEX411SFJ_API int ReadPersonalInfo(int port, char* name, unsigned char* dst);
POLLEX411SFJ_API int M_ReadPersonalInfo(int port, int value, char* name, unsigned char* dst);
/* dst receives the whole reply (up to 255 bytes). */
POLLEX411SFJ_API int ReadLiberyNum(int port, unsigned char* dst);
POLLEX411SFJ_API int M_ReadLiberyNum(int port, int value, unsigned char* dst);
POLLEX411SFJ_API int ReSearchSense(int port);
POLLEX411SFJ_API int ReadSenseInfo(int port, unsigned char* dst);
POLLEX411SFJ_API int OpenChannel(int port, int channel);
/* Shows the 8 bytes of `text` and `value` on the reader's display. */
POLLEX411SFJ_API int Display(int port, const char* text, int value);
POLLEX411SFJ_API int DisplayMoney(int port, int amount);
#ifdef POLLEX411SFJ_OLDER_BUILD
/* Debits *amount (3 bytes little-endian) from the card with serial number
 * serialHex (10 hexadecimal characters). Status 9 becomes 15, 2 becomes 1. */
POLLEX411SFJ_API int DecCard(int port, const char* serialHex, const int* amount);
#else
/* Debits the 3 little-endian amount bytes from the card with serial number
 * serialHex (10 hexadecimal characters). Status 9 becomes 15, 2 becomes 1.
 * Every call appends a GBK line with the time, the amount and the result to
 * "log.txt" in the working directory, when that is a regular file (or can be
 * created). */
POLLEX411SFJ_API int DecCard(int port, const char* serialHex, const unsigned char* amount);
#endif
/* As DecCard, with `value` as a last data byte; status 9 becomes 15; no log. */
POLLEX411SFJ_API int M_DecCard(int port, int value, const char* serialHex, const int* amount);
/* No I/O: 0 when the 6 characters of `expected` equal the hexadecimal of
 * (the 3 bytes of passwordHex) XOR key, else 1. */
POLLEX411SFJ_API int CheckPassword(const char* expected, const unsigned char* key,
                                   const char* passwordHex);
/* Always 0. */
POLLEX411SFJ_API int VerifyUser(int unused);

/* Reads of the versioned card replies (a 30-byte name, amounts as 4 bytes,
 * big-endian). */
#ifndef POLLEX411SFJ_OLDER_BUILD
/* idCount[3]: decimal text; idHex[20]: 2 x (identity bytes, at most 10)
 * characters; b3Text[4]: decimal text; hexA[8], hexB[8]; head[3]: the card's
 * first 3 bytes. A status 8 is asked again once and a second 8 becomes 1. */
POLLEX411SFJ_API int PLX_ReadCardInfo_v01(int port, char* idCount, char* idHex, char* b3Text,
                                          char* hexA, char* hexB, int* flag, unsigned char* head,
                                          int* value);
#endif
/* cardNo[8] "%07d"; name[30]; isZero[1]: 1 when the flag byte is 0, else
 * 0; idHex[20]: 2 x (identity bytes, at most 10) characters. */
POLLEX411SFJ_API int PLX_ReadCardInfo_V02(int port, char* idHex, unsigned char* name,
                                          unsigned char* isZero, char* cardNo, int* value);
/* As V02, the value going to the last argument; `unused` is not written. */
POLLEX411SFJ_API int PLX_ReadCardInfo_V03(int port, char* idHex, unsigned char* name,
                                          unsigned char* isZero, char* cardNo, int* unused, int* b3,
                                          int* value);
/* name[30]; b30[1], b35[1], b70[1]: one byte each; b60[10]; hex48[4]
 * characters; idHex[16]: up to 16 characters. PLX_ReadPersonBasicInf_V02:
 * hex16[16] characters. */
POLLEX411SFJ_API int PLX_ReadPersonBasicInf_V01(int port, unsigned char* name, unsigned char* b30,
                                                int* b31, unsigned char* b35, short* b36,
                                                char* hex48, short* b50, char* idHex,
                                                unsigned char* b60, unsigned char* b70);
POLLEX411SFJ_API int PLX_ReadPersonBasicInf_V02(int port, char* hex16);
#ifdef POLLEX411SFJ_OLDER_BUILD
/* Versioned purse commands; the card is a decimal text. The transfer sends
 * the balance and balance - amount: 9 without I/O when balance < amount;
 * with amount 0 a missing reply (-6) counts as 0. No retries. */
POLLEX411SFJ_API int PLX_DelMoney_v01(int port, const char* card, int amount);
POLLEX411SFJ_API int PLX_FreezePacket_v01(int port, const char* card);
POLLEX411SFJ_API int PLX_TrawAndDelMoney_v01(int port, const char* card, int balance, int amount);
/* *balance: 24-bit little-endian. */
POLLEX411SFJ_API int PLX_ORLENBY_ReadMoney(int port, int* balance);
/* Debits `amount`; status 2 becomes 1, 9 becomes 15; *result = reply byte 0
 * x 256 + byte 1. */
POLLEX411SFJ_API int PLX_ORLENBY_DecCard(int port, int amount, int* result);
#else
/* Versioned purse commands; the card is 3 bytes. A status 8 is retried once
 * after 1 s (the transfer also retries a 3); a final 8 becomes 1 except in
 * PLX_FreezePacket_v01. The transfer sends the balance and balance - amount:
 * 9 without I/O when balance < amount; with amount 0 a missing reply (-6)
 * counts as 0. */
POLLEX411SFJ_API int PLX_DelMoney_v01(int port, const unsigned char* card, int amount);
POLLEX411SFJ_API int PLX_FreezePacket_v01(int port, const unsigned char* card);
POLLEX411SFJ_API int PLX_TrawAndDelMoney_v01(int port, const unsigned char* card, int balance,
                                             int amount);
#endif
/* ---- end of card reader and purse commands ---- */

/* ---- access and list controller commands ---- */
/* regNo: the controller's 4-byte registration number, sent first as stored;
 * cards are 3 bytes, versions 6. Each returns the device status (0 =
 * success) or a negative code; -10 for a count out of range, before any I/O.
 * Outputs are written only on status 0; the caller's buffer must hold the
 * reply (at most 255 bytes). */

/* White list. DownWhiteCard adds and DownDelWhite deletes *count (0..60)
 * cards; on status 0 *count is the controller's answer byte (-8 if it sent
 * none). UpWhiteVersion wants exactly 6 reply bytes (else -8).
 * BroadcastWhite sends to every controller (machine 0) and returns 0 once
 * written. */
POLLEX411SFJ_API int DownWhiteCard(int port, int machine, const unsigned char* regNo, int* count,
                                   const unsigned char* cards, int hops,
                                   const unsigned char* route);
POLLEX411SFJ_API int DownDelWhite(int port, int machine, const unsigned char* regNo, int* count,
                                  const unsigned char* cards, int hops, const unsigned char* route);
POLLEX411SFJ_API int DownDelWAll(int port, int machine, const unsigned char* regNo, int hops,
                                 const unsigned char* route);
POLLEX411SFJ_API int DownWhiteVersion(int port, int machine, const unsigned char* regNo,
                                      const unsigned char* version, int hops,
                                      const unsigned char* route);
POLLEX411SFJ_API int UpWhiteVersion(int port, int machine, unsigned char* version, int hops,
                                    const unsigned char* route);
POLLEX411SFJ_API int IsWhite(int port, int machine, const unsigned char* card, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int BroadcastWhite(int port, const unsigned char* card,
                                    const unsigned char* version, int hops,
                                    const unsigned char* route);

/* Time segments (count 0..8 of 8 bytes) and holidays (count 0..36 of 2
 * bytes). */
POLLEX411SFJ_API int DownJSBSJD(int port, int machine, const unsigned char* regNo, int value,
                                int count, const unsigned char* segments, int hops,
                                const unsigned char* route);
POLLEX411SFJ_API int UpJSBSJD(int port, int machine, int value, unsigned char* dst, int hops,
                              const unsigned char* route);
POLLEX411SFJ_API int DownHoliday(int port, int machine, const unsigned char* regNo, int count,
                                 const unsigned char* days, int hops, const unsigned char* route);
POLLEX411SFJ_API int UpHoliday(int port, int machine, unsigned char* dst, int hops,
                               const unsigned char* route);

/* Mode-4 controllers: version[10] (sent with its CRC), entry[18], days[4],
 * segments[32]; the Up commands send io's bytes and answer into io:
 * io[2] (UpMode4OneWhiteList), io[1] (UpMode4Holiday, UpMode4TimeSegment). */
POLLEX411SFJ_API int DownMode4Ver(int port, int machine, const unsigned char* regNo,
                                  const unsigned char* version, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int UpMode4Ver(int port, int machine, unsigned char* dst, int hops,
                                const unsigned char* route);
POLLEX411SFJ_API int DownMode4OneWhiteList(int port, int machine, const unsigned char* regNo,
                                           const unsigned char* entry, int hops,
                                           const unsigned char* route);
POLLEX411SFJ_API int UpMode4OneWhiteList(int port, int machine, unsigned char* io, int hops,
                                         const unsigned char* route);
POLLEX411SFJ_API int DownMode4Holiday(int port, int machine, const unsigned char* regNo,
                                      const unsigned char* days, int hops,
                                      const unsigned char* route);
POLLEX411SFJ_API int UpMode4Holiday(int port, int machine, unsigned char* io, int hops,
                                    const unsigned char* route);
POLLEX411SFJ_API int DownMode4TimeSegment(int port, int machine, const unsigned char* regNo,
                                          const unsigned char* segments, int hops,
                                          const unsigned char* route);
POLLEX411SFJ_API int UpMode4TimeSegment(int port, int machine, unsigned char* io, int hops,
                                        const unsigned char* route);

/* Identity lists (id[4]), calculation unit (unit[3]), reader information
 * (info: a count byte n, then n x 5 bytes; -1 when 5n + 5 exceeds 248) and
 * alarm states. */
POLLEX411SFJ_API int IDDownList(int port, int machine, const unsigned char* regNo,
                                const unsigned char* id, int hops, const unsigned char* route);
POLLEX411SFJ_API int IDJudgeList(int port, int machine, const unsigned char* regNo,
                                 const unsigned char* id, int hops, const unsigned char* route);
POLLEX411SFJ_API int IDDelList(int port, int machine, const unsigned char* regNo,
                               const unsigned char* id, int hops, const unsigned char* route);
POLLEX411SFJ_API int IDBoardcastDownList(int port, int machine, const unsigned char* regNo,
                                         int hops, const unsigned char* route);
POLLEX411SFJ_API int IDBoardcastDelList(int port, int machine, const unsigned char* regNo, int hops,
                                        const unsigned char* route);
POLLEX411SFJ_API int SetCalUnit(int port, int machine, const unsigned char* regNo,
                                const unsigned char* unit, int hops, const unsigned char* route);
POLLEX411SFJ_API int SearchReaderInfo(int port, int machine, const unsigned char* regNo, int hops,
                                      const unsigned char* route);
POLLEX411SFJ_API int SetReaderInfo(int port, int machine, const unsigned char* regNo,
                                   const unsigned char* info, int hops, const unsigned char* route);
POLLEX411SFJ_API int AntiFire(int port, int machine, const unsigned char* regNo, int hops,
                              const unsigned char* route);
POLLEX411SFJ_API int AntiThief(int port, int machine, const unsigned char* regNo, int hops,
                               const unsigned char* route);
POLLEX411SFJ_API int ResumeNormal(int port, int machine, const unsigned char* regNo, int hops,
                                  const unsigned char* route);
POLLEX411SFJ_API int GetCalUnit(int port, int machine, const unsigned char* regNo,
                                unsigned char* dst, int hops, const unsigned char* route);

/* Mode-5 controllers: entry[26], key[4], room[5] to load and room[3] to
 * delete; the queries send io[4] / io[3] and answer into the same io.
 * UpMode5LoanKeyAmount: reply byte 0 x 256 + byte 1 (-8 for a shorter
 * reply). */
POLLEX411SFJ_API int DownMode5OneWhiteList(int port, int machine, const unsigned char* regNo,
                                           const unsigned char* entry, int hops,
                                           const unsigned char* route);
POLLEX411SFJ_API int DelMode5OneWhiteList(int port, int machine, const unsigned char* regNo,
                                          const unsigned char* key, int hops,
                                          const unsigned char* route);
POLLEX411SFJ_API int QueryMode5OneWhiteList(int port, int machine, const unsigned char* regNo,
                                            unsigned char* io, int hops,
                                            const unsigned char* route);
POLLEX411SFJ_API int DelAllMode5WhiteList(int port, int machine, const unsigned char* regNo,
                                          int hops, const unsigned char* route);
POLLEX411SFJ_API int DownMode5OneRoomNum(int port, int machine, const unsigned char* regNo,
                                         const unsigned char* room, int hops,
                                         const unsigned char* route);
POLLEX411SFJ_API int DelMode5OneRoomNum(int port, int machine, const unsigned char* regNo,
                                        const unsigned char* room, int hops,
                                        const unsigned char* route);
POLLEX411SFJ_API int DelAllMode5RoomNumAndEquipNum(int port, int machine,
                                                   const unsigned char* regNo, int hops,
                                                   const unsigned char* route);
POLLEX411SFJ_API int QueryMode5OneEquipStatus(int port, int machine, const unsigned char* regNo,
                                              unsigned char* io, int hops,
                                              const unsigned char* route);
POLLEX411SFJ_API int UpMode5LoanKeyAmount(int port, int machine, const unsigned char* regNo,
                                          int* amount, int hops, const unsigned char* route);
/* Confirms the passage record with serial[4]. */
POLLEX411SFJ_API int EndUpRecordOne_Pass(int port, int machine, const unsigned char* regNo,
                                         const unsigned char* serial, int hops,
                                         const unsigned char* route);
/* ---- end of access and list controller commands ---- */

/* ---- Communication server and collector commands -------------------------
 * (port, machine, ..., hops, route) unless no route is taken. regNo is 4
 * bytes; `dst` buffers hold 255 bytes and are written on status 0. Out of
 * range arguments give the servers' own answers without I/O: 7 or 8 as
 * stated. */
POLLEX411SFJ_API int Ini_Fwq(int port, int machine, const unsigned char* init, int value, int hops,
                             const unsigned char* route);
POLLEX411SFJ_API int PLX_ResetTerminal(int port, int machine, const unsigned char* regNo, int hops,
                                       const unsigned char* route);
/* To the one server on the line (machine 255); the second argument is not used. */
POLLEX411SFJ_API int PLX_ReadSerNo(int port, int unused, unsigned char* dst, int hops,
                                   const unsigned char* route);
POLLEX411SFJ_API int Fwq_State(int port, int machine, unsigned char* dst, int hops,
                               const unsigned char* route);
/* Records collected through a server: a server answering 255 (no record)
 * gives -6. UpRecordOneByFwqZD addresses the server of the route's first
 * pair, sending that pair's port byte, a and regNo; the route's pairs but the
 * last wrap the request, so hops 1 reaches a server on the line itself; hops
 * below 1 or no route give -10. PLX_CollectData copies the reply for any
 * device status. */
POLLEX411SFJ_API int UpRecordOneByFwq(int port, int machine, int a, int b,
                                      const unsigned char* regNo, unsigned char* dst, int hops,
                                      const unsigned char* route);
POLLEX411SFJ_API int UpRecordOneByFwqZD(int port, int a, const unsigned char* regNo,
                                        unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int PLX_CollectData(int port, int machine, const unsigned char* regNo,
                                     unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int UpByFwqZD(int port, int machine, unsigned char* dst);
/* Record confirmations: regNo, 20 D0 10 and serial[2]; EndUpByFwqZD sends block[7]. */
POLLEX411SFJ_API int EndUpRecordByFwq(int port, int machine, const unsigned char* regNo,
                                      const unsigned char* serial, int hops,
                                      const unsigned char* route);
POLLEX411SFJ_API int EndUpRecordByFwqZD(int port, int machine, const unsigned char* regNo,
                                        const unsigned char* serial, int hops,
                                        const unsigned char* route);
POLLEX411SFJ_API int PLX_ConfirmData(int port, int machine, const unsigned char* regNo,
                                     const unsigned char* serial, int hops,
                                     const unsigned char* route);
POLLEX411SFJ_API int EndUpByFwqZD(int port, int machine, const unsigned char* block);
POLLEX411SFJ_API int QueryFwqPortStat(int port, int machine, unsigned char* dst, int hops,
                                      const unsigned char* route);
/* list: a count byte n and n entries of 5 bytes (-1 when they do not fit a frame). */
POLLEX411SFJ_API int ResetCommision(int port, int machine, const unsigned char* list);
/* Server ports 0..8, else 7. */
POLLEX411SFJ_API int Search_FwqPort(int port, int machine, int serverPort, int hops,
                                    const unsigned char* route);
POLLEX411SFJ_API int PLX_ServerSearchPort(int port, int machine, const unsigned char* regNo,
                                          const unsigned char* serverPort, int hops,
                                          const unsigned char* route);
/* Subsidy lists: version[26]; DownBZ sends entry[18], waits 50 ms, and on
 * status 7 puts the first 6 reply bytes into entry (-8 when fewer came);
 * PLX_DownBZ sends entry[10]; UpBZMD and UpBZBySerial send io[2] and answer
 * into it, PLX_UpBZMD io[3]. */
POLLEX411SFJ_API int DownFWQBZVersion(int port, int machine, const unsigned char* version);
POLLEX411SFJ_API int UpFWQBZVersion(int port, int machine, unsigned char* dst);
POLLEX411SFJ_API int DownBZ(int port, int machine, unsigned char* entry);
POLLEX411SFJ_API int PLX_DownBZ(int port, int machine, const unsigned char* entry);
POLLEX411SFJ_API int UpBZMD(int port, int machine, unsigned char* io);
POLLEX411SFJ_API int PLX_UpBZMD(int port, int machine, unsigned char* io);
POLLEX411SFJ_API int UpBZBySerial(int port, int machine, unsigned char* io);
POLLEX411SFJ_API int PLX_GetMainPar(int port, int machine, const unsigned char* regNo,
                                    unsigned char* dst, int hops, const unsigned char* route);
POLLEX411SFJ_API int PLX_SetRegNo(int port, int machine, const unsigned char* regNo,
                                  const unsigned char* newRegNo, int hops,
                                  const unsigned char* route);
/* *style 0, 2, 16 or 18, else 7. */
POLLEX411SFJ_API int PLX_SetCommunicationStyle(int port, int machine, const unsigned char* regNo,
                                               const unsigned char* style, int hops,
                                               const unsigned char* route);
POLLEX411SFJ_API int PLX_ResumeFactorySetting(int port, int machine, const unsigned char* regNo,
                                              int hops, const unsigned char* route);
POLLEX411SFJ_API int PLX_SetPortRegNoAndMacNo(int port, int machine, const unsigned char* regNo,
                                              const unsigned char* portBlock, int hops,
                                              const unsigned char* route);
POLLEX411SFJ_API int PLX_ClearPortStoreData(int port, int machine, const unsigned char* regNo,
                                            const unsigned char* serverPort, int hops,
                                            const unsigned char* route);
POLLEX411SFJ_API int PLX_IniPortPar(int port, int machine, const unsigned char* regNo,
                                    const unsigned char* serverPort, int hops,
                                    const unsigned char* route);
/* Sends the byte of io[1] and puts the answer (at most 1 byte) in its place. */
POLLEX411SFJ_API int PLX_ReadPortPar(int port, int machine, const unsigned char* regNo,
                                     unsigned char* io, int hops, const unsigned char* route);
/* *total 8, 16 or 24, else 8. */
POLLEX411SFJ_API int PLX_SetServerTotalNo(int port, int machine, const unsigned char* regNo,
                                          const unsigned char* total, int hops,
                                          const unsigned char* route);
POLLEX411SFJ_API int PLX_ReadServerTotalNo(int port, int machine, const unsigned char* regNo,
                                           unsigned char* dst, int hops,
                                           const unsigned char* route);
/* Dial-up numbers 0..3 (else 7) of 1 to 25 characters (else 7), sent as
 * regNo, index, "ATDT", the number and 0x0D up to 35 bytes; the number ends
 * at its length or at a NUL before it (a NUL first gives 7).
 * PLX_GetDialPhoneNo puts the number's characters into buf[1..] (buf holds
 * 26 bytes; a longer number gives -8) and, when a 0x0D ends the number, its
 * length into buf[0]; 10 when the reply is no "ATDT" text. */
POLLEX411SFJ_API int PLX_SetDialPhoneNo(int port, int machine, const unsigned char* regNo,
                                        int index, int length, const char* number, int hops,
                                        const unsigned char* route);
POLLEX411SFJ_API int PLX_GetDialPhoneNo(int port, int machine, const unsigned char* regNo,
                                        int index, unsigned char* buf, int hops,
                                        const unsigned char* route);
POLLEX411SFJ_API int PLX_ClearBZList(int port, int machine, const unsigned char* regNo, int hops,
                                     const unsigned char* route);
/* To the one server on the line (machine 255); the second argument is not used. */
POLLEX411SFJ_API int PLX_RESET(int port, int unused, unsigned char* dst, int hops,
                               const unsigned char* route);
POLLEX411SFJ_API int PLX_DebugGetMainPar(int port, int machine, unsigned char* dst, int hops,
                                         const unsigned char* route);
/* Requests whose result is not used: each returns 0, whatever the device
 * answers or whether it answers at all (its answer is awaited within the
 * command's limits, 200 ms for PLX_ClearData's and 1 s for PLX_V23Beep's
 * start). PLX_ServerClearPortData clears the server's ports 1 to 4, waiting
 * 10 s after each (40 s in all). PLX_ClearData and PLX_V23Beep go to machine
 * 255. */
POLLEX411SFJ_API int PLX_ServerClearPortData(int port, int machine, int hops,
                                             const unsigned char* route);
POLLEX411SFJ_API int PLX_ClearData(int port, int value);
POLLEX411SFJ_API int PLX_V23Beep(int port, int value);
/* The library's version, 6 bytes: 03 10 1F 11 19 00. */
POLLEX411SFJ_API int PLX_GetDllVer(unsigned char* buf);
/* ---- end of communication server and collector commands ---- */

/* ---- Second fee terminal family ------------------------------------------
 * (port, machine, ..., hops, route) unless no route is taken. regNo is 4
 * bytes, cards 3; `dst` buffers hold 255 bytes and are written on status 0. */
/* Long record confirmations: regNo, 20 D0 10 and block[9] / block[3]. */
POLLEX411SFJ_API int EndUpRecordOne_V02(int port, int machine, const unsigned char* regNo,
                                        const unsigned char* block, int hops,
                                        const unsigned char* route);
POLLEX411SFJ_API int EndUpRecordOne_V03(int port, int machine, const unsigned char* regNo,
                                        const unsigned char* block, int hops,
                                        const unsigned char* route);
POLLEX411SFJ_API int UserInputPassword(int port, int machine);
POLLEX411SFJ_API int GetUserInputPassword(int port, int machine, unsigned char* dst);
POLLEX411SFJ_API int FreezeCard(int port, int machine, const unsigned char* card);
POLLEX411SFJ_API int ThawCard(int port, int machine, const unsigned char* card1,
                              const unsigned char* card2, const unsigned char* card3);
/* block[3]. */
POLLEX411SFJ_API int Set_Shower_PacketAndPassword(int port, int machine, const unsigned char* regNo,
                                                  const unsigned char* block, int hops,
                                                  const unsigned char* route);
POLLEX411SFJ_API int Get_Shower_PacketAndPassword(int port, int machine, const unsigned char* regNo,
                                                  unsigned char* dst, int hops,
                                                  const unsigned char* route);
/* value[4]. */
POLLEX411SFJ_API int SetCountUnitAndMoney(int port, int machine, const unsigned char* regNo,
                                          const unsigned char* value);
/* count[2]. */
POLLEX411SFJ_API int Set_Virement_TotalListNo(int port, int machine, const unsigned char* regNo,
                                              const unsigned char* count, int hops,
                                              const unsigned char* route);
POLLEX411SFJ_API int ControlDelay(int port, int machine, const unsigned char* regNo,
                                  const unsigned char* delay, int hops, const unsigned char* route);
POLLEX411SFJ_API int Get_Virement_TotalListNo(int port, int machine, const unsigned char* regNo,
                                              unsigned char* dst, int hops,
                                              const unsigned char* route);
POLLEX411SFJ_API int SetWorkingMode(int port, int machine, const unsigned char* regNo,
                                    const unsigned char* mode, int hops,
                                    const unsigned char* route);
/* Sends the card in io[3] and answers into it. */
POLLEX411SFJ_API int Get_Virement_ListByDealCardNo(int port, int machine,
                                                   const unsigned char* regNo, unsigned char* io,
                                                   int hops, const unsigned char* route);
POLLEX411SFJ_API int Clear_Virement_ListByDealCardNo(int port, int machine,
                                                     const unsigned char* regNo,
                                                     const unsigned char* card, int hops,
                                                     const unsigned char* route);
/* Sends regNo alone and answers into io[4]. */
POLLEX411SFJ_API int GetCountUnitAndMoney(int port, int machine, const unsigned char* regNo,
                                          unsigned char* io);
/* ---- end of the second fee terminal family ---- */

/* ---- Program download -----------------------------------------------------
 * Loads the image file into terminal `machine` behind the route: the relays
 * on the way are switched into pass-through (pair 0 first), the terminal's
 * loader receives the image as 480 blocks of 128 bytes and their 16-bit sum,
 * and the relays are switched back (the pair next to the device first). The
 * file is read before anything is sent: -10, with nothing sent, when it is
 * missing, no regular file, unreadable or larger than 61,440 bytes; a
 * shorter image is filled up with a fixed pattern. Returns 0, the first
 * device status other than 0 (the relays are still switched back, and their
 * own failure is returned first), or a link code. Each reply may take 10 s
 * (the start 10 s per relay and one more). */
POLLEX411SFJ_API int Pollex411_LoadP(int port, int machine, const char* imageFile, int hops,
                                     const unsigned char* route);
/* ---- end of program download ---- */

#ifndef POLLEX411SFJ_OLDER_BUILD
/* ---- Device memory tables, fee terminal provisioning, device API ---------
 * (Newer build only.) Every exchange goes to the one device on the line
 * (machine 255) with no relays. Texts in are decimal, read as strtol reads
 * them; decimal texts out are terminated (12 bytes hold any of them); hex
 * texts out are upper case and carry no terminator. Entry numbers 0 are
 * taken as 1; negative numbers, and numbers whose entry would reach into the
 * next table (records above 10240, list entries above 10880, black-list
 * entries above 16384), give -10, as do values that do not fit their bytes
 * (24-bit list values and cards, 32-bit counts and versions). A memory read
 * answered with other than the bytes asked for gives -8. 7 when the device
 * id differs from the caller's (table heads) or a collector id text is
 * shorter than 8 characters; 10 when a record beyond the record count is
 * asked for. */
/* Writes id[6] as the device id. */
POLLEX411SFJ_API int InitialBox(int port, const unsigned char* id);
/* List table head: the first 2 of the 4 bytes of headHex (8 characters) and
 * the count, written when the device id is `id`. UpListTable reads id[6],
 * head (4 characters) and the count. */
POLLEX411SFJ_API int DownloadListTable(int port, const unsigned char* id, const char* headHex,
                                       const char* countText);
POLLEX411SFJ_API int UpListTable(int port, unsigned char* id, char* head, char* countText);
/* List entry n: a (24 bits, high byte first) and b (24 bits, low byte first). */
POLLEX411SFJ_API int DownloadOneList(int port, const char* nText, const char* aText,
                                     const char* bText);
POLLEX411SFJ_API int UpOneList(int port, const char* nText, char* aText, char* bText);
/* Record table head: headText is its two header bytes as "%02ld%02ld" (7
 * bytes hold it), countText the record count; id[6] the device id. */
POLLEX411SFJ_API int UploadRecordTable(int port, unsigned char* id, char* headText,
                                       char* countText);
POLLEX411SFJ_API int DownRecordTable(int port, const unsigned char* id, const unsigned char* head,
                                     const char* countText);
/* Record n: idHex[8], id[6] (the device's), the decimal fields, timeText[12]
 * (YYMMDDhhmmss, exactly 12 characters) and typeText[3] ("%02X"). */
POLLEX411SFJ_API int UploadRecordList(int port, const char* nText, char* idHex, unsigned char* id,
                                      char* serialText, char* cardText, char* beforeText,
                                      char* afterText, char* valueText, char* timeText,
                                      char* typeText);
/* Black list head: version and count, 32 bits each. */
POLLEX411SFJ_API int DownLoadBlackVersion(int port, const char* versionText, const char* countText);
POLLEX411SFJ_API int UpLoadBlackVersion(int port, char* versionText, char* countText);
/* Black list entry n: the card (24 bits) and flag's low byte. */
POLLEX411SFJ_API int DownOneBlack(int port, const char* nText, const char* cardText, int flag);
POLLEX411SFJ_API int UpOneBlack(int port, const char* nText, char* cardText);
/* The terminal id as idHex[8]. */
POLLEX411SFJ_API int ReadMacId(int port, char* idHex);
/* Collector id: 4 bytes from the first 8 characters of idHex. */
POLLEX411SFJ_API int SetCJQ_ID(int port, const char* idHex);
POLLEX411SFJ_API int ReadCJQ_ID(int port, char* idHex);

/* Provisions a fee terminal: authorization block auth[9] (its check byte
 * recomputed), the record flash emptied (records not yet uploaded are LOST),
 * the clock set from the PC. Takes at least 16 s. The last argument is not
 * used. */
POLLEX411SFJ_API int InitialPos(int port, const unsigned char* auth, int unused);
/* Sets the POS name (up to 6 characters), the 16-bit field (fieldHex, 4
 * characters), the amount and limit (24 bits each) and the system password
 * (passwordHex, 6 characters). Takes about 8 s. */
POLLEX411SFJ_API int SetPosParam(int port, const char* name, const char* fieldHex,
                                 const char* amountText, const char* limitText,
                                 const char* passwordHex);
/* Reads them back: regHex[8], the name block (255 bytes), fieldHex[4], amount
 * and limit. The last argument is not used. */
POLLEX411SFJ_API int ReadPosParam(int port, char* regHex, unsigned char* nameBlock, char* fieldHex,
                                  char* amountText, char* limitText, int unused);

/* Device API. The machine given to Pollex_SetDeviceMac, Pollex_LoadBlackNo and
 * Pollex_UpDeviceRecord must be 1..255, else -5 without I/O. Pollex_LoadBlackNo
 * adds (add != 0) or deletes one card (0..16,777,215, else -10) with the
 * registration number FF FF FF FF. Pollex_UpDeviceRecord collects one record
 * as 15 ints (card, amount, balance after, serial, 30, year, month, day,
 * hour, minute, second, 0, 0, 0, machine) and confirms it; a reply without a
 * whole 32-byte record is not confirmed (its status, or -8); a confirmation
 * answered 5 gives 10. Pollex_GetDeviceMac reads the machine number and the
 * terminal id as idHex[8]; record holds 15 ints. */
POLLEX411SFJ_API int Pollex_GetDeviceMac(int port, int* machine, char* idHex);
POLLEX411SFJ_API int Pollex_SetDeviceMac(int port, int machine);
POLLEX411SFJ_API int Pollex_LoadBlackNo(int port, int machine, int add, int card);
POLLEX411SFJ_API int Pollex_UpDeviceRecord(int port, int machine, int* record);
/* ---- end of device memory tables ---- */
#endif

#endif /* POLLEX411SFJ_H_ */
