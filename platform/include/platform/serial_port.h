// Serial ports on Linux: the COM number a caller gives, the tty device it
// means, and an open tty as a SerialLine.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/serial_line.h"

namespace platform {

// Where COM n lives. The environment variable PLX_COM_MAP holds entries such
// as "1=/dev/ttyS0;3=/dev/ttyUSB0"; a number it does not name follows the
// default rule COM n -> /dev/ttyS(n-1) for n >= 1. COM 0 has no default. The
// variable is read at every call so that a host (or a test) may change it.
std::optional<std::string> ComDevicePath(int com_number);

enum class SerialOpenError {
  kNone,
  kNotMapped,     // no device for this COM number
  kNotFound,      // the device does not exist or is not a terminal
  kInUse,         // another open holds the port
  kAccessDenied,  // no permission
  kOther,
};

struct SerialOpenResult {
  std::unique_ptr<SerialLine> line;  // set on success
  SerialOpenError error = SerialOpenError::kNone;
  int sys_errno = 0;
};

// A tty opened for device traffic: exclusive (an advisory lock that a second
// open fails on even when run as root, plus TIOCEXCL), raw, 8 data bits, one
// stop bit, no flow control, reads that return at once.
class TtySerialLine final : public SerialLine {
 public:
  // Opens `path` at `baud` (any rate the driver accepts; rates without a
  // termios constant, such as 28800, go through termios2).
  static SerialOpenResult Open(const std::string& path, int baud, Parity parity = Parity::kNone);
  ~TtySerialLine() override;
  TtySerialLine(const TtySerialLine&) = delete;
  TtySerialLine& operator=(const TtySerialLine&) = delete;

  bool Write(const uint8_t* data, size_t count, int64_t budget_ms) override;
  ptrdiff_t ReadAvailable(uint8_t* buf, size_t max) override;
  void WaitReadable(int64_t max_ms) override;
  bool DrainTx(int64_t budget_ms) override;
  void Purge(unsigned flags) override;
  void SetDtr(bool on) override;
  bool Configure(int baud, Parity parity) override;
  bool Close() override;

  // The output speed the driver reports, in bits per second (0 if unknown).
  int CurrentBaud() const;
  int fd() const { return fd_; }

 private:
  explicit TtySerialLine(int fd) : fd_(fd) {}
  // Whether every byte written has left the line, asked without waiting;
  // *queued gets the bytes still in the driver's queue.
  bool TransmitterIdle(int* queued);
  int fd_;
  // Bits per second set by the last Configure (0: unknown).
  int baud_ = 0;
  // Cleared once the driver refuses to report its transmitter's state (a
  // pseudo-terminal has none), so the request is not repeated every write.
  bool reports_transmitter_ = true;
};

// Opens COM `com_number` through ComDevicePath.
SerialOpenResult OpenComPort(int com_number, int baud, Parity parity = Parity::kNone);

}  // namespace platform
