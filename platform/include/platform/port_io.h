// The x86 I/O port space, where a 16550-compatible UART answers at a base
// address, and a 16550 modelled on a serial line for machines (and tests)
// without one.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/serial_line.h"

namespace platform {

class PortIo {
 public:
  virtual ~PortIo() = default;
  virtual uint8_t In8(int address) = 0;
  virtual void Out8(int address, uint8_t value) = 0;
  // Lets a caller that polls a status register yield for at most `max_ms`.
  virtual void Pause(int64_t max_ms) = 0;
  // Whether a UART answers at `base`.
  virtual bool HasDevice(int base) = 0;
};

// Register offsets and bits of a 16550.
namespace uart16550 {
inline constexpr int kData = 0;          // RBR / THR; divisor low with DLAB
inline constexpr int kInterrupts = 1;    // IER; divisor high with DLAB
inline constexpr int kFifo = 2;          // IIR on read, FCR on write
inline constexpr int kLineControl = 3;   // LCR
inline constexpr int kModemControl = 4;  // MCR
inline constexpr int kLineStatus = 5;    // LSR
inline constexpr int kModemStatus = 6;   // MSR
inline constexpr int kScratch = 7;
inline constexpr uint8_t kLsrDataReady = 0x01;
inline constexpr uint8_t kLsrThrEmpty = 0x20;
inline constexpr uint8_t kLsrTxEmpty = 0x40;
inline constexpr uint8_t kLcrDivisorLatch = 0x80;
inline constexpr int kClockRate = 115200;  // divisor = kClockRate / baud
}  // namespace uart16550

// A 16550 whose serial side is a SerialLine: bytes written to the transmit
// register go out on the line at once, received bytes show as data ready, and
// the divisor and parity programmed become the line's speed and framing. The
// holding register is always free, but the transmitter shows empty (TEMT)
// only once the line has sent every byte written, as a real one does once its
// shift register has run dry.
class EmulatedUart16550 {
 public:
  explicit EmulatedUart16550(std::unique_ptr<SerialLine> line);

  uint8_t Read(int offset);
  void Write(int offset, uint8_t value);
  void WaitReadable(int64_t max_ms);

  struct RegisterWrite {
    int offset;
    uint8_t value;
    bool operator==(const RegisterWrite&) const = default;
  };
  // Every register write, in order (the transmit register's bytes included).
  std::vector<RegisterWrite> writes() const;
  int divisor() const;
  uint8_t line_control() const;
  SerialLine& line() { return *line_; }

 private:
  void ApplyLineSettings();
  bool FillReceiver();
  bool TransmitterIdle();

  mutable std::mutex mu_;
  std::unique_ptr<SerialLine> line_;
  std::vector<RegisterWrite> writes_;
  std::vector<uint8_t> rx_;
  size_t rx_pos_ = 0;
  bool tx_pending_ = false;  // bytes written that the line may still be sending
  uint8_t dll_ = 0, dlm_ = 0, ier_ = 0, lcr_ = 0, mcr_ = 0, fcr_ = 0, scratch_ = 0;
};

// A port space holding emulated UARTs at their bases. Other addresses read
// 0xFF and ignore writes, as an empty bus does.
class EmulatedPortSpace : public PortIo {
 public:
  void Attach(int base, std::unique_ptr<EmulatedUart16550> uart);
  EmulatedUart16550* At(int base);

  uint8_t In8(int address) override;
  void Out8(int address, uint8_t value) override;
  void Pause(int64_t max_ms) override;
  bool HasDevice(int base) override;

 protected:
  // Called for a base that has no UART yet; may attach one.
  virtual void Discover(int /*base*/) {}

 private:
  EmulatedUart16550* Find(int address, int* offset);

  std::mutex mu_;
  std::map<int, std::unique_ptr<EmulatedUart16550>> uarts_;
  EmulatedUart16550* last_ = nullptr;
};

// The machine's port space. Built with KIT_UART_RAW_IO on x86 it is real port
// I/O (needs CAP_SYS_RAWIO). Otherwise UARTs are emulated on the ttys that the
// environment variable PLX_UART_MAP names, e.g. "0x3F8=/dev/ttyS0", each
// opened when its base is first addressed.
PortIo& SystemPortIo();

}  // namespace platform
