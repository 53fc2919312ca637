// Sectors: coordinates and names, property words in the attribute tables,
// line runs, cells and their classes, hints, styles, shifting and limits,
// and the sector block of the sheet file with corrupt input refused.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/gbk.h"
#include "zqbase/stream.h"
#include "zqengine/errors.h"
#include "zqengine/helpers.h"
#include "zqengine/sheet.h"

using zqbase::Point;
using zqbase::Rect;

namespace zqengine {
namespace {

using testing_support::FromHex;
using testing_support::Hex;

// Counts the three notices the sheet sends to its users. Tests compare these counts before and
// after an action to see that a repaint, an attribute change or a cell removal was reported.
struct Recorder : IZQSheetUser {
  int repaints = 0;
  int attr_changes = 0;
  int removed = 0;
  void InvalidateCells(TZQSector, const Rect&, TZQInvalidate) override { ++repaints; }
  void AreaChanged(TZQSector, const Rect*) override { ++attr_changes; }
  void CellRemoved(TZQCell&) override { ++removed; }
};

class SectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager is reset and the cell classes registered again before each test. CellWithClass
    // and the class ids in saved blocks depend on these registrations, and the reset keeps one
    // test's registrations out of the next.
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    // This gives a 10 x 10 body with 2 title rows and 1 title column. The bound and name checks
    // below depend on these sizes.
    sheet_ = std::make_unique<TZQSheet>();
    sheet_->SetColCount(10);
    sheet_->SetRowCount(10);
    sheet_->SetTitleRows(2);
    sheet_->SetTitleCols(1);
    // recorder_ is declared before sheet_, so it outlives the sheet that holds a pointer to it.
    sheet_->AddUser(&recorder_);
  }
  void TearDown() override {
    // The sheet is destroyed first, while its cell classes are still registered with the manager.
    sheet_.reset();
    ResetManagerForTesting();
  }
  TZQSection& Client() { return sheet_->Section(sClient); }
  template <typename Cell>
  Cell& CellAt(Point p) {
    // CellWithClass returns the base cell type. The cast relies on the cell at p being of class
    // Cell once the call returns.
    return *static_cast<Cell*>(Client().CellWithClass(p, &Cell::StaticClass()));
  }
  std::string Saved(TZQSection& section) {
    // Writes only this section's block into a memory stream, so a test can compare its bytes or
    // read them into another sheet.
    zqbase::MemoryStream stream;
    section.WriteSection(stream);
    return stream.Bytes();
  }

  Recorder recorder_;
  std::unique_ptr<TZQSheet> sheet_;
};

TEST_F(SectorTest, BoundsAndNamesUseSheetCoordinates) {
  TZQSection& cols = sheet_->Section(sCols);
  // Sector bounds are local to the sector. The column titles are 10 columns wide and as tall as
  // the 2 title rows.
  EXPECT_EQ(cols.SectorBounds(), (Rect{0, 0, 10, 2}));
  EXPECT_EQ(sheet_->Section(sRows).SectorBounds(), (Rect{0, 0, 1, 10}));
  EXPECT_EQ(sheet_->Section(sTitle).SectorBounds(), (Rect{0, 0, 1, 2}));
  // Local row 0 of the column titles is sheet row -2, because there are two title rows above the
  // body. So the local rect {3,0,4,1} is named [3, -2].
  EXPECT_EQ(NamePath(cols, {3, 0, 4, 1}), "Cell [3, -2]");
  // In the corner sector, local column 0 is sheet column -1 and local rows 0..1 are sheet rows
  // -2..-1.
  EXPECT_EQ(NamePath(sheet_->Section(sTitle), {0, 0, 1, 2}), "Cells [-1, -2 : -1, -1]");
  Client().AddUnion({1, 1, 3, 3});
  // A rect that matches a merged area is named by its anchor cell alone.
  EXPECT_EQ(NamePath(Client(), {1, 1, 3, 3}), "Cell [1, 1]");
  EXPECT_EQ(CellAt<TZQCString>({2, 2}).GetNamePath(), "Cell [1, 1]");
  Rect r{8, 8, 12, 12};
  // The rect is trimmed to the 10 x 10 body. The call returns true because part of the rect is
  // still inside.
  EXPECT_TRUE(Client().ClipToSector(r));
  EXPECT_EQ(r, (Rect{8, 8, 10, 10}));
}

TEST_F(SectorTest, ColourWritesKeepBlackAndDropNone) {
  sheet_->BaseClientStyle().SetColor(0x00FF00);
  auto& cell = CellAt<TZQCString>({2, 3});
  // Setting no colour stores nothing, as the next line checks, so the cell shows the base style's
  // green.
  cell.SetColor(zqbase::clNone);
  EXPECT_TRUE(Client().Attr(4).IsEmpty());
  EXPECT_EQ(cell.Color(), 0x00FF00);
  cell.SetColor(zqbase::clBlack);
  EXPECT_EQ(cell.Color(), zqbase::clBlack);  // black stays black
  // GetAttr takes the table, then the column and the row. Only the cell's own position holds
  // black; its neighbour at column 3 still reads the default.
  EXPECT_EQ(Client().GetAttr(4, 2, 3), zqbase::clBlack);
  EXPECT_EQ(Client().GetAttr(4, 3, 3), 0x00FF00);
}

TEST_F(SectorTest, LineRunsReportNonUniformSides) {
  const int32_t line = PackLine({1, zqbase::clBlack});
  // A rect runs from its left and top up to, but not including, its right and bottom. So this
  // writes the left line of column 2 in row 4 only.
  Client().WriteProp({2, 4, 3, 5}, sLeft, line);  // the middle row only
  bool uniform = true;
  // The read stops at the first difference with the word of the top row.
  EXPECT_EQ(Client().ReadProp({2, 3, 5, 6}, sLeft, uniform), 0);
  EXPECT_FALSE(uniform);
  // The cell is made to cover columns 2..4 and rows 3..5. Its Sides show that the left side is not
  // uniform.
  TZQCString& corner = static_cast<TZQCString&>(*Client().GetOrCreateCell({2, 3}));
  corner.SetRect({2, 3, 5, 6});
  EXPECT_EQ(corner.Sides() & SideBit(sLeft), 0);
  // After the whole left edge is written, the read over rows 3..5 finds the same word in every
  // row.
  Client().WriteProp({2, 3, 5, 6}, sLeft, line);
  EXPECT_EQ(Client().ReadProp({2, 3, 5, 6}, sLeft, uniform), line);
  EXPECT_TRUE(uniform);
  // Inside lines over several outer positions: the larger word, not uniform.
  const int32_t thick = PackLine({3, zqbase::clBlack});
  Client().WriteProp({0, 0, 3, 3}, sHInside, line);
  Client().WriteProp({0, 2, 3, 3}, sTop, thick);
  // Over rows 0..2, the inside horizontal lines sit between rows 0/1 and 1/2. The thick top of row
  // 2 replaces the second of them.
  EXPECT_EQ(Client().ReadProp({0, 0, 3, 3}, sHInside, uniform), thick);
  EXPECT_FALSE(uniform);
  // A single row has no inside horizontal line, so the span is empty. It reads 0 and counts as
  // uniform.
  EXPECT_EQ(Client().ReadProp({0, 0, 3, 1}, sHInside, uniform), 0);  // empty span
  EXPECT_TRUE(uniform);
  // A zero line over empty positions creates no row list.
  Client().WriteProp({7, 7, 8, 8}, sRight, 0);
  EXPECT_EQ(Client().Attr(0).List(8), nullptr);
}

TEST_F(SectorTest, AttributeTablesUseTheBaseStyleAsDefault) {
  sheet_->BaseClientStyle().SetFrame(frDeepUp);
  EXPECT_EQ(Client().GetAttr(5, 4, 4), frDeepUp);
  // SetAttr is compared with the base style's frame, which is the table's default.
  Client().SetAttr(5, {4, 4, 5, 5}, frDeepUp);  // equal to the default: nothing stored
  EXPECT_TRUE(Client().Attr(5).IsEmpty());
  Client().SetAttr(5, {4, 4, 6, 5}, frFlatDown);
  EXPECT_EQ(Client().GetAttr(5, 5, 4), frFlatDown);
  EXPECT_EQ(Client().GetAttr(5, 6, 4), frDeepUp);
  // Changing the default changes every position that holds no entry. The stored frFlatDown at
  // column 5 keeps its value.
  Client().SetAttrDefault(5, frBevelUp);
  EXPECT_EQ(Client().GetAttr(5, 6, 4), frBevelUp);
  EXPECT_EQ(Client().GetAttr(5, 5, 4), frFlatDown);
  EXPECT_GT(recorder_.attr_changes, 0);
  // Either a modified flag or a repaint is accepted as proof that the change was published.
  EXPECT_TRUE(sheet_->Modified() || recorder_.repaints > 0);
}

TEST_F(SectorTest, CellsInMergedAreasLiveAtTheAnchor) {
  Client().AddUnion({1, 1, 3, 3});
  // Asking for a cell at any position inside the area gives the cell at its top-left corner,
  // column 1 and row 1.
  auto& cell = CellAt<TZQCInteger>({2, 2});
  EXPECT_EQ(cell.Col(), 1);
  EXPECT_EQ(cell.Row()->Index(), 1);
  EXPECT_TRUE(cell.HasState(TZQPersistent::kAnchor));
  EXPECT_EQ(cell.GetRect(), (Rect{1, 1, 3, 3}));
  // Every position covered by the area resolves to the anchor.
  EXPECT_EQ(Client().GetCell({1, 2}), &cell);
  // A colour written through the anchor covers the whole area.
  cell.SetColor(0x123456);
  EXPECT_EQ(Client().GetAttr(4, 2, 2), 0x123456);
  // Shrinking the anchor to a single position dissolves the area and clears the anchor state.
  cell.SetRect({0, 0, 1, 1});
  EXPECT_TRUE(Client().Unions().empty());
  EXPECT_FALSE(cell.HasState(TZQPersistent::kAnchor));
}

TEST_F(SectorTest, ReplacingTheClassKeepsFontLayoutAndValue) {
  auto& number = CellAt<TZQCInteger>({0, 0});
  number.SetAsInteger(42);
  number.SetHorzAlign(haCenter);
  number.Font().SetName("Courier");
  // Marking the cell as being edited makes its replacement report CellRemoved. That is the single
  // removal the recorder counts.
  number.SetState(TZQPersistent::kEditing, true);  // its editor hears that it goes
  auto& text = CellAt<TZQCString>({0, 0});
  EXPECT_EQ(text.AsString(), "42");
  EXPECT_EQ(text.HorzAlign(), haCenter);
  EXPECT_EQ(text.Font().Name(), "Courier");
  EXPECT_EQ(recorder_.removed, 1);
  // A value the new class cannot take is lost, not raised.
  text.SetAsString("abc");
  auto& integer = CellAt<TZQCInteger>({0, 0});
  // The text "abc" has no integer value, so the new cell holds 0 and no exception is raised.
  EXPECT_EQ(integer.AsInteger(), 0);
  // An empty position reports TZQCString as the class a new cell there would get.
  EXPECT_EQ(Client().CellClassAt({5, 5}), &TZQCString::StaticClass());
  // Assigning null deletes the cell at that position.
  Client().AssignCell({0, 0}, nullptr);
  EXPECT_EQ(Client().GetCell({0, 0}), nullptr);
}

TEST_F(SectorTest, HintsAndStyleClearing) {
  auto& cell = CellAt<TZQCString>({1, 1});
  // An empty hint is not owned, so the cell keeps no hint of its own.
  cell.SetHint("");
  EXPECT_FALSE(cell.Owns(prHint));
  cell.SetHint("tip");
  EXPECT_EQ(cell.GetHint(), "tip");
  EXPECT_EQ(Client().CellHint({1, 1}), "tip");

  // The styler is local to the test, and the sheet keeps a pointer to it for the rest of the test.
  TZQStyler styler;
  sheet_->SetStyler(&styler);
  TZQStyle& style = *styler.AddStyle("right");
  style.SetHorzAlign(haRight);
  cell.SetAsString("kept");
  cell.SetBasedOn(&style);
  EXPECT_EQ(cell.HorzAlign(), haRight);
  cell.Font().SetName("Courier");
  // Clearing the style resets the cell's formatting, value and hint stay.
  cell.SetBasedOn(nullptr);
  EXPECT_EQ(cell.HorzAlign(), haLeft);
  EXPECT_NE(cell.Font().Name(), "Courier");
  EXPECT_EQ(cell.AsString(), "kept");
  EXPECT_EQ(cell.GetHint(), "tip");
  // Dropping every named style keeps what the cell owns.
  cell.SetBasedOn(&style);
  cell.Font().SetName("Courier");
  // DropStyle(nullptr) unlinks every named style. Unlike SetBasedOn(nullptr), it leaves the cell's
  // own font in place.
  Client().DropStyle(nullptr);
  EXPECT_EQ(cell.GetBasedOn(), nullptr);
  EXPECT_EQ(cell.HorzAlign(), haLeft);
  EXPECT_EQ(cell.Font().Name(), "Courier");
  cell.SetHint("");
  EXPECT_FALSE(cell.Owns(prHint));
  EXPECT_TRUE(Client().Hints().empty());

  // A hint that lives outside the sheet comes from the handler.
  Client().SetAttr(6, {5, 5, 6, 6}, CellStyleBit(csExtHint));
  // For csExtHint positions, CellHint asks this handler and ignores any stored hint. Here the
  // handler builds its text from the column.
  sheet_->on_get_cell_hint = [](TZQSheet&, Point p, std::string& text) {
    text = "outside " + std::to_string(p.x);
  };
  EXPECT_EQ(Client().CellHint({5, 5}), "outside 5");
}

TEST_F(SectorTest, CellChangedHandlerDoesNotReenterAndClearsItsFlag) {
  // Only positions with csNotify call on_cell_changed, here columns 0..1 and rows 0..1.
  Client().SetAttr(6, {0, 0, 2, 2}, CellStyleBit(csNotify));
  int calls = 0;
  Point seen{};
  // The handler changes the same cell again and then throws. The count of 1 shows that the nested
  // change does not call it again. The false flag afterwards shows that the flag is cleared when
  // the handler throws.
  sheet_->on_cell_changed = [&](TZQSheet& sheet, Point p) {
    ++calls;
    seen = p;
    sheet.Section(sClient).GetCell({0, 0})->SetAsString("inner");
    throw std::runtime_error("handler failed");
  };
  auto& cell = CellAt<TZQCString>({0, 0});
  EXPECT_THROW(cell.SetAsString("x"), std::runtime_error);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (Point{0, 0}));
  EXPECT_FALSE(sheet_->in_cell_changed);
  // (5, 5) lies outside the csNotify rect, so the handler count stays at 1.
  CellAt<TZQCString>({5, 5}).SetAsString("quiet");  // not csNotify
  EXPECT_EQ(calls, 1);
}

TEST_F(SectorTest, InsertingAndDeletingLinesShiftsCellsTablesAndAreas) {
  const int32_t line = PackLine({1, zqbase::clBlack});
  CellAt<TZQCString>({1, 3}).SetAsString("r3");
  // The editing state makes the later deletion of this cell reach recorder_.removed.
  CellAt<TZQCString>({1, 3}).SetState(TZQPersistent::kEditing, true);
  Client().WriteProp({1, 3, 2, 4}, sLeft, line);
  Client().SetAttr(5, {1, 3, 2, 4}, frFlatUp);
  Client().AddUnion({0, 5, 2, 7});
  // Axis 1 is rows. One row is inserted at row 2, so row 3 moves to row 4, together with its cell,
  // its line, its frame and the merged area at rows 5..6.
  Client().ShiftLines(1, 2, 1);  // insert a row above
  EXPECT_EQ(Client().GetCell({1, 4})->AsString(), "r3");
  EXPECT_EQ(Client().GetCell({1, 4})->Row()->Index(), 4);
  bool uniform = true;
  EXPECT_EQ(Client().ReadProp({1, 4, 2, 5}, sLeft, uniform), line);
  EXPECT_EQ(Client().ReadProp({1, 3, 2, 4}, sLeft, uniform), 0);
  EXPECT_EQ(Client().GetAttr(5, 1, 4), frFlatUp);
  EXPECT_EQ(Client().Unions()[0]->rect, (Rect{0, 6, 2, 8}));

  // Axis 0 is columns. One column is inserted at column 0, so everything moves one column right.
  Client().ShiftLines(0, 0, 1);  // insert a column at the left
  EXPECT_EQ(Client().GetCell({2, 4})->Col(), 2);
  EXPECT_EQ(Client().ReadProp({2, 4, 3, 5}, sLeft, uniform), line);
  EXPECT_EQ(Client().Unions()[0]->rect, (Rect{1, 6, 3, 8}));

  // Deleting rows 6 and 7 removes the whole area, which sat exactly on those rows, so no area is
  // left.
  Client().ShiftLines(1, 6, -2);  // delete the area's rows
  EXPECT_TRUE(Client().Unions().empty());
  // Deleting row 4 deletes the cell that was marked as editing. That deletion is the one removal
  // counted.
  Client().ShiftLines(1, 4, -1);
  EXPECT_EQ(Client().GetCell({2, 4}), nullptr);
  EXPECT_EQ(recorder_.removed, 1);
}

// Rows learn of shifts when asked, not when they move: whichever rows are
// asked in between, and however many shifts there were, each row reports
// the position where its sector holds it.
TEST_F(SectorTest, RowsReportTheirPositionThroughManyShifts) {
  // The vector mirrors the sheet row by row. Every second row, from 0 to 198, holds a cell, and a
  // null entry means the row should be empty.
  std::vector<TZQCell*> expected(200, nullptr);
  for (int32_t y = 0; y < 200; y += 2) expected[y] = &CellAt<TZQCString>({0, y});
  // Each check asks a row for its index and its rect. The rows that are checked catch up on
  // whatever shifts they have missed.
  auto check_row = [&](size_t y) {
    if (expected[y] == nullptr) return;
    const auto row = static_cast<int32_t>(y);
    EXPECT_EQ(expected[y]->Row()->Index(), row);
    EXPECT_EQ(expected[y]->GetRect(), (Rect{0, row, 1, row + 1}));
  };
  for (int step = 0; step < 180; ++step) {
    // Taking the position modulo size - 8 keeps room below it. A deletion of up to 7 rows then
    // stays inside the vector. For example, step 2 of a 203-row vector gives 74 % 195 = 74 and
    // deletes rows 74..76.
    const auto at = static_cast<int32_t>((step * 37) % (expected.size() - 8));
    // Two steps in three insert 1..5 rows (step % 5 + 1). The third deletes 1..7 rows (step % 7 +
    // 1). Step 0 therefore inserts one row and step 2 deletes three.
    const int32_t count = step % 3 == 2 ? -(step % 7 + 1) : step % 5 + 1;
    Client().ShiftLines(1, at, count);
    if (count > 0) {
      expected.insert(expected.begin() + at, count, nullptr);
    } else {
      expected.erase(expected.begin() + at, expected.begin() + at - count);
    }
    // A few rows are asked after each shift, so rows catch up by different
    // numbers of shifts.
    for (size_t y = step % 7; y < expected.size(); y += 7) check_row(y);
  }
  // The final pass checks every row, so cells that no check asked about during the loop are
  // compared too.
  for (size_t y = 0; y < expected.size(); ++y) {
    ASSERT_EQ(Client().GetCell({0, static_cast<int32_t>(y)}), expected[y]) << "row " << y;
    check_row(y);
  }
}

// A load makes its cells and rows in the blocks of the ones it clears: each
// cell read holds what was saved, whichever thread made the ones it replaces
// and whatever their classes and sizes were.
TEST_F(SectorTest, ALoadIntoASheetWithCellsReadsEveryCellWhole) {
  // numbers_first swaps the columns, so the target holds formulas where the saved sheet holds
  // text, and the reverse. Column 2 gets text on every third row.
  auto fill = [](TZQSheet& sheet, const std::string& tag, bool numbers_first) {
    sheet.SetColCount(3);
    sheet.SetRowCount(60);
    for (int32_t y = 0; y < 60; ++y) {
      sheet.SetText(numbers_first ? 1 : 0, y, tag + std::to_string(y));
      // The number cells are formulas. Their AsFloat value is what the load must give back.
      auto* number = sheet.Section(sClient).CellWithClass({numbers_first ? 0 : 1, y},
                                                          &TZQCFormula::StaticClass());
      number->SetAsFloat(y + 0.5);
      if (y % 3 == 0) sheet.SetText(2, y, tag);
    }
  };
  TZQSheet saved;
  fill(saved, "saved ", false);
  zqbase::MemoryStream bytes;
  saved.SaveToStream(bytes);

  auto target = std::make_unique<TZQSheet>();
  // The target's cells are made on another thread and joined before any load. The first load
  // replaces cells of other classes with longer texts. The second load replaces the cells that the
  // first load made.
  std::thread([&] { fill(*target, "a longer text that is not kept inline ", true); }).join();
  for (int load = 0; load < 2; ++load) {
    bytes.SetPosition(0);
    target->LoadFromStream(bytes);
    for (int32_t y = 0; y < 60; ++y) {
      EXPECT_EQ(target->FindCell(0, y)->AsString(), "saved " + std::to_string(y));
      EXPECT_EQ(target->FindCell(1, y)->AsFloat(), y + 0.5);
      if (y % 3 == 0) {
        EXPECT_EQ(target->FindCell(2, y)->AsString(), "saved ");
      } else {
        // Rows where the target had text in column 2 but the saved sheet had none must end empty
        // after each load.
        EXPECT_EQ(target->FindCell(2, y), nullptr);
      }
    }
  }
  target.reset();
}

TEST_F(SectorTest, ReducingTheColumnCountCutsCellsAndAreas) {
  // Cells in columns 3..7 of row 1. Cutting the count to 5 must keep columns 3 and 4 and drop the
  // rest.
  for (int x = 3; x < 8; ++x) CellAt<TZQCString>({x, 1}).SetAsString("c");
  Client().AddUnion({3, 3, 8, 5});
  Client().AddUnion({6, 6, 8, 8});
  // The area over columns 3..7 is clipped to columns 3..4. The area over columns 6..7 lies wholly
  // past the cut and goes away.
  sheet_->SetColCount(5);
  EXPECT_NE(Client().GetCell({4, 1}), nullptr);
  EXPECT_EQ(Client().GetCell({5, 1}), nullptr);
  EXPECT_EQ(Client().GetCell({7, 1}), nullptr);
  ASSERT_EQ(Client().Unions().size(), 1u);
  EXPECT_EQ(Client().Unions()[0]->rect, (Rect{3, 3, 5, 5}));
  // Two rows leave rows 0..1. The cell in row 1 survives, and the clipped area on rows 3..4 is
  // removed.
  sheet_->SetRowCount(2);
  EXPECT_EQ(Client().Row(1)->Cell(4)->AsString(), "c");
  EXPECT_TRUE(Client().Unions().empty());
}

TEST_F(SectorTest, MissingStyleIndexLeavesTheCellWithoutStyle) {
  TZQStyler styler;
  sheet_->SetStyler(&styler);
  TZQStyle& style = *styler.AddStyle("only");
  auto& good = CellAt<TZQCString>({0, 0});
  auto& bad = CellAt<TZQCString>({1, 0});
  // The prBasedOn bit is set by hand so that each cell looks loaded and is waiting for its pending
  // style index to be resolved.
  for (auto* cell : {&good, &bad}) cell->SetProps(cell->Props() | PropBit(prBasedOn));
  good.SetPendingStyleIndex(0);
  // The styler has one style, at index 0. Index 7 finds nothing, so the cell loses its style and
  // its prBasedOn bit.
  bad.SetPendingStyleIndex(7);
  Client().ResolveStyles(&styler);
  EXPECT_EQ(good.GetBasedOn(), &style);
  EXPECT_EQ(bad.GetBasedOn(), nullptr);
  EXPECT_FALSE(bad.Owns(prBasedOn));
  Client().ResolveStyles(&styler);  // a second run changes nothing
  EXPECT_EQ(good.GetBasedOn(), &style);
  // Resolving against no styler unlinks the style that was resolved before.
  Client().ResolveStyles(nullptr);
  EXPECT_EQ(good.GetBasedOn(), nullptr);
}

TEST_F(SectorTest, HintsAndStylesTravelInTheCellRecord) {
  TZQStyler styler;
  sheet_->SetStyler(&styler);
  TZQStyle& style = *styler.AddStyle("a");
  auto& cell = CellAt<TZQCString>({1, 2});
  cell.SetHint("note");
  cell.SetBasedOn(&style);
  const std::string saved = Saved(Client());

  TZQSheet other;
  other.SetColCount(10);
  other.SetRowCount(10);
  zqbase::MemoryStream in(saved);
  other.Section(sClient).ReadSection(in);
  TZQCell* copy = other.Section(sClient).GetCell({1, 2});
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetHint(), "note");
  EXPECT_EQ(copy->GetBasedOn(), nullptr);  // until resolved
  // The record carries the style's index in the styler, here 0, and no pointer.
  EXPECT_EQ(copy->PendingStyleIndex(), 0);
  // The loading sheet has no such style: the cell ends without one.
  other.Section(sClient).ResolveStyles(other.Styler());
  EXPECT_EQ(copy->GetBasedOn(), nullptr);
  EXPECT_FALSE(copy->Owns(prBasedOn));
  EXPECT_EQ(copy->GetHint(), "note");
}

// A damaged block may name one place twice: the cell holds what its last
// record says, nothing of the earlier one (which its props would not claim,
// so a save would drop it).
TEST_F(SectorTest, APlaceReadTwiceHoldsItsLastRecordAlone) {
  // Saves a block of one TZQCDouble cell at (1, 1) and cuts out its record. The first 16 bytes are
  // four 4-byte words, and the last 8 bytes are dropped.
  auto record_of = [this](const std::function<void(TZQCell&)>& make) {
    TZQSheet other;
    TZQSection& section = other.Section(sClient);
    make(*section.CellWithClass({1, 1}, &TZQCDouble::StaticClass()));
    const std::string block = Saved(section);
    // flags, row 1, column 1, the class id; the record up to the row's end.
    return block.substr(16, block.size() - 16 - 8);
  };
  const std::string formatted = record_of([](TZQCell& cell) {
    cell.SetFormat("0.00");
    cell.SetAsFloat(2.5);
    cell.Font().SetSize(20);
  });
  const std::string plain = record_of([](TZQCell& cell) { cell.SetAsFloat(7); });
  zqbase::MemoryStream block;
  // The block is built by hand: flags 2, row 1, then the same column 1 twice with each record. The
  // two -1 words take the place of the 8 bytes that record_of cut off.
  block.WriteI32(2);
  block.WriteI32(1);
  for (const std::string* record : {&formatted, &plain}) {
    block.WriteI32(1);
    block.WriteI32(TZQManager::ClassId(&TZQCDouble::StaticClass()));
    block.WriteBytes(*record);
  }
  block.WriteI32(-1);
  block.WriteI32(-1);
  block.SetPosition(0);
  Client().ReadSection(block);
  const TZQCell* cell = Client().GetCell({1, 1});
  ASSERT_NE(cell, nullptr);
  // The second, plain record wins. Nothing of the first one's format, control or font survives.
  EXPECT_EQ(cell->AsFloat(), 7);
  EXPECT_EQ(cell->Format(), "");
  EXPECT_FALSE(cell->Owns(prControl));
  EXPECT_FALSE(cell->HasFont());
}

TEST_F(SectorTest, EmptySectorWritesFourZeroBytes) { EXPECT_EQ(Hex(Saved(Client())), "00000000"); }

TEST_F(SectorTest, SectorBlockRoundTrips) {
  CellAt<TZQCInteger>({2, 1}).SetAsInteger(7);
  CellAt<TZQCString>({4, 1}).SetAsString("four");
  CellAt<TZQCString>({0, 3});
  Client().GetCell({0, 3})->SetAsString("x");
  Client().AddUnion({5, 5, 7, 6});
  Client().WriteProp({1, 1, 2, 2}, sTop, PackLine({2, 0x0000FF}));
  Client().SetAttr(7, {2, 2, 3, 3}, 5);
  const std::string saved = Saved(Client());
  EXPECT_EQ(Hex(saved.substr(0, 4)), "0b020000");  // areas, cells, tables 1 and 7

  TZQSheet other;
  other.SetColCount(10);
  other.SetRowCount(10);
  zqbase::MemoryStream in(saved);
  other.Section(sClient).ReadSection(in);
  // The read must consume exactly the bytes that were written.
  EXPECT_EQ(in.Position(), in.Size());
  TZQSection& copy = other.Section(sClient);
  EXPECT_EQ(copy.GetCell({2, 1})->AsInteger(), 7);
  EXPECT_EQ(&copy.GetCell({2, 1})->ClassType(), &TZQCInteger::StaticClass());
  EXPECT_EQ(copy.GetCell({4, 1})->AsString(), "four");
  EXPECT_EQ(copy.Unions()[0]->rect, (Rect{5, 5, 7, 6}));
  EXPECT_EQ(copy.GetAttr(7, 2, 2), 5);
  // Saving the copy again gives the same bytes, so nothing was lost or reordered by the round
  // trip.
  EXPECT_EQ(Saved(copy), saved);

  zqbase::MemoryStream again(saved);
  // The flag makes ReadSection clear the section without filling it again, so the cells and the
  // area are gone.
  copy.ReadSection(again, true);  // clearing only
  EXPECT_EQ(copy.GetCell({2, 1}), nullptr);
  EXPECT_TRUE(copy.Unions().empty());
}

TEST_F(SectorTest, CorruptSectorBlocksAreRefused) {
  struct Case {
    const char* what;
    std::string hex;
  };
  const Case cases[] = {
      {"truncated flags", "0100"},
      {"unknown flag bits", "00040000"},
      {"union count beyond the bytes", "01000000FFFFFF7F"},
      {"union count zero", "0100000000000000"},
      {"single-cell union", "010000000100000000000000000000000100000001000000"},
      {"union outside the sector", "010000000100000000000000000000006400000002000000"},
      {"union spanning the int range", "01000000010000000000008000000000FFFFFF7F01000000"},
      {"colour row past the capacity", "4000000001000000F0FF0F0000000000000000000000000000"},
      {"colour column past the capacity",
       "400000000100000001000000002800000001000000FFFF0000" + std::string(128, '1')},
      {"row past the capacity", "02000000F0FF0F00FFFFFFFF"},
      {"column past the capacity", "0200000001000000F0FF0F00"},
      {"negative column", "0200000001000000FEFFFFFF"},
      {"unterminated row", "020000000100000002000000"},
      {"unknown class, short record", "0200000001000000020000001234000002000000"},
      {"unknown class, long record", "020000000100000002000000123400000000FF7F"},
  };
  for (const Case& c : cases) {
    // The trace names the case when a read fails to throw.
    SCOPED_TRACE(c.what);
    zqbase::MemoryStream in(FromHex(c.hex));
    // Every case must throw EZQGridError and no other exception type.
    EXPECT_THROW(Client().ReadSection(in), EZQGridError);
  }
  // An unknown class with a sound record is passed over.
  zqbase::MemoryStream in(
      FromHex("02000000010000000200000012340000080000000000AAAAFFFFFFFFFFFFFFFF"));
  // The read passes over the record and makes no cell for it, and it still reaches the end of the
  // stream.
  Client().ReadSection(in);
  EXPECT_EQ(Client().GetCell({2, 1}), nullptr);
  EXPECT_EQ(in.Position(), in.Size());
}

TEST_F(SectorTest, AMergedAreaAsLargeAsTheSectorReadsWithoutVisitingEveryPosition) {
  // 10^12 positions: unifying it must cost what is stored, not its size.
  sheet_->SetColCount(1'000'000);
  sheet_->SetRowCount(1'000'000);
  zqbase::MemoryStream in(FromHex("0100000001000000000000000000000040420F0040420F00"));
  Client().ReadSection(in);
  ASSERT_EQ(Client().Unions().size(), 1u);
  EXPECT_EQ(Client().Unions()[0]->rect, (Rect{0, 0, 1'000'000, 1'000'000}));
  // A cell asked for at the far corner resolves to the area's anchor in column 0.
  EXPECT_EQ(Client().GetOrCreateCell({999'999, 999'999})->Col(), 0);
}

}  // namespace
}  // namespace zqengine
