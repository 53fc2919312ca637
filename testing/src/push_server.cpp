/*
 * Runs a loopback TCP server on its own thread that speaks length-prefixed frames: a 9-byte header
 * holding a little-endian body length, one kind byte and a little-endian tag, followed by the
 * body. Run polls the wake pipe, the listener and every client, appends received bytes to each
 * client's buffer and lets TakeFrames move complete hello and reply frames into queues, notifying
 * changed_. Test threads block on changed_ in the Wait methods and send through the newest client.
 * mu_ guards all of this state, and Run drops it only while polling; the wake pipe ends that poll
 * when a flag changes.
 */
#include "testing/push_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace testing_support {
namespace {

uint32_t LoadU32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  // The value is little-endian: the bytes 01 02 00 00 load as 0x0201, which is 513.
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

std::string StoreU32(uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>(v >> (8 * i));
  return out;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. An error or a
    // zero-byte send gives false.
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

PushServer::PushServer() {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listen_fd_ < 0 || bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listen_fd_, 16) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
      pipe2(wake_pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    throw std::runtime_error("push server: cannot listen on loopback");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, once every descriptor it polls is set up.
  thread_ = std::thread([this] { Run(); });
}

PushServer::~PushServer() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  // The flag set under the lock and the wake byte make Run leave its poll. Joining before closing
  // keeps the thread from polling descriptors while they are being closed.
  Wake();
  thread_.join();
  for (Client& c : clients_) close(c.fd);
  if (listen_fd_ >= 0) close(listen_fd_);
  close(wake_pipe_[0]);
  close(wake_pipe_[1]);
}

void PushServer::Wake() {
  char byte = 1;
  // The pipe is non-blocking, so a full pipe drops this byte; a byte already waiting in it wakes
  // the poll anyway.
  [[maybe_unused]] ssize_t n = write(wake_pipe_[1], &byte, 1);
}

bool PushServer::TakeFrames(Client& client) {
  for (;;) {
    // True means more bytes are needed. False marks a broken frame and makes Run close the client.
    // Run calls this with mu_ held.
    if (client.buffer.size() < 9) return true;
    uint32_t length = LoadU32(client.buffer.data());
    // Lengths above 65536 are rejected before any wait for the body, so a corrupt header cannot
    // make the buffer grow without limit.
    if (length > 65536) return false;
    if (client.buffer.size() < 9 + length) return true;
    uint8_t kind = static_cast<uint8_t>(client.buffer[4]);
    uint32_t tag = LoadU32(client.buffer.data() + 5);
    std::string body = client.buffer.substr(9, length);
    client.buffer.erase(0, 9 + length);
    if (kind == kHello) {
      if (body.size() < 2) return false;
      size_t count =
          static_cast<unsigned char>(body[0]) | (static_cast<unsigned char>(body[1]) << 8);
      // The body must be exactly the count plus its numbers: a count of 2 needs a body of 2 + 8 =
      // 10 bytes.
      if (body.size() != 2 + 4 * count) return false;
      std::vector<int32_t> numbers;
      for (size_t i = 0; i < count; ++i) {
        numbers.push_back(static_cast<int32_t>(LoadU32(body.data() + 2 + 4 * i)));
      }
      client.hello_seen = true;
      hellos_.push_back(std::move(numbers));
    } else if (kind == kReply) {
      replies_.push_back({tag, std::move(body)});
    } else {
      return false;
    }
    changed_.notify_all();
  }
}

void PushServer::Run() {
  std::unique_lock<std::mutex> lock(mu_);
  while (!stopping_) {
    if (close_listener_ && listen_fd_ >= 0) {
      close(listen_fd_);
      listen_fd_ = -1;
      changed_.notify_all();
    }
    if (drop_clients_) {
      for (Client& c : clients_) close(c.fd);
      clients_.clear();
      drop_clients_ = false;
      changed_.notify_all();
    }
    std::vector<pollfd> polls;
    polls.push_back({wake_pipe_[0], POLLIN, 0});
    polls.push_back({listen_fd_, POLLIN, 0});  // a negative fd is skipped
    for (Client& c : clients_) polls.push_back({c.fd, POLLIN, 0});
    lock.unlock();
    // There is no time-out: only client input, a new connection or a wake byte ends the wait.
    poll(polls.data(), polls.size(), -1);
    lock.lock();
    if (polls[0].revents & POLLIN) {
      char drain[64];
      while (read(wake_pipe_[0], drain, sizeof drain) > 0) {
      }
    }
    if (listen_fd_ >= 0 && (polls[1].revents & POLLIN)) {
      int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0) clients_.push_back({fd, {}, false});
      changed_.notify_all();
    }
    // Clients read in this pass; those accepted or dropped meanwhile wait for the next.
    for (size_t i = 2; i < polls.size(); ++i) {
      if (!(polls[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      for (size_t k = 0; k < clients_.size(); ++k) {
        Client& c = clients_[k];
        // Clients are matched by descriptor rather than by index, because erasing one client
        // shifts the rest out of line with polls.
        if (c.fd != polls[i].fd) continue;
        char buffer[65536];
        ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) c.buffer.append(buffer, static_cast<size_t>(n));
        // A zero-byte recv from a closed peer, a receive error or a bad frame each close and
        // forget the client.
        if (n <= 0 || !TakeFrames(c)) {
          close(c.fd);
          clients_.erase(clients_.begin() + static_cast<ptrdiff_t>(k));
          changed_.notify_all();
        }
        break;
      }
    }
  }
}

bool PushServer::WaitForHello(std::vector<int32_t>* function_numbers, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [&] { return !hellos_.empty(); })) {
    return false;
  }
  // Hellos are taken oldest first; a null pointer just discards one.
  if (function_numbers != nullptr) *function_numbers = hellos_.front();
  hellos_.pop_front();
  return true;
}

// The wait is for an exact count, so a count of 0 waits for every client to go.
bool PushServer::WaitForOpenClients(int count, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return static_cast<int>(clients_.size()) == count; });
}

int PushServer::OpenClients() {
  std::lock_guard<std::mutex> lock(mu_);
  return static_cast<int>(clients_.size());
}

// Reads clients_ without locking; SendRaw calls it with mu_ held.
int PushServer::NewestClientFd() { return clients_.empty() ? -1 : clients_.back().fd; }

uint32_t PushServer::SendPacket(std::string_view packet) {
  uint32_t tag;
  {
    std::lock_guard<std::mutex> lock(mu_);
    tag = next_tag_++;
  }
  // Tags come from a counter taken under mu_. A failed send returns 0.
  return SendFrame(kData, tag, packet) ? tag : 0;
}

bool PushServer::SendFrame(uint8_t kind, uint32_t tag, std::string_view body) {
  std::string frame = StoreU32(static_cast<uint32_t>(body.size()));
  frame.push_back(static_cast<char>(kind));
  frame += StoreU32(tag);
  frame.append(body);
  return SendRaw(frame);
}

bool PushServer::SendRaw(std::string_view bytes) {
  std::lock_guard<std::mutex> lock(mu_);
  int fd = NewestClientFd();
  return fd >= 0 && WriteAll(fd, bytes);
}

bool PushServer::WaitForReply(Reply* reply, int timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [&] { return !replies_.empty(); })) {
    return false;
  }
  if (reply != nullptr) *reply = std::move(replies_.front());
  replies_.pop_front();
  return true;
}

void PushServer::DropClients() {
  std::unique_lock<std::mutex> lock(mu_);
  drop_clients_ = true;
  Wake();
  // Only Run closes client descriptors, so this call blocks until Run has closed them and cleared
  // the flag.
  changed_.wait(lock, [&] { return !drop_clients_; });
}

void PushServer::CloseListener() {
  std::unique_lock<std::mutex> lock(mu_);
  close_listener_ = true;
  Wake();
  // Returns once Run has closed the listener and set listen_fd_ to -1.
  changed_.wait(lock, [&] { return listen_fd_ < 0; });
}

}  // namespace testing_support
