// Opening and closing connections to routing servers, directly or through a
// SOCKS5 proxy.
#pragma once

#include "state.h"

namespace vexa {

inline constexpr int kConnectAttempts = 5;

// Opens a connection for `record`: a record with id 0 is new and gets an id,
// its mutexes and lists when the connection is made; a record with an id is
// reopened in place (its old socket, if any, is shut down once the new one is
// stored). Connects directly or through the proxy, fills socket, serial,
// port, framing, times and host, runs the hello and key exchange when
// `handshake` is set, and stores the record. 1, or 0 with nothing left behind.
int OpenConnection(const char* host, int port, ConnectionRecord* record, int framing,
                   bool handshake, int* code, char* text);

// Asks the SOCKS5 proxy on the connected socket `fd` to connect `host`:`port`
// (no authentication). Every wait is bounded by Timings().body_wait_ms. 1 / 0.
int Socks5Connect(int fd, const char* host, int port);

// OpenConnection with the record's own host, port and framing, with the
// handshake.
int ReopenConnection(ConnectionRecord* record, int* code, char* text);

}  // namespace vexa
