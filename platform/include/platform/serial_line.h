// One open serial line as the kit's device code sees it: whole writes within a
// time budget, reads that return at once with what has arrived, purges of the
// driver queues and the DTR signal. A tty device, a fake line in tests or the
// line behind an emulated UART all look like this.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Purge requests. "Abort" has no meaning without overlapped I/O on Linux, but
// the request keeps its flags so that a fake line can tell them apart.
enum PurgeFlags : unsigned {
  kPurgeTxAbort = 1,
  kPurgeRxAbort = 2,
  kPurgeTxClear = 4,
  kPurgeRxClear = 8,
};

enum class Parity { kNone, kMark };

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // Writes all `count` bytes, waiting at most `budget_ms` for the driver to
  // take them. False on a failed write or when the budget runs out.
  virtual bool Write(const uint8_t* data, size_t count, int64_t budget_ms) = 0;

  // Reads what has arrived, up to `max` bytes, without waiting. Returns the
  // number of bytes (0: nothing yet) or -1 when the read fails.
  virtual ptrdiff_t ReadAvailable(uint8_t* buf, size_t max) = 0;

  // Waits until a byte may be readable, at most `max_ms`. Callers poll with
  // ReadAvailable afterwards; this only keeps them from spinning.
  virtual void WaitReadable(int64_t max_ms) = 0;

  // Waits until every written byte has left the transmitter. False when that
  // does not happen within `budget_ms`.
  virtual bool DrainTx(int64_t budget_ms) = 0;

  // Drops queued bytes as `flags` (PurgeFlags) ask.
  virtual void Purge(unsigned flags) = 0;

  // Raises or drops DTR. Lines without modem signals ignore it.
  virtual void SetDtr(bool on) = 0;

  // Sets the line speed (any rate the driver accepts) and framing: 8 data
  // bits, one stop bit, the given parity. False when the driver refuses.
  virtual bool Configure(int baud, Parity parity) = 0;

  // Releases the line. False when the driver reports a failure; later calls
  // on a closed line fail.
  virtual bool Close() = 0;
};

}  // namespace platform
