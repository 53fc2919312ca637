// Exchanges end to end over a real pseudo-terminal: a tty opened through the
// COM map, raw termios, and a simulated device on the master side. Real time,
// short time-outs.
#include <gtest/gtest.h>

#include <chrono>

#include "link.h"
#include "ports.h"
#include "testing/scoped_env.h"
#include "testing/signal_storm.h"
#include "testing/terminal_simulator.h"

namespace {

using testing_support::Answer;
using testing_support::Request;
using testing_support::RequestFrame;
using testing_support::ScopedEnv;
using testing_support::TerminalSimulator;

Answer Identity(const Request&) {
  Answer a;
  a.data = std::string("\x12\x34\x56\x78\x09", 5);
  return a;
}

int Exchange(int port, int machine, int t1, std::string* reply, int hops = 0,
             const uint8_t* route = nullptr) {
  uint8_t buf[256];
  int length = 0;
  int r = terminal::TermTransact(port, machine, 0xE1, t1, 1000, &length, buf, hops, route);
  if (r >= 0) reply->assign(reinterpret_cast<char*>(buf), static_cast<size_t>(length));
  return r;
}

TEST(PtyExchange, OneExchangeOverARealTermiosLine) {
  TerminalSimulator sim;
  sim.device().set_machine(9);
  sim.device().AddRelay(3);
  sim.device().On(0xE1, Identity);
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());
  ASSERT_EQ(terminal::OpenComSlot(3, 19200), 0);

  std::string reply;
  EXPECT_EQ(Exchange(3, 9, 500, &reply), 0);
  EXPECT_EQ(reply, std::string("\x12\x34\x56\x78\x09", 5));
  const uint8_t route[] = {3, 1};
  reply.clear();
  EXPECT_EQ(Exchange(3, 9, 500, &reply, 1, route), 0);
  EXPECT_EQ(reply.size(), 5u);

  // Nobody answers machine 20: the start byte time-out in real time.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Exchange(3, 20, 80, &reply), terminal::kStartTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(80));

  EXPECT_EQ(terminal::CloseComSlot(3), 0);
  EXPECT_EQ(terminal::CloseComSlot(3), 0);
  EXPECT_EQ(Exchange(3, 9, 100, &reply), terminal::kWriteFailed);
  sim.Stop();
  const auto frames = sim.frames();
  ASSERT_GE(frames.size(), 1u);
  EXPECT_EQ(frames[0], RequestFrame(9, 0xE1, ""));
}

// A host's signals (one every 20 ms, with or without SA_RESTART) do not
// stretch the wait for a reply's start byte.
class PtyExchangeUnderSignals : public ::testing::TestWithParam<bool> {};

TEST_P(PtyExchangeUnderSignals, NoReplyEndsAtTheStartTimeOut) {
  TerminalSimulator sim;
  sim.device().set_machine(9);
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());
  ASSERT_EQ(terminal::OpenComSlot(3, 19200), 0);
  std::string reply;
  {
    testing_support::SignalStorm storm({.restart = GetParam()});
    EXPECT_EQ(Exchange(3, 20, 200, &reply), terminal::kStartTimeout);
    EXPECT_EQ(storm.LateOrEarly(200), "");
  }
  EXPECT_EQ(terminal::CloseComSlot(3), 0);
  sim.Stop();
}

INSTANTIATE_TEST_SUITE_P(RestartOrNot, PtyExchangeUnderSignals, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "SaRestart" : "NoRestart";
                         });

TEST(PtyExchange, PortsThatCannotBeOpened) {
  ScopedEnv map("PLX_COM_MAP", "6=/nonexistent/tty");
  EXPECT_EQ(terminal::OpenComSlot(6, 19200), terminal::kPortFailed);
  EXPECT_EQ(terminal::ComLine(6), nullptr);
  for (int port : {-1, 256, 0x34F}) {
    EXPECT_EQ(terminal::OpenComSlot(port, 19200), terminal::kPortFailed) << port;
    EXPECT_EQ(terminal::CloseComSlot(port), terminal::kPortFailed) << port;
  }
}

// Opening a port that this process already holds reopens it.
TEST(PtyExchange, ReopeningAnOpenPortWorks) {
  TerminalSimulator sim;
  sim.device().set_machine(9);
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());
  ASSERT_EQ(terminal::OpenComSlot(3, 19200), 0);
  ASSERT_EQ(terminal::OpenComSlot(3, 9600), 0);
  std::string reply;
  EXPECT_EQ(Exchange(3, 9, 500, &reply), 0);
  EXPECT_EQ(terminal::CloseComSlot(3), 0);
}

// A UART base mapped to a tty: the emulated 16550 carries the exchange.
TEST(PtyExchange, AUartBaseEmulatedOnATty) {
  TerminalSimulator sim;
  sim.device().set_machine(9);
  sim.device().On(0xE1, Identity);
  sim.Start();
  ScopedEnv map("PLX_UART_MAP", "0x3F8=" + sim.slave_path());
  std::string reply;
  EXPECT_EQ(Exchange(0x3F8, 9, 500, &reply), 0);
  EXPECT_EQ(reply.size(), 5u);
  EXPECT_EQ(Exchange(0x2F8, 9, 50, &reply), terminal::kWriteFailed);
}

}  // namespace
