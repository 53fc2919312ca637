// The sheet model: a new sheet, positions and sectors, counts and their
// capacity, inserting and deleting lines, default and maximum sizes, hidden
// lines, the sizing hook, update batches and users, measuring, formula
// evaluation and recalculation, and print mode and scale in every order.
#include "zqengine/sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "zqbase/canvas.h"
#include "zqbase/stream.h"
#include "zqengine/errors.h"
#include "zqengine/range.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::Variant;

namespace zqengine {
namespace {

// Records what the sheet tells its users.
struct Log : IZQSheetUser {
  std::vector<std::string> calls;
  // Keeps only the sector from an invalidation and drops the rectangle and kind, so a record reads
  // like "cells 3", the form sClient takes below.
  void InvalidateCells(TZQSector s, const Rect&, TZQInvalidate) override { Add("cells", s); }
  void InvalidateSector(TZQSector s) override { Add("sector", s); }
  void InvalidateAll() override { calls.push_back("all"); }
  void PageBreaksChanged() override { calls.push_back("breaks"); }
  // Axes and part are written as numbers, so a change to the column default is counted below as
  // "sizes 1 1".
  void SizesChanged(TZQAxes axes, int part) override {
    calls.push_back("sizes " + std::to_string(axes) + " " + std::to_string(part));
  }
  void LinesChanged(TZQAxis axis, int part, int32_t local, int32_t count) override {
    calls.push_back("lines " + std::to_string(axis) + " " + std::to_string(part) + " " +
                    std::to_string(local) + " " + std::to_string(count));
  }
  void SizeChanged(TZQAxis axis, int part, int32_t local) override {
    calls.push_back("size " + std::to_string(axis) + " " + std::to_string(part) + " " +
                    std::to_string(local));
  }
  void SheetDestroyed() override { calls.push_back("destroyed"); }
  void BeginUpdate() override { calls.push_back("begin"); }
  void EndUpdate() override { calls.push_back("end"); }
  // The parentheses build a std::string before the char pointer is added; without them, `what + "
  // "` would try to add two pointers.
  void Add(const char* what, TZQSector s) { calls.push_back(what + (" " + std::to_string(s))); }
  // Matches whole records only, so "sizes 1 1" never counts a "sizes 1 2".
  size_t Count(const std::string& what) const {
    return static_cast<size_t>(std::count(calls.begin(), calls.end(), what));
  }
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts from a fresh manager with the cell classes registered again, so
    // CellWithClass can make formula and group cells.
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    sheet_ = std::make_unique<TZQSheet>();
  }
  void TearDown() override {
    // The sheet goes first, while the manager that holds its cell classes is still in place.
    sheet_.reset();
    ResetManagerForTesting();
  }
  // Maps the sheet position to its sector and local position, then gets or makes a formula cell
  // there. SetAsString evaluates at once, as the recalculation test shows. The returned reference
  // belongs to the section and stays valid only while that cell stays.
  TZQCFormula& Formula(int32_t col, int32_t row, const std::string& text) {
    auto* cell = static_cast<TZQCFormula*>(
        sheet_->Section(sheet_->SectorOf(col, row))
            .CellWithClass(sheet_->ToLocal(col, row), &TZQCFormula::StaticClass()));
    cell->SetAsString(text);
    return *cell;
  }
  double Number(int32_t col, int32_t row) {
    Variant v;
    sheet_->GetValue(col, row, v);
    return v.AsDouble();
  }

  // Declared before the sheet, so they outlive it.
  Log log_;
  Log other_log_;
  std::unique_ptr<TZQSheet> sheet_;
};

TEST_F(SheetTest, ANewSheet) {
  TZQSheet& s = *sheet_;
  EXPECT_EQ(s.ColCount(), 5);
  EXPECT_EQ(s.RowCount(), 5);
  EXPECT_EQ(s.TitleCols(), 1);
  EXPECT_EQ(s.TitleRows(), 1);
  EXPECT_EQ(s.ColDefWidth(), 60);
  EXPECT_EQ(s.RowDefHeight(), 15);
  EXPECT_EQ(s.PrintScale(), 100);
  EXPECT_EQ(s.PrintTitles(), kBothAxes);
  EXPECT_EQ(s.PrintMode(), pmNormal);
  for (int side = 0; side < 4; ++side) EXPECT_EQ(s.PrintMargin(side), 0);
  // A new sheet starts out modified, so tests that watch the flag clear it first.
  EXPECT_TRUE(s.Modified());
  EXPECT_EQ(s.Styler(), nullptr);
  EXPECT_EQ(&s.Section(sClient).BaseStyle()->ClassType(), &TZQBaseStyle::StaticClass());
  EXPECT_EQ(s.Section(sCols).BaseStyle(), &s.BaseTitleStyle());
  // Left and top are -1 because one title column and one title row sit before index 0; right and
  // bottom equal the counts, 5.
  EXPECT_EQ(s.Extent(), (Rect{-1, -1, 5, 5}));
}

TEST_F(SheetTest, PositionsBelongToTheirSectors) {
  // With two title columns, the title columns are -2 and -1, and a title column's local x is x +
  // 2: -1 maps to 1 and -2 to 0. The single title row -1 maps to local y 0.
  sheet_->SetTitleCols(2);
  struct Case {
    Point sheet;
    TZQSector sector;
    Point local;
  };
  const Case cases[] = {{{-1, -1}, sTitle, {1, 0}},
                        {{3, -1}, sCols, {3, 0}},
                        {{-2, 4}, sRows, {0, 4}},
                        {{2, 3}, sClient, {2, 3}},
                        {{-2, -1}, sTitle, {0, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(sheet_->SectorOf(c.sheet.x, c.sheet.y), c.sector);
    EXPECT_EQ(sheet_->ToLocal(c.sheet.x, c.sheet.y), c.local);
  }
  sheet_->SetText(-2, 4, "row title");
  // The text set at sheet column -2 is found in the row-title sector at local (0, 4).
  EXPECT_EQ(sheet_->Section(sRows).GetCell({0, 4})->AsString(), "row title");
  // The name path uses sheet coordinates, not local ones.
  EXPECT_EQ(sheet_->FindCell(-2, 4)->GetNamePath(), "Cell [-2, 4]");
  // The preset 7 shows that GetValue overwrites the variant with an empty value when no cell is
  // there.
  Variant v = Variant(7);
  sheet_->GetValue(4, 4, v);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(sheet_->GetPicture(-2, 4), nullptr);
}

// No sector has a place left of the title columns or above the title rows:
// the sheet refuses such a cell and makes nothing (a cell made and not
// stored would be lost, which the leak check of the test build reports).
// A position no row can hold is refused by the sector the same way. Right
// of the columns and below the rows, also where a sector has no lines one
// way, the cell is made and kept.
TEST_F(SheetTest, CellsOutsideEverySectorAreRefusedAndNothingIsMade) {
  // Each case lies one step past the titles, e.g. {1, 1, -2, 0}: one title column covers only -1,
  // so -2 has no sector. With no titles, {0, 0, -1, -1} is outside too.
  const struct {
    int32_t title_cols, title_rows, column, row;
  } refused[] = {
      {1, 1, -2, 0}, {0, 1, -1, 3}, {1, 1, 0, -2}, {1, 0, 2, -1}, {2, 2, -3, -3}, {0, 0, -1, -1},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    // A fresh sheet per case, so a cell wrongly made by one case cannot hide a failure in the
    // next.
    TZQSheet sheet;
    sheet.SetTitleCols(c.title_cols);
    sheet.SetTitleRows(c.title_rows);
    const std::string message = "Cell [" + std::to_string(c.column) + ", " + std::to_string(c.row) +
                                "] lies outside the sheet!";
    // A try block instead of EXPECT_THROW, so the exact message can be compared.
    try {
      sheet.SetText(c.column, c.row, "x");
      ADD_FAILURE() << "the text was taken";
    } catch (const EZQGridError& e) {
      EXPECT_EQ(e.what(), message);
    }
    EXPECT_THROW(sheet.SetValue(c.column, c.row, Variant(1.5)), EZQGridError);
    EXPECT_THROW(sheet.GetCell(c.column, c.row), EZQGridError);
    EXPECT_EQ(sheet.FindCell(c.column, c.row), nullptr);
    // After every refused call all four sectors are still empty, which proves no cell was made.
    for (TZQSector kind : {sCols, sRows, sTitle, sClient}) {
      EXPECT_TRUE(sheet.Section(kind).IsEmpty()) << int{kind};
    }
  }
  TZQSection& body = sheet_->Section(sClient);
  // These are local positions on the body sector: negative ones, and kSListCapacity, the first
  // index no list can hold.
  for (Point p : {Point{-1, 0}, Point{0, -1}, Point{kSListCapacity, 0}, Point{0, kSListCapacity}}) {
    EXPECT_THROW(body.GetOrCreateCell(p), EZQGridError) << p.x << "," << p.y;
    EXPECT_THROW(body.CellWithClass(p, &TZQCDouble::StaticClass()), EZQGridError);
  }
  // Last stays -1: none of the refused calls left a cell behind.
  EXPECT_EQ(body.Last(), -1);
  // Taken, and freed with the sheet: rows 0, columns 0, both.
  for (auto counts : {Point{5, 0}, Point{0, 5}, Point{0, 0}}) {
    TZQSheet sheet;
    sheet.SetColCount(counts.x);
    sheet.SetRowCount(counts.y);
    // Column 2 and row 2 lie past a zero count here, yet the cell is stored and read back.
    sheet.SetText(2, 2, "kept");
    sheet.SetText(-1, 2, "row title");
    sheet.SetText(2, -1, "column title");
    EXPECT_EQ(sheet.FindCell(2, 2)->AsString(), "kept");
    EXPECT_EQ(sheet.FindCell(-1, 2)->AsString(), "row title");
    EXPECT_EQ(sheet.FindCell(2, -1)->AsString(), "column title");
  }
}

TEST_F(SheetTest, CountsAreClampedAndLimitedByTheCapacity) {
  // A negative count is clamped to 0, not refused.
  sheet_->SetColCount(-4);
  EXPECT_EQ(sheet_->ColCount(), 0);
  // The message names the limit, not a list the caller never saw.
  for (int32_t rows : {kLineCapacity + 1, 2000000}) {
    try {
      sheet_->SetRowCount(rows);
      ADD_FAILURE() << rows << " rows were taken";
    } catch (const EZQGridError& e) {
      EXPECT_EQ(std::string(e.what()),
                std::to_string(rows) + " lines are more than a sheet can hold (1048560)!");
    }
  }
  // A refused count leaves the old count of 5 in place.
  EXPECT_EQ(sheet_->RowCount(), 5);
  sheet_->SetRowCount(kLineCapacity);
  sheet_->SetRowDefHeight(3000);
  // Sums of sizes need 64 bits: 1,048,560 rows of 3000 pixels.
  EXPECT_EQ(sheet_->SizeSum(sRows, kBodyPart, kLineCapacity), int64_t{kLineCapacity} * 3000);
  try {
    sheet_->InsertRows(0, 1);
    ADD_FAILURE() << "a line was inserted past the capacity";
  } catch (const EZQGridError& e) {
    // The message names the total the insert would reach: capacity + 1.
    EXPECT_STREQ(e.what(), "1048561 lines are more than a sheet can hold (1048560)!");
  }
  EXPECT_EQ(sheet_->RowCount(), kLineCapacity);
  // Trace: from row kLineCapacity - 10 only ten rows remain, so the count of -1000 is cut to -10.
  sheet_->InsertRows(kLineCapacity - 10, -1000);  // deletes the last ten only
  EXPECT_EQ(sheet_->RowCount(), kLineCapacity - 10);
  sheet_->InsertRows(0, 10);
  EXPECT_EQ(sheet_->RowCount(), kLineCapacity);
  // Row -1 is in the title part, so the insert succeeds while the body is full.
  sheet_->InsertRows(-1, 1);  // the title part has its own capacity
  EXPECT_EQ(sheet_->TitleRows(), 2);
}

TEST_F(SheetTest, InsertingAndDeletingLinesIsClampedToItsPart) {
  Log& log = log_;
  // The title rows are -2 and -1.
  sheet_->SetTitleRows(2);
  sheet_->AddUser(&log);
  // Column 4 is the last of five, so case two deletes it.
  sheet_->SetText(4, 0, "last column");
  // The text at title row -2 moves to -1 when case three deletes the other title row.
  sheet_->SetText(0, -2, "first title row");
  struct Case {
    TZQAxis axis;
    int32_t at;
    int32_t count;
    int32_t cols;
    int32_t title_rows;
    const char* reported;
  };
  // Part 0 is the title part and part 1 the body. In case three, row -1 is local 1 of two title
  // rows, so only one line can go. In case four, -9 is clamped to title local 0, and a title
  // column is added.
  const Case cases[] = {
      {sCols, 99, 2, 7, 2, "lines 0 1 5 2"},    // appended at 5..6
      {sCols, 3, -10, 3, 2, "lines 0 1 3 -4"},  // columns 3..6 only
      {sRows, -1, -5, 3, 1, "lines 1 0 1 -1"},  // title row -1 only
      {sCols, -9, 1, 3, 1, "lines 0 0 0 1"},    // before the first title column
  };
  for (const Case& c : cases) {
    log.calls.clear();
    sheet_->InsertLines(c.axis, c.at, c.count);
    EXPECT_EQ(sheet_->ColCount(), c.cols);
    EXPECT_EQ(sheet_->TitleRows(), c.title_rows);
    // Each insert or delete sends exactly one report, already clamped.
    EXPECT_EQ(log.calls, std::vector<std::string>{c.reported});
  }
  EXPECT_EQ(sheet_->TitleCols(), 2);
  EXPECT_EQ(sheet_->FindCell(4, 0), nullptr);  // deleted with its column
  EXPECT_EQ(sheet_->FindCell(0, -1)->AsString(), "first title row");
  log.calls.clear();
  // A count of 0, or a delete past the last row, changes nothing and reports nothing.
  sheet_->InsertLines(sRows, 2, 0);
  sheet_->InsertLines(sRows, 7, -3);  // beyond the end: nothing to delete
  EXPECT_TRUE(log.calls.empty());
}

TEST_F(SheetTest, DefaultAndMaximumSizes) {
  Log& log = log_;
  sheet_->AddUser(&log);
  // Column 2 now has an explicit width that differs from the default.
  sheet_->SetSize(2, sCols, 90);
  sheet_->SetColDefWidth(60);  // the same default still discards column 2's width
  EXPECT_EQ(sheet_->GetSize(2, sCols), 60);
  EXPECT_EQ(log.Count("sizes 1 1"), 1u);
  sheet_->SetColDefWidth(60);
  EXPECT_EQ(log.Count("sizes 1 1"), 1u);  // nothing explicit left: no report

  sheet_->SetSize(1, sCols, 100);
  sheet_->SetColMaxWidth(40);  // below the default: the default becomes 40
  EXPECT_EQ(sheet_->ColDefWidth(), 40);
  EXPECT_EQ(sheet_->GetSize(1, sCols), 40);

  // A separate sheet keeps the hook and these widths away from the log on sheet_.
  TZQSheet other;
  other.SetSize(0, sCols, 120);
  other.SetSize(3, sCols, 75);
  other.SetSize(-1, sCols, 200);
  std::vector<int32_t> hooked;
  // The hook may change the value, but adding 0 keeps it, so it only records which lines it was
  // offered.
  other.on_sizing = [&](TZQSheet&, TZQAxis, int32_t index, int32_t& value) {
    hooked.push_back(index);
    value += 0;
  };
  // Only widths over 80 are cut: 120 at column 0 and 200 at title column -1. 75 stays, and the
  // hook is called for the two cut lines only.
  other.SetColMaxWidth(80);
  EXPECT_EQ(other.GetSize(0, sCols), 80);
  EXPECT_EQ(other.GetSize(3, sCols), 75);
  EXPECT_EQ(other.GetSize(-1, sCols), 80);
  EXPECT_EQ(hooked, (std::vector<int32_t>{-1, 0}));  // the title column as -1
  // A width set after the maximum is clamped to it as well.
  other.SetSize(2, sCols, 500);
  EXPECT_EQ(other.GetSize(2, sCols), 80);
  // A size of 0 becomes 1, the smallest width a shown line gets.
  other.SetLineSize(2, sCols, 0);
  EXPECT_EQ(other.GetSize(2, sCols), 1);
}

TEST_F(SheetTest, HiddenLinesRememberTheirSize) {
  sheet_->SetSize(3, sCols, 25);
  sheet_->SetLineVisible(3, sCols, false);
  EXPECT_FALSE(sheet_->IsLineVisible(3, sCols));
  // A hidden line measures 0, while GetLineSize still gives the remembered 25.
  EXPECT_EQ(sheet_->GetSize(3, sCols), 0);
  EXPECT_EQ(sheet_->GetLineSize(3, sCols), 25);
  EXPECT_FALSE(sheet_->Section(sClient).ColumnShown(3));
  sheet_->SetLineSize(3, sCols, 30);  // a hidden line takes it as remembered size
  // Inserting at column 1 moves hidden column 3 to 4. Its hidden state moves with it, and the new
  // column 3 is shown.
  sheet_->InsertColumns(1, 1);
  EXPECT_FALSE(sheet_->IsLineVisible(4, sCols));
  EXPECT_TRUE(sheet_->IsLineVisible(3, sCols));
  sheet_->SetLineVisible(4, sCols, true);
  // Shown again, the column uses the 30 it was given while hidden.
  EXPECT_EQ(sheet_->GetSize(4, sCols), 30);
  sheet_->Section(sRows).SetRowShown(0, false);  // through the sector, sheet coordinates
  EXPECT_FALSE(sheet_->IsLineVisible(0, sRows));
  // A hidden title row remembers the default height 15 it had.
  sheet_->SetLineVisible(-1, sRows, false);
  EXPECT_EQ(sheet_->GetLineSize(-1, sRows), 15);
  // Body rows 0 to 4, with row 0 hidden: 0 + 4 × 15 = 60.
  EXPECT_EQ(sheet_->SizeSum(sRows, kBodyPart, 5), 4 * 15);
}

TEST_F(SheetTest, BatchesCollapseInvalidationsAndUsersHearInOrder) {
  Log& a = log_;
  Log& b = other_log_;
  sheet_->AddUser(&a);
  // Two begins, but a user hears "begin" once; the inner end only lowers the depth.
  sheet_->BeginUpdate();
  sheet_->BeginUpdate();
  sheet_->EndUpdate();
  // The new user hears "begin" at once, so both logs end up the same.
  sheet_->AddUser(&b);  // joins an open batch
  sheet_->SetText(0, 0, "x");
  sheet_->InvalidateSector(sClient);
  sheet_->EndUpdate();
  // The text change and the sector invalidation are gathered and reported as one "all" after
  // "end".
  EXPECT_EQ(a.calls, (std::vector<std::string>{"begin", "end", "all"}));
  EXPECT_EQ(b.calls, (std::vector<std::string>{"begin", "end", "all"}));
  a.calls.clear();
  // Outside a batch, the invalidation goes straight through with no begin or end.
  sheet_->InvalidateCells(sClient, {0, 0, 1, 1});
  EXPECT_EQ(a.calls, std::vector<std::string>{"cells 3"});
  // A resize reaches every user but the one that made it.
  a.calls.clear();
  b.calls.clear();
  // The fourth argument names the user that made the resize, which is left out of the report.
  sheet_->SetSize(1, sRows, 40, &a);
  EXPECT_TRUE(a.calls.empty());
  EXPECT_EQ(b.calls, std::vector<std::string>{"size 1 1 1"});
  // Clearing is one batch: one refresh, every size back to its default.
  a.calls.clear();
  sheet_->Clear();
  EXPECT_EQ(a.calls, (std::vector<std::string>{"begin", "end", "all"}));
  // After Clear, row 1 is back at the default 15, and the count is back at 5.
  EXPECT_EQ(sheet_->GetSize(1, sRows), 15);
  EXPECT_EQ(sheet_->FindCell(0, 0), nullptr);
  EXPECT_EQ(sheet_->RowCount(), 5);
  // A change inside a nested batch waits for the outermost end.
  a.calls.clear();
  sheet_->BeginUpdate();
  sheet_->BeginUpdate();
  sheet_->InvalidateCells(sClient, {0, 0, 1, 1});
  sheet_->EndUpdate();
  // Only the outer begin has arrived: the invalidation and "end" are held until depth 0.
  EXPECT_EQ(a.calls, std::vector<std::string>{"begin"});
  // A user that leaves during a batch hears its end: it is not left locked.
  b.calls.clear();
  sheet_->RemoveUser(&b);
  EXPECT_EQ(b.calls, std::vector<std::string>{"end"});
  sheet_->EndUpdate();
  EXPECT_EQ(a.calls, (std::vector<std::string>{"begin", "end", "all"}));
  EXPECT_EQ(b.calls, std::vector<std::string>{"end"});
  // b rejoins sheet_, so it is still a user when the fixture ends.
  sheet_->AddUser(&b);
  {
    TZQSheet doomed;
    doomed.AddUser(&a);
    doomed.AddUser(&b);
    // Cleared after the AddUser calls, so the log holds only what the destruction at the closing
    // brace sends.
    a.calls.clear();
  }
  EXPECT_EQ(a.calls, std::vector<std::string>{"destroyed"});
}

TEST_F(SheetTest, TitleAndAuthorChangesMarkTheSheetModified) {
  int fired = 0;
  // Counts calls, so each case can check that it fired exactly once or not at all.
  sheet_->on_modified = [&fired](zqbase::Persistent*) { ++fired; };
  const struct {
    const char* what;
    std::function<void(TZQSheet&)> change;
    bool modifies;
  } cases[] = {
      {"new title", [](TZQSheet& s) { s.SetTitle("Report"); }, true},
      {"same title", [](TZQSheet& s) { s.SetTitle("Report"); }, false},
      {"new author", [](TZQSheet& s) { s.SetAuthor("Li"); }, true},
      {"same author", [](TZQSheet& s) { s.SetAuthor("Li"); }, false},
  };
  for (const auto& c : cases) {
    // Each case starts unmodified, so a same-value set can be shown to leave the flag alone.
    sheet_->SetModified(false);
    fired = 0;
    c.change(*sheet_);
    EXPECT_EQ(sheet_->Modified(), c.modifies) << c.what;
    EXPECT_EQ(fired, c.modifies ? 1 : 0) << c.what;
  }
  EXPECT_EQ(sheet_->Title(), "Report");
  EXPECT_EQ(sheet_->Author(), "Li");
}

TEST_F(SheetTest, MeasuringTakesTheWidestAndTallestCell) {
  zqbase::RecordingCanvas canvas;
  // The recording canvas gives every character kCharWidth and every line kLineHeight, so widths
  // can be computed.
  sheet_->SetMeasuringCanvas(&canvas);
  // With no text, the column keeps the default 60.
  EXPECT_EQ(sheet_->AutoColWidth(1), 60);  // nothing to measure
  sheet_->SetText(1, 0, "abc");
  sheet_->SetText(1, 2, "abcdefgh");
  sheet_->SetText(1, -1, "abcd");
  sheet_->SetText(1, 4, "a much longer text");
  sheet_->SetLineVisible(4, sRows, false);  // hidden rows do not count
  const int32_t w = zqbase::RecordingCanvas::kCharWidth;
  // Row 4 is hidden and title row -1 holds 4 characters, so the widest counted text is "abcdefgh":
  // 8 × kCharWidth + 2.
  EXPECT_EQ(sheet_->AutoColWidth(1), 8 * w + 2);
  sheet_->SetText(0, 3, "a merged text that is wide");
  sheet_->Section(sClient).Merge({0, 3, 2, 4});  // spans two columns: skipped
  EXPECT_EQ(sheet_->AutoColWidth(0), 60);
  // One line of text gives a height of kLineHeight + 2, the same margin of 2 used for widths.
  EXPECT_EQ(sheet_->AutoRowHeight(2), zqbase::RecordingCanvas::kLineHeight + 2);
  // A size of -1 fits the row to its content, as the next line checks.
  sheet_->SetLineSize(2, sRows, -1);
  EXPECT_EQ(sheet_->GetSize(2, sRows), zqbase::RecordingCanvas::kLineHeight + 2);
}

TEST_F(SheetTest, EvaluationResolvesCellNamesAndCatchesCircles) {
  sheet_->SetValue(1, 0, Variant(4.0));  // B1
  Variant result;
  // B1 is 4 and B2 reads as 0, so 4 × 2 + 0 = 8.
  sheet_->Evaluate("B1*2+B2", nullptr, result);  // B2 has no cell: empty, 0
  EXPECT_EQ(result.AsDouble(), 8.0);
  // F is the sixth column, past the five columns A to E.
  EXPECT_THROW(sheet_->Evaluate("F1", nullptr, result), EZQUnknown);  // outside 5 x 5
  // Handlers are tried in order, so EZQUnknown is caught first and counts as a failure; the
  // sheet's own error must reach the second handler.
  try {
    sheet_->Evaluate("PI", nullptr, result);
    FAIL();
  } catch (const EZQUnknown&) {
    FAIL() << "PI is not a cell name: the sheet's own error";
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Unknown identifier!");
  }
  TZQCFormula& cell = Formula(0, 0, "=1");
  // AGAIN evaluates again for the same cell while that cell's evaluation is still running, which
  // raises EZQCircular.
  sheet_->on_function = [&](TZQSheet& sheet, const std::string& name, const std::vector<Variant>&,
                            Variant& r) {
    if (name == "AGAIN") sheet.Evaluate("1", &cell, r);
  };
  EXPECT_THROW(sheet_->Evaluate("AGAIN(1)", &cell, result), EZQCircular);
  sheet_->Evaluate("2", &cell, result);  // the cell left the evaluating list
  EXPECT_EQ(result.AsDouble(), 2.0);
  // Names that are neither cells nor known are asked of on_variable: RATE is 0.5, so 0.5 × 10 = 5.
  sheet_->on_variable = [](TZQSheet&, const std::string& name, Variant& r) {
    if (name == "RATE") r = Variant(0.5);
  };
  sheet_->Evaluate("RATE*10", nullptr, result);
  EXPECT_EQ(result.AsDouble(), 5.0);
}

TEST_F(SheetTest, RecalculationRunsInSectorOrderAndKeepsErrorsInCells) {
  TZQCFormula& a1 = Formula(0, 0, "=B1+1");
  TZQCFormula& b1 = Formula(1, 0, "=5");
  EXPECT_EQ(b1.AsFloat(), 5.0);
  // A1 was evaluated at once when set, while B1 was still empty: 0 + 1 = 1.
  EXPECT_EQ(a1.AsFloat(), 1.0);  // B1 was empty when A1 was set
  b1.SetAsString("=7");
  // Returns 2 here, matching the two formula cells.
  EXPECT_EQ(sheet_->Recalculate(), 2);
  // Setting "=7" already evaluated B1, so A1 reads 7 + 1 = 8.
  EXPECT_EQ(a1.AsFloat(), 8.0);  // A1 runs first and reads B1's stored 7
  b1.SetAsString("=B1+1");       // reads its own stored value: drifts, no order
  sheet_->SetValue(2, 2, Variant(std::string("text")));
  TZQCFormula& bad = Formula(3, 3, "=1/0");
  TZQCFormula& name = Formula(3, 4, "=NOSUCH(1)");
  TZQCFormula& title = Formula(-1, 2, "=C3*2");
  // Errors inside formulas are stored in the cells as text, not thrown.
  EXPECT_NO_THROW(sheet_->Recalculate());
  EXPECT_EQ(bad.GetText(), "#DIV/0!");
  EXPECT_EQ(name.GetText(), "#NAME!");
  // The title formula reads C3, i.e. (2, 2), which holds "text", so multiplying it gives #VALUE!.
  EXPECT_EQ(title.GetText(), "#VALUE!");
  const double before = b1.AsFloat();
  // B1 adds one to its own stored value on every recalculation.
  sheet_->Recalculate();
  EXPECT_EQ(b1.AsFloat(), before + 1);
  // Recalculation clears the pending flag it uses.
  EXPECT_FALSE(b1.HasState(TZQPersistent::kCalcPending));
}

TEST_F(SheetTest, GroupsHideAndShowTheirLinesAndKeepNestedGroupsCollapsed) {
  sheet_->SetColCount(8);
  TZQSection& body = sheet_->Section(sClient);
  // Merges the area first, then puts a group cell at its top-left corner; the merged area decides
  // which lines the group governs.
  auto group = [&](const Rect& area) {
    body.Merge(area);
    return static_cast<TZQCGroup*>(
        body.CellWithClass({area.left, area.top}, &TZQCGroup::StaticClass()));
  };
  TZQCGroup* outer = group({0, 0, 4, 1});  // governs columns 1..3
  TZQCGroup* inner = group({1, 1, 4, 2});  // governs columns 2..3
  TZQCGroup* rows = group({5, 0, 6, 4});   // vertical: rows 1..3 (right of it: (6, 0))
  // Builds one '+' or '-' per line from `from` to `to`, so a whole visibility pattern compares in
  // one check.
  auto shown = [&](TZQAxis axis, int32_t from, int32_t to) {
    std::string s;
    for (int32_t i = from; i <= to; ++i) s += sheet_->IsLineVisible(i, axis) ? '+' : '-';
    return s;
  };
  inner->SetAsBoolean(true);
  // The inner group hides columns 2 and 3.
  EXPECT_EQ(shown(sCols, 0, 4), "++--+");
  outer->SetAsBoolean(true);
  // The outer group also hides column 1.
  EXPECT_EQ(shown(sCols, 0, 4), "+---+");
  outer->SetAsBoolean(false);
  EXPECT_EQ(shown(sCols, 0, 4), "++--+");  // the inner group stays collapsed
  inner->SetAsBoolean(false);
  EXPECT_EQ(shown(sCols, 0, 4), "+++++");
  rows->SetAsBoolean(true);
  EXPECT_EQ(shown(sRows, 0, 4), "+---+");
  // A double click toggles the group, expanding it again.
  rows->CellDblClick();
  EXPECT_EQ(shown(sRows, 0, 4), "+++++");
  // A collapsed group hides its lines again when its sector is read.
  outer->SetAsBoolean(true);
  zqbase::MemoryStream stream;
  // Only the body sector is written, with the outer group collapsed.
  body.WriteSection(stream);
  TZQSheet loaded;
  // Gives the copy the same eight columns as the source sheet before reading.
  loaded.SetColCount(8);
  stream.SetPosition(0);
  loaded.Section(sClient).ReadSection(stream);
  std::string cols;
  for (int32_t x = 0; x <= 4; ++x) cols += loaded.IsLineVisible(x, sCols) ? '+' : '-';
  EXPECT_EQ(cols, "+---+");
}

TEST_F(SheetTest, PrintModeAndScaleAgreeInEveryOrder) {
  struct Pair {
    TZQPrintMode mode;
    int32_t scale;
  };
  // The starting pairs include a custom scale of 100, which differs from normal mode only in its
  // mode.
  const Pair starts[] = {{pmNormal, 100}, {pmCustom, 150}, {pmCustom, 25}, {pmCustom, 100}};
  const Pair loads[] = {{pmNormal, 100}, {pmCustom, 150}, {pmCustom, 500}, {pmCustom, 25}};
  for (const Pair& start : starts) {
    for (const Pair& load : loads) {
      // Both orders must end with the loaded pair, e.g. start (pmCustom, 25) and load (pmNormal,
      // 100) with the scale set first.
      for (bool mode_first : {true, false}) {
        SCOPED_TRACE(std::to_string(start.scale) + " <- " + std::to_string(load.scale) +
                     (mode_first ? " mode first" : " scale first"));
        TZQSheet sheet;
        sheet.SetPrintScale(start.scale);
        sheet.SetPrintMode(start.mode);
        if (mode_first) {
          sheet.SetPrintMode(load.mode);
          sheet.SetPrintScale(load.scale);
        } else {
          sheet.SetPrintScale(load.scale);
          sheet.SetPrintMode(load.mode);
        }
        EXPECT_EQ(sheet.PrintScale(), load.scale);
        EXPECT_EQ(sheet.PrintMode(), load.mode);
      }
    }
  }
  Log& log = log_;
  sheet_->AddUser(&log);
  // A scale below 25 is raised to 25, and setting a scale switches the mode to custom.
  sheet_->SetPrintScale(10);  // at least 25
  EXPECT_EQ(sheet_->PrintScale(), 25);
  EXPECT_EQ(sheet_->PrintMode(), pmCustom);
  // Back to normal mode resets the scale to 100. The two changes each reported page breaks once.
  sheet_->SetPrintMode(pmNormal);
  EXPECT_EQ(sheet_->PrintScale(), 100);
  EXPECT_EQ(log.Count("breaks"), 2u);
  // -5 is clamped to 0, which the margin already is, so no page-break report follows.
  sheet_->SetPrintMargin(0, -5);
  EXPECT_EQ(sheet_->PrintMargin(0), 0);
  EXPECT_EQ(log.Count("breaks"), 2u);
}

// Whatever a save would keep marks the sheet modified, so a designer asks
// before dropping it; setting what is already there marks nothing.
TEST_F(SheetTest, EveryChangeASaveKeepsMarksTheSheetModified) {
  struct Case {
    const char* what;
    std::function<void(TZQSheet&)> change;
    bool marks;
  };
  auto merge = [](TZQSheet& s, const Rect& r) {
    TZQSectionRange(s.Section(sClient), r).Merge(false);
  };
  const Case cases[] = {
      // clang-format off
      {"column count", [](TZQSheet& s) { s.SetColCount(8); }, true},
      {"same column count", [](TZQSheet& s) { s.SetColCount(5); }, false},
      {"row count", [](TZQSheet& s) { s.SetRowCount(3); }, true},
      {"title columns", [](TZQSheet& s) { s.SetTitleCols(2); }, true},
      {"title rows", [](TZQSheet& s) { s.SetTitleRows(0); }, true},
      {"inserted rows", [](TZQSheet& s) { s.InsertRows(1, 2); }, true},
      {"deleted columns", [](TZQSheet& s) { s.InsertColumns(1, -1); }, true},
      {"column width", [](TZQSheet& s) { s.SetLineSize(1, sCols, 90); }, true},
      {"same column width", [](TZQSheet& s) { s.SetLineSize(1, sCols, 60); }, false},
      {"row height", [](TZQSheet& s) { s.SetSize(2, sRows, 30); }, true},
      {"title row height", [](TZQSheet& s) { s.SetLineSize(-1, sRows, 25); }, true},
      {"hidden column", [](TZQSheet& s) { s.SetLineVisible(1, sCols, false); }, true},
      {"default width", [](TZQSheet& s) { s.SetColDefWidth(70); }, true},
      {"maximum height", [](TZQSheet& s) { s.SetRowMaxHeight(40); }, true},
      {"merged area", [&](TZQSheet& s) { merge(s, {1, 1, 3, 2}); }, true},
      {"print margin", [](TZQSheet& s) { s.SetPrintMargin(2, 10); }, true},
      {"print scale", [](TZQSheet& s) { s.SetPrintScale(80); }, true},
      {"print mode", [](TZQSheet& s) { s.SetPrintMode(pmCustom); }, true},
      {"print titles", [](TZQSheet& s) { s.SetPrintTitles(AxisBit(sRows)); }, true},
      {"print grid lines", [](TZQSheet& s) { s.SetPrintGridLines(!s.PrintGridLines()); }, true},
      {"print hidden", [](TZQSheet& s) { s.SetPrintHidden(!s.PrintHidden()); }, true},
      {"read only", [](TZQSheet& s) { s.SetReadOnly(true); }, true},
      {"background", [](TZQSheet& s) { s.Background().SetGraphic("TBitmap", std::string(8, 'x')); }, true},
      {"title", [](TZQSheet& s) { s.SetTitle("Report"); }, true},
      {"author", [](TZQSheet& s) { s.SetAuthor("Ann"); }, true},
      // clang-format on
  };
  for (const Case& c : cases) {
    TZQSheet sheet;
    // A new sheet starts modified (see the first test), so the flag is cleared before each change.
    sheet.SetModified(false);
    c.change(sheet);
    EXPECT_EQ(sheet.Modified(), c.marks) << c.what;
  }
  // Taking a merged area apart is a change too.
  TZQSheet sheet;
  merge(sheet, {1, 1, 3, 2});
  // Cleared after the first merge, so only the later steps can set the flag.
  sheet.SetModified(false);
  TZQSectionRange(sheet.Section(sClient), {1, 1, 3, 2}).Merge(false);
  EXPECT_FALSE(sheet.Modified()) << "merging what is merged already";
  sheet.Section(sClient).RemoveUnions({1, 1, 3, 2});
  EXPECT_TRUE(sheet.Modified()) << "unmerged";
}

}  // namespace
}  // namespace zqengine
