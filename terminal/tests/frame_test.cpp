// The frame codec and CRC against the published check values and against
// the bit-by-bit reference in the test support library.
#include "terminal_frame/frame.h"

#include <gtest/gtest.h>

#include <string>

#include "hex.h"
#include "link.h"
#include "link_state.h"
#include "pollex411sfj.h"
#include "testing/gbk.h"
#include "testing/terminal_device.h"

namespace {

using testing_support::FromHex;
using testing_support::Hex;

// Views a string's bytes as unsigned data for the codec calls; the pointer is valid only while the
// string lives.
const uint8_t* U(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Crc16, TableStepAndCheckValues) {
  EXPECT_EQ(terminal_frame::kCrc16Table[0], 0x0000);
  // Entry 1 is the polynomial 0x1021 itself, and entry 0 stays zero.
  EXPECT_EQ(terminal_frame::kCrc16Table[1], 0x1021);
  EXPECT_EQ(terminal_frame::kCrc16Table[255], 0x1EF0);
  // Stepping byte by byte from kCrcInit over "abc" must give 0x6044, the same value calc_crc16
  // reports below.
  uint16_t crc = terminal_frame::kCrcInit;
  for (char c : std::string("abc")) {
    terminal_frame::Crc16Step(static_cast<uint8_t>(c), &crc, terminal_frame::kCrc16Table.data());
  }
  EXPECT_EQ(crc, 0x6044);
  // Every length of a pseudo-random message agrees with the bitwise reference.
  std::string msg;
  // Byte i is (i*73+11) mod 256, so byte 0 is 11 and byte 1 is 84. The lengths cover empty input
  // and both sides of 256.
  for (int i = 0; i < 300; ++i) msg += static_cast<char>((i * 73 + 11) & 0xFF);
  for (size_t n : {0u, 1u, 2u, 17u, 255u, 256u, 300u}) {
    EXPECT_EQ(terminal_frame::Crc16(U(msg), n), testing_support::ReferenceCrc16(msg.substr(0, n)))
        << n;
  }
}

TEST(CalcCrc16, ReturnsWhetherTheCrcIsNonZeroAndKeepsIt) {
  // calc_crc16 returns 1 for a nonzero CRC and keeps the CRC high byte first, so 0x6044 is stored
  // as 60 44.
  EXPECT_EQ(calc_crc16(3, U("abc")), 1);
  auto last = terminal::LastCrc();
  EXPECT_EQ(last[0], 0x60);
  EXPECT_EQ(last[1], 0x44);

  // Running the CRC over a whole frame except its closing c1, stored CRC bytes included, leaves
  // zero, so the call returns 0.
  const std::string frame = FromHex("c0 ff e1 00 f3 f6 c1");
  EXPECT_EQ(calc_crc16(6, U(frame)), 0);
  last = terminal::LastCrc();
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(last[1], 0);

  // Length 0 still gives a nonzero CRC, C7 8C.
  EXPECT_EQ(calc_crc16(0, U("abc")), 1);
  last = terminal::LastCrc();
  EXPECT_EQ(last[0], 0xC7);
  EXPECT_EQ(last[1], 0x8C);
  // The length is taken modulo 256: 259 means 3.
  EXPECT_EQ(calc_crc16(259, U("abc")), 1);
  EXPECT_EQ(terminal::LastCrc()[0], 0x60);
  // A null buffer returns 1 as well.
  EXPECT_EQ(calc_crc16(5, nullptr), 1);
}

TEST(Frame, RequestFrameOfTheIdentityQuery) {
  uint8_t out[16];
  // The identity query to machine FF, command E1, with no data. c0 opens the frame, 00 is the
  // length, f3 f6 is the CRC and c1 closes it.
  size_t n = terminal_frame::BuildRequestFrame({0xFF, 0xE1, 0, nullptr}, out);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(out), n)), "c0ffe100f3f6c1");

  const std::string data = FromHex("01 02 03 04 aa");
  // A frame with five data bytes must match the test support's own builder.
  n = terminal_frame::BuildRequestFrame({7, 0xAB, 5, U(data)}, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n),
            testing_support::RequestFrame(7, 0xAB, data));
}

// Route {3, 1}, {7, 2}: pair 1 (next to the device) is wrapped first, pair 0
// ends outermost; with the inner-command flag the wrappers carry E1.
TEST(Frame, TwoHopWrappingWithAndWithoutTheInnerCommand) {
  struct Case {
    bool carry;
    const char* expected;
  } cases[] = {
      {false, "c0 03 00 10 01 c0 07 00 08 02 c0 09 e1 00 a2 04 c1 84 33 c1 88 85 c1"},
      {true, "c0 03 e1 10 01 c0 07 e1 08 02 c0 09 e1 00 a2 04 c1 44 55 c1 91 eb c1"},
  };
  for (const Case& c : cases) {
    uint8_t buf[64];
    // Wrapping goes from the hop nearest the device outward. Each wrapper's length counts its pair
    // byte plus the whole inner frame: 08 is 1 + 7 for the first wrapper, 10 is 1 + 15 for the
    // second.
    size_t n = terminal_frame::BuildRequestFrame({9, 0xE1, 0, nullptr}, buf);
    n = terminal_frame::WrapRelayFrame(7, 2, buf, n, c.carry);
    n = terminal_frame::WrapRelayFrame(3, 1, buf, n, c.carry);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(buf), n)), Hex(FromHex(c.expected)));
    // A hop frame is itself an intact frame.
    EXPECT_EQ(terminal_frame::Crc16(buf, n - 1), 0);
  }
}

TEST(Frame, WrapsTheLongestFrameAHopCarries) {
  std::string data(243, '\x5a');
  uint8_t buf[512];
  size_t n = terminal_frame::BuildRequestFrame({4, 0x30, 243, U(data)}, buf);
  // 243 data bytes make the longest frame a hop may wrap.
  ASSERT_EQ(n, terminal_frame::kMaxWrappedFrame);
  const std::string inner(reinterpret_cast<char*>(buf), n);
  n = terminal_frame::WrapRelayFrame(2, 6, buf, n, false);
  // Compared with the test support's relay builder, using command byte 0 since the inner command
  // is not carried.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n),
            testing_support::RelayFrame(2, 0, 6, inner));
  EXPECT_EQ(buf[3], 251);
}

TEST(Hex, UpperCaseBothWays) {
  uint8_t bytes[3];
  terminal::HexToBytes("0A1BFF", bytes, 3);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(bytes), 3)), "0a1bff");
  // Zero-filled so the six hex digits are followed by the terminator EXPECT_STREQ reads.
  char text[7] = {};
  terminal::BytesToHex(bytes, text, 3);
  EXPECT_STREQ(text, "0A1BFF");
}

}  // namespace
