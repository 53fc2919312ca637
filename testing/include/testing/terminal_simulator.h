// A simulated line of terminal devices on a real pseudo-terminal: the code
// under test opens slave_path() as its serial port, and a thread on the
// master side answers each request frame as `device()` says.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/pty.h"
#include "testing/terminal_device.h"

namespace testing_support {

class TerminalSimulator {
 public:
  TerminalSimulator();
  ~TerminalSimulator();
  TerminalSimulator(const TerminalSimulator&) = delete;
  TerminalSimulator& operator=(const TerminalSimulator&) = delete;

  // Configure before Start(); the thread owns the device while it runs.
  TerminalDevice& device() { return device_; }
  const std::string& slave_path() const { return pty_.slave_path(); }
  // Lets `responder` answer instead of the device (for peers that speak no
  // frames, such as a modem). Set before Start().
  using Responder = std::function<std::vector<TerminalDevice::Timed>(std::string_view)>;
  void UseResponder(Responder responder) { responder_ = std::move(responder); }

  void Start();
  void Stop();
  // Frames seen so far (copied under the simulator's lock).
  std::vector<std::string> frames();

 private:
  void Run();

  PseudoTerminal pty_;
  TerminalDevice device_;
  Responder responder_;
  std::mutex mu_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace testing_support
