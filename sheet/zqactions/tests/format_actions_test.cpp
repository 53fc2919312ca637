// The formatting actions on a real sheet through the grid's selection:
// border sides and the shared line, font styles, alignment, cell styles,
// merging, and the check marks each reads back.
#include "zqactions/format_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "action_fixture.h"
#include "zqengine/cells.h"

namespace {

using namespace zqbase;

using namespace zqengine;

using namespace zqactions;
using testkit::FakeGrid;
using testkit::GridActionFixture;

class FormatActionsTest : public GridActionFixture {
 protected:
  // Resets the shared current border line to thickness 1 before the base setup, so one test's
  // chosen line (such as the doubled line's 3) cannot leak into the next test's check marks.
  void SetUp() override {
    CurrentBorderLine() = TZQLine{1, 0};
    GridActionFixture::SetUp();
  }
  void TearDown() override {
    GridActionFixture::TearDown();
    // Restores the shared line after the base teardown, so tests in other fixtures also start from
    // thickness 1.
    CurrentBorderLine() = TZQLine{1, 0};
  }
  // The sheet keeps its default size.
  void FillSheet(TZQSheet& /*fresh*/) override {}

  // The formatting of one body cell, read through a range over it.
  TZQSectionRange At(int32_t x, int32_t y) {
    // The rectangle's end is exclusive: At(1, 1) covers {1, 1, 2, 2}, exactly one cell.
    return TZQSectionRange(sheet->Section(sClient), {x, y, x + 1, y + 1});
  }

  int32_t CellFontStyle(int32_t x, int32_t y) {
    TZQCell* cell = sheet->Section(sClient).GetCell({x, y});
    // Returns -1 for a cell that does not exist, so a missing cell can never compare equal to a
    // real style, not even to 0.
    return cell != nullptr ? cell->Font().Style() : -1;
  }

  // Updates `action` from a known wrong state and tells what it shows.
  static std::pair<bool, bool> State(uikitcmds::TCustomAction* action) {
    // Sets both flags to the opposite of the usual result, so a flag that Update leaves untouched
    // shows up as wrong. For example, {true, false} can only come back if Update itself enabled
    // the action and cleared its mark.
    action->SetEnabled(false);
    action->SetChecked(true);
    action->Update();
    return {action->Enabled(), action->Checked()};
  }
};

TEST_F(FormatActionsTest, ASideTogglesWithTheCurrentLine) {
  auto* doubled = Add<TZQBorderDouble>();
  auto* single = Add<TZQBorderSingle>();
  auto* left = Add<TZQBorderLeft>();
  grid->selected = {1, 1, 2, 2};
  // The single line is checked here only because SetUp left the shared line at thickness 1.
  EXPECT_EQ(State(single), std::make_pair(true, true)) << "thickness 1 at start";
  EXPECT_EQ(State(left), std::make_pair(true, false));
  ASSERT_TRUE(doubled->Execute());
  // Doubled sets the shared line's thickness to 3.
  EXPECT_EQ(CurrentBorderLine().thickness, 3);
  EXPECT_EQ(State(doubled), std::make_pair(true, true));
  EXPECT_EQ(State(single), std::make_pair(true, false));
  EXPECT_EQ(At(1, 1).GetLine(sLeft).thickness, 0) << "choosing a line leaves the cells alone";

  // A side is drawn with the current line, so the left side takes {3, 0} from the doubled choice.
  ASSERT_TRUE(left->Execute());
  EXPECT_EQ(At(1, 1).GetLine(sLeft), (TZQLine{3, 0}));
  EXPECT_EQ(State(left), std::make_pair(true, true));
  // A second press on a side that is already checked removes it instead of drawing it again.
  ASSERT_TRUE(left->Execute());
  EXPECT_EQ(At(1, 1).GetLine(sLeft).thickness, 0);
  EXPECT_EQ(State(left), std::make_pair(true, false));
}

TEST_F(FormatActionsTest, SideSetsLeaveOtherSidesAndClearTakesEverything) {
  grid->selected = {0, 0, 1, 1};
  // The diagonal goes first so the next step can show whether All touches it.
  ASSERT_TRUE(Add<TZQBorderDiagDown>()->Execute());
  ASSERT_TRUE(Add<TZQBorderAll>()->Execute());
  for (TZQSide side : {sLeft, sTop, sRight, sBottom}) {
    EXPECT_EQ(At(0, 0).GetLine(side).thickness, 1) << int(side);
  }
  EXPECT_EQ(At(0, 0).GetLine(sBias1).thickness, 1) << "All leaves the diagonal alone";
  // sBias2 is the other diagonal, which DiagDown never drew.
  EXPECT_EQ(At(0, 0).GetLine(sBias2).thickness, 0);
  auto* clear = Add<TZQBorderClear>();
  EXPECT_EQ(State(clear), std::make_pair(true, false)) << "side sets are never checked";
  ASSERT_TRUE(clear->Execute());
  // Clear also removes both diagonals, unlike All, which draws only the four outer sides here.
  for (TZQSide side : {sLeft, sTop, sRight, sBottom, sBias1, sBias2}) {
    EXPECT_EQ(At(0, 0).GetLine(side).thickness, 0) << int(side);
  }
}

TEST_F(FormatActionsTest, FontStylesToggleOverTheWholeSelection) {
  auto* bold = Add<TZQFontBold>();
  auto* italic = Add<TZQFontItalic>();
  // Selects row 0, columns 0 to 2.
  grid->selected = {0, 0, 3, 1};
  EXPECT_EQ(State(bold), std::make_pair(true, false));
  ASSERT_TRUE(bold->Execute());
  for (int x = 0; x < 3; ++x) EXPECT_EQ(CellFontStyle(x, 0), zqbase::fsBold) << x;
  EXPECT_EQ(State(bold), std::make_pair(true, true));
  // Italic is added first and bold is pressed again. Bold is toggled on its own, so the cells end
  // with exactly fsItalic and not with no style at all.
  ASSERT_TRUE(italic->Execute());
  ASSERT_TRUE(bold->Execute());
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(CellFontStyle(x, 0), zqbase::fsItalic) << x;
  }
  EXPECT_EQ(State(bold), std::make_pair(true, false));
}

TEST_F(FormatActionsTest, AlignmentSetsAndCellStylesToggle) {
  auto* center = Add<TZQAlignCenter>();
  auto* right = Add<TZQAlignRight>();
  auto* bottom = Add<TZQAlignBottom>();
  auto* hidden = Add<TZQStyleHidden>();
  auto* protect = Add<TZQStyleProtect>();
  grid->selected = {1, 1, 3, 3};
  ASSERT_TRUE(center->Execute());
  // Unlike the styles, alignment does not toggle, so the centre stays set after the second press.
  ASSERT_TRUE(center->Execute());  // pressing again keeps the value
  ASSERT_TRUE(bottom->Execute());
  EXPECT_EQ(At(2, 2).HorzAlign(), haCenter);
  EXPECT_EQ(At(1, 2).VertAlign(), vaBottom);
  EXPECT_EQ(State(center), std::make_pair(true, true));
  EXPECT_EQ(State(right), std::make_pair(true, false));
  EXPECT_EQ(State(bottom), std::make_pair(true, true));

  ASSERT_TRUE(hidden->Execute());
  // Styles holds exactly the hidden bit and no other.
  EXPECT_EQ(At(2, 1).Styles(), CellStyleBit(csHidden));
  EXPECT_EQ(State(hidden), std::make_pair(true, true));
  EXPECT_EQ(State(protect), std::make_pair(true, false));
  ASSERT_TRUE(protect->Execute());
  // Hidden is toggled off again while protect stays on, which leaves exactly the protect bit.
  ASSERT_TRUE(hidden->Execute());
  EXPECT_EQ(At(2, 1).Styles(), CellStyleBit(csProtect));
}

TEST_F(FormatActionsTest, MergingEnablesByTheSelectionsShape) {
  auto* merge = Add<TZQMergeCells>();
  auto* across = Add<TZQMergeAcross>();
  auto* unmerge = Add<TZQUnmergeCells>();
  struct Case {
    Rect selected;
    bool merge, across, unmerge;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, false, false, false},  // a single cell
      {{0, 0, 1, 3}, true, false, false},   // one column: nothing to merge across
      {{0, 0, 3, 2}, true, true, false},
  };
  for (const Case& c : cases) {
    grid->selected = c.selected;
    EXPECT_EQ(State(merge).first, c.merge);
    EXPECT_EQ(State(across).first, c.across);
    EXPECT_EQ(State(unmerge).first, c.unmerge);
  }
  // Runs on the last selection of the loop, {0, 0, 3, 2}. Merging across makes one union per row,
  // so two unions.
  ASSERT_TRUE(across->Execute());
  ASSERT_EQ(sheet->Section(sClient).Unions().size(), 2u);
  EXPECT_TRUE(State(unmerge).first);
  EXPECT_TRUE(State(across).first) << "merged rows can be merged across again";
  ASSERT_TRUE(unmerge->Execute());
  EXPECT_TRUE(sheet->Section(sClient).Unions().empty());
  // Merge over the same two rows gives a single union that covers the whole selection.
  ASSERT_TRUE(merge->Execute());
  ASSERT_EQ(sheet->Section(sClient).Unions().size(), 1u);
  EXPECT_EQ(sheet->Section(sClient).Unions()[0]->rect, (Rect{0, 0, 3, 2}));
  EXPECT_FALSE(State(merge).first) << "exactly one merged area is single";

  // Merging follows the limited rule; formatting the visual one.
  grid->read_only_option = true;
  grid->design_mode = true;
  // With both read_only_option and design_mode set, design mode lifts the option and the limited
  // rule still enables the action.
  EXPECT_TRUE(State(unmerge).first);
  sheet->SetReadOnly(true);
  // A read-only sheet disables the action even in design mode, and the bold action below is
  // disabled as well.
  EXPECT_FALSE(State(unmerge).first);
  EXPECT_FALSE(State(Add<TZQFontBold>()).first);
}

TEST_F(FormatActionsTest, ColoursComeFromTheLinkedButtonWhichFollowsTheBaseStyle) {
  auto* fill = Add<TZQFillColor>();
  auto* font_color = Add<TZQFontColor>();
  auto* border_color = Add<TZQBorderColor>();
  EXPECT_FALSE(State(fill).first) << "no button linked";
  // The form is the button's parent; the test deletes it itself further down to check that the
  // actions let go of it.
  auto* button = new jxctrls::TJXColorToolButton(form.get());
  // One button is linked to all three colour actions.
  for (TZQCustomColorAction* a :
       {static_cast<TZQCustomColorAction*>(fill), static_cast<TZQCustomColorAction*>(font_color),
        static_cast<TZQCustomColorAction*>(border_color)}) {
    a->SetColorButton(button);
  }
  sheet->BaseClientStyle().SetColor(0x00C0FFEE);
  // The automatic colour is cleared first, so the next check shows that Update itself wrote the
  // base style's colour.
  button->SetAutoColor(zqbase::clNone);
  EXPECT_EQ(State(fill), std::make_pair(true, false));
  EXPECT_EQ(button->AutoColor(), 0x00C0FFEE) << "the fill's automatic colour is the base style's";

  // The first cell already has the colour; the others must take it too.
  const zqbase::TColor red = 0x000000FF;
  // Cell 0 is already red, cell 1 has another colour and cell 2 keeps the default, so the range is
  // mixed.
  sheet->GetCell(0, 0)->Font().SetColor(red);
  sheet->GetCell(1, 0)->Font().SetColor(0x00123456);
  grid->selected = {0, 0, 3, 1};
  // Update runs before the colour is picked, while the selection is still mixed.
  font_color->Update();
  button->Colors().SetColor(red);
  ASSERT_TRUE(font_color->Execute());
  for (int x = 0; x < 3; ++x) {
    TZQCell* cell = sheet->Section(sClient).GetCell({x, 0});
    ASSERT_NE(cell, nullptr) << x;
    EXPECT_EQ(cell->Font().Color(), red) << x;
  }
  // Again with the range already reporting the colour.
  sheet->GetCell(2, 0)->Font().SetColor(0x00654321);
  ASSERT_TRUE(font_color->Execute());
  EXPECT_EQ(sheet->Section(sClient).GetCell({2, 0})->Font().Color(), red);

  button->Colors().SetColor(0x0000FF00);
  ASSERT_TRUE(fill->Execute());
  // Fill takes whatever colour the button holds at the moment Execute runs.
  EXPECT_EQ(At(1, 0).Color(), 0x0000FF00);
  ASSERT_TRUE(border_color->Execute());
  EXPECT_EQ(CurrentBorderLine().color, 0x0000FF00);
  EXPECT_EQ(At(1, 0).GetLine(sLeft).thickness, 0) << "the border colour touches no cell";

  delete button;
  // Deleting the button clears the link in the action, and the action is disabled again.
  EXPECT_EQ(fill->ColorButton(), nullptr);
  EXPECT_FALSE(State(fill).first);
}

TEST_F(FormatActionsTest, FontFaceTakesTheBoxsFontAndFitsTheRows) {
  auto* face = Add<TZQFontFace>();
  EXPECT_FALSE(State(face).first) << "no font box linked";
  // The box is parented to the form and deleted explicitly at the end of the test.
  auto* box = new jxctrls::TJXFontBox(form.get());
  face->SetFontBox(box);
  // Auto height makes Execute fit the selected rows to their new font.
  face->SetAutoHeight(true);
  for (int32_t y = 1; y < 4; ++y) sheet->SetText(0, y, "Text");
  // Selects columns 0 to 1 of rows 1 to 2. Row 3 also has text but lies outside the selection.
  grid->selected = {0, 1, 2, 3};
  EXPECT_TRUE(State(face).first);
  QFont big("DejaVu Serif");
  big.setPointSize(28);
  big.setItalic(true);
  // The user picks in the box: the grid has lost the focus then (and is
  // still the active grid).
  grid->clearFocus();
  QApplication::processEvents();
  box->SetSelFont(big);
  // Rows set far off their fit, so fitting shows.
  for (int32_t y = 0; y < 4; ++y) sheet->SetLineSize(y, sRows, 77);
  ASSERT_TRUE(face->Execute());
  // Checks row 2, the last row of the selection.
  for (int x = 0; x < 2; ++x) {
    TZQCell* cell = sheet->Section(sClient).GetCell({x, 2});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Font().Name(), "DejaVu Serif");
    EXPECT_EQ(cell->Font().Size(), 28);
    EXPECT_EQ(cell->Font().Style(), zqbase::fsItalic);
  }
  EXPECT_EQ(sheet->GetLineSize(1, sRows), sheet->AutoRowHeight(1)) << "the rows are fitted";
  EXPECT_EQ(sheet->GetLineSize(2, sRows), sheet->AutoRowHeight(2));
  EXPECT_NE(sheet->GetLineSize(1, sRows), 77);
  EXPECT_EQ(sheet->GetLineSize(0, sRows), 77) << "rows outside the selection stay";
  // Row 3 has text but was not selected, so it keeps its 77 like row 0.
  EXPECT_EQ(sheet->GetLineSize(3, sRows), 77);

  // While the grid has the focus the box follows the selection.
  grid->setFocus();
  QApplication::processEvents();
  box->SetSelFont(QFont("DejaVu Sans", 9));
  // With the focus on the grid, Update writes the selection's font (the serif face just applied)
  // back into the box and replaces the sans face set just before.
  face->Update();
  EXPECT_EQ(box->SelFont().family(), "DejaVu Serif");
  delete box;
  // Deleting the box clears the action's link to it.
  EXPECT_EQ(face->FontBox(), nullptr);
}

// Every side action over the eight sides of a 2 x 2 selection, read back
// through the selection: side sets draw theirs and leave the others, each
// single side draws exactly its own and shows it checked.
TEST_F(FormatActionsTest, EachSideActionDrawsExactlyItsSides) {
  // A 2 x 2 block, so both inside lines exist alongside the four outer sides and the two
  // diagonals.
  grid->selected = {1, 1, 3, 3};
  // Reads every side from sLeft through sVInside back through the selection and collects the drawn
  // ones into a bitmask. The loop counts through the enum values as ints.
  auto lines_drawn = [&] {
    TZQSectionRange selection(sheet->Section(sClient), grid->selected);
    TZQSides drawn = 0;
    for (int side = sLeft; side <= sVInside; ++side) {
      if (selection.GetLine(static_cast<TZQSide>(side)).thickness != 0) {
        drawn = static_cast<TZQSides>(drawn | SideBit(static_cast<TZQSide>(side)));
      }
    }
    return drawn;
  };
  constexpr TZQSides kOutline = SideBit(sLeft) | SideBit(sTop) | SideBit(sRight) | SideBit(sBottom);
  constexpr TZQSides kInside = SideBit(sHInside) | SideBit(sVInside);
  struct Case {
    const char* name;
    std::unique_ptr<TZQFormatAction> action;
    TZQSides drawn;
  };
  // The cases own their actions through unique_ptr instead of taking them from Add, and
  // SetActionList attaches each one to the list below.
  Case cases[] = {
      {"all", std::make_unique<TZQBorderAll>(), kOutline | kInside},
      {"outline", std::make_unique<TZQBorderOutline>(), kOutline},
      {"inside", std::make_unique<TZQBorderInside>(), kInside},
      {"left", std::make_unique<TZQBorderLeft>(), SideBit(sLeft)},
      {"top", std::make_unique<TZQBorderTop>(), SideBit(sTop)},
      {"right", std::make_unique<TZQBorderRight>(), SideBit(sRight)},
      {"bottom", std::make_unique<TZQBorderBottom>(), SideBit(sBottom)},
      {"diagonal down", std::make_unique<TZQBorderDiagDown>(), SideBit(sBias1)},
      {"diagonal up", std::make_unique<TZQBorderDiagUp>(), SideBit(sBias2)},
      {"inside horizontal", std::make_unique<TZQBorderInsideHorz>(), SideBit(sHInside)},
      {"inside vertical", std::make_unique<TZQBorderInsideVert>(), SideBit(sVInside)},
  };
  auto* clear = Add<TZQBorderClear>();
  for (Case& c : cases) {
    c.action->SetActionList(list);
    // After a press, the check mark is expected only for actions derived from
    // TZQCustomBorderAction; the others come back unchecked.
    const bool single = dynamic_cast<TZQCustomBorderAction*>(c.action.get()) != nullptr;
    // The previous case ended with Clear, so every case starts from an empty selection and the
    // action starts unchecked.
    EXPECT_EQ(State(c.action.get()), std::make_pair(true, false)) << c.name;
    ASSERT_TRUE(c.action->Execute()) << c.name;
    EXPECT_EQ(lines_drawn(), c.drawn) << c.name;
    EXPECT_EQ(State(c.action.get()), std::make_pair(true, single)) << c.name;
    ASSERT_TRUE(clear->Execute());
    EXPECT_EQ(lines_drawn(), 0) << c.name;
  }
}

// A selection takes its first cell's font when it is made: the mark and
// the press follow that cell.
TEST_F(FormatActionsTest, APartlyBoldSelectionFollowsWhatTheRangeReports) {
  auto* bold = Add<TZQFontBold>();
  for (const int first_bold : {1, 0}) {
    for (int x = 0; x < 3; ++x) {
      // first_bold 1 makes only cell 0 bold; first_bold 0 makes cell 0 plain and cells 1 and 2
      // bold. In both passes the first cell differs from the rest.
      const bool on = (x == 0) == (first_bold == 1);  // first cell differs from the rest
      sheet->GetCell(x, 0)->Font().SetStyle(on ? zqbase::fsBold : 0);
    }
    // SelectCells makes the selection anew, so it reads the first cell's font at this point;
    // assigning to selected would not do that.
    grid->SelectCells({0, 0, 3, 1});
    EXPECT_EQ(State(bold).second, first_bold == 1);
    ASSERT_TRUE(bold->Execute());
    for (int x = 0; x < 3; ++x) {
      // The press flips everything to the opposite of the first cell: all cells plain when cell 0
      // was bold, all bold when it was plain.
      EXPECT_EQ(CellFontStyle(x, 0), first_bold == 1 ? 0 : zqbase::fsBold) << first_bold << x;
    }
  }
}

// The automatic entry of a colour button offers the base style's colour of
// the sector the selection lies in; the border button's stays black.
TEST_F(FormatActionsTest, TheAutomaticColourIsTheSectorsBaseStyle) {
  // One title row gives the column titles a row to select.
  sheet->SetTitleRows(1);
  auto* fill = Add<TZQFillColor>();
  auto* font_color = Add<TZQFontColor>();
  auto* border_color = Add<TZQBorderColor>();
  jxctrls::TJXColorToolButton fill_button, font_button, border_button;
  fill->SetColorButton(&fill_button);
  font_color->SetColorButton(&font_button);
  border_color->SetColorButton(&border_button);
  // Each sector and property gets its own colour, so a value taken from the wrong base style shows
  // up at once.
  sheet->BaseClientStyle().SetColor(0x00111111);
  sheet->BaseClientStyle().Font().SetColor(0x00222222);
  sheet->BaseTitleStyle().SetColor(0x00333333);
  sheet->BaseTitleStyle().Font().SetColor(0x00444444);

  struct Case {
    const char* where;
    TZQSector kind;
    zqbase::TColor fill, font;
  };
  for (const Case& c : {Case{"body", sClient, 0x00111111, 0x00222222},
                        Case{"titles", sCols, 0x00333333, 0x00444444}}) {
    // The grid's sector decides which section the selection, and so the automatic colour, comes
    // from.
    grid->sector = c.kind;
    grid->selected = {0, 0, 2, 1};
    // With index -1, the checks below show that Execute applies the same colour the automatic
    // entry offers.
    fill_button.Colors().SetIndex(-1);
    font_button.Colors().SetIndex(-1);
    EXPECT_TRUE(State(fill).first) << c.where;
    EXPECT_TRUE(State(font_color).first) << c.where;
    EXPECT_EQ(fill_button.AutoColor(), c.fill) << c.where;
    EXPECT_EQ(font_button.AutoColor(), c.font) << c.where;
    ASSERT_TRUE(fill->Execute());
    ASSERT_TRUE(font_color->Execute());
    EXPECT_EQ(TZQSectionRange(sheet->Section(c.kind), {1, 0, 2, 1}).Color(), c.fill) << c.where;
    TZQCell* cell = sheet->Section(c.kind).GetCell({1, 0});
    ASSERT_NE(cell, nullptr) << c.where;
    EXPECT_EQ(cell->Font().Color(), c.font) << c.where;
  }

  CurrentBorderLine().color = 0x00ABCDEF;
  border_button.Colors().SetIndex(-1);
  EXPECT_TRUE(State(border_color).first);
  // The border button's automatic colour is black whatever the current line's colour is.
  EXPECT_EQ(border_button.AutoColor(), zqbase::clBlack);
  ASSERT_TRUE(border_color->Execute());
  // Executing replaces the earlier line colour with black.
  EXPECT_EQ(CurrentBorderLine().color, zqbase::clBlack);
}

// One line for every form: a thickness chosen on one form draws on another.
TEST_F(FormatActionsTest, TheCurrentLineIsSharedByEveryForm) {
  QWidget other_form;
  // The other form has its own action list, so the medium action shares nothing with this fixture
  // except the current line.
  auto* other_list = new uikitcmds::TActionList(&other_form);
  auto* medium = new TZQBorderMedium();
  medium->SetActionList(other_list);
  // Medium sets the shared line's thickness to 2, as the drawn top side below shows.
  ASSERT_TRUE(medium->Execute());
  auto* top = Add<TZQBorderTop>();
  auto* single = Add<TZQBorderSingle>();
  grid->selected = {2, 2, 3, 3};
  // Single is unchecked because the shared thickness is now 2, not 1.
  EXPECT_EQ(State(single).second, false);
  ASSERT_TRUE(top->Execute());
  EXPECT_EQ(At(2, 2).GetLine(sTop).thickness, 2);
}

// Black and the system colours have no plain neighbour below them: the
// font colour still reaches every selected cell, and only that colour.
TEST_F(FormatActionsTest, FontColourReachesEveryCellForBlackAndSystemColours) {
  auto* font_color = Add<TZQFontColor>();
  jxctrls::TJXColorToolButton button;
  font_color->SetColorButton(&button);
  // clBlack and clWindowText both run through the same steps.
  for (const zqbase::TColor colour : {zqbase::clBlack, zqbase::clWindowText}) {
    sheet->GetCell(0, 0)->Font().SetColor(colour);
    sheet->GetCell(1, 0)->Font().SetColor(0x00123456);
    // Cell 1 differs in colour and size, so the size check below shows that only the colour was
    // written.
    sheet->GetCell(1, 0)->Font().SetSize(20);
    grid->SelectCells({0, 0, 2, 1});
    // The base style's font colour is what the automatic entry offers, as the assert after Execute
    // confirms.
    sheet->BaseClientStyle().Font().SetColor(colour);  // the automatic entry offers it
    button.Colors().SetIndex(-1);
    ASSERT_TRUE(font_color->Execute());
    ASSERT_EQ(button.AutoColor(), colour);
    for (int x = 0; x < 2; ++x) {
      EXPECT_EQ(sheet->Section(sClient).GetCell({x, 0})->Font().Color(), colour) << colour << x;
    }
    EXPECT_EQ(sheet->Section(sClient).GetCell({1, 0})->Font().Size(), 20) << "only the colour";
  }
}

}  // namespace
