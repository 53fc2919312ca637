/*
 * Tests the serial layer against a pseudo-terminal standing in for a real port. It covers mapping
 * COM numbers to device paths through PLX_COM_MAP, opening a line raw, moving bytes both ways,
 * purging input, open errors, odd baud rates and writes that cannot drain. It also checks the
 * emulated 16550 UART attached to an EmulatedPortSpace. Each test makes its own PseudoTerminal
 * and, where it needs one, a ScopedEnv. Tests that open a line close it at the end of the test, so
 * they do not depend on one another.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "drain_pause.h"
#include "platform/deadline.h"
#include "platform/port_io.h"
#include "testing/pty.h"
#include "testing/scoped_env.h"

namespace {

using platform::ComDevicePath;
using platform::OpenComPort;
using platform::SerialOpenError;
using platform::TtySerialLine;
using testing_support::PseudoTerminal;
using testing_support::ScopedEnv;

// Builds a std::string from raw bytes so that embedded zero and high bytes compare exactly in
// EXPECT_EQ.
std::string Str(const uint8_t* p, ptrdiff_t n) {
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
}

TEST(ComDevicePath, MapsThroughTheEnvironmentWithTheDefaultRuleBehind) {
  // The entry "junk" is skipped, and the empty path in "9=" falls back to the default rule.
  // Numbers that are not mapped follow the rule COM n to /dev/ttyS(n-1).
  ScopedEnv map("PLX_COM_MAP", "3=/dev/ttyUSB0; 7=/tmp/x;junk;9=");
  EXPECT_EQ(ComDevicePath(3), "/dev/ttyUSB0");
  EXPECT_EQ(ComDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(ComDevicePath(10), "/dev/ttyS9");
  EXPECT_EQ(ComDevicePath(9), "/dev/ttyS8");
  // The default rule only covers numbers from 1 up, so 0 and negatives map to nothing unless an
  // entry names them.
  EXPECT_FALSE(ComDevicePath(0));
  EXPECT_FALSE(ComDevicePath(-2));
}

TEST(ComDevicePath, AnEntryMayNameComZero) {
  ScopedEnv map("PLX_COM_MAP", "0=/dev/ttyACM0");
  EXPECT_EQ(ComDevicePath(0), "/dev/ttyACM0");
}

TEST(TtySerialLine, OpensAMappedPtyRawAndReadsWithoutWaiting) {
  PseudoTerminal pty;
  ScopedEnv map("PLX_COM_MAP", "4=" + pty.slave_path());
  auto opened = OpenComPort(4, 9600);
  ASSERT_TRUE(opened.line) << opened.sys_errno;
  // OpenComPort hands back the base line type, and the cast relies on the line being a
  // TtySerialLine so that fd() and CurrentBaud() can be reached.
  auto& line = static_cast<TtySerialLine&>(*opened.line);

  struct termios tio {};
  ASSERT_EQ(tcgetattr(line.fd(), &tio), 0);
  // Checks raw 8N1 with no hardware flow control, no canonical mode or echo, and no XON/XOFF or
  // CR-to-NL translation.
  EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_FALSE(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS));
  EXPECT_FALSE(tio.c_lflag & (ICANON | ECHO));
  EXPECT_FALSE(tio.c_iflag & (IXON | ICRNL));
  EXPECT_EQ(line.CurrentBaud(), 9600);

  uint8_t buf[16];
  // Nothing has been written yet, so ReadAvailable must return 0 at once instead of blocking.
  EXPECT_EQ(line.ReadAvailable(buf, sizeof buf), 0);
  // Bytes that would be special to a cooked terminal pass unchanged.
  pty.Write(std::string("\x0d\x0a\x03\x11\xc2", 5));
  line.WaitReadable(500);
  std::string got;
  // The pty may deliver the five bytes in pieces, so the loop gathers up to 50 reads with 20 ms
  // waits between them.
  for (int i = 0; i < 50 && got.size() < 5; ++i) {
    ptrdiff_t n = line.ReadAvailable(buf, sizeof buf);
    ASSERT_GE(n, 0);
    got += Str(buf, n);
    if (got.size() < 5) line.WaitReadable(20);
  }
  EXPECT_EQ(got, std::string("\x0d\x0a\x03\x11\xc2", 5));

  const uint8_t out[] = {0xC0, 0x0A, 0x0D, 0xC1};
  // A four-byte write with a budget of 70, followed by a drain with the same budget, must reach
  // the master side unchanged.
  EXPECT_TRUE(line.Write(out, sizeof out, 70));
  EXPECT_TRUE(line.DrainTx(70));
  EXPECT_EQ(pty.Read(4, 500), Str(out, 4));
}

// DrainTx looks at the transmitter again after each pause: a pause of no
// time (or less) would spin. Whatever the budget, the pauses stay short and
// real; only a deadline that has come makes them 0.
TEST(TtySerialLine, DrainPausesAreShortWhateverTheBudget) {
  using platform::internal::DrainPauseUs;
  // Holds the bytes still queued and the baud rate passed to DrainPauseUs.
  struct Line {
    int queued;
    int baud;
  };
  // The budgets run from 5 to INT64_MAX, with 2^40 and one past it included. This shows that a
  // far-off deadline neither stretches the pause nor collapses it.
  for (int64_t budget_ms :
       {int64_t{5}, int64_t{1} << 31, int64_t{1} << 40, (int64_t{1} << 40) + 1, INT64_MAX}) {
    const platform::Deadline deadline(budget_ms);
    // This includes 0 bytes at baud 0 and 4096 bytes at 1200; every pause must still fall between
    // 100 and 1000 microseconds.
    for (Line line : {Line{0, 0}, Line{1, 9600}, Line{4096, 1200}, Line{1, 921600}}) {
      const int64_t pause_us = DrainPauseUs(line.queued, line.baud, deadline);
      EXPECT_GE(pause_us, 100) << budget_ms << " " << line.queued << "@" << line.baud;
      EXPECT_LE(pause_us, 1000) << budget_ms << " " << line.queued << "@" << line.baud;
    }
  }
  // A deadline of 0 has already come, so the pause is 0 whatever is queued.
  EXPECT_EQ(DrainPauseUs(100, 9600, platform::Deadline(0)), 0);
}

TEST(TtySerialLine, PurgeDropsInputThatHasArrived) {
  PseudoTerminal pty;
  auto opened = TtySerialLine::Open(pty.slave_path(), 19200);
  ASSERT_TRUE(opened.line);
  pty.Write("stale");
  // The purge comes once all five bytes wait in the line's input queue.
  const int queue = ::open(pty.slave_path().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(queue, 0);
  int waiting = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((::ioctl(queue, FIONREAD, &waiting) != 0 || waiting < 5) &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  ::close(queue);
  ASSERT_EQ(waiting, 5);
  // Purge runs only after all five bytes are known to be queued, so the empty read afterwards
  // shows that the purge dropped them.
  opened.line->Purge(platform::kPurgeRxClear);
  uint8_t buf[8];
  EXPECT_EQ(opened.line->ReadAvailable(buf, sizeof buf), 0);
}

TEST(TtySerialLine, ASecondOpenOfTheSamePortFailsEvenForRoot) {
  PseudoTerminal pty;
  ScopedEnv map("PLX_COM_MAP", "2=" + pty.slave_path());
  auto first = OpenComPort(2, 19200);
  ASSERT_TRUE(first.line);
  auto second = OpenComPort(2, 19200);
  // Another open of the same COM number is refused with kInUse while the first line is still open.
  EXPECT_FALSE(second.line);
  EXPECT_EQ(second.error, SerialOpenError::kInUse);
  // Closing releases the port for the next open.
  EXPECT_TRUE(first.line->Close());
  auto third = OpenComPort(2, 19200);
  EXPECT_TRUE(third.line);
}

TEST(TtySerialLine, MissingAndUnmappedPortsFail) {
  ScopedEnv map("PLX_COM_MAP", "5=/nonexistent/tty");
  // A mapped path that does not exist gives kNotFound; a number with no entry and no default, such
  // as 0, gives kNotMapped.
  EXPECT_EQ(OpenComPort(5, 9600).error, SerialOpenError::kNotFound);
  EXPECT_EQ(OpenComPort(0, 9600).error, SerialOpenError::kNotMapped);
}

TEST(TtySerialLine, RefusesAFileThatIsNoTerminal) {
  char path[] = "/tmp/kit-serial-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  // A regular file fails the terminal check and is reported as kNotFound, not as a separate error.
  auto opened = TtySerialLine::Open(path, 9600);
  EXPECT_FALSE(opened.line);
  EXPECT_EQ(opened.error, SerialOpenError::kNotFound);
  unlink(path);
}

TEST(TtySerialLine, TakesRatesWithoutATermiosConstant) {
  PseudoTerminal pty;
  // Rates such as 28800 and 250000 have no B constant in termios, yet the line must still report
  // them back exactly.
  auto opened = TtySerialLine::Open(pty.slave_path(), 28800);
  ASSERT_TRUE(opened.line);
  auto& line = static_cast<TtySerialLine&>(*opened.line);
  EXPECT_EQ(line.CurrentBaud(), 28800);
  EXPECT_TRUE(line.Configure(115200, platform::Parity::kNone));
  EXPECT_EQ(line.CurrentBaud(), 115200);
  EXPECT_TRUE(line.Configure(250000, platform::Parity::kNone));
  EXPECT_EQ(line.CurrentBaud(), 250000);
}

TEST(TtySerialLine, DtrOnAPtyIsIgnoredAndFailuresAfterCloseAreReported) {
  PseudoTerminal pty;
  auto opened = TtySerialLine::Open(pty.slave_path(), 9600);
  ASSERT_TRUE(opened.line);
  // A pty has no DTR line, so these calls only have to leave the line working for the write after
  // them.
  opened.line->SetDtr(true);
  opened.line->SetDtr(false);
  const uint8_t b = 0x55;
  EXPECT_TRUE(opened.line->Write(&b, 1, 55));
  EXPECT_TRUE(opened.line->Close());
  uint8_t buf[1];
  // Once the line is closed, a read reports -1 and a write reports false.
  EXPECT_EQ(opened.line->ReadAvailable(buf, 1), -1);
  EXPECT_FALSE(opened.line->Write(&b, 1, 55));
}

TEST(TtySerialLine, AWriteThatCannotDrainFailsWithinItsBudget) {
  PseudoTerminal pty;
  auto opened = TtySerialLine::Open(pty.slave_path(), 9600);
  ASSERT_TRUE(opened.line);
  // Nobody reads the master: the pty's buffers fill and the write must give up.
  std::vector<uint8_t> big(1 << 20, 0x41);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(opened.line->Write(big.data(), big.size(), 100));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

// The emulated 16550 programmed as a real one: the divisor and mark parity
// reach the tty behind it, bytes pass both ways through the data register.
TEST(EmulatedUart16550, ProgramsItsLineAndMovesBytes) {
  namespace u = platform::uart16550;
  PseudoTerminal pty;
  auto opened = TtySerialLine::Open(pty.slave_path(), 19200);
  ASSERT_TRUE(opened.line);
  // The raw pointer is taken before the line is moved into the UART. It stays usable because the
  // space owns the UART for the rest of the test.
  auto* tty = static_cast<TtySerialLine*>(opened.line.get());
  platform::EmulatedPortSpace space;
  space.Attach(0x3F8, std::make_unique<platform::EmulatedUart16550>(std::move(opened.line)));
  EXPECT_TRUE(space.HasDevice(0x3F8));
  EXPECT_FALSE(space.HasDevice(0x2F8));
  // A port with no attached device reads back 0xFF.
  EXPECT_EQ(space.In8(0x2F8 + u::kLineStatus), 0xFF);

  // Setting 0x80 in line control opens the divisor latch, so the next two writes set the divisor's
  // low and high bytes to 12 and 0. Then 0x2B closes the latch. With the 16550's 115200 base rate,
  // a divisor of 12 gives 9600 on the tty.
  space.Out8(0x3F8 + u::kLineControl, 0x80);
  space.Out8(0x3F8 + u::kData, 12);
  space.Out8(0x3F8 + u::kInterrupts, 0);
  space.Out8(0x3F8 + u::kLineControl, 0x2B);
  EXPECT_EQ(space.At(0x3F8)->divisor(), 12);
  EXPECT_EQ(tty->CurrentBaud(), 9600);
  EXPECT_EQ(space.At(0x3F8)->line_control(), 0x2B);

  // Nothing has arrived yet, so data-ready must be clear.
  EXPECT_EQ(space.In8(0x3F8 + u::kLineStatus) & u::kLsrDataReady, 0);
  space.Out8(0x3F8 + u::kData, 0xC0);
  EXPECT_EQ(pty.Read(1, 500), "\xc0");
  pty.Write("\xc2");
  space.Pause(500);
  uint8_t lsr = 0;
  // Polls the line status up to 100 times, 10 ms apart, until the byte from the pty shows as
  // ready.
  for (int i = 0; i < 100 && !(lsr & u::kLsrDataReady); ++i) {
    lsr = space.In8(0x3F8 + u::kLineStatus);
    if (!(lsr & u::kLsrDataReady)) space.Pause(10);
  }
  EXPECT_TRUE(lsr & u::kLsrThrEmpty);
  ASSERT_TRUE(lsr & u::kLsrDataReady);
  EXPECT_EQ(space.In8(0x3F8 + u::kData), 0xC2);
}

}  // namespace
