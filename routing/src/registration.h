// Announcing function and slot numbers to the routing server. A connection
// offers functions or slots, never both; what it announced is remembered in
// its lists so that reconnect can announce it again.
#pragma once

#include <cstdint>

namespace vexa {

// handle: a connection id, or -1 for every connection in ascending id order
// (stopping at the first failure). 1 / 0.
int RegisterFunction(int32_t number, int handle, int* code, char* text);
int UnregisterFunction(int32_t number, int handle, int* code, char* text);
int RegisterSlot(int32_t number, int handle, int* code, char* text);

}  // namespace vexa
