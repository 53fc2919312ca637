// A routing peer that speaks raw bytes on loopback. It packs and unpacks the
// 76-byte long header and the 4-byte short header by hand, with its own
// bitwise CRC-16, so a fault in the library's codec cannot hide on both sides
// of a test. Single-threaded: a test writes what the peer "says" before the
// library reads, and reads what the library wrote afterwards.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "testing/loopback_listener.h"

namespace testing_support {

// The numbers of a long-frame header, in host order.
struct RawHeader {
  uint8_t reserved = 0;
  uint8_t compressed = 0;
  uint16_t type = 0;
  int32_t priority = 0;
  std::optional<int32_t> length;  // unset: the body's size
  int32_t func_no = 0;
  uint32_t dest[5] = {};
  uint32_t source[5] = {};
  int32_t hook = 0;
  int32_t sequence = 0;
  int32_t reply_wanted = 0;
};

// CRC-16/XMODEM, bit by bit (not the library's table).
uint16_t XmodemCrc(std::string_view bytes);

// The 76 wire bytes of `header` (little-endian numbers, CRC high byte first at
// offset 4) for a body of `body_size` bytes.
std::string PackHeader(const RawHeader& header, size_t body_size = 0);

// Reads 76 wire bytes; returns whether the CRC is right.
bool UnpackHeader(std::string_view wire, RawHeader* out);

struct RawLongFrame {
  RawHeader header;
  std::string wire_header;  // the 76 bytes as received
  std::string body;
  bool crc_ok = false;
};

struct RawShortFrame {
  uint16_t length = 0;
  uint16_t type = 0;
  std::string body;
};

class RawFramePeer {
 public:
  RawFramePeer();  // listens on 127.0.0.1, port chosen by the system
  ~RawFramePeer();
  RawFramePeer(const RawFramePeer&) = delete;
  RawFramePeer& operator=(const RawFramePeer&) = delete;

  int port() const { return listener_.port(); }

  // Connects a client socket to the peer, accepts it, and hands the client end
  // to the caller (who closes it).
  int ConnectClient();
  // Accepts a connection the library made; false after `timeout_ms`.
  bool Accept(int timeout_ms = 2000);

  void SendRaw(std::string_view bytes);
  void SendLong(const RawHeader& header, std::string_view body = {});
  void SendShort(uint16_t length, uint16_t type, std::string_view body = {});

  // Exactly n bytes, or std::nullopt on time-out or close.
  std::optional<std::string> ReceiveExact(size_t n, int timeout_ms = 2000);
  std::optional<RawLongFrame> ReceiveLong(int timeout_ms = 2000);
  std::optional<RawShortFrame> ReceiveShort(int timeout_ms = 2000);
  // Whether bytes are waiting within `timeout_ms`.
  bool HasData(int timeout_ms = 0);

  // Closes the accepted connection (the listener stays).
  void CloseConnection();

 private:
  LoopbackListener listener_{"raw frame peer", 8};
  int conn_fd_ = -1;
};

}  // namespace testing_support
