#include "platform/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string_view>
#include <thread>

#include "drain_pause.h"
#include "platform/deadline.h"
#include "serial_speed.h"

namespace platform {
namespace {

int ClampMs(int64_t ms) { return static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX)); }

// Parses "n=path" entries separated by ';'. Returns the path of `com_number`.
std::optional<std::string> FindInMap(std::string_view map, int com_number) {
  while (!map.empty()) {
    size_t end = map.find(';');
    std::string_view entry = map.substr(0, end);
    map = end == std::string_view::npos ? std::string_view() : map.substr(end + 1);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    std::string number(entry.substr(0, eq));
    char* stop = nullptr;
    long n = strtol(number.c_str(), &stop, 10);
    if (*stop != '\0' || n != com_number) continue;
    std::string_view path = entry.substr(eq + 1);
    if (path.empty()) return std::nullopt;
    return std::string(path);
  }
  return std::nullopt;
}

speed_t StandardSpeed(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

SerialOpenError ErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
      return SerialOpenError::kNotFound;
    case EBUSY:
    case EWOULDBLOCK:
      return SerialOpenError::kInUse;
    case EACCES:
    case EPERM:
      return SerialOpenError::kAccessDenied;
    default:
      return SerialOpenError::kOther;
  }
}

SerialOpenResult Failure(SerialOpenError error, int err) {
  SerialOpenResult result;
  result.error = error;
  result.sys_errno = err;
  return result;
}

}  // namespace

std::optional<std::string> ComDevicePath(int com_number) {
  if (const char* map = getenv("PLX_COM_MAP")) {
    std::string_view text(map);
    if (auto path = FindInMap(text, com_number)) return path;
  }
  if (com_number < 1) return std::nullopt;
  return "/dev/ttyS" + std::to_string(com_number - 1);
}

SerialOpenResult TtySerialLine::Open(const std::string& path, int baud, Parity parity) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failure(ErrorFromErrno(errno), errno);
  // Device frames must never land in a plain file named by mistake.
  if (!isatty(fd)) {
    ::close(fd);
    return Failure(SerialOpenError::kNotFound, ENOTTY);
  }
  // TIOCEXCL alone does not stop root; the lock does.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return Failure(err == EWOULDBLOCK ? SerialOpenError::kInUse : ErrorFromErrno(err), err);
  }
  ioctl(fd, TIOCEXCL);
  std::unique_ptr<TtySerialLine> line(new TtySerialLine(fd));
  // As the line's drivers elsewhere, settings the driver refuses are not fatal:
  // a pseudo-terminal ignores most of them.
  line->Configure(baud, parity);
  SerialOpenResult result;
  result.line = std::move(line);
  return result;
}

SerialOpenResult OpenComPort(int com_number, int baud, Parity parity) {
  std::optional<std::string> path = ComDevicePath(com_number);
  if (!path) return Failure(SerialOpenError::kNotMapped, ENOENT);
  return TtySerialLine::Open(*path, baud, parity);
}

TtySerialLine::~TtySerialLine() { Close(); }

bool TtySerialLine::Configure(int baud, Parity parity) {
  if (fd_ < 0) return false;
  struct termios tio {};
  if (tcgetattr(fd_, &tio) != 0) return false;
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  if (parity == Parity::kMark) tio.c_cflag |= PARENB | PARODD | CMSPAR;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  speed_t speed = StandardSpeed(baud);
  if (speed != B0) {
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
  }
  if (tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
  if (speed == B0 && !internal::SetSpeedTermios2(fd_, baud)) return false;
  baud_ = baud;
  return true;
}

int TtySerialLine::CurrentBaud() const { return fd_ < 0 ? 0 : internal::GetSpeedTermios2(fd_); }

bool TtySerialLine::Write(const uint8_t* data, size_t count, int64_t budget_ms) {
  if (fd_ < 0) return false;
  const Deadline deadline(std::max<int64_t>(budget_ms, 0));
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::write(fd_, data + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    if (deadline.Passed()) return false;
    struct pollfd p = {fd_, POLLOUT, 0};
    if (PollUntil(&p, 1, deadline) < 0) return false;
  }
  return true;
}

ptrdiff_t TtySerialLine::ReadAvailable(uint8_t* buf, size_t max) {
  if (fd_ < 0) return -1;
  if (max == 0) return 0;
  ssize_t n = ::read(fd_, buf, max);
  if (n >= 0) return n;
  if (errno == EAGAIN || errno == EINTR) return 0;
  return -1;
}

void TtySerialLine::WaitReadable(int64_t max_ms) {
  if (fd_ < 0 || max_ms <= 0) return;
  struct pollfd p = {fd_, POLLIN, 0};
  int rc = poll(&p, 1, ClampMs(max_ms));
  // A hung-up line reports at once forever; pause so callers do not spin.
  if (rc > 0 && !(p.revents & POLLIN)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(max_ms, 1)));
  }
}

bool TtySerialLine::DrainTx(int64_t budget_ms) {
  if (fd_ < 0) return false;
  // What tcdrain waits for, within a budget: the driver's queue empty and,
  // where the driver can tell, the UART's own transmitter too.
  const Deadline deadline(std::max<int64_t>(budget_ms, 0));
  for (;;) {
    int queued = 0;
    if (TransmitterIdle(&queued)) return true;
    if (deadline.Passed()) return false;
    std::this_thread::sleep_for(
        std::chrono::microseconds(internal::DrainPauseUs(queued, baud_, deadline)));
  }
}

namespace internal {

int64_t DrainPauseUs(int queued, int baud, const Deadline& deadline) {
  // As long as the queued bytes take, so the wait ends close to when the
  // line falls idle.
  int64_t pause_us = 1000;
  if (baud > 0 && queued > 0) {
    pause_us = std::clamp<int64_t>(int64_t{queued} * 10 * 1000000 / baud, 100, 1000);
  }
  // A deadline that never comes leaves nothing to shorten.
  if (deadline.unlimited()) return pause_us;
  return std::min<int64_t>(pause_us, deadline.LeftMs() * 1000);
}

}  // namespace internal

bool TtySerialLine::TransmitterIdle(int* queued) {
  *queued = 0;
  // Drivers that cannot tell have nothing we could wait for.
  if (ioctl(fd_, TIOCOUTQ, queued) == 0 && *queued > 0) return false;
  *queued = 0;
  if (!reports_transmitter_) return true;
  // Serial drivers report their transmitter's state; a pseudo-terminal has
  // none and refuses the request.
  int lsr = 0;
  if (ioctl(fd_, TIOCSERGETLSR, &lsr) != 0) {
    if (errno == ENOTTY || errno == EINVAL) reports_transmitter_ = false;
    return true;
  }
  return (lsr & TIOCSER_TEMT) != 0;
}

void TtySerialLine::Purge(unsigned flags) {
  if (fd_ < 0) return;
  if (flags & (kPurgeTxAbort | kPurgeTxClear)) tcflush(fd_, TCOFLUSH);
  if (flags & (kPurgeRxAbort | kPurgeRxClear)) tcflush(fd_, TCIFLUSH);
}

void TtySerialLine::SetDtr(bool on) {
  if (fd_ < 0) return;
  int bits = TIOCM_DTR;
  // A pseudo-terminal has no modem signals and refuses; that is no error.
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

bool TtySerialLine::Close() {
  if (fd_ < 0) return true;
  int fd = fd_;
  fd_ = -1;
  // The exclusive flag outlives the open on a pseudo-terminal; clear it so
  // that the next open of the line works.
  ioctl(fd, TIOCNXCL);
  flock(fd, LOCK_UN);
  return ::close(fd) == 0;
}

}  // namespace platform
