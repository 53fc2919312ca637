// In-place editing in a real grid: typing, the keys that commit and move,
// F2 and Escape, every editor class the manager binds, store errors,
// read-only sheets, grids and cells, pasting into a whole-number editor,
// the editor following scrolling, zoom and line sizes, its button, a cell
// going away under it, and a picture of the open editor.
#include <QClipboard>
#include <QInputMethodEvent>
#include <typeinfo>

#include "grid_editing_fixture.h"
#include "zqbase/ports.h"

namespace {

using gridedit::GridEditingFixture;
using zqbase::Point;

// Exercises in-place editing of a real grid by sending keys, mouse events and input-method events
// to the focused widget or a pane's viewport. Each test then checks the grid's edit mode, its
// current cell, the editor host's geometry and visibility, and the values stored in the sheet. The
// fixture class adds nothing, so every test works on the 8 by 30 sheet and the grid set up by the
// shared fixture. Editors are reached through the grid's editor host and cast to their concrete
// classes wherever a test needs their text, alignment or settings.
class GridEditingTest : public GridEditingFixture {};

TEST_F(GridEditingTest, TypingFiveThenRightStoresFiveAndMovesRight) {
  zqengine::TZQCell& cell = Number(1, 1, 42);
  Current(1, 1);
  // A key that carries text starts Enter mode and replaces the editor's text with it: the cell
  // holds 42, but the editor shows "5".
  Key(Qt::Key_5, Qt::NoModifier, "5");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  // A cell of the double class with format "0" is edited by the number editor.
  auto* edit = dynamic_cast<zqeditors::TZQNumEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "5");
  EXPECT_EQ(Focus(), edit);
  EXPECT_TRUE(Host().Host().isVisible());
  // The host is placed over the cell, so it contains the cell's centre in the viewport.
  EXPECT_TRUE(Host().Host().geometry().contains(Centre(1, 1)));
  // In Enter mode Right stores and moves, from (1, 1) to (2, 1); in Edit mode the arrows move the
  // caret instead, as the next test shows.
  Key(Qt::Key_Right);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 5);
  EXPECT_EQ(grid->CurCell(), (Point{2, 1}));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  EXPECT_FALSE(Host().Host().isVisible());
  EXPECT_EQ(Focus(), grid.get());
}

TEST_F(GridEditingTest, KeysThatCommitCancelAndSwitchModes) {
  zqengine::TZQCell& cell = Number(1, 1, 42);
  int mode_changes = 0;
  // Counts each transition: closed to Edit makes 1, Edit to Enter 2, and Enter to closed 3.
  grid->OnEditModeChanged = [&](QObject*) { ++mode_changes; };
  // F2: Edit mode, where Right moves the caret; F2 again: Enter mode.
  Current(1, 1);
  Key(Qt::Key_F2);
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  EXPECT_EQ(mode_changes, 1);
  Key(Qt::Key_Left);
  Key(Qt::Key_Up);  // not a key a one-line editor uses: it stays there
  EXPECT_EQ(grid->CurCell(), (Point{1, 1}));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  Key(Qt::Key_F2);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(mode_changes, 2);
  // Escape closes and keeps the old value.
  Type("77");
  Key(Qt::Key_Escape);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  EXPECT_EQ(mode_changes, 3);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 42);
  EXPECT_EQ(grid->CurCell(), (Point{1, 1}));
  // Enter stores and moves the way EnterDir says.
  grid->SetEnterDir(zqgridport::dDown);
  // The current cell is still (1, 1), so this key opens Enter mode; Return stores 8 and, with
  // dDown, moves to (1, 2).
  Type("8");
  Key(Qt::Key_Return);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 8);
  EXPECT_EQ(grid->CurCell(), (Point{1, 2}));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  // With oTabKeys, Tab stores and moves right, Shift+Tab left.
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oTabKeys));
  grid->SetEnterDir(zqgridport::dRight);
  Current(1, 1);
  Type("9");
  Key(Qt::Key_Tab);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 9);
  EXPECT_EQ(grid->CurCell(), (Point{2, 1}));
  Type("3");
  // Shift+Tab stores "3" into (2, 1), which had no cell and gets one, and then moves back to (1,
  // 1).
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid->CurCell(), (Point{1, 1}));
  EXPECT_EQ(sheet.FindCell(2, 1)->AsString(), "3");
}

TEST_F(GridEditingTest, TypingOrComposingReplacesTheCellsText) {
  sheet.SetText(1, 1, "old text");
  sheet.SetText(1, 2, "old text");
  Current(1, 1);
  Type("n");
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.FindCell(1, 1)->AsString(), "n");
  // A composition begun on a cell starts editing as typing does.
  Current(1, 2);
  // A composition's commit string opens the editor the same way a typed key does; its bytes are
  // compared back unchanged after Return.
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac"));
  QApplication::sendEvent(grid.get(), &composed);
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.FindCell(1, 2)->AsString(), "\xe6\x97\xa5\xe6\x9c\xac");
  // Backspace empties the cell's text.
  Current(1, 1);
  // Backspace carrying the text "\b" opens Enter mode with an empty editor, so Return stores an
  // empty string over "old text".
  Key(Qt::Key_Backspace, Qt::NoModifier, "\b");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.FindCell(1, 1)->AsString(), "");
}

TEST_F(GridEditingTest, DoubleClickAndPermanentEditing) {
  Number(2, 2, 4);
  const QPoint at = Centre(2, 2);
  widgettest::DoubleClick(Body()->viewport(), at);
  EXPECT_EQ(grid->CurCell(), (Point{2, 2}));
  EXPECT_EQ(grid->EditMode(),
            zqgridport::TZQEditMode::kEdit);  // an existing cell opens in Edit mode
  grid->SetEditMode(zqgridport::TZQEditMode::kClosed);
  // A position without a cell opens in Enter mode (a cell is made for it).
  widgettest::DoubleClick(Body()->viewport(), Centre(3, 2));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  EXPECT_NE(sheet.FindCell(3, 2), nullptr);
  grid->SetEditMode(zqgridport::TZQEditMode::kClosed);
  // With oPermEdit the editor is always open on the current cell.
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oPermEdit));
  Current(2, 3);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(Host().EditedCell(), sheet.FindCell(2, 3));
  Key(Qt::Key_Down);
  EXPECT_EQ(grid->CurCell(), (Point{2, 4}));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
}

TEST_F(GridEditingTest, EveryBoundEditorClassOpensForItsCellClass) {
  zqengine::TZQManager& manager = zqengine::GetManager();
  const zqengine::TZQClass classes[] = {
      &zqengine::TZQCString::StaticClass(),   &zqengine::TZQCStrings::StaticClass(),
      &zqengine::TZQCInteger::StaticClass(),  &zqengine::TZQCDouble::StaticClass(),
      &zqengine::TZQCCurrency::StaticClass(), &zqengine::TZQCFormula::StaticClass(),
      &zqengine::TZQCDateTime::StaticClass()};
  int row = 0;
  int opened = 0;
  // Each editor index gets its own fresh row, so every cell class and editor pairing is tested on
  // a separate cell.
  for (zqengine::TZQClass cell_class : classes) {
    const int count = manager.EditorCount(cell_class);
    EXPECT_GE(count, 1) << cell_class->name;
    for (int index = 0; index < count; ++index, ++row) {
      zqengine::TZQCell& cell = OfClass(cell_class, 0, row);
      cell.SetEditor(index);
      ASSERT_EQ(cell.Editor(), index);
      Current(0, row);
      Key(Qt::Key_F2);
      ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit)
          << cell_class->name << " editor " << index;
      // A second editor is built from the same manager binding with no parent, only to compare its
      // concrete type; the unique_ptr deletes it at the end of the pass.
      std::unique_ptr<zqeditors::TZQCellEditor> expected =
          zqeditors::CreateCellEditor(manager.Editor(cell_class, index), nullptr);
      ASSERT_NE(expected, nullptr);
      const zqeditors::TZQCellEditor& shown = *Editor();
      // typeid on polymorphic references gives the dynamic types, so this passes only when the
      // grid opened the editor class the binding names.
      EXPECT_EQ(typeid(shown), typeid(*expected)) << cell_class->name << " editor " << index;
      EXPECT_TRUE(Editor()->Widget()->isVisible());
      ++opened;
      Key(Qt::Key_Escape);
      EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
    }
  }
  // Counts every editor index opened: the seven classes' EditorCount values must add up to 11.
  EXPECT_EQ(opened, 3 + 3 + 4 + 1);
  // Classes without an editor are not edited in place, and no cell is made.
  for (zqengine::TZQClass cell_class :
       {&zqengine::TZQCBoolean::StaticClass(), &zqengine::TZQCUrl::StaticClass()}) {
    // The half-open range {5, 5, 6, 6} sets the class of the single cell at (5, 5).
    zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {5, 5, 6, 6})
        .SetCellClass(cell_class);
    zqengine::TZQCell* existing = sheet.FindCell(5, 5);
    Current(5, 5);
    Key(Qt::Key_F2);
    EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed) << cell_class->name;
    // The cell found after the class change must be the one found before F2, so a refused edit
    // creates nothing.
    EXPECT_EQ(sheet.FindCell(5, 5), existing);
  }
}

TEST_F(GridEditingTest, InputThatCannotBeStoredIsReportedAndNavigationGoesOn) {
  // With format "0.0" the typed "1e" cannot be stored as a number.
  zqengine::TZQCell& cell = Number(2, 2, 7, "0.0");
  Current(2, 2);
  // Drains reports left by earlier steps so the following count starts from zero.
  widgettest::TakeReportedExceptions();
  Type("1e");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(dynamic_cast<zqeditors::TZQNumEdit*>(Editor())->text(), "1e");
  // The failed store is reported once, the cell keeps 7, and the move to (3, 2) still happens.
  Key(Qt::Key_Right);
  EXPECT_EQ(widgettest::TakeReportedExceptions().size(), 1u);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 7);
  EXPECT_EQ(grid->CurCell(), (Point{3, 2}));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  // The store's answer reaches the grid side as well.
  Current(2, 2);
  grid->SetEditMode(zqgridport::TZQEditMode::kEdit);
  dynamic_cast<zqeditors::TZQNumEdit*>(Editor())->setText("2e");
  // Marking the text modified makes EditCell try to store it; the failed store makes it return
  // false and add one report.
  dynamic_cast<zqeditors::TZQNumEdit*>(Editor())->setModified(true);
  EXPECT_FALSE(Host().EditCell(nullptr, zqgridport::TZQEditMode::kClosed));
  EXPECT_EQ(widgettest::TakeReportedExceptions().size(), 1u);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 7);
}

TEST_F(GridEditingTest, ReadOnlyKeysAndDoubleClicksChangeNothing) {
  zqbase::RecordingShell shell;
  zqbase::Ports ports;
  ports.shell = &shell;
  // SetPorts returns the previous ports, which are put back at the end of the test so the
  // recording shell does not outlive it.
  const zqbase::Ports old = zqbase::SetPorts(ports);
  zqengine::TZQCell& number = Number(1, 1, 42);
  zqengine::TZQCell& check = OfClass(&zqengine::TZQCBoolean::StaticClass(), 2, 1);
  zqengine::TZQCell& link = OfClass(&zqengine::TZQCUrl::StaticClass(), 3, 1);
  link.SetAsString("https://example.com/");
  enum Lock { kSheet, kOption, kCells };
  // Each pass locks the grid one way only: the sheet read-only, the grid's oReadOnly option, or
  // csReadOnly on every body cell, the range covering the full 8 by 30 body.
  for (Lock lock : {kSheet, kOption, kCells}) {
    SCOPED_TRACE(lock);
    sheet.SetReadOnly(lock == kSheet);
    grid->SetOptions(lock == kOption
                         ? grid->Options() | zqgridport::OptionBit(zqgridport::oReadOnly)
                         : grid->Options() & ~zqgridport::OptionBit(zqgridport::oReadOnly));
    zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {0, 0, 8, 30})
        .SetStyles(lock == kCells ? zqengine::CellStyleBit(zqengine::csReadOnly) : 0);
    // Tries a number cell, a boolean cell and the position (4, 1), which has no cell.
    for (Point p : {Point{1, 1}, Point{2, 1}, Point{4, 1}}) {
      Current(p.x, p.y);
      Key(Qt::Key_F2);
      Key(Qt::Key_5, Qt::NoModifier, "5");
      Key(Qt::Key_Backspace, Qt::NoModifier, "\b");
      Key(Qt::Key_Space, Qt::NoModifier, " ");
      widgettest::DoubleClick(Body()->viewport(), Centre(p.x, p.y));
      EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
    }
    EXPECT_DOUBLE_EQ(number.AsFloat(), 42);
    EXPECT_FALSE(check.AsBoolean());
    // None of the keys, nor the double click, created a cell at (4, 1).
    EXPECT_EQ(sheet.FindCell(4, 1), nullptr);
    // A link still opens on a double click, where the mouse works at all (a
    // read-only sheet takes no mouse input).
    const size_t opened = shell.Opened().size();
    widgettest::DoubleClick(Body()->viewport(), Centre(3, 1));
    // Each double click on the link cell records one opened address in the shell, except with the
    // sheet read-only, where the mouse does nothing.
    EXPECT_EQ(shell.Opened().size(), opened + (lock == kSheet ? 0 : 1));
    EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  }
  // Unlocked, the same keys do change the cells.
  sheet.SetReadOnly(false);
  zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {0, 0, 8, 30}).SetStyles(0);
  Current(2, 1);
  // Space on a boolean cell flips it without opening an editor, so the check becomes true.
  Key(Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_TRUE(check.AsBoolean());
  Current(4, 1);
  Key(Qt::Key_5, Qt::NoModifier, "5");
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  EXPECT_NE(sheet.FindCell(4, 1), nullptr);
  zqbase::SetPorts(old);
}

TEST_F(GridEditingTest, PastedTwoPointFiveInAWholeNumberEditorReadsTwo) {
  zqengine::TZQCell& formatted = Number(1, 1, 7, "0");
  zqengine::TZQCell& integer = OfClass(&zqengine::TZQCInteger::StaticClass(), 1, 2);
  integer.SetAsFloat(7);
  QApplication::clipboard()->setText("2.5");
  for (zqengine::TZQCell* cell : {&formatted, &integer}) {
    // The two cells are in rows 1 and 2, so the row comes from each cell's rectangle.
    Current(1, cell->GetRect().top);
    Key(Qt::Key_F2);
    auto* edit = dynamic_cast<zqeditors::TZQNumEdit*>(Editor());
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IntegerOnly());
    edit->selectAll();
    edit->paste();
    EXPECT_EQ(edit->text(), "2.5");
    Key(Qt::Key_Return);
    // The editor shows the pasted "2.5", but the stored value is 2 for both the "0"-formatted
    // double and the integer cell.
    EXPECT_DOUBLE_EQ(cell->AsFloat(), 2);
  }
}

TEST_F(GridEditingTest, TheEditorFollowsScrollingZoomAndLineSizes) {
  zqengine::TZQCell& cell = Number(1, 3, 1);
  Current(1, 3);
  Key(Qt::Key_F2);
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  const QRect before = Host().Host().geometry();
  EXPECT_EQ(before, Host().CellRect(cell));
  // The offset is in pixels: scrolling 10 down moves the host up by exactly 10.
  Body()->ScrollTo({0, 10});
  ASSERT_EQ(Body()->Offset().y, 10);
  EXPECT_EQ(Host().Host().geometry(), before.translated(0, -10));
  sheet.SetLineSize(0, zqengine::sCols,
                    sheet.SizeListOf(zqengine::sCols, zqengine::kBodyPart).Get(0) + 30);
  EXPECT_EQ(Host().Host().geometry(), before.translated(30, -10));
  // At 200 percent the host again matches the cell's rectangle, and it is at least twice as wide
  // as it was before the zoom.
  grid->SetScale(200);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  EXPECT_EQ(Host().Host().geometry(), Host().CellRect(cell));
  EXPECT_GE(Host().Host().width(), 2 * before.width());
  // Hiding the edited cell's column closes the editor; another column not.
  sheet.SetLineVisible(3, zqengine::sCols, false);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  sheet.SetLineVisible(1, zqengine::sCols, false);
  // Only hiding column 1, the edited cell's column, closes the editor.
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
}

TEST_F(GridEditingTest, ClicksOnCellsWhileEditingAFormulaBecomeReferences) {
  Number(0, 0, 4);
  Number(1, 2, 9);
  // The "0|f" format makes typing "=" start a formula, so clicks on other cells insert references.
  zqengine::TZQCell& cell = Number(3, 3, 0, "0|f");
  Current(3, 3);
  Type("=");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  auto* edit = dynamic_cast<zqeditors::TZQNumEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  widgettest::Press(Body()->viewport(), Centre(1, 2));
  widgettest::Release(Body()->viewport(), Centre(1, 2));
  // Clicking column 1, row 2 inserts its reference "B3"; the next click replaces it with "A1"
  // instead of adding to it.
  EXPECT_EQ(edit->text(), "=B3");
  // A further click replaces the reference; the editor keeps the focus.
  widgettest::Press(Body()->viewport(), Centre(0, 0));
  widgettest::Release(Body()->viewport(), Centre(0, 0));
  EXPECT_EQ(edit->text(), "=A1");
  EXPECT_EQ(grid->CurCell(), (Point{3, 3}));
  EXPECT_EQ(Focus(), edit);
  Key(Qt::Key_Return);
  // Return stores the formula's value, 4, the number held in (0, 0).
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 4);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  // A right press is never a reference: it makes its cell current, which
  // stores the formula's value.
  Current(3, 3);
  Type("=");
  widgettest::Press(Body()->viewport(), Centre(0, 0));
  widgettest::Release(Body()->viewport(), Centre(0, 0));
  // A right press ends the edit instead: (1, 2) becomes current and the formula is stored, still
  // giving 4.
  widgettest::Press(Body()->viewport(), Centre(1, 2), Qt::RightButton);
  widgettest::Release(Body()->viewport(), Centre(1, 2), Qt::RightButton);
  EXPECT_EQ(grid->CurCell(), (Point{1, 2}));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 4);
  // Without a formula a click moves the current cell, storing.
  cell.SetAsFloat(0);
  Current(3, 3);
  Type("7");
  widgettest::Press(Body()->viewport(), Centre(1, 2));
  widgettest::Release(Body()->viewport(), Centre(1, 2));
  EXPECT_EQ(grid->CurCell(), (Point{1, 2}));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 7);
}

TEST_F(GridEditingTest, TheEditorFollowsItsCellsFormattingAndKeepsTheText) {
  Number(1, 1, 5);
  Current(1, 1);
  Type("12");
  auto* edit = dynamic_cast<zqeditors::TZQNumEdit*>(Editor());
  ASSERT_NE(edit, nullptr);
  ASSERT_EQ(edit->Alignment(), zqengine::haLeft);
  // The range {0, 0, 3, 3} includes (1, 1); the editor takes the new alignment and keeps its typed
  // "12" without closing.
  zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {0, 0, 3, 3})
      .SetHorzAlign(zqengine::haRight);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(edit->Alignment(), zqengine::haRight);
  EXPECT_EQ(edit->text(), "12");
}

TEST_F(GridEditingTest, TheSpinnerButtonStepsTheValue) {
  // The "0|s" format gives the host a spinner button.
  zqengine::TZQCell& cell = Number(1, 1, 5, "0|s");
  Current(1, 1);
  Key(Qt::Key_F2);
  zqeditors::TZQButton& button = Host().Host().Button();
  ASSERT_EQ(button.Style(), zqeditors::esSpinner);
  ASSERT_TRUE(button.isVisible());
  ASSERT_GT(button.width(), 0);
  // A press near the top of the button steps the value up, 5 to 6; two presses near the bottom
  // take it down to 4, the value Return stores.
  widgettest::Press(&button, QPoint(button.width() / 2, 2));
  widgettest::Release(&button, QPoint(button.width() / 2, 2));
  EXPECT_EQ(dynamic_cast<zqeditors::TZQNumEdit*>(Editor())->text(), "6");
  widgettest::Press(&button, QPoint(button.width() / 2, button.height() - 2));
  widgettest::Release(&button, QPoint(button.width() / 2, button.height() - 2));
  widgettest::Press(&button, QPoint(button.width() / 2, button.height() - 2));
  widgettest::Release(&button, QPoint(button.width() / 2, button.height() - 2));
  Key(Qt::Key_Return);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 4);
}

TEST_F(GridEditingTest, TheEditedCellGoingAwayClosesTheEditorFirst) {
  Number(1, 4, 3);
  Current(1, 4);
  Type("12");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  // A count of -1 removes one row at index 4.
  sheet.InsertRows(4, -1);  // the edited row goes
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  EXPECT_EQ(Host().EditedCell(), nullptr);
  EXPECT_FALSE(Host().Host().isVisible());
  // Processes deferred deletions of the closed editor before editing again.
  Release();
  // The grid edits on as before.
  Current(1, 4);
  Type("6");
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.FindCell(1, 4)->AsString(), "6");
}

TEST_F(GridEditingTest, InDesignModeTitleCellsAreEditedInTheirPane) {
  grid->SetDesignMode(true);
  zqgrid::TZQView* band = grid->View(zqengine::sCols);
  QRect title;
  ASSERT_TRUE(band->CellsToPixels({2, 0, 3, 1}, title, 0));
  // Ctrl+press on a column title in design mode makes title (2, -1) current and moves editing into
  // the column band.
  widgettest::Press(band->viewport(), title.center(), Qt::LeftButton, Qt::ControlModifier);
  widgettest::Release(band->viewport(), title.center());
  ASSERT_EQ(grid->EditView(), band);
  EXPECT_EQ(grid->CurCell(), (Point{2, -1}));
  Type("Cost");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  // The host is reparented into the band's viewport, and comes back to the body after a body press
  // or after leaving design mode.
  EXPECT_EQ(Host().Host().parentWidget(), band->viewport());
  Key(Qt::Key_Return);
  EXPECT_EQ(sheet.FindCell(2, -1)->AsString(), "Cost");
  // A press in the body brings the host back; leaving design mode too.
  widgettest::Press(Body()->viewport(), Centre(1, 1));
  widgettest::Release(Body()->viewport(), Centre(1, 1));
  EXPECT_EQ(grid->EditView(), Body());
  widgettest::Press(band->viewport(), title.center(), Qt::LeftButton, Qt::ControlModifier);
  widgettest::Release(band->viewport(), title.center());
  ASSERT_EQ(grid->EditView(), band);
  grid->SetDesignMode(false);
  EXPECT_EQ(grid->EditView(), Body());
  Current(1, 1);
  Type("7");
  EXPECT_EQ(Host().Host().parentWidget(), Body()->viewport());
}

TEST_F(GridEditingTest, ClosingTheGridStoresWhatItsWindowsHold) {
  zqengine::TZQCell& cell = Number(1, 1, 1);
  Current(1, 1);
  Type("43");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  // Destroying the grid stores the open editor's text, 43, and clears the cell's editing state.
  grid.reset();
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 43);
  EXPECT_FALSE(cell.HasState(zqengine::TZQPersistent::kEditing));
  // A grid closing with its comment editor open.
  grid = std::make_unique<zqgrid::TZQGrid>();
  grid->SetSheet(&sheet);
  grid->show();
  Current(2, 2);
  grid->EditHint(true);
  ASSERT_TRUE(grid->CommentEditorOpen());
  Comments().Memo()->setPlainText("Noted");
  grid.reset();
  EXPECT_EQ(sheet.FindCell(2, 2)->GetHint(), "Noted");
}

TEST_F(GridEditingTest, PictureOfTheOpenEditor) {
  sheet.SetText(0, 0, "Name");
  sheet.SetText(1, 0, "Amount");
  Number(1, 1, 1234.5, "#,##0.00");
  Number(1, 2, 98, "0");
  sheet.SetText(0, 1, "Rent");
  sheet.SetText(0, 2, "Coffee");
  sheet.GetCell(0, 3)->SetColor(0x00C0FFFF);  // light yellow
  Current(0, 3);
  Type("Books and paper");
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  // The editor shows the cell's colour.
  EXPECT_EQ(Editor()->Widget()->palette().color(QPalette::Base), QColor(255, 255, 192));
  QApplication::processEvents();
  const QImage image = widgettest::Grab(grid.get());
  widgettest::SavePng(image, "grid-editor-open");
  // The editor shows the typed text over the cell: its pixels differ from
  // an empty cell's background.
  const QRect r =
      Host().Host().geometry().translated(Body()->viewport()->mapTo(grid.get(), QPoint()));
  bool ink = false;
  // Scans the host's middle pixel row, inside a 2-pixel margin, for any pixel darker than gray
  // 128, which counts as text.
  for (int x = r.left() + 2; x < r.right() - 2 && !ink; ++x)
    ink = qGray(image.pixel(x, r.center().y())) < 128;
  EXPECT_TRUE(ink);
}

}  // namespace

namespace {

// A font change reaches the open editor whichever way it comes: editing
// ends, storing what was typed, and the cell has the new font.
TEST_F(GridEditingTest, FormattingTheCellWhileTypingStoresWhatWasTyped) {
  // Each case pairs a font change applied to the cell being edited with a check that the cell took
  // it.
  struct Case {
    const char* what;
    std::function<void(zqengine::TZQCell&)> change;
    std::function<bool(zqengine::TZQCell&)> took;
  };
  const Case cases[] = {
      {"bold through a range",
       [&](zqengine::TZQCell& cell) {
         // The range covers only column 1 of the cell's own row, so the bold reaches the edited
         // cell through the section.
         const int32_t row = cell.Row()->Index();
         zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {1, row, 2, row + 1})
             .Font()
             .SetStyle(zqbase::fsBold);
       },
       [](zqengine::TZQCell& c) { return c.Font().Style() == zqbase::fsBold; }},
      {"a size on the cell itself", [](zqengine::TZQCell& c) { c.Font().SetSize(15); },
       [](zqengine::TZQCell& c) { return c.Font().Size() == 15; }},
      {"a name on the cell itself",
       [](zqengine::TZQCell& c) { c.Font().SetName("Liberation Serif"); },
       [](zqengine::TZQCell& c) { return c.Font().Name() == "Liberation Serif"; }},
  };
  // Each case uses its own row, starting at 1, so a stored value or font from one case cannot
  // affect another.
  int32_t row = 1;
  for (const Case& c : cases) {
    Number(1, row, 5);
    Current(1, row);
    Type("12");
    ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter) << c.what;
    // The cell is looked up again because editing began on it; the change must end the edit and
    // store "12" first.
    c.change(*sheet.FindCell(1, row));
    EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed) << c.what;
    zqengine::TZQCell* cell = sheet.FindCell(1, row);
    ASSERT_NE(cell, nullptr) << c.what;
    EXPECT_DOUBLE_EQ(cell->AsFloat(), 12) << c.what;
    EXPECT_TRUE(c.took(*cell)) << c.what;
    // Escape after that has nothing left to undo.
    Key(Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(sheet.FindCell(1, row)->AsFloat(), 12) << c.what;
    ++row;
  }
}

}  // namespace
