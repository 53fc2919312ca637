/*
 * Tests the byte streams. MemoryStream writes and reads fixed-width little-endian values and
 * checks every read and seek against its bounds. FileStream round-trips data on disk, copies into
 * a memory stream, and raises separate errors for failed opens, creates and writes.
 */
#include "zqbase/stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/gbk.h"
#include "testing/temp_dir.h"
#include "zqbase/exceptions.h"

namespace zqbase {
namespace {

using testing_support::FromHex;
using testing_support::Hex;

TEST(Stream, WritesAndReadsLittleEndian) {
  MemoryStream s;
  s.WriteU8(0xAB);
  s.WriteI16(-2);
  s.WriteI32(0x12345678);
  s.WriteI64(-1);
  s.WriteDouble(1.5);
  // Each value is laid out low byte first: -2 as fe ff, 0x12345678 as 78 56 34 12, and -1 as eight
  // ff bytes, for 1+2+4+8+8 = 23 bytes in all.
  EXPECT_EQ(Hex(s.Bytes()), "abfeff78563412ffffffffffffffff000000000000f83f");
  s.SetPosition(0);
  EXPECT_EQ(s.ReadU8(), 0xAB);
  EXPECT_EQ(s.ReadI16(), -2);
  EXPECT_EQ(s.ReadI32(), 0x12345678);
  EXPECT_EQ(s.ReadI64(), -1);
  EXPECT_EQ(s.ReadDouble(), 1.5);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_THROW(s.ReadU8(), EReadError);
}

TEST(Stream, ReadBytesChecksTheRemainingBytesBeforeAllocating) {
  MemoryStream s(FromHex("01020304"));
  s.SetPosition(1);
  EXPECT_EQ(s.Remaining(), 3);
  // A huge or negative count is rejected against Remaining() before any buffer is sized, and the
  // failed reads leave the position where it was.
  EXPECT_THROW(s.ReadBytes(0x7FFFFFFF), EReadError);
  EXPECT_THROW(s.ReadBytes(-1), EReadError);
  EXPECT_EQ(s.Position(), 1);
  EXPECT_EQ(Hex(s.ReadBytes(3)), "020304");
  EXPECT_THROW(s.Seek(-5, SeekOrigin::kCurrent), EStreamError);
  s.Seek(10, SeekOrigin::kBeginning);  // beyond the end is allowed, nothing remains
  EXPECT_EQ(s.Remaining(), 0);
  s.WriteU8(9);  // writing there extends with zeros
  // One byte written at position 10 of a 4-byte stream zero-fills positions 4 to 9, so the size
  // becomes 11.
  EXPECT_EQ(s.Size(), 11);
}

TEST(FileStream, RoundTripsAndReportsOpenAndCreateErrors) {
  testing_support::TempDir dir;
  std::string path = (dir / "a.bin").string();
  {
    FileStream out(path, FileMode::kCreate);
    out.WriteI32(7);
    out.WriteBytes("abc");
    EXPECT_EQ(out.Size(), 7);
  }
  FileStream in(path, FileMode::kOpenRead);
  EXPECT_EQ(in.ReadI32(), 7);
  EXPECT_EQ(in.Remaining(), 3);
  EXPECT_EQ(in.ReadBytes(3), "abc");
  MemoryStream copy;
  in.SetPosition(0);
  // After the rewind, a count of 0 copied all 7 bytes of the file, and the return value is the
  // number copied.
  EXPECT_EQ(copy.CopyFrom(in, 0), 7);

  try {
    FileStream missing((dir / "none.bin").string(), FileMode::kOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file " + (dir / "none.bin").string());
  }
  EXPECT_THROW(FileStream((dir / "no/such/dir/x").string(), FileMode::kCreate), EFCreateError);
}

TEST(FileStream, AFullDeviceFailsTheWriteItself) {
  // Buffered, the bytes would be lost only when the stream closes, unseen.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  FileStream full("/dev/full", FileMode::kOpenReadWrite);
  try {
    full.WriteI32(7);
    FAIL();
  } catch (const EWriteError& e) {
    EXPECT_STREQ(e.what(), "Stream write error");
  }
}

}  // namespace
}  // namespace zqbase
