// Ranges: the font passed on by the parts that changed, cell classes and
// styles of a range, merging across, clearing contents, formats and hints,
// the selection's reports to its view, and the copy step through copying
// a range into a scratch sheet and pasting it back (merged areas, values
// only, read-only destinations, hidden lines skipped).
#include "zqengine/range.h"

#include <gtest/gtest.h>

#include "zqengine/helpers.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::Variant;

namespace zqengine {
namespace {

class RangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    sheet_ = std::make_unique<TZQSheet>();
    sheet_->SetColCount(10);
    sheet_->SetRowCount(10);
  }
  void TearDown() override {
    sheet_.reset();
    ResetManagerForTesting();
  }
  TZQSection& Body() { return sheet_->Section(sClient); }
  // Copies `from` into a scratch sheet and pastes that at `to`.
  void CopyPaste(const Rect& from, Point to, TZQPasteIgnore ignore) {
    TZQSectionRange source(Body(), from);
    TZQSheet scratch;
    scratch.SetTitleCols(0);
    scratch.SetTitleRows(0);
    scratch.SetColCount(from.Width());
    scratch.SetRowCount(from.Height());
    CopyRangeTo(source, scratch);
    TZQSectionRange target(Body(), {to.x, to.y, to.x + 1, to.y + 1});
    ASSERT_TRUE(PasteSheetInto(scratch, target, ignore));
    EXPECT_EQ(target.GetRect(), (Rect{to.x, to.y, to.x + from.Width(), to.y + from.Height()}));
  }

  std::unique_ptr<TZQSheet> sheet_;
};

TEST_F(RangeTest, FontChangesPassOnOnlyThePartsThatChanged) {
  sheet_->GetCell(0, 0)->Font().SetName("Courier");
  sheet_->GetCell(1, 1)->Font().SetColor(0x0000FF);
  TZQSectionRange range(Body(), {0, 0, 2, 2});
  TZQSectionRange origin(Body(), {5, 5, 6, 6});
  range.Assign(&origin);  // takes (5,5)'s rectangle...
  range.SetRect({0, 0, 2, 2});
  range.Font().SetStyle(1);  // bold on
  for (Point p : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}}) {
    TZQCell* cell = Body().GetCell(p);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Font().Style() & 1, 1);
  }
  EXPECT_EQ(Body().GetCell({0, 0})->Font().Name(), "Courier");
  EXPECT_EQ(Body().GetCell({1, 1})->Font().Color(), 0x0000FF);
  // A snapshot that differs in other parts passes those on as well.
  range.Font().SetName("Times");
  EXPECT_EQ(Body().GetCell({0, 0})->Font().Name(), "Times");
  EXPECT_EQ(Body().GetCell({1, 1})->Font().Color(), 0x0000FF);
  EXPECT_EQ(range.FontSnapshot().Name(), "Times");
}

TEST_F(RangeTest, ClassesStylesValuesAndMergingAcross) {
  Body().Merge({2, 2, 4, 4});
  TZQSectionRange range(Body(), {1, 1, 4, 4});
  range.SetCellClass(&TZQCInteger::StaticClass());
  int cells = 0;
  Body().ForEachCellIn({0, 0, 10, 10}, false, [&](TZQCell& cell, bool&) {
    ++cells;
    EXPECT_EQ(&cell.ClassType(), &TZQCInteger::StaticClass());
  });
  EXPECT_EQ(cells, 6);  // five single positions and the area's anchor
  range.SetAsVariant(Variant(12));
  EXPECT_EQ(sheet_->FindCell(1, 1)->AsInteger(), 12);
  EXPECT_EQ(range.AsVariant().AsInteger(), 12);
  TZQStyler styler;
  sheet_->SetStyler(&styler);
  TZQStyle* style = styler.AddStyle("S");
  range.SetBasedOn(style);  // the top-left cell only
  EXPECT_EQ(sheet_->FindCell(1, 1)->GetBasedOn(), style);
  EXPECT_EQ(sheet_->FindCell(2, 1)->GetBasedOn(), nullptr);

  TZQSectionRange wide(Body(), {5, 5, 9, 8});
  EXPECT_TRUE(wide.Merge(true));
  EXPECT_TRUE(Body().IsUnion({5, 5, 9, 6}));
  EXPECT_TRUE(Body().IsUnion({5, 7, 9, 8}));
  TZQSectionRange merged(Body(), {5, 6, 9, 7});
  EXPECT_TRUE(merged.IsSingle());
  EXPECT_FALSE(merged.Merge(false));
  EXPECT_TRUE(wide.HasMerged());
  wide.Unmerge();
  EXPECT_FALSE(wide.HasMerged());
}

TEST_F(RangeTest, ClearingContentsFormatsAndHints) {
  const int32_t line = PackLine({2, zqbase::clBlack});
  TZQSectionRange range(Body(), {0, 0, 2, 2});
  sheet_->SetText(0, 0, "a");
  sheet_->GetCell(1, 1)->SetHint("tip");
  sheet_->GetCell(1, 1)->Font().SetName("Courier");
  range.SetColor(0x00FF00);
  range.SetLines(0xFF, TZQLine{2, zqbase::clBlack});
  EXPECT_FALSE(range.Clear(0));
  EXPECT_TRUE(range.Clear(4));  // hints
  EXPECT_EQ(sheet_->FindCell(1, 1)->GetHint(), "");
  EXPECT_EQ(sheet_->FindCell(0, 0)->AsString(), "a");
  range.Clear(2);  // formats: colour and lines, not the font
  EXPECT_EQ(range.Color(), zqbase::clWindow);
  bool uniform = true;
  for (int side = 0; side < kSideCount; ++side) {
    EXPECT_EQ(range.ReadProp(side, uniform), 0) << side;
  }
  EXPECT_NE(line, 0);
  EXPECT_EQ(sheet_->FindCell(1, 1)->Font().Name(), "Courier");
  sheet_->GetCell(1, 1)->SetHint("again");
  range.Clear(1 | 4);
  EXPECT_EQ(sheet_->FindCell(0, 0), nullptr);
  EXPECT_EQ(sheet_->FindCell(1, 1), nullptr);
  EXPECT_TRUE(Body().Hints().empty());
}

TEST_F(RangeTest, SelectionReportsToTheViewThatHoldsTheEditor) {
  struct View : ZQSelectionView {
    TZQSection* section = nullptr;
    Rect rect{0, 0, 2, 2};
    bool holds = true;
    int selection = 0;
    int content = 0;
    TZQSection* SelectedSection() const override { return section; }
    Rect SelectedRect() const override { return rect; }
    void Select(const Rect& r) override { rect = r; }
    bool HoldsEditor() const override { return holds; }
    void SelectionChanged() override { ++selection; }
    void ContentChanged() override { ++content; }
  } view;
  view.section = &Body();
  TZQSelection selection(view);
  selection.SetRect({1, 1, 3, 2});
  EXPECT_EQ(view.rect, (Rect{1, 1, 3, 2}));
  EXPECT_TRUE(selection.Merge(false));
  EXPECT_EQ(view.selection, 1);
  selection.SetColor(0x00FF00);
  selection.SetLine(sTop, TZQLine{1, 0});
  EXPECT_GE(view.content, 2);
  view.holds = false;
  const int before = view.content;
  selection.SetFrame(frDeepUp);
  EXPECT_EQ(view.content, before);
  EXPECT_TRUE(Body().IsUnion({1, 1, 3, 2}));
}

TEST_F(RangeTest, CopyAndPasteCarryMergedAreasFormattingAndValues) {
  sheet_->SetText(0, 0, "area");
  Body().Merge({0, 0, 2, 1});
  sheet_->SetValue(2, 1, Variant(std::string("cell")));
  TZQSectionRange(Body(), {0, 1, 3, 2}).SetColor(0x00FFFF);
  TZQSectionRange(Body(), {0, 0, 3, 2}).SetLines(SideBit(sLeft), TZQLine{1, 0});
  TZQSectionRange(Body(), {0, 0, 3, 2}).SetLines(SideBit(sHInside), TZQLine{3, 0});
  CopyPaste({0, 0, 3, 2}, {5, 5}, 0);
  EXPECT_TRUE(Body().IsUnion({5, 5, 7, 6}));
  EXPECT_EQ(sheet_->FindCell(5, 5)->AsString(), "area");
  EXPECT_EQ(sheet_->FindCell(7, 6)->AsString(), "cell");
  EXPECT_EQ(Body().GetAttr(4, 6, 6), 0x00FFFF);
  bool uniform = true;
  EXPECT_EQ(Body().ReadProp({5, 5, 6, 7}, sLeft, uniform), PackLine({1, 0}));
  // The line between the rows is the outer edge of each source cell area.
  EXPECT_EQ(Body().ReadProp({5, 5, 8, 7}, sHInside, uniform), PackLine({3, 0}));

  // Values only: classes, values and merged areas, no formatting.
  CopyPaste({0, 0, 3, 2}, {5, 0}, PasteBit(piFormatting));
  EXPECT_EQ(sheet_->FindCell(5, 0)->AsString(), "area");
  EXPECT_TRUE(Body().IsUnion({5, 0, 7, 1}));
  EXPECT_EQ(Body().GetAttr(4, 6, 1), zqbase::clWindow);
}

TEST_F(RangeTest, ReadOnlyDestinationsKeepTheirCellsButTakeTheFormatting) {
  sheet_->SetText(0, 0, "new");
  TZQSectionRange(Body(), {0, 0, 1, 1}).SetFrame(frDeepDown);
  sheet_->SetText(4, 4, "kept");
  Body().SetAttr(6, {4, 4, 5, 5}, CellStyleBit(csReadOnly));
  CopyPaste({0, 0, 1, 1}, {4, 4}, 0);
  EXPECT_EQ(sheet_->FindCell(4, 4)->AsString(), "kept");
  EXPECT_EQ(Body().GetAttr(5, 4, 4), frDeepDown);
  Body().SetAttr(6, {4, 4, 5, 5}, CellStyleBit(csReadOnly));
  CopyPaste({0, 0, 1, 1}, {4, 4}, PasteBit(piReadOnly));
  EXPECT_EQ(sheet_->FindCell(4, 4)->AsString(), "new");
}

TEST_F(RangeTest, PastingPassesOverHiddenLinesWhenAsked) {
  for (int x = 0; x < 3; ++x) sheet_->SetText(x, 0, std::string(1, static_cast<char>('a' + x)));
  sheet_->SetLineVisible(6, sCols, false);
  CopyPaste({0, 0, 3, 1}, {5, 3}, PasteBit(piInvisible));
  EXPECT_EQ(sheet_->FindCell(5, 3)->AsString(), "a");
  EXPECT_EQ(sheet_->FindCell(6, 3), nullptr);  // hidden: skipped
  EXPECT_EQ(sheet_->FindCell(7, 3)->AsString(), "b");
  EXPECT_EQ(sheet_->FindCell(8, 3)->AsString(), "c");
  // Without the option the hidden column is written like any other; copying
  // carries the shown state of the lines in row 0 and column 0.
  sheet_->SetLineVisible(1, sCols, false);
  TZQSectionRange source(Body(), {0, 0, 3, 1});
  TZQSheet scratch;
  scratch.SetColCount(3);
  scratch.SetRowCount(1);
  CopyRangeTo(source, scratch);
  EXPECT_FALSE(scratch.IsLineVisible(1, sCols));
  EXPECT_TRUE(scratch.IsLineVisible(0, sCols));
  // Nothing is pasted where the pasted extent misses the sector.
  TZQSectionRange outside(Body(), {20, 20, 21, 21});
  EXPECT_FALSE(PasteSheetInto(scratch, outside, 0));
}

}  // namespace
}  // namespace zqengine
