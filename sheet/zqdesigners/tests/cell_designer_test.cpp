// The cell designer's groups on real sheets, ranges and styles: the class,
// editor and format of the control group with its sample, the colour, font,
// based-on, merging and base-colour groups, each read without marking
// anything, marked only by the user's edits and written only when marked.
#include "zqdesigners/cell_designer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTabBar>
#include <memory>
#include <string>

#include "jxctrls/colors.h"
#include "jxctrls/edits.h"
#include "jxctrls/pickbox.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqbase/format.h"
#include "zqeditors/editors.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

namespace {

using namespace zqdesigners;

// The display part is the text before the first "|" and the edit part is the rest, lower-cased:
// "0.00|SF" gives "sf" and "a|b|c" gives "b|c". JoinFormat adds "|" unless both parts are empty.
TEST(FormatTextTest, PartsJoinAndEditLetters) {
  struct Split {
    std::string format, display, edit;
  } splits[] = {
      {"0.00", "0.00", ""}, {"0.00|SF", "0.00", "sf"}, {"|c", "", "c"}, {"a|b|c", "a", "b|c"},
      {"", "", ""},
  };
  for (const Split& s : splits) {
    EXPECT_EQ(DisplayPart(s.format), s.display) << s.format;
    EXPECT_EQ(EditPart(s.format), s.edit) << s.format;
  }
  EXPECT_EQ(JoinFormat("", ""), "");
  EXPECT_EQ(JoinFormat("0.00", ""), "0.00|");
  EXPECT_EQ(JoinFormat("", "s"), "|s");

  struct Num {
    std::string edit;
    bool spinner, formula;
    std::string result;
  } nums[] = {
      // clang-format off
      {"", false, false, ""},     {"", true, false, "s"},      {"", false, true, "f"},
      {"s", true, true, "sf"},    {"xsfy", false, false, "xy"}, {"xsfy", true, false, "s"},
      {"sfsf", false, true, "sff"},
      // clang-format on
  };
  // With both boxes off, "s" and "f" are removed and other letters stay ("xsfy" gives "xy"); with
  // the spinner on, only "s" is kept, followed by "f" when the formula is on.
  for (const Num& n : nums)
    EXPECT_EQ(NumEditPart(n.edit, n.spinner, n.formula), n.result)
        << n.edit << n.spinner << n.formula;
  // Index 0 adds nothing, 1 adds "d" and 2 adds "t"; the calendar box appends "c".
  EXPECT_EQ(DateTimeEditPart(0, false), "");
  EXPECT_EQ(DateTimeEditPart(1, false), "d");
  EXPECT_EQ(DateTimeEditPart(2, true), "tc");
  EXPECT_EQ(DateTimeEditPart(0, true), "c");
}

TEST(FormatTextTest, SamplesFollowTheCellClass) {
  struct Case {
    zqengine::TZQClass cls;
    std::string display, sample;
  } cases[] = {
      {&zqengine::TZQCDouble::StaticClass(), "0.00%", "12345678900.00%"},
      {&zqengine::TZQCInteger::StaticClass(), "#,##0", "123,456,789"},
      {&zqengine::TZQCFormula::StaticClass(), "0", "123456789"},
      // The test clock stands at 15 June 2004, 10:30; the part after ";"
      // is for zero values only.
      {&zqengine::TZQCDateTime::StaticClass(), "DD/MM/YYYY;never", "15/06/2004"},
      {&zqengine::TZQCDateTime::StaticClass(), "h:nn", "10:30"},
      {&zqengine::TZQCBoolean::StaticClass(), "Yes;No", ""},
      {&zqengine::TZQCString::StaticClass(), "", "Sample"},
      {&zqengine::TZQCString::StaticClass(), ">ccc", "SAM"},
      {nullptr, "0", ""},
  };
  // Only the display part decides the sample; a boolean class or no class gives an empty sample.
  for (const Case& c : cases) EXPECT_EQ(FormatSampleText(c.cls, c.display), c.sample) << c.display;
  EXPECT_EQ(ClassCaption(&zqengine::TZQCString::StaticClass(), 4), "String");
  EXPECT_EQ(ClassCaption(&zqengine::TZQCDateTime::StaticClass(), 4), "DateTime");
}

// A sheet with the engine's classes and editors registered, and a designer.
class CellDesignerTest : public ::testing::Test {
 protected:
  // prompter_ is declared before scope_, so it exists when the scope takes it.
  CellDesignerTest() : scope_(prompter_) {
    // Classes and editors are registered before the designer is made; the list tests expect the
    // registered names.
    zqengine::RegisterCellClasses(zqengine::GetManager());
    zqeditors::RegisterZQEditors(zqengine::GetManager());
    sheet_ = std::make_unique<zqengine::TZQSheet>(nullptr);
    sheet_->SetColCount(6);
    sheet_->SetRowCount(6);
    designer_.reset(uikitcmds::TForm::Create<TZQCellDesigner>());
  }
  ~CellDesignerTest() override {
    // Both go while the prompter scope is still active, the designer before the sheet.
    designer_.reset();
    sheet_.reset();
  }
  template <class W>
  W* Find(const char* name) {
    // A missing name fails the test and returns null.
    W* widget = designer_->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  zqengine::TZQSection& Client() { return sheet_->Section(zqengine::sClient); }
  zqengine::TZQClass ClassAt(int32_t col, int32_t row) {
    zqengine::TZQCell* cell = sheet_->FindCell(col, row);
    return cell != nullptr ? &cell->ClassType() : nullptr;
  }
  // Picks item `index` of a list as the user does.
  static void Pick(QComboBox* box, int index) {
    box->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which stands for a user pick, so it is emitted
    // here.
    emit box->activated(index);
  }
  // An unknown text makes findText return -1, which is then picked.
  static void Pick(QComboBox* box, const QString& text) { Pick(box, box->findText(text)); }
  static QStringList Items(QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
  // Whether the widget is shown where it sits (its page may be hidden).
  static bool Shown(QWidget* widget) { return !widget->isHidden(); }
  // Moves the focus out of a control, as tabbing away does.
  static void LeaveControl(QWidget* widget) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    // The event is delivered at once, so the designer's focus-out handling runs before the next
    // line.
    QApplication::sendEvent(widget, &out);
  }

  testkit::ScriptedPrompter prompter_;
  uikitcmds::PrompterScope scope_;
  std::unique_ptr<zqengine::TZQSheet> sheet_;
  std::unique_ptr<TZQCellDesigner> designer_;
};

TEST_F(CellDesignerTest, ClassAndEditorListsShowTheRegisteredNames) {
  QComboBox* classes = Find<QComboBox>("CellClasses");
  ASSERT_GE(classes->count(), 11);
  EXPECT_EQ(classes->itemText(0), "String");
  EXPECT_TRUE(Items(classes).contains("DateTime"));
  // The class list takes the focus first.
  EXPECT_EQ(designer_->ActiveControl(), classes);

  zqengine::TZQSectionRange range(Client(), {0, 0, 1, 1});
  sheet_->SetText(0, 0, "text");
  designer_->SetObject(&range);
  QComboBox* editors = Find<QComboBox>("EditClasses");
  EXPECT_EQ(classes->currentText(), "String");
  EXPECT_EQ(Items(editors), (QStringList{"PickEdit", "Memo", "MaskEdit"}));
  EXPECT_TRUE(editors->isEnabled());
  // No page edits the format of these editors.
  EXPECT_FALSE(Shown(Find<QGroupBox>("GBEditFormat")));
  // Reading an object marks no group.
  EXPECT_EQ(designer_->Modified(), 0);

  Pick(classes, "Double");
  EXPECT_EQ(Items(editors), QStringList{"NumEdit"});
  EXPECT_FALSE(editors->isEnabled());  // one editor: nothing to choose
  EXPECT_TRUE(Shown(Find<QGroupBox>("GBEditFormat")));
  EXPECT_EQ(Find<QTabWidget>("EditPages")->currentWidget()->objectName(), "NumEdit");
  QComboBox* formats = Find<QComboBox>("CBFormat");
  EXPECT_EQ(Items(formats), (QStringList{"#,##0", "#,##0.00", "0", "0.##%", "0.00", "0.00%"}));
  // Choosing a class marks the control group.
  EXPECT_EQ(designer_->Modified(), GroupBit(dgControl));

  // The class, the editor and the format are written.
  Pick(formats, "0.00%");
  EXPECT_EQ(Find<QLineEdit>("FormatSample")->text(), "12345678900.00%");
  designer_->ApplyButton()->click();
  EXPECT_EQ(ClassAt(0, 0), &zqengine::TZQCDouble::StaticClass());
  // The editor page adds no letters, so the edit part after "|" is empty.
  EXPECT_EQ(range.Format(), "0.00%|");
  EXPECT_EQ(range.Editor(), 0);

  // A class without formats hides the display format.
  Pick(classes, "Strings");
  EXPECT_FALSE(Shown(Find<QGroupBox>("GBFormat")));
}

// Changing the format of a range whose cells hold different classes keeps
// every cell's class and value: a class is written only when one is chosen.
TEST_F(CellDesignerTest, FormatOnlyChangeKeepsEachCellsClass) {
  sheet_->SetText(0, 0, "name");
  Client().SetCellClassAt({1, 0}, &zqengine::TZQCDouble::StaticClass());
  sheet_->SetValue(1, 0, zqbase::Variant(2.5));
  ASSERT_NE(ClassAt(0, 0), ClassAt(1, 0));
  const zqengine::TZQClass number_class = ClassAt(1, 0);
  zqengine::TZQSectionRange range(Client(), {0, 0, 2, 1});
  designer_->SetObject(&range);
  QComboBox* formats = Find<QComboBox>("CBFormat");
  // The format is typed into the combo's edit line, not picked from the list.
  formats->lineEdit()->setFocus();
  formats->lineEdit()->selectAll();
  widgettest::Type(formats->lineEdit(), "@");
  // The typed display part is joined with the empty edit part.
  EXPECT_EQ(designer_->FormatText(), "@|");
  EXPECT_EQ(designer_->Modified(), GroupBit(dgControl));
  designer_->ApplyButton()->click();
  EXPECT_EQ(ClassAt(0, 0), &zqengine::TZQCString::StaticClass());
  // The number cell keeps its class and value even though the format was written.
  EXPECT_EQ(ClassAt(1, 0), number_class);
  EXPECT_DOUBLE_EQ(sheet_->FindCell(1, 0)->AsFloat(), 2.5);
  EXPECT_EQ(sheet_->FindCell(0, 0)->AsString(), "name");
  // The format goes to the cells of the range's class.
  EXPECT_EQ(sheet_->FindCell(0, 0)->Format(), "@|");
  // The number cell is left with an empty format.
  EXPECT_EQ(sheet_->FindCell(1, 0)->Format(), "");
}

// Only the layout is written back: cells that differ in font and borders
// keep them.
TEST_F(CellDesignerTest, LayoutOnlyChangeLeavesFontAndBordersOfEachCell) {
  sheet_->SetText(0, 0, "bold");
  sheet_->SetText(1, 0, "plain");
  zqengine::TZQSectionRange first(Client(), {0, 0, 1, 1});
  first.Font().SetStyle(zqbase::fsBold);
  first.SetLine(zqengine::sLeft, {2, zqbase::clRed});
  zqengine::TZQSectionRange both(Client(), {0, 0, 2, 1});
  designer_->SetObject(&both);
  QComboBox* h_align = Find<QComboBox>("HAlign");
  // The int overload picks by index, taking the alignment value as the row.
  Pick(h_align, zqengine::haCenter);
  // Only the layout group is marked by the alignment pick.
  EXPECT_EQ(designer_->Modified(), GroupBit(dgLayout));
  auto* indent = Find<jxctrls::TJXEdit>("Indent");
  indent->selectAll();
  widgettest::Type(indent, "12");
  EXPECT_EQ(indent->AsInteger(), 12);
  designer_->ApplyButton()->click();
  EXPECT_EQ(sheet_->FindCell(1, 0)->Indent(), 12);
  zqengine::TZQCell* bold = sheet_->FindCell(0, 0);
  zqengine::TZQCell* plain = sheet_->FindCell(1, 0);
  EXPECT_EQ(bold->HorzAlign(), zqengine::haCenter);
  EXPECT_EQ(plain->HorzAlign(), zqengine::haCenter);
  // Font and border of each cell survive because only the layout group was written.
  EXPECT_EQ(bold->Font().Style(), zqbase::fsBold);
  EXPECT_EQ(plain->Font().Style(), 0);
  EXPECT_EQ(bold->GetLine(zqengine::sLeft).thickness, 2);
  EXPECT_EQ(plain->GetLine(zqengine::sLeft).thickness, 0);
}

TEST_F(CellDesignerTest, EditPagesBuildTheEditPart) {
  zqengine::TZQStyler styler;
  zqengine::TZQStyle* style = styler.AddStyle("Dates");
  style->SetCellClass(&zqengine::TZQCDateTime::StaticClass());
  style->SetFormat("DD/MM/YYYY|dC");
  designer_->SetObject(style);
  EXPECT_EQ(designer_->FormatText(), "DD/MM/YYYY|dC");
  EXPECT_EQ(Find<QTabWidget>("EditPages")->currentWidget()->objectName(), "DateTimeEdit");
  QComboBox* fields = Find<QComboBox>("CBFields");
  QCheckBox* calendar = Find<QCheckBox>("CBCalendar");
  // The edit part "dC" is read as date fields with the calendar on.
  EXPECT_EQ(fields->currentIndex(), 1);  // "Date Only"
  EXPECT_TRUE(calendar->isChecked());
  EXPECT_EQ(designer_->Modified(), 0);
  EXPECT_EQ(Find<QLineEdit>("FormatSample")->text(), "15/06/2004");

  Pick(fields, "Time Only");
  // Time fields give "t", and the calendar still on adds "c".
  EXPECT_EQ(designer_->FormatText(), "DD/MM/YYYY|tc");
  calendar->click();
  EXPECT_EQ(designer_->FormatText(), "DD/MM/YYYY|t");
  Pick(fields, "Date and Time");
  // Date and time is index 0, which adds no letter, and the calendar is off by now.
  EXPECT_EQ(designer_->FormatText(), "DD/MM/YYYY|");

  // Typed by hand: lower-cased; Cancel keeps the part.
  prompter_.input_answers.push_back("SF");
  Find<QToolButton>("SBManual")->click();
  EXPECT_EQ(designer_->FormatText(), "DD/MM/YYYY|sf");
  // No answer is queued, so this prompt ends without a new part.
  Find<QToolButton>("SBManual")->click();
  EXPECT_EQ(designer_->FormatText(), "DD/MM/YYYY|sf");
  designer_->ApplyButton()->click();
  EXPECT_EQ(style->Format(), "DD/MM/YYYY|sf");
  EXPECT_EQ(style->GetCellClass(), &zqengine::TZQCDateTime::StaticClass());

  // The number page: the spinner drops other letters, the formula adds "f".
  style->SetCellClass(&zqengine::TZQCDouble::StaticClass());
  // "x" is a letter neither box knows; "f" sets the formula box.
  style->SetFormat("0.00|xf");
  designer_->SetObject(style);
  QCheckBox* spinner = Find<QCheckBox>("CBSpinner");
  QCheckBox* formula = Find<QCheckBox>("CBFormula");
  EXPECT_FALSE(spinner->isChecked());
  EXPECT_TRUE(formula->isChecked());
  EXPECT_EQ(designer_->Modified(), 0);
  spinner->click();
  // Turning the spinner on drops "x" and keeps "s" with the formula's "f".
  EXPECT_EQ(designer_->FormatText(), "0.00|sf");
  formula->click();
  EXPECT_EQ(designer_->FormatText(), "0.00|s");
  spinner->click();
  // Only "|" remains, because the display part is not empty.
  EXPECT_EQ(designer_->FormatText(), "0.00|");
}

TEST_F(CellDesignerTest, FontIsReadMarkedByEditsAndWrittenWhole) {
  zqengine::TZQStyler styler;
  zqengine::TZQStyle* style = styler.AddStyle("Loud");
  zqbase::FontDesc desc = style->Font().Desc();
  desc.style = zqbase::fsBold | zqbase::fsUnderline;
  desc.SetSizeInPoints(12);
  desc.color = zqbase::clRed;
  zqengine::TZQFont font;
  font.Assign(desc);
  // The style gets a bold, underlined, red 12-point font before it is loaded.
  style->SetFont(&font);

  designer_->SetObject(style);
  QCheckBox* underline = Find<QCheckBox>("Underline");
  QCheckBox* strikeout = Find<QCheckBox>("Strikeout");
  auto* text_color = Find<jxctrls::TJXColorEdit>("ETColor");
  EXPECT_TRUE(underline->isChecked());
  EXPECT_FALSE(strikeout->isChecked());
  EXPECT_EQ(text_color->SelColor(), zqbase::clRed);
  EXPECT_TRUE(Find<jxctrls::TJXFontBox>("Fonts")->SelFont().bold());
  QLabel* preview = Find<QLabel>("PanelPreview");
  EXPECT_TRUE(preview->font().underline());
  EXPECT_EQ(preview->font().pointSize(), 12);
  EXPECT_EQ(designer_->Modified(), 0);

  // Leaving the colour edit unchanged is no edit; a new colour is.
  LeaveControl(text_color);
  // Leaving the colour edit without a new colour is not an edit.
  EXPECT_EQ(designer_->Modified(), 0);
  text_color->SetSelColor(zqbase::clBlue);
  LeaveControl(text_color);
  EXPECT_EQ(designer_->Modified(), GroupBit(dgFont));
  strikeout->click();
  EXPECT_TRUE(preview->font().strikeOut());
  // The outline box passes a pick on through the font box.
  Pick(Find<QComboBox>("Outlines"), "Bold Italic");
  EXPECT_TRUE(preview->font().italic());
  designer_->ApplyButton()->click();
  // The whole font is written: all four style flags, the size read from the style and the new
  // colour.
  EXPECT_EQ(style->Font().Style(),
            zqbase::fsBold | zqbase::fsItalic | zqbase::fsUnderline | zqbase::fsStrikeOut);
  EXPECT_EQ(style->Font().Size(), 12);
  EXPECT_EQ(style->Font().Color(), zqbase::clBlue);

  // The list under the font box shows the font and takes a pick.
  QListWidget* font_list = Find<QListWidget>("FontList");
  auto* fonts = Find<jxctrls::TJXFontBox>("Fonts");
  ASSERT_GT(font_list->count(), 1);
  EXPECT_EQ(font_list->count(), fonts->count());
  // Picks a row other than the current one, so the pick is a real change.
  const int other = font_list->currentRow() == 0 ? 1 : 0;
  const QString family = font_list->item(other)->text();
  font_list->setCurrentRow(other);
  EXPECT_EQ(fonts->SelFont().family(), family);
  EXPECT_EQ(preview->font().family(), family);
  // A list pick marks the font group like the font box does.
  EXPECT_EQ(designer_->Modified(), GroupBit(dgFont));
  designer_->ApplyButton()->click();
  EXPECT_EQ(QString::fromStdString(style->Font().Name()), family);

  // A font read from another object updates the preview even when the
  // check boxes keep their state.
  zqengine::TZQStyle* plain = styler.AddStyle("Plain");
  designer_->SetObject(plain);
  // Loading a style with a plain font clears underline and bold from the preview.
  EXPECT_FALSE(preview->font().underline());
  EXPECT_FALSE(preview->font().bold());
  EXPECT_EQ(designer_->Modified(), 0);
}

TEST_F(CellDesignerTest, FillColourIsWrittenOnlyWhenPicked) {
  zqengine::TZQSectionRange range(Client(), {0, 0, 2, 2});
  sheet_->SetText(0, 0, "a");
  designer_->SetObject(&range);
  EXPECT_EQ(designer_->Modified(), 0);
  auto* colors = Find<jxctrls::TJXColorBox>("Colors");
  const int index = 5;
  const QPoint at = colors->Layout().CellRect(index).center();
  // A press and release at a cell's centre act as a click on colour 5.
  widgettest::Press(colors, at);
  widgettest::Release(colors, at);
  EXPECT_EQ(designer_->Modified(), GroupBit(dgColor));
  const zqbase::TColor picked = colors->OwnColors().Colors(index);
  designer_->ApplyButton()->click();
  // The cell at (1, 1) holds no text, yet it gets the colour, so the whole range is written.
  EXPECT_EQ(zqengine::TZQSectionRange(Client(), {1, 1, 2, 2}).Color(), picked);
}

TEST_F(CellDesignerTest, BasedOnListsTheStylerForCellsOnly) {
  zqengine::TZQStyler styler;
  zqengine::TZQStyle* money = styler.AddStyle("Money");
  money->SetColor(zqbase::clYellow);  // the style comes to define its colour
  styler.AddStyle("Plain");
  QTabWidget* pages = designer_->Pages();

  // Without a styler the page stays hidden.
  zqengine::TZQSectionRange range(Client(), {0, 0, 2, 1});
  designer_->SetObject(&range);
  // The based-on page is hidden while the sheet has no styler.
  EXPECT_FALSE(pages->isTabVisible(dpBasedOn));

  sheet_->SetStyler(&styler);
  // The object is loaded again so that the page sees the styler now set.
  designer_->SetObject(&range);
  EXPECT_TRUE(pages->isTabVisible(dpBasedOn));
  QListWidget* styles = Find<QListWidget>("LBStyles");
  // The default entry comes first, followed by the two styles.
  ASSERT_EQ(styles->count(), 3);
  EXPECT_EQ(styles->item(0)->text(), "[Default Base Style]");
  EXPECT_EQ(styles->item(1)->text(), "Money");
  EXPECT_EQ(styles->currentRow(), 0);
  QListWidget* props = Find<QListWidget>("CBStyleProps");
  for (int i = 0; i < props->count(); ++i)
    EXPECT_EQ(props->item(i)->checkState(), Qt::Checked) << i;
  EXPECT_EQ(designer_->Modified(), 0);

  styles->setCurrentRow(1);
  EXPECT_EQ(designer_->Modified(), GroupBit(dgBasedOn));
  // Money defines only its colour, so of these rows only the colour row stays checked; rows are
  // indexed by property value minus one.
  EXPECT_EQ(props->item(zqengine::prColor - 1)->checkState(), Qt::Checked);
  EXPECT_EQ(props->item(zqengine::prFont - 1)->checkState(), Qt::Unchecked);
  designer_->ApplyButton()->click();
  EXPECT_EQ(range.GetBasedOn(), money);
  designer_->SetObject(&range);
  // Reloading shows the written base style selected.
  EXPECT_EQ(styles->currentRow(), 1);

  // Base styles and named styles have no such page.
  designer_->SetObject(&sheet_->BaseClientStyle());
  EXPECT_FALSE(pages->isTabVisible(dpBasedOn));
  designer_->SetObject(money);
  EXPECT_FALSE(pages->isTabVisible(dpBasedOn));
  // The styler is a local that goes out of scope while the sheet lives on, so it is detached
  // first.
  sheet_->SetStyler(nullptr);
}

TEST_F(CellDesignerTest, MergedBoxFollowsTheMergedAreas) {
  QCheckBox* merged = Find<QCheckBox>("CBMerged");
  QGroupBox* other = Find<QGroupBox>("GBOther");
  struct Case {
    const char* name;
    zqbase::Rect rect;
    Qt::CheckState state;
    bool enabled;
  };
  // Two separate merged areas; the range in the last case covers both.
  zqengine::TZQSectionRange(Client(), {2, 2, 4, 3}).Merge(false);
  zqengine::TZQSectionRange(Client(), {2, 4, 4, 5}).Merge(false);
  // A single cell cannot be merged, so its box is disabled; a range holding two merged areas shows
  // as partly checked.
  const Case cases[] = {
      {"one cell", {0, 0, 1, 1}, Qt::Unchecked, false},
      {"plain range", {0, 0, 2, 2}, Qt::Unchecked, true},
      {"one merged area", {2, 2, 4, 3}, Qt::Checked, true},
      {"two merged areas", {2, 2, 4, 5}, Qt::PartiallyChecked, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqengine::TZQSectionRange range(Client(), c.rect);
    designer_->SetObject(&range);
    EXPECT_TRUE(Shown(other));
    EXPECT_EQ(merged->checkState(), c.state);
    EXPECT_EQ(merged->isEnabled(), c.enabled);
    EXPECT_EQ(designer_->Modified(), 0);
  }

  // A click on the grey box merges the whole range.
  zqengine::TZQSectionRange both(Client(), {2, 2, 4, 5});
  designer_->SetObject(&both);
  // A click on the partly checked box makes it checked and marks the value group.
  merged->click();
  EXPECT_EQ(merged->checkState(), Qt::Checked);
  EXPECT_EQ(designer_->Modified(), GroupBit(dgValue));
  designer_->ApplyButton()->click();
  // After Apply the range is a single merged area.
  EXPECT_TRUE(both.IsSingle());
  // Unchecking and applying again removes every merge in the range.
  merged->click();
  designer_->ApplyButton()->click();
  EXPECT_FALSE(both.HasMerged());

  // Styles have no merging.
  designer_->SetObject(&sheet_->BaseClientStyle());
  EXPECT_FALSE(Shown(other));
}

TEST_F(CellDesignerTest, BaseColoursOnlyForBaseStyles) {
  zqengine::TZQBaseStyle& base = sheet_->BaseClientStyle();
  // The error colour is set beforehand, so the test can show that it is read and then kept.
  base.SetErrorColor(zqbase::clFuchsia);
  designer_->SetObject(&base);
  auto* error_color = Find<jxctrls::TJXColorEdit>("EEColor");
  auto* lines_color = Find<jxctrls::TJXColorEdit>("EGColor");
  EXPECT_TRUE(Shown(error_color));
  EXPECT_TRUE(Shown(Find<QLabel>("PanelError")));
  EXPECT_EQ(error_color->SelColor(), zqbase::clFuchsia);
  EXPECT_EQ(designer_->Modified(), 0);
  lines_color->SetSelColor(zqbase::clGreen);
  LeaveControl(lines_color);
  EXPECT_EQ(designer_->Modified(), GroupBit(dgBaseColors));
  designer_->ApplyButton()->click();
  EXPECT_EQ(base.LinesColor(), zqbase::clGreen);
  // Only the edited lines colour is written; the error colour stays as it was.
  EXPECT_EQ(base.ErrorColor(), zqbase::clFuchsia);

  zqengine::TZQSectionRange range(Client(), {0, 0, 1, 1});
  designer_->SetObject(&range);
  // Base colour controls are hidden for a range.
  EXPECT_FALSE(Shown(error_color));
  EXPECT_FALSE(Shown(lines_color));
  EXPECT_FALSE(Shown(Find<QLabel>("LabelGridLines")));
}

// Every page of the designer on a range of a sheet with a styler, for a
// person to look at.
TEST_F(CellDesignerTest, PagesPictures) {
  zqengine::TZQStyler styler;
  styler.AddStyle("Money");
  sheet_->SetStyler(&styler);
  Client().SetCellClassAt({0, 0}, &zqengine::TZQCDouble::StaticClass());
  sheet_->SetValue(0, 0, zqbase::Variant(1.5));
  zqengine::TZQSectionRange range(Client(), {0, 0, 3, 3});
  range.SetFormat("0.00|sf");
  designer_->SetObject(&range);
  // The form is shown so that the grabs picture laid-out pages.
  designer_->show();
  // One name per page, in page order; kDesignerPageCount must not exceed these six entries.
  const char* names[] = {"control", "layout", "color", "font", "border", "basedon"};
  for (int page = 0; page < kDesignerPageCount; ++page) {
    designer_->Pages()->setCurrentIndex(page);
    const QImage shot = widgettest::Grab(designer_.get());
    EXPECT_FALSE(shot.isNull());
    widgettest::SavePng(shot, std::string("cell-designer-page-") + names[page]);
  }
  // The font page is grabbed again for a base style, whose pages differ from those of a range.
  designer_->SetObject(&sheet_->BaseClientStyle());
  designer_->Pages()->setCurrentIndex(dpFont);
  widgettest::SavePng(widgettest::Grab(designer_.get()), "cell-designer-base-style-font");
  designer_->hide();
  // The local styler is detached before it goes out of scope.
  sheet_->SetStyler(nullptr);
}

}  // namespace
