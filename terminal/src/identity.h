// The terminal identity query that every terminal family answers: its 4-byte
// terminal id followed by its machine number.
#pragma once

#include <cstdint>

namespace terminal {

inline constexpr uint8_t kCommandReadIdentity = 0xE1;

// Asks the one device on the line (machine 255) for its identity. `reply`
// (255 bytes) receives the reply data and *length its count. Returns the
// device status or a negative link code.
int QueryIdentity(int port, uint8_t* reply, int* length, int hops, const uint8_t* route);

}  // namespace terminal
