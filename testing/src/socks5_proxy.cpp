/*
 * Runs a SOCKS5 proxy on loopback for tests. The constructor starts an accept thread, and each
 * accepted client gets its own thread. That thread reads the greeting, answers with the configured
 * method, reads the connect request and records both, sends the configured reply, and on success
 * connects to the target port and pumps bytes both ways. Tests block in WaitGreeting or
 * WaitRequest, which wake whenever a record is added. Every loop polls in 20 ms steps so it
 * notices stop_. threads_ is appended to only by the accept thread, and the destructor joins it
 * only after that thread has exited.
 */
#include "testing/socks5_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testing_support {
namespace {

// kStepMs is the poll interval everywhere; kReadLimitMs caps the idle time within one ReadExact.
constexpr int kStepMs = 20;
constexpr int kReadLimitMs = 2000;

// Appends exactly n bytes to out, or returns false on end of stream, error or idle timeout. Only
// polls that time out count toward the limit, so 100 empty 20 ms polls in a row give up. On
// failure, out keeps its grown size.
bool ReadExact(int fd, std::string* out, size_t n) {
  size_t start = out->size();
  out->resize(start + n);
  size_t got = 0;
  int waited = 0;
  while (got < n) {
    pollfd entry{fd, POLLIN, 0};
    int rc = ::poll(&entry, 1, kStepMs);
    if (rc == 0) {
      waited += kStepMs;
      if (waited >= kReadLimitMs) return false;
      continue;
    }
    if (rc < 0 && errno == EINTR) continue;
    ssize_t r = ::recv(fd, out->data() + start + got, n - got, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a closed peer return an error instead of raising SIGPIPE.
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Returns a connected descriptor, or -1 after closing any socket it opened.
int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

}  // namespace

Socks5Proxy::Socks5Proxy(int target_port) : target_port_(target_port) {
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

Socks5Proxy::~Socks5Proxy() {
  stop_ = true;
  acceptor_.join();
  for (std::thread& t : threads_) t.join();
}

// Index 0 is the first greeting recorded. Records are never removed, so repeated calls return the
// same value.
std::optional<std::string> Socks5Proxy::WaitGreeting(size_t index, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return greetings_.size() > index; });
  if (greetings_.size() <= index) return std::nullopt;
  return greetings_[index];
}

std::optional<Socks5Request> Socks5Proxy::WaitRequest(size_t index, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                    [&] { return requests_.size() > index; });
  if (requests_.size() <= index) return std::nullopt;
  return requests_[index];
}

void Socks5Proxy::AcceptLoop() {
  while (!stop_.load()) {
    int client = listener_.Accept(kStepMs);
    if (client < 0) continue;
    threads_.emplace_back([this, client] {
      Serve(client);
      ::shutdown(client, SHUT_RDWR);
      ::close(client);
    });
  }
}

void Socks5Proxy::Serve(int client) {
  std::string greeting;
  // The greeting is version, method count, then that many method bytes. The whole greeting,
  // including the first two bytes, is recorded.
  if (!ReadExact(client, &greeting, 2) ||
      !ReadExact(client, &greeting, static_cast<uint8_t>(greeting[1]))) {
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    greetings_.push_back(greeting);
    changed_.notify_all();
  }
  const uint8_t method = method_.load();
  // Any method other than 0 ends the session right after the reply is sent.
  if (!WriteAll(client, std::string{5, static_cast<char>(method)}) || method != 0) return;

  Socks5Request request;
  // These four bytes are version, command, reserved and address type.
  if (!ReadExact(client, &request.bytes, 4)) return;
  request.address_type = static_cast<uint8_t>(request.bytes[3]);
  size_t address_length = 0;
  if (request.address_type == 1) address_length = 4;
  // An unknown address type leaves the length at 0, so only the two port bytes are read.
  if (request.address_type == 4) address_length = 16;
  if (request.address_type == 3) {
    if (!ReadExact(client, &request.bytes, 1)) return;
    // A domain name carries its own length byte, which stays in bytes; "localhost" gives 9, then 9
    // name bytes, then 2 port bytes.
    address_length = static_cast<uint8_t>(request.bytes.back());
  }
  size_t at = request.bytes.size();
  if (!ReadExact(client, &request.bytes, address_length + 2)) return;
  request.address = request.bytes.substr(at, address_length);
  // The port is big-endian, so bytes 1F 90 give 8080.
  request.port =
      static_cast<uint16_t>((static_cast<uint8_t>(request.bytes[at + address_length]) << 8) |
                            static_cast<uint8_t>(request.bytes[at + address_length + 1]));
  {
    std::lock_guard<std::mutex> lock(mu_);
    requests_.push_back(request);
    changed_.notify_all();
  }

  // The reply is version, reply code, reserved zero and address type, followed by an address that
  // matches that type.
  std::string reply{5, static_cast<char>(reply_code_.load()), 0,
                    static_cast<char>(bound_type_.load())};
  if (bound_type_ == 1) reply += std::string("\x7f\0\0\x01", 4);
  if (bound_type_ == 3) reply += std::string("\x09localhost", 10);
  if (bound_type_ == 4) reply += std::string(15, '\0') + "\x01";
  reply += "\x1f\x90";  // bound port 8080
  // Only reply code 0 goes on to reach the target.
  if (!WriteAll(client, reply) || reply_code_.load() != 0) return;

  int target = ConnectLoopback(target_port_);
  // If the target cannot be reached, the thread wrapper still shuts down and closes the client.
  if (target < 0) return;
  // Pass bytes both ways until either side closes or the proxy stops.
  char buffer[8192];
  while (!stop_.load()) {
    pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    int rc = ::poll(fds, 2, kStepMs);
    if (rc < 0 && errno != EINTR) break;
    bool done = false;
    // The first side that reads zero bytes, errors, or cannot be forwarded ends the relay for
    // both.
    for (int i = 0; i < 2 && !done; ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
      done = n <= 0 || !WriteAll(fds[1 - i].fd, std::string_view(buffer, static_cast<size_t>(n)));
    }
    if (done) break;
  }
  ::shutdown(target, SHUT_RDWR);
  ::close(target);
}

}  // namespace testing_support
