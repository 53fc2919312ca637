// No C++ exception leaves an export: one thrown inside (here by a clock that
// has run out of memory) ends the call with the export's failure code.
#include <gtest/gtest.h>

#include <fstream>
#include <new>

#include "command.h"
#include "link_fixture.h"
#include "pollex411sfj.h"
#include "testing/temp_dir.h"

namespace {

class ExhaustedClock final : public platform::Clock {
 public:
  int64_t MonotonicMs() override { throw std::bad_alloc(); }
  int64_t CalendarSeconds() override { throw std::bad_alloc(); }
  void SleepMs(int64_t) override { throw std::bad_alloc(); }
};

TEST_F(LinkTest, ExceptionsEndAsFailureCodes) {
  ExhaustedClock exhausted;
  terminal::SetLinkClock(&exhausted);
  testing_support::TempDir dir;
  const std::string image = dir.WriteFile("image.bin", "abc").string();
  const unsigned char reg[4] = {1, 2, 3, 4}, cards[3] = {1, 2, 3};
  unsigned char buf[255] = {};
  int count = 1;
  struct Case {
    const char* name;
    int result;
  } cases[] = {
      {"UpStatus", UpStatus(kPort, 9, buf, 0, nullptr)},
      {"DownWhiteCard", DownWhiteCard(kPort, 9, reg, &count, cards, 0, nullptr)},
      {"ReadId", ReadId(kPort, buf, 0, nullptr)},
      {"DownClock", DownClock(kPort, 9, reg, buf, 0, nullptr)},
      {"ReadCardNum", ReadCardNum(kPort, reinterpret_cast<char*>(buf))},
      {"Fwq_State", Fwq_State(kPort, 9, buf, 0, nullptr)},
      {"PLX_ServerClearPortData", PLX_ServerClearPortData(kPort, 9, 0, nullptr)},
      {"UserInputPassword", UserInputPassword(kPort, 9)},
      {"Pollex411_LoadP", Pollex411_LoadP(kPort, 9, image.c_str(), 0, nullptr)},
      {"Dial", Dial(kPort, "123", 3)},
#ifndef POLLEX411SFJ_OLDER_BUILD
      {"InitialBox", InitialBox(kPort, buf)},
#endif
  };
  terminal::SetLinkClock(&clock_);
  for (const Case& c : cases) EXPECT_EQ(c.result, terminal::kWriteFailed) << c.name;
}

// A request that would outgrow the buffer is refused before any I/O, as is
// one missing its bytes.
TEST_F(LinkTest, CommandRequestsCheckTheirOwnBounds) {
  const unsigned char bytes[300] = {};
  terminal::CommandExchange full;
  full.Put(bytes, 250).Put(bytes, 7);
  EXPECT_EQ(full.length(), 250);
  EXPECT_EQ(full.Run({kPort, 9}, {0x10, 200, 1000}), terminal::kBadLength);
  terminal::CommandExchange missing;
  missing.PutByte(1).Put(nullptr, 3);
  EXPECT_EQ(missing.Run({kPort, 9}, {0x10, 200, 1000}), terminal::kOutOfRange);
  EXPECT_TRUE(line_->written().empty());
}

}  // namespace
