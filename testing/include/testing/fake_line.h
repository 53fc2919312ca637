// An in-memory serial line on a ManualClock: bytes become readable at chosen
// clock times, every write, purge and DTR change is recorded, and faults are
// switched on by the test. A wait for input moves the clock forward to the
// next scripted byte, so time-outs of seconds run in microseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_line.h"
#include "testing/terminal_device.h"

namespace testing_support {

class FakeLine final : public platform::SerialLine {
 public:
  explicit FakeLine(platform::ManualClock& clock) : clock_(clock) {}

  // `bytes` become readable `delay_ms` from now.
  void Schedule(int64_t delay_ms, std::string_view bytes);
  // Lets `device` answer what is written, after each answer's delay.
  void Attach(TerminalDevice* device) { device_ = device; }
  // Lets `responder` answer what is written (for peers that speak no frames).
  using Responder = std::function<std::vector<TerminalDevice::Timed>(std::string_view)>;
  void AttachResponder(Responder responder) { responder_ = std::move(responder); }

  // Makes written bytes take their time on the wire: `bits` a character at
  // `baud`, one after the other. DrainTx then waits (on the clock) until they
  // have left, and answers start once the request is out.
  void SetWireRate(int baud, int bits) {
    wire_baud_ = baud;
    wire_bits_ = bits;
  }

  void FailReads(bool fail) { fail_reads_ = fail; }
  void FailWrites(bool fail) { fail_writes_ = fail; }

  const std::string& written() const { return written_; }
  const std::vector<unsigned>& purges() const { return purges_; }
  const std::vector<bool>& dtr_changes() const { return dtr_; }
  int64_t last_write_ms() const { return last_write_ms_; }
  size_t pending() const;
  // ReadAvailable calls so far.
  int reads() const { return reads_; }
  bool closed() const { return closed_; }
  int baud() const { return baud_; }
  platform::Parity parity() const { return parity_; }

  bool Write(const uint8_t* data, size_t count, int64_t budget_ms) override;
  ptrdiff_t ReadAvailable(uint8_t* buf, size_t max) override;
  void WaitReadable(int64_t max_ms) override;
  bool DrainTx(int64_t budget_ms) override;
  void Purge(unsigned flags) override;
  void SetDtr(bool on) override { dtr_.push_back(on); }
  bool Configure(int baud, platform::Parity parity) override {
    baud_ = baud;
    parity_ = parity;
    return true;
  }
  bool Close() override {
    closed_ = true;
    return true;
  }

 private:
  struct Chunk {
    int64_t at_ms;
    std::string bytes;
  };

  platform::ManualClock& clock_;
  TerminalDevice* device_ = nullptr;
  Responder responder_;
  std::deque<Chunk> incoming_;  // sorted by time
  std::string written_;
  std::vector<unsigned> purges_;
  std::vector<bool> dtr_;
  int reads_ = 0;
  int64_t last_write_ms_ = -1;
  int wire_baud_ = 0;
  int wire_bits_ = 10;
  int64_t wire_free_at_ms_ = 0;  // clock time the last written byte leaves
  bool fail_reads_ = false;
  bool fail_writes_ = false;
  bool closed_ = false;
  int baud_ = 0;
  platform::Parity parity_ = platform::Parity::kNone;
};

}  // namespace testing_support
