// A COM port whose line is a FakeLine on a manual clock, with a line of
// simulated devices behind it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "link.h"
#include "link_state.h"
#include "platform/clock.h"
#include "ports.h"
#include "testing/fake_line.h"
#include "testing/terminal_device.h"

class LinkTest : public ::testing::Test {
 protected:
  static constexpr int kPort = 1;

  void SetUp() override {
    auto line = std::make_unique<testing_support::FakeLine>(clock_);
    line_ = line.get();
    line_->Attach(&device_);
    terminal::InstallComLine(kPort, std::move(line));
    terminal::SetLinkClock(&clock_);
  }
  void TearDown() override {
    terminal::InstallComLine(kPort, nullptr);
    terminal::SetLinkClock(nullptr);
    terminal::SetPortSpace(nullptr);
  }

  // One exchange; the reply data lands in reply_.
  int Transact(int machine, int command, const std::string& data, int t1 = 200, int t2 = 1000,
               int hops = 0, const uint8_t* route = nullptr, int port = kPort,
               terminal::LinkFlags flags = terminal::kNoFlags) {
    uint8_t buf[256] = {};
    std::copy(data.begin(), data.end(), buf);
    int length = static_cast<int>(data.size());
    int r =
        terminal::TermTransact(port, machine, command, t1, t2, &length, buf, hops, route, flags);
    reply_length_ = length;
    reply_.assign(reinterpret_cast<char*>(buf), r >= 0 ? static_cast<size_t>(length) : 0);
    return r;
  }

  // The device answers `command` with these bytes instead of a frame.
  void AnswerRaw(uint8_t command, std::string bytes, int64_t delay_ms = 0) {
    device_.On(command, [bytes, delay_ms](const testing_support::Request&) {
      testing_support::Answer a;
      a.raw = bytes;
      a.delay_ms = delay_ms;
      return a;
    });
  }

  platform::ManualClock clock_;
  testing_support::TerminalDevice device_{9};
  testing_support::FakeLine* line_ = nullptr;
  std::string reply_;
  int reply_length_ = 0;
};
