// Shared ownership of a connection's socket. Every copy of a connection
// record holds the same SocketHandle; closing the connection shuts the socket
// down at once (waking any thread blocked on it), but the descriptor itself is
// closed only when the last copy lets go. So a thread still working on an old
// copy can never read from a descriptor number that a new connection reuses.
// The bytes read ahead of the frame in hand belong to the socket too, so
// every copy's next receive starts where the last one ended.
#pragma once

#include <atomic>
#include <memory>

#include "read_ahead.h"

namespace vexa {

class SocketHandle {
 public:
  explicit SocketHandle(int fd) : fd_(fd) {}
  ~SocketHandle();
  SocketHandle(const SocketHandle&) = delete;
  SocketHandle& operator=(const SocketHandle&) = delete;

  int fd() const { return fd_; }
  // Ends both directions of the connection; the descriptor stays open.
  void Shutdown();
  bool is_shut_down() const { return shut_down_.load(); }
  // Bytes read from the socket that no receive has taken yet.
  ReadAhead& read_ahead() { return read_ahead_; }
  int read_ahead_size() const { return read_ahead_.size(); }

 private:
  const int fd_;
  std::atomic<bool> shut_down_{false};
  ReadAhead read_ahead_;
};

using SharedSocket = std::shared_ptr<SocketHandle>;

// The descriptor behind `socket`, or -1 when there is none.
inline int FdOf(const SharedSocket& socket) { return socket ? socket->fd() : -1; }

}  // namespace vexa
