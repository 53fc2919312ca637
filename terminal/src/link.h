// The link layer every device command goes through: one request/reply
// exchange, relay wrapping, and the byte-level writer and reader on a COM
// line or a UART's registers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "link_state.h"

namespace terminal {

// Negative results of the library.
enum LinkCode : int {
  kBadLength = -1,   // request data length out of range (or too long for its route)
  kReadFailed = -2,  // read failure, or the reply does not end with C3
  kWriteFailed = -3,
  kBodyTimeout = -4,  // reply header or body not complete within t2
  kWrongMachine = -5,
  kStartTimeout = -6,  // no reply start byte within t1
  kPortFailed = -7,    // port could not be opened or closed
  kBadReplyLength = -8,
  kCrcError = -9,
  kOutOfRange = -10,
};

inline constexpr int kMaxRequestData = 248;
inline constexpr int kMaxHops = 31;
inline constexpr size_t kFrameBufferSize = 512;
inline constexpr int kLoaderTimeout = 10000;

// One exchange. `data` holds *length request bytes and receives the reply
// data (it must hold 255 bytes); *length becomes the reply length. `route`
// holds `hops` pairs {relay machine, relay port byte}, pair 0 next to the PC.
// Returns the reply status byte (0 = success) or a LinkCode. A broadcast
// (machine 0) reads nothing: once the frame is written it returns the
// request's own command byte, *length and `data` keeping the request. `flags` are
// this exchange's options. Exchanges on one port are serialised; exchanges on
// different ports may run at the same time.
int TermTransact(int port, int machine, int command, int t1, int t2, int* length, uint8_t* data,
                 int hops, const uint8_t* route, LinkFlags flags = kNoFlags);

// Writes `frame`; unless the exchange is a broadcast, reads the reply into
// the same buffer (kFrameBufferSize bytes) and returns its length; 0 after a
// broadcast.
int ComSendRecv(int port, uint8_t* frame, size_t length, int t1, int t2, bool broadcast);

// Writes all bytes to the port's line or UART. 0 or kWriteFailed.
int ComWrite(int port, const uint8_t* bytes, size_t count);

// Reads one reply frame (start byte within t1, header and body each within
// t2) into `buffer` (kFrameBufferSize bytes). t1 starts when the request has
// left the line. Returns its length or kReadFailed, kBodyTimeout,
// kStartTimeout.
int ComReadFrame(int port, int t1, int t2, uint8_t* buffer);

// The time-outs of an exchange in loader mode: 10 s for the reply start per
// relay wrapped and one more, 10 s for each later part.
struct Timeouts {
  int t1, t2;
};
inline Timeouts LoaderTimeouts(int hops) { return {kLoaderTimeout * (hops + 1), kLoaderTimeout}; }

// CRC over the first `length` bytes (length taken modulo 256), kept in the
// link state's last_crc. Returns 1 when the CRC is not 0, else 0.
int CalcCrc16(int length, const uint8_t* buffer);
// The same over `count` bytes in full width.
int CrcOver(const uint8_t* buffer, size_t count);
// The CRC of `count` bytes, high byte first, for a payload that carries it.
// It is left in last_crc too, but taken from there by no one: another
// thread's calc_crc16 may have replaced it by then.
std::array<uint8_t, 2> PayloadCrc(const uint8_t* buffer, size_t count);

// The time a write of `count` bytes gets: twice their time on the wire at
// `baud` with `bits` bits a character (start, data, parity, stop), and 50 ms
// for the driver.
inline int64_t WriteBudgetMs(size_t count, int baud, int bits) {
  const int64_t rate = baud > 0 ? baud : 1;
  const int64_t wire_ms = (static_cast<int64_t>(count) * bits * 1000 + rate - 1) / rate;
  return 2 * wire_ms + 50;
}
// Bits a character takes: 8N1 on a COM line, 8 data bits with mark parity on
// a UART.
inline constexpr int kComCharBits = 10;
inline constexpr int kUartCharBits = 11;

}  // namespace terminal
