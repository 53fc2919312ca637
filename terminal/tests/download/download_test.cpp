// Program download on a fake line and a manual clock: the image as sent, the
// relays switched on and off in order, failures part-way, files refused
// before any I/O; then one download over a pseudo-terminal.
#include "download.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <fstream>

#include "command_table.h"
#include "device_constants.h"
#include "pollex411sfj.h"
#include "testing/fast_forward_clock.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"
#include "testing/terminal_simulator.h"

namespace {

using namespace command_table;

Bytes Pattern(size_t from, size_t to) {
  Bytes out;
  for (size_t i = from; i < to; ++i) out.push_back(static_cast<char>(i % 3 != 0 ? i : i + 2));
  return out;
}

class DownloadTest : public CommandTableTest {
 protected:
  std::string WriteImage(const std::string& name, const Bytes& bytes) {
    return dir_.WriteFile(name, bytes).string();
  }
  // The requests the device saw with `command`, in order.
  std::vector<Request> Sent(uint8_t command) const {
    std::vector<Request> out;
    for (const Request& r : device_.requests()) {
      if (r.command == command) out.push_back(r);
    }
    return out;
  }
  testing_support::TempDir dir_;
};

// A 1000-byte file fills blocks 0 to 7 partly; the rest of the 480 blocks
// carry the pattern, and the sum covers all 61,440 bytes.
TEST_F(DownloadTest, ASmallImageIsSentAs480BlocksWithThePatternAndTheSum) {
  Bytes file;
  for (int i = 0; i < 1000; ++i) file.push_back(static_cast<char>((i * 7) & 0xFF));
  const std::string path = WriteImage("small.bin", file);
  const int64_t start = clock_.MonotonicMs();
  ASSERT_EQ(Pollex411_LoadP(kPort, 9, path.c_str(), 0, nullptr), 0);

  const Bytes image = file + Pattern(1000, 61440);
  std::vector<uint8_t> commands;
  for (const Request& r : device_.requests()) {
    if (commands.empty() || commands.back() != r.command) commands.push_back(r.command);
  }
  EXPECT_EQ(commands, (std::vector<uint8_t>{0xE7, 0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(Sent(0xE7)[0].data, Buffer(terminal::provisional::kLoaderGuardWord, 5));
  EXPECT_EQ(Sent(0x01)[0].data, Buffer(terminal::provisional::kLoaderStartBlock, 5));
  std::vector<Request> blocks = Sent(0x02);
  const std::vector<Request> rest = Sent(0x03);
  blocks.insert(blocks.end(), rest.begin(), rest.end());
  ASSERT_EQ(blocks.size(), 480u);
  Bytes sent;
  for (size_t b = 0; b < blocks.size(); ++b) {
    ASSERT_EQ(blocks[b].data.size(), 130u);
    const unsigned address =
        static_cast<uint8_t>(blocks[b].data[0]) * 256u + static_cast<uint8_t>(blocks[b].data[1]);
    ASSERT_EQ(address, b * 128) << b;
    sent += blocks[b].data.substr(2);
  }
  EXPECT_EQ(Hex(sent), Hex(image));
  unsigned sum = 0;
  for (char c : image) sum += static_cast<uint8_t>(c);
  const Bytes sum_bytes{static_cast<char>((sum >> 8) & 0xFF), static_cast<char>(sum & 0xFF)};
  EXPECT_EQ(Hex(Sent(0x04)[0].data), Hex(sum_bytes));
  // Pauses of 100 ms before the start, the first block, the others and the sum.
  EXPECT_GE(clock_.MonotonicMs() - start, 400);
}

// On: relay 3 directly, then relay 7 wrapped through 3. Off: 7 first.
TEST_F(DownloadTest, RelaysSwitchOnOutwardInAndOffInwardOut) {
  device_.AddRelay(3);
  device_.AddRelay(7);
  const uint8_t route[] = {3, 1, 7, 2};
  const std::string path = WriteImage("one.bin", "x");
  ASSERT_EQ(Pollex411_LoadP(kPort, 9, path.c_str(), 2, route), 0);
  const std::vector<Request> on = Sent(0x08), off = Sent(0x09);
  ASSERT_EQ(on.size(), 2u);
  ASSERT_EQ(off.size(), 2u);
  EXPECT_EQ(on[0].machine, 3);
  EXPECT_EQ(on[0].data, "\x01");
  EXPECT_EQ(on[1].machine, 7);
  EXPECT_EQ(on[1].data, "\x02");
  EXPECT_EQ(off[0].machine, 7);
  EXPECT_EQ(off[1].machine, 3);
  // The first frame on the line goes to relay 3 unwrapped; the second is a
  // hop frame through relay 3 carrying the frame to relay 7.
  const std::vector<Bytes>& frames = device_.frames();
  EXPECT_EQ(Hex(frames[0]), Hex(testing_support::RequestFrame(3, 0x08, "\x01")));
  EXPECT_EQ(static_cast<uint8_t>(frames[1][1]), 3);
  EXPECT_EQ(Hex(frames[2]), Hex(testing_support::RequestFrame(7, 0x08, "\x02")));
  // The order on the line: both relays on, the loader's commands, both off.
  EXPECT_EQ(device_.requests().front().command, 0x08);
  EXPECT_EQ(device_.requests().back().command, 0x09);
  EXPECT_EQ(device_.requests().back().machine, 3);
}

TEST_F(DownloadTest, ARefusedBlockStopsWithItsStatusAndNoSum) {
  device_.AddRelay(3);
  const uint8_t route[] = {3, 1};
  device_.On(0x03, [](const Request& r) {
    const bool block200 = r.data.substr(0, 2) == Bytes("\x64\x00", 2);  // 200 x 128
    return testing_support::Replying("", block200 ? 3 : 0);
  });
  const std::string path = WriteImage("img.bin", Bytes(2000, 'i'));
  EXPECT_EQ(Pollex411_LoadP(kPort, 9, path.c_str(), 1, route), 3);
  EXPECT_EQ(Sent(0x03).size(), 200u);  // blocks 1 to 200
  EXPECT_TRUE(Sent(0x04).empty());
  // The relay is switched back all the same; its own failure would win.
  EXPECT_EQ(Sent(0x09).size(), 1u);
  device_.On(0x09, [](const Request&) { return testing_support::Replying("", 6); });
  EXPECT_EQ(Pollex411_LoadP(kPort, 9, path.c_str(), 1, route), 6);
}

TEST_F(DownloadTest, ARelayThatRefusesPassThroughEndsTheDownload) {
  device_.AddRelay(3);
  device_.AddRelay(7);
  device_.On(
      0x08, [](const Request& r) { return testing_support::Replying("", r.machine == 7 ? 4 : 0); });
  const uint8_t route[] = {3, 1, 7, 2};
  const std::string path = WriteImage("img.bin", "abc");
  EXPECT_EQ(Pollex411_LoadP(kPort, 9, path.c_str(), 2, route), 4);
  EXPECT_TRUE(Sent(0xE7).empty());
}

// Files that cannot be an image are refused before a byte goes out.
TEST_F(DownloadTest, UnusableFilesAreRefusedWithoutIo) {
  const std::string big = WriteImage("big.bin", Bytes(61441, 'b'));
  const std::string empty = WriteImage("empty.bin", "");
  const std::string fifo = (dir_ / "fifo").string();
  const std::string folder = dir_.path().string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const uint8_t route[] = {3, 1};
  struct Case {
    const char* name;
    const char* path;
    int hops;
  } cases[] = {
      {"missing", "/nonexistent/image.bin", 0},
      {"missing behind a relay", "/nonexistent/image.bin", 1},
      {"too large", big.c_str(), 0},
      {"empty", empty.c_str(), 0},
      {"a directory", folder.c_str(), 0},
      {"a fifo", fifo.c_str(), 0},
      {"no name", nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Pollex411_LoadP(kPort, 9, c.path, c.hops, route), terminal::kOutOfRange) << c.name;
  }
  EXPECT_EQ(Pollex411_LoadP(kPort, 9, big.c_str(), 40, route), terminal::kOutOfRange);
  EXPECT_EQ(Pollex411_LoadP(kPort, 300, big.c_str(), 0, route), terminal::kOutOfRange);
  EXPECT_TRUE(line_->written().empty());

  // Exactly 61,440 bytes is a whole image.
  const Bytes whole(61440, 'w');
  ASSERT_EQ(Pollex411_LoadP(kPort, 9, WriteImage("whole.bin", whole).c_str(), 0, nullptr), 0);
  EXPECT_EQ(Sent(0x03).back().data.substr(2), Bytes(128, 'w'));
}

// The loader's replies may be slow: 10 s for the start per relay and one
// more, 10 s for the rest.
TEST_F(DownloadTest, TheLoaderGetsItsLongTimeLimits) {
  device_.AddRelay(3);
  const uint8_t route[] = {3, 1};
  device_.On(0xE7, [](const Request&) { return testing_support::Replying("", 0, 20000); });
  const std::string path = WriteImage("img.bin", "abc");
  EXPECT_EQ(Pollex411_LoadP(kPort, 9, path.c_str(), 1, route), 0);
  device_.On(0xE7, [](const Request&) { return testing_support::Replying("", 0, 20001); });
  EXPECT_EQ(Pollex411_LoadP(kPort, 9, path.c_str(), 1, route), terminal::kStartTimeout);
}

// A whole download over a real pseudo-terminal to the simulated terminal,
// its pauses skipped on the clock.
TEST(DownloadOverPty, ASmallImageReachesTheSimulatedTerminal) {
  testing_support::TerminalSimulator sim;
  sim.device().set_machine(9);
  sim.Start();
  testing_support::FastForwardClock clock;
  terminal::SetLinkClock(&clock);
  testing_support::ScopedEnv map("PLX_COM_MAP", "5=" + sim.slave_path());
  testing_support::TempDir dir;
  const std::string path = dir.WriteFile("app.bin", Bytes(300, '\x5A')).string();
  ASSERT_EQ(IniCom(5, 0), 0);
  EXPECT_EQ(Pollex411_LoadP(5, 9, path.c_str(), 0, nullptr), 0);
  EXPECT_EQ(CloseCom(5), 0);
  terminal::SetLinkClock(nullptr);
  sim.Stop();
  const std::vector<Bytes> frames = sim.frames();
  ASSERT_EQ(frames.size(), 1u + 1u + 480u + 1u);
  EXPECT_EQ(static_cast<uint8_t>(frames[2][2]), 0x02);
  EXPECT_EQ(frames[2].substr(6, 128), Bytes(128, '\x5A'));
  EXPECT_EQ(static_cast<uint8_t>(frames.back()[2]), 0x04);
  EXPECT_GE(clock.skipped_ms(), 400);
}

TEST(DownloadLibrary, ExportsTheDownload) {
  void* lib = dlopen(TERMINAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_NE(dlsym(lib, "Pollex411_LoadP"), nullptr);
  dlclose(lib);
}

}  // namespace
