/*
 * Maps Linux errno values onto the wsa codes that callers compare against. Several errno values
 * can share one code, as EPIPE and ESHUTDOWN do.
 */
#include "platform/socket_error.h"

#include <cerrno>

namespace platform {

int WinSockErrorFromErrno(int err) {
  switch (err) {
    case ECONNREFUSED:
      return wsa::kConnectionRefused;
    case ETIMEDOUT:
      return wsa::kTimedOut;
    case ECONNRESET:
      return wsa::kConnectionReset;
    case ECONNABORTED:
      return wsa::kConnectionAborted;
    case ENOTCONN:
      return wsa::kNotConnected;
    case EPIPE:
    case ESHUTDOWN:
      return wsa::kShutdown;
    case EHOSTUNREACH:
      return wsa::kHostUnreachable;
    case ENETUNREACH:
      return wsa::kNetworkUnreachable;
    case EADDRINUSE:
      return wsa::kAddressInUse;
    case EADDRNOTAVAIL:
      return wsa::kAddressNotAvailable;
    // On Linux EWOULDBLOCK equals EAGAIN, so EAGAIN lands here as well.
    case EWOULDBLOCK:
      return wsa::kWouldBlock;
    case EINTR:
      return wsa::kInterrupted;
    case EBADF:
    case ENOTSOCK:
      return wsa::kBadSocket;
    case EINVAL:
      return wsa::kInvalidArgument;
    case EMFILE:
      return wsa::kTooManyOpen;
    // Any errno without a case comes back as it is, so the result is then an errno value rather
    // than a wsa code.
    default:
      return err;
  }
}

}  // namespace platform
