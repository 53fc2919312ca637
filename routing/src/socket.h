// A stream socket with the library's fixed options. Short-lived Socket objects
// wrap a handle kept in a connection record (borrowed: the destructor leaves
// it open) or one the object owns (the destructor closes it).
//
// Linux notes: sends use MSG_NOSIGNAL (a closed peer must not kill the host
// process with SIGPIPE); waits use poll (no descriptor limit); descriptor 0 is
// a valid socket; closing shuts the socket down first so that other threads
// blocked on it wake up. Connected and accepted sockets give up a send that
// blocks longer than the keepalive stall limit (Timings().ping_stall_limit_s).
#pragma once

#include <boost/thread/mutex.hpp>
#include <cstdint>

namespace platform {
class Deadline;
}

namespace vexa {

class ReadAhead;

inline constexpr int kSocketBufferSize = 16384;
inline constexpr int kMaxSendPiece = 8192;
inline constexpr int kMaxReceive = 8192;
inline constexpr int kListenBacklog = 5;
inline constexpr int kFamilyIpv4 = 2;
// Last error of a receive request above kMaxReceive bytes.
inline constexpr int kErrorReceiveTooLarge = 128;

// Guards host-name resolution and address-to-text conversion.
boost::mutex& SocketUnitMutex();

// How often the socket layer called the system; tests read these.
struct SocketCounters {
  int64_t connect_calls = 0;
  int64_t send_calls = 0;
  int64_t largest_send = 0;
  int64_t receive_calls = 0;
};
SocketCounters GetSocketCounters();
void ResetSocketCounters();

class Socket {
 public:
  explicit Socket(int family = kFamilyIpv4);
  virtual ~Socket();
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  // Creates an IPv4 stream socket with 16384-byte buffers and don't-linger.
  // Returns 1; a failed creation leaves handle -1 (the later connect fails).
  int Create(int blocking = 1);
  void Attach(int handle, int family = kFamilyIpv4);       // borrows the handle
  void AttachOwned(int handle, int family = kFamilyIpv4);  // takes it over
  // Stops owning the handle, so the destructor leaves it open.
  void Release() { owns_ = 0; }

  // host: dotted IPv4 text or a host name. 1 connected, 0 failed.
  int Connect(const char* host, int port);
  // Listens on any local address; port 0 picks a free one. 1 / 0.
  int Listen(int port);
  // Blocking accept. Fills the peer's dotted text (32 bytes) and address (network
  // order) when asked; returns the new handle or -1.
  int Accept(char* peer_text, uint32_t* peer_address, int blocking = 1);

  // Sends all of `data` in pieces of at most 8192 bytes: length, 0 for an
  // empty buffer, -1 on failure or without a handle. The whole send, however
  // slowly the peer drains it, ends within the keepalive stall limit (last
  // error 10060 when it does not).
  int SendAll(const void* data, int length);
  // Receives exactly `count` bytes. The time-out (-1 = none) bounds the wait
  // for the first byte; once it has come, every further wait is bounded by the
  // body-wait setting. Returns count, 0 on time-out, -1 without a handle or for
  // a count above 8192 (last error 128), -2 when the wait failed, -3 when a
  // receive failed, the peer closed, or the rest did not come in time (last
  // error 10060). Count 0 returns 1 at once.
  int Receive(void* buffer, int count, int64_t timeout_ms);
  // Receive with the same results and last errors, served first from the
  // bytes `ahead` holds. Each system read takes what the socket has (up to
  // 8192 bytes) and leaves what the count does not need in `ahead`, so bytes
  // read ahead cost no wait and no read. A read that must wait blocks in the
  // read itself under the socket's receive time-out (set only when the wait's
  // length changes), one system call instead of a poll and a read; the wait
  // observer sees each wait all the same.
  int ReceiveThrough(ReadAhead* ahead, void* buffer, int count, int64_t timeout_ms);
  // > 0 readable, 0 time-out, < 0 error.
  int WaitReadable(int64_t timeout_ms);
  int WaitWritable(int64_t timeout_ms);
  // Bytes that can be read without blocking.
  int BytesAvailable();
  // Shuts down and closes the handle when there is one; handle becomes -1.
  void Close();

  int SendOnce(const void* data, int length);
  // One receive call of at most 8192 bytes: bytes, 0 for count 0, -1 on failure.
  int ReceiveOnce(void* buffer, int count);
  // Reads up to a line feed (a carriage return before it is dropped), at most
  // capacity - 1 bytes, NUL-terminated. Returns the text length, -1 on failure.
  int ReceiveLine(char* buffer, int capacity);
  void SetFamily(int family) { family_ = family; }
  // The first IPv4 address of the local host name, in network order; 0 when none.
  static uint32_t LocalAddress();

  int handle() const { return handle_; }
  int last_error() const { return last_error_; }
  int owns() const { return owns_; }
  const char* peer_address() const { return peer_address_; }
  // The local port of a bound socket, 0 when unknown.
  int LocalPort() const;

 private:
  int Wait(short events, int64_t timeout_ms);
  // The poll behind Wait, without the observer.
  int Poll(short events, int64_t timeout_ms);
  // One read of what the socket has into `ahead`, waiting at most `limit_ms`
  // (below 0: no limit) for something to come: bytes read, or a FillResult.
  int FillAhead(ReadAhead* ahead, int64_t limit_ms);
  // Makes the socket's blocking reads give up after `limit_ms`; false when
  // they cannot (a non-blocking socket, or the system refused).
  bool BoundBlockingReads(ReadAhead* ahead, int64_t limit_ms);
  // A send's wait for room until `deadline`: > 0 writable (or broken), 0
  // time-out. Tests' wait observers see only receive waits.
  int WaitUntilWritable(const platform::Deadline& deadline);
  void StoreError(int err);

  int owns_ = 1;
  int last_error_ = 0;
  int handle_ = -1;
  char peer_address_[32] = {};
  int family_ = kFamilyIpv4;
};

}  // namespace vexa
