// A push peer on loopback for the application-layer client's tests. It speaks
// the client's wire format with its own code, so a framing fault cannot hide
// on both sides:
//   u32 body length | u8 kind | u32 tag | body      (little-endian)
//   kind 1 hello (client -> peer): u16 count, count x i32 function numbers
//   kind 2 data (peer -> client), kind 3 reply (client -> peer, tag echoed)
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

class PushServer {
 public:
  static constexpr uint8_t kHello = 1;
  static constexpr uint8_t kData = 2;
  static constexpr uint8_t kReply = 3;

  struct Reply {
    uint32_t tag;
    std::string body;
  };

  // Listens on 127.0.0.1 at a free port.
  PushServer();
  ~PushServer();
  PushServer(const PushServer&) = delete;
  PushServer& operator=(const PushServer&) = delete;

  uint16_t port() const { return port_; }

  // Waits for the next client's hello; false on time-out.
  bool WaitForHello(std::vector<int32_t>* function_numbers, int timeout_ms = 5000);
  // Waits until exactly `count` clients are connected.
  bool WaitForOpenClients(int count, int timeout_ms = 5000);
  int OpenClients();

  // Sends a data frame to the newest client and returns its tag (0: no client).
  uint32_t SendPacket(std::string_view packet);
  // Sends a frame of any kind, tag and declared length; false without a client.
  bool SendFrame(uint8_t kind, uint32_t tag, std::string_view body);
  // Sends raw bytes, e.g. a frame header that promises more than follows.
  bool SendRaw(std::string_view bytes);

  // Waits for the next reply of any client.
  bool WaitForReply(Reply* reply, int timeout_ms = 5000);

  // Closes every client connection.
  void DropClients();
  // Stops accepting: later connects are refused.
  void CloseListener();

 private:
  struct Client {
    int fd;
    std::string buffer;
    bool hello_seen = false;
  };

  void Run();
  void Wake();
  // Cuts complete frames out of a client's buffer; false on a malformed frame.
  bool TakeFrames(Client& client);
  int NewestClientFd();

  int listen_fd_ = -1;
  int wake_pipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;

  std::mutex mu_;
  std::condition_variable changed_;
  bool stopping_ = false;
  bool close_listener_ = false;
  bool drop_clients_ = false;
  std::vector<Client> clients_;
  std::deque<std::vector<int32_t>> hellos_;
  std::deque<Reply> replies_;
  uint32_t next_tag_ = 1;
};

}  // namespace testing_support
