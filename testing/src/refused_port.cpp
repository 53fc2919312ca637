/*
 * Binds a TCP socket to a kernel-chosen loopback port and never listens on it. Connection attempts
 * to port_ are therefore refused, and the bound socket holds the port until the destructor closes
 * it.
 */
#include "testing/refused_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testing_support {

RefusedPort::RefusedPort() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("RefusedPort: cannot bind a loopback port");
  }
  port_ = ntohs(addr.sin_port);
}

RefusedPort::~RefusedPort() { close(fd_); }

}  // namespace testing_support
