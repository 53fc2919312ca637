// What the grid actions reach through the grid: its selection range, select
// all, design mode, the current cell and the editor's mode.
#include "grid_test_support.h"
#include "zqengine/cell.h"

namespace {

using gridtest::GridFixture;
using zqbase::Point;
using zqbase::Rect;

TEST_F(GridFixture, TheActionsSelectionIsTheBodysRangeAndReportsChanges) {
  zqgridport::ZQActionGrid& actions = *grid;
  int sel_changes = 0;
  int changes = 0;
  grid->OnSelChanged = [&](QObject*) { ++sel_changes; };
  grid->OnChange = [&](QObject*) { ++changes; };
  zqengine::TZQProRange* range = actions.GridSelection();
  ASSERT_NE(range, nullptr);
  // Setting the range's rectangle selects in the grid.
  range->SetRect({1, 3, 3, 5});
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 3, 5}));
  EXPECT_EQ(sel_changes, 1);
  // Writing through the range formats those cells and tells the grid.
  range->SetColor(zqbase::RGB(10, 20, 30));
  EXPECT_GE(changes, 1);
  auto colour_at = [&](int32_t x, int32_t y) {
    return zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {x, y, x + 1, y + 1})
        .Color();
  };
  EXPECT_EQ(colour_at(2, 4), zqbase::RGB(10, 20, 30));
  EXPECT_NE(colour_at(0, 9), zqbase::RGB(10, 20, 30));

  // The current cell in sheet coordinates; none without a sheet.
  Body()->SetCurrent({4, 8}, true, false);
  int32_t col = -99, row = -99;
  ASSERT_TRUE(actions.GridCurrentCell(col, row));
  EXPECT_EQ((Point{col, row}), (Point{4, 8}));
  grid->SetSheet(nullptr);
  EXPECT_EQ(actions.GridSelection(), nullptr);
  col = row = -99;
  EXPECT_FALSE(actions.GridCurrentCell(col, row));
  EXPECT_EQ(col, -99);
}

TEST_F(GridFixture, SelectAllTakesTheWholeSheetKeepingTheCurrentCell) {
  zqgridport::ZQActionGrid& actions = *grid;
  Body()->SetCurrent({2, 5}, true, false);
  actions.GridSelectAll();
  EXPECT_EQ(Body()->SelRect(), (Rect{0, 0, sheet.ColCount(), sheet.RowCount()}));
  EXPECT_EQ(Body()->Current(), (Point{2, 5}));
  // Both bands and the corner show it too.
  EXPECT_EQ(grid->View(zqengine::sCols)->SelRect(),
            (Rect{0, 0, sheet.ColCount(), sheet.TitleRows()}));
  EXPECT_EQ(grid->View(zqengine::sTitle)->SelRect(),
            (Rect{0, 0, sheet.TitleCols(), sheet.TitleRows()}));
  // Without title lines the corner is empty; the body is still selected.
  sheet.SetTitleCols(0);
  sheet.SetTitleRows(0);
  Body()->SetCurrent({1, 1}, true, false);
  grid->SelectAll(true);
  EXPECT_EQ(Body()->SelRect(), (Rect{0, 0, sheet.ColCount(), sheet.RowCount()}));
  grid->SelectAll(false);
  EXPECT_TRUE(Body()->SelRect().IsEmpty());
  EXPECT_EQ(Body()->Current(), (Point{1, 1}));
}

TEST_F(GridFixture, DesignModeFromTheActionsKeepsTheCurrentCell) {
  zqgridport::ZQActionGrid& actions = *grid;
  Body()->SetCurrent({3, 4}, true, false);
  actions.SetGridDesignMode(true);
  EXPECT_TRUE(grid->DesignMode());
  EXPECT_TRUE(actions.GridDesignMode());
  EXPECT_EQ(Body()->Current(), (Point{3, 4}));
  actions.SetGridDesignMode(false);
  EXPECT_FALSE(grid->DesignMode());
}

}  // namespace

namespace {

TEST_F(GridFixture, TheSelectionShowsItsTopLeftCellWithoutFormattingIt) {
  zqengine::TZQSection& body = sheet.Section(zqengine::sClient);
  // Two plain neighbours: one made bold and coloured, one without a cell.
  const Point formatted{1, 9}, empty{2, 9};
  ASSERT_EQ(body.GetCell(empty), nullptr);
  zqengine::TZQCell* bold = body.GetOrCreateCell(formatted);
  bold->Font().SetStyle(zqbase::fsBold);
  bold->SetColor(zqbase::RGB(1, 2, 3));
  int changes = 0;
  grid->OnChange = [&](QObject*) { ++changes; };
  zqengine::TZQProRange* range = static_cast<zqgridport::ZQActionGrid&>(*grid).GridSelection();
  ASSERT_NE(range, nullptr);

  Body()->SetCurrent(formatted, true, false);
  ASSERT_EQ(Body()->SelRect(), (Rect{1, 9, 2, 10}));
  EXPECT_EQ(range->Font().Style(), zqbase::fsBold);
  EXPECT_EQ(range->Color(), zqbase::RGB(1, 2, 3));
  // Moving to the empty cell shows the body's default cell again; reading
  // the top-left cell formatted nothing and created no cell.
  Body()->SetCurrent(empty, true, false);
  ASSERT_EQ(Body()->SelRect(), (Rect{2, 9, 3, 10}));
  EXPECT_NE(range->Font().Style(), zqbase::fsBold);
  EXPECT_NE(range->Color(), zqbase::RGB(1, 2, 3));
  EXPECT_EQ(body.GetCell(empty), nullptr);
  EXPECT_EQ(bold->Font().Style(), zqbase::fsBold);
  EXPECT_EQ(changes, 0);
}

}  // namespace
