// The grid actions' machinery: the mode rule, the active grid, the target
// test, OnGridExecute, and a form's shortcut reaching the grid.
#include "zqactions/grid_action.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include "fake_grid.h"

namespace {

using namespace zqengine;

using namespace zqgridport;

using namespace zqactions;
using testkit::FakeGrid;

// An action that records the grids it ran on.
class ProbeAction : public TZQVisualAction {
 public:
  using TZQVisualAction::TZQVisualAction;
  // The grids ExecuteGrid was called with, in call order.
  std::vector<ZQActionGrid*> ran_on;
  void ExecuteGrid(ZQActionGrid* grid) override { ran_on.push_back(grid); }
};

// Two fake grids sit side by side on one form and share one sheet, so the tests can tell which
// grid an action reached.
class GridActionTest : public testing::Test {
 protected:
  void SetUp() override {
    uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
    form.resize(400, 200);
    auto* layout = new QHBoxLayout(&form);
    left = new FakeGrid(&form);
    right = new FakeGrid(&form);
    layout->addWidget(left);
    layout->addWidget(right);
    left->sheet = &sheet;
    right->sheet = &sheet;
    list = new uikitcmds::TActionList(&form);
  }

  // The focus tests need the form shown and active before setFocus can make a grid the active one.
  void ShowActive() {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  template <class A>
  A* Add() {
    // Creates a new action and attaches it to the form's list.
    auto* action = new A();
    action->SetActionList(list);
    return action;
  }

  TZQSheet sheet;
  QWidget form;
  FakeGrid* left = nullptr;
  FakeGrid* right = nullptr;
  uikitcmds::TActionList* list = nullptr;
};

TEST_F(GridActionTest, ModeRuleOverSheetAndGridStates) {
  struct State {
    bool has_sheet, sheet_read_only, design_mode, read_only_option;
  };
  struct Case {
    State state;
    // The expected IsGridEnabled results for the read-only, free and limited actions.
    bool read_only, free, limited;  // visual follows limited
  };
  // Reading one row: {true, false, false, true} means a writable sheet with read_only_option set,
  // which disables only the limited rule.
  const Case cases[] = {
      {{false, false, false, false}, false, false, false},  // no sheet: nothing
      {{false, false, true, false}, false, false, false},
      {{true, false, false, false}, true, true, true},
      {{true, false, false, true}, true, true, false},   // oReadOnly
      {{true, false, true, true}, true, true, true},     // ... but design mode
      {{true, true, false, false}, true, false, false},  // read-only sheet
      {{true, true, true, false}, true, false, false},   // even in design mode
      {{true, true, true, true}, true, false, false},
  };
  TZQReadOnlyAction read_only;
  TZQFreeAction free;
  TZQLimitedAction limited;
  TZQVisualAction visual;
  TZQAction bare;
  // A plain TZQAction uses the limited rule.
  EXPECT_EQ(bare.Mode(), amLimited);
  for (const Case& c : cases) {
    left->sheet = c.state.has_sheet ? &sheet : nullptr;
    sheet.SetReadOnly(c.state.sheet_read_only);
    left->design_mode = c.state.design_mode;
    left->read_only_option = c.state.read_only_option;
    // The case's index, found by pointer difference, labels any failure.
    const std::string where = std::to_string(&c - cases);
    EXPECT_EQ(read_only.IsGridEnabled(left), c.read_only) << where;
    EXPECT_EQ(free.IsGridEnabled(left), c.free) << where;
    EXPECT_EQ(limited.IsGridEnabled(left), c.limited) << where;
    EXPECT_EQ(visual.IsGridEnabled(left), c.limited) << where;
    EXPECT_EQ(bare.IsGridEnabled(left), c.limited) << where;
  }
}

TEST_F(GridActionTest, ActionsWorkOnTheGridThatLastHadTheFocus) {
  ShowActive();
  auto* action = Add<ProbeAction>();
  right->setFocus();
  QApplication::processEvents();
  // Focus moves from right to left and then to a plain widget. Only a grid's focus changes the
  // active grid, so left stays active.
  left->setFocus();  // then the focus moves on to something else
  QApplication::processEvents();
  auto* other = new QWidget(&form);
  other->setFocusPolicy(Qt::StrongFocus);
  other->show();
  other->setFocus();
  QApplication::processEvents();

  EXPECT_TRUE(action->Execute());
  right->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(action->Execute());
  // The first run went to left, the last grid to have the focus; the second went to right after it
  // took the focus.
  EXPECT_EQ(action->ran_on, (std::vector<ZQActionGrid*>{left, right}));
}

TEST_F(GridActionTest, UpdateFollowsTheActiveGridsState) {
  ShowActive();
  auto* action = Add<ProbeAction>();
  left->setFocus();
  QApplication::processEvents();
  left->read_only_option = true;
  action->Update();
  EXPECT_FALSE(action->Enabled());
  // Design mode lifts the read-only option again, as in the mode table.
  left->design_mode = true;
  action->Update();
  EXPECT_TRUE(action->Enabled());
}

TEST_F(GridActionTest, WithoutAnActiveGridNothingChangesAndNothingRuns) {
  ShowActive();
  auto* action = Add<ProbeAction>();
  GetManager().SetActiveGrid(nullptr);
  ASSERT_EQ(GetGrid(), nullptr);
  // Without an active grid, Update returns false and leaves Enabled as it was, whether it was true
  // or false.
  for (const bool stale : {true, false}) {
    action->SetEnabled(stale);
    EXPECT_FALSE(action->Update());
    EXPECT_EQ(action->Enabled(), stale);
  }
  action->SetEnabled(true);
  EXPECT_FALSE(action->Execute());
  EXPECT_FALSE(action->DoGridExecute());
  EXPECT_TRUE(action->ran_on.empty());
}

TEST_F(GridActionTest, AHiddenActiveGridTakesNoCommands) {
  ShowActive();
  auto* action = Add<ProbeAction>();
  left->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(GetGrid(), left);
  right->hide();
  left->hide();  // what preview mode does to the designer's grid
  // Hiding a grid does not clear it as the active grid. The target test and Execute still refuse
  // it.
  EXPECT_EQ(GetGrid(), left);
  action->SetEnabled(true);
  EXPECT_FALSE(action->HandlesTarget(&form));
  EXPECT_FALSE(action->HandlesTarget(left));
  EXPECT_FALSE(action->Execute());
  EXPECT_TRUE(action->ran_on.empty());
}

TEST_F(GridActionTest, TargetTestAcceptsGridsAndTheWindowsAroundTheActiveGrid) {
  ShowActive();
  TZQAction action;
  left->setFocus();
  QApplication::processEvents();
  QWidget elsewhere;
  QWidget plain(&form);
  EXPECT_TRUE(action.HandlesTarget(left));
  // Any grid passes, not only the active one.
  EXPECT_TRUE(action.HandlesTarget(right));  // any grid
  EXPECT_TRUE(action.HandlesTarget(&form));  // the window holding the active grid
  EXPECT_FALSE(action.HandlesTarget(&elsewhere));
  EXPECT_FALSE(action.HandlesTarget(&plain));  // not a window
  EXPECT_FALSE(action.HandlesTarget(nullptr));
}

TEST_F(GridActionTest, OnGridExecuteMayKeepTheBuiltInExecution) {
  ShowActive();
  left->setFocus();
  QApplication::processEvents();
  ProbeAction action;
  // Without a handler, DoGridExecute returns false but still runs ExecuteGrid once.
  EXPECT_FALSE(action.DoGridExecute());
  EXPECT_EQ(action.ran_on.size(), 1u);

  struct Case {
    bool keep_default;
    size_t runs_after;
  };
  std::vector<ZQActionGrid*> seen;
  // With keep_default true the built-in ExecuteGrid also runs, so the count goes to 2. With false
  // it is skipped and the count stays at 2.
  for (const Case c : {Case{true, 2}, Case{false, 2}}) {
    action.OnGridExecute = [&](QObject* sender, ZQActionGrid* grid, bool& use_default) {
      EXPECT_EQ(sender, &action);
      seen.push_back(grid);
      use_default = c.keep_default;
    };
    // With a handler set, DoGridExecute returns true in both cases.
    EXPECT_TRUE(action.DoGridExecute());
    EXPECT_EQ(action.ran_on.size(), c.runs_after);
  }
  EXPECT_EQ(seen, (std::vector<ZQActionGrid*>{left, left}));
}

TEST_F(GridActionTest, AFormShortcutReachesTheActiveGrid) {
  ShowActive();
  auto* action = Add<ProbeAction>();
  action->SetShortCut(QKeySequence(Qt::Key_F5));
  right->setFocus();
  QApplication::processEvents();
  // The key goes to the grid. The form's action list catches the shortcut and runs the action on
  // the focused grid.
  QTest::keyClick(right, Qt::Key_F5);
  EXPECT_EQ(action->ran_on, (std::vector<ZQActionGrid*>{right}));
  // A read-only sheet disables the action at the key; nothing runs.
  sheet.SetReadOnly(true);
  QTest::keyClick(right, Qt::Key_F5);
  EXPECT_EQ(action->ran_on.size(), 1u);
}

TEST(GridResolver, AnInstalledResolverMapsOtherGridClasses) {
  testkit::FakeGrid grid;
  QWidget wrapper;
  // The first function maps components and the second maps QObjects.
  SetActionGridResolver(
      [&](zqbase::Component*) -> ZQActionGrid* { return &grid; },
      [&](QObject* o) -> ZQActionGrid* { return o == &wrapper ? &grid : nullptr; });
  EXPECT_EQ(ActionGridOf(&wrapper), &grid);
  // An installed resolver takes over the lookup, so the grid itself no longer maps to anything
  // unless the resolver says so.
  EXPECT_EQ(ActionGridOf(static_cast<QObject*>(&grid)), nullptr);
  SetActionGridResolver(nullptr, nullptr);
  // Passing null for both puts back the default: a grid maps to itself and the wrapper to nothing.
  EXPECT_EQ(ActionGridOf(static_cast<QObject*>(&grid)), &grid);
  EXPECT_EQ(ActionGridOf(static_cast<QObject*>(&wrapper)), nullptr);
}

}  // namespace
