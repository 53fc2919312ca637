/*
 * A scripted router peer for client tests: an accept thread gives each incoming TCP connection a
 * RouterConnection and a thread that runs it. That thread can play a handshake that ends in a key
 * exchange and turns on encryption, then reads frames (76-byte headers, or 4-byte short headers
 * once switched), records them for tests to wait on, and lets a responder taken under the router's
 * lock answer each one. Tests can send from their own threads, schedule sends, hold a connection
 * between frames, or splice two connections into a raw byte pipe.
 */
#include "testing/fake_router.h"

#include <arpa/inet.h>
#include <lzo/lzo1x.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "cipher/cipher.h"

namespace testing_support {
namespace {

// One step for the socket receive time-out, the accept poll and the hold wait: the longest a
// thread goes before it sees the stop flag.
constexpr int kPollStepMs = 20;

// Wire numbers of the handshake, as this fake speaks them.
constexpr uint16_t kKeyExchange = 2;
constexpr uint16_t kErrorReply = 13;
constexpr uint16_t kLinkRequest = 26;
constexpr uint16_t kCertificationFailed = 42;
constexpr uint16_t kCertificationOk = 43;
constexpr int32_t kFlagCertification = 2;  // key-exchange flags bit 1
// The hello's body: the public key's length word, the key (up to 256 bytes).
constexpr size_t kHelloSize = 264;
constexpr size_t kHelloKeyOffset = 4;
constexpr int kPublicKeyArea = 256;
// The key-exchange body.
constexpr size_t kKeyExchangeSize = 276;
constexpr size_t kEncipheredLengthOffset = 0;
constexpr size_t kCipherTypeOffset = 4;
constexpr size_t kEncipheredKeyOffset = 8;
constexpr size_t kFlagsOffset = 264;
constexpr size_t kCompressionOffset = 268;
constexpr size_t kPingIntervalOffset = 272;
// The connection key: a 30-byte area; 12 key bytes for cipher type 0, 24 for
// type 3, 16 for the others.
constexpr size_t kKeyArea = 30;
constexpr int kType0KeyLength = 12;
constexpr int kType3KeyLength = 24;
constexpr int kKeyLength = 16;
// A certification refusal: code word and text.
constexpr size_t kRefusalSize = 304;
constexpr size_t kRefusalTextMax = 299;

// Little-endian; out must already hold offset + 4 bytes.
void PutWord(std::string& out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetWord(std::string_view in, size_t offset) {
  uint32_t value = 0;
  // Bytes past the end of in count as zero, so a 2-byte view yields a 16-bit value.
  for (int i = 0; i < 4 && offset + i < in.size(); ++i) {
    value |= static_cast<uint32_t>(static_cast<uint8_t>(in[offset + i])) << (8 * i);
  }
  return value;
}

bool LzoReady() {
  static const bool ready = lzo_init() == LZO_E_OK;
  return ready;
}

std::optional<std::string> Decompress(std::string_view in) {
  if (!LzoReady()) return std::nullopt;
  // A body that unpacks to more than 65536 bytes fails and yields nullopt.
  std::string out(65536, '\0');
  lzo_uint length = out.size();
  if (lzo1x_decompress_safe(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                            reinterpret_cast<unsigned char*>(out.data()), &length,
                            nullptr) != LZO_E_OK) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

std::optional<std::string> Compress(std::string_view in) {
  if (!LzoReady()) return std::nullopt;
  // Leaves room for LZO1X's worst case, in which incompressible input grows by about a sixteenth
  // plus a constant.
  std::string out(in.size() + in.size() / 16 + 67, '\0');
  std::vector<unsigned char> work(LZO1X_1_MEM_COMPRESS);
  lzo_uint length = 0;
  if (lzo1x_1_compress(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                       reinterpret_cast<unsigned char*>(out.data()), &length,
                       work.data()) != LZO_E_OK) {
    return std::nullopt;
  }
  out.resize(length);
  return out;
}

bool IsShortControl(uint16_t type) { return type >= 34 && type <= 39; }

}  // namespace

int32_t RouterFrame::Word(size_t offset) const {
  return static_cast<int32_t>(GetWord(body, offset));
}

RouterConnection::RouterConnection(int fd, SessionScript script)
    : fd_(fd), script_(std::move(script)), short_frames_(script_.short_frames) {
  // The 20 ms receive time-out makes each blocking recv return often enough for the reader to see
  // the stop flag; TCP_NODELAY sends small frames at once.
  timeval step{0, kPollStepMs * 1000};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &step, sizeof step);
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Cancels and joins every pending SendAt thread before the descriptor is closed, so none of them
// sends on a closed or reused number.
RouterConnection::~RouterConnection() {
  {
    std::lock_guard<std::mutex> lock(timed_mu_);
    timed_cancelled_ = true;
  }
  timed_changed_.notify_all();
  for (std::thread& t : timed_) t.join();
  if (fd_ >= 0) {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
  }
}

std::string RouterConnection::session_key() const {
  std::lock_guard<std::mutex> lock(mu_);
  return key_;
}

// Works on the copy in place: the body comes back unchanged before the key exchange has turned
// encryption on, for cipher type 0, and when it is empty. Each call builds a fresh key context, so
// no cipher state carries from one frame to the next.
std::string RouterConnection::Cipher(std::string body, bool encrypt) const {
  // A test thread may send while the connection's own thread switches the
  // cipher on: take the key and type under the lock they are set under.
  std::string key;
  int32_t cipher_type = 0;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!encrypting_) return body;
    key = key_;
    cipher_type = script_.cipher_type;
  }
  if (cipher_type == 0 || body.empty()) return body;
  cipher::KeyBufferContext context;
  cipher::_cs_keybuff_set_cipher(&context, cipher_type,
                                 reinterpret_cast<const unsigned char*>(key.data()));
  auto* bytes = reinterpret_cast<unsigned char*>(body.data());
  const int n = static_cast<int>(body.size());
  if (encrypt) {
    cipher::_cs_keybuff_encrypt(&context, bytes, bytes, n);
  } else {
    cipher::_cs_keybuff_decrypt(&context, bytes, bytes, n);
  }
  return body;
}

void RouterConnection::SendRaw(std::string_view bytes) {
  // send_mu_ keeps frames sent from different threads from interleaving on the wire; MSG_NOSIGNAL
  // turns a vanished peer into an error instead of SIGPIPE.
  std::lock_guard<std::mutex> lock(send_mu_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the client went away; the test sees it elsewhere
    done += static_cast<size_t>(n);
  }
}

void RouterConnection::Send(RawHeader header, std::string_view body, bool compress) {
  std::string payload(body);
  header.compressed = 0;
  // The compressed form is kept only when it is strictly shorter, and the header flag records
  // which form went out; compression comes before encryption, the reverse of the order in
  // ReadFrame.
  if (compress) {
    auto packed = Compress(payload);
    if (packed && packed->size() < payload.size()) {
      payload = *packed;
      header.compressed = 1;
    }
  }
  payload = Cipher(std::move(payload), true);
  header.length.reset();
  SendRaw(PackHeader(header, payload.size()) + payload);
}

void RouterConnection::SendShort(uint16_t type, std::string_view body) {
  std::string payload = Cipher(std::string(body), true);
  // Short header: a 16-bit little-endian length, then a 16-bit type, so a 300-byte payload of type
  // 35 starts 2C 01 23 00. Short bodies are not compressed here.
  std::string wire(4, '\0');
  wire[0] = static_cast<char>(payload.size() & 0xFF);
  wire[1] = static_cast<char>((payload.size() >> 8) & 0xFF);
  wire[2] = static_cast<char>(type & 0xFF);
  wire[3] = static_cast<char>(type >> 8);
  SendRaw(wire + payload);
}

void RouterConnection::SendAt(std::chrono::steady_clock::time_point when,
                              std::function<void(RouterConnection&)> send) {
  std::lock_guard<std::mutex> lock(timed_mu_);
  // Each scheduled send gets its own thread, which sleeps until when; the destructor's
  // cancellation wakes it, and it then returns without sending.
  timed_.emplace_back([this, when, send = std::move(send)] {
    {
      std::unique_lock<std::mutex> wait(timed_mu_);
      if (timed_changed_.wait_until(wait, when, [this] { return timed_cancelled_; })) return;
    }
    send(*this);
  });
}

void RouterConnection::Close() {
  // Shuts the socket down without closing it, so the reader and any splice see end of file while
  // the number stays reserved; taking send_mu_ waits until any frame being sent has finished.
  std::lock_guard<std::mutex> lock(send_mu_);
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

std::vector<RouterFrame> RouterConnection::Frames() const {
  std::lock_guard<std::mutex> lock(mu_);
  return frames_;
}

std::optional<RouterFrame> RouterConnection::WaitFrame(
    const std::function<bool(const RouterFrame&)>& match, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  std::optional<RouterFrame> found;
  // Returns the first recorded frame that matches, waiting up to timeout_ms for one; a closed
  // connection ends the wait early, and nullopt means no match arrived.
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] {
    for (const RouterFrame& frame : frames_) {
      if (match(frame)) {
        found = frame;
        return true;
      }
    }
    return closed_;
  });
  if (!found) {
    for (const RouterFrame& frame : frames_) {
      if (match(frame)) return frame;
    }
  }
  return found;
}

std::optional<RouterFrame> RouterConnection::WaitType(uint16_t type, int timeout_ms) const {
  return WaitFrame([type](const RouterFrame& f) { return f.type() == type; }, timeout_ms);
}

std::vector<RouterFrame> RouterConnection::WaitCount(
    const std::function<bool(const RouterFrame&)>& match, size_t count, int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  std::vector<RouterFrame> found;
  auto collect = [&] {
    found.clear();
    for (const RouterFrame& frame : frames_) {
      if (match(frame)) found.push_back(frame);
    }
    return found.size() >= count || closed_;
  };
  // Gives back every match so far, which may be fewer than count after a time-out or close; the
  // final collect refreshes the list after a time-out.
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), collect);
  collect();
  return found;
}

bool RouterConnection::WaitClosed(int timeout_ms) const {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), [this] { return closed_; });
}

void RouterConnection::Record(const RouterFrame& frame) {
  std::lock_guard<std::mutex> lock(mu_);
  frames_.push_back(frame);
  changed_.notify_all();
}

bool RouterConnection::ReadExact(char* out, size_t n, const std::atomic<bool>& stop) {
  size_t got = 0;
  while (got < n) {
    // in_ and in_used_ keep bytes received beyond the end of one frame, for the next read and for
    // Splice.
    if (in_used_ < in_.size()) {
      size_t take = std::min(n - got, in_.size() - in_used_);
      std::memcpy(out + got, in_.data() + in_used_, take);
      in_used_ += take;
      got += take;
      continue;
    }
    if (stop.load()) return false;
    // One blocking receive of whatever is there; the socket's receive
    // time-out brings the thread back now and then to see the stop flag.
    in_.resize(16384);
    in_used_ = 0;
    ssize_t r = ::recv(fd_, in_.data(), in_.size(), 0);
    if (r > 0) {
      in_.resize(static_cast<size_t>(r));
      continue;
    }
    in_.clear();
    // End of file and hard errors return false; time-outs and interrupts loop back to check stop.
    if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
  }
  return true;
}

std::optional<RouterFrame> RouterConnection::ReadFrame(bool short_frame,
                                                       const std::atomic<bool>& stop) {
  RouterFrame frame;
  frame.is_short = short_frame;
  size_t length;
  if (short_frame) {
    char wire[4];
    if (!ReadExact(wire, 4, stop)) return std::nullopt;
    length = GetWord(std::string_view(wire, 2), 0) & 0xFFFF;
    frame.short_type = static_cast<uint16_t>(GetWord(std::string_view(wire + 2, 2), 0));
  } else {
    std::string wire(76, '\0');
    if (!ReadExact(wire.data(), wire.size(), stop)) return std::nullopt;
    // A bad CRC is only noted in crc_ok; the frame is still read and handled.
    frame.crc_ok = UnpackHeader(wire, &frame.header);
    int32_t declared = frame.header.length.value_or(0);
    // A declared length outside 0 to 8116 makes the frame unreadable, which ends the connection's
    // loop.
    if (declared < 0 || declared > 8116) return std::nullopt;
    length = static_cast<size_t>(declared);
  }
  frame.wire_body.assign(length, '\0');
  if (length > 0 && !ReadExact(frame.wire_body.data(), length, stop)) return std::nullopt;
  // The version goes plain on short-frame connections.
  bool plain = short_frame && frame.short_type == 39;
  frame.body = plain ? frame.wire_body : Cipher(frame.wire_body, false);
  // Short frames of type 0 and of the control types 34 to 39 are taken as uncompressed; a body
  // that fails to unpack keeps its deciphered bytes.
  bool packed = short_frame ? (frame.short_type != 0 && !IsShortControl(frame.short_type))
                            : frame.header.compressed != 0;
  if (packed) {
    if (auto unpacked = Decompress(frame.body)) frame.body = *unpacked;
  }
  return frame;
}

bool RouterConnection::Handshake(const std::atomic<bool>& stop) {
  auto hello = ReadFrame(false, stop);
  if (!hello) return false;
  // With accept_links, a link request skips the handshake and is kept in first_frame_, so that Run
  // handles it as its first ordinary frame.
  if (script_.accept_links && hello->type() == kLinkRequest) {
    first_frame_ = *hello;
    return true;
  }
  Record(*hello);
  // kDone means the scripted answer ends the handshake and Run goes on to read frames; kFailed
  // ends the connection.
  switch (AnswerHello()) {
    case HelloStep::kFailed:
      return false;
    case HelloStep::kDone:
      return true;
    case HelloStep::kKeyExchange:
      break;
  }
  if (!SendKeyExchange(*hello)) return false;
  // Certification is answered only when the scripted flags ask for it.
  if ((script_.flags & kFlagCertification) == 0) return true;
  return AnswerCertification(stop);
}

RouterConnection::HelloStep RouterConnection::AnswerHello() {
  RawHeader header;
  header.priority = 1;
  switch (script_.hello_answer) {
    case HelloAnswer::kClose:
      Close();
      return HelloStep::kFailed;
    case HelloAnswer::kSilence:
      return HelloStep::kDone;
    case HelloAnswer::kOtherType:
      header.type = script_.other_type;
      Send(header, std::string(4, '\0'));
      return HelloStep::kDone;
    // The error reply's body is the code word, then the scripted text, then a zero byte.
    case HelloAnswer::kErrorReply: {
      std::string body(4, '\0');
      PutWord(body, 0, static_cast<uint32_t>(script_.error_code));
      header.type = kErrorReply;
      Send(header, body + script_.error_text + std::string(1, '\0'));
      return HelloStep::kDone;
    }
    case HelloAnswer::kKeyExchange:
      break;
  }
  return HelloStep::kKeyExchange;
}

bool RouterConnection::SendKeyExchange(const RouterFrame& hello) {
  const int32_t type = script_.cipher_type;
  std::string area(kKeyArea, '\0');
  // Cipher type 0 uses the scripted key's first 12 bytes; other types get random bytes, 24 for
  // type 3 and 16 otherwise, in the zeroed 30-byte area.
  const int key_length = type == 0 ? kType0KeyLength : (type == 3 ? kType3KeyLength : kKeyLength);
  if (type == 0) {
    area.replace(0, kType0KeyLength, script_.type0_key.substr(0, kType0KeyLength));
  } else {
    cipher::_cs_gen_key(reinterpret_cast<unsigned char*>(area.data()), key_length);
  }
  // The hello: the public key's length word, then the key.
  const std::string& hello_body = hello.body;
  const int public_length = static_cast<int>(GetWord(hello_body, 0));
  // The client's public key is taken only from a hello of at least 264 bytes whose length word is
  // 1 to 256; otherwise there is no key, m is -1 and the handshake fails.
  cipher::KeyHandle* client_key =
      hello_body.size() >= kHelloSize && public_length > 0 && public_length <= kPublicKeyArea
          ? cipher::_cs_get_pubkey(
                reinterpret_cast<const unsigned char*>(hello_body.data()) + kHelloKeyOffset,
                public_length)
          : nullptr;
  unsigned char enciphered[kPublicKeyArea] = {};
  const int m = client_key == nullptr
                    ? -1
                    : cipher::_cs_public_encrypt(
                          key_length, reinterpret_cast<const unsigned char*>(area.data()),
                          enciphered, client_key);
  cipher::_cs_close_keyhandle(client_key);
  if (m <= 0) return false;
  // garble_key flips the last enciphered byte, so the enciphered key no longer matches the one
  // kept here.
  if (script_.garble_key) enciphered[m - 1] ^= 0xFF;

  std::string body(kKeyExchangeSize, '\0');
  // key_length_field, when set, replaces the true enciphered length in the body; body_length
  // truncates or zero-pads the finished body.
  PutWord(body, kEncipheredLengthOffset,
          static_cast<uint32_t>(script_.key_length_field.value_or(m)));
  PutWord(body, kCipherTypeOffset, static_cast<uint32_t>(type));
  std::memcpy(body.data() + kEncipheredKeyOffset, enciphered, kPublicKeyArea);
  PutWord(body, kFlagsOffset, static_cast<uint32_t>(script_.flags));
  PutWord(body, kCompressionOffset, static_cast<uint32_t>(script_.compression_default));
  PutWord(body, kPingIntervalOffset, static_cast<uint32_t>(script_.ping_interval));
  if (script_.body_length) body.resize(static_cast<size_t>(*script_.body_length));
  RawHeader header;
  header.priority = 1;
  header.type = kKeyExchange;
  std::memcpy(header.source, script_.address, sizeof header.source);
  Send(header, body);
  // The key and encrypting_ are set only after the key exchange has gone out, so that frame itself
  // is sent in clear and every later frame in both directions is ciphered.
  std::lock_guard<std::mutex> lock(mu_);
  key_ = area;
  encrypting_ = true;
  return true;
}

bool RouterConnection::AnswerCertification(const std::atomic<bool>& stop) {
  // The certification data is deciphered with the new key and is recorded before the verdict is
  // sent.
  auto data = ReadFrame(false, stop);
  if (!data) return false;
  Record(*data);
  RawHeader verdict;
  verdict.priority = 1;
  switch (script_.verdict) {
    case Verdict::kSilence:
      break;
    case Verdict::kOk:
      verdict.type = kCertificationOk;
      Send(verdict, script_.verdict_body);
      break;
    case Verdict::kFail:
    case Verdict::kErrorReply: {
      // The refusal: its code word, then its text (at most 299 bytes).
      std::string reply(kRefusalSize, '\0');
      PutWord(reply, 0, static_cast<uint32_t>(script_.verdict_code));
      // The text fills at most 299 bytes from offset 4, so the last byte stays zero: a 500-byte
      // body is cut to fill bytes 4 to 302.
      reply.replace(4, std::min<size_t>(script_.verdict_body.size(), kRefusalTextMax),
                    script_.verdict_body, 0, kRefusalTextMax);
      verdict.type = script_.verdict == Verdict::kFail ? kCertificationFailed : kErrorReply;
      Send(verdict, reply);
      break;
    }
  }
  return true;
}

void RouterConnection::Run(const std::atomic<bool>& stop,
                           const std::function<Responder()>& responder) {
  bool go_on = !script_.handshake || Handshake(stop);
  while (go_on) {
    std::optional<RouterFrame> frame;
    if (first_frame_) {
      frame.swap(first_frame_);
    } else {
      // short_frames_ is read again at each frame, so a switch to short frames applies from the
      // next read.
      frame = ReadFrame(short_frames_, stop);
    }
    if (!frame) break;
    if (script_.record) Record(*frame);
    // The responder is fetched afresh for each frame, so SetResponder applies to the next frame of
    // connections that are already running.
    if (Responder respond = responder()) respond(*this, *frame);
    // After each frame Run may pause for Hold, and once SpliceTo has set a peer it stops reading
    // frames and forwards raw bytes.
    if (!WaitWhileHeld(stop)) break;
    std::shared_ptr<RouterConnection> peer;
    {
      std::lock_guard<std::mutex> lock(mu_);
      peer = splice_;
    }
    if (peer) {
      Splice(stop);
      break;
    }
  }
  {
    // Setting closed_ and notifying is what lets WaitFrame, WaitCount and WaitClosed return before
    // their time-outs.
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    changed_.notify_all();
  }
}

// From then on Run reads short frames, and frames in both directions are ciphered with key under
// cipher_type.
void RouterConnection::SwitchToShortFrames(std::string key, int32_t cipher_type) {
  std::lock_guard<std::mutex> lock(mu_);
  key_ = std::move(key);
  script_.cipher_type = cipher_type;
  encrypting_ = true;
  short_frames_ = true;
}

void RouterConnection::SpliceTo(std::shared_ptr<RouterConnection> peer) {
  std::lock_guard<std::mutex> lock(mu_);
  splice_ = std::move(peer);
  held_ = false;
  changed_.notify_all();
}

// Run pauses after handling its next frame, until Release, SpliceTo or the stop flag.
void RouterConnection::Hold() {
  std::lock_guard<std::mutex> lock(mu_);
  held_ = true;
}

void RouterConnection::Release() {
  std::lock_guard<std::mutex> lock(mu_);
  held_ = false;
  changed_.notify_all();
}

bool RouterConnection::WaitWhileHeld(const std::atomic<bool>& stop) {
  std::unique_lock<std::mutex> lock(mu_);
  while (held_) {
    if (stop.load()) return false;
    // Wakes at least every 20 ms to check stop, so a held connection cannot stall the router's
    // shutdown.
    changed_.wait_for(lock, std::chrono::milliseconds(kPollStepMs));
  }
  return true;
}

void RouterConnection::Splice(const std::atomic<bool>& stop) {
  std::shared_ptr<RouterConnection> peer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    peer = splice_;
  }
  // Bytes already received but not yet framed go to the peer first, so nothing that was read ahead
  // is lost.
  if (in_used_ < in_.size()) peer->SendRaw(std::string_view(in_).substr(in_used_));
  in_.clear();
  in_used_ = 0;
  char buffer[16384];
  while (!stop.load()) {
    ssize_t r = ::recv(fd_, buffer, sizeof buffer, 0);
    if (r > 0) {
      peer->SendRaw(std::string_view(buffer, static_cast<size_t>(r)));
      continue;
    }
    if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
  }
  // One end gone: the other end sees its link close.
  peer->Close();
  std::lock_guard<std::mutex> lock(mu_);
  splice_.reset();  // the two ends held each other
}

FakeRouter::FakeRouter(SessionScript script) : script_(std::move(script)) {
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// The acceptor is joined first, so no thread is added once threads_ has been taken; the connection
// threads are joined outside mu_ because each of them takes it to fetch the responder.
FakeRouter::~FakeRouter() {
  stop_ = true;
  acceptor_.join();
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mu_);
    threads.swap(threads_);
  }
  for (std::thread& t : threads) t.join();
}

// Used for connections accepted from then on, unless a queued script is waiting.
void FakeRouter::SetScript(const SessionScript& script) {
  std::lock_guard<std::mutex> lock(mu_);
  script_ = script;
}

void FakeRouter::QueueScript(const SessionScript& script) {
  std::lock_guard<std::mutex> lock(mu_);
  queued_.push_back(script);
}

void FakeRouter::SetResponder(Responder responder) {
  std::lock_guard<std::mutex> lock(mu_);
  responder_ = std::move(responder);
}

std::shared_ptr<RouterConnection> FakeRouter::WaitConnection(size_t index, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  // index is a position in connections_, which DropEndedConnections compacts, so indices shift
  // after it runs; a timeout of 0 only looks.
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return connections_.size() > index; });
  return connections_.size() > index ? connections_[index] : nullptr;
}

size_t FakeRouter::connection_count() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connections_.size();
}

size_t FakeRouter::DropEndedConnections() {
  std::vector<std::thread> ended;
  size_t left;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // threads_[i] runs connections_[i].
    size_t kept = 0;
    // Compacts both vectors in step and keeps their order; WaitClosed(0) only checks whether Run
    // has finished.
    for (size_t i = 0; i < connections_.size(); ++i) {
      if (connections_[i]->WaitClosed(0)) {
        ended.push_back(std::move(threads_[i]));
      } else {
        if (kept != i) {
          connections_[kept] = std::move(connections_[i]);
          threads_[kept] = std::move(threads_[i]);
        }
        ++kept;
      }
    }
    connections_.resize(kept);
    threads_.resize(kept);
    left = kept;
  }
  // Their threads end without the router's mutex: join them outside it.
  for (std::thread& t : ended) t.join();
  return left;
}

void FakeRouter::AcceptLoop() {
  while (!stop_.load()) {
    int fd = listener_.Accept(kPollStepMs);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(mu_);
    // Each queued script serves one connection, in accept order; the script is copied into the
    // connection, so later SetScript calls leave running connections alone.
    SessionScript script = script_;
    if (!queued_.empty()) {
      script = queued_.front();
      queued_.pop_front();
    }
    auto connection = std::make_shared<RouterConnection>(fd, script);
    connections_.push_back(connection);
    // The descriptor stays open (shut down) until the router goes, so a test
    // holding the connection never touches a number reused by another.
    threads_.emplace_back([this, connection] {
      connection->Run(stop_, [this] {
        std::lock_guard<std::mutex> lock(mu_);
        return responder_;
      });
      // Shutting down after Run ends lets the client see end of file even when Run stopped on an
      // unreadable frame or on the stop flag.
      connection->Close();
    });
    changed_.notify_all();
  }
}

FakeRouter::Responder FakeRouter::AckReplyWanted() {
  return [](RouterConnection& connection, const RouterFrame& frame) {
    // Answers a type 10 or 11 frame that asks for a reply with a type 20 frame to its sender, at
    // the same priority.
    if ((frame.type() == 10 || frame.type() == 11) && frame.header.reply_wanted != 0) {
      RawHeader ack;
      ack.type = 20;
      ack.priority = frame.header.priority;
      std::memcpy(ack.dest, frame.header.source, sizeof ack.dest);
      connection.Send(ack);
    }
  };
}

FakeRouter::Responder FakeRouter::Echo() {
  return [](RouterConnection& connection, const RouterFrame& frame) {
    // Sends the deciphered, unpacked body of each long type 10 or 11 frame back as type 10, with
    // source and destination swapped, asking for compression as frame.compressed() says; short
    // frames get no answer.
    if (frame.is_short || (frame.type() != 10 && frame.type() != 11)) return;
    RawHeader back;
    back.type = 10;
    back.priority = frame.header.priority;
    std::memcpy(back.dest, frame.header.source, sizeof back.dest);
    std::memcpy(back.source, frame.header.dest, sizeof back.source);
    connection.Send(back, frame.body, frame.compressed());
  };
}

}  // namespace testing_support
