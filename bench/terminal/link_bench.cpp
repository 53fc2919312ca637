// Exchanges of the terminal link layer beside what the configured baud rate
// allows: the `..._share` counters are times over the line time of one exchange
// (request and reply at ten bits a byte), and `code_share` is what the
// library adds beyond its baseline in the same run, over that line time (it
// must stay under 0.05).
//
// Over a pseudo-terminal (BM_ExchangeOverPty) a simulated device answers on
// the master side. A pty has no baud limit, but its own cost (the kernel's
// buffer work and two thread wake-ups an exchange) is of the order of the
// budget: the baseline, measured in the same loop, is a plain write, poll and
// read of the same request frame over a second pty with the same simulated
// device (`pty_share`); `total_share` is the library's whole exchange and
// `code_share` the difference, all from the medians of the exchanges' times
// (`total_mean_share` and `pty_mean_share` give the means).
//
// Over an in-process line (BM_ExchangeOverMemoryLine) the line answers every
// write with a reply made beforehand, with no kernel and no other thread:
// what is measured is the library's own work (frames, CRC, time-outs, locks),
// so `code_share` is the whole time over the line time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "link.h"
#include "ports.h"
#include "testing/scoped_env.h"
#include "testing/terminal_simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMachine = 9;
constexpr int kEcho = 0x30;

// Request and reply frames, ten bits a byte on the line (8N1).
double LineSeconds(int baud, int data_bytes) { return 2.0 * (data_bytes + 7) * 10.0 / baud; }

// The echo's data: `data_bytes` bytes of 5A.
std::string EchoData(int data_bytes) { return std::string(static_cast<size_t>(data_bytes), 'Z'); }

std::vector<uint8_t> RequestFrame(int data_bytes) {
  const std::string frame = testing_support::RequestFrame(kMachine, kEcho, EchoData(data_bytes));
  return {frame.begin(), frame.end()};
}

// A device that echoes the request data with status 0.
void AnswerWithEcho(testing_support::TerminalSimulator& sim) {
  sim.device().set_machine(kMachine);
  sim.device().On(kEcho, [](const testing_support::Request& r) {
    testing_support::Answer a;
    a.data = r.data;
    return a;
  });
}

double Median(std::vector<double>& values) {
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// The baseline's side of a pty: the slave opened raw, as the library opens
// its port, and one request's plain write, poll and read of the reply.
class PlainPtyPort {
 public:
  explicit PlainPtyPort(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  ~PlainPtyPort() { ::close(fd_); }
  PlainPtyPort(const PlainPtyPort&) = delete;
  PlainPtyPort& operator=(const PlainPtyPort&) = delete;

  bool Exchange(const std::vector<uint8_t>& request, uint8_t* reply, size_t reply_size) {
    if (::write(fd_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
      return false;
    }
    for (size_t got = 0; got < reply_size;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
      const ssize_t n = ::read(fd_, reply + got, reply_size - got);
      if (n > 0) got += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

void BM_ExchangeOverPty(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int data_bytes = static_cast<int>(state.range(1));
  testing_support::TerminalSimulator sim;
  testing_support::TerminalSimulator plain_sim;
  AnswerWithEcho(sim);
  AnswerWithEcho(plain_sim);
  sim.Start();
  plain_sim.Start();
  testing_support::ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());
  if (terminal::OpenComSlot(3, baud) != 0) {
    state.SkipWithError("cannot open the pseudo-terminal");
    return;
  }
  PlainPtyPort plain(plain_sim.slave_path());
  const std::vector<uint8_t> request = RequestFrame(data_bytes);
  uint8_t buf[256] = {};
  uint8_t reply[terminal::kFrameBufferSize] = {};
  // Each exchange's time, kept so that the shares compare medians: a few
  // exchanges that wait for a busy core would otherwise swing the means by
  // more than the difference sought.
  std::vector<double> kit;
  std::vector<double> floor;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    int length = data_bytes;
    const int r = terminal::TermTransact(3, kMachine, kEcho, 500, 1000, &length, buf, 0, nullptr);
    const auto t1 = Clock::now();
    const bool plain_ok = plain.Exchange(request, reply, request.size());
    const auto t2 = Clock::now();
    if (r != 0 || length != data_bytes || !plain_ok) {
      state.SkipWithError("exchange failed");
      break;
    }
    kit.push_back(std::chrono::duration<double>(t1 - t0).count());
    floor.push_back(std::chrono::duration<double>(t2 - t1).count());
    state.SetIterationTime(kit.back());
  }
  terminal::CloseComSlot(3);
  sim.Stop();
  plain_sim.Stop();
  if (kit.empty()) return;

  const double line = LineSeconds(baud, data_bytes);
  const double n = static_cast<double>(kit.size());
  const double kit_share = Median(kit) / line;
  const double pty_share = Median(floor) / line;
  state.counters["total_share"] = kit_share;
  state.counters["pty_share"] = pty_share;
  state.counters["code_share"] = kit_share - pty_share;
  // The same over the means, outliers included.
  state.counters["total_mean_share"] = std::accumulate(kit.begin(), kit.end(), 0.0) / n / line;
  state.counters["pty_mean_share"] = std::accumulate(floor.begin(), floor.end(), 0.0) / n / line;
}

// An in-process line: every write of a whole request is answered at once
// with `reply`; purges drop what waits.
class MemoryLine final : public platform::SerialLine {
 public:
  explicit MemoryLine(std::vector<uint8_t> reply) : reply_(std::move(reply)) {}

  bool Write(const uint8_t*, size_t, int64_t) override {
    pending_ = reply_.data();
    left_ = reply_.size();
    return true;
  }
  ptrdiff_t ReadAvailable(uint8_t* buf, size_t max) override {
    const size_t n = std::min(max, left_);
    std::memcpy(buf, pending_, n);
    pending_ += n;
    left_ -= n;
    return static_cast<ptrdiff_t>(n);
  }
  void WaitReadable(int64_t) override {}
  bool DrainTx(int64_t) override { return true; }
  void Purge(unsigned flags) override {
    if (flags & (platform::kPurgeRxAbort | platform::kPurgeRxClear)) left_ = 0;
  }
  void SetDtr(bool) override {}
  bool Configure(int, platform::Parity) override { return true; }
  bool Close() override { return true; }

 private:
  std::vector<uint8_t> reply_;
  const uint8_t* pending_ = nullptr;
  size_t left_ = 0;
};

// The echo's reply frame, status 0.
std::vector<uint8_t> EchoReply(int data_bytes) {
  const std::string frame = testing_support::ReplyFrame(kMachine, 0, EchoData(data_bytes));
  return {frame.begin(), frame.end()};
}

void BM_ExchangeOverMemoryLine(benchmark::State& state) {
  const int baud = static_cast<int>(state.range(0));
  const int data_bytes = static_cast<int>(state.range(1));
  terminal::InstallComLine(4, std::make_unique<MemoryLine>(EchoReply(data_bytes)), baud);
  std::vector<uint8_t> buf(256, 0x5A);
  const auto start = Clock::now();
  for (auto _ : state) {
    int length = data_bytes;
    if (terminal::TermTransact(4, kMachine, kEcho, 500, 1000, &length, buf.data(), 0, nullptr) !=
            0 ||
        length != data_bytes) {
      state.SkipWithError("exchange failed");
      break;
    }
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  terminal::InstallComLine(4, nullptr);
  const double line = LineSeconds(baud, data_bytes);
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["line_us"] = line * 1e6;
  state.counters["code_share"] = seconds / n / line;
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int baud : {19200, 115200}) {
    for (int size : {0, 64, 248}) b->Args({baud, size});
  }
}

}  // namespace

BENCHMARK(BM_ExchangeOverPty)
    ->Apply(Sizes)
    ->ArgNames({"baud", "data"})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExchangeOverMemoryLine)
    ->Apply(Sizes)
    ->ArgNames({"baud", "data"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
