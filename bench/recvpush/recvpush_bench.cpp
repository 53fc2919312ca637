// Records per second from a loopback push server through the receiver's two
// threads into the push queue and out through RecvPush_GetMultiPushPack, for
// packets of one row and of 200 rows; with the time from the server's send
// to the first window message of the packet (median and 99th percentile).
// Beside it, the floor with as many thread hand-offs: the same bytes over a
// plain loopback socket, read by one thread, handed to a second through a
// queue and a condition variable, and posted from there as one window
// message a row.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winmsg.h"
#include "push_records.h"
#include "qnRecvPush.h"
#include "testing/loopback_listener.h"
#include "testing/push_server.h"

namespace {

constexpr unsigned kPushMessage = 0x0400 + 1;
constexpr unsigned kNoticeMessage = 0x0400 + 2;

double Percentile(std::vector<double> samples, double p) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  size_t at = static_cast<size_t>(p * static_cast<double>(samples.size() - 1));
  return samples[at];
}

// Takes the `rows` window messages of one packet sent at `sent`, noting the
// time to the first; false when one does not come.
bool AwaitRowMessages(platform::HWND window, int rows, std::chrono::steady_clock::time_point sent,
                      std::vector<double>* latencies_us) {
  platform::WindowMessage got{};
  for (int i = 0; i < rows; ++i) {
    if (platform::GetMessage(window, &got, 5000) != platform::MessageWait::kMessage) return false;
    if (i == 0) {
      latencies_us->push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent)
              .count());
    }
  }
  return true;
}

void BM_PushThroughput(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  testing_support::PushServer server;
  platform::HWND window = platform::CreateMessageWindow();
  if (RecvPush_Initialize(1, window, kPushMessage, kNoticeMessage, RECVPUSH_NOTIFY,
                          RECVPUSH_NO_NOTIFY, 100000, 1000) != 0 ||
      RecvPush_Start("127.0.0.1", server.port(), 1) != 0 || !server.WaitForHello(nullptr)) {
    state.SkipWithError("receiver did not start");
    return;
  }
  recvpush_test::Record record(100);
  record.Body("push throughput");
  std::vector<std::string> further(static_cast<size_t>(rows - 1), "row body");
  const std::string packet = recvpush_test::Packet(record, further);
  std::vector<char> buffer(static_cast<size_t>(PUSHPACK_SIZE) * 64);
  std::vector<double> latencies_us;

  for (auto _ : state) {
    auto sent = std::chrono::steady_clock::now();
    server.SendPacket(packet);
    if (!AwaitRowMessages(window, rows, sent, &latencies_us)) {
      state.SkipWithError("no window message");
    }
    int taken = 0;
    while (taken < rows) {
      int n = RecvPush_GetMultiPushPack(buffer.data(), static_cast<unsigned>(buffer.size()), 64);
      if (n <= 0) break;
      taken += n;
    }
    benchmark::DoNotOptimize(taken);
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["send_to_window_median_us"] = Percentile(latencies_us, 0.5);
  state.counters["send_to_window_p99_us"] = Percentile(latencies_us, 0.99);
  RecvPush_Stop();
  RecvPush_Uninitialize();
  platform::DestroyMessageWindow(window);
}

// Packets from the reading thread to the handing-out thread.
class PlainQueue {
 public:
  void Push(std::string packet) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      packets_.push_back(std::move(packet));
    }
    ready_.notify_one();
  }
  bool Pop(std::string* out) {
    std::unique_lock<std::mutex> lock(mu_);
    ready_.wait(lock, [this] { return !packets_.empty() || closed_; });
    if (packets_.empty()) return false;
    *out = std::move(packets_.front());
    packets_.pop_front();
    return true;
  }
  void Close() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      closed_ = true;
    }
    ready_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::string> packets_;
  bool closed_ = false;
};

void BM_PlainTwoHandOffs(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  recvpush_test::Record record(100);
  record.Body("push throughput");
  std::vector<std::string> further(static_cast<size_t>(rows - 1), "row body");
  // The packet and the 9 bytes that frame it on the push server's wire.
  const std::string wire = std::string(9, '\0') + recvpush_test::Packet(record, further);

  testing_support::LoopbackListener listener("plain two hand-offs");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(listener.port()));
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int server = listener.Accept(5000);

  platform::HWND window = platform::CreateMessageWindow();
  PlainQueue queue;
  std::thread reader([&] {
    std::string packet(wire.size(), '\0');
    for (;;) {
      size_t got = 0;
      while (got < wire.size()) {
        ssize_t n = ::recv(client, packet.data() + got, wire.size() - got, 0);
        if (n <= 0) {
          queue.Close();
          return;
        }
        got += static_cast<size_t>(n);
      }
      queue.Push(packet);
    }
  });
  std::thread handler([&] {
    std::string packet;
    while (queue.Pop(&packet)) {
      for (int i = 0; i < rows; ++i) platform::PostMessage(window, kPushMessage, 0, 0);
    }
  });

  std::vector<double> latencies_us;
  for (auto _ : state) {
    auto sent = std::chrono::steady_clock::now();
    if (::send(server, wire.data(), wire.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(wire.size())) {
      state.SkipWithError("send failed");
      break;
    }
    if (!AwaitRowMessages(window, rows, sent, &latencies_us)) {
      state.SkipWithError("no window message");
    }
  }
  state.SetItemsProcessed(state.iterations() * rows);
  state.counters["send_to_window_median_us"] = Percentile(latencies_us, 0.5);
  state.counters["send_to_window_p99_us"] = Percentile(latencies_us, 0.99);
  ::shutdown(server, SHUT_RDWR);
  reader.join();
  handler.join();
  ::close(server);
  ::close(client);
  platform::DestroyMessageWindow(window);
}

BENCHMARK(BM_PlainTwoHandOffs)->Arg(1)->Arg(200)->UseRealTime();
BENCHMARK(BM_PushThroughput)->Arg(1)->Arg(200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
