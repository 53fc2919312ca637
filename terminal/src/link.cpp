#include "link.h"

#include <cstring>
#include <mutex>

#include "build_traits.h"
#include "link_state.h"
#include "ports.h"
#include "terminal_frame/frame.h"
#include "uart.h"

namespace terminal {

namespace frame = terminal_frame;

int CalcCrc16(int length, const uint8_t* buffer) {
  const size_t count = buffer ? static_cast<size_t>(length & 0xFF) : 0;
  return CrcOver(buffer, count);
}

int CrcOver(const uint8_t* buffer, size_t count) {
  uint16_t crc = frame::Crc16(buffer, count);
  SetLastCrc(crc);
  return crc != 0 ? 1 : 0;
}

std::array<uint8_t, 2> PayloadCrc(const uint8_t* buffer, size_t count) {
  const uint16_t crc = frame::Crc16(buffer, count);
  SetLastCrc(crc);
  return {static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc & 0xFF)};
}

int ComWrite(int port, const uint8_t* bytes, size_t count) {
  SetDirectUartMode(IsUartBase(port));
  if (IsUartBase(port)) {
    platform::PortIo& io = PortSpace();
    if (!io.HasDevice(port)) return kWriteFailed;
    UartDiscardReceived(io, port);
    return UartWrite(io, LinkClock(), port, bytes, count,
                     WriteBudgetMs(count, LineRate(port), kUartCharBits));
  }
  platform::SerialLine* line = ComLine(port);
  if (!line) return kWriteFailed;
  for (unsigned purge : kBuild.write_purges) line->Purge(purge);
  const int64_t budget = WriteBudgetMs(count, LineRate(port), kComCharBits);
  if (!line->Write(bytes, count, budget)) return kWriteFailed;
  // The one blocking wait of an exchange: until the bytes have left, so that
  // the reply's start time-out does not run while the request still goes out.
  if (!line->DrainTx(budget)) return kWriteFailed;
  return 0;
}

namespace {

// Bytes of a reply up to and including its length byte.
constexpr size_t kReplyHeaderSize = 4;

// Reads into buffer[*got..) what has arrived, asking for at most `ask`
// bytes, and waits for more when nothing came. False on a failed read.
bool ReadSome(platform::SerialLine& line, uint8_t* buffer, size_t* got, size_t ask,
              int64_t wait_ms) {
  ptrdiff_t n = line.ReadAvailable(buffer + *got, ask);
  if (n < 0) return false;
  *got += static_cast<size_t>(n);
  if (n == 0) line.WaitReadable(wait_ms);
  return true;
}

// Keeps what follows the first start byte among buffer[0..n); returns how
// many bytes that is (0 when no start byte came).
size_t DropNoise(uint8_t* buffer, size_t n) {
  const uint8_t* start = static_cast<const uint8_t*>(std::memchr(buffer, frame::kReplyStart, n));
  if (start == nullptr) return 0;
  const size_t kept = n - static_cast<size_t>(start - buffer);
  std::memmove(buffer, start, kept);
  return kept;
}

// Reads take whatever has arrived, but never more than the rest of the frame
// as far as it is known (the header first, then what its length byte
// announces), so no byte after the reply is taken from the line.
int ReadFrameFromLine(platform::SerialLine& line, platform::Clock& clock, int t1, int t2,
                      uint8_t* buffer) {
  // Start byte: bytes before it are noise and dropped. The wait comes before
  // the read: the request has only just left the line, so a read would find
  // nothing yet, and a wait for bytes that have come returns at once.
  int64_t start = clock.MonotonicMs();
  size_t got = 0;
  for (int64_t elapsed = 0;;) {
    line.WaitReadable(t1 - elapsed + 1);
    ptrdiff_t n = line.ReadAvailable(buffer, kReplyHeaderSize);
    if (n < 0) return kReadFailed;
    elapsed = clock.MonotonicMs() - start;
    if (elapsed > t1) return kStartTimeout;
    got = DropNoise(buffer, static_cast<size_t>(n));
    if (got > 0) break;
  }
  // The rest of the header: machine, status, length.
  start = clock.MonotonicMs();
  while (got < kReplyHeaderSize) {
    int64_t left = t2 - (clock.MonotonicMs() - start) + 1;
    if (!ReadSome(line, buffer, &got, kReplyHeaderSize - got, left)) return kReadFailed;
    if (clock.MonotonicMs() - start > t2) return kBodyTimeout;
  }
  // Body: data, CRC and end byte, asking for all that remains each time.
  const size_t total = buffer[3] + frame::kFrameOverhead;
  start = clock.MonotonicMs();
  while (got < total) {
    int64_t left = t2 - (clock.MonotonicMs() - start) + 1;
    if (!ReadSome(line, buffer, &got, total - got, left)) return kReadFailed;
    if (clock.MonotonicMs() - start > t2) return kBodyTimeout;
  }
  buffer[total] = 0;
  if (buffer[total - 1] != frame::kReplyEnd) return kReadFailed;
  return static_cast<int>(total);
}

}  // namespace

int ComReadFrame(int port, int t1, int t2, uint8_t* buffer) {
  SetDirectUartMode(IsUartBase(port));
  if (IsUartBase(port)) {
    platform::PortIo& io = PortSpace();
    if (!io.HasDevice(port)) return kReadFailed;
    return UartReadFrame(io, LinkClock(), port, t1, t2, buffer);
  }
  platform::SerialLine* line = ComLine(port);
  if (!line) return kReadFailed;
  return ReadFrameFromLine(*line, LinkClock(), t1, t2, buffer);
}

int ComSendRecv(int port, uint8_t* frame, size_t length, int t1, int t2, bool broadcast) {
  if (ComWrite(port, frame, length) != 0) return kWriteFailed;
  if (broadcast) return 0;
  return ComReadFrame(port, t1, t2, frame);
}

int TermTransact(int port, int machine, int command, int t1, int t2, int* length, uint8_t* data,
                 int hops, const uint8_t* route, LinkFlags flags) {
  if (!length) return kOutOfRange;
  const int n = *length;
  if (n < 0 || n > kMaxRequestData) return kBadLength;
  // Checked before any byte is written: a machine number that would wrap to
  // another (256 to broadcast 0), and routes that do not fit the hop frames.
  if (machine < 0 || machine > 255) return kOutOfRange;
  if (hops < 0 || hops > kMaxHops || (hops > 0 && !route)) return kOutOfRange;
  if (!data) return kOutOfRange;
  // The outermost wrapped frame (the request plus 8 bytes for each inner hop)
  // must fit a hop frame's one-byte length and CRC span: n <= 251 - 8 x hops.
  if (hops > 0 && n > 251 - 8 * hops) return kBadLength;

  uint8_t buffer[kFrameBufferSize];
  const frame::TerminalFrame request{static_cast<uint8_t>(machine), static_cast<uint8_t>(command),
                                     static_cast<uint8_t>(n), data};
  size_t frame_length = frame::BuildRequestFrame(request, buffer);
  // The pair next to the device is wrapped first, so pair 0 ends outermost.
  for (int hop = hops - 1; hop >= 0; --hop) {
    frame_length = frame::WrapRelayFrame(route[2 * hop], route[2 * hop + 1], buffer, frame_length,
                                         flags.inner_command_flag);
  }
  if (flags.loader_mode) {
    const Timeouts loader = LoaderTimeouts(hops);
    t1 = loader.t1;
    t2 = loader.t2;
  }

  int r;
  {
    std::lock_guard<std::mutex> serialised(PortLock(port));
    r = ComSendRecv(port, buffer, frame_length, t1, t2, machine == 0);
  }
  if (r < 0) return r;
  if (machine == 0) {
    // Nobody answers a broadcast: the request stands as its own reply, its
    // command byte as the status and its data (still in `data`) as the
    // reply data. The broadcast commands turn that status into success.
    return command & 0xFF;
  }

  const frame::TerminalFrame reply = frame::FrameFields(buffer);
  // Counted in full width: replies with 250 or more data bytes check too.
  if (CrcOver(buffer, reply.length + 6u) != 0) return kCrcError;
  const bool check_machine =
      !flags.machine_check_exempt && (machine != 255 || kBuild.check_reply_machine_255);
  if (check_machine && reply.machine != machine) return kWrongMachine;
  *length = reply.length;
  std::memcpy(data, reply.data, reply.length);
  return reply.code;
}

}  // namespace terminal
