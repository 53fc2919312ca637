// The view actions: enter direction, normal and page-break view, comment
// display, option toggles and zoom - their effect on the grid and their
// check marks.
#include "zqactions/view_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "action_fixture.h"
#include "jxctrls/pickbox.h"

namespace {

using namespace zqgridport;

using namespace zqactions;
using testkit::GridActionFixture;

using ViewActionsTest = GridActionFixture;

// After each Execute every direction action is updated, and only the one just executed may be
// checked.
TEST_F(ViewActionsTest, EachDirectionIsCheckedOnlyWhileItIsTheGridsOwn) {
  std::vector<TZQCustomDirAction*> dirs = {Add<TZQDirRight>(), Add<TZQDirDown>(), Add<TZQDirLeft>(),
                                           Add<TZQDirUp>(), Add<TZQDirAuto>()};
  const TZQDirection expected[] = {dRight, dDown, dLeft, dUp, dAuto};
  for (size_t i = 0; i < dirs.size(); ++i) {
    ASSERT_TRUE(dirs[i]->Execute());
    EXPECT_EQ(grid->enter_dir, expected[i]);
    for (size_t j = 0; j < dirs.size(); ++j) {
      dirs[j]->Update();
      EXPECT_EQ(dirs[j]->Checked(), i == j) << i << " " << j;
    }
  }
}

TEST_F(ViewActionsTest, NormalAndPageBreakViewAreARadioPair) {
  auto* normal = Add<TZQNormalView>();
  auto* page_break = Add<TZQPageBreakView>();
  // Vertical lines stand for the other options, which the pair must not touch.
  grid->options = OptionBit(oVertLines);
  ASSERT_TRUE(page_break->Execute());
  EXPECT_EQ(grid->options, OptionBit(oVertLines) | OptionBit(oPageBreak));
  normal->Update();
  page_break->Update();
  EXPECT_FALSE(normal->Checked());
  EXPECT_TRUE(page_break->Checked());
  ASSERT_TRUE(normal->Execute());
  EXPECT_EQ(grid->options, OptionBit(oVertLines)) << "other options untouched";
  normal->Update();
  page_break->Update();
  EXPECT_TRUE(normal->Checked());
  EXPECT_FALSE(page_break->Checked());
}

TEST_F(ViewActionsTest, OptionTogglesSwitchTheirOptionsAsAWhole) {
  struct Case {
    uikitcmds::TCustomAction* action;
    TZQOptions bits;
  };
  const Case cases[] = {
      {Add<TZQOptionTitles>(), OptionBit(oTitleCols) | OptionBit(oTitleRows)},
      {Add<TZQOptionGridLines>(), OptionBit(oVertLines) | OptionBit(oHorzLines)},
      {Add<TZQOptionSizing>(), OptionBit(oColSizing) | OptionBit(oRowSizing)},
      {Add<TZQOptionPermEdit>(), OptionBit(oPermEdit)},
  };
  // These bits lie outside every case's set, and no toggle may change them.
  const TZQOptions other = OptionBit(oDrawFocus) | OptionBit(oTabKeys);
  for (const Case& c : cases) {
    // Only the lowest bit of the set is on: the action is checked, and
    // pressing it turns the whole set off.
    const TZQOptions lowest = c.bits & (~c.bits + 1);
    grid->options = other | lowest;
    c.action->Update();
    EXPECT_TRUE(c.action->Checked());
    ASSERT_TRUE(c.action->Execute());
    // One press clears the whole set, not only the bit that was on. A second press sets every bit
    // of it.
    EXPECT_EQ(grid->options, other);
    c.action->Update();
    EXPECT_FALSE(c.action->Checked());
    ASSERT_TRUE(c.action->Execute());
    EXPECT_EQ(grid->options, other | c.bits);
  }
}

TEST_F(ViewActionsTest, ShowHintsTogglesTheGridsCommentDisplay) {
  auto* hints = Add<TZQShowHints>();
  // The mark follows show_hint after each Update, and each Execute flips show_hint.
  grid->show_hint = true;
  hints->Update();
  EXPECT_TRUE(hints->Checked());
  ASSERT_TRUE(hints->Execute());
  EXPECT_FALSE(grid->show_hint);
  hints->Update();
  EXPECT_FALSE(hints->Checked());
  ASSERT_TRUE(hints->Execute());
  EXPECT_TRUE(grid->show_hint);
}

TEST_F(ViewActionsTest, ViewActionsWorkOnReadOnlySheets) {
  sheet->SetReadOnly(true);
  // Neither a read-only sheet nor the read-only option disables these view actions. A grid without
  // a sheet disables all of them.
  grid->read_only_option = true;
  uikitcmds::TCustomAction* actions[] = {Add<TZQDirDown>(), Add<TZQNormalView>(),
                                         Add<TZQPageBreakView>(), Add<TZQShowHints>(),
                                         Add<TZQOptionGridLines>()};
  for (uikitcmds::TCustomAction* action : actions) EXPECT_TRUE(EnabledAfterUpdate(action));
  grid->sheet = nullptr;
  for (uikitcmds::TCustomAction* action : actions) EXPECT_FALSE(EnabledAfterUpdate(action));
}

TEST_F(ViewActionsTest, ZoomTakesTheBoxValueTruncatedAndShowsTheFocusedGridsZoom) {
  auto* zoom = Add<TZQZoomAction>();
  EXPECT_FALSE(EnabledAfterUpdate(zoom)) << "no zoom box";

  auto* box = new jxctrls::TJXZoomBox(form.get());
  layout->addWidget(box);
  zoom->SetZoomBox(box);
  grid->scale = 150;
  grid->setFocus();
  EXPECT_TRUE(EnabledAfterUpdate(zoom));
  // Update copies the focused grid's scale of 150 into the box.
  EXPECT_FLOAT_EQ(box->Zoom(), 150.0f) << "the focused grid's zoom is copied";

  // The user picks a zoom in the box, which then has the focus: the box
  // keeps what the user chose, and the grid takes it.
  box->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(box->hasFocus());
  box->SetZoom(87.9f);
  ASSERT_TRUE(zoom->Execute());
  // 87.9 is truncated to 87, not rounded to 88. The focused box keeps its exact value.
  EXPECT_EQ(grid->scale, 87);
  EXPECT_FLOAT_EQ(box->Zoom(), 87.9f);

  delete box;
  // Deleting the box clears the action's pointer to it, so the action turns disabled again.
  EXPECT_EQ(zoom->ZoomBox(), nullptr);
  grid->setFocus();
  EXPECT_FALSE(EnabledAfterUpdate(zoom));
}

}  // namespace
