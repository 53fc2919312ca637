// Push records and packets for the receiver's tests: sparse records (so a
// packet of many rows stays small) with the fields the processor reads.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plexo.h"
#include "qnProcPush.h"

namespace recvpush_test {

struct Record {
  PushPack pack{};

  // A PM record that wants a reply when `reply` is set; batch 1, appid 7.
  explicit Record(uint32_t push_id, bool reply = false) {
    std::memcpy(pack.bytes + PUSHPACK_PM_MARKER, reply ? "PM1" : "PM0", 3);
    Type(1).Batch(1).Appid(7).PushId(push_id).Date("500");
  }
  Record& Type(uint32_t v) { return Set(PUSHPACK_REQUEST_TYPE, v); }
  Record& PushId(uint32_t v) { return Set(PUSHPACK_PUSH_ID, v); }
  Record& Appid(int32_t v) { return Set(PUSHPACK_APPID, static_cast<uint32_t>(v)); }
  Record& Batch(int32_t v) { return Set(PUSHPACK_BATCH, static_cast<uint32_t>(v)); }
  Record& Date(const char* text) {
    std::memset(pack.bytes + PUSHPACK_PUSH_DATE, 0, PUSHPACK_PUSH_DATE_SIZE);
    std::memcpy(pack.bytes + PUSHPACK_PUSH_DATE, text, std::strlen(text));
    return *this;
  }
  // A mark in the row body, to tell records apart.
  Record& Body(const std::string& text) {
    std::memcpy(pack.bytes + PUSHPACK_HEAD_SIZE, text.data(), text.size());
    return *this;
  }
  Record& Set(int offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) pack.bytes[offset + i] = static_cast<unsigned char>(v >> (8 * i));
    return *this;
  }
};

inline uint32_t PushIdOf(const PushPack& pack) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(pack.bytes[PUSHPACK_PUSH_ID + i]) << (8 * i);
  return v;
}

inline std::string BodyOf(const PushPack& pack) {
  return std::string(reinterpret_cast<const char*>(pack.bytes + PUSHPACK_HEAD_SIZE));
}

// One packet of `record` followed by further rows whose bodies hold `rows`.
inline std::string Packet(const Record& record, const std::vector<std::string>& rows = {}) {
  std::vector<char> row_bytes(rows.size() * PUSHPACK_ROW_SIZE, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    std::memcpy(row_bytes.data() + i * PUSHPACK_ROW_SIZE, rows[i].data(), rows[i].size());
  }
  char out[PLEXO_MAX_PACKET];
  int length = 0;
  char error[PLEXO_ERROR_TEXT_SIZE];
  if (!EncodeBufWithArray(&record.pack, row_bytes.data(), static_cast<int>(rows.size()) + 1, out,
                          &length, error)) {
    return std::string();
  }
  return std::string(out, static_cast<size_t>(length));
}

}  // namespace recvpush_test
