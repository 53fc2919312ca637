// The editing actions on a grid (through the sheet clipboard) and on the
// focused text controls of a form (through the system clipboard).
#include "zqactions/edit_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "fake_grid.h"
#include "zqbase/ports.h"
#include "zqengine/cells.h"
#include "zqengine/clipboard.h"
#include "zqengine/sector.h"
#include "zqqt/qt_ports.h"

namespace {

using namespace zqbase;

using namespace zqengine;

using namespace zqgridport;

using namespace zqactions;
using testkit::FakeGrid;

// Builds its own form instead of using GridActionFixture, adding a line edit, an editable combo
// box and a memo beside the grid, and sends sheet copies to an in-memory clipboard.
class EditActionsTest : public testing::Test {
 protected:
  void SetUp() override {
    uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    // The second slot is the clipboard port; SetPorts returns the ports in place before, which
    // TearDown puts back.
    previous_ports_ = zqbase::SetPorts({nullptr, &clipboard_, nullptr, nullptr});
    sheet = std::make_unique<TZQSheet>();
    sheet->SetColCount(10);
    sheet->SetRowCount(10);
    form = std::make_unique<QWidget>();
    form->resize(400, 300);
    auto* layout = new QVBoxLayout(form.get());
    grid = new FakeGrid(form.get());
    grid->sheet = sheet.get();
    edit = new QLineEdit(form.get());
    combo = new QComboBox(form.get());
    combo->setEditable(true);
    memo = new QPlainTextEdit(form.get());
    // The casts give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(grid), static_cast<QWidget*>(edit),
                       static_cast<QWidget*>(combo), static_cast<QWidget*>(memo)}) {
      layout->addWidget(w);
    }
    list = new uikitcmds::TActionList(form.get());
    copy = Add<TZQEditCopy>();
    cut = Add<TZQEditCut>();
    paste = Add<TZQEditPaste>();
    paste_values = Add<TZQEditPaste>();
    // A second paste action that ignores formatting is the "paste values" action.
    paste_values->SetIgnore(PasteBit(piFormatting));
    del = Add<TZQEditDelete>();
    select_all = Add<TZQEditSelectAll>();
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }
  void TearDown() override {
    // The form, and with it the grid holding a raw sheet pointer, is destroyed before the sheet.
    form.reset();
    sheet.reset();
    zqbase::SetPorts(previous_ports_);
    ResetManagerForTesting();
  }

  template <class A>
  A* Add() {
    auto* action = new A();
    action->SetActionList(list);
    return action;
  }

  static void Focus(QWidget* w) {
    w->setFocus();
    // Processing events delivers the focus-in event, which is how the fake grid becomes the
    // manager's active grid.
    QApplication::processEvents();
  }

  // Enabled state of each action after an update, in a fixed order.
  std::vector<bool> EnabledStates() {
    std::vector<bool> states;
    for (uikitcmds::TCustomAction* a : std::initializer_list<uikitcmds::TCustomAction*>{
             copy, cut, paste, paste_values, del, select_all}) {
      a->SetEnabled(false);
      a->Update();
      states.push_back(a->Enabled());
    }
    return states;
  }

  zqbase::MemoryClipboard clipboard_;
  zqbase::Ports previous_ports_;
  std::unique_ptr<TZQSheet> sheet;
  std::unique_ptr<QWidget> form;
  FakeGrid* grid = nullptr;
  QLineEdit* edit = nullptr;
  QComboBox* combo = nullptr;
  QPlainTextEdit* memo = nullptr;
  uikitcmds::TActionList* list = nullptr;
  TZQEditCopy* copy = nullptr;
  TZQEditCut* cut = nullptr;
  TZQEditPaste* paste = nullptr;
  TZQEditPaste* paste_values = nullptr;
  TZQEditDelete* del = nullptr;
  TZQEditSelectAll* select_all = nullptr;
};

TEST_F(EditActionsTest, GridCutCopyPasteDeleteAndSelectAllWorkOnTheSelection) {
  sheet->SetText(0, 0, "alpha");
  sheet->SetText(1, 0, "beta");
  sheet->GetCell(1, 0)->SetColor(zqbase::clRed);
  // One row, two columns: cells (0,0) and (1,0).
  grid->selected = {0, 0, 2, 1};
  Focus(grid);
  EXPECT_TRUE(copy->Execute());
  EXPECT_EQ(copy->TargetKind(), TZQEditAction::kGrid);
  // The grid copy went to the memory clipboard port in the sheet format, not to the system
  // clipboard.
  ASSERT_TRUE(clipboard_.GetData(kSheetClipboardFormat).has_value());

  grid->selected = {2, 3, 3, 4};
  // The paste is anchored at the top-left of the selection: (0,0) lands at (2,3) and (1,0), with
  // its red colour, at (3,3).
  ASSERT_TRUE(paste->Execute());
  EXPECT_EQ(sheet->FindCell(2, 3)->AsString(), "alpha");
  EXPECT_EQ(sheet->FindCell(3, 3)->AsString(), "beta");
  EXPECT_EQ(sheet->FindCell(3, 3)->Color(), zqbase::clRed);

  // Paste values leaves the destination's formatting alone.
  grid->selected = {4, 5, 5, 6};
  sheet->GetCell(5, 5)->SetColor(zqbase::clBlue);
  // Anchored at (4,5), so "beta" lands at (5,5), and the blue set just before survives.
  ASSERT_TRUE(paste_values->Execute());
  EXPECT_EQ(sheet->FindCell(5, 5)->AsString(), "beta");
  EXPECT_EQ(sheet->FindCell(5, 5)->Color(), zqbase::clBlue);

  // Delete clears the contents only: the formatting stays.
  grid->selected = {3, 3, 4, 4};
  ASSERT_TRUE(del->Execute());
  // Either a removed cell or an emptied cell is accepted; the red formatting of the range must
  // stay.
  EXPECT_TRUE(sheet->FindCell(3, 3) == nullptr || sheet->FindCell(3, 3)->AsString().empty());
  EXPECT_EQ(TZQSectionRange(sheet->Section(sClient), {3, 3, 4, 4}).Color(), zqbase::clRed);

  grid->selected = {0, 0, 1, 1};
  ASSERT_TRUE(cut->Execute());
  // Unlike delete, cut leaves no cell at (0,0) at all.
  EXPECT_EQ(sheet->FindCell(0, 0), nullptr);
  grid->selected = {0, 9, 1, 10};
  // Row 9 is the last of the ten rows; the one-cell clip fits there.
  ASSERT_TRUE(paste->Execute());
  EXPECT_EQ(sheet->FindCell(0, 9)->AsString(), "alpha");

  ASSERT_TRUE(select_all->Execute());
  // Select all covers the whole sheet, with exclusive edges: {0, 0, 10, 10}.
  EXPECT_EQ(grid->selected, (Rect{0, 0, sheet->ColCount(), sheet->RowCount()}));
}

TEST_F(EditActionsTest, GridEnablingFollowsTheSheetTheGridAndTheClipboard) {
  Focus(grid);
  //                     copy   cut    paste  values delete all
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, false, false, true, true}))
      << "nothing to paste yet";
  // Fills the clipboard straight from the selection, without the copy action.
  CopyToClipboard(*grid->GridSelection());
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, true, true, true, true}));

  grid->read_only_option = true;
  grid->design_mode = true;  // design mode does not open a read-only grid to cutting
  // On a read-only grid only copy and select all stay enabled, whether or not design mode is on.
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, false, false, false, false, true}));
  // A plain visual action on the same list, checked against the same read-only grid in design
  // mode.
  TZQVisualAction formatting;
  formatting.SetActionList(list);
  formatting.Update();
  EXPECT_TRUE(formatting.Enabled()) << "formatting stays open in design mode";

  grid->read_only_option = false;
  sheet->SetReadOnly(true);
  // A read-only sheet on an editable grid gives the same states as a read-only grid.
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, false, false, false, false, true}));
}

TEST_F(EditActionsTest, AnOnGridExecuteHandlerReplacesThePasteEvenLeavingTheDefault) {
  sheet->SetText(0, 0, "source");
  Focus(grid);
  ASSERT_TRUE(copy->Execute());
  int calls = 0;
  paste->OnGridExecute = [&](QObject* sender, ZQActionGrid* target, bool& use_default) {
    EXPECT_EQ(sender, paste);
    EXPECT_EQ(target, grid);
    // use_default arrives true and the handler leaves it true, yet the built-in paste is skipped:
    // assigning a handler is enough to replace it.
    EXPECT_TRUE(use_default);
    ++calls;
  };
  grid->selected = {3, 3, 4, 4};
  ASSERT_TRUE(paste->Execute());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sheet->FindCell(3, 3), nullptr) << "the built-in paste must not run";
}

TEST_F(EditActionsTest, FocusedTextControlsTakeTheEditingCommands) {
  // Text controls use the system clipboard, even though sheet copies go to the memory port.
  QGuiApplication::clipboard()->setText("marker");
  edit->setText("hello world");
  Focus(edit);
  edit->setSelection(0, 5);
  //                     copy   cut    paste  values delete all
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, true, false, true, true}));
  EXPECT_EQ(copy->TargetKind(), TZQEditAction::kEdit);
  ASSERT_TRUE(cut->Execute());
  EXPECT_EQ(edit->text(), " world");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
  // With no selection left, copy, cut and delete go off; paste stays on because "hello" is on the
  // clipboard.
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{false, false, true, false, false, true}))
      << "no selection left";
  edit->setCursorPosition(0);
  // Pasting at position 0 puts the cut "hello" back.
  ASSERT_TRUE(paste->Execute());
  EXPECT_EQ(edit->text(), "hello world");
  ASSERT_TRUE(select_all->Execute());
  EXPECT_EQ(edit->selectedText(), "hello world");
  ASSERT_TRUE(del->Execute());
  EXPECT_EQ(edit->text(), "");

  // A read-only edit is copied from but never changed.
  edit->setText("fixed");
  edit->setReadOnly(true);
  edit->selectAll();
  ASSERT_TRUE(cut->Execute());
  EXPECT_EQ(edit->text(), "fixed");
  // The clipboard still holds "hello": cut on the read-only edit left both the text and the
  // clipboard unchanged.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");

  combo->setEditText("combo text");
  Focus(combo);
  combo->lineEdit()->setSelection(0, 5);
  ASSERT_TRUE(copy->Execute());
  // An editable combo box is reported as its own kind, kCombo, not as kEdit.
  EXPECT_EQ(copy->TargetKind(), TZQEditAction::kCombo);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "combo");

  memo->setPlainText("memo line");
  Focus(memo);
  memo->selectAll();
  ASSERT_TRUE(del->Execute());
  EXPECT_EQ(memo->toPlainText(), "");
  // A plain-text memo is reported as the same kind as a line edit.
  EXPECT_EQ(del->TargetKind(), TZQEditAction::kEdit);
}

TEST_F(EditActionsTest, HiddenGridTakesNothingButFocusedEditsStillDo) {
  sheet->SetText(0, 0, "kept");
  Focus(grid);
  grid->hide();
  // The hidden grid still had the focus, yet delete is not run and Execute returns false.
  EXPECT_FALSE(del->Execute());
  EXPECT_EQ(sheet->FindCell(0, 0)->AsString(), "kept");

  QComboBox fixed_list(form.get());  // a combo box that cannot be typed in
  fixed_list.addItem("item");
  fixed_list.show();
  Focus(&fixed_list);
  // A combo box that cannot be typed in is not an edit target.
  EXPECT_FALSE(copy->HandlesTarget(&fixed_list));
  edit->setText("text");
  Focus(edit);
  edit->selectAll();
  EXPECT_TRUE(copy->Execute());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "text");
}

// The grids and the edit boxes share the system clipboard: a sheet copied
// from a grid is pasted into a grid with its merged areas and into an edit
// box as text; another program's picture is pasted into a grid only.
TEST_F(EditActionsTest, GridsAndEditsShareTheSystemClipboard) {
  // Swaps in the real Qt clipboard port for this test only; TearDown restores the ports saved in
  // SetUp.
  zqqt::QtClipboard system_clipboard;
  zqbase::SetPorts({nullptr, &system_clipboard, nullptr, nullptr});
  // Starting from an empty clipboard keeps paste disabled until the copy.
  QGuiApplication::clipboard()->clear();
  sheet->SetText(0, 0, "wide");
  sheet->SetText(0, 1, "below");
  // Cells (0,0) and (1,0) become one merged area.
  sheet->Section(sClient).Merge({0, 0, 2, 1});
  grid->selected = {0, 0, 2, 2};
  Focus(grid);
  //                     copy   cut    paste  values delete all
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, false, false, true, true}));
  ASSERT_TRUE(copy->Execute());
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat(QString::fromUtf8(kSheetClipboardFormat.data(),
                                                static_cast<int>(kSheetClipboardFormat.size()))));
  // The same copy also carries a plain-text form that contains the cell text.
  EXPECT_TRUE(data->text().contains("wide")) << data->text().toStdString();

  // True only for a merged area with exactly this rect.
  auto merged = [&](const Rect& rect) {
    for (const auto& area : sheet->Section(sClient).Unions()) {
      if (area->rect == rect) return true;
    }
    return false;
  };
  grid->selected = {4, 4, 5, 5};
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, true, true, true, true}));
  ASSERT_TRUE(paste->Execute());
  // The original area plus its copy, moved by (4, 4) to {4, 4, 6, 5}.
  EXPECT_EQ(sheet->Section(sClient).Unions().size(), 2u);
  EXPECT_TRUE(merged({4, 4, 6, 5}));
  EXPECT_EQ(sheet->FindCell(4, 4)->AsString(), "wide");
  EXPECT_EQ(sheet->FindCell(4, 5)->AsString(), "below");

  // The same copy as text in an edit box.
  Focus(edit);
  // In the edit box, only paste (the sheet's text form) and select all are on, because no text is
  // selected.
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{false, false, true, false, false, true}));
  ASSERT_TRUE(paste->Execute());
  EXPECT_TRUE(edit->text().contains("wide")) << edit->text().toStdString();

  // Plain text is no sheet: the grid cannot take it.
  QGuiApplication::clipboard()->setText("plain");
  Focus(grid);
  // With plain text only, the grid's paste and paste values go off, while copy and cut keep
  // working on the grid.
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, false, false, true, true}));

  // A picture: the grid takes it (paste values too), the edit box does not.
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  QGuiApplication::clipboard()->setImage(picture);
  // Both pastes accept a clipboard image on the grid.
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, true, true, true, true}));
  grid->selected = {6, 6, 8, 8};
  ASSERT_TRUE(paste->Execute());
  // The 2 x 2 selection {6, 6, 8, 8} becomes one merged area holding the picture.
  EXPECT_TRUE(merged({6, 6, 8, 8})) << "a picture fills the range merged as a whole";
  TZQPicture* pasted = sheet->GetPicture(6, 6);
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->Width(), 3);
  Focus(edit);
  // An image carries no text, so the edit box offers only select all.
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{false, false, false, false, false, true}));
  // Cleared so that the image does not stay on the shared system clipboard after this test.
  QGuiApplication::clipboard()->clear();
}

// A spin box keeps the focus itself and edits through its inner line: it
// is an edit control to the editing actions.
TEST_F(EditActionsTest, ASpinBoxIsAnEditControl) {
  auto* spin = new QSpinBox(form.get());
  spin->setRange(0, 99999);
  spin->setValue(1234);
  spin->show();
  Focus(spin);
  // The spin box holds the focus itself rather than its inner line edit.
  ASSERT_TRUE(spin->hasFocus());
  QGuiApplication::clipboard()->clear();
  spin->selectAll();
  //                     copy   cut    paste  values delete all
  EXPECT_EQ(EnabledStates(), (std::vector<bool>{true, true, false, false, true, true}));
  EXPECT_EQ(copy->TargetKind(), TZQEditAction::kEdit);
  ASSERT_TRUE(copy->Execute());
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1234");
  ASSERT_TRUE(del->Execute());
  // Delete empties the text; the following paste restores "1234" from the clipboard.
  EXPECT_EQ(spin->text(), "");
  ASSERT_TRUE(paste->Execute());
  EXPECT_EQ(spin->text(), "1234");
  spin->setReadOnly(true);
  spin->selectAll();
  ASSERT_TRUE(cut->Execute());
  EXPECT_EQ(spin->text(), "1234") << "a read-only spin box is never changed";
}

// Every kind of text control, with and without selected text and text on
// the clipboard, and with no active grid at all: copy, cut and delete need a
// selection, paste needs text, paste values needs a grid, select all is
// always there.
TEST_F(EditActionsTest, TextControlsEnableByTheirSelectionAndTheClipboard) {
  auto* rich = new QTextEdit(form.get());
  rich->show();
  // With no active grid, paste values can never be enabled.
  GetManager().SetActiveGrid(nullptr);
  struct Control {
    const char* name;
    QWidget* widget;
    std::function<void(bool)> select;  // fills the control, selects a part or nothing
  };
  const Control controls[] = {
      {"line edit", edit,
       [&](bool part) {
         edit->setText("some text");
         part ? edit->setSelection(0, 4) : edit->deselect();
       }},
      {"combo box", combo,
       [&](bool part) {
         combo->setEditText("some text");
         part ? combo->lineEdit()->setSelection(0, 4) : combo->lineEdit()->deselect();
       }},
      {"memo", memo,
       [&](bool part) {
         memo->setPlainText("some text");
         QTextCursor cursor(memo->document());
         if (part) cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
         // Without the move, the cursor sits at the start with no selection; with it, the first
         // word is selected.
         memo->setTextCursor(cursor);
       }},
      {"rich edit", rich,
       [&](bool part) {
         rich->setPlainText("some text");
         QTextCursor cursor(rich->document());
         if (part) cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
         rich->setTextCursor(cursor);
       }},
  };
  for (const Control& c : controls) {
    Focus(c.widget);
    for (const bool selected : {true, false}) {
      for (const bool text : {true, false}) {
        // The clipboard is set or cleared before the selection is made, for each of the four
        // combinations.
        text ? QGuiApplication::clipboard()->setText("clip")
             : QGuiApplication::clipboard()->clear();
        c.select(selected);
        //                                copy      cut       paste  values delete    all
        EXPECT_EQ(EnabledStates(),
                  (std::vector<bool>{selected, selected, text, false, selected, true}))
            << c.name << " selected " << selected << " text " << text;
      }
    }
    // Each of the four controls is recognised as a target after its loop.
    EXPECT_NE(copy->TargetKind(), TZQEditAction::kNone) << c.name;
  }
  // The combo box's own edit: cut and paste go through its line.
  Focus(combo);
  combo->setEditText("some text");
  combo->lineEdit()->setSelection(0, 5);
  ASSERT_TRUE(cut->Execute());
  // Cutting the first five characters, "some ", leaves "text".
  EXPECT_EQ(combo->currentText(), "text");
  ASSERT_TRUE(paste->Execute());
  EXPECT_EQ(combo->currentText(), "some text");
  Focus(rich);
  rich->selectAll();
  ASSERT_TRUE(cut->Execute());
  EXPECT_EQ(rich->toPlainText(), "");
  // The rich edit's cut puts its plain text on the clipboard.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "some text");
}

}  // namespace
