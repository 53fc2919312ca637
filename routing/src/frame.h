// Wire layouts of the routing protocol: the 76-byte long-frame header with its
// CRC-16, the 4-byte short-frame header, the address block applications pass
// around, and the message types.
//
// Every number on the wire is little-endian. Headers are kept in memory as
// plain structs; `CodeHeader` turns one into wire order (adding the CRC) and
// back. The CRC field holds the CRC-16 high byte first at offset 4, then two
// zero bytes, and all four bytes take part in the check.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa {

inline constexpr int kHeaderSize = 76;
inline constexpr int kMaxFrameSize = 8192;
inline constexpr int kMaxBody = kMaxFrameSize - kHeaderSize;  // 8116
inline constexpr int kShortHeaderSize = 4;
inline constexpr int kMaxShortBody = kMaxFrameSize - kShortHeaderSize;  // 8188

struct PacketHeader {
  uint8_t reserved;
  uint8_t compressed;  // 1: the body is LZO1X-compressed
  uint16_t type;       // MessageType
  uint32_t crc;        // CRC-16 (see CodeHeader); 0 in a decoded header
  uint32_t reserved2;
  int32_t priority;
  int32_t length;  // body length, 0 to kMaxBody
  int32_t func_no;
  uint32_t dest[5];    // destination words 1 to 5; dest[0] is DestNo of posted data
  uint32_t source[5];  // source words 1 to 5: the sender's connection address
  int32_t hook;
  int32_t sequence;
  int32_t reply_wanted;
};
static_assert(sizeof(PacketHeader) == kHeaderSize);
static_assert(offsetof(PacketHeader, priority) == 12 && offsetof(PacketHeader, dest) == 24 &&
              offsetof(PacketHeader, source) == 44 && offsetof(PacketHeader, hook) == 64 &&
              offsetof(PacketHeader, reply_wanted) == 72);

struct ShortFrame {
  uint16_t length;  // body length, 0 to kMaxShortBody
  uint16_t type;    // data: compressed flag; control: 34, 35, 36, 39 (38 skipped)
};
static_assert(sizeof(ShortFrame) == kShortHeaderSize);

// A long frame as the transport handles it: header and body in one 8192-byte
// buffer, so header and body go out in one send.
struct Frame {
  PacketHeader header;
  uint8_t body[kMaxBody];
};
static_assert(sizeof(Frame) == kMaxFrameSize);

struct ShortFrameBuffer {
  ShortFrame header;
  uint8_t body[kMaxShortBody];
};
static_assert(sizeof(ShortFrameBuffer) == kMaxFrameSize);

// The address block of a message: word 0 the handle id, words 1 to 5 the
// other end's address words, word 6 the priority. The extended form adds the
// message's FuncNo as word 7.
struct RouteAddress {
  int32_t words[7];
};
struct RouteAddressExt {
  int32_t words[8];
};

enum MessageType : uint16_t {
  kHello = 1,
  kKeyExchange = 2,
  kRegisterFunction = 5,
  kUnregisterFunction = 6,
  kData = 10,
  kPostedData = 11,
  kAttachServer = 12,
  kErrorReply = 13,
  kAttachReply = 14,
  kQueryRequest = 15,
  kQueryRow = 16,
  kQueryEnd = 17,
  kServerPing = 18,
  kPingAnswer = 19,
  kOkReply = 20,
  kRegisterSlot = 24,
  kLinkSlot = 25,
  kSlotLinkRequest = 26,
  kSlotRequest = 27,
  kSlotRefused = 28,
  kCloseConnect = 29,
  kPostToAll = 31,
  kCheckConnect = 33,
  kKeepaliveEnable = 34,
  kKeepalive = 35,
  kKeepaliveAnswerWanted = 36,
  kBusy = 37,
  kServerKeepalive = 38,
  kVersion = 39,
  kBusyExt = 40,
  kCertificationData = 41,
  kCertificationFailed = 42,
  kCertificationOk = 43,
};

// Converts one field of n bytes between host and wire order in place:
// reverses it on a big-endian host, leaves it alone on a little-endian one.
// n outside 1 to 100 is ignored.
void ReverseField(void* data, int n);

// Applies ReverseField to the type and to the eighteen 4-byte fields from
// offset 4 to offset 72.
void HeaderByteOrder(PacketHeader* header);

// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR)
// with its two bytes exchanged: "123456789" gives 0xC331.
uint16_t Crc16(const void* data, size_t length);

inline constexpr int kEncode = 1;
inline constexpr int kDecode = 0;

// direction kEncode: converts `header` to wire order and stores its CRC;
// returns 1. Any other direction: checks the CRC of a header as received,
// converts it to host order with a zero CRC field, and returns 1 when the CRC
// was right, 0 when not.
int CodeHeader(PacketHeader* header, int direction);

// Short-frame header between host and wire order (in place, either way).
void ShortHeaderByteOrder(ShortFrame* header);

}  // namespace vexa
