// The terminal frame protocol: frame layout, the CRC-16 that guards it and
// the wrapping of a frame for one relay hop. A small static library without
// state, so that every library speaking the protocol links its own copy and
// no call crosses between them.
//
// Request: C0 machine command n data[n] CRChi CRClo C1      (n + 7 bytes)
// Reply:   C2 machine status  m data[m] CRChi CRClo C3      (m + 7 bytes)
// The CRC covers the start byte through the last data byte and is sent high
// byte first, so the CRC over a whole intact frame is 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace terminal_frame {

inline constexpr uint8_t kRequestStart = 0xC0;
inline constexpr uint8_t kRequestEnd = 0xC1;
inline constexpr uint8_t kReplyStart = 0xC2;
inline constexpr uint8_t kReplyEnd = 0xC3;
inline constexpr size_t kFrameOverhead = 7;  // start, machine, code, length, CRC x2, end
inline constexpr size_t kHopOverhead = 8;    // a hop frame adds the relay port byte too
inline constexpr uint16_t kCrcInit = 0xC78C;
inline constexpr uint16_t kCrcPolynomial = 0x1021;

using Crc16Table = std::array<uint16_t, 256>;

// Entry i: the remainder of i << 8 under the polynomial (MSB first).
constexpr Crc16Table MakeCrc16Table() {
  Crc16Table table{};
  for (unsigned i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ kCrcPolynomial : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

inline constexpr Crc16Table kCrc16Table = MakeCrc16Table();

// One table step: crc = table[(crc >> 8) ^ byte] ^ (crc << 8), 16 bits kept.
inline void Crc16Step(uint8_t byte, uint16_t* crc, const uint16_t* table) {
  *crc = static_cast<uint16_t>(table[((*crc >> 8) ^ byte) & 0xFF] ^ (*crc << 8));
}

// The CRC of `count` bytes from the initial value.
uint16_t Crc16(const uint8_t* bytes, size_t count);

// The fields of one frame: `code` is the command byte of a request or the
// status byte of a reply; `data` points at `length` bytes.
struct TerminalFrame {
  uint8_t machine = 0;
  uint8_t code = 0;
  uint8_t length = 0;
  const uint8_t* data = nullptr;
};

// Writes `request` as a frame into `out`, which must hold length + 7 bytes.
// Returns the frame length.
size_t BuildRequestFrame(const TerminalFrame& request, uint8_t* out);

// The fields of the frame that starts at `bytes` (its data points into it).
inline TerminalFrame FrameFields(const uint8_t* bytes) {
  return TerminalFrame{bytes[1], bytes[2], bytes[3], bytes + 4};
}

// Wraps the `length`-byte frame in `frame` for one relay, in place: the relay
// machine, command byte 0 or (carry_command) the wrapped frame's own command
// byte, length + 1, the relay port byte, the frame, CRC, end byte. `frame`
// must hold length + 8 bytes and length must be at most kMaxWrappedFrame.
// Returns length + 8.
inline constexpr size_t kMaxWrappedFrame = 250;  // one-byte length and CRC span
size_t WrapRelayFrame(uint8_t relay_machine, uint8_t relay_port, uint8_t* frame, size_t length,
                      bool carry_command);

}  // namespace terminal_frame
