#include "transport.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <boost/thread/locks.hpp>
#include <cstring>

#include "cipher/cipher.h"
#include "errors.h"
#include "platform/socket_error.h"
#include "settings.h"
#include "socket.h"
#include "time_out.h"

namespace vexa {
namespace {

bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

// LZO1X-1 work memory, shared by every compression; guarded by GlobalMutex().
lzo_voidp LzoWorkMemory() {
  static auto* memory =
      new lzo_align_t[(LZO1X_1_MEM_COMPRESS + sizeof(lzo_align_t) - 1) / sizeof(lzo_align_t)];
  return memory;
}

bool BodyIsEnciphered(const ConnectionRecord& record, int length) {
  return record.encryption_on != 0 && record.cipher_type != 0 && length != 0;
}

// Enciphers or deciphers a body in place with the connection key.
bool CipherBody(const ConnectionRecord& record, uint8_t* body, int length, bool encrypt) {
  cipher::KeyBufferContext context;
  uint8_t key[kKeyMaterialSize];
  std::memcpy(key, record.key_material, sizeof key);
  if (cipher::_cs_keybuff_set_cipher(&context, record.cipher_type, key) != 1) return false;
  return (encrypt ? cipher::_cs_keybuff_encrypt(&context, body, body, length)
                  : cipher::_cs_keybuff_decrypt(&context, body, body, length)) == 1;
}

// The mutex of a record, or no lock for a record that has none.
boost::unique_lock<boost::mutex> LockOf(const std::shared_ptr<boost::mutex>& mu) {
  return mu != nullptr ? boost::unique_lock<boost::mutex>(*mu) : boost::unique_lock<boost::mutex>();
}

// The send mutex of a record, taken only when free for SendWhenBusy::kSkip.
boost::unique_lock<boost::mutex> SendLockOf(const std::shared_ptr<boost::mutex>& mu,
                                            SendWhenBusy when_busy) {
  if (mu == nullptr) return boost::unique_lock<boost::mutex>();
  if (when_busy == SendWhenBusy::kSkip)
    return boost::unique_lock<boost::mutex>(*mu, boost::try_to_lock);
  return boost::unique_lock<boost::mutex>(*mu);
}

// The socket error number behind a failed or timed-out Receive.
int ReceiveError(const Socket& socket, int result) {
  return result == 0 ? platform::wsa::kTimedOut : socket.last_error();
}

// After an empty slice: whether the record is still the live connection it
// was. A record still being opened (id 0) is not in the table yet, so there
// is nothing to compare it with.
bool StillLive(ConnectionRecord& record) {
  if (record.id == 0) return record.disconnected == 0;
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  return RefreshRecord(&record);
}

// Both note the time in the table's record itself and refresh the caller's
// copy from it, as a refresh and a store would, with one copy.
void NoteSent(ConnectionRecord& record) {
  if (record.id <= 0 || !record.keepalive_active) return;
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  if (ConnectionRecord* live = LiveRecordLocked(record)) {
    live->last_send_time = Clock().CalendarSeconds();
    record = *live;
  }
}

void NoteReceived(ConnectionRecord& record) {
  if (record.id <= 0 || !record.keepalive_active) return;
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  if (ConnectionRecord* live = LiveRecordLocked(record)) {
    live->ping_outstanding = 0;
    live->last_receive_time = Clock().CalendarSeconds();
    record = *live;
  }
}

ReadAhead* ReadAheadOf(const ConnectionRecord& record) {
  return record.socket != nullptr ? &record.socket->read_ahead() : nullptr;
}

// What sets the two framings apart; the send and receive paths below are
// shared. Each names its buffer, its header size and body limit, and:
// - Enciphers: whether this frame's body goes out enciphered (when the
//   connection enciphers at all);
// - ToWire: turns the header into wire order;
// - ReadHeaderStart: reads the header's first bytes within `slice` (0 when
//   none came, below 0 on failure);
// - FinishHeader: reads the rest within the body wait and puts the header
//   into host order (0 and a code and text when that fails);
// - Handle: what a received frame with its body deciphered means here.
enum class Received { kDeliver, kSkip, kFailed };

struct LongFraming {
  using Buffer = Frame;
  static constexpr int kHeaderBytes = kHeaderSize;
  static constexpr int kMaxBodyBytes = kMaxBody;

  static bool Enciphers(const Frame&) { return true; }
  static void ToWire(Frame* frame) { CodeHeader(&frame->header, kEncode); }

  static int ReadHeaderStart(Socket& socket, ReadAhead* ahead, Frame* frame, int64_t slice) {
    return socket.ReceiveThrough(ahead, &frame->header, kHeaderSize, slice);
  }
  static int FinishHeader(Socket&, ReadAhead*, Frame* frame, int* code, char* text) {
    if (!CodeHeader(&frame->header, kDecode)) return Fail(code, text, Message::kCrcError);
    return 1;
  }

  static Received Handle(ConnectionRecord& record, Frame* frame, int* code, char* text) {
    if (frame->header.type == kServerPing) {
      std::memset(&frame->header, 0, sizeof frame->header);
      frame->header.type = kPingAnswer;
      frame->header.priority = 1;
      frame->header.dest[4] = record.peer_words[4];
      std::memcpy(frame->header.source, record.address_words, sizeof frame->header.source);
      return SendFrame(record, frame, code, text) ? Received::kSkip : Received::kFailed;
    }
    // A server's keepalive carries nothing for the reader; neither do the
    // version and keepalive-enable messages that a connecting library sends
    // after its handshake when this end accepted the connection itself.
    if (frame->header.type == kServerKeepalive || frame->header.type == kVersion ||
        frame->header.type == kKeepaliveEnable) {
      return Received::kSkip;
    }
    return Received::kDeliver;
  }
};

struct ShortFraming {
  using Buffer = ShortFrameBuffer;
  static constexpr int kHeaderBytes = kShortHeaderSize;
  static constexpr int kMaxBodyBytes = kMaxShortBody;

  // The version message (type 39) is always sent plain.
  static bool Enciphers(const ShortFrameBuffer& frame) { return frame.header.type != kVersion; }
  static void ToWire(ShortFrameBuffer* frame) { ShortHeaderByteOrder(&frame->header); }

  static int ReadHeaderStart(Socket& socket, ReadAhead* ahead, ShortFrameBuffer* frame,
                             int64_t slice) {
    return socket.ReceiveThrough(ahead, &frame->header.length, 2, slice);
  }
  static int FinishHeader(Socket& socket, ReadAhead* ahead, ShortFrameBuffer* frame, int* code,
                          char* text) {
    int type = socket.ReceiveThrough(ahead, &frame->header.type, 2, Timings().body_wait_ms);
    if (type <= 0) {
      return Fail(code, text, Message::kCommunicationError, ReceiveError(socket, type));
    }
    ShortHeaderByteOrder(&frame->header);
    return 1;
  }

  static Received Handle(ConnectionRecord&, ShortFrameBuffer* frame, int*, char*) {
    return frame->header.type == kServerKeepalive ? Received::kSkip : Received::kDeliver;
  }
};

template <class Framing>
int SendFramed(ConnectionRecord& record, typename Framing::Buffer* frame, int* code, char* text,
               SendWhenBusy when_busy) {
  if (record.disconnected) return Fail(code, text, Message::kServerDisconnected);
  const int length = frame->header.length;
  if (length < 0) return Fail(code, text, Message::kPacketTooSmall);
  if (length > Framing::kMaxBodyBytes) return Fail(code, text, Message::kPacketTooLarge);
  if (Framing::Enciphers(*frame) && BodyIsEnciphered(record, length) &&
      !CipherBody(record, frame->body, length, true)) {
    return Fail(code, text, Message::kCommunicationError, 0);
  }
  Framing::ToWire(frame);
  {
    auto lock = SendLockOf(record.send_mutex, when_busy);
    if (record.send_mutex && !lock.owns_lock()) return kSendSkippedBusy;
    Socket socket;
    socket.Attach(record.fd());
    if (socket.SendAll(frame, Framing::kHeaderBytes + length) < 0) {
      return Fail(code, text, Message::kCommunicationError, socket.last_error());
    }
  }
  NoteSent(record);
  return 1;
}

enum class Step { kGotFrame, kEmptySlice };

template <class Framing>
int ReceiveFramed(ConnectionRecord& record, typename Framing::Buffer* frame, int* code, char* text,
                  int64_t timeout_ms) {
  if (record.disconnected) return Fail(code, text, Message::kServerDisconnected);
  // Any negative time-out but "no limit" times out at once, as 0 does. The
  // time-out counts from here: a ping answered or a keepalive skipped leaves
  // the next wait only what is left of it.
  TimeOut time_out(timeout_ms < 0 && timeout_ms != kNoTimeLimit ? 0 : timeout_ms);
  for (;;) {
    if (time_out.UsedUp()) return Fail(code, text, Message::kWaitDataTimeout);
    Step step = Step::kGotFrame;
    {
      auto lock = LockOf(record.receive_mutex);
      Socket socket;
      socket.Attach(record.fd());
      ReadAhead* ahead = ReadAheadOf(record);
      const int64_t wait_ms = time_out.NextWaitMs();
      int got = Framing::ReadHeaderStart(socket, ahead, frame, wait_ms);
      if (got == 0) {
        time_out.CountEmptyWait(wait_ms);
        if (time_out.UsedUp()) return Fail(code, text, Message::kWaitDataTimeout);
        if (!StillLive(record)) return Fail(code, text, Message::kServerDisconnected);
        step = Step::kEmptySlice;
      } else if (got < 0) {
        return Fail(code, text, Message::kCommunicationError, socket.last_error());
      } else {
        if (!Framing::FinishHeader(socket, ahead, frame, code, text)) return 0;
        int length = frame->header.length;
        if (length < 0 || length > Framing::kMaxBodyBytes) {
          return Fail(code, text, Message::kServerDisconnected);
        }
        if (length > 0) {
          int body = socket.ReceiveThrough(ahead, frame->body, length, Timings().body_wait_ms);
          if (body <= 0) {
            return Fail(code, text, Message::kCommunicationError, ReceiveError(socket, body));
          }
        }
      }
    }
    if (step == Step::kEmptySlice) continue;

    const int length = frame->header.length;
    if (BodyIsEnciphered(record, length) && !CipherBody(record, frame->body, length, false)) {
      return Fail(code, text, Message::kCommunicationError, 0);
    }
    NoteReceived(record);
    switch (Framing::Handle(record, frame, code, text)) {
      case Received::kDeliver:
        return 1;
      case Received::kFailed:
        return 0;
      case Received::kSkip:
        break;
    }
  }
}

}  // namespace

int SendFrame(ConnectionRecord& record, Frame* frame, int* code, char* text,
              SendWhenBusy when_busy) {
  return SendFramed<LongFraming>(record, frame, code, text, when_busy);
}

int ReceiveFrame(ConnectionRecord& record, Frame* frame, int* code, char* text,
                 int64_t timeout_ms) {
  return ReceiveFramed<LongFraming>(record, frame, code, text, timeout_ms);
}

int SendShortFrame(ConnectionRecord& record, ShortFrameBuffer* frame, int* code, char* text,
                   SendWhenBusy when_busy) {
  return SendFramed<ShortFraming>(record, frame, code, text, when_busy);
}

int ReceiveShortFrame(ConnectionRecord& record, ShortFrameBuffer* frame, int* code, char* text,
                      int64_t timeout_ms) {
  return ReceiveFramed<ShortFraming>(record, frame, code, text, timeout_ms);
}

int DecipherBody(const ConnectionRecord& record, uint8_t* body, int length) {
  if (record.cipher_type == 0 || length <= 0) return 1;
  return CipherBody(record, body, length, false) ? 1 : 0;
}

int CompressBody(uint8_t* out, int* out_length, const uint8_t* in, int in_length) {
  if (!LzoReady() || out == nullptr || out_length == nullptr || in_length < 0) return 0;
  std::memset(out, 0, static_cast<size_t>(std::min(in_length, *out_length)));
  // LZO1X-1 writes at most in + in/16 + 67 bytes; refuse a buffer that may be
  // too small rather than overrun it.
  const int worst = in_length + in_length / 16 + 64 + 3;
  if (worst > kCompressBufferSize) return 0;
  lzo_uint length = 0;
  if (lzo1x_1_compress(in, static_cast<lzo_uint>(in_length), out, &length, LzoWorkMemory()) !=
      LZO_E_OK) {
    return 0;
  }
  *out_length = static_cast<int>(length);
  return 1;
}

int DecompressBody(uint8_t* out, int* out_length, const uint8_t* in, int in_length) {
  if (!LzoReady() || out == nullptr || out_length == nullptr || *out_length < 0 || in_length < 0) {
    return 0;
  }
  std::memset(out, 0, static_cast<size_t>(*out_length));
  lzo_uint length = static_cast<lzo_uint>(*out_length);
  if (lzo1x_decompress_safe(in, static_cast<lzo_uint>(in_length), out, &length, nullptr) !=
      LZO_E_OK) {
    return 0;
  }
  *out_length = static_cast<int>(length);
  return 1;
}

bool WantsCompression(int compress, const ConnectionRecord& record) {
  if (compress == kCompressNever) return false;
  if (compress == kCompressTry) return true;
  return record.compression_default != 0;
}

namespace {

// Compresses `body` of `*length` bytes in place when that makes it smaller.
bool CompressInPlace(uint8_t* body, int* length, int capacity) {
  uint8_t packed[kCompressBufferSize];
  int packed_length = capacity;
  bool ok;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ok = CompressBody(packed, &packed_length, body, *length);
  }
  // The scratch copy may hold a body's secrets (queue passwords travel
  // compressed); it is wiped before the stack frame is given back.
  const int used = std::clamp(packed_length, 0, static_cast<int>(sizeof packed));
  const bool smaller = ok && packed_length < *length && packed_length <= capacity;
  if (smaller) {
    std::memcpy(body, packed, static_cast<size_t>(packed_length));
    *length = packed_length;
  }
  explicit_bzero(packed, static_cast<size_t>(used));
  return smaller;
}

}  // namespace

bool CompressFrameBody(Frame* frame, int compress, const ConnectionRecord& record) {
  frame->header.compressed = 0;
  int length = frame->header.length;
  if (!WantsCompression(compress, record) || length <= 0 || length > kMaxBody) return false;
  if (!CompressInPlace(frame->body, &length, kMaxBody)) return false;
  frame->header.length = length;
  frame->header.compressed = 1;
  return true;
}

bool CompressShortFrameBody(ShortFrameBuffer* frame, int compress, const ConnectionRecord& record) {
  frame->header.type = 0;
  int length = frame->header.length;
  if (!WantsCompression(compress, record) || length <= 0 || length > kMaxShortBody) return false;
  if (!CompressInPlace(frame->body, &length, kMaxShortBody)) return false;
  frame->header.length = static_cast<uint16_t>(length);
  frame->header.type = 1;
  return true;
}

int DecompressToCaller(const uint8_t* body, int length, void* out, int capacity, int* out_length,
                       int* code, char* text) {
  int produced = capacity;
  bool ok;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ok = out != nullptr && DecompressBody(static_cast<uint8_t*>(out), &produced, body, length);
  }
  if (!ok) return Fail(code, text, Message::kReceiveBufferTooSmall);
  if (out_length != nullptr) *out_length = produced;
  return 1;
}

}  // namespace vexa
