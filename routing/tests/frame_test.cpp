/*
 * Tests the frame layer's primitives: the CRC-16 against a bitwise reference, header encoding
 * against fixed bytes, a round trip, single-bit corruption, the short header's byte order, the
 * byte reverser and the little-endian body-word codec. Each test builds its own header or buffer,
 * so no test depends on another's state.
 */
#include "frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "coding.h"
#include "testing/gbk.h"
#include "testing/raw_frame_peer.h"
#include "vexalib.h"

namespace vexa {
namespace {

using testing_support::FromHex;
using testing_support::Hex;

// Copies the header's raw in-memory bytes, so Hex of the result shows exactly what CodeHeader left
// in place.
std::string Bytes(const PacketHeader& h) {
  return std::string(reinterpret_cast<const char*>(&h), sizeof h);
}

TEST(Crc16Test, CheckValuesComeBackByteSwapped) {
  EXPECT_EQ(Crc16("123456789", 9), 0xC331);  // CRC-16/XMODEM 0x31C3
  EXPECT_EQ(Crc16("abc", 3), 0xD69D);        // 0x9DD6
  EXPECT_EQ(Crc16("", 0), 0);
}

TEST(Crc16Test, AgreesWithABitwiseCrcAtEveryLengthAndAlignment) {
  std::string bytes(200, '\0');
  uint32_t seed = 7;
  for (char& c : bytes) {
    // A fixed seed gives the same 200 pseudo-random bytes on every run, so a failing start and
    // length can be reproduced.
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  // Starting at offsets 0 to 3 puts the data at each alignment modulo 4, and each length runs from
  // zero up to the end of the buffer.
  for (size_t start = 0; start < 4; ++start) {
    for (size_t length = 0; length + start <= bytes.size(); ++length) {
      const uint16_t bitwise =
          testing_support::XmodemCrc(std::string_view(bytes).substr(start, length));
      // Swaps the reference's two bytes; for "123456789" the reference 0x31C3 becomes 0xC331, the
      // value the check-value test expects.
      const uint16_t swapped = static_cast<uint16_t>((bitwise >> 8) | (bitwise << 8));
      ASSERT_EQ(Crc16(bytes.data() + start, length), swapped) << start << " " << length;
    }
  }
}

TEST(CodeHeaderTest, KeepaliveHeaderMatchesGoldenBytes) {
  PacketHeader h{};
  h.type = kKeepalive;
  h.priority = 1;
  ASSERT_EQ(CodeHeader(&h, kEncode), 1);
  // Fixed bytes pin down the whole encoded header, crc included, for a keepalive with only type
  // and priority set.
  EXPECT_EQ(Hex(Bytes(h)), "000023000f18000000000000010000000000" + std::string(116, '0'));
}

// Every field gets a distinct non-zero value, with different words per dest and source index and a
// negative hook, so a round trip that drops or swaps a field changes the bytes.
PacketHeader SampleHeader() {
  PacketHeader h{};
  h.compressed = 1;
  h.type = kPostedData;
  h.priority = 5;
  h.length = 8116;
  h.func_no = 0x01020304;
  for (int i = 0; i < 5; ++i) {
    h.dest[i] = 0xA0000000u + i;
    h.source[i] = 0xB0000000u + i;
  }
  h.hook = -7;
  h.sequence = 123456;
  h.reply_wanted = 1;
  return h;
}

TEST(CodeHeaderTest, RoundTripRestoresEveryField) {
  PacketHeader original = SampleHeader();
  PacketHeader h = original;
  CodeHeader(&h, kEncode);
  // Little-endian on the wire: the length 8116 = 0x1FB4 at offset 16.
  EXPECT_EQ(Hex(Bytes(h).substr(16, 4)), "b41f0000");
  EXPECT_EQ(CodeHeader(&h, kDecode), 1);
  // Decoding leaves crc at 0, so the original's crc is zeroed before the byte-for-byte comparison.
  EXPECT_EQ(h.crc, 0u);
  original.crc = 0;
  EXPECT_EQ(std::memcmp(&h, &original, sizeof h), 0);
}

TEST(CodeHeaderTest, AnyChangedByteFailsTheCheck) {
  PacketHeader encoded = SampleHeader();
  CodeHeader(&encoded, kEncode);
  for (int offset = 0; offset < kHeaderSize; ++offset) {
    // The lowest and highest bit of every byte are flipped in turn, crc bytes included, and each
    // single flip must make decoding fail.
    for (uint8_t flip : {0x01, 0x80}) {
      PacketHeader h = encoded;
      reinterpret_cast<uint8_t*>(&h)[offset] ^= flip;
      EXPECT_EQ(CodeHeader(&h, kDecode), 0) << "offset " << offset << " flip " << int(flip);
    }
  }
}

TEST(CodeHeaderTest, NonZeroCrcPaddingBytesFail) {
  for (int offset : {6, 7}) {
    PacketHeader h{};
    h.type = kKeepalive;
    h.priority = 1;
    CodeHeader(&h, kEncode);
    // Bytes 6 and 7 of a valid encoding must stay 0; setting either to 1 makes decoding reject the
    // header.
    reinterpret_cast<uint8_t*>(&h)[offset] = 1;
    EXPECT_EQ(CodeHeader(&h, kDecode), 0) << offset;
  }
}

TEST(ShortFrameTest, HeaderIsLengthThenTypeLittleEndian) {
  ShortFrame s{20, kVersion};
  ShortHeaderByteOrder(&s);
  // Length 20 goes out as 14 00 and type 39, the version, as 27 00: two little-endian 16-bit
  // fields.
  EXPECT_EQ(Hex(std::string(reinterpret_cast<const char*>(&s), 4)), "14002700");
}

TEST(VexaReverseTest, LeavesBytesAloneOnLittleEndianAndIgnoresBadCounts) {
  unsigned char four[4] = {1, 2, 3, 4};
  // On a little-endian host the four bytes stay in order, and a count of 0 or 101 or a null
  // pointer changes nothing.
  VexaReverse(four, 4);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(four), 4)), "01020304");
  VexaReverse(four, 0);
  VexaReverse(four, 101);
  VexaReverse(nullptr, 4);
  EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(four), 4)), "01020304");
}

// Body words are little-endian whatever the host, and only the four bytes
// at the offset are touched.
TEST(WordCodecTest, WordsAreLittleEndianAtTheirOffset) {
  const struct {
    int32_t value;
    const char* wire;
  } cases[] = {
      {0x01020304, "04030201"}, {-1, "ffffffff"}, {INT32_MIN, "00000080"}, {8116, "b41f0000"}};
  for (const auto& c : cases) {
    // The 0xAA fill shows any write outside the four bytes at offset 2; 8116 = 0x1FB4, for
    // example, must give aa aa b4 1f 00 00 aa aa.
    uint8_t body[8];
    std::memset(body, 0xAA, sizeof body);
    PutWord(body, 2, c.value);
    EXPECT_EQ(Hex(std::string(reinterpret_cast<char*>(body), sizeof body)),
              std::string("aaaa") + c.wire + "aaaa");
    EXPECT_EQ(GetWord(body, 2), c.value);
  }
}

}  // namespace
}  // namespace vexa
