// The per-thread last-error table on its own: whole-record replacement,
// bounded texts, and records that end with their threads.
#include "error_registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace vexaapi {
namespace {

TEST(ErrorRegistryTest, NextFailureReplacesTheWholeRecord) {
  ErrorRegistry registry;
  registry.Record(7, -103, "a long first text");
  registry.Record(7, 100, "short");
  auto record = registry.Find(7);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->code, 100);
  // No tail of the first text survives behind the second one's NUL.
  EXPECT_EQ(std::string(record->text, sizeof record->text), "short" + std::string(295, '\0'));
  EXPECT_EQ(registry.size(), 1u);
}

TEST(ErrorRegistryTest, TextIsCutTo299BytesAndNullStoresEmpty) {
  ErrorRegistry registry;
  std::string long_text(400, 'x');
  registry.Record(1, -103, long_text.c_str());
  registry.Record(2, -104, nullptr);
  char out[kTextSize + 8];
  std::memset(out, '#', sizeof out);
  ASSERT_TRUE(registry.CopyText(1, out));
  EXPECT_EQ(std::string(out), std::string(299, 'x'));
  EXPECT_EQ(out[kTextSize], '#');  // never writes past the 300-byte contract
  ASSERT_TRUE(registry.CopyText(2, out));
  EXPECT_STREQ(out, "");
}

TEST(ErrorRegistryTest, CopyLeavesTheBufferAloneWithoutRecord) {
  ErrorRegistry registry;
  registry.Record(5, 1, "other thread");
  char out[kTextSize] = "unchanged";
  EXPECT_FALSE(registry.CopyText(6, out));
  EXPECT_STREQ(out, "unchanged");
  registry.Erase(5);
  EXPECT_FALSE(registry.CopyText(5, out));
  EXPECT_EQ(registry.size(), 0u);
}

TEST(ErrorRegistryTest, ThreadRecordIsErasedWhenItsThreadEnds) {
  uint32_t ended_id = 0;
  std::thread worker([&] {
    ended_id = CurrentThreadId();
    RecordError(-110, "gone soon");
    char out[kTextSize] = {};
    CopyLastErrorText(out);
    EXPECT_STREQ(out, "gone soon");
    EXPECT_TRUE(Registry().Find(ended_id));
  });
  worker.join();
  EXPECT_FALSE(Registry().Find(ended_id));
  CopyLastErrorText(nullptr);  // ignored, no crash
}

}  // namespace
}  // namespace vexaapi
