/*
 * Keyboard, mouse, wheel and focus tests drive a GridFixture grid through simulated events and
 * check its current cell, selection rectangle, scroll offset, scale and column sizes. Keys go to
 * the grid widget, and mouse events go to the viewport of the body view or the column-title band.
 * Rects read as {left, top, right, bottom} with right and bottom exclusive, so {1, 3, 3, 5} covers
 * columns 1..2 and rows 3..4. Options such as range select, wrap keys, column sizing, read-only
 * and fixed scale are toggled with OptionBit before the behaviour that depends on them is
 * exercised.
 */
#include <QWheelEvent>

#include "grid_test_support.h"

namespace {

using gridtest::GridFixture;
using widgettest::Key;
using zq::Point;
using zq::Rect;

// Each key starts from the cell the previous key reached, so the order of the steps matters.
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
  // Ctrl+Home selects the merged heading cell whole, not just the one origin cell.
  EXPECT_EQ(grid->Selection(), (Rect{0, 0, 6, 1}));  // the merged heading
}

TEST_F(GridFixture, HiddenLinesAreSteppedOver) {
  // Column 2 is hidden, so moving between columns 1 and 3 in either direction skips it.
  sheet.SetLineVisible(2, zq::sCols, false);
  Body()->SetCurrent({1, 3}, true, false);
  Key(grid.get(), Qt::Key_Right);
  EXPECT_EQ(Body()->Current(), (Point{3, 3}));
  Key(grid.get(), Qt::Key_Left);
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
  EXPECT_FALSE(Body()->CanEnter({2, 3}));
}

// The anchor stays at {1, 3} while Shift+arrows move the far corner, so one Right and one Down
// give a 2 by 2 rect.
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
  // The top moves to row 2, above the anchor's row 3, because the merged area the range reaches
  // starts there.
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 2, 6, 7}));
  // Without range selection Shift does nothing special.
  grid->SetOptions(grid->Options() & ~zq::OptionBit(zq::oRangeSelect));
  Body()->SetCurrent({0, 3}, true, false);
  Key(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  // Without range select, Shift+Down moves the current cell to {0, 4}, and the selection is just
  // that one cell.
  EXPECT_EQ(Body()->SelRect(), (Rect{0, 4, 1, 5}));
}

// With a 2 by 2 selection and enter direction right, Return walks across the row and then down,
// and wraps from {2, 4} back to {1, 3}. The selection itself is never changed.
TEST_F(GridFixture, EnterAndTabMoveInsideASelectionAndWrap) {
  Body()->SetCurrent({1, 3}, true, false);
  Key(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
  Key(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  const Rect sel = Body()->SelRect();
  grid->SetEnterDir(zq::dRight);
  const Point expected[] = {{2, 3}, {1, 4}, {2, 4}, {1, 3}};
  for (const Point& p : expected) {
    Key(grid.get(), Qt::Key_Return);
    EXPECT_EQ(Body()->Current(), p);
    EXPECT_EQ(Body()->SelRect(), sel);
  }
  Key(grid.get(), Qt::Key_Tab, Qt::ShiftModifier);
  // Shift+Tab steps backwards, so from {1, 3} it wraps to the last cell of the selection.
  EXPECT_EQ(Body()->Current(), (Point{2, 4}));
}

TEST_F(GridFixture, EdgesStopWithoutWrapAndWrapWithIt) {
  Body()->SetCurrent({5, 8}, true, false);
  Key(grid.get(), Qt::Key_Right);
  // With no wrap option the Right key stays at the edge.
  EXPECT_EQ(Body()->Current(), (Point{5, 8}));
  grid->SetOptions(grid->Options() | zq::OptionBit(zq::oWrapKeys));
  Key(grid.get(), Qt::Key_Right);
  // With wrap on, moving right past the edge continues at column 0 of the next row.
  EXPECT_EQ(Body()->Current(), (Point{0, 9}));
}

TEST_F(GridFixture, PageDownMovesByAScreenAndScrolls) {
  sheet.SetRowCount(300);
  // The expected page size is the client height divided by the default row height, for example 200
  // / 20 = 10 rows. In that case, from row 12 the current row must reach at least 21.
  const int32_t rows_per_page = Body()->ClientSize().height() / sheet.RowDefHeight();
  Body()->SetCurrent({0, 12}, true, true);
  Key(grid.get(), Qt::Key_PageDown);
  EXPECT_GE(Body()->Current().y, 12 + rows_per_page - 1);
  EXPECT_GT(Body()->Offset().y, 0);
  // Ctrl+PageUp goes to row 0 and scrolls back to the top.
  Key(grid.get(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(Body()->Current().y, 0);
  EXPECT_EQ(Body()->Offset().y, 0);
}

TEST_F(GridFixture, ColumnTitleClickSelectsTheWholeColumn) {
  // The sample's heading spans every column; a column is then all of them.
  sheet.Section(zq::sClient).RemoveUnions({0, 0, 6, 1});
  zq::TZQView* band = grid->View(zq::sCols);
  QRect px;
  ASSERT_TRUE(band->CellsToPixels({2, 0, 3, 1}, px, 0));
  widgettest::Press(band->viewport(), px.center());
  widgettest::Release(band->viewport(), px.center());
  EXPECT_EQ(Body()->SelRect().left, 2);
  EXPECT_EQ(Body()->SelRect().right, 3);
  EXPECT_EQ(Body()->SelRect().top, 0);
  // The column selection runs over every row, from 0 to RowCount exclusive.
  EXPECT_EQ(Body()->SelRect().bottom, sheet.RowCount());
  EXPECT_EQ(Body()->Current().x, 2);
}

TEST_F(GridFixture, MouseDragSelectsARange) {
  QRect a, b;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 2, 4}, a, 0));
  ASSERT_TRUE(Body()->CellsToPixels({3, 5, 4, 6}, b, 0));
  widgettest::Press(Body()->viewport(), a.center());
  widgettest::Move(Body()->viewport(), b.center(), Qt::LeftButton);
  // MouseMode is 1 while a selection drag is in progress and returns to 0 on release.
  EXPECT_EQ(grid->MouseMode(), 1);
  widgettest::Release(Body()->viewport(), b.center());
  EXPECT_EQ(grid->MouseMode(), 0);
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
  // The current cell stays where the press was, and the rect spans from the pressed cell to the
  // cell under the release.
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 4, 6}));
}

TEST_F(GridFixture, DraggingATitleBorderResizesTheColumn) {
  zq::TZQView* band = grid->View(zq::sCols);
  grid->SetOptions(grid->Options() | zq::OptionBit(zq::oColSizing));
  QRect px;
  ASSERT_TRUE(band->CellsToPixels({1, 0, 2, 1}, px, 0));
  // The point one pixel past the cell's right edge is on the border, so the press there starts a
  // resize (MouseMode 2) instead of a selection.
  const QPoint border(px.right() + 1, px.center().y());
  widgettest::Press(band->viewport(), border);
  EXPECT_EQ(grid->MouseMode(), 2);
  widgettest::Release(band->viewport(), border + QPoint(15, 0));
  // A release 15 pixels to the right widens column 1 by exactly those 15 pixels.
  EXPECT_EQ(sheet.GetSize(1, zq::sCols), px.width() + 15);

  // Escape cancels a resize: the release changes nothing.
  const int32_t before = sheet.GetSize(1, zq::sCols);
  ASSERT_TRUE(band->CellsToPixels({1, 0, 2, 1}, px, 0));
  widgettest::Press(band->viewport(), QPoint(px.right() + 1, px.center().y()));
  widgettest::Key(grid.get(), Qt::Key_Escape);
  widgettest::Release(band->viewport(), QPoint(px.right() + 40, px.center().y()));
  EXPECT_EQ(sheet.GetSize(1, zq::sCols), before);

  // Alt on release sizes every selected column the dragged one belongs to.
  Body()->SetCurrent({1, 3}, true, false);
  widgettest::Key(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
  widgettest::Key(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(band->CellsToPixels({2, 0, 3, 1}, px, 0));
  const QPoint edge(px.right() + 1, px.center().y());
  widgettest::Press(band->viewport(), edge);
  // The release x is edge + 40 - width, so the drag delta is 40 - width, and the dragged column
  // ends up exactly 40 pixels wide. With Alt, every selected column gets that width.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(edge.x() + 10 - (px.width() - 30), edge.y()),
                      band->viewport()->mapToGlobal(QPointF(edge)), Qt::LeftButton, Qt::NoButton,
                      Qt::AltModifier);
  QApplication::sendEvent(band->viewport(), &release);
  for (int32_t c : {1, 2, 3}) EXPECT_EQ(sheet.GetSize(c, zq::sCols), 40) << c;
  // Column 0 lies outside the selection and keeps its old width.
  EXPECT_NE(sheet.GetSize(0, zq::sCols), 40);
}

TEST_F(GridFixture, ReadOnlyGridsNeverStartEditing) {
  // Either the sheet's read-only flag or the grid's read-only option on its own is enough to stop
  // CanChange.
  sheet.SetReadOnly(true);
  EXPECT_FALSE(Body()->CanChange({1, 3}));
  sheet.SetReadOnly(false);
  EXPECT_TRUE(Body()->CanChange({1, 3}));
  grid->SetOptions(grid->Options() | zq::OptionBit(zq::oReadOnly));
  EXPECT_FALSE(Body()->CanChange({1, 3}));
}

}  // namespace

namespace {

using gridtest::GridFixture;

TEST_F(GridFixture, EscapeEndsASelectionDragWhereItStands) {
  QRect a, b;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 2, 4}, a, 0));
  ASSERT_TRUE(Body()->CellsToPixels({2, 4, 3, 5}, b, 0));
  widgettest::Press(Body()->viewport(), a.center());
  widgettest::Move(Body()->viewport(), b.center(), Qt::LeftButton);
  widgettest::Key(grid.get(), Qt::Key_Escape);
  EXPECT_EQ(grid->MouseMode(), 0);
  // After Escape, further mouse movement no longer extends the selection, so the rect stays as it
  // was at the moment Escape was pressed.
  widgettest::Move(Body()->viewport(), b.center() + QPoint(200, 60), Qt::LeftButton);
  EXPECT_EQ(Body()->SelRect(), (zq::Rect{1, 3, 3, 5}));
}

TEST_F(GridFixture, WheelScrollsEvenWithRowHeightZeroAndCtrlWheelZooms) {
  sheet.SetRowCount(400);
  // The helper sends a vertical wheel event with the given delta and modifiers to the body
  // viewport. A negative delta scrolls down.
  auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
    QWheelEvent e(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(Body()->viewport(), &e);
  };
  wheel(-120, Qt::NoModifier);
  EXPECT_GT(Body()->Offset().y, 0);
  sheet.SetRowDefHeight(0);  // stored as at least one pixel by the sheet, or zero: no crash
  wheel(-120, Qt::NoModifier);
  wheel(120, Qt::ControlModifier);
  // One Ctrl+wheel step up reaches 150, and the next two steps down give 75. With the fixed-scale
  // option set, Ctrl+wheel leaves the scale alone.
  EXPECT_EQ(grid->Scale(), 150);
  wheel(-120, Qt::ControlModifier);
  wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(grid->Scale(), 75);
  grid->SetOptions(grid->Options() | zq::OptionBit(zq::oFixScale));
  wheel(120, Qt::ControlModifier);
  EXPECT_EQ(grid->Scale(), 75);
}

TEST_F(GridFixture, FocusMakesTheGridTheActionsGrid) {
  grid->activateWindow();
  grid->setFocus();
  QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
  QApplication::sendEvent(grid.get(), &in);
  // A focus-in event registers this grid as the one GetGrid returns, together with its sheet.
  // Destroying the grid clears that registration to nullptr.
  EXPECT_EQ(zq::GetGrid(), grid.get());
  EXPECT_EQ(zq::GetGrid()->GridSheet(), &sheet);
  grid.reset();
  EXPECT_EQ(zq::GetGrid(), nullptr);
}

}  // namespace

namespace {

using gridtest::GridFixture;

TEST_F(GridFixture, DeletingLinesUnderTheCurrentCellKeepsItInside) {
  Body()->SetCurrent({5, 9}, true, false);
  // A negative count deletes rows. The body extent must be recomputed to match the remaining row
  // sizes, and the current row must be clamped into range.
  sheet.InsertRows(7, -3);  // rows 7..9 go; 7 rows are left
  EXPECT_EQ(Body()->Extent().cy, sheet.SizeSum(zq::sRows, zq::kBodyPart, sheet.RowCount()));
  EXPECT_LT(Body()->Current().y, sheet.RowCount());
  widgettest::Key(grid.get(), Qt::Key_Up);
  EXPECT_LT(Body()->Current().y, sheet.RowCount() - 1);
  // Painting the grid after the deletion checks that drawing copes with the reduced row count.
  widgettest::Grab(grid.get());
}

}  // namespace

namespace {

TEST_F(GridFixture, DraggingPastTheBottomScrollsOnEachTick) {
  sheet.SetRowCount(300);
  QRect a;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 2, 4}, a, 0));
  widgettest::Press(Body()->viewport(), a.center());
  const QPoint below(a.center().x(), Body()->viewport()->height() + 30);
  // Moving below the viewport with the button held starts auto-scrolling. Each AutoScrollTick then
  // scrolls and extends the selection bottom.
  widgettest::Move(Body()->viewport(), below, Qt::LeftButton);
  EXPECT_TRUE(Body()->AutoScrolling());
  const int32_t bottom_before = Body()->SelRect().bottom;
  Body()->AutoScrollTick();
  Body()->AutoScrollTick();
  EXPECT_GT(Body()->Offset().y, 0);
  EXPECT_GT(Body()->SelRect().bottom, bottom_before);
  widgettest::Release(Body()->viewport(), below);
  EXPECT_FALSE(Body()->AutoScrolling());
  const zq::Point offset = Body()->Offset();
  // Auto-scrolling stops on release, so a tick that arrives afterwards must leave the offset
  // unchanged.
  Body()->AutoScrollTick();  // a late tick after the release does nothing
  EXPECT_EQ(Body()->Offset(), offset);
}

}  // namespace
