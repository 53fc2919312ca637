// The built library end to end: its port exports called through dlopen as a
// host calls them, with a simulated device on a real pseudo-terminal.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "build_traits.h"
#include "testing/scoped_env.h"
#include "testing/terminal_simulator.h"

namespace {

using testing_support::Answer;
using testing_support::Request;
using testing_support::RequestFrame;
using testing_support::ScopedEnv;
using testing_support::TerminalSimulator;

using PortCall = int (*)(int);
using OpenCall = int (*)(int, int);
using DialCall = int (*)(int, const char*, int);
using PassThrough = int (*)(int, int, int, int, unsigned char*, int, int, int,
                            const unsigned char*);

class LibraryPort : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves every symbol while loading, so a library with an unresolved dependency
    // fails here rather than at its first call.
    lib_ = dlopen(TERMINAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    // dlerror() gives the loader's reason when the load fails.
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  void TearDown() override {
    // TearDown also runs after SetUp fails its assertion, so the handle may still be null here.
    if (lib_) dlclose(lib_);
  }
  template <typename F>
  F Find(const char* name) {
    // dlsym gives null for a name the library does not export, so each caller checks the pointer
    // before using it.
    return reinterpret_cast<F>(dlsym(lib_, name));
  }
  void* lib_ = nullptr;
};

TEST_F(LibraryPort, OpenExchangeAndCloseOverAPseudoTerminal) {
  auto ini = Find<OpenCall>("IniCom");
  auto close = Find<PortCall>("CloseCom");
  auto connect = Find<PortCall>("PLX_ConnetZYSFJ");
  auto disconnect = Find<PortCall>("PLX_DisConnectZYSFJ");
  auto dial = Find<DialCall>("Dial");
  auto dial_up = Find<PortCall>("DialUp");
  ASSERT_TRUE(ini && close && connect && disconnect && dial && dial_up);
  // Only the newer build has the Pollex_ names of opening and closing.
  EXPECT_EQ(Find<PortCall>("Pollex_IniCom") != nullptr, !terminal::kIsOlderBuild);
  EXPECT_EQ(Find<PortCall>("Pollex_CloseCom") != nullptr, !terminal::kIsOlderBuild);

  TerminalSimulator sim;
  // The device answers as machine 255, the number the identity request carries in the first frame
  // checked below.
  sim.device().set_machine(255);
  sim.device().On(0xE1, [](const Request&) {
    Answer a;
    a.data = std::string("\x12\x34\x56\x78\x0C", 5);
    return a;
  });
  // Echoing the payload lets the pass-through check show that the request's bytes reached the
  // device and the reply came back into the caller's buffer.
  sim.device().On(0x55, [](const Request& r) {
    Answer a;
    a.data = "echo:" + r.data;
    return a;
  });
  sim.Start();
  ScopedEnv map("PLX_COM_MAP", "3=" + sim.slave_path());

  // Code 7 is one of the baud codes, 115200 in the port tests' table.
  ASSERT_EQ(ini(3, 7), 0);
  EXPECT_EQ(connect(3), 0);  // reopens the held port, then one identity exchange
  if (terminal::kIsOlderBuild) {
    auto pass = Find<PassThrough>("PLX_POLLEX411");
    ASSERT_NE(pass, nullptr);
    // data[255], the header's size, and a guard.
    unsigned char data[255 + 16];
    // The '#' fill shows which bytes the reply did not overwrite.
    std::fill(std::begin(data), std::end(data), '#');
    data[0] = 'h';
    data[1] = 'i';
    EXPECT_EQ(pass(3, 255, 0x55, 2, data, 500, 1000, 0, nullptr), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 7), "echo:hi");
    // The 16 guard bytes past the 255-byte area must stay untouched, so the reply was not written
    // beyond it.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data) + 255, 16), std::string(16, '#'));
  }
  // A negative length is refused before anything is written, so no frame is added.
  EXPECT_EQ(dial(3, "1", -1), -10);
  EXPECT_EQ(disconnect(3), 0);
  EXPECT_EQ(close(3), 0);
  // After the close, port 3 has no open line, so the hang-up fails.
  EXPECT_EQ(dial_up(3), -3);
  // Port 300 names no line, so opening it is refused.
  EXPECT_EQ(ini(300, 0), -7);
  sim.Stop();

  // The frames are read after Stop, so the simulator can no longer add to them.
  const auto frames = sim.frames();
  ASSERT_GE(frames.size(), 1u);
  EXPECT_EQ(frames[0], RequestFrame(255, 0xE1, ""));
  // In the older build the pass-through exchange adds the second frame, and the refused dial and
  // hang-up add none.
  EXPECT_EQ(frames.size(), terminal::kIsOlderBuild ? 2u : 1u);
}

}  // namespace
