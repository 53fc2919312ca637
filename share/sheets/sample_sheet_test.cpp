// The installed sample sheet as the demo reads it: every record known, the
// formulas kept and recalculating to the sums, the formats, merged cells and
// the comment in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"

namespace {

using namespace zqengine;

class SampleSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCellClasses(GetManager());
    // SAMPLE_SHEET is relative to the folder of the test program.
    const auto program = std::filesystem::read_symlink("/proc/self/exe");
    sheet_.LoadFromFile((program.parent_path() / SAMPLE_SHEET).string());
  }
  TZQCFormula* Formula(int32_t col, int32_t row) {
    return dynamic_cast<TZQCFormula*>(sheet_.FindCell(col, row));
  }
  TZQSheet sheet_;
};

TEST_F(SampleSheet, ReadsWholeWithItsFormulasRecalculating) {
  EXPECT_EQ(sheet_.SkippedRecords(), 0);
  double amounts[] = {12850.5, 3320, 98000.25, 17600};
  const double rates[] = {0.002, 0.003, 0.0015, 0.002};
  struct Case {
    int32_t col, row;
    const char* formula;
  };
  const Case cases[] = {
      {3, 2, "B3*C3"}, {3, 5, "B6*C6"}, {1, 6, "B3+B4+B5+B6"}, {3, 6, "D3+D4+D5+D6"}};
  // As saved, then after the first amount is changed: it reaches its fee
  // and both totals.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      amounts[0] = 1000;
      sheet_.FindCell(1, 2)->SetAsFloat(amounts[0]);
      sheet_.Recalculate();
    }
    double amount_total = 0, fee_total = 0;
    for (int i = 0; i < 4; ++i) {
      amount_total += amounts[i];
      fee_total += amounts[i] * rates[i];
    }
    const double expected[] = {amounts[0] * rates[0], amounts[3] * rates[3], amount_total,
                               fee_total};
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      TZQCFormula* cell = Formula(c.col, c.row);
      ASSERT_NE(cell, nullptr) << c.formula;
      EXPECT_EQ(cell->Formula(), c.formula);
      EXPECT_EQ(cell->ErrorCode(), TZQCFormula::kNoError) << c.formula;
      EXPECT_NEAR(cell->AsFloat(), expected[i], 1e-9) << c.formula << " pass " << pass;
    }
  }
}

TEST_F(SampleSheet, KeepsFormatsMergedCellsAndTheComment) {
  EXPECT_EQ(sheet_.FindCell(1, 4)->GetText(), "98,000.25");
  EXPECT_EQ(sheet_.FindCell(2, 3)->GetText(), "0.30%");
  EXPECT_EQ(sheet_.FindCell(1, 6)->GetText(), "131,770.75");
  TZQSection& body = sheet_.Section(sClient);
  EXPECT_TRUE(body.IsUnion({0, 0, 5, 1}));
  EXPECT_TRUE(body.IsUnion({4, 3, 5, 5}));
  EXPECT_EQ(sheet_.FindCell(4, 2)->GetHint(), "已电话确认，付款日为本月二十八日");
  TZQCell* heading = sheet_.FindCell(0, 0);
  EXPECT_EQ(heading->GetText(), "客户结算汇总（样表）");
  EXPECT_EQ(heading->Font().Style() & zqbase::fsBold, zqbase::fsBold);
  EXPECT_EQ(heading->HorzAlign(), haCenter);
  EXPECT_EQ(sheet_.FindCell(1, 6)->Font().Color(), zqbase::clRed);
  EXPECT_EQ(sheet_.FindCell(0, 1)->GetLine(sTop).thickness, 2);
}

}  // namespace
