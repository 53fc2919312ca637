/*
 * Tests the push codec through its C entry points. Encode and Decode helpers size buffers exactly
 * as callers reserve them and add guard bytes behind them, so a write past a record or row shows
 * up as a changed guard. Cases cover round trips with and without further rows, the packet layout,
 * every truncation, malformed heads and lengths, row capacity limits, reading rows one at a time,
 * the output size limit and null arguments.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "plexo.h"
#include "testing/gbk.h"

namespace {

using testing_support::FromHex;

// A record whose bytes all differ from zero, so nothing is trimmed.
std::string FullRecord() {
  std::string record(PLEXO_RECORD_SIZE, '\0');
  // Values cycle through 1..250, so no byte is zero and trimming removes nothing.
  for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(1 + i % 250);
  return record;
}

// Only "header" at the start and the tag at PLEXO_HEAD_SIZE are non-zero, so the record trims to
// 131 bytes.
std::string SparseRecord(char tag) {
  std::string record(PLEXO_RECORD_SIZE, '\0');
  std::memcpy(record.data(), "header", 6);
  record[PLEXO_HEAD_SIZE] = tag;
  return record;
}

std::string Row(const std::string& text) {
  // Zero-padded to a full row; the text must not exceed PLEXO_ROW_SIZE.
  std::string row(PLEXO_ROW_SIZE, '\0');
  std::memcpy(row.data(), text.data(), text.size());
  return row;
}

// Decodes into buffers sized exactly as the caller reserves them, so the
// sanitizer catches any write past them.
struct Decoded {
  int ok = 0;
  std::string record;
  std::vector<std::string> rows;
  std::string error;
};

Decoded Decode(const std::string& packet, int capacity = PLEXO_DEFAULT_ROW_CAPACITY) {
  auto input = std::make_unique<char[]>(packet.size() + 1);
  std::memcpy(input.get(), packet.data(), packet.size());
  // Prefilled with 'r' so a test can tell whether decoding touched the record.
  std::string record(PLEXO_RECORD_SIZE, 'r');
  // One byte past the capacity holds 'w' as a guard, checked after the call.
  std::vector<char> rows(static_cast<size_t>(capacity) * PLEXO_ROW_SIZE + 1, 'w');
  std::vector<char> error(PLEXO_ERROR_TEXT_SIZE, '\0');
  int count = -1;
  Decoded result;
  // The default capacity goes through DecodeBufWithArray, any other through the Ex form.
  if (capacity == PLEXO_DEFAULT_ROW_CAPACITY) {
    result.ok = DecodeBufWithArray(input.get(), static_cast<int>(packet.size()), record.data(),
                                   rows.data(), &count, error.data());
  } else {
    result.ok = DecodeBufWithArrayEx(input.get(), static_cast<int>(packet.size()), record.data(),
                                     rows.data(), capacity, &count, error.data());
  }
  EXPECT_EQ(rows.back(), 'w') << "decode wrote past the row capacity";
  result.record = record;
  result.error = error.data();
  // Rows are collected only on success; count counts the record, so the rows are 1..count-1.
  for (int i = 1; result.ok && i < count; ++i) {
    result.rows.emplace_back(rows.data() + (i - 1) * PLEXO_ROW_SIZE, PLEXO_ROW_SIZE);
  }
  return result;
}

std::string Encode(const std::string& record, const std::vector<std::string>& rows = {}) {
  std::string joined;
  for (const std::string& row : rows) joined += row;
  std::vector<char> out(PLEXO_MAX_PACKET);
  int length = -1;
  char error[PLEXO_ERROR_TEXT_SIZE] = {};
  int ok = rows.empty()
               ? EncodeBuf(record.data(), out.data(), &length, error)
               : EncodeBufWithArray(record.data(), joined.data(), static_cast<int>(rows.size()) + 1,
                                    out.data(), &length, error);
  EXPECT_NE(ok, 0) << error;
  // An empty string stands for a failed encode.
  return ok ? std::string(out.data(), static_cast<size_t>(length)) : std::string();
}

TEST(Codec, OneRowRoundTripKeepsEveryByte) {
  std::string record = FullRecord();
  std::string packet = Encode(record);
  EXPECT_LE(packet.size(), static_cast<size_t>(PLEXO_MAX_PACKET));
  Decoded decoded = Decode(packet);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_TRUE(decoded.record == record);
  EXPECT_TRUE(decoded.rows.empty());
}

TEST(Codec, ThreeRowsComeBackInOrderZeroFilled) {
  std::string record = SparseRecord('1');
  std::string packet = Encode(record, {Row("second"), Row("third")});
  Decoded decoded = Decode(packet);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_TRUE(decoded.record == record);
  ASSERT_EQ(decoded.rows.size(), 2u);
  EXPECT_TRUE(decoded.rows[0] == Row("second"));
  EXPECT_TRUE(decoded.rows[1] == Row("third"));
}

TEST(Codec, PacketLayoutIsTheDocumentedOne) {
  std::string record(PLEXO_RECORD_SIZE, '\0');
  record[0] = 'A';
  // A record whose only non-zero byte is its first trims to a single one-byte row.
  EXPECT_EQ(testing_support::Hex(Encode(record)),
            "50580101000100"
            "41");
}

TEST(Codec, EveryTruncationFailsWithoutOverrun) {
  std::string packet = Encode(SparseRecord('x'), {Row("y")});
  // Every prefix shorter than the packet is tried, including the empty one. Capacity 1 fits the
  // packet's one further row, so only the truncation can fail it.
  for (size_t cut = 0; cut < packet.size(); ++cut) {
    Decoded decoded = Decode(packet.substr(0, cut), 1);
    EXPECT_FALSE(decoded.ok) << "cut at " << cut;
    EXPECT_FALSE(decoded.error.empty());
    // A failed decode must leave the record at its 'r' fill.
    EXPECT_EQ(decoded.record, std::string(PLEXO_RECORD_SIZE, 'r')) << "record touched";
  }
}

TEST(Codec, MalformedPacketsFail) {
  struct Case {
    const char* name;
    std::string hex;
  } cases[] = {
      {"bad magic", "505901010000"},
      {"unknown version", "505802010000"},
      {"no rows", "5058010000"},
      {"row 1 too long",
       "5058010100"
       "6612"},  // 0x1266 = 4710
      {"bytes after the last row",
       "5058010100"
       "0100"
       "41"
       "00"},
      {"row length past the end",
       "5058010100"
       "0500"
       "4142"},
  };
  for (const Case& c : cases) {
    Decoded decoded = Decode(FromHex(c.hex));
    EXPECT_FALSE(decoded.ok) << c.name;
    EXPECT_FALSE(decoded.error.empty()) << c.name;
  }
}

TEST(Codec, RowCapacityIsHonoured) {
  std::string record = SparseRecord('h');
  std::vector<std::string> rows(200, Row("r"));
  // With 200 further rows the packet fits the 8000-byte limit, since each trimmed row adds only
  // its few bytes.
  std::string fits = Encode(record, rows);  // 201 rows: the record and 200 further
  Decoded decoded = Decode(fits);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  EXPECT_EQ(decoded.rows.size(), 200u);

  rows.push_back(Row("one too many"));
  Decoded refused = Decode(Encode(record, rows));
  EXPECT_FALSE(refused.ok);
  // 202 rows against the default room for 201.
  EXPECT_NE(refused.error.find("202 rows"), std::string::npos) << refused.error;

  // Three rows against capacity 1, which leaves room for two.
  Decoded small = Decode(Encode(record, {Row("a"), Row("b")}), 1);
  EXPECT_FALSE(small.ok);
}

// Rows read one at a time are the rows the array decode gives, each written
// exactly to its size (the guard byte after it stays), and a reader copied
// before a skip still gives the skipped row.
TEST(Codec, RowsReadOneAtATimeMatchTheArrayDecode) {
  std::string record = SparseRecord('1');
  // The empty row travels as a zero-length row, and the all-'f' row has nothing to trim.
  std::vector<std::string> rows = {Row("second"), Row(""), Row(std::string(PLEXO_ROW_SIZE, 'f'))};
  std::string packet = Encode(record, rows);
  Decoded whole = Decode(packet);
  ASSERT_TRUE(whole.ok) << whole.error;

  PLEXO_ROW_READER reader;
  char error[PLEXO_ERROR_TEXT_SIZE] = {};
  // Capacity 3 is exactly the number of further rows.
  ASSERT_EQ(OpenBufRows(packet.data(), static_cast<int>(packet.size()), 3, &reader, error), 1)
      << error;
  EXPECT_EQ(reader.count, 4);
  // One guard byte past the record must stay 'g'.
  std::string out(PLEXO_RECORD_SIZE + 1, 'g');
  ASSERT_EQ(NextBufRow(&reader, out.data()), 1);
  EXPECT_TRUE(out.substr(0, PLEXO_RECORD_SIZE) == whole.record);
  EXPECT_EQ(out.back(), 'g');

  // A copy taken before the skip must still give the skipped row.
  PLEXO_ROW_READER before_skip = reader;
  ASSERT_EQ(SkipBufRow(&reader), 1);
  // Row index 0 was skipped, so reading resumes at index 1.
  for (size_t i = 1; i < rows.size(); ++i) {
    std::string row(PLEXO_ROW_SIZE + 1, 'g');
    ASSERT_EQ(NextBufRow(&reader, row.data()), 1) << "row " << i + 1;
    EXPECT_TRUE(row.substr(0, PLEXO_ROW_SIZE) == whole.rows[i]) << "row " << i + 1;
    EXPECT_EQ(row.back(), 'g') << "row " << i + 1;
  }
  // Once every row is out, both calls return 0 and nothing is written.
  std::string untouched(PLEXO_ROW_SIZE, 'g');
  EXPECT_EQ(NextBufRow(&reader, untouched.data()), 0) << "every row was handed out";
  EXPECT_EQ(SkipBufRow(&reader), 0);
  EXPECT_EQ(untouched, std::string(PLEXO_ROW_SIZE, 'g'));

  std::string skipped(PLEXO_ROW_SIZE + 1, 'g');
  ASSERT_EQ(NextBufRow(&before_skip, skipped.data()), 1);
  EXPECT_TRUE(skipped.substr(0, PLEXO_ROW_SIZE) == whole.rows[0]);
  EXPECT_EQ(skipped.back(), 'g');

  // Four rows against capacity 2 are refused, and the text names room for 3.
  EXPECT_EQ(OpenBufRows(packet.data(), static_cast<int>(packet.size()), 2, &reader, error), 0);
  EXPECT_NE(std::string(error).find("room for 3"), std::string::npos) << error;
}

TEST(Codec, EncodeRefusesWhatWouldPassTheOutputSize) {
  std::string record = FullRecord();
  std::vector<char> out(PLEXO_MAX_PACKET);
  int length = -1;
  char error[PLEXO_ERROR_TEXT_SIZE] = {};
  // A full 'z' row has no trailing zeros: 4716 + 2 + 4579 = 9297 bytes.
  std::string rows = Row(std::string(PLEXO_ROW_SIZE, 'z'));
  EXPECT_EQ(EncodeBufWithArray(record.data(), rows.data(), 2, out.data(), &length, error), 0);
  // A refused encode leaves `*length` untouched.
  EXPECT_EQ(length, -1);
  EXPECT_NE(std::string(error).find("exceeds 8000"), std::string::npos) << error;
}

TEST(Codec, NullArgumentsFailWithAText) {
  char error[PLEXO_ERROR_TEXT_SIZE] = {};
  std::string record = SparseRecord('n');
  char out[PLEXO_MAX_PACKET];
  int length = 0;
  int count = 0;
  EXPECT_EQ(EncodeBuf(nullptr, out, &length, error), 0);
  EXPECT_STRNE(error, "");
  // A null length fails even when there is no error buffer to write to.
  EXPECT_EQ(EncodeBuf(record.data(), out, nullptr, nullptr), 0);
  EXPECT_EQ(DecodeBufWithArray(nullptr, 10, record.data(), nullptr, &count, error), 0);
  std::string packet = Encode(record, {Row("x")});
  // A packet with a further row needs a row array; a null one is refused.
  EXPECT_EQ(DecodeBufWithArray(packet.data(), static_cast<int>(packet.size()), record.data(),
                               nullptr, &count, error),
            0);
}

}  // namespace
