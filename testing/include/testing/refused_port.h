// A loopback TCP port that refuses connections: bound but never listening,
// and held while the object lives so no other socket takes it meanwhile.
#pragma once

namespace testing_support {

class RefusedPort {
 public:
  RefusedPort();
  ~RefusedPort();
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;

  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace testing_support
