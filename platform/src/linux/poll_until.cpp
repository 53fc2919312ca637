#include <poll.h>

#include <cerrno>

#include "platform/deadline.h"

namespace platform {

int PollUntil(pollfd* fds, size_t count, const Deadline& deadline) {
  int rc;
  do {
    rc = ::poll(fds, static_cast<nfds_t>(count), deadline.PollMs());
  } while (rc < 0 && errno == EINTR);
  return rc;
}

}  // namespace platform
