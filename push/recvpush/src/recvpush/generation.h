// What the two threads of one start share: the connection settings of that
// start, its exit signal and the count of its threads still running. Every
// start makes a new one and the exit signal is never reset, so a thread that
// outlived its stop can never take a later start's run for its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace recvpush {

struct Notification {
  void* window = nullptr;
  unsigned int push_message = 0;
  unsigned int notice_message = 0;
  int push_mode = 2;
  int notice_mode = 2;
};

class Generation {
 public:
  Generation(std::string host, int port, int function_number, int batch, Notification notify)
      : host_(std::move(host)),
        port_(port),
        function_number_(function_number),
        batch_(batch),
        notify_(notify) {}

  const std::string& host() const { return host_; }
  int port() const { return port_; }
  int function_number() const { return function_number_; }
  int batch() const { return batch_; }
  const Notification& notify() const { return notify_; }

  void SignalExit() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      exit_ = true;
    }
    changed_.notify_all();
  }
  bool Exiting() const {
    std::lock_guard<std::mutex> lock(mu_);
    return exit_;
  }
  // Waits up to `ms` for the exit signal; true once it is set. No time
  // means no wait: a timed wait of zero still sleeps until the system's
  // timer comes round (tens of microseconds), once after every packet.
  bool WaitExit(int64_t ms) {
    std::unique_lock<std::mutex> lock(mu_);
    if (ms <= 0) return exit_;
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return exit_; });
  }

  // Stop gave up waiting: the threads still running must touch nothing shared.
  // Read for every record queued, so a flag of its own rather than the lock.
  void Abandon() { abandoned_ = true; }
  bool Abandoned() const { return abandoned_; }

  void ThreadStarting() {
    std::lock_guard<std::mutex> lock(mu_);
    ++running_;
  }
  // The last thing a thread of this start does.
  void ThreadEnded() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      --running_;
    }
    changed_.notify_all();
  }
  int Running() const {
    std::lock_guard<std::mutex> lock(mu_);
    return running_;
  }
  // True when every thread ended within `ms`.
  bool WaitThreadsEnded(int64_t ms) {
    std::unique_lock<std::mutex> lock(mu_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return running_ == 0; });
  }

 private:
  const std::string host_;
  const int port_;
  const int function_number_;
  const int batch_;
  const Notification notify_;

  mutable std::mutex mu_;
  std::condition_variable changed_;
  bool exit_ = false;
  std::atomic<bool> abandoned_{false};
  int running_ = 0;
};

}  // namespace recvpush
