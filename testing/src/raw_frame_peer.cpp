/*
 * Builds, sends and parses router frames over one loopback TCP connection. A long frame is a
 * 76-byte little-endian header followed by the body; the header carries an XMODEM CRC-16 of
 * itself, stored high byte first in bytes 4 and 5. A short frame is a 2-byte length and a 2-byte
 * type, both little-endian, followed by the body. RawFramePeer accepts connections from listener_
 * into conn_fd_ and keeps only the latest one. Its receive methods return nullopt on time-out, end
 * of stream or error.
 */
#include "testing/raw_frame_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace testing_support {
namespace {

void PutLe(std::string& out, size_t offset, uint64_t value, int width) {
  // The caller sizes out; width bytes starting at offset are overwritten, lowest byte first.
  for (int i = 0; i < width; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetLe(std::string_view in, size_t offset, int width) {
  uint32_t value = 0;
  for (int i = 0; i < width; ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(in[offset + i])) << (8 * i);
  }
  return value;
}

bool WaitFor(int fd, short events, int timeout_ms) {
  pollfd entry{fd, events, 0};
  int rc;
  do {
    rc = ::poll(&entry, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  // An interrupted poll starts over with the full time-out. True means an event is ready.
  return rc > 0;
}

}  // namespace

uint16_t XmodemCrc(std::string_view bytes) {
  // The CRC of each byte value shifted into the top of a zero register,
  // worked out bit by bit once; a byte of input then costs one look-up.
  static const std::array<uint16_t, 256> kTable = [] {
    std::array<uint16_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
      auto crc = static_cast<uint16_t>(value << 8);
      for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021)
                             : static_cast<uint16_t>(crc << 1);
      }
      table[static_cast<size_t>(value)] = crc;
    }
    return table;
  }();
  uint16_t crc = 0;
  for (char c : bytes) {
    const auto top = static_cast<uint8_t>((crc >> 8) ^ static_cast<uint8_t>(c));
    // The top byte of the register combined with the next input byte picks the table entry. With
    // polynomial 0x1021 and a zero start, "123456789" gives 0x31C3.
    crc = static_cast<uint16_t>((crc << 8) ^ kTable[top]);
  }
  return crc;
}

// The layout is: 0 reserved, 1 compressed, 2 type, 4 CRC, 6 to 11 zero, 12 priority, 16 length, 20
// func_no, 24 five dest words, 44 five source words, 64 hook, 68 sequence and 72 reply_wanted.
std::string PackHeader(const RawHeader& h, size_t body_size) {
  std::string wire(76, '\0');
  wire[0] = static_cast<char>(h.reserved);
  wire[1] = static_cast<char>(h.compressed);
  PutLe(wire, 2, h.type, 2);
  PutLe(wire, 12, static_cast<uint32_t>(h.priority), 4);
  // An unset length takes the body size. A set length is sent as given, even if it disagrees with
  // the body.
  PutLe(wire, 16, static_cast<uint32_t>(h.length.value_or(static_cast<int32_t>(body_size))), 4);
  PutLe(wire, 20, static_cast<uint32_t>(h.func_no), 4);
  for (int i = 0; i < 5; ++i) {
    PutLe(wire, 24 + 4 * i, h.dest[i], 4);
    PutLe(wire, 44 + 4 * i, h.source[i], 4);
  }
  PutLe(wire, 64, static_cast<uint32_t>(h.hook), 4);
  PutLe(wire, 68, static_cast<uint32_t>(h.sequence), 4);
  PutLe(wire, 72, static_cast<uint32_t>(h.reply_wanted), 4);
  // The CRC covers the header while its own bytes are still zero.
  uint16_t crc = XmodemCrc(wire);
  wire[4] = static_cast<char>(crc >> 8);
  wire[5] = static_cast<char>(crc & 0xFF);
  return wire;
}

bool UnpackHeader(std::string_view wire, RawHeader* out) {
  if (wire.size() != 76) return false;
  std::string zeroed(wire);
  // The check recomputes the CRC with its bytes zeroed, as they were when it was made; bytes 6 and
  // 7 must also arrive as zero.
  zeroed[4] = zeroed[5] = zeroed[6] = zeroed[7] = '\0';
  uint16_t crc = XmodemCrc(zeroed);
  bool ok = static_cast<uint8_t>(wire[4]) == (crc >> 8) &&
            static_cast<uint8_t>(wire[5]) == (crc & 0xFF) && wire[6] == 0 && wire[7] == 0;
  RawHeader h;
  h.reserved = static_cast<uint8_t>(wire[0]);
  h.compressed = static_cast<uint8_t>(wire[1]);
  h.type = static_cast<uint16_t>(GetLe(wire, 2, 2));
  h.priority = static_cast<int32_t>(GetLe(wire, 12, 4));
  h.length = static_cast<int32_t>(GetLe(wire, 16, 4));
  h.func_no = static_cast<int32_t>(GetLe(wire, 20, 4));
  for (int i = 0; i < 5; ++i) {
    h.dest[i] = GetLe(wire, 24 + 4 * i, 4);
    h.source[i] = GetLe(wire, 44 + 4 * i, 4);
  }
  h.hook = static_cast<int32_t>(GetLe(wire, 64, 4));
  h.sequence = static_cast<int32_t>(GetLe(wire, 68, 4));
  h.reply_wanted = static_cast<int32_t>(GetLe(wire, 72, 4));
  // Fields are decoded and stored even when the check fails, so a caller can inspect a bad header.
  // Only a wrong size leaves out untouched.
  if (out != nullptr) *out = h;
  return ok;
}

RawFramePeer::RawFramePeer() = default;

RawFramePeer::~RawFramePeer() { CloseConnection(); }

// Connects a socket to port() and accepts it. The caller owns the returned client end, and
// conn_fd_ holds the server end.
int RawFramePeer::ConnectClient() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port()));
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("raw frame peer: cannot connect");
  }
  if (!Accept()) throw std::runtime_error("raw frame peer: no connection to accept");
  return fd;
}

bool RawFramePeer::Accept(int timeout_ms) {
  const int fd = listener_.Accept(timeout_ms);
  if (fd < 0) return false;
  // The old connection is closed only after a new one has been accepted.
  CloseConnection();
  conn_fd_ = fd;
  return true;
}

void RawFramePeer::SendRaw(std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(conn_fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("raw frame peer: send failed");
    done += static_cast<size_t>(n);
  }
}

void RawFramePeer::SendLong(const RawHeader& header, std::string_view body) {
  SendRaw(PackHeader(header, body.size()) + std::string(body));
}

void RawFramePeer::SendShort(uint16_t length, uint16_t type, std::string_view body) {
  // The length is sent as given rather than taken from body, so it may disagree with the bytes
  // that follow.
  std::string wire(4, '\0');
  PutLe(wire, 0, length, 2);
  PutLe(wire, 2, type, 2);
  SendRaw(wire + std::string(body));
}

std::optional<std::string> RawFramePeer::ReceiveExact(size_t n, int timeout_ms) {
  std::string out(n, '\0');
  size_t got = 0;
  // Each wait gets the whole time-out, so a slow trickle of bytes can take longer than timeout_ms.
  // Any shortfall discards the partial bytes.
  while (got < n) {
    if (!WaitFor(conn_fd_, POLLIN, timeout_ms)) return std::nullopt;
    ssize_t r = ::recv(conn_fd_, out.data() + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    got += static_cast<size_t>(r);
  }
  return out;
}

std::optional<RawLongFrame> RawFramePeer::ReceiveLong(int timeout_ms) {
  auto wire = ReceiveExact(76, timeout_ms);
  if (!wire) return std::nullopt;
  RawLongFrame frame;
  frame.wire_header = *wire;
  // The body is read even when the header check fails; crc_ok records the result of the check.
  frame.crc_ok = UnpackHeader(*wire, &frame.header);
  int32_t length = frame.header.length.value_or(0);
  // A zero or negative length means the frame has no body.
  if (length > 0) {
    auto body = ReceiveExact(static_cast<size_t>(length), timeout_ms);
    if (!body) return std::nullopt;
    frame.body = *body;
  }
  return frame;
}

std::optional<RawShortFrame> RawFramePeer::ReceiveShort(int timeout_ms) {
  auto wire = ReceiveExact(4, timeout_ms);
  if (!wire) return std::nullopt;
  RawShortFrame frame;
  frame.length = static_cast<uint16_t>(GetLe(*wire, 0, 2));
  frame.type = static_cast<uint16_t>(GetLe(*wire, 2, 2));
  if (frame.length > 0) {
    auto body = ReceiveExact(frame.length, timeout_ms);
    if (!body) return std::nullopt;
    frame.body = *body;
  }
  return frame;
}

// This is also true when the peer has closed, since end of stream reads as ready.
bool RawFramePeer::HasData(int timeout_ms) { return WaitFor(conn_fd_, POLLIN, timeout_ms); }

void RawFramePeer::CloseConnection() {
  // Leaves conn_fd_ at -1, so a second call does nothing.
  if (conn_fd_ >= 0) ::close(conn_fd_);
  conn_fd_ = -1;
}

}  // namespace testing_support
