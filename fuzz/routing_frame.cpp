// The routing library's receive path over bytes a server sent: header and its
// CRC, the body length, the connection cipher, server pings and keepalives,
// and the decompression a reader asks for. Input: one control byte (bit 0-1
// cipher type, bit 2 short frames), 30 bytes of connection key, then the
// bytes as they come in on the connection.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "errors.h"
#include "settings.h"
#include "state.h"
#include "transport.h"

namespace {

constexpr size_t kPrefix = 1 + vexa::kKeyMaterialSize;
// The socket pair holds at least this much without a reader.
constexpr size_t kMaxWire = 60000;
// Every byte is there before the first read and the sending end is shut: a
// receive never waits, this only bounds a fault that would make it.
constexpr int64_t kWait = 1000;

void ReadAll(vexa::ConnectionRecord& record, bool short_frames) {
  int code = 0;
  char text[vexa::kTextSize];
  static uint8_t plain[vexa::kMaxShortBody];
  for (int frames = 0; frames < 64; ++frames) {
    int produced = 0;
    if (short_frames) {
      auto frame = std::make_unique<vexa::ShortFrameBuffer>();
      if (!vexa::ReceiveShortFrame(record, frame.get(), &code, text, kWait)) return;
      if (frame->header.type == 1) {
        vexa::DecompressToCaller(frame->body, frame->header.length, plain, sizeof plain, &produced,
                                 &code, text);
      }
    } else {
      auto frame = std::make_unique<vexa::Frame>();
      if (!vexa::ReceiveFrame(record, frame.get(), &code, text, kWait)) return;
      if (frame->header.compressed) {
        vexa::DecompressToCaller(frame->body, frame->header.length, plain, vexa::kMaxBody,
                                 &produced, &code, text);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kPrefix || size - kPrefix > kMaxWire) return 0;
  static const bool ready = [] {
    vexa::Timing& t = vexa::Timings();
    t.wait_slice_ms = 1000;
    t.body_wait_ms = 0;
    t.reply_wait_ms = 0;
    return true;
  }();
  (void)ready;
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
  const int buffer = 1 << 20;
  ::setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  ::setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  const uint8_t* wire = data + kPrefix;
  size_t left = size - kPrefix;
  while (left > 0) {
    const ssize_t n = ::send(fds[1], wire, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) break;
    wire += n;
    left -= static_cast<size_t>(n);
  }
  ::shutdown(fds[1], SHUT_WR);

  vexa::ConnectionRecord record;  // id 0: a connection still being opened
  record.socket = std::make_shared<vexa::SocketHandle>(fds[0]);
  record.framing = (data[0] & 4) ? vexa::kFramingShort : vexa::kFramingLong;
  record.cipher_type = data[0] & 3;
  record.encryption_on = 1;
  std::memcpy(record.key_material, data + 1, vexa::kKeyMaterialSize);
  ReadAll(record, (data[0] & 4) != 0);
  ::close(fds[1]);
  return 0;
}
