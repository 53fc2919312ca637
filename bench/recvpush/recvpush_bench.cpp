// Records per second from a loopback push server through the receiver's two
// threads into the push queue and out through RecvPush_GetMultiPushPack, for
// packets of one row and of 200 rows; with the time from the server's send
// to the first window message of the packet (median and 99th percentile).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/winmsg.h"
#include "push_records.h"
#include "qnRecvPush.h"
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
    platform::WindowMessage got{};
    for (int i = 0; i < rows; ++i) {
      if (platform::GetMessage(window, &got, 5000) != platform::MessageWait::kMessage) {
        state.SkipWithError("no window message");
        break;
      }
      if (i == 0) {
        latencies_us.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent)
                .count());
      }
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

BENCHMARK(BM_PushThroughput)->Arg(1)->Arg(200)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
