#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/deadline.h"

namespace platform {

int PollUntil(pollfd* fds, size_t count, const Deadline& deadline, int longest_poll_ms) {
  for (;;) {
    const int left = deadline.PollMs();
    const int rc =
        ::poll(fds, static_cast<nfds_t>(count), left < 0 ? -1 : std::min(left, longest_poll_ms));
    if (rc < 0 && errno == EINTR) continue;
    // A poll that ran out before the deadline was only one step of a longer
    // wait.
    if (rc == 0 && !deadline.Passed()) continue;
    return rc;
  }
}

}  // namespace platform
