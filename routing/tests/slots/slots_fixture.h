// Shared set-up of the slot, queue and file-transfer tests: the library
// started with short waits, and helpers to read error outputs.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gbk.h"
#include "settings.h"
#include "slots.h"
#include "testing/gbk.h"
#include "vexalib.h"

namespace vexa {

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Timing& t = Timings();
    t.wait_slice_ms = 100;
    t.body_wait_ms = 500;
    t.reply_wait_ms = 500;
    // Waits that only bound a test: long enough that a loaded machine (two
    // cores, sanitizers) cannot run them out, short enough that a broken test
    // fails instead of hanging (the link waits are unlimited by default).
    t.key_exchange_wait_ms = 20000;
    t.exit_wait_ms = 0;
    LinkTimings().link_answer_ms = 20000;
    LinkTimings().queue_reply_ms = 20000;
    ASSERT_EQ(VexaInit(&code_, text_), 1);
  }
  void TearDown() override { VexaExit(); }

  void ExpectError(int code, const std::string& utf8) {
    EXPECT_EQ(code_, code);
    EXPECT_EQ(testing_support::Hex(text_), testing_support::Hex(testing_support::Gbk(utf8)))
        << platform::GbkToUtf8(text_);
  }
  void ResetError() {
    code_ = 12345;
    std::strcpy(text_, "untouched");
  }

  int code_ = 0;
  char text_[300] = {};
};

}  // namespace vexa
