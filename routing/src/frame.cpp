/*
 * Does the byte-order and checksum work for the frame headers: a table-driven CRC-16, in-place
 * field reversal that only acts on big-endian hosts, and header coding that orders the swaps
 * around the CRC. The CRC folds four bytes per step using three tables derived from the base
 * table. On encode the header is first put in wire order and the CRC is taken over those wire
 * bytes. On decode the CRC is checked over the bytes as received, and only then is the header
 * swapped back.
 */
#include "frame.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "vexalib.h"

namespace vexa {
namespace {

// Entry i is the register after shifting byte i through eight steps of polynomial 0x1021, most
// significant bit first. Every table is built at compile time.
constexpr std::array<uint16_t, 256> MakeCrcTable() {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    uint16_t crc = static_cast<uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<uint16_t>(crc << 1);
    }
    table[i] = crc;
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable = MakeCrcTable();

// The table of a byte followed by `zeros` zero bytes; the CRC is linear, so
// four bytes fold into the register with four independent lookups.
constexpr std::array<uint16_t, 256> MakeShiftedTable(const std::array<uint16_t, 256>& before) {
  std::array<uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const uint16_t v = before[i];
    // Each entry is pushed through one more zero byte: shift left by eight and fold the byte that
    // falls out back through kCrcTable.
    table[i] = static_cast<uint16_t>((v << 8) ^ kCrcTable[v >> 8]);
  }
  return table;
}

constexpr std::array<uint16_t, 256> kCrcTable1 = MakeShiftedTable(kCrcTable);
constexpr std::array<uint16_t, 256> kCrcTable2 = MakeShiftedTable(kCrcTable1);
constexpr std::array<uint16_t, 256> kCrcTable3 = MakeShiftedTable(kCrcTable2);

// 0 unknown, 1 little-endian host, 2 big-endian host. Found once, on the first
// conversion, by asking whether network order changes the value 1.
std::atomic<int> host_order{0};

bool HostIsBigEndian() {
  // Relaxed ordering is enough here: threads racing on the first call each compute and store the
  // same value.
  int order = host_order.load(std::memory_order_relaxed);
  if (order == 0) {
    // htonl leaves 1 unchanged only when the host is already in network (big-endian) order.
    order = htonl(1u) == 1u ? 2 : 1;
    host_order.store(order, std::memory_order_relaxed);
  }
  return order == 2;
}

}  // namespace

void ReverseField(void* data, int n) {
  if (data == nullptr || n < 1 || n > 100) return;
  if (!HostIsBigEndian()) return;
  auto* bytes = static_cast<uint8_t*>(data);
  std::reverse(bytes, bytes + n);
}

void HeaderByteOrder(PacketHeader* header) {
  ReverseField(&header->type, 2);
  auto* bytes = reinterpret_cast<uint8_t*>(header);
  // The offsets 4, 8, ..., 72 give 18 fields, from crc through reply_wanted. The single bytes at
  // offsets 0 and 1 need no swap.
  for (int offset = 4; offset <= 72; offset += 4) ReverseField(bytes + offset, 4);
}

uint16_t Crc16(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  uint16_t crc = 0;
  size_t i = 0;
  // Each pass folds bytes i to i+3. The register's two bytes are XORed into the first two bytes,
  // while the last two bytes are looked up on their own. Example: 9 bytes take two four-byte
  // passes and one single-byte step.
  for (; i + 4 <= length; i += 4) {
    crc = static_cast<uint16_t>(kCrcTable3[(crc >> 8) ^ bytes[i]] ^
                                kCrcTable2[(crc & 0xFF) ^ bytes[i + 1]] ^
                                kCrcTable1[bytes[i + 2]] ^ kCrcTable[bytes[i + 3]]);
  }
  for (; i < length; ++i) {
    crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
  }
  return static_cast<uint16_t>((crc >> 8) | (crc << 8));
}

int CodeHeader(PacketHeader* header, int direction) {
  if (direction == kEncode) {
    HeaderByteOrder(header);
    // The field is zeroed before the CRC is taken so all 76 bytes are covered with a known value
    // there. The 16-bit result leaves the top two bytes of the field zero.
    header->crc = 0;
    header->crc = Crc16(header, kHeaderSize);
    ReverseField(&header->crc, 4);
    return 1;
  }
  // The CRC is computed over the header still in wire order, with the field zeroed as the sender
  // had it. The field stays 0 after decoding.
  uint32_t saved = header->crc;
  ReverseField(&saved, 4);
  header->crc = 0;
  uint32_t computed = Crc16(header, kHeaderSize);
  HeaderByteOrder(header);
  return saved == computed ? 1 : 0;
}

void ShortHeaderByteOrder(ShortFrame* header) {
  ReverseField(&header->length, 2);
  ReverseField(&header->type, 2);
}

}  // namespace vexa

// The empty catch keeps any exception from crossing the exported C interface.
VEXA_API void VexaReverse(void* data, int n) try { vexa::ReverseField(data, n); } catch (...) {
}
