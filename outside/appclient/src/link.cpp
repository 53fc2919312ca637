/*
 * Socket work for Link over POSIX calls, with errors reported as WinSock codes. Connect resolves
 * the host, tries its addresses in turn under one shared deadline, and hands the connected
 * blocking socket to a Link. Send writes a whole frame without waiting past the stall limit, and
 * Receive reads under the socket's receive time-out, feeding bytes to the FrameReader and packets
 * to the PopQueue through Drain. A hard failure calls Close, which marks the link closed and shuts
 * the socket down so both directions fail from then on; the descriptor is released only in the
 * destructor.
 */
#include "appclient/link.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "appclient/last_error.h"
#include "appclient/settings.h"
#include "platform/deadline.h"
#include "platform/socket_error.h"
#include "vexaappdll.h"

namespace appclient {
namespace {

constexpr size_t kReadBufferSize = 64 * 1024;

// Translates errno, so it must run before any call that can change errno.
int WsaError() { return platform::WinSockErrorFromErrno(errno); }

// Waits for room to send until `deadline`: > 0 writable (or broken, which the
// next send tells), 0 when the deadline passed.
int WaitWritable(int fd, const platform::Deadline& deadline) {
  pollfd p{fd, POLLOUT, 0};
  return platform::PollUntil(&p, 1, deadline);
}

// Connects one address by `deadline`; returns the blocking socket or -1.
int ConnectAddress(const addrinfo& address, const platform::Deadline& deadline, int* error) {
  // Non-blocking only for the connect, so the wait can be bounded by the deadline.
  int fd = socket(address.ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    *error = WsaError();
    return -1;
  }
  int rc = connect(fd, address.ai_addr, address.ai_addrlen);
  // An immediate success, or an error other than EINPROGRESS, skips the wait.
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = platform::PollUntil(&p, 1, deadline);
    if (rc == 0) {
      errno = ETIMEDOUT;
      rc = -1;
    } else if (rc > 0) {
      // Writability ends the wait either way; SO_ERROR tells a connected socket from a refused
      // one.
      int so_error = 0;
      socklen_t len = sizeof so_error;
      getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
      errno = so_error;
      rc = so_error == 0 ? 0 : -1;
    }
  }
  if (rc != 0) {
    *error = WsaError();
    close(fd);
    return -1;
  }
  // Back to blocking for the Link: Receive relies on SO_RCVTIMEO and Send passes MSG_DONTWAIT
  // itself; TCP_NODELAY sends small frames at once.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

}  // namespace

int ConnectFirstAnswering(const addrinfo* addresses, int timeout_ms, int* error) {
  // One time-out for the host, not one for each of its addresses.
  const platform::Deadline deadline(timeout_ms);
  int fd = -1;
  // On failure *error holds the code of the last address tried.
  for (const addrinfo* a = addresses; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ConnectAddress(*a, deadline, error);
  }
  return fd;
}

std::shared_ptr<Link> Link::Connect(const std::string& host, uint16_t port, int timeout_ms,
                                    uint64_t serial) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || found == nullptr) {
    // Any resolver failure is reported as the host-not-found WinSock code, whatever getaddrinfo
    // returned.
    SetLastError("host %.100s not found: error %d", host.c_str(), platform::wsa::kHostNotFound);
    return nullptr;
  }
  int error = 0;
  const int fd = ConnectFirstAnswering(found, timeout_ms, &error);
  freeaddrinfo(found);
  if (fd < 0) {
    SetLastError("connect to %.100s:%u failed: error %d", host.c_str(), port, error);
    return nullptr;
  }
  return std::make_shared<Link>(fd, serial);
}

Link::Link(int fd, uint64_t serial)
    : fd_(fd), serial_(serial), read_buffer_(new char[kReadBufferSize]) {}

Link::~Link() { close(fd_); }

bool Link::Send(FrameKind kind, uint32_t tag, std::string_view body) {
  // Checked before locking, so a send after Close fails without waiting behind another thread's
  // send.
  if (closed_) {
    SetLastError("the connection is closed");
    return false;
  }
  std::string frame = EncodeFrame(kind, tag, body);
  // send_mu_ keeps concurrent senders from interleaving the bytes of their frames.
  std::lock_guard<std::mutex> lock(send_mu_);
  size_t sent = 0;
  // A peer that takes nothing for the stall limit ends the send; the limit
  // starts again with every byte taken.
  platform::Deadline stall(SendStallMs());
  while (sent < frame.size()) {
    // MSG_NOSIGNAL makes a broken peer an error instead of SIGPIPE; MSG_DONTWAIT lets the stall
    // deadline govern even though the socket blocks.
    ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      stall = platform::Deadline(SendStallMs());
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Poll gave 0: not one byte fit before the stall deadline, so it is reported as a time-out.
      if (WaitWritable(fd_, stall) > 0) continue;
      errno = ETIMEDOUT;
    }
    SetLastError("send failed: error %d", WsaError());
    // Part of the frame may already be out, so the stream can no longer be framed; closing makes
    // later sends and receives fail.
    Close();
    return false;
  }
  return true;
}

int Link::Broken() {
  Close();
  return APP_RECV_BROKEN;
}

int Link::Drain(int index, PopQueue* queue) {
  int taken = 0;
  Frame frame;
  for (;;) {
    switch (reader_.Next(&frame)) {
      case FrameReader::Status::kNeedMore:
        return taken;
      case FrameReader::Status::kTooLarge:
        SetLastError("received a frame over %d bytes", APP_MAX_BODY);
        return Broken();
      case FrameReader::Status::kFrame:
        break;
    }
    // The unknown frame is already consumed, so the next Receive continues after it; packets
    // pushed earlier in this call stay queued.
    if (frame.kind != static_cast<uint8_t>(FrameKind::kData)) {
      SetLastError("skipped a frame of unknown kind %u", frame.kind);
      return APP_RECV_UNKNOWN_FRAME;
    }
    if (frame.body.empty()) continue;  // nothing to hand out
    queue->Push({index, serial_, frame.tag, std::move(frame.body)});
    ++taken;
  }
}

int Link::Receive(int index, int slice_ms, PopQueue* queue) {
  std::lock_guard<std::mutex> lock(receive_mu_);
  if (closed_) {
    SetLastError("the connection is closed");
    return APP_RECV_BROKEN;
  }
  // Frames left from an earlier read are handed out first, without a system call.
  int taken = Drain(index, queue);
  if (taken != 0) return taken;

  // The receive itself waits for the data, so a packet costs one system
  // call; the slice is the socket's receive time-out.
  int flags = 0;
  // A slice of 0 or less only takes what is already there, without waiting.
  if (slice_ms <= 0) {
    flags = MSG_DONTWAIT;
  } else if (slice_ms != receive_timeout_ms_) {
    // Example: 1500 ms gives {1 s, 500000 us}; the option is set only when the slice changes,
    // saving a system call per receive.
    timeval timeout{slice_ms / 1000, (slice_ms % 1000) * 1000};
    if (setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
      SetLastError("setting the receive time-out failed: error %d", WsaError());
      return Broken();
    }
    receive_timeout_ms_ = slice_ms;
  }
  ssize_t n = recv(fd_, read_buffer_.get(), kReadBufferSize, flags);
  // A shutdown by Close also makes recv return 0; checking closed_ first keeps that from being
  // reported as the peer closing.
  if (closed_) {
    SetLastError("the connection is closed");
    return APP_RECV_BROKEN;
  }
  if (n == 0) {
    SetLastError("the peer closed the connection");
    return Broken();
  }
  if (n < 0) {
    // EAGAIN here is the receive time-out running out: an idle slice, not a failure.
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    SetLastError("receive failed: error %d", WsaError());
    return Broken();
  }
  reader_.Append(read_buffer_.get(), static_cast<size_t>(n));
  return Drain(index, queue);
}

void Link::Close() {
  // exchange lets only the first caller shut the socket down.
  if (closed_.exchange(true)) return;
  // Ends a receive in progress (it returns 0) and every later one.
  shutdown(fd_, SHUT_RDWR);
}

}  // namespace appclient
