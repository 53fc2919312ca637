// A real grid with in-place editing and comment windows installed, shown and
// focused on a small sheet: for actions a person drives on the grid itself.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "zqactions/sheet_actions.h"
#include "zqeditors/comments.h"
#include "zqeditors/editors.h"
#include "zqengine/cells.h"
#include "zqgrid/grid.h"
#include "zqgridedit/grid_editing.h"

namespace zqactions {

// The row count is taken in the constructor, so each derived test picks its own sheet height; the
// column count is always 6.
class EditingGridTest : public testing::Test {
 protected:
  explicit EditingGridTest(int rows) : rows_(rows) {}

  void SetUp() override {
    uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
    zqeditors::RegisterZQEditors(zqengine::GetManager());
    zqgridedit::InstallGridEditing();
    sheet.SetColCount(6);
    sheet.SetRowCount(rows_);
    grid = std::make_unique<zqgrid::TZQGrid>();
    grid->resize(420, 240);
    grid->SetSheet(&sheet);
    // Parented to the grid, so it is deleted with it.
    list = new uikitcmds::TActionList(grid.get());
    grid->show();
    grid->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
    grid->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    grid.reset();
    // Objects queued for deferred deletion are destroyed now, before the host factories are
    // cleared and the manager is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Both host factories are set back to null, so the next test starts without them.
    zqgrid::SetEditorHostFactory(nullptr);
    zqgrid::SetCommentHostFactory(nullptr);
    zqengine::ResetManagerForTesting();
  }

  // Declared before grid, so the grid is always destroyed first.
  zqengine::TZQSheet sheet;
  std::unique_ptr<zqgrid::TZQGrid> grid;
  uikitcmds::TActionList* list = nullptr;

 private:
  int rows_;
};

}  // namespace zqactions
