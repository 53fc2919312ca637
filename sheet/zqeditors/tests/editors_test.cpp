// The in-cell editors on real cells of a real sheet: number text from the
// display format and the editor hint, the refused characters, spinning,
// cell references by click, pick lists gathered from the column, the memo's
// lines, the bindings in the manager, and a picture of every editor.
#include "zqeditors/editors.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "widget_testing.h"
#include "zqbase/format.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"

namespace {

using namespace zqeditors;
using zqbase::Variant;

// Each test gets a freshly reset manager holding the cell classes and the editors, and a sheet of
// 10 columns by 80 rows to put cells on.
class EditorsTest : public ::testing::Test {
 protected:
  // The order matters: the manager is reset, the cell classes are registered before the editors,
  // and only then is the sheet made.
  void SetUp() override {
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
    RegisterZQEditors(zqengine::GetManager());
    sheet_ = std::make_unique<zqengine::TZQSheet>();
    sheet_->SetColCount(10);
    sheet_->SetRowCount(80);
  }
  // The sheet is released before the manager is reset, the reverse of the order SetUp built them
  // in.
  void TearDown() override {
    sheet_.reset();
    zqengine::ResetManagerForTesting();
  }
  // A cell of `cell_class` at (col, row) with `format` and `value`.
  zqengine::TZQCell& MakeCell(const zqbase::ClassInfo& cell_class, int col, int row,
                              const std::string& format, const Variant& value) {
    // The range covers one cell; the right and bottom bounds are one past it, so (1, 1) gives {1,
    // 1, 2, 2}.
    zqengine::TZQSectionRange range(sheet_->Section(zqengine::sClient),
                                    {col, row, col + 1, row + 1});
    range.SetCellClass(&cell_class);
    // The reference is taken only after the class is set, because a cell's class changes by its
    // row replacing the cell object.
    zqengine::TZQCell& cell = *sheet_->GetCell(col, row);
    // The format goes first; any text after "|" in it is the editor hint that LoadCell reads.
    cell.SetFormat(format);
    cell.SetAsVariant(value);
    return cell;
  }
  std::unique_ptr<zqengine::TZQSheet> sheet_;
};

// Passing true first leaves out the exponent letters and the decimal mark. Setting all three flags
// adds "-", "#" and ",". KeepChars drops every character outside the set, so the quoted unit and
// the space before it vanish from the format.
TEST(EditorHelpers, NumberCharsAndKeepChars) {
  EXPECT_EQ(NumberChars(true, false, false), "0123456789+");
  EXPECT_EQ(NumberChars(true, true, true), "0123456789+-#,");
  EXPECT_EQ(NumberChars(false, true, true), "0123456789+-#,Ee.");
  EXPECT_EQ(KeepChars("#,##0.00 'kg'", NumberChars(false, true, true)), "#,##0.00");
  EXPECT_EQ(KeepChars("12a3", NumberChars(true, true, false)), "123");
  // The indent sits on the side the text is aligned to, and on both sides when centred. A negative
  // indent gives no margins at all.
  EXPECT_EQ(IndentMargins(4, zqengine::haLeft), QMargins(4, 0, 0, 0));
  EXPECT_EQ(IndentMargins(4, zqengine::haRight), QMargins(0, 0, 4, 0));
  EXPECT_EQ(IndentMargins(4, zqengine::haCenter), QMargins(4, 0, 4, 0));
  EXPECT_EQ(IndentMargins(-1, zqengine::haCenter), QMargins());
}

TEST_F(EditorsTest, NumberWithSpinnerAndFormulasFromTheHint) {
  // With two decimals in the format, the step is 0.01. The hint "SF" turns on the spinner and cell
  // references.
  zqengine::TZQCell& cell =
      MakeCell(zqengine::TZQCDouble::StaticClass(), 1, 1, "#,##0.00|SF", Variant(1234.5));
  TZQNumEdit edit;
  EXPECT_EQ(edit.LoadCell(cell), esSpinner | kAcceptsCellRefs);
  EXPECT_EQ(edit.text(), "1,234.50");
  EXPECT_DOUBLE_EQ(edit.GetValue(), 1234.5);
  EXPECT_DOUBLE_EQ(edit.Increment(), 0.01);
  // An up click adds one step (1,234.50 to 1,234.51). Two down clicks then reach 1,234.49, and
  // Shift+Up steps by the same 0.01.
  edit.ButtonClick(true);
  EXPECT_EQ(edit.text(), "1,234.51");
  edit.ButtonClick(false);
  edit.ButtonClick(false);
  EXPECT_EQ(edit.text(), "1,234.49");
  widgettest::Key(&edit, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(edit.text(), "1,234.50");
  edit.setText("1,234.75");
  // StoreCell writes only a modified text, so setText alone would not be stored.
  edit.setModified(true);
  edit.StoreCell(cell);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 1234.75);
}

TEST_F(EditorsTest, DisplayFormatsRoundingAndStoringOnlyWhenChanged) {
  TZQNumEdit edit;
  // Only the first section of the format is kept. The percent sign is dropped and "##" is added,
  // giving three decimals and so a step of 0.001.
  edit.SetDisplayFormat("0.0%;(0.0%)");
  EXPECT_EQ(edit.DisplayFormat(), "0.0##");
  EXPECT_DOUBLE_EQ(edit.Increment(), 0.001);
  struct Case {
    double value;
    const char* shown;
  };
  // The format "0" rounds halves to the even neighbour, in both signs: 2.5 shows "2", 3.5 shows
  // "4" and -2.5 shows "-2".
  for (const Case& c : {Case{2.5, "2"}, Case{3.5, "4"}, Case{-2.5, "-2"}}) {
    zqengine::TZQCell& cell =
        MakeCell(zqengine::TZQCDouble::StaticClass(), 2, 2, "0", Variant(c.value));
    EXPECT_EQ(edit.LoadCell(cell), esNormal);
    EXPECT_EQ(edit.text(), c.shown) << c.value;
    edit.StoreCell(cell);  // unchanged: the fraction stays
    EXPECT_DOUBLE_EQ(cell.AsFloat(), c.value);
  }
  // The cell is fetched again because the loop's reference went out of scope with its last
  // iteration.
  zqengine::TZQCell& cell = *sheet_->FindCell(2, 2);
  edit.selectAll();
  // Typing over the selection marks the text as modified, so the store below writes 7.
  widgettest::Type(&edit, "7");
  edit.StoreCell(cell);
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 7);
}

TEST_F(EditorsTest, RefusedCharactersAndPastedText) {
  zqengine::TZQCell& cell = MakeCell(zqengine::TZQCInteger::StaticClass(), 0, 0, "", Variant(0));
  TZQNumEdit edit;
  edit.LoadCell(cell);
  // An integer cell makes the editor accept whole numbers only, so the letters, the mark and the
  // "e" are refused as they are typed.
  EXPECT_TRUE(edit.IntegerOnly());
  edit.selectAll();
  widgettest::Type(&edit, "12a.3e");
  EXPECT_EQ(edit.text(), "123");
  // Pasted text is read, not filtered: letters drop out, and a whole-number
  // editor reads only the whole part.
  struct Case {
    const char* pasted;
    double value;
  };
  // These cases go through setText, not typing. "12a3" reads as 123, "2.5" as 2, empty text as 0
  // and "-4x" as -4.
  for (const Case& c : {Case{"12a3", 123}, Case{"2.5", 2}, Case{"", 0}, Case{"-4x", -4}}) {
    edit.setText(c.pasted);
    EXPECT_DOUBLE_EQ(edit.GetValue(), c.value) << c.pasted;
  }
  // With decimals, the mark goes in once, and E is refused after it.
  edit.SetDisplayFormat("0.00");
  edit.clear();
  // The second "." is refused, and so are "e" and "E" after the mark, leaving "1.52". Without a
  // mark, "1e3" is accepted and reads as 1000.
  widgettest::Type(&edit, "1.5.e2E");
  EXPECT_EQ(edit.text(), "1.52");
  edit.clear();
  widgettest::Type(&edit, "1e3");
  EXPECT_DOUBLE_EQ(edit.GetValue(), 1000);
  // Text that is no number cannot be stored; the cell keeps its value.
  edit.setText("1e");
  edit.setModified(true);
  // The store raises, and the integer cell still holds 0.
  EXPECT_ANY_THROW(edit.StoreCell(cell));
  EXPECT_EQ(cell.AsInteger(), 0);
}

TEST_F(EditorsTest, FormulasAndCellReferencesByClick) {
  MakeCell(zqengine::TZQCDouble::StaticClass(), 1, 2, "", Variant(5.0));
  zqengine::TZQCell& cell =
      MakeCell(zqengine::TZQCFormula::StaticClass(), 4, 4, "|f", Variant(0.0));
  TZQNumEdit edit;
  EXPECT_EQ(edit.LoadCell(cell), esNormal | kAcceptsCellRefs);
  edit.clear();
  // Columns and rows count from zero, so {1, 2} becomes "B3", and {0, 0} becomes "A1".
  EXPECT_FALSE(edit.CellClick({1, 2}));  // no "=" yet: no formula to build
  widgettest::Type(&edit, "=");
  EXPECT_TRUE(edit.CellClick({1, 2}));
  EXPECT_EQ(edit.text(), "=B3");
  EXPECT_TRUE(edit.CellClick({0, 0}));  // replaces the reference inserted last
  EXPECT_EQ(edit.text(), "=A1");
  widgettest::Type(&edit, "+x(");  // anything goes after "="
  EXPECT_EQ(edit.text(), "=A1+x(");
  edit.setText("=B3*2");
  edit.setModified(true);
  // GetValue evaluates the formula: B3 holds 5, so "=B3*2" reads as 10. The cell stores the
  // formula text itself.
  EXPECT_DOUBLE_EQ(edit.GetValue(), 10);
  edit.StoreCell(cell);
  EXPECT_EQ(cell.AsString(), "=B3*2");
}

TEST_F(EditorsTest, PickListOffersFiftyDistinctSortedFirstLines) {
  // Rows 0 to 69 get "item 100" to "item 159" (row % 60), so rows 60 to 69 repeat 100 to 109. Each
  // text also carries a second line, which the list leaves out.
  for (int row = 0; row < 70; ++row)
    sheet_->SetText(3, row, "item " + std::to_string(100 + (row % 60)) + "\r\nsecond line");
  // Row 3 becomes "ITEM 100", which matches "item 100" with case ignored. It adds no new entry,
  // and "item 103" survives in row 63.
  sheet_->SetText(3, 3, "ITEM 100");  // the same, case ignored
  // Row 75 is empty; its pick list is gathered from the rest of column 3.
  zqengine::TZQCell& cell = *sheet_->GetCell(3, 75);
  TZQPickEdit pick;
  EXPECT_EQ(pick.LoadCell(cell), esNormal);
  ASSERT_EQ(pick.PickList().count(), 50);
  for (int i = 1; i < 50; ++i)
    EXPECT_LT(pick.PickList().itemText(i - 1), pick.PickList().itemText(i));
  // Either spelling of the first entry may be the one kept, hence the lowercase comparison.
  EXPECT_EQ(pick.PickList().itemText(0).toLower(), "item 100");
  pick.PickList().setEditText("item 105");
  pick.StoreCell(cell);
  EXPECT_EQ(cell.AsString(), "item 105");
}

TEST_F(EditorsTest, LinesCellsInMemoComboAndPickEdit) {
  zqengine::TZQCell& cell = MakeCell(zqengine::TZQCStrings::StaticClass(), 0, 0, "",
                                     Variant(std::string("red\r\ngreen\r\nblue")));
  // On a lines cell the integer is the item index, so 1 selects "green".
  cell.SetAsInteger(1);
  TZQComboBox combo;
  combo.LoadCell(cell);
  EXPECT_EQ(combo.PickList().count(), 3);
  EXPECT_EQ(combo.PickList().currentText(), "green");
  combo.PickList().setCurrentIndex(2);
  combo.StoreCell(cell);
  EXPECT_EQ(cell.AsInteger(), 2);

  TZQPickEdit pick;
  pick.LoadCell(cell);
  // Typed text is searched for among the lines with case ignored, so "RED" stores index 0. A text
  // matching no line, such as "violet", stores -1.
  pick.PickList().setEditText("RED");  // typed: the whole-string search
  pick.StoreCell(cell);
  EXPECT_EQ(cell.AsInteger(), 0);
  pick.PickList().setEditText("violet");
  pick.StoreCell(cell);
  EXPECT_EQ(cell.AsInteger(), -1);

  // The host gives the memo room to grow past the 10 pixels it starts at.
  QWidget host;
  host.resize(200, 300);
  TZQMemo memo(&host);
  memo.resize(120, 10);
  memo.LoadCell(cell);
  // The memo shows the lines joined by LF. Storing writes each line followed by CR LF, the last
  // one too.
  EXPECT_EQ(memo.toPlainText(), "red\ngreen\nblue");
  const int three_lines = memo.height();
  memo.appendPlainText("black");
  EXPECT_GT(memo.height(), three_lines);
  memo.StoreCell(cell);
  EXPECT_EQ(cell.AsString(), "red\r\ngreen\r\nblue\r\nblack\r\n");
}

TEST_F(EditorsTest, DatesWithCalendarKeepTheTimeOfDay) {
  const double old = zqbase::EncodeDate(2026, 3, 14) + 0.75;
  zqengine::TZQCell& cell =
      MakeCell(zqengine::TZQCDateTime::StaticClass(), 0, 0, "dd/mm/yyyy|dc", Variant::Date(old));
  QWidget host;
  TZQDateTimeEdit edit(&host);
  EXPECT_EQ(edit.LoadCell(cell), esDropDown);
  EXPECT_EQ(edit.Kind(), 1);
  EXPECT_EQ(edit.text(), "14/03/2026");
  edit.Calendar().SetDate(zqbase::EncodeDate(2026, 3, 20));
  // Picking a day replaces only the date part. The 0.75 fraction of the old value survives the
  // store.
  edit.Calendar().OnClick(&edit.Calendar());  // a day chosen
  EXPECT_EQ(edit.text(), "20/03/2026");
  edit.StoreCell(cell);
  EXPECT_DOUBLE_EQ(cell.AsDateTime(), zqbase::EncodeDate(2026, 3, 20) + 0.75);
  // February has no 31st, so the text cannot be read and StoreCell leaves the cell unchanged.
  edit.setText("31/2/2026");
  edit.StoreCell(cell);  // unreadable: the old value stays
  EXPECT_DOUBLE_EQ(cell.AsDateTime(), zqbase::EncodeDate(2026, 3, 20) + 0.75);

  // The time of day alone: no calendar even with "c"; the day stays.
  cell.SetFormat("hh:nn|tc");
  EXPECT_EQ(edit.LoadCell(cell), esNormal);
  EXPECT_EQ(edit.Kind(), 2);
  edit.setText("08:30");
  edit.StoreCell(cell);
  EXPECT_DOUBLE_EQ(cell.AsDateTime(), zqbase::EncodeDate(2026, 3, 20) + 8.5 / 24);

  // A zero date-time shows as empty text. A format with no hint gives Kind 0.
  cell.SetAsDateTime(0);  // a zero date shows nothing
  cell.SetFormat("dd/mm/yyyy");
  EXPECT_EQ(edit.LoadCell(cell), esNormal);
  EXPECT_EQ(edit.Kind(), 0);
  EXPECT_EQ(edit.text(), "");
}

TEST_F(EditorsTest, EveryCellClassIsBoundToItsEditors) {
  auto& m = zqengine::GetManager();
  struct Binding {
    const zqbase::ClassInfo* cell;
    std::vector<const zqbase::ClassInfo*> editors;
  };
  // The order of each list is checked as well, since Editor(cell, i) must return the i-th class.
  // Boolean cells have no editor.
  const Binding bindings[] = {
      {&zqengine::TZQCString::StaticClass(), {&PickEditClass(), &MemoClass(), &MaskEditClass()}},
      {&zqengine::TZQCStrings::StaticClass(), {&MemoClass(), &PickEditClass(), &ComboBoxClass()}},
      {&zqengine::TZQCInteger::StaticClass(), {&NumEditClass()}},
      {&zqengine::TZQCDouble::StaticClass(), {&NumEditClass()}},
      {&zqengine::TZQCCurrency::StaticClass(), {&NumEditClass()}},
      {&zqengine::TZQCFormula::StaticClass(), {&NumEditClass()}},
      {&zqengine::TZQCDateTime::StaticClass(), {&DateTimeEditClass()}},
      {&zqengine::TZQCBoolean::StaticClass(), {}},
  };
  for (const Binding& b : bindings) {
    ASSERT_EQ(m.EditorCount(b.cell), static_cast<int>(b.editors.size())) << b.cell->name;
    for (size_t i = 0; i < b.editors.size(); ++i) {
      EXPECT_EQ(m.Editor(b.cell, static_cast<int>(i)), b.editors[i]) << b.cell->name;
      auto editor = CreateCellEditor(b.editors[i], nullptr);
      ASSERT_NE(editor, nullptr);
      EXPECT_NE(editor->KeyTarget(), nullptr);
    }
  }
  // Handing CreateCellEditor a cell class instead of an editor class yields no editor.
  EXPECT_EQ(CreateCellEditor(&zqengine::TZQCString::StaticClass(), nullptr), nullptr);
}

TEST_F(EditorsTest, PictureOfEveryEditorOverItsCell) {
  QWidget host;
  host.resize(260, 180);
  host.setAutoFillBackground(true);
  struct Row {
    const zqbase::ClassInfo* editor;
    zqengine::TZQCell* cell;
    TZQLayout layout;
  };
  // Every MakeCell call runs while the array is built, before any editor exists.
  const Row rows[] = {
      // clang-format off
      {&NumEditClass(), &MakeCell(zqengine::TZQCDouble::StaticClass(), 0, 0, "#,##0.00|s", Variant(1234.5)), {4, zqengine::haRight}},
      {&MaskEditClass(), &MakeCell(zqengine::TZQCString::StaticClass(), 0, 1, "", Variant(std::string("plain text"))), {4, zqengine::haLeft}},
      {&PickEditClass(), &MakeCell(zqengine::TZQCString::StaticClass(), 0, 2, "", Variant(std::string("picked"))), {2, zqengine::haLeft}},
      {&ComboBoxClass(), &MakeCell(zqengine::TZQCStrings::StaticClass(), 0, 3, "", Variant(std::string("one\r\ntwo"))), {0, zqengine::haLeft}},
      {&DateTimeEditClass(), &MakeCell(zqengine::TZQCDateTime::StaticClass(), 0, 5, "dd/mm/yyyy|dc", Variant::Date(46101.5)), {4, zqengine::haLeft}},
      {&MemoClass(), &MakeCell(zqengine::TZQCString::StaticClass(), 0, 4, "", Variant(std::string("first line\r\nsecond line"))), {4, zqengine::haCenter}},
      // clang-format on
  };
  // The editors are kept alive so their widgets are still on the host when it is grabbed.
  std::vector<std::unique_ptr<TZQCellEditor>> editors;
  int y = 4;
  for (const Row& r : rows) {
    auto editor = CreateCellEditor(r.editor, &host);
    editor->Widget()->setGeometry(4, y, 200, 22);
    editor->Layout(r.layout);
    editor->LoadCell(*r.cell);
    editor->Widget()->show();
    // The next row starts below the editor's height after LoadCell, which may differ from the 22
    // pixels set, plus a 6-pixel gap.
    y += editor->Widget()->height() + 6;
    editors.push_back(std::move(editor));
  }
  host.show();
  const QImage image = widgettest::Grab(&host);
  widgettest::SavePng(image, "editors_over_cells");
  EXPECT_EQ(image.size(), host.size());
  // The first row was made from NumEditClass, which is why the cast to TZQNumEdit holds.
  EXPECT_EQ(static_cast<TZQNumEdit*>(editors[0].get())->text(), "1,234.50");
}

}  // namespace
