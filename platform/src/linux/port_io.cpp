/*
 * Emulates 16550 UART registers over a serial line and maps I/O port addresses to those emulated
 * devices, or, when built for x86 with raw I/O enabled, passes port reads and writes straight to
 * the hardware. An access reaches a UART through EmulatedPortSpace, which finds the device whose
 * eight-address span holds the address and passes it the register offset. The UART sends data
 * writes to the line, serves data reads from a small buffer refilled from the line, and pushes
 * baud and parity to the line when the divisor latch closes. SystemPortIo returns one process-wide
 * instance, whose emulated devices appear from PLX_UART_MAP the first time HasDevice asks for
 * their base.
 */
#include "platform/port_io.h"

#include <stdlib.h>

#include <string>
#include <string_view>

#include "platform/serial_port.h"

#if defined(KIT_UART_RAW_IO) && (defined(__x86_64__) || defined(__i386__))
#include <sys/io.h>
#define KIT_HAVE_RAW_IO 1
#endif

namespace platform {

using namespace uart16550;

EmulatedUart16550::EmulatedUart16550(std::unique_ptr<SerialLine> line) : line_(std::move(line)) {}

// The line is read only once every buffered byte has been handed out, taking up to 64 bytes at a
// time; a zero or negative count leaves the buffer empty and reports no data.
bool EmulatedUart16550::FillReceiver() {
  if (rx_pos_ < rx_.size()) return true;
  rx_.clear();
  rx_pos_ = 0;
  uint8_t buf[64];
  ptrdiff_t n = line_->ReadAvailable(buf, sizeof buf);
  if (n <= 0) return false;
  rx_.assign(buf, buf + n);
  return true;
}

uint8_t EmulatedUart16550::Read(int offset) {
  std::lock_guard<std::mutex> lock(mu_);
  const bool dlab = lcr_ & kLcrDivisorLatch;
  switch (offset) {
    case kData:
      if (dlab) return dll_;
      return FillReceiver() ? rx_[rx_pos_++] : 0;
    case kInterrupts:
      return dlab ? dlm_ : ier_;
    case kFifo:
      // With the FIFO enabled (FCR bit 0) the top two bits read as set; the low bit of 1 means no
      // interrupt pending.
      return static_cast<uint8_t>((fcr_ & 0x01) ? 0xC1 : 0x01);  // no interrupt pending
    case kLineControl:
      return lcr_;
    case kModemControl:
      return mcr_;
    case kLineStatus:
      // The holding register never backs up: bytes go to the line's driver as
      // they are written; the transmitter is busy until the line has sent them.
      return static_cast<uint8_t>(kLsrThrEmpty | (TransmitterIdle() ? kLsrTxEmpty : 0) |
                                  (FillReceiver() ? kLsrDataReady : 0));
    case kModemStatus:
      return 0;
    case kScratch:
      return scratch_;
    default:
      return 0xFF;
  }
}

void EmulatedUart16550::Write(int offset, uint8_t value) {
  std::lock_guard<std::mutex> lock(mu_);
  // Every write is logged for writes(), including divisor bytes and offsets that have no register.
  writes_.push_back({offset, value});
  const bool dlab = lcr_ & kLcrDivisorLatch;
  switch (offset) {
    case kData:
      if (dlab) {
        dll_ = value;
      } else {
        // The line write's result is dropped; tx_pending_ keeps the transmitter busy until
        // TransmitterIdle sees the line drained.
        line_->Write(&value, 1, 50);  // a UART cannot report a lost byte
        tx_pending_ = true;
      }
      break;
    case kInterrupts:
      (dlab ? dlm_ : ier_) = value;
      break;
    case kFifo:
      fcr_ = value;
      // FCR bit 1 drops both the buffered bytes and the line's receive queue; bit 2 drops the
      // line's transmit queue.
      if (value & 0x02) {
        rx_.clear();
        rx_pos_ = 0;
        line_->Purge(kPurgeRxClear);
      }
      if (value & 0x04) line_->Purge(kPurgeTxClear);
      break;
    case kLineControl: {
      const bool was_latched = dlab;
      lcr_ = value;
      // The line is configured only when DLAB goes from set to clear, so DLL and DLM written in
      // between apply together once; for example DLL 0x0C and DLM 0 give a divisor of 12 and a
      // rate of kClockRate / 12.
      if (was_latched && !(value & kLcrDivisorLatch)) ApplyLineSettings();
      break;
    }
    case kModemControl:
      mcr_ = value;
      line_->SetDtr(value & 0x01);
      break;
    case kScratch:
      scratch_ = value;
      break;
    default:
      break;
  }
}

bool EmulatedUart16550::TransmitterIdle() {
  // Asked without waiting; a caller that needs the transmitter idle polls.
  if (tx_pending_ && line_->DrainTx(0)) tx_pending_ = false;
  return !tx_pending_;
}

void EmulatedUart16550::ApplyLineSettings() {
  int div = dll_ | (dlm_ << 8);
  // A zero divisor leaves the line as it was rather than dividing by zero.
  if (div == 0) return;
  // Bits 3-5 = 101: parity forced to 1 (mark).
  Parity parity = (lcr_ & 0x38) == 0x28 ? Parity::kMark : Parity::kNone;
  line_->Configure(kClockRate / div, parity);
}

void EmulatedUart16550::WaitReadable(int64_t max_ms) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The lock is released before waiting on the line, so other threads can still reach the
    // registers meanwhile.
    if (rx_pos_ < rx_.size()) return;
  }
  line_->WaitReadable(max_ms);
}

std::vector<EmulatedUart16550::RegisterWrite> EmulatedUart16550::writes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return writes_;
}

int EmulatedUart16550::divisor() const {
  std::lock_guard<std::mutex> lock(mu_);
  return dll_ | (dlm_ << 8);
}

uint8_t EmulatedUart16550::line_control() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lcr_;
}

void EmulatedPortSpace::Attach(int base, std::unique_ptr<EmulatedUart16550> uart) {
  std::lock_guard<std::mutex> lock(mu_);
  // Replacing the UART at a base destroys the old one, so last_ must not keep pointing at it.
  if (last_ == uarts_[base].get()) last_ = nullptr;
  uarts_[base] = std::move(uart);
}

EmulatedUart16550* EmulatedPortSpace::At(int base) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = uarts_.find(base);
  return it == uarts_.end() ? nullptr : it->second.get();
}

EmulatedUart16550* EmulatedPortSpace::Find(int address, int* offset) {
  // A 16550 spans eight addresses from its base.
  for (int base = address; base > address - 8; --base) {
    EmulatedUart16550* uart = At(base);
    if (uart) {
      *offset = address - base;
      return uart;
    }
  }
  return nullptr;
}

uint8_t EmulatedPortSpace::In8(int address) {
  int offset = 0;
  EmulatedUart16550* uart = Find(address, &offset);
  if (!uart) return 0xFF;
  last_ = uart;
  return uart->Read(offset);
}

void EmulatedPortSpace::Out8(int address, uint8_t value) {
  int offset = 0;
  EmulatedUart16550* uart = Find(address, &offset);
  if (!uart) return;
  last_ = uart;
  uart->Write(offset, value);
}

void EmulatedPortSpace::Pause(int64_t max_ms) {
  // Before any port access there is no UART to wait on, so Pause returns at once.
  if (last_) last_->WaitReadable(max_ms);
}

bool EmulatedPortSpace::HasDevice(int base) {
  if (!At(base)) Discover(base);
  return At(base) != nullptr;
}

namespace {

// Emulated UARTs on the ttys that PLX_UART_MAP names.
class MappedPortSpace final : public EmulatedPortSpace {
 protected:
  void Discover(int base) override {
    // Entries are "base=path" separated by ';'; strtol with base 0 accepts hex such as 0x3F8. The
    // first matching entry is opened at 19200 baud, and if that fails the base stays absent.
    const char* map = getenv("PLX_UART_MAP");
    if (!map) return;
    std::string_view text(map);
    while (!text.empty()) {
      size_t end = text.find(';');
      std::string entry(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      size_t eq = entry.find('=');
      if (eq == std::string::npos) continue;
      const std::string number = entry.substr(0, eq);
      char* stop = nullptr;
      long b = strtol(number.c_str(), &stop, 0);
      if (*stop != '\0' || b != base) continue;
      SerialOpenResult opened = TtySerialLine::Open(entry.substr(eq + 1), 19200);
      if (opened.line) Attach(base, std::make_unique<EmulatedUart16550>(std::move(opened.line)));
      return;
    }
  }
};

#ifdef KIT_HAVE_RAW_IO
class RawPortIo final : public PortIo {
 public:
  uint8_t In8(int address) override { return inb(static_cast<unsigned short>(address)); }
  void Out8(int address, uint8_t value) override {
    outb(value, static_cast<unsigned short>(address));
  }
  void Pause(int64_t) override {}
  bool HasDevice(int base) override {
    // ioperm grants eight ports from the base; the bound keeps base + 7 within the 16-bit port
    // range.
    return base >= 0 && base <= 0xFFF8 && ioperm(static_cast<unsigned long>(base), 8, 1) == 0;
  }
};
#endif

}  // namespace

PortIo& SystemPortIo() {
#ifdef KIT_HAVE_RAW_IO
  static RawPortIo io;
#else
  static MappedPortSpace io;
#endif
  return io;
}

}  // namespace platform
