// Damaged sheet files: every prefix of a rich file and every byte of a small
// one changed must load or fail with the set's stream error, never crash or
// hang, and never hold much more memory than the file is large; what loads
// saves, loads and saves again to the same sheet and the same bytes. This
// program counts what operator new hands out, so it replaces it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "rich_sheet.h"
#include "sheet_description.h"
#include "zqengine/errors.h"
#include "zqengine/sheet.h"

namespace {

// Bytes allocated through operator new now, and the most since the last reset.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

constexpr size_t kHeader = 16;  // keeps the alignment malloc gives

void* Allocate(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  const int64_t live = g_live += static_cast<int64_t>(size);
  int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void Release(void* p) {
  if (p == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  g_live -= static_cast<int64_t>(*reinterpret_cast<size_t*>(block));
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, size_t) noexcept { Release(p); }
void operator delete[](void* p, size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace zqengine {
namespace {

class CorruptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
  }
  void TearDown() override { ResetManagerForTesting(); }

  // Loads `bytes` into `sheet`: it reads, or raises the set's error, and the
  // memory the load takes on top of what was there stays within a small
  // multiple of the input.
  static void LoadOrRefuse(TZQSheet& sheet, const std::string& bytes, const std::string& what) {
    const int64_t before = g_live.load();
    g_peak = before;
    try {
      zqbase::MemoryStream in(bytes);
      sheet.LoadFromStream(in);
    } catch (const EZQGridError&) {
      EXPECT_FALSE(sheet.Updating()) << what;
      EXPECT_FALSE(sheet.Modified()) << what;
      // Cleared: no explicit size, and counts the sheet can hold.
      for (TZQAxis axis : {sCols, sRows}) {
        for (int part : {kTitlePart, kBodyPart}) {
          EXPECT_TRUE(sheet.SizeListOf(axis, part).IsEmpty()) << what;
          EXPECT_LE(sheet.SizeListOf(axis, part).Count(), kLineCapacity) << what;
        }
      }
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
    }
    const int64_t taken = g_peak.load() - before;
    EXPECT_LE(taken, 64 * static_cast<int64_t>(bytes.size()) + 256 * 1024) << what;
  }

  static std::string Save(TZQSheet& sheet) {
    zqbase::MemoryStream out;
    sheet.SaveToStream(out);
    return out.Bytes();
  }

  // When `bytes` load, the sheet saves, loads again to the same sheet and
  // saves the same bytes again: a damaged record keeps only what was read.
  static void ResavesToAFixedPoint(const std::string& bytes, const std::string& what) {
    TZQSheet first;
    try {
      zqbase::MemoryStream in(bytes);
      first.LoadFromStream(in);
    } catch (const EZQGridError&) {
      return;
    }
    const std::string saved = Save(first);
    TZQSheet second;
    try {
      zqbase::MemoryStream in(saved);
      second.LoadFromStream(in);
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": its save was refused: " << e.what();
      return;
    }
    EXPECT_EQ(testing_sheet::FirstDifference(testing_sheet::Describe(first),
                                             testing_sheet::Describe(second)),
              "")
        << what;
    EXPECT_EQ(Save(second).size(), saved.size()) << what;
    EXPECT_TRUE(Save(second) == saved) << what;
  }
};

TEST_F(CorruptFileTest, EveryPrefixOfARichFileLoadsOrIsRefused) {
  TZQStyler styler;
  styler.SetName("CorruptStyler");
  TZQSheet source;
  testing_sheet::FillRichSheet(source, styler);
  const std::string bytes = Save(source);
  TZQSheet sheet;
  // The count sees what a load allocates (else the bound below proves nothing).
  const int64_t before = g_live.load();
  g_peak = before;
  LoadOrRefuse(sheet, bytes, "whole");
  EXPECT_GT(g_peak.load() - before, static_cast<int64_t>(bytes.size()));
  ASSERT_NE(sheet.FindCell(1, 6), nullptr);
  for (size_t n = 0; n < bytes.size(); ++n) {
    LoadOrRefuse(sheet, bytes.substr(0, n), "prefix " + std::to_string(n));
  }
}

TEST_F(CorruptFileTest, EveryByteOfASmallFileChangedLoadsOrIsRefused) {
  TZQSheet source;
  source.SetText(0, 0, "a");
  source.SetText(-1, -1, "t");
  source.GetCell(1, 1)->SetColor(zqbase::clRed);
  source.Section(sClient).Merge({2, 2, 4, 3});
  source.SetSize(1, sCols, 70);
  source.SetLineVisible(2, sRows, false);
  const std::string bytes = Save(source);
  TZQSheet sheet;
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int mask : {0xFF, 0x80, 0x01}) {
      std::string changed = bytes;
      changed[i] = static_cast<char>(changed[i] ^ mask);
      const std::string what = "byte " + std::to_string(i) + " ^ " + std::to_string(mask);
      LoadOrRefuse(sheet, changed, what);
      ResavesToAFixedPoint(changed, what);
    }
  }
}

// A cell record cut short inside a part its props claim (a hint, a style, a
// font, a format) is read as far as it goes: the cell does not claim the
// part it lacked, so its next save is the one after.
TEST_F(CorruptFileTest, ACellRecordCutShortClaimsOnlyWhatItHeld) {
  TZQSheet source;
  source.SetText(0, 0, "a");
  const std::string bytes = Save(source);
  // The cell's record ends with its text, "a" with its length in front; the
  // record begins with its own length.
  const std::string text = std::string("\x01\x00\x00\x00", 4) + "a";
  const size_t end = bytes.rfind(text) + text.size();
  ASSERT_NE(bytes.rfind(text), std::string::npos);
  size_t record_at = 0;
  for (size_t back = text.size() + 6; back < 64 && record_at == 0; ++back) {
    if (static_cast<unsigned char>(bytes[end - back]) == back && bytes[end - back + 1] == 0 &&
        bytes[end - back + 2] == 0 && bytes[end - back + 3] == 0) {
      record_at = end - back;
    }
  }
  ASSERT_NE(record_at, 0u);
  const struct {
    const char* what;
    uint16_t props;
  } cases[] = {
      {"a hint and the groups above it", 0xFF00},
      {"a hint", 0x0200},
      {"a style", 0x0001},
      {"a font", 0x0010},
      {"a format", 0x0002},
      {"all of them", 0xFFFF},
  };
  for (const auto& c : cases) {
    std::string damaged = bytes;
    damaged[record_at + 4] = static_cast<char>(c.props & 0xFF);
    damaged[record_at + 5] = static_cast<char>(c.props >> 8);
    ResavesToAFixedPoint(damaged, c.what);
    TZQSheet sheet;
    zqbase::MemoryStream in(damaged);
    ASSERT_NO_THROW(sheet.LoadFromStream(in)) << c.what;
    if (const TZQCell* cell = sheet.FindCell(0, 0)) {
      EXPECT_EQ(cell->Owns(prHint), !cell->GetHint().empty()) << c.what;
      EXPECT_FALSE(cell->Owns(prBasedOn)) << c.what;
    }
  }
}

}  // namespace
}  // namespace zqengine
