// A listening TCP socket on 127.0.0.1, its port chosen by the system: the
// listening end of every fake peer. It owns its descriptor, which is closed on
// every way out, a failed bind or listen included.
#pragma once

namespace testing_support {

class LoopbackListener {
 public:
  // Throws std::runtime_error (naming `owner`) when it cannot listen.
  explicit LoopbackListener(const char* owner, int backlog = 16);
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int fd() const { return fd_; }
  int port() const { return port_; }
  // The next connection within `timeout_ms`: its descriptor (the caller's to
  // close), or -1.
  int Accept(int timeout_ms);

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
