/*
 * Reads and writes record fields byte by byte in little-endian order, parses the date field with
 * atol's rules but bounded, tells a record's kind from its marker bytes and builds replies as
 * edited copies.
 */
#include "procpush/push_pack.h"

#include <climits>
#include <cstring>

namespace procpush {

uint32_t ReadU32(const PushPack& record, int offset) {
  const unsigned char* p = record.bytes + offset;
  // Little-endian on any host: bytes 01 02 00 00 give 513.
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

int32_t ReadI32(const PushPack& record, int offset) {
  uint32_t raw = ReadU32(record, offset);
  int32_t value;
  // The same bits as signed: bytes FF FF FF FF give -1.
  std::memcpy(&value, &raw, sizeof value);
  return value;
}

void WriteU32(PushPack& record, int offset, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    record.bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

std::string_view Bytes(const PushPack& record, int offset, int size) {
  return {reinterpret_cast<const char*>(record.bytes + offset), static_cast<size_t>(size)};
}

int32_t ParsePushDate(std::string_view field) {
  size_t i = 0;
  // The blanks of isspace in the C locale: space, and tab through carriage return.
  auto is_blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < field.size() && is_blank(field[i])) ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '+' || field[i] == '-')) negative = field[i++] == '-';
  int64_t value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
    value = value * 10 + (field[i] - '0');
    // Beyond 2147483648 the result saturates for either sign, so stopping keeps 28 digits from
    // overflowing; 2147483648 itself is kept because, negated, it is INT32_MIN.
    if (value > int64_t{INT32_MAX} + 1) break;  // saturated either way
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

PushKind KindOf(const PushPack& record) {
  std::string_view pm = Bytes(record, PUSHPACK_PM_MARKER, 3);
  if (pm == "PM0" || pm == "PM1") return PushKind::kPm;
  if (Bytes(record, PUSHPACK_INFO_MARKER, 8) == "PUSHINFO") return PushKind::kPushInfo;
  return PushKind::kNone;
}

bool WantsReply(const PushPack& record, PushKind kind) {
  switch (kind) {
    case PushKind::kPm:
      return record.bytes[PUSHPACK_PM_REPLY_FLAG] == '1';
    case PushKind::kPushInfo:
      return record.bytes[PUSHPACK_INFO_REPLY_FLAG] == '1';
    case PushKind::kNone:
      break;
  }
  return false;
}

void BuildReply(const PushPack& record, PushPack* reply) {
  // reply must be non-null; Process checks this before calling.
  std::memcpy(reply->bytes, record.bytes, PUSHPACK_SIZE);
  std::memset(reply->bytes + PUSHPACK_REPLY_CLEAR_A, 0, 4);
  std::memset(reply->bytes + PUSHPACK_REPLY_CLEAR_B, 0, 32);
}

}  // namespace procpush
