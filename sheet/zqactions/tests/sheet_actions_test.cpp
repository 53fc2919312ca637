// The structure and clearing actions on a real sheet through the grid's
// selection: inserting, deleting, hiding, showing and fitting lines, and
// clearing contents, formats and comments; inserting a formula on the real
// grid, typed on in its in-cell editor.
#include "zqactions/sheet_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "action_fixture.h"
#include "editing_grid_fixture.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqeditors/editors.h"
#include "zqengine/cells.h"
#include "zqgrid/grid.h"
#include "zqgridedit/grid_editing.h"

namespace {

using namespace zqbase;

using namespace zqengine;

using namespace zqgridport;

using namespace zqactions;
using testkit::FakeGrid;
using testkit::GridActionFixture;

class SheetActionsTest : public GridActionFixture {
 protected:
  // A missing cell reads as empty text, so checks need not care whether the cell was ever created.
  std::string Text(int32_t x, int32_t y) {
    TZQCell* cell = sheet->FindCell(x, y);
    return cell != nullptr ? cell->AsString() : std::string();
  }
};

TEST_F(SheetActionsTest, InsertingAndDeletingTakeTheSelectedLineCount) {
  sheet->SetText(0, 2, "moved");
  grid->selected = {0, 2, 1, 3};  // one cell: one row above it
  ASSERT_TRUE(Add<TZQInsertRows>()->Execute());
  EXPECT_EQ(Text(0, 3), "moved");
  // One inserted row takes the count to nine, and the text from row 2 now sits in row 3.
  EXPECT_EQ(sheet->RowCount(), 9);
  // Rows 1 to 3: three rows go in above row 1, pushing the text from row 3 to row 6. Deleting the
  // same three brings it back.
  grid->selected = {0, 1, 2, 4};  // three rows
  ASSERT_TRUE(Add<TZQInsertRows>()->Execute());
  EXPECT_EQ(Text(0, 6), "moved");
  ASSERT_TRUE(Add<TZQDeleteRows>()->Execute());
  EXPECT_EQ(Text(0, 3), "moved");

  sheet->SetText(0, 0, "A");
  sheet->SetText(4, 0, "E");
  grid->selected = {1, 0, 4, 1};  // columns B to D
  ASSERT_TRUE(Add<TZQDeleteColumns>()->Execute());
  // Three columns go, leaving five, and the E from column 4 slides to column 1.
  EXPECT_EQ(sheet->ColCount(), 5);
  EXPECT_EQ(Text(0, 0), "A");
  EXPECT_EQ(Text(1, 0), "E");
  grid->selected = {1, 0, 2, 1};
  // One column inserted at column 1 pushes E to column 2.
  ASSERT_TRUE(Add<TZQInsertColumns>()->Execute());
  EXPECT_EQ(Text(2, 0), "E");
}

TEST_F(SheetActionsTest, HideShowAndFitWorkOnEachSelectedLine) {
  // Right and bottom are excluded, so this covers columns 1-2 and rows 2-3, exactly the lines the
  // loop expects hidden.
  grid->selected = {1, 2, 3, 4};
  ASSERT_TRUE(Add<TZQHideRows>()->Execute());
  ASSERT_TRUE(Add<TZQHideColumns>()->Execute());
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(sheet->IsLineVisible(i, sRows), i < 2 || i > 3) << i;
    EXPECT_EQ(sheet->IsLineVisible(i, sCols), i < 1 || i > 2) << i;
  }
  ASSERT_TRUE(Add<TZQShowRows>()->Execute());
  ASSERT_TRUE(Add<TZQShowColumns>()->Execute());
  for (int32_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(sheet->IsLineVisible(i, sRows)) << i;
    EXPECT_TRUE(sheet->IsLineVisible(i, sCols)) << i;
  }

  // Rows 1 to 4 get text and height 77. The selection still covers only rows 2 and 3, so rows 1
  // and 4 keep 77.
  for (int32_t y = 1; y < 5; ++y) {
    sheet->SetText(1, y, "Text");
    sheet->SetLineSize(y, sRows, 77);
  }
  ASSERT_TRUE(Add<TZQAutofitRows>()->Execute());
  EXPECT_EQ(sheet->GetLineSize(1, sRows), 77) << "outside the selection";
  EXPECT_EQ(sheet->GetLineSize(2, sRows), sheet->AutoRowHeight(2));
  EXPECT_NE(sheet->GetLineSize(3, sRows), 77);
  EXPECT_EQ(sheet->GetLineSize(4, sRows), 77);
  // Column 1 is widened so that fitting it visibly changes its width.
  sheet->SetLineSize(1, sCols, 300);
  ASSERT_TRUE(Add<TZQAutofitColumns>()->Execute());
  EXPECT_EQ(sheet->GetLineSize(1, sCols), sheet->AutoColWidth(1));
}

TEST_F(SheetActionsTest, ClearingTakesWhatItsKindSays) {
  struct Case {
    uikitcmds::TCustomAction* action;
    bool contents_gone, colour_gone;
  };
  // All three actions exist before the loop. Each case refills A1 and paints it red, so every kind
  // starts from the same cell.
  const Case cases[] = {
      {Add<TZQClearContents>(), true, false},
      {Add<TZQClearFormatting>(), false, true},
      {Add<TZQClearAll>(), true, true},
  };
  grid->selected = {0, 0, 1, 1};
  for (const Case& c : cases) {
    sheet->SetText(0, 0, "value");
    sheet->GetCell(0, 0)->SetColor(zqbase::clRed);
    ASSERT_TRUE(c.action->Execute());
    EXPECT_EQ(Text(0, 0).empty(), c.contents_gone);
    // The colour is read back through a section range over that one cell.
    TZQSectionRange cell(sheet->Section(sClient), {0, 0, 1, 1});
    EXPECT_EQ(cell.Color() != zqbase::clRed, c.colour_gone);
  }
}

TEST_F(SheetActionsTest, ModesOfTheStructureActions) {
  auto* insert = Add<TZQInsertRows>();
  auto* hide = Add<TZQHideRows>();
  auto* hints = Add<TZQClearHints>();
  auto* calculate = Add<TZQSheetCalculate>();
  // Flips Enabled before Update, so a value left from an earlier state cannot pass. Only what
  // Update sets is returned.
  auto enabled = [](uikitcmds::TCustomAction* a) {
    a->SetEnabled(!a->Enabled());
    a->Update();
    return a->Enabled();
  };
  grid->read_only_option = true;  // limited and visual need design mode now
  EXPECT_FALSE(enabled(insert));
  EXPECT_FALSE(enabled(hide));
  EXPECT_FALSE(enabled(hints));
  // Calculation stays available under the read-only option.
  EXPECT_TRUE(enabled(calculate));
  // Design mode lifts the limit for inserting rows and clearing hints.
  grid->design_mode = true;
  EXPECT_TRUE(enabled(insert));
  EXPECT_TRUE(enabled(hints));
  // A read-only sheet then disables calculation and hiding, even in design mode.
  sheet->SetReadOnly(true);
  EXPECT_FALSE(enabled(calculate));
  EXPECT_FALSE(enabled(hide));
}

TEST_F(SheetActionsTest, DesignModeTogglesWithItsCheckMark) {
  // Each Execute flips the grid's design mode, and the check mark follows it after Update.
  auto* design = Add<TZQDesignMode>();
  design->Update();
  EXPECT_FALSE(design->Checked());
  grid->read_only_option = true;  // the free rule ignores oReadOnly
  ASSERT_TRUE(design->Execute());
  EXPECT_TRUE(grid->design_mode);
  design->Update();
  EXPECT_TRUE(design->Checked());
  ASSERT_TRUE(design->Execute());
  EXPECT_FALSE(grid->design_mode);
  // A read-only sheet disables the action and clears its mark.
  sheet->SetReadOnly(true);
  design->Update();
  EXPECT_FALSE(design->Enabled());
  EXPECT_FALSE(design->Checked());
}

// The action on the real grid with in-place editing: what the person sees
// in the editor and what the cell keeps after typing and Enter.
class FormulaOnRealGridTest : public EditingGridTest {
 protected:
  FormulaOnRealGridTest() : EditingGridTest(8) {}
  // The text of the open in-cell editor; empty when none is open.
  QString EditorText() {
    // A missing grid host, editor or line edit anywhere in the chain yields an empty string.
    auto* host = dynamic_cast<zqgridedit::ZQGridEditorHost*>(grid->EditorHost());
    zqeditors::TZQCellEditor* editor = host != nullptr ? host->Host().Editor() : nullptr;
    auto* line = editor != nullptr ? qobject_cast<QLineEdit*>(editor->KeyTarget()) : nullptr;
    return line != nullptr ? line->text() : QString();
  }
  int EditorCaret() {
    // Returns -1 when the focus is not a line edit, which includes when no editor is open.
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    return line != nullptr ? line->cursorPosition() : -1;
  }
  QWidget* Focus() {
    // Keys fall back to the grid when nothing holds focus.
    return QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : grid.get();
  }
};

TEST_F(FormulaOnRealGridTest, FormulaLeavesTheCurrentCellEditingAnEqualsSign) {
  // A2 and A3 hold 6 and 7. The current cell is column 1, row 2, which is B3.
  sheet.SetValue(0, 1, zqbase::Variant(int32_t{6}));  // A2
  sheet.SetValue(0, 2, zqbase::Variant(int32_t{7}));  // A3
  grid->Body()->SetCurrent({1, 2}, true, true);
  auto* insert = new TZQInsertFormula();
  insert->SetActionList(list);
  // Inserting makes the current cell a formula cell, enters edit mode and opens the editor holding
  // = with the caret after it.
  ASSERT_TRUE(insert->Execute());
  TZQCell* cell = sheet.FindCell(1, 2);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ClassType().name, std::string("TZQCFormula"));
  EXPECT_EQ(cell->Format(), "|f");
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(EditorText(), "=");
  EXPECT_EQ(EditorCaret(), 1) << "the caret stands after the =";

  // Typing goes to the focused editor and appends to the =.
  widgettest::Type(Focus(), "A2*A3");
  EXPECT_EQ(EditorText(), "=A2*A3");
  widgettest::Key(Focus(), Qt::Key_Return);
  QApplication::processEvents();
  cell = sheet.FindCell(1, 2);
  ASSERT_NE(cell, nullptr);
  auto* formula = dynamic_cast<TZQCFormula*>(cell);
  ASSERT_NE(formula, nullptr);
  // The formula is stored without its =, shown with it, and evaluates to 6 times 7, which is 42.
  EXPECT_EQ(formula->Formula(), "A2*A3");
  EXPECT_EQ(cell->AsString(), "=A2*A3");
  EXPECT_DOUBLE_EQ(cell->AsFloat(), 42.0);
}

// Records the address each input box offered.
class OfferingPrompter : public testkit::ScriptedPrompter {
 public:
  std::vector<QString> offered;
  // Checks the box's texts and records the value offered before any scripted answer replaces it,
  // then answers as the base prompter does.
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override {
    EXPECT_EQ(caption, "Insert Hyperlink");
    EXPECT_EQ(prompt, "Enter URL:");
    offered.push_back(value);
    return ScriptedPrompter::InputQuery(caption, prompt, value);
  }
};

TEST_F(SheetActionsTest, HyperlinkOffersTheLastAcceptedAddress) {
  // A known starting address, restored at the end, keeps the offered list the same whatever ran
  // before.
  LastUrl() = "http://";
  OfferingPrompter prompter;
  uikitcmds::PrompterScope scope(prompter);
  auto* link = Add<TZQInsertHyperlink>();
  grid->selected = {2, 3, 3, 4};
  prompter.input_answers.push_back("http://example.org/a");
  ASSERT_TRUE(link->Execute());
  TZQCell* cell = sheet->FindCell(2, 3);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->ClassType().name, std::string("TZQCUrl"));
  EXPECT_EQ(cell->AsString(), "http://example.org/a");

  grid->selected = {0, 0, 1, 1};
  // No answer is scripted for this second box, so it is cancelled. The address it offered is the
  // one accepted before.
  ASSERT_TRUE(link->Execute());  // unscripted: Cancel
  EXPECT_EQ(sheet->FindCell(0, 0), nullptr) << "Cancel changes nothing";
  EXPECT_EQ(LastUrl(), "http://example.org/a");
  EXPECT_EQ(prompter.offered, (std::vector<QString>{"http://", "http://example.org/a"}));
  LastUrl() = "http://";
}

}  // namespace
