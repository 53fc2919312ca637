/*
 * Builds request frames and wraps a frame for one relay hop; both close with the CRC-16 of every
 * byte from the start byte on, high byte first, then the end byte.
 */
#include "terminal_frame/frame.h"

#include <cstring>

namespace terminal_frame {

uint16_t Crc16(const uint8_t* bytes, size_t count) {
  uint16_t crc = kCrcInit;
  for (size_t i = 0; i < count; ++i) Crc16Step(bytes[i], &crc, kCrc16Table.data());
  return crc;
}

// With n 2 the CRC covers out[0..5] and goes into out[6] and out[7], the end byte into out[8], and
// 9 is returned; n 0 skips the copy.
size_t BuildRequestFrame(const TerminalFrame& request, uint8_t* out) {
  const uint8_t n = request.length;
  out[0] = kRequestStart;
  out[1] = request.machine;
  out[2] = request.code;
  out[3] = n;
  if (n > 0) std::memcpy(out + 4, request.data, n);
  uint16_t crc = Crc16(out, n + 4u);
  out[4 + n] = static_cast<uint8_t>(crc >> 8);
  out[5 + n] = static_cast<uint8_t>(crc & 0xFF);
  out[6 + n] = kRequestEnd;
  return n + kFrameOverhead;
}

size_t WrapRelayFrame(uint8_t relay_machine, uint8_t relay_port, uint8_t* frame, size_t length,
                      bool carry_command) {
  // Moving the frame up by five bytes makes room for the hop header in place.
  std::memmove(frame + 5, frame, length);
  frame[0] = kRequestStart;
  frame[1] = relay_machine;
  // After the move the wrapped frame's command byte sits at index 7.
  frame[2] = carry_command ? frame[5 + 2] : 0;
  frame[3] = static_cast<uint8_t>(length + 1);
  frame[4] = relay_port;
  uint16_t crc = Crc16(frame, length + 5);
  frame[5 + length] = static_cast<uint8_t>(crc >> 8);
  frame[6 + length] = static_cast<uint8_t>(crc & 0xFF);
  frame[7 + length] = kRequestEnd;
  return length + kHopOverhead;
}

}  // namespace terminal_frame
