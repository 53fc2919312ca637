// The one codec for the 32-bit words of message bodies: every number in a
// body is little-endian on the wire, whatever the host. Words are put
// together from their bytes, so no code reads a body through a cast or
// needs to know the host's order.
#pragma once

#include <cstdint>

namespace vexa {

inline void EncodeWord(uint8_t* out, int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  out[0] = static_cast<uint8_t>(bits);
  out[1] = static_cast<uint8_t>(bits >> 8);
  out[2] = static_cast<uint8_t>(bits >> 16);
  out[3] = static_cast<uint8_t>(bits >> 24);
}

inline int32_t DecodeWord(const uint8_t* in) {
  return static_cast<int32_t>(static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                              (static_cast<uint32_t>(in[2]) << 16) |
                              (static_cast<uint32_t>(in[3]) << 24));
}

// The word at byte `offset` of a body.
inline void PutWord(uint8_t* body, int offset, int32_t value) { EncodeWord(body + offset, value); }
inline int32_t GetWord(const uint8_t* body, int offset) { return DecodeWord(body + offset); }

}  // namespace vexa
