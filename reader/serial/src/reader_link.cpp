/*
 * Keeps one process-wide reader state: the open serial line, the station address, the last frame
 * error and the last reply frame. OpenReaderPort sets the line and address. ReaderTransact then
 * builds a request frame, empties the driver queues, writes the frame and, unless the address is
 * 0, reads and checks one reply into the shared buffer; ReplyData returns that reply's data bytes.
 * Failures go through Fail, so the frame error changes on a failure, when the port is reopened, or
 * through SetFrameError. The line opener and the clock can be swapped for test doubles.
 */
#include "reader_link.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "terminal_frame/frame.h"

namespace reader_serial {
namespace {

namespace tf = terminal_frame;

// The longest reply frame is 262 bytes; the buffer leaves room to spare.
constexpr size_t kReplyBufferSize = 500;

// station_address starts at 255; an empty opener means platform::OpenComPort, and a null clock
// means the system clock.
struct ReaderState {
  std::unique_ptr<platform::SerialLine> line;
  uint8_t station_address = kIdentifyAddress;
  int frame_error = 0;
  std::array<uint8_t, kReplyBufferSize> reply{};
  size_t reply_size = 0;
  LineOpener opener;
  platform::Clock* clock = nullptr;
};

ReaderState& State() {
  static ReaderState state;
  return state;
}

// Records the frame error and returns the -1 that callers pass on.
int Fail(int code) {
  State().frame_error = code;
  return -1;
}

int WriteRequestFrame(const uint8_t* bytes, size_t count) {
  ReaderState& s = State();
  if (!s.line) return Fail(kErrWrite);
  // Emptying both queues before each request keeps stray bytes from an earlier exchange from being
  // read as this reply.
  s.line->Purge(platform::kPurgeTxClear | platform::kPurgeRxClear);
  // Writes have no time-out of their own; the budget only bounds a stuck driver.
  const int64_t budget_ms = 5 * static_cast<int64_t>(count) + 1000;
  // For a 10-byte frame the budget is 5 × 10 + 1000 = 1050 ms.
  if (!s.line->Write(bytes, count, budget_ms)) return Fail(kErrWrite);
  return 0;
}

// Reads until `want` bytes are in `buf`, within `limit_ms` from now. 0 or -1.
int ReadPhase(uint8_t* buf, size_t want, int64_t limit_ms) {
  ReaderState& s = State();
  platform::Clock& clock = ReaderClock();
  const int64_t start = clock.MonotonicMs();
  size_t got = 0;
  while (got < want) {
    // The time limit is checked after each read, so bytes arriving exactly at limit_ms still
    // count, while bytes arriving one millisecond later fail with kErrTimeout.
    ptrdiff_t n = s.line->ReadAvailable(buf + got, want - got);
    if (n < 0) return Fail(kErrRead);
    got += static_cast<size_t>(n);
    const int64_t elapsed = clock.MonotonicMs() - start;
    if (elapsed > limit_ms) return Fail(kErrTimeout);
    // Waiting one millisecond past the remaining time makes an empty wait end beyond the limit, so
    // the next check times out instead of reading again at exactly the limit.
    if (got < want && n == 0) s.line->WaitReadable(limit_ms - elapsed + 1);
  }
  return 0;
}

// Reads one reply frame into the reply buffer. Its size or -1.
int ReadReplyFrame(int64_t body_timeout_ms) {
  ReaderState& s = State();
  platform::Clock& clock = ReaderClock();
  uint8_t* buf = s.reply.data();
  const int64_t start = clock.MonotonicMs();
  // Bytes before the start byte are skipped one at a time under the 600 ms start-byte limit, so a
  // start byte read at 601 ms is already too late.
  for (;;) {
    buf[0] = 0;
    ptrdiff_t n = s.line->ReadAvailable(buf, 1);
    if (n < 0) return Fail(kErrRead);
    const int64_t elapsed = clock.MonotonicMs() - start;
    if (elapsed > kStartByteTimeoutMs) return Fail(kErrTimeout);
    if (n == 1 && buf[0] == tf::kReplyStart) break;
    if (n == 0) s.line->WaitReadable(kStartByteTimeoutMs - elapsed + 1);
  }
  // Bytes 1 to 3 come next, the last of them being the data length; then come that many data bytes
  // plus three more, the two CRC bytes and the end byte. Each phase measures its body time-out
  // from its own start.
  if (ReadPhase(buf + 1, 3, body_timeout_ms) != 0) return -1;
  const size_t size = buf[3] + tf::kFrameOverhead;
  if (ReadPhase(buf + 4, buf[3] + 3u, body_timeout_ms) != 0) return -1;
  buf[size] = 0;
  if (buf[size - 1] != tf::kReplyEnd) return Fail(kErrBadFrame);
  return static_cast<int>(size);
}

}  // namespace

void SetLineOpener(LineOpener opener) { State().opener = std::move(opener); }
void SetClock(platform::Clock* clock) { State().clock = clock; }
platform::Clock& ReaderClock() { return State().clock ? *State().clock : platform::SystemClock(); }

int FrameError() { return State().frame_error; }
void SetFrameError(int code) { State().frame_error = code; }
uint8_t StationAddress() { return State().station_address; }

int OpenReaderPort(int port, uint8_t address, int baud) {
  ReaderState& s = State();
  s.station_address = address;
  // The address and the cleared error are set before the open, so a failed open leaves the new
  // address and only its own error.
  s.frame_error = 0;
  // Any line already open is closed first, so reopening replaces it.
  CloseReaderPort();
  platform::SerialOpenResult opened =
      s.opener ? s.opener(port, baud) : platform::OpenComPort(port, baud);
  if (!opened.line) {
    // Busy and access-denied ports report kErrInUse; every other open failure reports
    // kErrCannotOpen.
    const bool in_use = opened.error == platform::SerialOpenError::kInUse ||
                        opened.error == platform::SerialOpenError::kAccessDenied;
    return Fail(in_use ? kErrInUse : kErrCannotOpen);
  }
  s.line = std::move(opened.line);
  s.line->Purge(platform::kPurgeTxClear | platform::kPurgeRxClear);
  return 0;
}

void CloseReaderPort() {
  ReaderState& s = State();
  if (s.line) {
    s.line->Close();
    s.line.reset();
  }
}

bool ReaderPortOpen() { return State().line != nullptr; }

int ReaderTransact(uint8_t command, std::span<const uint8_t> data) {
  ReaderState& s = State();
  // Oversized data fails before anything is written to the line.
  if (data.size() > static_cast<size_t>(kMaxRequestData)) return Fail(kErrLength);
  std::array<uint8_t, kMaxRequestData + tf::kFrameOverhead> frame;
  const size_t count = tf::BuildRequestFrame(
      tf::TerminalFrame{s.station_address, command, static_cast<uint8_t>(data.size()), data.data()},
      frame.data());
  if (WriteRequestFrame(frame.data(), count) != 0) return -1;
  // With station address 0 the call ends right after the write and reads no reply.
  if (s.station_address == 0) return 0;

  // Clearing the buffer and size first means a failed read or check leaves ReplyData empty.
  s.reply.fill(0);
  s.reply_size = 0;
  const int size = ReadReplyFrame(kBodyTimeoutMs);
  if (size < 0) return -1;
  if (size < static_cast<int>(tf::kFrameOverhead) ||
      static_cast<size_t>(size) != s.reply[3] + tf::kFrameOverhead) {
    return Fail(kErrShortReply);
  }
  // The CRC of a whole intact frame up to its end byte is 0; the reply's machine
  // number is not checked.
  const uint16_t crc = tf::Crc16(s.reply.data(), s.reply[3] + 4u);
  // The CRC covers bytes 0 through length + 3 and follows them, high byte first.
  if (s.reply[s.reply[3] + 4] != (crc >> 8) || s.reply[s.reply[3] + 5] != (crc & 0xFF)) {
    return Fail(kErrBadFrame);
  }
  // The size is kept before the status test, so a reply with a non-zero status still exposes its
  // data while its status becomes the frame error.
  s.reply_size = static_cast<size_t>(size);
  if (s.reply[2] != 0) return Fail(s.reply[2]);
  return 0;
}

std::span<const uint8_t> ReplyData() {
  const ReaderState& s = State();
  // Before any reply, or after a failed read or check, there is no data.
  if (s.reply_size < tf::kFrameOverhead) return {};
  return {s.reply.data() + 4, s.reply[3]};
}

}  // namespace reader_serial
