// The modem: dialling and hanging up against a simulated AT modem, on the
// manual clock and over a real pseudo-terminal.
#include "modem.h"

#include <gtest/gtest.h>

#include "link_fixture.h"
#include "pollex411sfj.h"
#include "testing/fast_forward_clock.h"
#include "testing/modem_model.h"
#include "testing/scoped_env.h"
#include "testing/terminal_simulator.h"

namespace {

using testing_support::ModemModel;
using testing_support::ScopedEnv;
using testing_support::TerminalSimulator;
using Timed = ModemModel::Timed;

// Runs the modem commands against a ModemModel on the LinkTest fixture's fake line and manual
// clock.
class ModemTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    // The line's device is replaced by the modem model: whatever the library writes is fed to
    // modem_, and the model's timed answers come back as received bytes.
    line_->Attach(nullptr);
    line_->AttachResponder([this](std::string_view bytes) { return modem_.Feed(bytes); });
  }

  ModemModel modem_;
};

TEST_F(ModemTest, DialResetsPausesAndDials) {
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(Dial(kPort, "5551234", 7), 0);
  // The dial command ends with "\n\r", not with the bare "\r" that ends the reset.
  EXPECT_EQ(line_->written(), std::string("ATZ\r") + "ATDT5551234\n\r");
  // The last write comes at least one modem pause after the start, so the library waits between
  // ATZ and the dial on the manual clock.
  EXPECT_GE(line_->last_write_ms() - start, terminal::kModemPauseMs);
  EXPECT_EQ(modem_.commands(), (std::vector<std::string>{"ATZ", "ATDT5551234"}));
}

// Answers to the dial command, each delay counted from the dial.
TEST_F(ModemTest, DialAnswers) {
  // Each case lists the timed pieces of the modem's answer to ATDT and the result Dial must give.
  const struct {
    const char* name;
    std::vector<Timed> answer;
    int expected;
  } cases[] = {
      {"connect", {{0, "\r\nCONNECT 9600\r\n"}}, 0},
      {"no carrier ends at its C", {{0, "\r\nNO CARRIER\r\n"}}, terminal::kReadFailed},
      {"connect split after its C", {{100, "\r\nC"}, {400, "ONNECT 9600\r\n"}}, 0},
      {"connect split after CO", {{100, "\r\nCO"}, {150, "N"}, {300, "NECT\r\n"}}, 0},
      {"rest of the word too late", {{100, "\r\nC"}, {2200, "ONNECT\r\n"}}, terminal::kReadFailed},
      {"connect just in time", {{119000, "\r\nCONNECT\r\n"}}, 0},
      {"no answer", {}, terminal::kStartTimeout},
      {"an answer without C", {{0, "\r\nBUSY\r\n"}}, terminal::kStartTimeout},
  };
  for (const auto& c : cases) {
    modem_.AnswerDial(c.answer);
    const int64_t start = clock_.MonotonicMs();
    EXPECT_EQ(Dial(kPort, "12", 2), c.expected) << c.name;
    // A timeout shows on the clock: Dial waited through the pause and then the whole answer
    // window, for example for the case with no answer or for "BUSY", which has no C.
    if (c.expected == terminal::kStartTimeout) {
      EXPECT_GT(clock_.MonotonicMs() - start,
                terminal::kModemPauseMs + terminal::kDialAnswerTimeoutMs)
          << c.name;
    }
    // Moving the clock on and clearing the receive side keeps late or leftover bytes of one case
    // out of the next.
    clock_.AdvanceMs(5000);
    line_->Purge(platform::kPurgeRxClear);
  }
}

TEST_F(ModemTest, DialArgumentsAndLineFailures) {
  // Both refusals come before any write, as the empty output below shows.
  EXPECT_EQ(Dial(kPort, "123", -1), terminal::kOutOfRange);
  EXPECT_EQ(Dial(kPort, nullptr, 3), terminal::kOutOfRange);
  EXPECT_EQ(line_->written(), "");
  // The number ends at its terminator, whatever length the caller gives.
  const char number[] = "123\0garbage";
  // Length 11 reaches past the NUL, but only "123" is dialled.
  EXPECT_EQ(Dial(kPort, number, 11), 0);
  EXPECT_EQ(line_->written(), std::string("ATZ\r") + "ATDT123\n\r");
  // A null number with length zero is accepted and dials an empty number.
  EXPECT_EQ(Dial(kPort, nullptr, 0), 0);

  // Ports without an open line: a COM slot that is empty, a UART base.
  EXPECT_EQ(Dial(7, "1", 1), terminal::kWriteFailed);
  EXPECT_EQ(DialUp(7), terminal::kWriteFailed);
  // 0x3F8 is a UART base, but this fixture has no UART there.
  EXPECT_EQ(Dial(0x3F8, "1", 1), terminal::kWriteFailed);
  EXPECT_EQ(DialUp(-4), terminal::kWriteFailed);

  line_->FailReads(true);
  EXPECT_EQ(Dial(kPort, "1", 1), terminal::kReadFailed);
  EXPECT_EQ(DialUp(kPort), terminal::kReadFailed);
  // With reads and writes both failing, Dial and DialUp report the write failure, because the
  // write comes first.
  line_->FailWrites(true);
  EXPECT_EQ(Dial(kPort, "1", 1), terminal::kWriteFailed);
  EXPECT_EQ(DialUp(kPort), terminal::kWriteFailed);
}

TEST_F(ModemTest, HangUpEscapesPausesAndHangsUp) {
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(DialUp(kPort), 0);
  // The escape "+++" is sent without a carriage return, and ATH0 follows only after the pause.
  EXPECT_EQ(line_->written(), std::string("+++") + "ATH0\r");
  EXPECT_GE(line_->last_write_ms() - start, terminal::kModemPauseMs);
  EXPECT_EQ(modem_.commands(), (std::vector<std::string>{"+++", "ATH0"}));
}

TEST_F(ModemTest, HangUpTimeLimits) {
  // With no answer to the escape, DialUp gives up after the command answer timeout and never sends
  // ATH0.
  modem_.AnswerEscape({});
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(DialUp(kPort), terminal::kStartTimeout);
  EXPECT_GT(clock_.MonotonicMs() - start, terminal::kCommandAnswerTimeoutMs);
  EXPECT_EQ(line_->written(), "+++");

  // The hang-up's "OK": in time at 10000 ms, too late at 10001 ms even though
  // it is there when the time is checked.
  for (int64_t delay : {10000, 10001}) {
    modem_.AnswerEscape({{0, "\r\nOK\r\n"}});
    modem_.AnswerCommands({{delay, "\r\nOK\r\n"}});
    EXPECT_EQ(DialUp(kPort), delay <= 10000 ? 0 : terminal::kStartTimeout) << delay;
    clock_.AdvanceMs(1000);
    line_->Purge(platform::kPurgeRxClear);
  }
}

// The modem on a real tty: bytes trickle in while the library polls, and the
// connect answer comes in two writes.
TEST(ModemOnTty, DialAndHangUpOverAPseudoTerminal) {
  // The fast-forward clock skips waits instead of sleeping, so the two modem pauses cost no real
  // time while the pty runs in real time.
  testing_support::FastForwardClock clock;
  terminal::SetLinkClock(&clock);
  ModemModel modem;
  modem.AnswerDial({{0, "\r\nC"}, {30, "ONNECT 9600\r\n"}});
  TerminalSimulator sim;
  sim.UseResponder([&modem](std::string_view bytes) { return modem.Feed(bytes); });
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());
  ASSERT_EQ(IniCom(3, 0), 0);
  EXPECT_EQ(Dial(3, "12345", 5), 0);
  EXPECT_EQ(DialUp(3), 0);
  // Exactly one pause is skipped for the dial and one for the hang-up.
  EXPECT_EQ(clock.skipped_ms(), 2 * terminal::kModemPauseMs);
  EXPECT_EQ(CloseCom(3), 0);
  sim.Stop();
  // The library clock is reset so that later tests do not keep using this test's local clock.
  terminal::SetLinkClock(nullptr);
  EXPECT_EQ(modem.commands(), (std::vector<std::string>{"ATZ", "ATDT12345", "+++", "ATH0"}));
}

TEST(ModemOnTty, NoCarrierOverAPseudoTerminal) {
  testing_support::FastForwardClock clock;
  terminal::SetLinkClock(&clock);
  ModemModel modem;
  modem.AnswerDial({{0, "\r\nNO CARRIER\r\n"}});
  TerminalSimulator sim;
  sim.UseResponder([&modem](std::string_view bytes) { return modem.Feed(bytes); });
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());
  ASSERT_EQ(IniCom(3, 0), 0);
  EXPECT_EQ(Dial(3, "12345", 5), terminal::kReadFailed);
  EXPECT_EQ(CloseCom(3), 0);
  sim.Stop();
  terminal::SetLinkClock(nullptr);
}

}  // namespace
