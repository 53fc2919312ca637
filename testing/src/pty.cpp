/*
 * Gives tests a pseudo-terminal. The master is opened non-blocking for the test to drive, and the
 * slave, whose path is kept in slave_path_, is set to raw mode through a descriptor held open for
 * the object's lifetime. Write loops until every byte is written or an error throws, Read collects
 * bytes up to a count or a deadline, and Drain discards whatever is already waiting.
 */
#include "testing/pty.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testing_support {

PseudoTerminal::PseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("ptsname failed");
  slave_path_ = name;
  slave_keeper_ = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (slave_keeper_ < 0) throw std::runtime_error("cannot open the pseudo-terminal slave");
  struct termios tio {};
  tcgetattr(slave_keeper_, &tio);
  // Raw mode turns off echo and line editing, so bytes cross the terminal unchanged.
  cfmakeraw(&tio);
  tcsetattr(slave_keeper_, TCSANOW, &tio);
}

PseudoTerminal::~PseudoTerminal() {
  if (slave_keeper_ >= 0) close(slave_keeper_);
  if (master_ >= 0) close(master_);
}

void PseudoTerminal::Write(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw std::runtime_error("pseudo-terminal write failed");
    } else {
      // EAGAIN, EINTR or a zero-byte write each wait up to 10 ms for room and then retry.
      struct pollfd p = {master_, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
}

// Returns fewer than want bytes once the deadline passes: if 10 bytes are wanted and only 4
// arrive, those 4 come back after timeout_ms.
std::string PseudoTerminal::Read(size_t want, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string out;
  while (out.size() < want) {
    char buf[512];
    ssize_t n = read(master_, buf, std::min(sizeof buf, want - out.size()));
    if (n > 0) {
      out.append(buf, static_cast<size_t>(n));
      continue;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    struct pollfd p = {master_, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
  return out;
}

void PseudoTerminal::Drain() {
  char buf[512];
  // The master is non-blocking, so this loop ends as soon as nothing more is buffered.
  while (read(master_, buf, sizeof buf) > 0) {
  }
}

}  // namespace testing_support
