// One TCP connection to a push peer. A receive in progress is woken by Close
// from another thread, which shuts the socket down; the socket itself is closed only
// when the last user lets go of the link, so its number is never reused under
// a thread still inside a call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "appclient/pop_queue.h"
#include "appclient/wire.h"

struct addrinfo;

namespace appclient {

// Connects to the first of `addresses` (a list as getaddrinfo gives it) that
// answers; all of them share the one `timeout_ms`. Returns the connected
// blocking socket, or -1 with the last address's WinSock error in *error.
int ConnectFirstAnswering(const addrinfo* addresses, int timeout_ms, int* error);

class Link {
 public:
  // Connects and returns the link, or null with the last error set.
  static std::shared_ptr<Link> Connect(const std::string& host, uint16_t port, int timeout_ms,
                                       uint64_t serial);
  Link(int fd, uint64_t serial);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  uint64_t serial() const { return serial_; }

  bool Send(FrameKind kind, uint32_t tag, std::string_view body);

  // Waits up to `slice_ms` for data and queues every complete data frame as a
  // packet of `index`. >= 0 packets queued; -2 broken or closed; -3 a frame of
  // an unknown kind was skipped.
  int Receive(int index, int slice_ms, PopQueue* queue);

  // Idempotent; wakes a Receive in progress.
  void Close();

 private:
  // Takes every complete buffered frame.
  int Drain(int index, PopQueue* queue);
  int Broken();

  const int fd_;
  const uint64_t serial_;
  std::atomic<bool> closed_{false};
  std::mutex send_mu_;
  std::mutex receive_mu_;
  FrameReader reader_;
  // What one system read takes; made once, used under receive_mu_.
  std::unique_ptr<char[]> read_buffer_;
  // The socket's receive time-out, under receive_mu_; -1 until first set.
  int receive_timeout_ms_ = -1;
};

}  // namespace appclient
