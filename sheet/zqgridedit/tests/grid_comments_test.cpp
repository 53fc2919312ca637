// Comment windows in a real grid: the tip over a commented body cell and
// its connector report, no tip while the mouse drags, the comment editor
// opened from the grid storing its text, what closes it, its cell, row or
// column going away while it is open, and a picture of the open editor.
#include <QHelpEvent>
#include <QToolTip>

#include "grid_editing_fixture.h"

namespace {

using gridedit::GridEditingFixture;

// Drives the comment windows of a real grid through the shared editing fixture. Tips are requested
// by sending a tooltip help event to a pane's viewport, and the comment editor is opened and
// closed through the grid's EditHint. AskForTip builds that event from the viewport position and
// its global mapping, the pair a real hover delivers. Commented makes or fetches the body cell at
// a column and row, sets its hint and returns the cell so a test can keep changing it. Tests then
// read the comment host's tip and memo and the grid's anchor, comment view and editor state.
class GridCommentsTest : public GridEditingFixture {
 protected:
  void AskForTip(QWidget* viewport, QPoint pos) {
    QHelpEvent event(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &event);
  }
  zqengine::TZQCell& Commented(int col, int row, const std::string& text) {
    zqengine::TZQCell& cell = *sheet.GetCell(col, row);
    cell.SetHint(text);
    return cell;
  }
};

TEST_F(GridCommentsTest, TheTipShowsOverACommentedCellAndGoesWhenTheMouseLeavesIt) {
  Commented(2, 3, "Check the total");
  QWidget* viewport = Body()->viewport();
  AskForTip(viewport, Centre(2, 3));
  zqeditors::TZQHintWindow* tip = Comments().Tip();
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->Text(), "Check the total");
  EXPECT_EQ(tip->View(), &Comments());
  // Beside the cell's top-right corner, with the connector reported.
  QRect cell;
  // The range is half-open, so {2, 3, 3, 4} covers the single cell at column 2, row 3; its pixel
  // rectangle is the reference for the anchor.
  Body()->CellsToPixels({2, 3, 3, 4}, cell, 0);
  EXPECT_EQ(grid->CommentAnchor(), QPoint(cell.right(), cell.top() + 1));
  // The tip window sits 14 pixels right of and 11 pixels above the anchor, in global coordinates
  // because the tip is a top-level window.
  EXPECT_EQ(tip->pos(), viewport->mapToGlobal(grid->CommentAnchor() + QPoint(14, -11)));
  EXPECT_EQ(grid->CommentView(), Body());
  EXPECT_FALSE(grid->CommentRect().isEmpty());
  // Moving within the cell keeps it; onto another cell hides it.
  widgettest::Move(viewport, Centre(2, 3) + QPoint(3, 0));
  EXPECT_TRUE(tip->isVisible());
  // Centre(4, 3) is a different cell, so the move leaves the commented cell; the tip hides and the
  // connector is no longer reported.
  widgettest::Move(viewport, Centre(4, 3));
  EXPECT_FALSE(tip->isVisible());
  EXPECT_EQ(grid->CommentView(), nullptr);
  // No tip over a cell without a comment, nor while the mouse drags.
  AskForTip(viewport, Centre(4, 3));
  EXPECT_FALSE(tip->isVisible());
  // A press held down in the body puts the grid in a non-idle mouse stage; while it lasts, help
  // events over a commented cell show nothing.
  widgettest::Press(viewport, Centre(5, 8));
  ASSERT_NE(grid->MouseMode(), zqgrid::TZQMouseStage::kIdle);
  AskForTip(viewport, Centre(2, 3));
  EXPECT_FALSE(tip->isVisible());
  widgettest::Release(viewport, Centre(5, 8));
  ASSERT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kIdle);
  // After the release the stage is idle again and the same request shows the tip, so the
  // suppression lasts only while the mouse is dragging.
  AskForTip(viewport, Centre(2, 3));
  EXPECT_TRUE(tip->isVisible());
}

TEST_F(GridCommentsTest, TitleCellsShowTheirCommentsInTheStandardTip) {
  // Column -1 is the row-title band, so this hint belongs to the title of row index 2.
  sheet.GetCell(-1, 2)->SetHint("Row three");
  zqgrid::TZQView* rows = grid->View(zqengine::sRows);
  QRect cell;
  ASSERT_TRUE(rows->CellsToPixels({0, 2, 1, 3}, cell, 0));
  AskForTip(rows->viewport(), cell.center());
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(), "Row three");
  // The comment host may never have made its own tip, so either no tip or a hidden one passes.
  EXPECT_TRUE(Comments().Tip() == nullptr || !Comments().Tip()->isVisible());
  // The standard tooltip is global state and is hidden here so it cannot affect later tests.
  QToolTip::hideText();
}

TEST_F(GridCommentsTest, TheCommentEditorOpensOverTheCurrentCellAndStoresItsText) {
  Current(2, 5);
  // No cell exists at (2, 5) yet; opening the comment editor has to create one to hold the hint.
  ASSERT_EQ(sheet.FindCell(2, 5), nullptr);
  grid->EditHint(true);
  zqengine::TZQCell* cell = sheet.FindCell(2, 5);
  ASSERT_NE(cell, nullptr);
  QPointer<zqeditors::TZQHintMemo> memo = Comments().Memo();
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isVisible());
  EXPECT_TRUE(grid->CommentEditorOpen());
  EXPECT_EQ(grid->CommentView(), Body());
  EXPECT_EQ(Focus(), memo.data());
  Type("Paid in May");
  // Closing with false stores the memo's text into the cell's hint and gives the focus back to the
  // grid.
  grid->EditHint(false);
  EXPECT_EQ(cell->GetHint(), "Paid in May");
  EXPECT_FALSE(grid->CommentEditorOpen());
  EXPECT_EQ(grid->CommentView(), nullptr);
  EXPECT_EQ(Focus(), grid.get());
  Release();
  // The memo is deleted with deleteLater, so the QPointer only becomes null once Release has
  // processed the deferred deletions.
  EXPECT_TRUE(memo.isNull());

  // Opening the in-place editor and a press in a pane close it, storing.
  struct Closer {
    const char* name;
    std::function<void()> close;
  } closers[] = {
      {"edit mode", [&] { grid->SetEditMode(zqgridport::TZQEditMode::kEdit); }},
      {"press", [&] { widgettest::Press(Body()->viewport(), Centre(6, 6)); }},
  };
  for (const Closer& closer : closers) {
    SCOPED_TRACE(closer.name);
    // The edit-mode closer leaves the in-place editor open, so each round starts from a closed
    // editor on the same cell.
    grid->SetEditMode(zqgridport::TZQEditMode::kClosed);
    Current(2, 5);
    grid->EditHint(true);
    ASSERT_TRUE(grid->CommentEditorOpen());
    Key(Qt::Key_End);
    Type("!");
    closer.close();
    // Ends the press closer's press; for the edit-mode closer it is a release with no matching
    // press.
    widgettest::Release(Body()->viewport(), Centre(6, 6));
    EXPECT_FALSE(grid->CommentEditorOpen());
    // End puts the caret after the stored text, so each round appends one '!': the hint becomes
    // "Paid in May!" and then "Paid in May!!".
    EXPECT_EQ(cell->GetHint().back(), '!');
  }
}

TEST_F(GridCommentsTest, TheCommentedCellGoingAwayClosesTheEditorFirst) {
  struct Case {
    const char* name;
    std::function<void(zqengine::TZQSheet&)> remove;
  } cases[] = {
      {"row", [](zqengine::TZQSheet& s) { s.InsertRows(5, -1); }},
      {"column", [](zqengine::TZQSheet& s) { s.InsertColumns(2, -1); }},
      {"cell",
       [](zqengine::TZQSheet& s) {
         s.Section(zqengine::sClient).ClearCells({2, 5, 3, 6});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round first sets the hint again on the cell at (2, 5), because the previous case
    // removed or cleared it.
    Commented(2, 5, "About to go");
    Current(2, 5);
    grid->EditHint(true);
    QPointer<zqeditors::TZQHintMemo> memo = Comments().Memo();
    ASSERT_NE(memo, nullptr);
    Type("typed");
    c.remove(sheet);
    EXPECT_FALSE(grid->CommentEditorOpen());
    EXPECT_EQ(grid->CommentView(), nullptr);
    Release();
    EXPECT_TRUE(memo.isNull());
    // Nothing was written back into the cell that went.
    if (const zqengine::TZQCell* now = sheet.FindCell(2, 5)) {
      // "About to gotyped" is what storing the memo would have produced, the old hint followed by
      // the typed text.
      EXPECT_NE(now->GetHint(), "About to gotyped");
    }
  }
}

TEST_F(GridCommentsTest, ACellThatOnlyChangesKeepsItsCommentEditor) {
  zqengine::TZQCell& cell = Commented(2, 5, "Stays");
  Current(2, 5);
  grid->EditHint(true);
  ASSERT_TRUE(grid->CommentEditorOpen());
  // Alignment and value changes leave the cell in place, so the editor stays open and still points
  // at the same cell.
  cell.SetHorzAlign(zqengine::haRight);
  cell.SetAsString("new value");
  EXPECT_TRUE(grid->CommentEditorOpen());
  EXPECT_EQ(Comments().EditorCell(), &cell);
}

TEST_F(GridCommentsTest, PictureOfTheOpenCommentEditor) {
  sheet.SetText(0, 0, "Item");
  sheet.SetText(1, 0, "Cost");
  sheet.SetText(0, 1, "Rent");
  sheet.SetText(1, 1, "1200");
  Commented(1, 1, "Due on the first of each month.");
  Current(1, 1);
  grid->EditHint(true);
  ASSERT_TRUE(grid->CommentEditorOpen());
  QApplication::processEvents();
  const QImage image = widgettest::Grab(grid.get());
  widgettest::SavePng(image, "grid-comment-editor-open");
  // The memo's geometry is relative to the body's viewport; shifting it by the viewport's position
  // in the grid matches the grabbed image's coordinates.
  const QRect memo =
      Comments().Memo()->geometry().translated(Body()->viewport()->mapTo(grid.get(), QPoint()));
  // The hatched frame holds dark and light pixels.
  int dark = 0, light = 0;
  // Scans the frame's width from the memo's left edge over the ten rows from 20 to 10 pixels above
  // its centre, counting pixels darker than gray 100 and the rest.
  for (int x = memo.left(); x < memo.left() + zqeditors::kCommentFrame; ++x) {
    for (int y = memo.center().y() - 20; y < memo.center().y() - 10; ++y) {
      (qGray(image.pixel(x, y)) < 100 ? dark : light) += 1;
    }
  }
  EXPECT_GT(dark, 10);
  EXPECT_GT(light, 10);
}

}  // namespace
