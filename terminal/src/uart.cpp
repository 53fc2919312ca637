#include "uart.h"

#include <algorithm>

#include "link.h"
#include "terminal_frame/frame.h"

namespace terminal {

using namespace platform::uart16550;

namespace {

// FIFO control: FIFOs on, DMA mode 1, receive trigger at 14 bytes, and the
// bits that reset the receive and the transmit FIFO.
constexpr uint8_t kFifoSettings = 0xC9;
constexpr uint8_t kFcrResetRx = 0x02;
constexpr uint8_t kFcrResetTx = 0x04;
// Bytes a 16550's receive FIFO holds.
constexpr int kRxFifoDepth = 16;

}  // namespace

void ProgramUart(platform::PortIo& io, int base, int baud) {
  const int divisor = kClockRate / std::max(baud, 1);
  io.Out8(base + kLineControl, kLcrDivisorLatch);
  io.Out8(base + kData, static_cast<uint8_t>(divisor & 0xFF));
  io.Out8(base + kInterrupts, static_cast<uint8_t>((divisor >> 8) & 0xFF));
  io.Out8(base + kLineControl, 0x2B);   // 8 data bits, 1 stop bit, mark parity
  io.Out8(base + kModemControl, 0x03);  // DTR and RTS
  io.Out8(base + kInterrupts, 0x00);    // no interrupts
  io.Out8(base + kFifo, kFifoSettings | kFcrResetRx | kFcrResetTx);
  for (int offset = 0; offset <= kLineStatus; ++offset) io.In8(base + offset);
}

void UartDiscardReceived(platform::PortIo& io, int base) {
  io.Out8(base + kFifo, kFifoSettings | kFcrResetRx);
  for (int dropped = 0; dropped < kRxFifoDepth; ++dropped) {
    if (!(io.In8(base + kLineStatus) & kLsrDataReady)) break;
    io.In8(base + kData);
  }
}

int UartWrite(platform::PortIo& io, platform::Clock& clock, int base, const uint8_t* bytes,
              size_t count, int64_t budget_ms) {
  const int64_t start = clock.MonotonicMs();
  // True once the line status shows `bit`; false when the budget ran out.
  auto wait_for = [&](uint8_t bit) {
    while (!(io.In8(base + kLineStatus) & bit)) {
      const int64_t elapsed = clock.MonotonicMs() - start;
      if (elapsed > budget_ms) return false;
      io.Pause(std::min<int64_t>(1, budget_ms - elapsed + 1));
    }
    return true;
  };
  for (size_t i = 0; i < count; ++i) {
    if (!wait_for(kLsrThrEmpty)) return kWriteFailed;
    io.Out8(base + kData, bytes[i]);
  }
  // The write ends when the last byte has left the transmitter, so that the
  // reply's time limit does not run while the request still goes out.
  if (!wait_for(kLsrTxEmpty)) return kWriteFailed;
  return 0;
}

namespace {

// Waits for one received byte until `limit` ms after `start`. True with the
// byte in *out; false once the time is up (checked before each poll).
bool PollByte(platform::PortIo& io, platform::Clock& clock, int base, int64_t start, int limit,
              uint8_t* out) {
  for (;;) {
    int64_t elapsed = clock.MonotonicMs() - start;
    if (elapsed > limit) return false;
    if (io.In8(base + kLineStatus) & kLsrDataReady) {
      *out = io.In8(base + kData);
      return true;
    }
    io.Pause(limit - elapsed + 1);
  }
}

}  // namespace

int UartReadFrame(platform::PortIo& io, platform::Clock& clock, int base, int t1, int t2,
                  uint8_t* buffer) {
  int64_t start = clock.MonotonicMs();
  buffer[0] = 0;
  while (buffer[0] != terminal_frame::kReplyStart) {
    if (!PollByte(io, clock, base, start, t1, &buffer[0])) return kStartTimeout;
  }
  start = clock.MonotonicMs();
  for (size_t got = 1; got < 4; ++got) {
    if (!PollByte(io, clock, base, start, t2, &buffer[got])) return kBodyTimeout;
  }
  const size_t total = buffer[3] + terminal_frame::kFrameOverhead;
  start = clock.MonotonicMs();
  for (size_t got = 4; got < total; ++got) {
    if (!PollByte(io, clock, base, start, t2, &buffer[got])) return kBodyTimeout;
  }
  if (buffer[total - 1] != terminal_frame::kReplyEnd) return kReadFailed;
  return static_cast<int>(total);
}

}  // namespace terminal
