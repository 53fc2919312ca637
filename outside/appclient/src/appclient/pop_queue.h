// The one queue of received packets that App_Pop serves: App_Pop names no
// connection, so packets of every connection wait here in arrival order.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace appclient {

struct Packet {
  int index;
  uint64_t serial;  // the connection that received it
  uint32_t tag;
  std::string body;
};

class PopQueue {
 public:
  void Push(Packet packet);
  // The oldest packet, waiting up to `timeout_ms` (negative: no limit). Empty
  // on time-out and when WakeAll ends the wait.
  std::optional<Packet> Pop(int64_t timeout_ms);
  // Ends the waits in progress (a connection was closed).
  void WakeAll();
  size_t Size();
  // Callers waiting in Pop.
  int Waiters();

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  std::deque<Packet> packets_;
  uint64_t wakes_ = 0;
  int waiters_ = 0;
};

}  // namespace appclient
