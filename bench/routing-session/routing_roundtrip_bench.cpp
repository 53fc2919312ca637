// Round trips per second of one routed message: VexaSendMessage to the
// scripted routing server, which sends the body straight back, and
// VexaReadMessage of the answer; beside a plain TCP echo of the same number
// of bytes (header and body) on loopback in the same run. Bodies of 64 B,
// 1 KiB and 8 KiB; cipher types 0 (plain) and 3.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "frame.h"
#include "settings.h"
#include "testing/fake_router.h"
#include "vexalib.h"

namespace {

// Body sizes; the library run pairs each with cipher types 0 and 3.
constexpr int kBodySizes[] = {64, 1024, 8116};

// Deterministic bytes from a linear congruential step with fixed seed 99, keeping bits 16 to 23 of
// each state: the first step gives 1873839200, shifted 28592, byte 176.
std::string Body(int size) {
  std::string body(static_cast<size_t>(size), '\0');
  uint32_t seed = 99;
  for (char& c : body) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return body;
}

void LibraryRoundTrip(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  testing_support::SessionScript script;
  script.cipher_type = static_cast<int32_t>(state.range(1));
  script.record = false;
  testing_support::FakeRouter router(script);
  router.SetResponder(testing_support::FakeRouter::Echo());
  vexa::Timings().exit_wait_ms = 0;
  int code = 0;
  char text[300] = {};
  // An id of zero or below counts as failure; the id then heads the route address and picks the
  // connection for the read.
  int id = VexaConnect("127.0.0.1", router.port(), &code, text, -1);
  if (id <= 0) {
    state.SkipWithError("connect failed");
    return;
  }
  // The router's version frame answer is none; the connection is quiet now.
  const std::string body = Body(size);
  std::vector<char> buffer(8192);
  RouteAddress to{{id, 1, 2, 3, 4, 5, 1}};
  int length = 0;
  for (auto _ : state) {
    // One send and the read of its echo per iteration; a wrong answer length also fails, and the
    // loop stops at the first failure.
    if (!VexaSendMessage(body.data(), size, &code, text, &to, 0, 0, 0, 1, 0) ||
        !VexaReadMessage(buffer.data(), static_cast<int>(buffer.size()), &length, id, nullptr,
                         &code, text, 10000) ||
        length != size) {
      state.SkipWithError("round trip failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  // Bytes count the body once per trip, without the header, as the plain echo does.
  state.SetBytesProcessed(state.iterations() * size);
  VexaExit();
}

// A loopback echo server on its own thread and one client socket.
class PlainEcho {
 public:
  // Port 0 in the zeroed address lets the system pick a free loopback port, read back by
  // getsockname; connect returns before accept because the backlog queues it.
  PlainEcho() {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    client_ = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(client_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    // Nagle's algorithm is off on both ends so each small write leaves at once.
    int one = 1;
    ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // The thread owns the accepted socket, writes back what it reads, looping over short sends,
    // and closes it when recv returns zero or an error.
    echo_ = std::thread([server] {
      char buffer[8192];
      for (;;) {
        ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        for (ssize_t done = 0; done < n;) {
          ssize_t w = ::send(server, buffer + done, static_cast<size_t>(n - done), MSG_NOSIGNAL);
          if (w <= 0) break;
          done += w;
        }
      }
      ::close(server);
    });
  }
  // Shutting the client down makes the echo thread's recv return, so the join can finish before
  // the client is closed.
  ~PlainEcho() {
    ::shutdown(client_, SHUT_RDWR);
    echo_.join();
    ::close(client_);
  }
  // A short send is a failure; the reads loop because TCP may split the echo, and back must
  // already hold bytes.size() bytes; contents are not compared.
  bool RoundTrip(const std::string& bytes, std::string* back) {
    if (::send(client_, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(bytes.size())) {
      return false;
    }
    size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::recv(client_, back->data() + got, bytes.size() - got, 0);
      if (n <= 0) return false;
      got += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int client_ = -1;
  std::thread echo_;
};

void PlainEchoRoundTrip(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  PlainEcho echo;
  // Header size plus body size, so the wire carries as many bytes as a library frame.
  const std::string bytes = Body(vexa::kHeaderSize + size);
  std::string back(bytes.size(), '\0');
  for (auto _ : state) {
    if (!echo.RoundTrip(bytes, &back)) {
      state.SkipWithError("echo failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * size);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int size : kBodySizes) b->Args({size});
}

void SizesAndCiphers(benchmark::internal::Benchmark* b) {
  for (int size : kBodySizes) {
    for (int type : {0, 3}) b->Args({size, type});
  }
}

}  // namespace

BENCHMARK(PlainEchoRoundTrip)->Apply(Sizes)->ArgNames({"body"})->UseRealTime();
BENCHMARK(LibraryRoundTrip)->Apply(SizesAndCiphers)->ArgNames({"body", "cipher"})->UseRealTime();
BENCHMARK_MAIN();
