/*
 * Drives TJXEdit and TJXColorEdit through synthetic focus, key and mouse events, checking their
 * values, shown text and button parts. It covers typed integers, floats, times and dates with
 * limits, rounding and display formats. It also covers spin steps, including the repeat schedule
 * advanced by hand through the edit's timer, and the OnButton veto. A fixture with a real active
 * window is used for the calendar and colour drop-downs. The last tests cover the flat look's hot
 * state, char case, password echo, auto-select and the borderless button rect.
 */
#include "jxctrls/edits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QTimer>

#include "jxctrls/flatlook.h"
#include "widget_testing.h"
#include "zqbase/format.h"
#include "zqqt/edges.h"

namespace {

using namespace jxctrls;

// The focus event is sent straight to the widget, so the edit runs its enter and leave logic
// without a window ever being activated.
void Focus(QWidget* w, bool in) {
  QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(w, &e);
}

// Enters the edit, replaces its text by typing, and leaves it.
void TypeAndLeave(TJXEdit& edit, const QString& text) {
  Focus(&edit, true);
  edit.selectAll();
  widgettest::Type(&edit, text);
  Focus(&edit, false);
}

TEST(JXEdit, IntegerLimitsRoundingAndFormats) {
  TJXEdit edit;
  edit.SetAsInteger(0);
  edit.SetNumMin(0);
  edit.SetNumMax(50);
  // With eoAutoButton, an integer edit picks the spinner button by itself.
  edit.SetOptions(eoAutoButton | eoUseMin | eoUseMax);
  EXPECT_EQ(edit.EditButton(), TJXEditButton::ebSpinner);
  struct Case {
    const char* typed;
    int value;
    const char* shown;
  };
  // On leaving, 75 is clamped to the maximum of 50 and -5 to the minimum of 0, and empty text
  // reads as 0 and is shown as "0".
  const Case cases[] = {{"75", 50, "50"}, {"36", 36, "36"}, {"-5", 0, "0"}, {"", 0, "0"}};
  for (const auto& c : cases) {
    TypeAndLeave(edit, c.typed);
    EXPECT_EQ(edit.AsInteger(), c.value) << c.typed;
    EXPECT_EQ(edit.text(), c.shown) << c.typed;
  }
  // Text that only a float reads (typed keys are filtered, so set it).
  struct Set {
    const char* text;
    int value;
  };
  // Text set by code is rounded on leaving: 3.6 gives 4 and 2.5 gives 2. Unreadable text gives 0,
  // and 1e300 is clamped to the maximum of 50.
  const Set sets[] = {{"3.6", 4}, {"2.5", 2}, {"abc", 0}, {"1e300", 50}};
  for (const auto& s : sets) {
    Focus(&edit, true);
    edit.setText(s.text);
    edit.setModified(true);
    Focus(&edit, false);
    EXPECT_EQ(edit.AsInteger(), s.value) << s.text;
  }
  // The integer key filter refuses both the letter and the decimal point, so the text is
  // unchanged.
  widgettest::Type(&edit, "a.");  // refused keys
  EXPECT_EQ(edit.text(), "50");
  // Leaving shows Format, entering the editing format.
  edit.SetFormat("0 'pcs'");
  EXPECT_EQ(edit.text(), "50 pcs");
  Focus(&edit, true);
  EXPECT_EQ(edit.text(), "50");
  Focus(&edit, false);
  // Nothing in the steps above may have reported an exception.
  EXPECT_TRUE(widgettest::TakeReportedExceptions().empty());
}

// The default increment is 0.5 and integer steps are rounded but never below 1. Releasing Shift
// clears the pressed part. A negative increment is replaced by 0.1.
TEST(JXEdit, SpinStepsAndTheRepeatScheduleOnTheTimer) {
  TJXEdit edit;
  edit.SetAsInteger(10);
  EXPECT_DOUBLE_EQ(edit.Increment(), 0.5);
  widgettest::Key(&edit, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(edit.AsInteger(), 11);  // 0.5 rounds to 0, at least 1
  widgettest::KeyUp(&edit, Qt::Key_Up, Qt::ShiftModifier);
  edit.SetIncrement(2.5);
  widgettest::Key(&edit, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(edit.AsInteger(), 13);  // 2.5 rounds to 2
  widgettest::KeyUp(&edit, Qt::Key_Shift);
  EXPECT_EQ(edit.PressedPart(), -1);
  edit.SetIncrement(-1);
  EXPECT_DOUBLE_EQ(edit.Increment(), 0.1);

  // Shift+Down steps at once and repeats while held: 250 ms, every 250 ms,
  // every 100 ms from 1.5 s, every 50 ms from 3 s.
  edit.SetIncrement(1);
  edit.SetAsInteger(1000);
  // The first step happens on key down, before any timer tick.
  widgettest::Key(&edit, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(edit.AsInteger(), 999);
  std::vector<int> steps_at;
  // 62 manual ticks of timer 0 stand for 50 ms each, 3.1 s in all. The tick times at which the
  // value changed are recorded and compared with the schedule above.
  for (int tick = 1; tick <= 62; ++tick) {
    const int before = edit.AsInteger();
    edit.Timer().Tick(0);
    if (edit.AsInteger() != before) steps_at.push_back(tick * 50);
  }
  EXPECT_EQ(steps_at, (std::vector<int>{250,  500,  750,  1000, 1250, 1500, 1600, 1700,
                                        1800, 1900, 2000, 2100, 2200, 2300, 2400, 2500,
                                        2600, 2700, 2800, 2900, 3000, 3050, 3100}));
  widgettest::KeyUp(&edit, Qt::Key_Down, Qt::ShiftModifier);
  // Releasing the key stops timer 0, so no further repeats follow.
  EXPECT_FALSE(edit.Timer().IsActive(0));
  const int held = edit.AsInteger();
  widgettest::Key(&edit, Qt::Key_Down);  // plain Down does nothing
  EXPECT_EQ(edit.AsInteger(), held);

  // The mouse on the upper and lower halves of the button.
  const QRect button = edit.ButtonRect();
  widgettest::Press(&edit, {button.center().x(), button.top() + 1});
  EXPECT_EQ(edit.AsInteger(), held + 1);
  EXPECT_EQ(edit.PressedPart(), kSpinUp);
  widgettest::Release(&edit, {button.center().x(), button.top() + 1});
  EXPECT_EQ(edit.PressedPart(), -1);
  widgettest::Press(&edit, {button.center().x(), edit.height() - 3});
  widgettest::Release(&edit, {button.center().x(), edit.height() - 3});
  EXPECT_EQ(edit.AsInteger(), held);

  // OnButton can refuse the default action.
  edit.OnButton = [](QWidget*, TJXButtonType part, bool& run) { run = part != kSpinUp; };
  widgettest::Key(&edit, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(edit.AsInteger(), held);
}

// The float filter drops the "x" but keeps the exponent. 1E2 = 100 is clamped to the maximum of
// 10, and a 0.25 step down then gives 9.75.
TEST(JXEdit, FloatTimeAndDateText) {
  TJXEdit f;
  f.SetAsFloat(1);
  f.SetNumMax(10);
  f.SetOptions(eoAutoButton | eoUseMax);
  Focus(&f, true);
  f.selectAll();
  widgettest::Type(&f, "1xE2");
  EXPECT_EQ(f.text(), "1E2");
  Focus(&f, false);
  EXPECT_DOUBLE_EQ(f.AsFloat(), 10);
  EXPECT_EQ(f.text(), "10");
  f.SetIncrement(0.25);
  widgettest::Key(&f, Qt::Key_Down, Qt::ShiftModifier);
  widgettest::KeyUp(&f, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_DOUBLE_EQ(f.AsFloat(), 9.75);

  TJXEdit t;
  // A time edit gets no button. The time filter keeps "1:30 p", which leaving parses as 13:30.
  t.SetAsTime(0);
  EXPECT_EQ(t.EditButton(), TJXEditButton::ebNone);
  Focus(&t, true);
  t.selectAll();
  widgettest::Type(&t, "1:30 px");
  EXPECT_EQ(t.text(), "1:30 p");
  Focus(&t, false);
  EXPECT_DOUBLE_EQ(t.AsTime(), zqbase::EncodeTime(13, 30, 0, 0));

  TJXEdit d;
  // The none and today words match regardless of case. "(NONE)" sets the date to 0 and shows the
  // none text, and "TODAY" takes the test clock's 15 June 2004. Dates are shown as dd/mm/yyyy and
  // typed day first, so "7 8 2003" is 7 August.
  d.SetCalNone("(none)");
  d.SetCalToday("today");
  d.SetAsDate(zqbase::EncodeDate(2004, 3, 5));
  EXPECT_EQ(d.EditButton(), TJXEditButton::ebCombo);
  EXPECT_EQ(d.text(), "05/03/2004");
  TypeAndLeave(d, "(NONE)");
  EXPECT_EQ(d.AsDate(), 0);
  EXPECT_EQ(d.text(), "(none)");
  TypeAndLeave(d, "TODAY");
  EXPECT_EQ(d.AsDate(), zqbase::EncodeDate(2004, 6, 15));
  TypeAndLeave(d, "7 8 2003");
  EXPECT_EQ(d.AsDate(), zqbase::EncodeDate(2003, 8, 7));

  // Choosing a button by hand ends the automatic choice.
  d.SetEditButton(TJXEditButton::ebExtra);
  EXPECT_FALSE(d.Options() & eoAutoButton);
  d.SetEditType(TJXEditType::etInteger);
  EXPECT_EQ(d.EditButton(), TJXEditButton::ebExtra);
}

// The drop-down tests need a shown, active window; if activation fails, the ASSERT in SetUp stops
// the test.
class DropDownTest : public testing::Test {
 protected:
  void SetUp() override {
    form.resize(400, 300);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  QWidget form;
};

TEST_F(DropDownTest, TheDateEditPicksFromACalendar) {
  auto* d = new TJXEdit(&form);
  d->setGeometry(10, 10, 120, 24);
  d->show();
  d->SetAsDate(zqbase::EncodeDate(2004, 6, 1));
  // The queued lambda acts on the open panel and clicks a day. The key call is checked only after
  // it returns with the panel closed, and the pressed part is then cleared.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(d->OpenPanel());
    auto* cal = d->OpenPanel()->PopupWindow()->findChild<TJXCalendar*>();
    ASSERT_TRUE(cal);
    EXPECT_EQ(cal->Date(), zqbase::EncodeDate(2004, 6, 1));
    // 10 June 2004: the grid starts on Monday 31 May.
    widgettest::WindowClick(cal, cal->DayCellRect(10).center());
  });
  widgettest::Key(d, Qt::Key_Down, Qt::AltModifier);
  EXPECT_EQ(d->AsDate(), zqbase::EncodeDate(2004, 6, 10));
  EXPECT_EQ(d->PressedPart(), -1);

  // Escape on the popup closes it without changing the date chosen before.
  QTimer::singleShot(0, [&] { QTest::keyClick(d->OpenPanel()->PopupWindow(), Qt::Key_Escape); });
  const QRect button = d->ButtonRect();
  widgettest::Press(d, button.center());
  widgettest::Release(d, button.center());
  EXPECT_EQ(d->AsDate(), zqbase::EncodeDate(2004, 6, 10));  // cancelled
}

// The colour edit starts with no colour and ignores typed text. A click away from the border opens
// the palette, and clicking cell 2 selects RGB(48, 48, 0). The edit then paints that colour and
// fires OnChange once. The automatic entry at (60, 4) sets clNone again and fires a second change.
TEST_F(DropDownTest, TheColourEditShowsAutoTextAndPicks) {
  auto* c = new TJXColorEdit(&form);
  c->setGeometry(10, 50, 120, 24);
  c->SetAutoText("Auto");
  c->show();
  EXPECT_EQ(c->SelColor(), zqbase::clNone);
  int changes = 0;
  c->OnChange = [&](QWidget*) { ++changes; };
  widgettest::Type(c, "abc");
  EXPECT_TRUE(c->text().isEmpty());
  const QPoint middle(30, 12);
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(c->OpenPanel());
    auto* box = c->OpenPanel()->PopupWindow()->findChild<TJXColorBox*>();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->Dialog(), TJXColorDialog::cbdRightClick);
    widgettest::WindowClick(box, box->Layout().CellRect(2).center());
  });
  widgettest::Press(c, middle);  // anywhere but the border opens the palette
  widgettest::Release(c, middle);
  EXPECT_EQ(c->SelColor(), zqbase::RGB(48, 48, 0));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(widgettest::Grab(c).pixel(middle), zqqt::ToQColor(zqbase::RGB(48, 48, 0)).rgb());

  QTimer::singleShot(0, [&] {
    auto* box = c->OpenPanel()->PopupWindow()->findChild<TJXColorBox*>();
    widgettest::WindowClick(box, {60, 4});  // the automatic entry
  });
  widgettest::Press(c, middle);
  widgettest::Release(c, middle);
  EXPECT_EQ(c->SelColor(), zqbase::clNone);
  EXPECT_EQ(changes, 2);
}

// The edit lives in an inner scope, so it is destroyed before RemoveFlatLook. Its button is one
// pixel narrower than FlatDropButtonWidth(14), and holding the spinner key keeps it hot until
// release.
TEST(JXEdit, FlatLookKeepsAPressedEditHot) {
  InstallFlatLook();
  SetFlatAppActive(true);
  {
    TJXEdit edit;
    edit.resize(100, 24);
    edit.SetAsInteger(1);
    edit.ensurePolished();
    EXPECT_EQ(edit.ButtonRect().width(), FlatDropButtonWidth(14) - 1);
    widgettest::Key(&edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_TRUE(IsFlatHot(&edit));
    widgettest::KeyUp(&edit, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_FALSE(IsFlatHot(&edit));
  }
  RemoveFlatLook();
}

// The char case converts both the existing text and the typed keys, and end(false) puts the cursor
// after the text without selecting.
TEST(JXEdit, CharCasePasswordAutoSelectAndBorder) {
  TJXEdit edit;
  edit.SetAsString("MiXed");
  edit.SetCharCase(TEditCharCase::ecLowerCase);
  EXPECT_EQ(edit.text(), "mixed");
  edit.SetCharCase(TEditCharCase::ecUpperCase);
  edit.end(false);
  widgettest::Type(&edit, "ab1");
  EXPECT_EQ(edit.text(), "MIXEDAB1");

  // A non-null password char switches the echo mode to Password, and a null QChar switches it back
  // to Normal.
  edit.SetPasswordChar(u'*');
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  edit.SetPasswordChar(QChar());
  EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);

  // Entering by the keyboard or by code selects all; by a click it does not,
  // and without AutoSelect nothing is selected at all.
  auto enter = [&](Qt::FocusReason reason) {
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(&edit, &out);
    edit.deselect();
    QFocusEvent in(QEvent::FocusIn, reason);
    QApplication::sendEvent(&edit, &in);
    return edit.selectedText();
  };
  EXPECT_EQ(enter(Qt::OtherFocusReason), "MIXEDAB1");
  EXPECT_EQ(enter(Qt::MouseFocusReason), "");
  edit.SetAutoSelect(false);
  EXPECT_EQ(enter(Qt::TabFocusReason), "");

  edit.resize(80, 22);
  edit.SetEditButton(TJXEditButton::ebCombo);
  const QRect framed = edit.ButtonRect();
  edit.SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_EQ(edit.BorderStyle(), TBorderStyle::bsNone);
  // Without a border, the button moves 2 px right and grows 2 px up and down.
  EXPECT_EQ(edit.ButtonRect(), framed.adjusted(2, -2, 2, 2));  // the button reaches the edges
}

}  // namespace
