// Opening and closing lines: baud codes on a real tty, reopening a held port,
// the UART register sequence, and port numbers that name no line.
#include "port.h"

#include <gtest/gtest.h>

#include <climits>

#include "build_traits.h"
#include "identity.h"
#include "link_fixture.h"
#include "platform/port_io.h"
#include "platform/serial_port.h"
#include "pollex411sfj.h"
#include "testing/pty.h"
#include "testing/scoped_env.h"
#include "testing/terminal_simulator.h"

namespace {

using platform::EmulatedUart16550;
using platform::TtySerialLine;
using testing_support::Answer;
using testing_support::FakeLine;
using testing_support::PseudoTerminal;
using testing_support::Request;
using testing_support::RequestFrame;
using testing_support::ScopedEnv;
using testing_support::TerminalDevice;
using testing_support::TerminalSimulator;

constexpr int kCom = 3;

int OpenBaud(int port) {
  auto* tty = dynamic_cast<TtySerialLine*>(terminal::ComLine(port));
  return tty ? tty->CurrentBaud() : -1;
}

// One identity exchange with a generous start time, for real-time lines.
int ExchangeOnTty(int port, int* length) {
  uint8_t reply[255];
  *length = 0;
  return terminal::TermTransact(port, 255, terminal::kCommandReadIdentity, 1000, 1000, length,
                                reply, 0, nullptr);
}

Answer Identity(const Request&) {
  Answer a;
  a.data = std::string("\x12\x34\x56\x78\x0C", 5);
  return a;
}

// Every code reopens the same held port at its own rate.
TEST(PortOnTty, EachBaudCodeSetsItsRate) {
  PseudoTerminal pty;
  ScopedEnv map("PLX_COM_MAP", std::to_string(kCom) + "=" + pty.slave_path());
  const struct {
    int code;
    int baud;
  } cases[] = {{0, 19200},  {1, 9600},   {2, 4800},     {3, 2400},  {4, 1200},
               {5, 28800},  {6, 57600},  {7, 115200},   {8, 38400}, {9, 19200},
               {42, 19200}, {-1, 19200}, {19200, 19200}};
  for (const auto& c : cases) {
    ASSERT_EQ(IniCom(kCom, c.code), 0) << c.code;
    EXPECT_EQ(OpenBaud(kCom), c.baud) << c.code;
  }
#ifndef POLLEX411SFJ_OLDER_BUILD
  ASSERT_EQ(IniCom(kCom, 1), 0);
  ASSERT_EQ(Pollex_IniCom(kCom), 0);
  EXPECT_EQ(OpenBaud(kCom), 19200);
  EXPECT_EQ(Pollex_CloseCom(kCom), 0);
#endif
  EXPECT_EQ(CloseCom(kCom), 0);
  EXPECT_EQ(terminal::ComLine(kCom), nullptr);
}

// Opening a port this process holds closes the old handle first: the port
// works afterwards, and once closed nobody holds it any more.
TEST(PortOnTty, ReopeningAHeldPortWorksAndLeaksNothing) {
  TerminalSimulator sim;
  sim.device().set_machine(255);
  sim.device().On(0xE1, Identity);
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", std::to_string(kCom) + "=" + sim.slave_path());
  ASSERT_EQ(IniCom(kCom, 0), 0);
  ASSERT_EQ(IniCom(kCom, 1), 0);
  EXPECT_EQ(OpenBaud(kCom), 9600);
  // The port is held exclusively while open.
  EXPECT_EQ(TtySerialLine::Open(sim.slave_path(), 9600).error, platform::SerialOpenError::kInUse);

  int length = 0;
  EXPECT_EQ(ExchangeOnTty(kCom, &length), 0);
  EXPECT_EQ(length, 5);

  EXPECT_EQ(PLX_DisConnectZYSFJ(kCom), 0);
  EXPECT_EQ(CloseCom(kCom), 0);
  EXPECT_NE(TtySerialLine::Open(sim.slave_path(), 9600).line, nullptr);
  EXPECT_EQ(ExchangeOnTty(kCom, &length), terminal::kWriteFailed);
}

TEST(PortOnTty, ConnectOpensAtCodeZeroAndAsksForTheIdentity) {
  TerminalSimulator sim;
  sim.device().set_machine(12);
  // The answer does not matter: a refusal (and, in the older build, the
  // machine number 12 where 255 was asked) still connects.
  sim.device().On(0xE1, [](const Request&) {
    Answer a;
    a.status = 5;
    return a;
  });
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", std::to_string(kCom) + "=" + sim.slave_path() + ";4=/nonexistent");
  EXPECT_EQ(PLX_ConnetZYSFJ(kCom), 0);
  EXPECT_EQ(OpenBaud(kCom), 19200);
  EXPECT_EQ(PLX_ConnetZYSFJ(4), terminal::kPortFailed);
  EXPECT_EQ(terminal::ComLine(4), nullptr);
  EXPECT_EQ(CloseCom(kCom), 0);
  sim.Stop();
  ASSERT_EQ(sim.frames().size(), 1u);
  EXPECT_EQ(sim.frames()[0], RequestFrame(255, 0xE1, ""));
}

// A UART base that PLX_UART_MAP puts on a tty: IniCom programs the emulated
// 16550 there, and exchanges go through its registers.
TEST(PortOnTty, IniComProgramsAUartEmulatedOnATty) {
  TerminalSimulator sim;
  sim.device().set_machine(255);
  sim.device().On(0xE1, Identity);
  sim.Start();
  ScopedEnv map("PLX_UART_MAP", "0x3F8=" + sim.slave_path());
  ASSERT_EQ(IniCom(0x3F8, 7), 0);
  EXPECT_TRUE(terminal::DirectUartMode());
  int length = 0;
  EXPECT_EQ(ExchangeOnTty(0x3F8, &length), 0);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(CloseCom(0x3F8), 0);
  EXPECT_EQ(IniCom(0x2F8, 7), terminal::kPortFailed);
}

// The identity query waits 200 ms for its reply to start (1000 ms in the
// older build), from machine 255, whatever number answers in the newer build.
TEST_F(LinkTest, IdentityQueryWaitsItsBuildsStartTime) {
  const int t1 = terminal::kIsOlderBuild ? 1000 : 200;
  for (int64_t delay : {t1, t1 + 1}) {
    device_.On(0xE1, [delay](const Request&) {
      Answer a = Identity({});
      a.delay_ms = delay;
      a.machine = 255;
      return a;
    });
    uint8_t reply[255];
    int length = 0;
    const int expected = delay <= t1 ? 0 : terminal::kStartTimeout;
    EXPECT_EQ(terminal::QueryIdentity(kPort, reply, &length, 0, nullptr), expected) << delay;
    clock_.AdvanceMs(2000);
  }
  EXPECT_EQ(line_->written(), RequestFrame(255, 0xE1, "") + RequestFrame(255, 0xE1, ""));
}

// A line the test keeps while the port's slot owns the wrapper.
class BorrowedLine final : public platform::SerialLine {
 public:
  BorrowedLine(FakeLine& line, bool close_ok) : line_(line), close_ok_(close_ok) {}
  bool Write(const uint8_t* d, size_t n, int64_t b) override { return line_.Write(d, n, b); }
  ptrdiff_t ReadAvailable(uint8_t* buf, size_t max) override {
    return line_.ReadAvailable(buf, max);
  }
  void WaitReadable(int64_t ms) override { line_.WaitReadable(ms); }
  bool DrainTx(int64_t b) override { return line_.DrainTx(b); }
  void Purge(unsigned flags) override { line_.Purge(flags); }
  void SetDtr(bool on) override { line_.SetDtr(on); }
  bool Configure(int baud, platform::Parity p) override { return line_.Configure(baud, p); }
  bool Close() override { return line_.Close() && close_ok_; }

 private:
  FakeLine& line_;
  bool close_ok_;
};

class PortTest : public LinkTest {
 protected:
  static constexpr int kBase = 0x3F8;

  void SetUp() override {
    LinkTest::SetUp();
    auto line = std::make_unique<FakeLine>(clock_);
    uart_line_ = line.get();
    space_.Attach(kBase, std::make_unique<EmulatedUart16550>(std::move(line)));
    terminal::SetPortSpace(&space_);
  }

  platform::EmulatedPortSpace space_;
  FakeLine* uart_line_ = nullptr;
};

TEST_F(PortTest, CloseDropsDtrAndASecondCloseIsNoError) {
  FakeLine kept(clock_);
  terminal::InstallComLine(kPort, std::make_unique<BorrowedLine>(kept, true));
  EXPECT_EQ(CloseCom(kPort), 0);
  EXPECT_EQ(kept.dtr_changes(), std::vector<bool>{false});
  EXPECT_TRUE(kept.closed());
  EXPECT_EQ(CloseCom(kPort), 0);
  EXPECT_EQ(PLX_DisConnectZYSFJ(kPort), 0);

  FakeLine failing(clock_);
  terminal::InstallComLine(kPort, std::make_unique<BorrowedLine>(failing, false));
  EXPECT_EQ(CloseCom(kPort), terminal::kPortFailed);
  EXPECT_EQ(terminal::ComLine(kPort), nullptr);
}

TEST_F(PortTest, IniComProgramsAUartAndLeavesTheComSlotsAlone) {
  EXPECT_EQ(IniCom(kBase, 1), 0);
  using W = EmulatedUart16550::RegisterWrite;
  const std::vector<W> expected = {{3, 0x80}, {0, 12},   {1, 0x00}, {3, 0x2B},
                                   {4, 0x03}, {1, 0x00}, {2, 0xCF}};
  EXPECT_EQ(space_.At(kBase)->writes(), expected);
  EXPECT_EQ(uart_line_->baud(), 9600);
  EXPECT_EQ(uart_line_->parity(), platform::Parity::kMark);
  EXPECT_TRUE(terminal::DirectUartMode());
  for (int port = 0; port < terminal::kComSlots; ++port) {
    if (port != kPort) {
      EXPECT_EQ(terminal::ComLine(port), nullptr) << port;
    }
  }
  EXPECT_EQ(terminal::ComLine(kPort), line_);
  // A UART holds no handle: closing it is no error and leaves it working.
  EXPECT_EQ(CloseCom(kBase), 0);
  EXPECT_FALSE(uart_line_->closed());

  const struct {
    int code;
    int divisor;
  } divisors[] = {{0, 6}, {2, 24}, {4, 96}, {5, 4}, {6, 2}, {7, 1}, {8, 3}, {42, 6}};
  for (const auto& d : divisors) {
    ASSERT_EQ(IniCom(kBase, d.code), 0);
    EXPECT_EQ(space_.At(kBase)->divisor(), d.divisor) << d.code;
  }
}

TEST_F(PortTest, NumbersThatNameNoLineAreRefused) {
  for (int port : {-1, INT_MIN, 256, 0x34F}) {
    EXPECT_EQ(IniCom(port, 0), terminal::kPortFailed) << port;
    EXPECT_EQ(CloseCom(port), terminal::kPortFailed) << port;
  }
  // A base where no UART answers cannot be programmed.
  EXPECT_EQ(IniCom(0x2F8, 0), terminal::kPortFailed);
  ScopedEnv map("PLX_COM_MAP", "6=/nonexistent/tty");
  EXPECT_EQ(IniCom(6, 0), terminal::kPortFailed);
  EXPECT_EQ(terminal::ComLine(6), nullptr);
  // COM 0 has no device unless the map names one.
  EXPECT_EQ(IniCom(0, 0), terminal::kPortFailed);
  EXPECT_EQ(line_->written(), "");
}

// After a UART was opened, COM numbers stay COM ports.
TEST_F(PortTest, AComPortAfterAUartKeepsItsOwnPath) {
  ASSERT_EQ(IniCom(kBase, 0), 0);
  uint8_t reply[255];
  int length = 0;
  device_.On(0xE1, [](const Request&) {
    Answer a = Identity({});
    a.machine = 255;
    return a;
  });
  EXPECT_EQ(terminal::QueryIdentity(kPort, reply, &length, 0, nullptr), 0);
  EXPECT_EQ(line_->written(), RequestFrame(255, 0xE1, ""));
  EXPECT_EQ(uart_line_->written(), "");
}

}  // namespace
