// Shared ownership of a connection's socket. Every copy of a connection
// record holds the same SocketHandle; closing the connection shuts the socket
// down at once (waking any thread blocked on it), but the descriptor itself is
// closed only when the last copy lets go. So a thread still working on an old
// copy can never read from a descriptor number that a new connection reuses.
#pragma once

#include <atomic>
#include <memory>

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

 private:
  const int fd_;
  std::atomic<bool> shut_down_{false};
};

using SharedSocket = std::shared_ptr<SocketHandle>;

// The descriptor behind `socket`, or -1 when there is none.
inline int FdOf(const SharedSocket& socket) { return socket ? socket->fd() : -1; }

}  // namespace vexa
