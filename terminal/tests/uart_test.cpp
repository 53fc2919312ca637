// The UART path: register programming, exchanges through an emulated 16550,
// and the per-call choice between UART and COM line.
#include "uart.h"

#include <gtest/gtest.h>

#include "command_table.h"
#include "link_fixture.h"
#include "platform/port_io.h"
#include "pollex411sfj.h"
#include "testing/gbk.h"

namespace {

using platform::EmulatedUart16550;
using testing_support::Answer;
using testing_support::FakeLine;
using testing_support::ReplyFrame;
using testing_support::Request;
using testing_support::RequestFrame;
using testing_support::TerminalDevice;

constexpr int kBase = 0x3F8;

class UartTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    auto line = std::make_unique<FakeLine>(clock_);
    uart_line_ = line.get();
    uart_line_->Attach(&uart_device_);
    space_.Attach(kBase, std::make_unique<EmulatedUart16550>(std::move(line)));
    terminal::SetPortSpace(&space_);
  }

  platform::EmulatedPortSpace space_;
  TerminalDevice uart_device_{4};
  FakeLine* uart_line_ = nullptr;
};

TEST_F(UartTest, ProgramsTheRegistersInOrder) {
  terminal::ProgramUart(space_, kBase, 9600);
  using W = EmulatedUart16550::RegisterWrite;
  const std::vector<W> expected = {{3, 0x80}, {0, 12},   {1, 0x00}, {3, 0x2B},
                                   {4, 0x03}, {1, 0x00}, {2, 0xCF}};
  EXPECT_EQ(space_.At(kBase)->writes(), expected);
  EXPECT_EQ(uart_line_->baud(), 9600);
  EXPECT_EQ(uart_line_->parity(), platform::Parity::kMark);
  EXPECT_EQ(uart_line_->dtr_changes(), std::vector<bool>{true});
}

TEST_F(UartTest, ExchangesThroughTheRegisters) {
  uart_device_.On(0xE1, [](const Request&) {
    Answer a;
    a.data = "ident";
    a.delay_ms = 40;
    return a;
  });
  EXPECT_EQ(Transact(4, 0xE1, "", 200, 1000, 0, nullptr, kBase), 0);
  EXPECT_EQ(reply_, "ident");
  EXPECT_EQ(uart_line_->written(), RequestFrame(4, 0xE1, ""));
  EXPECT_TRUE(terminal::DirectUartMode());
}

// A UART call does not turn later COM numbers into I/O addresses.
TEST_F(UartTest, EachCallPicksItsPathFromItsOwnPort) {
  EXPECT_EQ(Transact(4, 0x10, "", 200, 1000, 0, nullptr, kBase), 0);
  EXPECT_EQ(Transact(9, 0x11, "", 200, 1000, 0, nullptr, kPort), 0);
  EXPECT_EQ(line_->written(), RequestFrame(9, 0x11, ""));
  EXPECT_EQ(uart_line_->written(), RequestFrame(4, 0x10, ""));
  EXPECT_FALSE(terminal::DirectUartMode());
}

TEST_F(UartTest, TimeoutsAndBadRepliesAsOnTheComPath) {
  struct Case {
    const char* name;
    std::string raw;
    int64_t delay;
    int expected;
  };
  std::string bad_end = ReplyFrame(4, 0, "z");
  bad_end.back() = 0;
  const Case cases[] = {
      {"start at t1", "\x11" + ReplyFrame(4, 0, "z"), 200, 0},
      {"start after t1", ReplyFrame(4, 0, "z"), 201, terminal::kStartTimeout},
      {"bad end byte", bad_end, 0, terminal::kReadFailed},
  };
  for (const Case& c : cases) {
    uart_device_.On(0x20, [c](const Request&) {
      Answer a;
      a.raw = c.raw;
      a.delay_ms = c.delay;
      return a;
    });
    EXPECT_EQ(Transact(4, 0x20, "", 200, 1000, 0, nullptr, kBase), c.expected) << c.name;
    clock_.AdvanceMs(1000);
    space_.At(kBase)->line().Purge(platform::kPurgeRxClear);
  }
  // A header that stalls past t2.
  const std::string frame = ReplyFrame(4, 0, "abc");
  uart_device_.On(0x21, [&](const Request&) {
    uart_line_->Schedule(0, frame.substr(0, 2));
    uart_line_->Schedule(1001, frame.substr(2));
    Answer a;
    a.silent = true;
    return a;
  });
  EXPECT_EQ(Transact(4, 0x21, "", 200, 1000, 0, nullptr, kBase), terminal::kBodyTimeout);
}

// A reply that comes after its exchange has given up is dropped before the
// next request goes out, on either path: a device that then stays silent
// gives no answer, not the late one.
TEST_F(UartTest, ALateReplyIsNoAnswerToTheNextRequest) {
  struct Path {
    const char* name;
    int port;
    int machine;
    TerminalDevice* device;
  } paths[] = {{"COM", kPort, 9, &device_}, {"UART", kBase, 4, &uart_device_}};
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    p.device->On(0x91, [](const Request&) {
      Answer a;
      a.data = "1234";
      a.delay_ms = 300;
      return a;
    });
    const auto ask = [&p](uint8_t* dst) { return GetUserInputPassword(p.port, p.machine, dst); };
    command_table::Bytes out;
    EXPECT_EQ(command_table::ToReplyBuffer(&out, command_table::kReplyBufferSize, ask),
              terminal::kStartTimeout);
    clock_.AdvanceMs(1000);  // the late reply has reached the receiver
    p.device->On(0x91, [](const Request&) { return testing_support::Silent(); });
    const int64_t start = clock_.MonotonicMs();
    EXPECT_EQ(command_table::ToReplyBuffer(&out, command_table::kReplyBufferSize, ask),
              terminal::kStartTimeout);
    EXPECT_EQ(clock_.MonotonicMs() - start, 151);
    // Nothing of the late reply reached the buffer.
    EXPECT_EQ(out, command_table::Bytes(command_table::kReplyBufferSize,
                                        static_cast<char>(command_table::kMarker)));
  }
}

// Where no UART answers, every register reads 0xFF, data ready included: the
// receiver is emptied of a FIFO's worth at most, not read for ever.
TEST_F(UartTest, EmptyingTheReceiverOfAnEmptyBusEnds) {
  class EmptyBus final : public platform::PortIo {
   public:
    uint8_t In8(int address) override {
      data_reads += address == kBase + platform::uart16550::kData;
      return 0xFF;
    }
    void Out8(int, uint8_t) override {}
    void Pause(int64_t) override {}
    bool HasDevice(int) override { return true; }
    int data_reads = 0;
  } bus;
  terminal::UartDiscardReceived(bus, kBase);
  EXPECT_EQ(bus.data_reads, 16);
}

// Writes to the transmit register, the bytes a UART was given to send.
constexpr bool IsDataRegister(int address) { return address == kBase + platform::uart16550::kData; }

// A transmitter that never empties: the write gives up within its budget.
class StuckTransmitter final : public platform::PortIo {
 public:
  explicit StuckTransmitter(platform::ManualClock& clock) : clock_(clock) {}
  uint8_t In8(int) override { return 0; }
  void Out8(int address, uint8_t) override { writes += IsDataRegister(address); }
  void Pause(int64_t ms) override { clock_.AdvanceMs(ms); }
  bool HasDevice(int) override { return true; }
  int writes = 0;

 private:
  platform::ManualClock& clock_;
};

TEST_F(UartTest, AFullTransmitterFailsTheWriteInsteadOfHanging) {
  StuckTransmitter io(clock_);
  terminal::SetPortSpace(&io);
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(Transact(4, 0x20, "\x01\x02\x03", 200, 1000, 0, nullptr, kBase),
            terminal::kWriteFailed);
  const int64_t budget =
      terminal::WriteBudgetMs(10, terminal::LineRate(kBase), terminal::kUartCharBits);
  EXPECT_GT(clock_.MonotonicMs() - start, budget);
  EXPECT_LE(clock_.MonotonicMs() - start, budget + 1);
  EXPECT_EQ(io.writes, 0);
}

// A slow line behind the UART: the write lasts until the request has left
// the transmitter, and only then does the reply's start time-out run.
TEST_F(UartTest, TheWriteEndsWhenTheTransmitterIsIdle) {
  terminal::SetUartRate(kBase, 1200);
  uart_line_->SetWireRate(1200, terminal::kUartCharBits);
  // 13 data bytes make a 20-byte frame: about 184 ms on the wire.
  uart_device_.On(0x30, [](const Request&) {
    Answer a;
    a.data = "ok";
    a.delay_ms = 190;
    return a;
  });
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(Transact(4, 0x30, std::string(13, '\x01'), 200, 1000, 0, nullptr, kBase), 0);
  EXPECT_EQ(reply_, "ok");
  EXPECT_GE(clock_.MonotonicMs() - start, 184 + 190);
  terminal::SetUartRate(kBase, 19200);
}

// A transmitter that takes every byte but never goes idle.
class BusyTransmitter final : public platform::PortIo {
 public:
  explicit BusyTransmitter(platform::ManualClock& clock) : clock_(clock) {}
  uint8_t In8(int) override { return platform::uart16550::kLsrThrEmpty; }
  void Out8(int address, uint8_t) override { writes += IsDataRegister(address); }
  void Pause(int64_t ms) override { clock_.AdvanceMs(ms); }
  bool HasDevice(int) override { return true; }
  int writes = 0;

 private:
  platform::ManualClock& clock_;
};

TEST_F(UartTest, ATransmitterThatStaysBusyFailsTheWrite) {
  BusyTransmitter io(clock_);
  terminal::SetPortSpace(&io);
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(Transact(4, 0x20, "\x01\x02\x03", 200, 1000, 0, nullptr, kBase),
            terminal::kWriteFailed);
  EXPECT_EQ(io.writes, 10);  // the whole frame went into the holding register
  const int64_t budget =
      terminal::WriteBudgetMs(10, terminal::LineRate(kBase), terminal::kUartCharBits);
  EXPECT_GT(clock_.MonotonicMs() - start, budget);
  EXPECT_LE(clock_.MonotonicMs() - start, budget + 1);
}

TEST_F(UartTest, ABaseWithoutAUartFailsTheWrite) {
  EXPECT_EQ(Transact(4, 0x20, "", 200, 1000, 0, nullptr, 0x2F8), terminal::kWriteFailed);
  EXPECT_EQ(terminal::ComReadFrame(0x2F8, 10, 10, nullptr), terminal::kReadFailed);
}

}  // namespace
