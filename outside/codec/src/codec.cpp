/*
 * Implements the push packet codec declared in plexo.h. Encode trims each row's trailing zeros,
 * sums the packet size before writing anything, and only then fills `out`. Decoding always goes
 * through a row reader: OpenBufRows lets Check validate the whole packet first, then NextBufRow or
 * SkipBufRow call Advance to step one row at a time. DecodeBufWithArrayEx is just a loop over that
 * reader. Every extern "C" entry wraps its body in a function try block, so a C++ exception such
 * as a failed allocation becomes a 0 return instead of crossing the C boundary.
 */
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plexo.h"

namespace {

constexpr char kMagic[2] = {'P', 'X'};
constexpr unsigned char kVersion = 1;
// Two magic bytes, one version byte and a two-byte row count: 2 + 1 + 2 = 5.
constexpr size_t kPacketHeadSize = 5;  // magic, version, row count
constexpr size_t kRowHeadSize = 2;     // row length

void SetError(char* error, const char* format, ...) __attribute__((format(printf, 2, 3)));

void SetError(char* error, const char* format, ...) {
  if (error == nullptr) return;
  va_list args;
  va_start(args, format);
  // Truncates to PLEXO_ERROR_TEXT_SIZE - 1 characters plus the NUL, the size the header promises
  // callers.
  vsnprintf(error, PLEXO_ERROR_TEXT_SIZE, format, args);
  va_end(args);
}

// Little-endian: the bytes {0x01, 0x02} give 0x0201 = 513.
uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Only the low 16 bits are kept. Callers pass a row count already bounded by 0xFFFF, or a row
// length of at most PLEXO_RECORD_SIZE.
void WriteU16(char* p, size_t value) {
  p[0] = static_cast<char>(value & 0xFF);
  p[1] = static_cast<char>((value >> 8) & 0xFF);
}

// Length of `bytes` without its trailing zero bytes.
size_t TrimmedLength(const char* bytes, size_t size) {
  while (size > 0 && bytes[size - 1] == '\0') --size;
  return size;
}

// Points into the caller's record or rows, and stays valid only while Encode runs.
struct RowSpan {
  const char* data;
  size_t size;
};

int Encode(const void* record, const char* rows, int row_count, char* out, int* length,
           char* error) {
  if (record == nullptr || out == nullptr || length == nullptr) {
    SetError(error, "encode: null argument");
    return 0;
  }
  // The count must fit the 16-bit field, and `rows` may be null only when the record is the sole
  // row.
  if (row_count < 1 || row_count > 0xFFFF || (row_count > 1 && rows == nullptr)) {
    SetError(error, "encode: bad row count %d", row_count);
    return 0;
  }
  std::vector<RowSpan> spans;
  spans.reserve(static_cast<size_t>(row_count));
  const char* first = static_cast<const char*>(record);
  spans.push_back({first, TrimmedLength(first, PLEXO_RECORD_SIZE)});
  for (int i = 1; i < row_count; ++i) {
    const char* row = rows + static_cast<size_t>(i - 1) * PLEXO_ROW_SIZE;
    spans.push_back({row, TrimmedLength(row, PLEXO_ROW_SIZE)});
  }
  // The total is known before `out` is touched, so an oversized packet fails with the buffer and
  // `*length` unchanged. A full record alone gives 5 + 2 + 4709 = 4716; adding a full row gives
  // 4716 + 2 + 4579 = 9297, which exceeds 8000 and is refused.
  size_t total = kPacketHeadSize;
  for (const RowSpan& span : spans) total += kRowHeadSize + span.size;
  if (total > PLEXO_MAX_PACKET) {
    SetError(error, "encode: packet of %zu bytes exceeds %d", total, PLEXO_MAX_PACKET);
    return 0;
  }
  std::memcpy(out, kMagic, sizeof kMagic);
  out[2] = static_cast<char>(kVersion);
  WriteU16(out + 3, spans.size());
  char* p = out + kPacketHeadSize;
  for (const RowSpan& span : spans) {
    WriteU16(p, span.size);
    std::memcpy(p + kRowHeadSize, span.data, span.size);
    p += kRowHeadSize + span.size;
  }
  *length = static_cast<int>(total);
  return 1;
}

// Checks the whole packet before anything is written, so a bad packet leaves
// the caller's buffers as they were; gives the number of rows.
bool Check(const unsigned char* packet, size_t length, int row_capacity, size_t* row_count,
           char* error) {
  if (length < kPacketHeadSize) {
    SetError(error, "decode: packet of %zu bytes is too short", length);
    return false;
  }
  if (std::memcmp(packet, kMagic, sizeof kMagic) != 0) {
    SetError(error, "decode: not a push packet");
    return false;
  }
  if (packet[2] != kVersion) {
    SetError(error, "decode: unknown packet version %u", packet[2]);
    return false;
  }
  size_t rows = ReadU16(packet + 3);
  if (rows == 0) {
    SetError(error, "decode: packet has no rows");
    return false;
  }
  // rows is at least 1 here, so rows - 1 cannot wrap. With capacity 200, a packet of 201 rows
  // passes and one of 202 fails with "room for 201".
  if (rows - 1 > static_cast<size_t>(row_capacity)) {
    SetError(error, "decode: packet has %zu rows, room for %d", rows, row_capacity + 1);
    return false;
  }
  size_t pos = kPacketHeadSize;
  for (size_t i = 0; i < rows; ++i) {
    // pos never exceeds length, since every step past a row head or body is checked first, so
    // length - pos cannot wrap.
    if (length - pos < kRowHeadSize) {
      SetError(error, "decode: packet cut short in row %zu", i + 1);
      return false;
    }
    size_t size = ReadU16(packet + pos);
    // Only row 1 may be record-sized; every later row is limited to PLEXO_ROW_SIZE.
    size_t limit = i == 0 ? PLEXO_RECORD_SIZE : PLEXO_ROW_SIZE;
    if (size > limit) {
      SetError(error, "decode: row %zu of %zu bytes exceeds %zu", i + 1, size, limit);
      return false;
    }
    pos += kRowHeadSize;
    if (length - pos < size) {
      SetError(error, "decode: packet cut short in row %zu", i + 1);
      return false;
    }
    pos += size;
  }
  // Bytes left after the declared last row make the packet invalid rather than being ignored.
  if (pos != length) {
    SetError(error, "decode: %zu bytes after the last row", length - pos);
    return false;
  }
  *row_count = rows;
  return true;
}

// Moves `reader` past its next row and gives that row's length.
bool Advance(PLEXO_ROW_READER* reader, size_t* size) {
  // A negative offset or an exhausted count means there is nothing to read.
  if (reader == nullptr || reader->next >= reader->count || reader->offset < 0) return false;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(reader->packet) + reader->offset;
  size_t length = ReadU16(at);
  size_t room = reader->next == 0 ? PLEXO_RECORD_SIZE : PLEXO_ROW_SIZE;
  // OpenBufRows checked this; a reader or packet changed since must not overrun.
  if (length > room ||
      reader->offset + kRowHeadSize + length > static_cast<size_t>(reader->length)) {
    return false;
  }
  // The offset moves past the two-byte length and the body, landing on the next row's head.
  reader->offset += static_cast<int>(kRowHeadSize + length);
  ++reader->next;
  *size = length;
  return true;
}

}  // namespace

extern "C" {

int EncodeBuf(const void* record, char* out, int* length, char* error) try {
  return Encode(record, nullptr, 1, out, length, error);
} catch (...) {
  return 0;
}

int EncodeBufWithArray(const void* record, const char* rows, int row_count, char* out, int* length,
                       char* error) try {
  return Encode(record, rows, row_count, out, length, error);
} catch (...) {
  return 0;
}

int DecodeBufWithArray(const char* packet, int length, void* record, char* rows, int* row_count,
                       char* error) try {
  return DecodeBufWithArrayEx(packet, length, record, rows, PLEXO_DEFAULT_ROW_CAPACITY, row_count,
                              error);
} catch (...) {
  return 0;
}

int DecodeBufWithArrayEx(const char* packet, int length, void* record, char* rows, int row_capacity,
                         int* row_count, char* error) try {
  if (record == nullptr || row_count == nullptr) {
    SetError(error, "decode: bad argument");
    return 0;
  }
  PLEXO_ROW_READER reader;
  if (!OpenBufRows(packet, length, row_capacity, &reader, error)) return 0;
  if (reader.count > 1 && rows == nullptr) {
    SetError(error, "decode: no room for further rows");
    return 0;
  }
  // The first row is always the record. Check guaranteed at least one row, so the return value
  // needs no test.
  NextBufRow(&reader, record);
  // Each further row lands PLEXO_ROW_SIZE bytes after the previous one. Check already bounded the
  // count by row_capacity, and the loop ends when NextBufRow returns 0.
  for (char* row = rows; NextBufRow(&reader, row) != 0; row += PLEXO_ROW_SIZE) {
  }
  *row_count = reader.count;
  return 1;
} catch (...) {
  return 0;
}

int OpenBufRows(const char* packet, int length, int row_capacity, PLEXO_ROW_READER* reader,
                char* error) try {
  // A negative length is refused before it is converted to size_t, where it would become huge.
  if (packet == nullptr || length < 0 || row_capacity < 0 || reader == nullptr) {
    SetError(error, "decode: bad argument");
    return 0;
  }
  size_t rows = 0;
  if (!Check(reinterpret_cast<const unsigned char*>(packet), static_cast<size_t>(length),
             row_capacity, &rows, error)) {
    return 0;
  }
  *reader = {packet, length, static_cast<int>(rows), 0, static_cast<int>(kPacketHeadSize)};
  return 1;
} catch (...) {
  return 0;
}

int NextBufRow(PLEXO_ROW_READER* reader, void* out) try {
  size_t size = 0;
  if (out == nullptr || !Advance(reader, &size)) return 0;
  // Advance has already moved offset past this row, so its body starts `size` bytes back.
  const char* at = reader->packet + reader->offset - size;
  // next is 1 right after the record was passed, so the record gets the larger room.
  size_t room = reader->next == 1 ? PLEXO_RECORD_SIZE : PLEXO_ROW_SIZE;
  char* row = static_cast<char*>(out);
  std::memcpy(row, at, size);
  // A row sent as "second" copies 6 bytes and zero-fills the other 4573 of the row.
  std::memset(row + size, 0, room - size);
  return 1;
} catch (...) {
  return 0;
}

int SkipBufRow(PLEXO_ROW_READER* reader) try {
  size_t size = 0;
  // Moves the same reader NextBufRow would, but writes nothing. A copy made earlier still points
  // at the skipped row.
  return Advance(reader, &size) ? 1 : 0;
} catch (...) {
  return 0;
}

}  // extern "C"
