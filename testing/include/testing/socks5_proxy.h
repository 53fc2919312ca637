// A SOCKS5 proxy on loopback (no authentication) that checks and records what
// a client says, then passes the connection through to a fixed local port.
// It can refuse the method, fail the request, or answer with a bound address
// of any type, to test a client's handling of each.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/loopback_listener.h"

namespace testing_support {

struct Socks5Request {
  std::string bytes;         // the whole request as received
  uint8_t address_type = 0;  // 1 IPv4, 3 name, 4 IPv6
  std::string address;       // 4 or 16 raw bytes, or the name
  uint16_t port = 0;
};

class Socks5Proxy {
 public:
  // Every link the proxy makes goes to 127.0.0.1:target_port.
  explicit Socks5Proxy(int target_port);
  ~Socks5Proxy();
  Socks5Proxy(const Socks5Proxy&) = delete;
  Socks5Proxy& operator=(const Socks5Proxy&) = delete;

  int port() const { return listener_.port(); }

  // What the proxy answers: the method it picks (0 none, 2 user and
  // password), the request's reply code (0 success) and the address type of
  // the bound address in that reply (1, 3 or 4).
  void SetMethod(uint8_t method) { method_ = method; }
  void SetReplyCode(uint8_t reply) { reply_code_ = reply; }
  void SetBoundAddressType(uint8_t type) { bound_type_ = type; }

  // The greeting and request of the index-th client, waiting up to timeout_ms.
  std::optional<std::string> WaitGreeting(size_t index = 0, int timeout_ms = 2000);
  std::optional<Socks5Request> WaitRequest(size_t index = 0, int timeout_ms = 2000);

 private:
  void AcceptLoop();
  void Serve(int client);

  LoopbackListener listener_{"socks5 proxy"};
  int target_port_;
  std::atomic<uint8_t> method_{0};
  std::atomic<uint8_t> reply_code_{0};
  std::atomic<uint8_t> bound_type_{1};
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> greetings_;
  std::vector<Socks5Request> requests_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

}  // namespace testing_support
