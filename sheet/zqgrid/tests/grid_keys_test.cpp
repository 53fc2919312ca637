/*
 * Drives the body's current cell and selection through keys, mouse presses and direct calls on the
 * fixture's sample sheet, whose row 0 heading is merged over columns 0..6 and which holds a merged
 * area 5,2..6,7. The tests cover arrows, Home, End, Enter, Tab and paging over merged areas,
 * hidden lines and protected cells, with and without the wrap and range options. They also check
 * that a title selection spreads to the body, and how styles, design mode and read-only flags
 * decide CanEnter, CanChange and CanEdit. Registering an editor with the manager changes later
 * CanEdit results and Return handling within a test.
 */
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "grid_test_support.h"
#include "zqengine/cells.h"
#include "zqengine/manager.h"
#include "zqengine/range.h"

namespace {

using gridtest::GridFixture;
using widgettest::Key;
using zqbase::Point;

// Stands for an editor the editor library binds to text cells.
const zqbase::ClassInfo kKeysTestEditor{"TKeysTestEditor", &zqbase::Component::StaticClass()};
using zqbase::Rect;

// Right from 4,2 lands on the origin of the merged area. Down leaves it below its last row, and
// Ctrl+Home ends on the heading, whose whole merged width is the selection.
TEST_F(GridFixture, ArrowsMoveTheCurrentCellOverMergedAreas) {
  Body()->SetCurrent({4, 2}, true, false);
  Key(grid.get(), Qt::Key_Right);
  EXPECT_EQ(Body()->Current(), (Point{5, 2}));  // the origin of 5,2..6,7
  Key(grid.get(), Qt::Key_Down);
  EXPECT_EQ(Body()->Current(), (Point{5, 7}));  // leaves the area at its bottom
  Key(grid.get(), Qt::Key_Left);
  EXPECT_EQ(Body()->Current(), (Point{4, 7}));
  Key(grid.get(), Qt::Key_Home);
  EXPECT_EQ(Body()->Current(), (Point{0, 7}));
  Key(grid.get(), Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(Body()->Current(), (Point{sheet.ColCount() - 1, sheet.RowCount() - 1}));
  Key(grid.get(), Qt::Key_Home, Qt::ControlModifier);
  EXPECT_EQ(Body()->Current(), (Point{0, 0}));
  EXPECT_EQ(grid->CurCell(), (Point{0, 0}));
  EXPECT_EQ(grid->Selection()->GetRect(), (Rect{0, 0, 6, 1}));  // the merged heading
}

TEST_F(GridFixture, HiddenLinesAreSteppedOver) {
  // The hidden column has no width, so CanEnter refuses it and Right from 1 lands on 3.
  sheet.SetLineVisible(2, zqengine::sCols, false);
  Body()->SetCurrent({1, 3}, true, false);
  Key(grid.get(), Qt::Key_Right);
  EXPECT_EQ(Body()->Current(), (Point{3, 3}));
  Key(grid.get(), Qt::Key_Left);
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
  EXPECT_FALSE(Body()->CanEnter({2, 3}));
}

// Shift grows from the anchor at 1,3 while the current cell stays. Shift+End reaches into 5,2..6,7
// and takes all of it, so top becomes 2 and bottom 7. Without oRangeSelect, Shift+Down just moves
// to 0,4.
TEST_F(GridFixture, ShiftArrowsGrowAndShrinkTheSelection) {
  Body()->SetCurrent({1, 3}, true, false);
  Key(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
  Key(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 3, 5}));
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
  Key(grid.get(), Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 2, 5}));
  // Growing into a merged area takes all of it.
  Key(grid.get(), Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 2, 6, 7}));
  // Without range selection Shift does nothing special.
  grid->SetOptions(grid->Options() & ~zqgridport::OptionBit(zqgridport::oRangeSelect));
  Body()->SetCurrent({0, 3}, true, false);
  Key(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Body()->SelRect(), (Rect{0, 4, 1, 5}));
}

TEST_F(GridFixture, EnterAndTabMoveInsideASelectionAndWrap) {
  Body()->SetCurrent({1, 3}, true, false);
  Key(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
  Key(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  const Rect sel = Body()->SelRect();
  grid->SetEnterDir(zqgridport::dRight);
  // With direction dRight, Return walks the 2x2 selection row by row and wraps back to 1,3,
  // leaving the selection untouched.
  const Point expected[] = {{2, 3}, {1, 4}, {2, 4}, {1, 3}};
  for (const Point& p : expected) {
    Key(grid.get(), Qt::Key_Return);
    EXPECT_EQ(Body()->Current(), p);
    EXPECT_EQ(Body()->SelRect(), sel);
  }
  // Tab moves the current cell only with oTabKeys.
  Key(grid.get(), Qt::Key_Tab);
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oTabKeys));
  // Shift+Tab steps backwards and wraps from 1,3 to the selection's last cell 2,4.
  Key(grid.get(), Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(Body()->Current(), (Point{2, 4}));
}

// A grid inside a dialog with a default button. Without any editor, Return clicks the button and
// the current cell stays. Once a text editor is registered, Return moves down to 0,4 instead.
TEST_F(GridFixture, EnterOverACellThatCannotBeEditedPressesTheDefaultButton) {
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  auto* inner = new zqgrid::TZQGrid;
  inner->SetSheet(&sheet);
  auto* ok = new QPushButton("OK");
  ok->setDefault(true);
  layout->addWidget(inner);
  layout->addWidget(ok);
  int accepted = 0;
  QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
  dialog.resize(500, 300);
  dialog.show();
  QApplication::processEvents();
  inner->Body()->SetCurrent({0, 3}, true, false);
  Key(inner, Qt::Key_Return);
  EXPECT_EQ(accepted, 1);  // no editor is bound: the dialog's button
  EXPECT_EQ(inner->Body()->Current(), (Point{0, 3}));
  zqengine::GetManager().RegisterEditors({&zqengine::TZQCString::StaticClass()},
                                         {&kKeysTestEditor});
  Key(inner, Qt::Key_Return);
  EXPECT_EQ(accepted, 1);
  EXPECT_EQ(inner->Body()->Current(), (Point{0, 4}));
}

TEST_F(GridFixture, EdgesStopWithoutWrapAndWrapWithIt) {
  // Column 5 is the last column. Right stops there, and with oWrapKeys it goes to the first column
  // of the next row.
  Body()->SetCurrent({5, 8}, true, false);
  Key(grid.get(), Qt::Key_Right);
  EXPECT_EQ(Body()->Current(), (Point{5, 8}));
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oWrapKeys));
  Key(grid.get(), Qt::Key_Right);
  EXPECT_EQ(Body()->Current(), (Point{0, 9}));
}

TEST_F(GridFixture, PageDownMovesByAScreenAndScrolls) {
  sheet.SetRowCount(300);
  // A page is the client height divided by the default row height. PageDown must move at least a
  // page less one row and scroll.
  const int32_t rows_per_page = Body()->ClientSize().height() / sheet.RowDefHeight();
  Body()->SetCurrent({0, 12}, true, true);
  Key(grid.get(), Qt::Key_PageDown);
  EXPECT_GE(Body()->Current().y, 12 + rows_per_page - 1);
  EXPECT_GT(Body()->Offset().y, 0);
  Key(grid.get(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(Body()->Current().y, 0);
  EXPECT_EQ(Body()->Offset().y, 0);
  // Landing on a cell that cannot be entered takes the nearest one above.
  Body()->SetCurrent({0, 12}, true, true);
  // target is the row found one client height below row 12's top. Protecting it makes PageDown
  // stop on the row above.
  int64_t land =
      sheet.SizeSum(zqengine::sRows, zqengine::kBodyPart, 12) + Body()->ClientSize().height();
  const int32_t target = grid->Sizes(zqengine::sRows, zqengine::kBodyPart).Locate(land);
  zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {0, target, 1, target + 1})
      .SetStyles(zqengine::CellStyleBit(zqengine::csProtect));
  Key(grid.get(), Qt::Key_PageDown);
  EXPECT_EQ(Body()->Current(), (Point{0, target - 1}));
  // Ctrl with an arrow scrolls a line and leaves the current cell.
  const zqbase::Point offset = Body()->Offset();
  // Ctrl+Down scrolls by one default row height and leaves the current cell where it was.
  Key(grid.get(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(Body()->Offset().y, offset.y + sheet.RowDefHeight());
  EXPECT_EQ(Body()->Current(), (Point{0, target - 1}));
}

TEST_F(GridFixture, AColumnTitleTakesInTheBodysMergedAreasAcrossIt) {
  // The heading is merged over every column of the first body row.
  zqgrid::TZQView* band = grid->View(zqengine::sCols);
  // The band itself is passed as source, so it spreads the selection: the band widens to the
  // heading's columns 0..6 and the body takes those columns over all rows.
  band->SetSelection({2, 0, 3, 1}, band->Current(), band);
  EXPECT_EQ(band->SelRect(), (Rect{0, 0, 6, 1}));
  EXPECT_EQ(Body()->SelRect(), (Rect{0, 0, 6, sheet.RowCount()}));
}

TEST_F(GridFixture, ColumnTitleClickSelectsTheWholeColumn) {
  // The sample's heading spans every column; a column is then all of them.
  sheet.Section(zqengine::sClient).RemoveUnions({0, 0, 6, 1});
  zqgrid::TZQView* band = grid->View(zqengine::sCols);
  QRect px;
  ASSERT_TRUE(band->CellsToPixels({2, 0, 3, 1}, px, 0));
  widgettest::Press(band->viewport(), px.center());
  widgettest::Release(band->viewport(), px.center());
  EXPECT_EQ(Body()->SelRect().left, 2);
  EXPECT_EQ(Body()->SelRect().right, 3);
  EXPECT_EQ(Body()->SelRect().top, 0);
  EXPECT_EQ(Body()->SelRect().bottom, sheet.RowCount());
  EXPECT_EQ(Body()->Current().x, 2);
}

// Which cells may become current, be changed and be edited.

TEST_F(GridFixture, EnteringChangingAndEditingFollowStylesOptionsAndEditors) {
  zqengine::TZQSection& body = sheet.Section(zqengine::sClient);
  zqengine::TZQSectionRange(body, {1, 3, 2, 4})
      .SetStyles(zqengine::CellStyleBit(zqengine::csReadOnly));
  zqengine::TZQSectionRange(body, {2, 3, 3, 4})
      .SetStyles(zqengine::CellStyleBit(zqengine::csProtect));
  zqengine::TZQSectionRange(body, {3, 8, 4, 9})
      .SetStyles(zqengine::CellStyleBit(zqengine::csHidden));
  // Each case sets design mode and both read-only flags, then checks CanEnter and CanChange on one
  // cell. The merged-area case at 5,4 fails even in design mode because 5,4 is not the area's
  // origin.
  struct Case {
    const char* what;
    bool design;
    bool sheet_read_only;
    bool grid_read_only;
    Point cell;
    bool enter, change;
  } cases[] = {
      {"plain", false, false, false, {0, 3}, true, true},
      {"read-only cell", false, false, false, {1, 3}, true, false},
      {"read-only cell, design", true, false, false, {1, 3}, true, true},
      {"protected", false, false, false, {2, 3}, false, false},
      {"protected, design", true, false, false, {2, 3}, true, true},
      {"hidden style", false, false, false, {3, 8}, false, false},
      {"inside a merged area", true, false, false, {5, 4}, false, false},
      {"read-only sheet", true, true, false, {0, 3}, true, false},
      {"read-only grid", false, false, true, {0, 3}, true, false},
      {"read-only grid, design", true, false, true, {0, 3}, true, true},
  };
  for (const Case& c : cases) {
    grid->SetDesignMode(c.design);
    sheet.SetReadOnly(c.sheet_read_only);
    grid->SetOptions(c.grid_read_only
                         ? grid->Options() | zqgridport::OptionBit(zqgridport::oReadOnly)
                         : grid->Options() & ~zqgridport::OptionBit(zqgridport::oReadOnly));
    EXPECT_EQ(Body()->CanEnter(c.cell), c.enter) << c.what;
    EXPECT_EQ(Body()->CanChange(c.cell), c.change) << c.what;
  }
  // Editing also needs an editor bound to the cell's class.
  grid->SetDesignMode(false);
  sheet.SetReadOnly(false);
  grid->SetOptions(grid->Options() & ~zqgridport::OptionBit(zqgridport::oReadOnly));
  // No editor is registered yet, so the text cell at 0,3 can be changed but not edited.
  EXPECT_FALSE(Body()->CanEdit({0, 3}));
  zqengine::GetManager().RegisterEditors({&zqengine::TZQCString::StaticClass()},
                                         {&kKeysTestEditor});
  EXPECT_TRUE(Body()->CanEdit({0, 3}));
  // A protected cell is stepped over by the arrows.
  Body()->SetCurrent({1, 3}, true, false);
  // From the read-only but enterable 1,3, Right steps over the protected 2,3.
  Key(grid.get(), Qt::Key_Right);
  EXPECT_EQ(Body()->Current(), (Point{3, 3}));
  // With nothing left to enter, a wrapping search ends after one round.
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oWrapKeys));
  zqengine::TZQSectionRange(body, {0, 0, sheet.ColCount(), sheet.RowCount()})
      .SetStyles(zqengine::CellStyleBit(zqengine::csProtect));
  // With every cell protected, FindNext fails and leaves p unchanged.
  Point p{3, 3};
  EXPECT_FALSE(Body()->FindNext(p, zqgridport::dRight, false));
  EXPECT_EQ(p, (Point{3, 3}));
}

}  // namespace

namespace {

using gridtest::GridFixture;

// Focus-in makes this grid the one GetGrid returns; destroying the grid clears it again.
TEST_F(GridFixture, FocusMakesTheGridTheActionsGrid) {
  grid->activateWindow();
  grid->setFocus();
  QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(grid.get(), &in);
  EXPECT_EQ(zqgridport::GetGrid(), grid.get());
  EXPECT_EQ(zqgridport::GetGrid()->GridSheet(), &sheet);
  grid.reset();
  EXPECT_EQ(zqgridport::GetGrid(), nullptr);
}

}  // namespace

namespace {

using gridtest::GridFixture;

TEST_F(GridFixture, DeletingLinesUnderTheCurrentCellKeepsItInside) {
  Body()->SetCurrent({5, 9}, true, false);
  // A negative count removes rows. The extent then matches the remaining row heights, and the
  // current cell, clamped inside, can still move up.
  sheet.InsertRows(7, -3);  // rows 7..9 go; 7 rows are left
  EXPECT_EQ(Body()->Extent().cy,
            sheet.SizeSum(zqengine::sRows, zqengine::kBodyPart, sheet.RowCount()));
  EXPECT_LT(Body()->Current().y, sheet.RowCount());
  widgettest::Key(grid.get(), Qt::Key_Up);
  EXPECT_LT(Body()->Current().y, sheet.RowCount() - 1);
  widgettest::Grab(grid.get());
  // A selection over deleted rows shrinks to what is left, or to the
  // current cell when nothing of it is left.
  Body()->SetCurrent({1, 3}, true, false);
  // The selection spans rows 3..6. After deleting rows from 5 on, only rows 3..4 of it remain.
  Body()->SetSelection({1, 3, 3, 7}, Body()->Current(), nullptr);
  sheet.InsertRows(5, -(sheet.RowCount() - 5));
  EXPECT_EQ(grid->Selection()->GetRect(), (Rect{1, 3, 3, 5}));
  Body()->SetCurrent({1, 4}, true, false);
  Body()->SetSelection({1, 4, 3, 5}, Body()->Current(), nullptr);
  sheet.InsertRows(4, -1);
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
  EXPECT_EQ(grid->Selection()->GetRect(), (Rect{1, 3, 2, 4}));
}

}  // namespace

namespace {}  // namespace
