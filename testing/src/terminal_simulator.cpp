/*
 * Answers a TerminalDevice's traffic over a pseudo-terminal from a background thread. The thread
 * polls the master side every 5 ms and passes what it reads to responder_ if one is set, otherwise
 * to device_.Feed. It then writes each answer after that answer's delay. mu_ guards the device
 * between this thread and frames().
 */
#include "testing/terminal_simulator.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace testing_support {

TerminalSimulator::TerminalSimulator() = default;

TerminalSimulator::~TerminalSimulator() { Stop(); }

void TerminalSimulator::Start() {
  // Resetting stop_ lets Start run again after Stop.
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void TerminalSimulator::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

std::vector<std::string> TerminalSimulator::frames() {
  std::lock_guard<std::mutex> lock(mu_);
  return device_.frames();
}

void TerminalSimulator::Run() {
  while (!stop_) {
    struct pollfd p = {pty_.master_fd(), POLLIN, 0};
    if (poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) continue;
    char buf[512];
    ssize_t n = read(pty_.master_fd(), buf, sizeof buf);
    if (n <= 0) continue;
    std::vector<TerminalDevice::Timed> answers;
    {
      std::lock_guard<std::mutex> lock(mu_);
      const std::string_view bytes(buf, static_cast<size_t>(n));
      answers = responder_ ? responder_(bytes) : device_.Feed(bytes);
    }
    // Answers are written outside the lock, and their delays add up: delays of 10 and 20 write the
    // second answer about 30 ms after the read.
    for (const auto& answer : answers) {
      if (answer.delay_ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(answer.delay_ms));
      }
      pty_.Write(answer.bytes);
    }
  }
}

}  // namespace testing_support
