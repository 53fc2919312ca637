// The editing and formatting actions on the real grid control, driven by
// the form's shortcuts and the grid's own selection, through the system
// clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "uikit/guard.h"
#include "zqactions/edit_actions.h"
#include "zqactions/format_actions.h"
#include "zqbase/ports.h"
#include "zqengine/cells.h"
#include "zqengine/clipboard.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"
#include "zqqt/qt_ports.h"

namespace {

using namespace zqbase;

using namespace zqengine;

using namespace zqgridport;

using namespace zqgrid;

using namespace zqactions;

class RealGridActionsTest : public testing::Test {
 protected:
  void SetUp() override {
    uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
    // The manager is global. It is reset and its cell classes registered again so that no state
    // crosses tests.
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    // Only the clipboard slot is filled, with the Qt adapter, so copy and paste go through the
    // system clipboard. The previous ports come back in TearDown.
    previous_ports_ = zqbase::SetPorts({nullptr, &clipboard_, nullptr, nullptr});
    // Clearing first keeps an earlier test's clipboard content out of this one.
    QGuiApplication::clipboard()->clear();
    sheet = std::make_unique<TZQSheet>();
    sheet->SetColCount(6);
    sheet->SetRowCount(6);
    form = std::make_unique<QWidget>();
    form->resize(500, 300);
    auto* layout = new QVBoxLayout(form.get());
    grid = new TZQGrid(form.get());
    layout->addWidget(grid);
    grid->SetSheet(sheet.get());
    list = new uikitcmds::TActionList(form.get());
    // Each action gets its shortcut and joins the form's action list; that list is how key presses
    // on the grid reach it.
    auto add = [&](uikitcmds::TCustomAction* action, QKeySequence keys) {
      action->SetShortCut(keys);
      action->SetActionList(list);
    };
    add(copy = new TZQEditCopy(), QKeySequence(Qt::CTRL | Qt::Key_C));
    add(paste = new TZQEditPaste(), QKeySequence(Qt::CTRL | Qt::Key_V));
    add(del = new TZQEditDelete(), QKeySequence(Qt::Key_Delete));
    add(center = new TZQAlignCenter(), QKeySequence(Qt::CTRL | Qt::Key_E));
    form->show();
    form->activateWindow();
    // Shortcuts fire only in the active window, so the test stops here if the form never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    grid->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    // The form, and with it the grid, goes before the sheet the grid shows.
    form.reset();
    sheet.reset();
    zqbase::SetPorts(previous_ports_);
    QGuiApplication::clipboard()->clear();
    ResetManagerForTesting();
  }

  // Selects body cells as a user's drag would: current cell, then the range.
  void Select(const Rect& cells) {
    grid->Body()->SetCurrent({cells.left, cells.top}, true, false);
    grid->Selection()->SetRect(cells);
    QApplication::processEvents();
  }
  // Keys go to whatever widget holds focus, which may be a child of the grid rather than the grid
  // itself.
  QWidget* Keys() { return QApplication::focusWidget(); }

  zqqt::QtClipboard clipboard_;
  zqbase::Ports previous_ports_;
  std::unique_ptr<TZQSheet> sheet;
  std::unique_ptr<QWidget> form;
  TZQGrid* grid = nullptr;
  uikitcmds::TActionList* list = nullptr;
  TZQEditCopy* copy = nullptr;
  TZQEditPaste* paste = nullptr;
  TZQEditDelete* del = nullptr;
  TZQAlignCenter* center = nullptr;
};

TEST_F(RealGridActionsTest, CopyPasteAndDeleteByKeyOnTheGrid) {
  // The focused grid must be the one the actions find, or no key would act on it.
  ASSERT_EQ(GetGrid(), static_cast<ZQActionGrid*>(grid)) << "the focused grid is the active one";
  sheet->SetText(0, 0, "one");
  sheet->SetText(1, 0, "two");
  // The right and bottom edges are excluded, so this selects the two filled cells of row 0.
  Select({0, 0, 2, 1});
  ASSERT_NE(Keys(), nullptr);
  QTest::keyClick(Keys(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("two"));

  // The paste lands in a two-cell block starting at column 2, row 3.
  Select({2, 3, 3, 4});
  QTest::keyClick(Keys(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_NE(sheet->FindCell(3, 3), nullptr);
  EXPECT_EQ(sheet->FindCell(2, 3)->AsString(), "one");
  EXPECT_EQ(sheet->FindCell(3, 3)->AsString(), "two");

  // Only column 0 is cleared; its neighbour keeps "two".
  Select({0, 0, 1, 1});
  QTest::keyClick(Keys(), Qt::Key_Delete);
  EXPECT_TRUE(sheet->FindCell(0, 0) == nullptr || sheet->FindCell(0, 0)->AsString().empty());
  EXPECT_EQ(sheet->FindCell(1, 0)->AsString(), "two");

  // A read-only sheet: the keys find their actions disabled and do nothing.
  sheet->SetReadOnly(true);
  Select({2, 3, 3, 4});
  QTest::keyClick(Keys(), Qt::Key_Delete);
  EXPECT_EQ(sheet->FindCell(2, 3)->AsString(), "one");
}

// Check marks read from the cells follow the grid's selection as it moves.
TEST_F(RealGridActionsTest, AlignmentMarkFollowsTheSelection) {
  Select({1, 1, 3, 2});
  // Ctrl+E centres columns 1-2 of row 1.
  QTest::keyClick(Keys(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(TZQSectionRange(sheet->Section(sClient), {2, 1, 3, 2}).HorzAlign(), haCenter);
  center->Update();
  EXPECT_TRUE(center->Checked());
  // A selection on untouched cells clears the mark. Returning to a centred cell sets it again.
  Select({4, 4, 5, 5});
  center->Update();
  EXPECT_FALSE(center->Checked());
  Select({2, 1, 3, 2});
  center->Update();
  EXPECT_TRUE(center->Checked());
}

// Another program may put anything under the sheet's clipboard format: the
// paste refuses it, the error is reported, and no cell changes.
TEST_F(RealGridActionsTest, DamagedSheetDataOnTheClipboardChangesNothing) {
  std::vector<std::string> reported;
  const uikit::ExceptionHook previous =
      uikit::SetExceptionHook([&](const std::string& message) { reported.push_back(message); });
  sheet->SetText(1, 1, "kept");
  auto* data = new QMimeData;
  data->setData(QString::fromUtf8(kSheetClipboardFormat.data(),
                                  static_cast<int>(kSheetClipboardFormat.size())),
                QByteArray::fromHex("54504630ffffff7f00112233"));
  // Bytes are put under the sheet's own format name, and the paste must refuse them.
  QGuiApplication::clipboard()->setMimeData(data);
  Select({1, 1, 2, 2});
  QTest::keyClick(Keys(), Qt::Key_V, Qt::ControlModifier);
  uikit::SetExceptionHook(previous);
  // Exactly one error is reported, and the cell keeps its text.
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(sheet->FindCell(1, 1)->AsString(), "kept");
}

}  // namespace
