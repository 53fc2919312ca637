// The built library: its exports called as a host calls them.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "build_traits.h"
#include "link_fixture.h"
#include "pollex411sfj.h"
#include "testing/gbk.h"

namespace {

using testing_support::Answer;
using testing_support::FromHex;
using testing_support::Request;

// Each test opens the built library afresh with RTLD_NOW, so a symbol the library cannot resolve
// fails the load here rather than at first call. A failed dlopen ends SetUp through its ASSERT,
// which is why TearDown closes only a non-null handle.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    lib_ = dlopen(TERMINAL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  void TearDown() override {
    if (lib_) dlclose(lib_);
  }
  void* lib_ = nullptr;
};

// The same seven-byte frame gives 0 when the first six bytes are summed and 1 over the first four,
// so the length argument alone decides which bytes count and the result changes with it.
TEST_F(Library, CalcCrc16) {
  auto crc = reinterpret_cast<int (*)(int, const unsigned char*)>(dlsym(lib_, "calc_crc16"));
  ASSERT_NE(crc, nullptr);
  const std::string frame = FromHex("c0 ff e1 00 f3 f6 c1");
  EXPECT_EQ(crc(6, reinterpret_cast<const unsigned char*>(frame.data())), 0);
  EXPECT_EQ(crc(4, reinterpret_cast<const unsigned char*>(frame.data())), 1);
}

using PassThrough = int (*)(int, int, int, int, unsigned char*, int, int, int,
                            const unsigned char*);

// The pass-through exists in the older build only, and refuses a bad length
// before it copies anything.
TEST_F(Library, PassThroughRefusesBadArgumentsBeforeAnyCopy) {
  // In the newer build the symbol must be absent; the test ends there, before any call through a
  // null pointer.
  auto pass = reinterpret_cast<PassThrough>(dlsym(lib_, "PLX_POLLEX411"));
  if (!terminal::kIsOlderBuild) {
    EXPECT_EQ(pass, nullptr);
    return;
  }
  ASSERT_NE(pass, nullptr);
  unsigned char data[8] = {};
  // data holds 8 bytes, so lengths 100000, -5 and 249 must give -1 before anything is copied out
  // of it. A null data, machine 256, or 2 hops with no route give -10, and port 300 gives -3.
  EXPECT_EQ(pass(1, 9, 0x10, 100000, data, 200, 1000, 0, nullptr), -1);
  EXPECT_EQ(pass(1, 9, 0x10, -5, data, 200, 1000, 0, nullptr), -1);
  EXPECT_EQ(pass(1, 9, 0x10, 249, data, 200, 1000, 0, nullptr), -1);
  EXPECT_EQ(pass(1, 9, 0x10, 4, nullptr, 200, 1000, 0, nullptr), -10);
  EXPECT_EQ(pass(1, 256, 0x10, 4, data, 200, 1000, 0, nullptr), -10);
  EXPECT_EQ(pass(300, 9, 0x10, 4, data, 200, 1000, 0, nullptr), -3);
  EXPECT_EQ(pass(1, 9, 0x10, 0, data, 200, 1000, 2, nullptr), -10);
}

#ifdef POLLEX411SFJ_OLDER_BUILD
// Command 0x55 answers "reply-to-" plus the data it was sent; 0x56 answers "zzzz" with status 3.
// After the first call data holds the 11-byte reply, so the second call sends its first two bytes,
// "re", and a status of 3 must leave them and the guard as they were.
TEST_F(LinkTest, PassThroughCopiesTheReplyBackOnSuccessOnly) {
  device_.On(0x55, [](const Request& r) {
    Answer a;
    a.data = "reply-to-" + r.data;
    return a;
  });
  device_.On(0x56, [](const Request&) {
    Answer a;
    a.status = 3;
    a.data = "zzzz";
    return a;
  });
  // data[255], the header's size, and a guard.
  constexpr size_t kDataSize = 255, kGuardSize = 16;
  // The guard after the 255 bytes holds '#', and so do the unused data bytes; a write past the
  // documented size shows up as a changed guard.
  const std::string guard(kGuardSize, '#');
  unsigned char data[kDataSize + kGuardSize];
  std::fill(std::begin(data), std::end(data), '#');
  data[0] = 'a';
  data[1] = 'b';
  EXPECT_EQ(PLX_POLLEX411(kPort, 9, 0x55, 2, data, 200, 1000, 0, nullptr), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 11), "reply-to-ab");
  EXPECT_EQ(PLX_POLLEX411(kPort, 9, 0x56, 2, data, 200, 1000, 0, nullptr), 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 2), "re");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data) + kDataSize, kGuardSize), guard);
  // The last 9 bytes on the line are the second request's frame, which confirms that the second
  // call sent "re", the bytes the first reply had left in data.
  EXPECT_EQ(line_->written().substr(line_->written().size() - 9),
            testing_support::RequestFrame(9, 0x56, "re"));
}
#endif

}  // namespace
