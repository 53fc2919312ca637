// Shared set-up of the session tests: the library started with short slices,
// a scripted routing server, and helpers to read error outputs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gbk.h"
#include "settings.h"
#include "testing/fake_router.h"
#include "testing/gbk.h"
#include "vexalib.h"

namespace vexa {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timing& t = Timings();
    t.wait_slice_ms = 200;
    // Waits that only bound a test: long enough that a loaded machine (two
    // cores, sanitizers) cannot run them out. A test of a wait's expiry sets
    // the short value it needs itself.
    t.body_wait_ms = 20000;
    t.reply_wait_ms = 20000;
    t.key_exchange_wait_ms = 20000;
    t.exit_wait_ms = 0;
    ASSERT_EQ(VexaInit(&code_, text_), 1);
    router_.SetResponder(testing_support::FakeRouter::AckReplyWanted());
  }
  void TearDown() override { VexaExit(); }

  // Connects to the router; the test fails when that does not work.
  int Connect(int handle = -1) {
    int id = VexaConnect("127.0.0.1", router_.port(), &code_, text_, handle);
    EXPECT_GT(id, 0) << code_ << " " << platform::GbkToUtf8(text_);
    return id;
  }

  void ExpectError(int code, const std::string& utf8) {
    EXPECT_EQ(code_, code);
    EXPECT_EQ(testing_support::Hex(text_), testing_support::Hex(testing_support::Gbk(utf8)))
        << platform::GbkToUtf8(text_);
  }

  void ResetError() {
    code_ = 12345;
    std::strcpy(text_, "untouched");
  }
  void ExpectUntouched() {
    EXPECT_EQ(code_, 12345);
    EXPECT_STREQ(text_, "untouched");
  }

  testing_support::FakeRouter router_;
  int code_ = 0;
  char text_[300] = {};
};

}  // namespace vexa
