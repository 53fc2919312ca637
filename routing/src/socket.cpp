/*
 * Wraps Linux TCP calls in the Socket class: creating, connecting and accepting apply the
 * library's fixed socket options, and failures are kept in last_error_ through
 * platform::WinSockErrorFromErrno. SendAll splits data into pieces and waits for room with poll
 * under one deadline for the whole send. Receive waits for a first byte under the caller's
 * time-out and then under the body wait. ReceiveThrough puts a ReadAhead buffer in front of
 * FillAhead, which reads either by a blocking recv bounded by SO_RCVTIMEO (cached in the buffer by
 * BoundBlockingReads) or by poll followed by a non-blocking recv. Name resolution and
 * address-to-text conversion share SocketUnitMutex, and atomic counters for the whole process
 * tally system calls.
 */
#include "socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/thread/locks.hpp>
#include <cerrno>
#include <cstring>

#include "platform/deadline.h"
#include "platform/socket_error.h"
#include "read_ahead.h"
#include "settings.h"

namespace vexa {
namespace {

// Every Socket adds to these same four tallies, so tests reset them before measuring.
std::atomic<int64_t> connect_calls{0};
std::atomic<int64_t> send_calls{0};
std::atomic<int64_t> largest_send{0};
std::atomic<int64_t> receive_calls{0};

// The result is dropped, so an option the system refuses leaves the socket with its previous
// value.
void SetInt(int fd, int level, int option, int value) {
  ::setsockopt(fd, level, option, &value, sizeof value);
}

void SetBlocking(int fd, int blocking) {
  // The current flags are read first so that only O_NONBLOCK changes; when they cannot be read,
  // the socket is left as it is.
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0) return;
  flags = blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  ::fcntl(fd, F_SETFL, flags);
}

// "Don't linger": close returns at once and the system sends what is queued.
void SetDontLinger(int fd) {
  linger value{0, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

// A send blocked longer than the keepalive stall limit fails instead of
// holding its thread (and with it every keepalive) for ever.
void SetSendTimeout(int fd) {
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(Timings().ping_stall_limit_s);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

void NoteLargestSend(int64_t length) {
  // Raises the maximum without a lock: after a lost race compare_exchange_weak reloads seen, and
  // the loop ends once seen is at least length. With seen 100 and length 8192 it stores 8192; with
  // seen 8192 and length 100 it stores nothing.
  int64_t seen = largest_send.load();
  while (length > seen && !largest_send.compare_exchange_weak(seen, length)) {
  }
}

void AddressToText(const in_addr& address, char* out, size_t capacity) {
  // The copy keeps at most capacity - 1 characters plus a NUL. Callers must not already hold this
  // mutex, because boost::mutex is not recursive.
  boost::lock_guard<boost::mutex> lock(SocketUnitMutex());
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address, text, sizeof text);
  std::strncpy(out, text, capacity - 1);
  out[capacity - 1] = '\0';
}

}  // namespace

boost::mutex& SocketUnitMutex() {
  // Allocated once and never freed, so the mutex stays usable while other statics are destroyed at
  // exit.
  static auto* mu = new boost::mutex;
  return *mu;
}

SocketCounters GetSocketCounters() {
  return SocketCounters{connect_calls.load(), send_calls.load(), largest_send.load(),
                        receive_calls.load()};
}

void ResetSocketCounters() {
  // Each counter is cleared by its own store, so a call on another thread can still be counted
  // between them.
  connect_calls = 0;
  send_calls = 0;
  largest_send = 0;
  receive_calls = 0;
}

Socket::Socket(int family) : family_(family) {}

Socket::~Socket() {
  // A borrowed handle (from Attach or Release) is left open for its owner.
  if (owns_) Close();
}

void Socket::StoreError(int err) { last_error_ = platform::WinSockErrorFromErrno(err); }

int Socket::Create(int blocking) {
  // The family is set to IPv4 whatever the constructor was given, because the socket made here is
  // always AF_INET.
  family_ = kFamilyIpv4;
  // SOCK_CLOEXEC keeps the descriptor out of any program that a child process starts with exec.
  handle_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (handle_ < 0) {
    StoreError(errno);
    // 1 is returned even here; the -1 handle makes a later Connect fail with EBADF's code.
    handle_ = -1;
    return 1;
  }
  SetBlocking(handle_, blocking);
  SetInt(handle_, SOL_SOCKET, SO_RCVBUF, kSocketBufferSize);
  SetInt(handle_, SOL_SOCKET, SO_SNDBUF, kSocketBufferSize);
  SetDontLinger(handle_);
  return 1;
}

void Socket::Attach(int handle, int family) {
  handle_ = handle;
  family_ = family;
  owns_ = 0;
}

void Socket::AttachOwned(int handle, int family) {
  handle_ = handle;
  family_ = family;
  owns_ = 1;
}

int Socket::Connect(const char* host, int port) {
  if (host == nullptr) return 0;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Dotted text is used as it stands; anything else goes to getaddrinfo, and the first IPv4 result
  // is taken.
  if (::inet_pton(AF_INET, host, &address.sin_addr) != 1) {
    // The lock ends with this block, before AddressToText below takes the same mutex.
    boost::lock_guard<boost::mutex> lock(SocketUnitMutex());
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) {
      // Any resolution failure, including an empty result, is reported as host-not-found.
      last_error_ = platform::wsa::kHostNotFound;
      return 0;
    }
    address.sin_addr = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr;
    ::freeaddrinfo(result);
  }
  address.sin_port = htons(static_cast<uint16_t>(port));
  // The peer text is filled before connecting, so it names the target even when the connect fails.
  AddressToText(address.sin_addr, peer_address_, sizeof peer_address_);

  ++connect_calls;
  int rc;
  // A connect interrupted by a signal is retried.
  do {
    rc = ::connect(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    // A -1 handle left by a failed Create is reported as EBADF, whatever errno holds.
    StoreError(handle_ < 0 ? EBADF : errno);
    return 0;
  }
  // No-delay and the send time-out are set only after a successful connect; don't-linger is
  // applied again here.
  SetDontLinger(handle_);
  SetInt(handle_, IPPROTO_TCP, TCP_NODELAY, 1);
  SetSendTimeout(handle_);
  return 1;
}

int Socket::Listen(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  // SO_REUSEADDR lets a restarted listener bind a port whose old connections are still in
  // TIME_WAIT.
  SetInt(handle_, SOL_SOCKET, SO_KEEPALIVE, 1);
  SetInt(handle_, SOL_SOCKET, SO_REUSEADDR, 1);
  // The socket is forced to blocking, so Accept waits in accept4 until a client arrives.
  SetBlocking(handle_, 1);
  if (::bind(handle_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(handle_, kListenBacklog) != 0) {
    StoreError(errno);
    return 0;
  }
  return 1;
}

int Socket::Accept(char* peer_text, uint32_t* peer_address, int blocking) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  int fd;
  do {
    // The accepted descriptor is returned unwrapped: the caller owns it and must close it.
    fd = ::accept4(handle_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    StoreError(errno);
    return -1;
  }
  AddressToText(address.sin_addr, peer_address_, sizeof peer_address_);
  // All 32 bytes of peer_address_ are copied, so peer_text needs room for 32.
  if (peer_text != nullptr) std::memcpy(peer_text, peer_address_, sizeof peer_address_);
  if (peer_address != nullptr) *peer_address = address.sin_addr.s_addr;
  // The accepted socket gets the same buffer, linger, no-delay and send time-out options as a
  // connected one.
  SetBlocking(fd, blocking);
  SetInt(fd, SOL_SOCKET, SO_RCVBUF, kSocketBufferSize);
  SetInt(fd, SOL_SOCKET, SO_SNDBUF, kSocketBufferSize);
  SetDontLinger(fd);
  SetInt(fd, IPPROTO_TCP, TCP_NODELAY, 1);
  SetSendTimeout(fd);
  return fd;
}

int Socket::SendOnce(const void* data, int length) {
  // There is no deadline and no piece limit here: the whole length goes in one send, which blocks
  // as long as the socket's mode and send time-out allow.
  if (handle_ < 0 || length < 0) return -1;
  ssize_t sent;
  do {
    sent = ::send(handle_, data, static_cast<size_t>(length), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  // The call is counted even when it fails, and the largest send records the length asked for, not
  // the bytes that went out.
  ++send_calls;
  NoteLargestSend(length);
  if (sent < 0) StoreError(errno);
  return sent < 0 ? -1 : static_cast<int>(sent);
}

int Socket::SendAll(const void* data, int length) {
  if (handle_ < 0) return -1;
  if (length <= 0) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // The whole send shares one limit: a peer that drains a few bytes at a time
  // must not hold the connection's send mutex for ever.
  const platform::Deadline deadline(Timings().ping_stall_limit_s * 1000);
  // A partial send only advances done, and each piece is worked out again from what is left. With
  // length 20000 and full sends, the pieces are 8192, 8192 and 3616.
  int done = 0;
  while (done < length) {
    const int piece = std::min(length - done, kMaxSendPiece);
    ssize_t sent;
    do {
      // MSG_DONTWAIT keeps every call from blocking, so each wait for room happens in poll under
      // the shared deadline.
      sent = ::send(handle_, bytes + done, static_cast<size_t>(piece), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    ++send_calls;
    NoteLargestSend(piece);
    if (sent > 0) {
      done += static_cast<int>(sent);
      continue;
    }
    if (sent == 0) {
      // A zero return for a non-empty piece is treated as a closed connection.
      last_error_ = platform::wsa::kShutdown;
      return -1;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      StoreError(errno);
      return -1;
    }
    // The deadline is checked first so an expired one costs no further poll. A failed poll
    // (negative) falls through to another send, which reports the error.
    if (deadline.Passed() || WaitUntilWritable(deadline) == 0) {
      last_error_ = platform::wsa::kTimedOut;
      return -1;
    }
  }
  return length;
}

int Socket::WaitUntilWritable(const platform::Deadline& deadline) {
  pollfd entry{handle_, POLLOUT, 0};
  // An error or hang-up shows in the next send.
  return platform::PollUntil(&entry, 1, deadline);
}

int Socket::Wait(short events, int64_t timeout_ms) {
  // An installed observer may claim the wait; when BeforeWait returns true, the wait is reported
  // as a time-out without touching the socket.
  if (WaitObserver* observer = CurrentWaitObserver()) {
    if (observer->BeforeWait(handle_, timeout_ms)) return 0;
  }
  return Poll(events, timeout_ms);
}

int Socket::Poll(short events, int64_t timeout_ms) {
  pollfd entry{handle_, events, 0};
  const int rc = platform::PollUntil(&entry, 1, platform::Deadline(timeout_ms));
  if (rc < 0) StoreError(errno);
  // POLLNVAL means the descriptor is not open, so it is reported as an error rather than as
  // readiness.
  if (rc > 0 && (entry.revents & POLLNVAL)) {
    last_error_ = platform::wsa::kBadSocket;
    return -1;
  }
  return rc;
}

int Socket::WaitReadable(int64_t timeout_ms) { return Wait(POLLIN, timeout_ms); }

int Socket::WaitWritable(int64_t timeout_ms) { return Wait(POLLOUT, timeout_ms); }

int Socket::Receive(void* buffer, int count, int64_t timeout_ms) {
  if (handle_ < 0) return -1;
  // The checks run in this order: no handle, then too large, then empty count. So count 0 on a
  // Socket without a handle still gives -1.
  if (count > kMaxReceive) {
    last_error_ = kErrorReceiveTooLarge;
    return -1;
  }
  if (count <= 0) return 1;
  int ready = WaitReadable(timeout_ms);
  // Before any byte arrives, a failed wait gives -2 and a time-out gives 0; once bytes have come,
  // every failure gives -3.
  if (ready < 0) return -2;
  if (ready == 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  int got = 0;
  while (got < count) {
    // The first pass skips the wait because WaitReadable has already seen data. Example: for count
    // 12 with 5 bytes there at first, it reads 5, waits up to body_wait_ms, then reads the other
    // 7.
    if (got > 0) {
      // The first byte has come; a peer that stalls mid-count must not hold
      // this thread for ever.
      int rest = WaitReadable(Timings().body_wait_ms);
      if (rest <= 0) {
        if (rest == 0) last_error_ = platform::wsa::kTimedOut;
        return -3;
      }
    }
    ssize_t n = ::recv(handle_, bytes + got, static_cast<size_t>(count - got), 0);
    ++receive_calls;
    // An interrupted read is retried, with a fresh body wait once bytes have come.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A peer close reads as error 0, as the library's callers know it.
      last_error_ = n == 0 ? 0 : platform::WinSockErrorFromErrno(errno);
      return -3;
    }
    got += static_cast<int>(n);
  }
  return count;
}

namespace {

// What FillAhead returns when it read nothing.
enum FillResult : int {
  // These are zero or negative so they cannot be mistaken for the positive byte counts that
  // FillAhead also returns.
  kFillNothing = 0,  // woken, but nothing to read: try again
  kFillTimedOut = -1,
  kFillWaitFailed = -2,
  kFillReadFailed = -3,  // a failed read or the peer closed (last error 0)
};

}  // namespace

int Socket::ReceiveThrough(ReadAhead* ahead, void* buffer, int count, int64_t timeout_ms) {
  if (ahead == nullptr) return Receive(buffer, count, timeout_ms);
  if (handle_ < 0) return -1;
  if (count > kMaxReceive) {
    last_error_ = kErrorReceiveTooLarge;
    return -1;
  }
  if (count <= 0) return 1;
  auto* bytes = static_cast<uint8_t*>(buffer);
  // Bytes already read ahead are taken first; when they cover count, the loop never runs and there
  // is no wait and no system call.
  int got = ahead->Take(bytes, count);
  // As in Receive: the first wait is bounded by the caller's time-out, the
  // rest (a peer that stalls mid-count must not hold this thread for ever)
  // each by the body wait. A wake without bytes waits on for what is left.
  int64_t wait_ms = got == 0 ? timeout_ms : Timings().body_wait_ms;
  platform::Deadline wait(wait_ms);
  while (got < count) {
    const bool first = got == 0;
    const int n = FillAhead(ahead, wait_ms);
    if (n == kFillNothing) {
      // A wake without bytes keeps the same deadline, so repeated empty wakes cannot stretch the
      // wait past its first length.
      wait_ms = wait.LeftMs();
      continue;
    }
    if (n == kFillTimedOut) {
      // A time-out before any byte is the plain 0 result; after some bytes it is a failure with
      // last error kTimedOut.
      if (first) return 0;
      last_error_ = platform::wsa::kTimedOut;
      return -3;
    }
    if (n == kFillWaitFailed) return first ? -2 : -3;
    if (n == kFillReadFailed) return -3;
    got += ahead->Take(bytes + got, count - got);
    // Each arrival restarts the body wait, so the limit bounds the gap between arrivals, not the
    // whole receive.
    wait_ms = Timings().body_wait_ms;
    wait = platform::Deadline(wait_ms);
  }
  return count;
}

int Socket::FillAhead(ReadAhead* ahead, int64_t limit_ms) {
  if (WaitObserver* observer = CurrentWaitObserver()) {
    // An observer that claims the wait turns it into a time-out, as Wait does for Receive.
    if (observer->BeforeWait(handle_, limit_ms)) return kFillTimedOut;
  }
  const platform::Deadline deadline(limit_ms);
  // A wait of no time stays a poll: a receive time-out of 0 means none.
  bool blocking = limit_ms != 0 && BoundBlockingReads(ahead, limit_ms);
  // Without a bounded blocking read, the code polls first, so the read below never blocks.
  if (!blocking) {
    const int ready = Poll(POLLIN, limit_ms);
    if (ready < 0) return kFillWaitFailed;
    if (ready == 0) return kFillTimedOut;
  }
  int room = 0;
  uint8_t* into = ahead->Room(&room);
  ssize_t n;
  for (;;) {
    // In blocking mode the read is bounded by the SO_RCVTIMEO that BoundBlockingReads set;
    // otherwise MSG_DONTWAIT keeps it from blocking.
    n = ::recv(handle_, into, static_cast<size_t>(room), blocking ? 0 : MSG_DONTWAIT);
    ++receive_calls;
    if (n >= 0 || errno != EINTR) break;
    if (blocking) {
      // A signal ended the blocking read; its receive time-out would start
      // over in a new one, so the rest of the wait is a poll for what is left.
      const int ready = Poll(POLLIN, deadline.LeftMs());
      if (ready < 0) return kFillWaitFailed;
      if (ready == 0) return kFillTimedOut;
      blocking = false;
    }
  }
  if (n > 0) {
    ahead->Added(static_cast<int>(n));
    return static_cast<int>(n);
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    // In blocking mode, EAGAIN means the receive time-out ran out; after a poll reported the
    // socket readable, it is only a wake without data.
    return blocking ? kFillTimedOut : kFillNothing;
  }
  // A peer close reads as error 0, as the library's callers know it.
  last_error_ = n == 0 ? 0 : platform::WinSockErrorFromErrno(errno);
  return kFillReadFailed;
}

bool Socket::BoundBlockingReads(ReadAhead* ahead, int64_t limit_ms) {
  // A negative limit maps to kNoLimit. The value applied is cached in ahead, so an unchanged wait
  // costs no setsockopt.
  const int64_t wanted = limit_ms < 0 ? ReadAhead::kNoLimit : limit_ms;
  const int64_t current = ahead->receive_timeout_ms();
  if (current == wanted) return true;
  // Once a socket is found to be non-blocking, the answer stays false; the flags are checked only
  // while nothing is cached.
  if (current == ReadAhead::kNoBlockingReads) return false;
  if (current == ReadAhead::kNotSet) {
    const int flags = ::fcntl(handle_, F_GETFL, 0);
    if (flags < 0 || (flags & O_NONBLOCK) != 0) {
      ahead->set_receive_timeout_ms(ReadAhead::kNoBlockingReads);
      return false;
    }
  }
  timeval limit{};  // zero: no limit
  // Example: 2500 ms becomes 2 seconds and 500000 microseconds.
  if (wanted > 0) {
    limit.tv_sec = static_cast<time_t>(wanted / 1000);
    limit.tv_usec = static_cast<suseconds_t>((wanted % 1000) * 1000);
  }
  // When the system refuses, the cache is left unchanged, so the next call tries again.
  if (::setsockopt(handle_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return false;
  ahead->set_receive_timeout_ms(wanted);
  return true;
}

int Socket::ReceiveOnce(void* buffer, int count) {
  if (handle_ < 0 || count < 0 || count > kMaxReceive) {
    if (count > kMaxReceive) last_error_ = kErrorReceiveTooLarge;
    return -1;
  }
  if (count == 0) return 0;
  // Unlike Receive, there is no wait: on a blocking socket recv blocks until data comes, and 0
  // from it means the peer closed.
  ssize_t n;
  do {
    n = ::recv(handle_, buffer, static_cast<size_t>(count), 0);
    ++receive_calls;
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    StoreError(errno);
    return -1;
  }
  return static_cast<int>(n);
}

int Socket::ReceiveLine(char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return -1;
  int length = 0;
  // Reading one byte per system call means no byte after the line feed is consumed. A longer line
  // is cut: with capacity 4, "abcdef\n" gives "abc" and leaves "def\n" for the next call.
  while (length < capacity - 1) {
    char c;
    int n = ReceiveOnce(&c, 1);
    if (n <= 0) {
      buffer[length] = '\0';
      // A close after partial text returns that text; a close with nothing read, or any error,
      // gives -1.
      return n == 0 && length > 0 ? length : -1;
    }
    if (c == '\n') break;
    buffer[length++] = c;
  }
  // Only one trailing carriage return is dropped, so "ok\r\n" gives "ok" with length 2.
  if (length > 0 && buffer[length - 1] == '\r') --length;
  buffer[length] = '\0';
  return length;
}

int Socket::BytesAvailable() {
  int available = 0;
  // A failed ioctl or a missing handle reads as 0, the same as nothing waiting.
  if (handle_ < 0 || ::ioctl(handle_, FIONREAD, &available) != 0) return 0;
  return available;
}

void Socket::Close() {
  if (handle_ >= 0) {
    ::shutdown(handle_, SHUT_RDWR);
    ::close(handle_);
  }
  // The handle is set to -1 even when there was none, so a repeated Close does nothing.
  handle_ = -1;
}

int Socket::LocalPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (handle_ < 0 || ::getsockname(handle_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

uint32_t Socket::LocalAddress() {
  char name[256] = {};
  // The buffer is zeroed and gethostname is given one byte less, so the name stays NUL-terminated
  // even when it is cut.
  if (::gethostname(name, sizeof name - 1) != 0) return 0;
  // Resolution runs under the unit mutex, as in Connect, and only the first IPv4 result is
  // returned.
  boost::lock_guard<boost::mutex> lock(SocketUnitMutex());
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* result = nullptr;
  if (::getaddrinfo(name, nullptr, &hints, &result) != 0 || result == nullptr) return 0;
  uint32_t address = reinterpret_cast<sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
  ::freeaddrinfo(result);
  return address;
}

}  // namespace vexa
