/*
 * Exercises the pick boxes through their public calls and through real key and mouse input:
 * FindItem's wrap-around search, sorting and length limits, typed completion, the order of Click
 * and CloseUp when the open list is picked from, and the font-size, font, font-style and zoom
 * boxes. Tests that type show the box and wait for its window to be active before sending keys,
 * because key input goes to the focused widget. The widgettest helpers send the keys and clicks.
 * Several tests process events once afterwards because the completion is posted rather than done
 * inside the key handler.
 */
#include "jxctrls/pickbox.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "widget_testing.h"
#include "zqbase/graphics.h"

namespace {

using namespace jxctrls;

// Items 0 to 3 are apple, Apricot, banana and APPLE. The search starts after index `after`, wraps
// round and ignores case. So "ap" after 1 skips banana and finds APPLE at 3, and after 3 it wraps
// to 0. Exact "apple" after 0 finds APPLE rather than a prefix match. An `after` of 9, past the
// end, still finds index 0.
TEST(PickList, FindItemWrapsRoundAfterTheStart) {
  const QStringList items = {"apple", "Apricot", "banana", "APPLE"};
  struct Case {
    const char* text;
    int after;
    bool exact;
    int expected;
  };
  const Case cases[] = {
      {"ap", -1, false, 0},  {"ap", 0, false, 1},   {"ap", 1, false, 3},
      {"ap", 3, false, 0},   {"apple", 0, true, 3}, {"apple", 3, true, 0},
      {"APR", -1, false, 1}, {"x", -1, false, -1},  {"apple", 9, true, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindItem(items, c.text, c.after, c.exact), c.expected) << c.text << c.after;
  // An empty list has nothing to find, whatever the start.
  EXPECT_EQ(FindItem({}, "a", -1, false), -1);
}

TEST(PickList, SortedItemsAndMaxLength) {
  TJXPickBox box;
  box.SetItems({"pear", "Apple", "banana"});
  EXPECT_EQ(box.Items(), (QStringList{"pear", "Apple", "banana"}));
  box.setCurrentIndex(0);
  // Sorting ignores case, so "Apple" comes before "banana". The current item is kept by text, not
  // by index: index 0 was "pear", and it stays chosen though it moves to the end.
  box.SetSorted(true);
  EXPECT_EQ(box.Items(), (QStringList{"Apple", "banana", "pear"}));
  EXPECT_EQ(box.currentText(), "pear");  // the chosen item stays chosen
  // Items given to a box that is already sorted are sorted on arrival.
  box.SetItems({"b", "C", "a"});
  EXPECT_EQ(box.Items(), (QStringList{"a", "b", "C"}));
  box.SetMaxLength(3);
  box.setEditText("abcdef");
  EXPECT_EQ(box.lineEdit()->text(), "abc");
  // A limit of 0 lifts the limit, so the whole text stays.
  box.SetMaxLength(0);
  box.setEditText("abcdef");
  EXPECT_EQ(box.lineEdit()->text(), "abcdef");
}

// Each test gets a fresh box that is shown and focused, with three items and an empty edit text,
// so typed keys reach its line edit.
class PickListTest : public testing::Test {
 protected:
  void SetUp() override {
    box = std::make_unique<TJXPickBox>();
    box->SetItems({"Apple", "Apricot", "Banana"});
    box->setEditText(QString());
    box->show();
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
    box->setFocus();
  }
  void Type(const QString& text) {
    widgettest::Type(box.get(), text);
    QApplication::processEvents();  // the completion is posted
  }
  std::unique_ptr<TJXPickBox> box;
};

TEST_F(PickListTest, TypingCompletesWithTheTailSelected) {
  Type("Apr");
  EXPECT_EQ(box->currentText(), "Apricot");
  // The completion fills in the rest of the first matching item and selects what was not typed, so
  // the next key replaces it: "Apr" gains "icot", selected from position 3.
  EXPECT_EQ(box->lineEdit()->selectedText(), "icot");
  EXPECT_EQ(box->lineEdit()->selectionStart(), 3);
  box->setEditText(QString());
  Type("ap");
  EXPECT_EQ(box->currentText(), "apple");  // typed case kept, tail from the item
  EXPECT_EQ(box->lineEdit()->selectedText(), "ple");
  // Backspace deletes the selected tail and leaves "ap". Completing again would bring the tail
  // straight back.
  widgettest::Key(box.get(), Qt::Key_Backspace, Qt::NoModifier, "\b");
  QApplication::processEvents();
  EXPECT_EQ(box->currentText(), "ap");  // backspace does not complete again
  box->setEditText(QString());
  // No item starts with "q", so the text stays as typed.
  Type("q");
  EXPECT_EQ(box->currentText(), "q");
}

TEST_F(PickListTest, ArrowsWithTheListClosedAndEnter) {
  box->setCurrentIndex(1);
  // With the list closed, Down and Up step through the items, so the pair returns to index 1.
  widgettest::Key(box.get(), Qt::Key_Down);
  widgettest::Key(box.get(), Qt::Key_Up);
  EXPECT_EQ(box->currentIndex(), 1);
  int clicks = 0, closeups = 0;
  box->OnClick = [&](QWidget*) { ++clicks; };
  box->OnCloseUp = [&](QWidget*) { ++closeups; };
  // Enter commits the text: it raises OnClick and OnCloseUp once each and does not add the text as
  // an item.
  widgettest::Key(box.get(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(closeups, 1);
  EXPECT_EQ(box->count(), 3);  // Enter inserts nothing
  // ItemIndexOfText matches the edit text against the items ignoring case, so "apricot" finds 1;
  // "pear" is not among them.
  box->setEditText("apricot");
  EXPECT_EQ(box->ItemIndexOfText(), 1);
  box->setEditText("pear");
  EXPECT_EQ(box->ItemIndexOfText(), -1);
}

// An item picked in the open list is taken (Click) before the list reports
// that it closed, so a close-up handler that moves the focus elsewhere sees
// the choice made; closing without a pick only closes up.
TEST_F(PickListTest, APickInTheListIsClickedBeforeTheCloseUp) {
  std::vector<std::string> events;
  // Each event records the current text at Click time, which shows the pick is already taken when
  // the handler runs.
  box->OnClick = [&](QWidget*) { events.push_back("click " + box->currentText().toStdString()); };
  box->OnCloseUp = [&](QWidget*) { events.push_back("close-up"); };
  QAbstractItemView* view = box->view();
  auto open = [&] {
    box->showPopup();
    return QTest::qWaitFor([&] { return view->isVisible(); });
  };
  // The open list lives in its own popup window, so keys go to that window's handle rather than to
  // the box.
  auto list_key = [&](Qt::Key key) { QTest::keyClick(view->window()->windowHandle(), key); };

  ASSERT_TRUE(open());
  // Row 2 is Banana. The pointer is moved onto it before the click, as it would be for a real
  // pick.
  const QRect banana = view->visualRect(view->model()->index(2, 0));
  QTest::mouseMove(view->window()->windowHandle(),
                   view->viewport()->mapTo(view->window(), banana.center()));
  widgettest::WindowClick(view->viewport(), banana.center());
  QApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"click Banana", "close-up"})) << "a mouse pick";

  events.clear();
  ASSERT_TRUE(open());
  // The list opens on the current item, Banana, so Up moves to Apricot.
  list_key(Qt::Key_Up);
  list_key(Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"click Apricot", "close-up"})) << "Up, Enter";

  events.clear();
  ASSERT_TRUE(open());
  // Escape closes without picking: there is no Click, and the text stays Apricot from the previous
  // pick.
  list_key(Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(events, (std::vector<std::string>{"close-up"})) << "Escape";
  EXPECT_EQ(box->currentText(), "Apricot");
}

// Ctrl with a key is an editing command, which the boxes that take only
// some characters let through: Ctrl+A selects the text, so what is typed
// next replaces it.
TEST(FontBoxes, CtrlASelectsTheTextOfTheSizeAndZoomBoxes) {
  TJXFontSizeBox size;
  TJXZoomBox zoom;
  size.SetFontSize(8);
  struct Case {
    TJXProPickBox* box;
    const char* typed;
    const char* shown;
  };
  // The zoom box shows a typed value with a percent sign, so "62" reads "62%" after Enter.
  const Case cases[] = {{&size, "12", "12"}, {&zoom, "62", "62%"}};
  for (const Case& c : cases) {
    c.box->show();
    c.box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(c.box));
    c.box->setFocus();
    // The cursor is put inside the text, so a selection of the whole text can only come from
    // Ctrl+A.
    c.box->lineEdit()->setCursorPosition(1);
    QTest::keyClick(c.box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(c.box->lineEdit()->selectedText(), c.box->currentText()) << c.typed;
    QTest::keyClicks(c.box, c.typed);
    QApplication::processEvents();  // the completion is posted
    widgettest::Key(c.box, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(c.box->currentText(), c.shown) << c.typed;
    c.box->hide();
  }
  // Enter stored each typed value in its own box.
  EXPECT_EQ(size.FontSize(), 12);
  EXPECT_EQ(zoom.Zoom(), 62);
}

TEST(FontBoxes, SizeBoxReadsDigitsOnly) {
  TJXFontSizeBox size;
  EXPECT_EQ(size.count(), 12);
  EXPECT_EQ(size.itemText(3), "10");
  // Letters are dropped as they are typed, so "a1b2" leaves "12".
  widgettest::Type(&size, "a1b2");
  EXPECT_EQ(size.currentText(), "12");
  size.setEditText("abc");
  int clicks = 0;
  size.OnClick = [&](QWidget*) { ++clicks; };
  // Text with no digits is not a size: Enter falls back to 8, shows "8", and still raises OnClick
  // once.
  widgettest::Key(&size, Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(size.FontSize(), 8);
  EXPECT_EQ(size.currentText(), "8");
  EXPECT_EQ(clicks, 1);
  // A size of 0 is kept but matches no item, so nothing in the list is chosen.
  size.SetFontSize(0);
  EXPECT_EQ(size.FontSize(), 0);
  EXPECT_EQ(size.currentIndex(), -1);
}

TEST(FontBoxes, TheListIsSortedWithFlagsAndTheBoxesFollowEachOther) {
  const auto& list = ScreenFontList();
  ASSERT_FALSE(list.empty());
  // Strictly ascending names mean the list is sorted and holds no name twice.
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].name, list[i].name);
  for (const auto& e : list) {
    EXPECT_NE(e.name, "Default");
    EXPECT_TRUE(e.flags == 0xF || (e.flags & kOutlineFont)) << e.name.toStdString();
  }
  TJXFontBox fonts;
  // With only outline fonts allowed, every listed item carries kOutlineFont in its data.
  fonts.SetTTOnly(true);
  for (int i = 0; i < fonts.count(); ++i) EXPECT_TRUE(fonts.itemData(i).toUInt() & kOutlineFont);

  TJXFontOutlineBox outline;
  auto size = std::make_unique<TJXFontSizeBox>();
  fonts.SetOutlineBox(&outline);
  fonts.SetSizeBox(size.get());
  int clicks = 0;
  fonts.OnClick = [&](QWidget*) { ++clicks; };
  QFont f("DejaVu Sans", 12);
  f.setBold(true);
  // SetSelFont fills the linked style and size boxes from the font: bold gives "Bold", and point
  // size 12 gives "12".
  fonts.SetSelFont(f);
  EXPECT_EQ(clicks, 0);  // assigning copies without a click
  EXPECT_EQ(fonts.currentText(), "DejaVu Sans");
  EXPECT_EQ(outline.currentText(), "Bold");
  EXPECT_EQ(outline.FontStyles(), zqbase::fsBold);
  EXPECT_EQ(size->currentText(), "12");

  // Picking a style in the linked box sets the font's style, with italic replacing bold, and
  // reports one Click on the font box.
  outline.setCurrentIndex(2);  // "Italic", then picked
  emit outline.activated(2);
  EXPECT_TRUE(fonts.SelFont().italic());
  EXPECT_FALSE(fonts.SelFont().bold());
  EXPECT_EQ(clicks, 1);

  // Committing a size in the linked size box sets the font's point size.
  size->setEditText("16");
  widgettest::Key(size.get(), Qt::Key_Return, Qt::NoModifier, "\r");
  EXPECT_EQ(fonts.SelFont().pointSize(), 16);

  size.reset();  // a freed box is unlinked
  EXPECT_EQ(fonts.SizeBox(), nullptr);
  // With no size box linked, the size is set on the font directly.
  fonts.SetSelFontSize(20);
  EXPECT_EQ(fonts.SelFont().pointSize(), 20);
}

// DejaVu Sans again, as another foundry makes it: the font database names
// such a family once per foundry ("DejaVu Sans [KITT]").
bool AddTheSameFamilyFromAnotherFoundry() {
  QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray font = file.readAll();
  // Numbers are read big-endian, as the font file stores them.
  auto u16 = [&](qsizetype at) { return (uchar(font[at]) << 8) | uchar(font[at + 1]); };
  auto u32 = [&](qsizetype at) { return (quint32(u16(at)) << 16) | quint32(u16(at + 2)); };
  // Offset 4 of the font header holds the number of tables. The table records follow from byte 12,
  // 16 bytes each: tag, checksum, offset and length.
  const int tables = u16(4);
  for (int i = 0; i < tables; ++i) {
    const qsizetype record = 12 + 16 * qsizetype{i};
    if (font.mid(record, 4) != "OS/2") continue;
    // Byte 8 of the record holds the table's offset. The vendor field lies 58 bytes into the OS/2
    // table, as the OpenType layout places it.
    const qsizetype vendor = static_cast<qsizetype>(u32(record + 8)) + 58;  // achVendID
    // Only the vendor changes and the family name is kept, so the database sees a second foundry
    // of the same family.
    font.replace(vendor, 4, "KITT");
    return QFontDatabase::addApplicationFontFromData(font) >= 0;
  }
  // Without an OS/2 table nothing is added, and the test that needs it stops at its ASSERT.
  return false;
}

TEST(FontBoxes, AFamilyOfSeveralFoundriesIsListedOnceByItsName) {
  ASSERT_TRUE(AddTheSameFamilyFromAnotherFoundry());
  ASSERT_TRUE(QFontDatabase::families().contains("DejaVu Sans [KITT]"))
      << "the database names the family per foundry";
  TJXFontBox fonts;
  const QStringList items = fonts.Items();
  // The family is listed once under its plain name, and no item carries a foundry suffix in
  // brackets. Choosing the family by that name still finds it.
  EXPECT_EQ(items.count("DejaVu Sans"), 1);
  for (const QString& name : items) EXPECT_FALSE(name.contains('[')) << name.toStdString();
  QFont f("DejaVu Sans", 12);
  fonts.SetSelFont(f);
  EXPECT_EQ(fonts.currentText(), "DejaVu Sans");
}

TEST(ZoomBox, ItemsLimitsAndTypedText) {
  TJXZoomBox zoom;
  EXPECT_EQ(zoom.count(), 7);
  EXPECT_EQ(zoom.Zoom(), 100);
  EXPECT_EQ(zoom.currentText(), "100%");
  zoom.SetMin(50);
  // SetMin drops the items below the minimum. The items run from the largest down.
  EXPECT_EQ(zoom.Items(), (QStringList{"200%", "150%", "100%", "75%", "50%"}));
  struct Case {
    const char* text;
    float zoom;
    const char* shown;
  };
  // The cases run in order on one box, so each starts from the previous value. "1,25" and "7" both
  // end at the minimum, 50. "1000" is held at 500. "abc", "%" and "1e400" all leave 500 in place.
  const Case cases[] = {
      {"1,25", 50, "50%"},   {"7", 50, "50%"},     {"150%", 150, "150%"}, {"75.5", 75.5f, "75.5%"},
      {"1000", 500, "500%"}, {"abc", 500, "500%"}, {"%", 500, "500%"},    {"1e400", 500, "500%"},
  };
  for (const auto& c : cases) {
    zoom.setEditText(c.text);
    widgettest::Key(&zoom, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(zoom.Zoom(), c.zoom) << c.text;
    EXPECT_EQ(zoom.currentText(), c.shown) << c.text;
  }
  zoom.setEditText("");
  // While typing, the letter is dropped but the comma and the percent sign stay.
  widgettest::Type(&zoom, "x1,5%");
  EXPECT_EQ(zoom.currentText(), "1,5%");
  // None of these inputs raised an exception to the reporting handler.
  EXPECT_TRUE(widgettest::TakeReportedExceptions().empty());
}

}  // namespace
