// The comment actions on the real grid with its comment windows: editing a
// comment opens the comment editor on the current cell, and switching
// comments off takes the tips away.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <memory>

#include "editing_grid_fixture.h"
#include "zqactions/sheet_actions.h"
#include "zqactions/view_actions.h"
#include "zqeditors/comments.h"
#include "zqeditors/editors.h"
#include "zqengine/cells.h"
#include "zqgridedit/grid_editing.h"

namespace {

using namespace zqactions;

class GridCommentActionsTest : public EditingGridTest {
 protected:
  GridCommentActionsTest() : EditingGridTest(10) {}

  template <class A>
  A* Add() {
    auto* action = new A();
    action->SetActionList(list);
    return action;
  }
  zqgridedit::ZQGridComments& Comments() {
    return dynamic_cast<zqgridedit::ZQGridComments&>(*grid->CommentHost());
  }
  // Asks the body for the tip over a cell; whether the comment tip shows.
  bool TipShownOver(int col, int row) {
    QRect pixels;
    grid->Body()->CellsToPixels({col, row, col + 1, row + 1}, pixels, 0);
    QWidget* viewport = grid->Body()->viewport();
    QHelpEvent event(QEvent::ToolTip, pixels.center(), viewport->mapToGlobal(pixels.center()));
    QApplication::sendEvent(viewport, &event);
    return Comments().Tip() != nullptr && Comments().Tip()->isVisible();
  }
};

TEST_F(GridCommentActionsTest, EditingACommentOpensTheEditorOnTheCurrentCell) {
  grid->Body()->SetCurrent({2, 4}, true, true);
  ASSERT_EQ(sheet.FindCell(2, 4), nullptr);
  ASSERT_TRUE(Add<TZQInsertHint>()->Execute());
  ASSERT_TRUE(grid->CommentEditorOpen());
  ASSERT_NE(Comments().Memo(), nullptr);
  EXPECT_NE(sheet.FindCell(2, 4), nullptr) << "the cell is made for its comment";
  // Again from an open editor: the old one closes and a new one opens.
  ASSERT_TRUE(Add<TZQEditHint>()->Execute());
  EXPECT_TRUE(grid->CommentEditorOpen());
}

TEST_F(GridCommentActionsTest, SwitchingCommentsOffTakesTheTipsAway) {
  sheet.GetCell(1, 2)->SetHint("Check the total");
  ASSERT_TRUE(TipShownOver(1, 2));
  auto* hints = Add<TZQShowHints>();
  ASSERT_TRUE(hints->Execute());
  ASSERT_FALSE(grid->ShowHint());
  EXPECT_FALSE(TipShownOver(1, 2));
  ASSERT_TRUE(hints->Execute());
  EXPECT_TRUE(TipShownOver(1, 2));
}

}  // namespace
