// The routing library under load and faults: many connections driven from
// several threads send random bodies to an echoing router and check every
// echo byte for byte, while the router's end of a random connection is cut
// every 150 to 450 ms; a cut connection is opened again and goes on. At the
// end every descriptor the run opened is closed again.
//
// KIT_SOAK_SECONDS (default 10), KIT_SOAK_CONNECTIONS (16) and
// KIT_SOAK_THREADS (4) make it longer or wider when run by hand, e.g.
//   KIT_SOAK_SECONDS=600 KIT_SOAK_CONNECTIONS=36 KIT_SOAK_THREADS=8
//   ctest -L routing-soak --timeout 900
#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "settings.h"
#include "testing/fake_router.h"
#include "vexalib.h"

namespace {

using testing_support::FakeRouter;
using testing_support::SessionScript;

int Setting(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

int OpenDescriptors() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

struct Totals {
  std::atomic<long> round_trips{0};
  std::atomic<long> failed_on_cut{0};
  std::atomic<long> reopened{0};
  std::atomic<long> mismatches{0};
  std::atomic<long> reopen_failures{0};
};

// One thread's share of the connections: send, read the echo, compare.
void Drive(std::vector<int> ids, unsigned seed, std::chrono::steady_clock::time_point end,
           Totals* totals) {
  std::mt19937 random(seed);
  std::vector<char> body(8000);
  std::vector<char> echo(8200);
  while (std::chrono::steady_clock::now() < end) {
    const int id = ids[random() % ids.size()];
    const int length = 1 + static_cast<int>(random() % body.size());
    // Half the bodies repeat a short pattern, so that they compress.
    const bool repetitive = random() % 2 == 0;
    for (int i = 0; i < length; ++i) {
      body[i] = static_cast<char>(repetitive ? "routing"[i % 7] : random());
    }
    int code = 0;
    char text[300];
    RouteAddress to{{id, 1, 2, 3, 4, 5, 1}};
    int echo_length = 0;
    const bool ok = VexaSendMessage(body.data(), length, &code, text, &to, id, 0, 0, 1,
                                    repetitive ? 1 : 0) == 1 &&
                    VexaReadMessage(echo.data(), static_cast<int>(echo.size()), &echo_length, id,
                                    nullptr, &code, text, 5000) == 1;
    if (ok) {
      if (echo_length != length || std::memcmp(echo.data(), body.data(), length) != 0) {
        ++totals->mismatches;
      }
      ++totals->round_trips;
      continue;
    }
    // Only a cut connection may fail: it is opened again.
    ++totals->failed_on_cut;
    bool reopened = false;
    for (int attempt = 0; attempt < 20 && !reopened; ++attempt) {
      reopened = VexaReConnect(id, &code, text) == 1;
    }
    if (reopened) {
      ++totals->reopened;
    } else {
      ++totals->reopen_failures;
    }
  }
}

TEST(RoutingSoak, EchoesStayExactWhileServerSocketsAreCut) {
  const int seconds = Setting("KIT_SOAK_SECONDS", 10);
  const int connection_count = Setting("KIT_SOAK_CONNECTIONS", 16);
  const int thread_count = Setting("KIT_SOAK_THREADS", 4);
  vexa::Timings().exit_wait_ms = 0;
  const int descriptors_before = OpenDescriptors();
  Totals totals;
  long resident_after_warm_up = 0;
  long resident_at_end = 0;
  {
    SessionScript script;
    script.cipher_type = 3;
    script.record = false;  // a long run must not keep every frame
    FakeRouter router(script);
    router.SetResponder(FakeRouter::Echo());
    int code = 0;
    char text[300];
    ASSERT_EQ(VexaInit(&code, text), 1);
    std::vector<int> ids;
    for (int i = 0; i < connection_count; ++i) {
      const int id = VexaConnect("127.0.0.1", router.port(), &code, text, -1);
      ASSERT_GT(id, 0) << code;
      ids.push_back(id);
    }

    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> drivers;
    for (int t = 0; t < thread_count; ++t) {
      std::vector<int> share;
      for (size_t i = t; i < ids.size(); i += thread_count) share.push_back(ids[i]);
      if (!share.empty()) drivers.emplace_back(Drive, share, 1000u + t, end, &totals);
    }
    std::mt19937 random(7);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 301));
      const size_t open = router.DropEndedConnections();
      if (open > 0) {
        if (auto victim = router.WaitConnection(random() % open, 0)) victim->Close();
      }
      if (resident_after_warm_up == 0 &&
          std::chrono::steady_clock::now() - start > std::chrono::seconds(seconds) / 5) {
        resident_after_warm_up = ResidentKb();
      }
    }
    for (std::thread& d : drivers) d.join();
    resident_at_end = ResidentKb();
    for (int id : ids) VexaClose(id, 0);
    VexaExit();
  }
  std::printf(
      "%ld round trips, %ld failed on a cut, %ld reopened; resident %ld kB after warm-up, "
      "%ld kB at the end\n",
      totals.round_trips.load(), totals.failed_on_cut.load(), totals.reopened.load(),
      resident_after_warm_up, resident_at_end);
  EXPECT_EQ(totals.mismatches.load(), 0);
  EXPECT_EQ(totals.reopen_failures.load(), 0);
  EXPECT_GT(totals.round_trips.load(), 0);
  EXPECT_GT(totals.reopened.load(), 0) << "no cut was seen";
  EXPECT_EQ(OpenDescriptors(), descriptors_before);
}

}  // namespace
