/*
 * A mutex-guarded deque with one condition variable: Push appends and wakes one waiter, Pop takes
 * the front. WakeAll bumps a generation counter that each waiting Pop compares with the value it
 * saw on entry, so the wait ends when the counter changes even if no packet came.
 */
#include "appclient/pop_queue.h"

#include <chrono>

namespace appclient {

void PopQueue::Push(Packet packet) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    packets_.push_back(std::move(packet));
  }
  changed_.notify_one();
}

std::optional<Packet> PopQueue::Pop(int64_t timeout_ms) {
  std::unique_lock<std::mutex> lock(mu_);
  uint64_t wakes = wakes_;
  // Both a packet and a WakeAll may be seen at once; then the packet is returned.
  auto ready = [&] { return !packets_.empty() || wakes_ != wakes; };
  ++waiters_;
  bool woken = true;
  if (timeout_ms < 0) {
    changed_.wait(lock, ready);
  } else {
    woken = changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  }
  // waiters_ counts only callers inside the wait, as PopWaiters reports them.
  --waiters_;
  if (!woken) return std::nullopt;
  if (packets_.empty()) return std::nullopt;
  Packet packet = std::move(packets_.front());
  packets_.pop_front();
  return packet;
}

void PopQueue::WakeAll() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    ++wakes_;
  }
  changed_.notify_all();
}

int PopQueue::Waiters() {
  std::lock_guard<std::mutex> lock(mu_);
  return waiters_;
}

size_t PopQueue::Size() {
  std::lock_guard<std::mutex> lock(mu_);
  return packets_.size();
}

}  // namespace appclient
