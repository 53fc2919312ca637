// Exchanges per second over a pseudo-terminal with a simulated device,
// beside what the configured baud rate allows. A pty has no baud limit, so
// the measured time per exchange is the code's own cost (library, kernel
// and simulator); the serial line is the real limit, and `code_share` is
// that cost over the line time of one exchange (it must stay under 0.05).
// Beside it, the floor: the same bytes over a pseudo-terminal with plain
// write, poll and read calls and an echoing thread on the master side, which
// pays the kernel's and the scheduler's part of an exchange and nothing else.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "link.h"
#include "ports.h"
#include "testing/pty.h"
#include "testing/scoped_env.h"
#include "testing/terminal_simulator.h"

namespace {

void BM_ExchangeOverPty(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int data_bytes = static_cast<int>(state.range(1));
  testing_support::TerminalSimulator sim;
  sim.device().set_machine(9);
  sim.device().On(0x30, [](const testing_support::Request& r) {
    testing_support::Answer a;
    a.data = r.data;
    return a;
  });
  sim.Start();
  testing_support::ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());
  if (terminal::OpenComSlot(3, baud) != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  uint8_t buf[256] = {};
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    int length = data_bytes;
    int r = terminal::TermTransact(3, 9, 0x30, 500, 1000, &length, buf, 0, nullptr);
    if (r != 0) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  terminal::CloseComSlot(3);
  sim.Stop();

  // Request and reply frames, ten bits a byte on the line (8N1).
  const double line_bytes = 2.0 * (data_bytes + 7);
  const double line_seconds = line_bytes * 10.0 / baud;
  const double per_exchange = seconds / static_cast<double>(state.iterations());
  state.counters["exchanges_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["line_bytes_per_s"] = baud / 10.0;
  state.counters["line_exchanges_per_s"] = 1.0 / line_seconds;
  state.counters["code_share"] = per_exchange / line_seconds;
}

// Reads `count` bytes from `fd`, waiting with poll slices of `slice_ms`.
bool ReadAll(int fd, char* out, size_t count, int slice_ms, const std::atomic<bool>* stop) {
  size_t got = 0;
  while (got < count) {
    if (stop != nullptr && stop->load()) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, slice_ms) <= 0) continue;
    ssize_t n = ::read(fd, out + got, count - got);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return true;
}

void BM_PlainPtyExchange(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const size_t frame = static_cast<size_t>(state.range(1)) + 7;
  testing_support::PseudoTerminal pty;
  int fd = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios tio{};
  ::tcgetattr(fd, &tio);
  ::cfmakeraw(&tio);
  ::tcsetattr(fd, TCSANOW, &tio);
  std::atomic<bool> stop{false};
  // The device side answers every request with as many bytes, as the
  // simulator does (it waits in 5 ms slices too).
  std::thread device([&] {
    std::string request(frame, '\0');
    while (ReadAll(pty.master_fd(), request.data(), frame, 5, &stop)) {
      request[0] = static_cast<char>(0xC2);
      pty.Write(request);
    }
  });
  const std::string request(frame, '\x5A');
  std::string reply(frame, '\0');
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (::write(fd, request.data(), frame) != static_cast<ssize_t>(frame) ||
        !ReadAll(fd, reply.data(), frame, 1000, nullptr)) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stop = true;
  device.join();
  ::close(fd);
  const double line_seconds = 2.0 * static_cast<double>(frame) * 10.0 / baud;
  state.counters["floor_share"] = seconds / static_cast<double>(state.iterations()) / line_seconds;
}

BENCHMARK(BM_PlainPtyExchange)
    ->Args({115200, 0})
    ->Args({115200, 64})
    ->Args({115200, 248})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_ExchangeOverPty)
    ->Args({19200, 0})
    ->Args({19200, 64})
    ->Args({19200, 248})
    ->Args({115200, 0})
    ->Args({115200, 64})
    ->Args({115200, 248})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
