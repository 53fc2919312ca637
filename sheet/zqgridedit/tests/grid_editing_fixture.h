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
    zq::ResetManagerForTesting();
    zq::RegisterCellClasses(zq::GetManager());
    zqed::RegisterZQEditors(zq::GetManager());
    zqed::InstallGridEditing();
    sheet.SetColCount(8);
    sheet.SetRowCount(30);
    grid = std::make_unique<zq::TZQGrid>();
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
    zq::SetEditorHostFactory(nullptr);
    zq::SetCommentHostFactory(nullptr);
  }

  zq::TZQView* Body() { return grid->Body(); }
  zqed::ZQGridEditorHost& Host() {
    return dynamic_cast<zqed::ZQGridEditorHost&>(*grid->EditorHost());
  }
  zqed::ZQGridComments& Comments() {
    return dynamic_cast<zqed::ZQGridComments&>(*grid->CommentHost());
  }
  zqed::TZQCellEditor* Editor() { return Host().Host().Editor(); }
  QWidget* KeyTarget() { return Editor() != nullptr ? Editor()->KeyTarget() : nullptr; }
  void Current(int col, int row) { Body()->SetCurrent({col, row}, true, true); }
  // The centre of a body cell in the body's viewport.
  QPoint Centre(int col, int row) {
    QRect pixels;
    Body()->CellsToPixels({col, row, col + 1, row + 1}, pixels, 0);
    return pixels.center();
  }
  zq::TZQCell& OfClass(zq::TZQClass cell_class, int col, int row) {
    zq::TZQSectionRange(sheet.Section(zq::sClient), {col, row, col + 1, row + 1})
        .SetCellClass(cell_class);
    return *sheet.GetCell(col, row);
  }
  zq::TZQCell& Number(int col, int row, double value, const std::string& format = "0") {
    zq::TZQCell& cell = OfClass(&zq::TZQCDouble::StaticClass(), col, row);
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

  zq::TZQSheet sheet;
  std::unique_ptr<zq::TZQGrid> grid;
};

}  // namespace gridedit
