/*
 * Shuts the shared descriptor down at most once, guarded by an atomic flag, and closes it on
 * destruction.
 */
#include "socket_handle.h"

#include <sys/socket.h>
#include <unistd.h>

namespace vexa {

SocketHandle::~SocketHandle() {
  if (fd_ >= 0) {
    Shutdown();
    ::close(fd_);
  }
}

void SocketHandle::Shutdown() {
  if (fd_ >= 0 && !shut_down_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

}  // namespace vexa
