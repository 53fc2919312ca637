// A grid with in-place editing and comment windows installed, over a sheet
// of 8 x 30 body cells, shown in a top-level window of a fixed size.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "widget_testing.h"
#include "zqeditors/editors.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqgridedit/grid_editing.h"

namespace gridedit {

class GridEditingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
    zqeditors::RegisterZQEditors(zqengine::GetManager());
    zqgridedit::InstallGridEditing();
    sheet.SetColCount(8);
    sheet.SetRowCount(30);
    grid = std::make_unique<zqgrid::TZQGrid>();
    grid->resize(480, 260);
    grid->SetSheet(&sheet);
    grid->show();
    grid->activateWindow();
    // Keys go where the focus is, as typed.
    ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
  }
  void TearDown() override {
    grid.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    zqgrid::SetEditorHostFactory(nullptr);
    zqgrid::SetCommentHostFactory(nullptr);
  }

  zqgrid::TZQView* Body() { return grid->Body(); }
  zqgridedit::ZQGridEditorHost& Host() {
    return dynamic_cast<zqgridedit::ZQGridEditorHost&>(*grid->EditorHost());
  }
  zqgridedit::ZQGridComments& Comments() {
    return dynamic_cast<zqgridedit::ZQGridComments&>(*grid->CommentHost());
  }
  zqeditors::TZQCellEditor* Editor() { return Host().Host().Editor(); }
  QWidget* KeyTarget() { return Editor() != nullptr ? Editor()->KeyTarget() : nullptr; }
  void Current(int col, int row) { Body()->SetCurrent({col, row}, true, true); }
  // The centre of a body cell in the body's viewport.
  QPoint Centre(int col, int row) {
    QRect pixels;
    Body()->CellsToPixels({col, row, col + 1, row + 1}, pixels, 0);
    return pixels.center();
  }
  zqengine::TZQCell& OfClass(zqengine::TZQClass cell_class, int col, int row) {
    zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {col, row, col + 1, row + 1})
        .SetCellClass(cell_class);
    return *sheet.GetCell(col, row);
  }
  zqengine::TZQCell& Number(int col, int row, double value, const std::string& format = "0") {
    zqengine::TZQCell& cell = OfClass(&zqengine::TZQCDouble::StaticClass(), col, row);
    cell.SetFormat(format);
    cell.SetAsFloat(value);
    return cell;
  }
  // The widget that has the focus (keys are sent there, as typed).
  QWidget* Focus() {
    return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : grid.get();
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    widgettest::Key(Focus(), key, modifiers, text);
  }
  void Type(const QString& text) {
    for (QChar c : text) widgettest::Type(Focus(), QString(c));
  }
  void Release() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  zqengine::TZQSheet sheet;
  std::unique_ptr<zqgrid::TZQGrid> grid;
};

}  // namespace gridedit
