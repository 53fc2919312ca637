// A scripted routing server on loopback for tests of the routing library and
// the layers above it. Each accepted connection runs on its own thread:
//   1. the handshake its script asks for (hello, then a key exchange or a
//      misbehaving answer, then the certification verdict when the key
//      exchange asked for certification);
//   2. a loop that records every frame and hands it to the responder.
// The router keeps each session's key, so it deciphers what it records and
// enciphers what it sends; compressed bodies are recorded decompressed. Its
// frame codec is the raw peer's (its own CRC), not the library's.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/loopback_listener.h"
#include "testing/raw_frame_peer.h"

namespace testing_support {

// One frame as the router saw it.
struct RouterFrame {
  bool is_short = false;
  RawHeader header;         // long frames: the header numbers
  uint16_t short_type = 0;  // short frames: the type word
  std::string body;         // deciphered, and decompressed when flagged
  std::string wire_body;    // the body bytes as they came
  bool crc_ok = true;

  uint16_t type() const { return is_short ? short_type : header.type; }
  bool compressed() const { return is_short ? short_type == 1 : header.compressed != 0; }
  int32_t Word(size_t offset) const;  // a little-endian 32-bit word of the body
};

enum class HelloAnswer {
  kKeyExchange,  // answer with type 2 (the usual case)
  kErrorReply,   // answer with type 13: error_code and error_text
  kOtherType,    // answer with other_type and a 4-byte body
  kSilence,      // say nothing (the connection stays open)
  kClose,        // close the connection
};

enum class Verdict { kOk, kFail, kErrorReply, kSilence };

// What one connection does before its frame loop.
struct SessionScript {
  bool handshake = true;      // false: no hello expected (links opened without one)
  bool short_frames = false;  // short framing after the handshake
  bool record = true;         // keep frames after the handshake (benchmarks turn it off)
  bool accept_links = false;  // a first frame of type 26 instead of a hello skips the handshake
  HelloAnswer hello_answer = HelloAnswer::kKeyExchange;
  uint16_t other_type = 5;
  int32_t error_code = 0;
  std::string error_text;  // GBK bytes

  // Key exchange.
  int32_t cipher_type = 0;
  int32_t flags = 0;  // bit 0 keepalive required, bit 1 certification required
  int32_t compression_default = 0;
  int32_t ping_interval = 0;
  uint32_t address[5] = {11, 12, 13, 14, 15};  // the client's connection address
  std::string type0_key = "brudelfompix";
  std::optional<int32_t> key_length_field;  // a lying enciphered-key length
  bool garble_key = false;                  // damage the enciphered key
  std::optional<int32_t> body_length;       // a short key-exchange body

  // Certification verdict, when flags ask for certification: 43 with
  // verdict_body, 42 with verdict_code and verdict_body as text, or 13.
  Verdict verdict = Verdict::kOk;
  int32_t verdict_code = 0;
  std::string verdict_body;
};

class RouterConnection : public std::enable_shared_from_this<RouterConnection> {
 public:
  RouterConnection(int fd, SessionScript script);
  ~RouterConnection();
  RouterConnection(const RouterConnection&) = delete;
  RouterConnection& operator=(const RouterConnection&) = delete;

  // Sends a long frame; the body is compressed first when asked (and smaller)
  // and enciphered with the session key once the session has one.
  void Send(RawHeader header, std::string_view body = {}, bool compress = false);
  // Sends a short frame of `type` (enciphered like long bodies).
  void SendShort(uint16_t type, std::string_view body = {});
  void SendRaw(std::string_view bytes);
  // Runs `send` (a Send or SendShort on this connection) at `when`, on a
  // thread of its own that waits for that moment, so a frame comes in the
  // middle of a client's wait while the test waits in the client. Dropped
  // when the connection goes first.
  void SendAt(std::chrono::steady_clock::time_point when,
              std::function<void(RouterConnection&)> send);
  // Drops the connection.
  void Close();

  std::vector<RouterFrame> Frames() const;
  // The first recorded frame (waiting up to timeout_ms) that `match` accepts.
  std::optional<RouterFrame> WaitFrame(const std::function<bool(const RouterFrame&)>& match,
                                       int timeout_ms = 2000) const;
  std::optional<RouterFrame> WaitType(uint16_t type, int timeout_ms = 2000) const;
  // Every recorded frame that `match` accepts, once there are at least `count`
  // of them or timeout_ms has passed.
  std::vector<RouterFrame> WaitCount(const std::function<bool(const RouterFrame&)>& match,
                                     size_t count, int timeout_ms = 2000) const;
  // Whether the client closed the connection (or it was dropped).
  bool WaitClosed(int timeout_ms = 2000) const;

  // From the next frame on, reads short frames enciphered with `key` (30
  // bytes) and `cipher_type`; what is sent from then on uses them too.
  void SwitchToShortFrames(std::string key, int32_t cipher_type);
  // After the current frame: stop reading frames and pass every byte on to
  // `peer` unchanged (bytes already read ahead go first).
  void SpliceTo(std::shared_ptr<RouterConnection> peer);
  // After the current frame: read nothing more until SpliceTo or Release
  // (bytes wait in the socket meanwhile).
  void Hold();
  void Release();

  const SessionScript& script() const { return script_; }
  // The session's 30-byte key area and cipher type (after the key exchange).
  std::string session_key() const;
  int32_t cipher_type() const { return script_.cipher_type; }

  // The connection's thread body; FakeRouter runs it.
  using Responder = std::function<void(RouterConnection&, const RouterFrame&)>;
  void Run(const std::atomic<bool>& stop, const std::function<Responder()>& responder);

 private:
  bool ReadExact(char* out, size_t n, const std::atomic<bool>& stop);
  std::optional<RouterFrame> ReadFrame(bool short_frame, const std::atomic<bool>& stop);
  void Record(const RouterFrame& frame);
  // The handshake's three steps: the answer to the hello, the key exchange
  // (when the script asks for one), the certification verdict (when its flags
  // ask for certification).
  bool Handshake(const std::atomic<bool>& stop);
  enum class HelloStep { kKeyExchange, kDone, kFailed };
  HelloStep AnswerHello();
  bool SendKeyExchange(const RouterFrame& hello);
  bool AnswerCertification(const std::atomic<bool>& stop);
  std::string Cipher(std::string body, bool encrypt) const;

  int fd_;
  std::string in_;  // bytes received and not yet read
  size_t in_used_ = 0;
  SessionScript script_;
  mutable std::mutex mu_;
  mutable std::condition_variable changed_;
  std::vector<RouterFrame> frames_;
  bool closed_ = false;
  std::mutex send_mu_;
  bool WaitWhileHeld(const std::atomic<bool>& stop);
  void Splice(const std::atomic<bool>& stop);

  std::string key_;  // 30 bytes once the key exchange went out
  bool encrypting_ = false;
  bool short_frames_ = false;
  bool held_ = false;                         // guarded by mu_
  std::shared_ptr<RouterConnection> splice_;  // guarded by mu_
  std::optional<RouterFrame> first_frame_;    // a link's first frame, read in place of a hello

  // Sends due later (SendAt): their threads, and the flag that ends their
  // waits when the connection goes.
  std::mutex timed_mu_;
  std::condition_variable timed_changed_;
  bool timed_cancelled_ = false;
  std::vector<std::thread> timed_;
};

class FakeRouter {
 public:
  using Responder = RouterConnection::Responder;

  explicit FakeRouter(SessionScript script = {});
  ~FakeRouter();
  FakeRouter(const FakeRouter&) = delete;
  FakeRouter& operator=(const FakeRouter&) = delete;

  int port() const { return listener_.port(); }
  // The script of connections accepted from now on.
  void SetScript(const SessionScript& script);
  // A script for the next accepted connection only (queued in order).
  void QueueScript(const SessionScript& script);
  // Called on the connection's thread with every frame after the handshake.
  void SetResponder(Responder responder);

  // The index-th accepted connection (0 first), waiting up to timeout_ms.
  std::shared_ptr<RouterConnection> WaitConnection(size_t index, int timeout_ms = 2000);
  size_t connection_count() const;
  // Lets go of every connection that has ended (its thread and, once no test
  // holds it, its descriptor), so that a long run keeps neither; the indexes
  // of the others move down. Returns how many are left.
  size_t DropEndedConnections();

  // Ready-made responders: answer reply-wanted data (10, 11) with type 20;
  // send every data body back to its sender as type 10.
  static Responder AckReplyWanted();
  static Responder Echo();

 private:
  void AcceptLoop();

  LoopbackListener listener_{"fake router"};
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::condition_variable changed_;
  SessionScript script_;
  std::deque<SessionScript> queued_;
  Responder responder_;
  std::vector<std::shared_ptr<RouterConnection>> connections_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testing_support
