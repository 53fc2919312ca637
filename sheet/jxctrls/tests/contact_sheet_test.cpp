// One picture of the controls in their states, for a person to look at:
// <build>/test-output/controls-contact-sheet.png.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "jxctrls/calendar.h"
#include "jxctrls/colors.h"
#include "jxctrls/edits.h"
#include "jxctrls/flatlook.h"
#include "jxctrls/pickbox.h"
#include "jxctrls/popup.h"
#include "widget_testing.h"
#include "zqbase/format.h"

namespace {

using namespace jxctrls;

// Draws `widget` with a caption into the sheet at `at`; returns its height.
int Place(QPainter& p, QWidget* widget, QPoint at, const QString& caption) {
  // The caption's baseline sits 12 px below `at` and the grab starts 18 px below it, so the
  // returned height includes that 18-pixel caption band; every caller here ignores it.
  p.setPen(Qt::black);
  p.drawText(at + QPoint(0, 12), caption);
  p.drawImage(at + QPoint(0, 18), widgettest::Grab(widget));
  return widget->height() + 18;
}

// Fills the 900×700 sheet with a pale background, draws each control where it was placed, and only
// checks that the PNG was written; no pixel is compared.
TEST(ContactSheet, ControlsInTheirStates) {
  QImage sheet(900, 700, QImage::Format_RGB32);
  sheet.fill(QColor(236, 233, 216));
  QPainter p(&sheet);

  TJXColorBox plain;
  // Selecting palette index 10 through OwnColors shows a box with one cell picked, next to a box
  // that shows only its automatic band.
  plain.OwnColors().SetIndex(10);
  Place(p, &plain, {10, 10}, "colour box, index 10");
  TJXColorBox automatic;
  automatic.SetAutoText(u8"自动 Automatic");
  Place(p, &automatic, {170, 10}, "AutoText, automatic");

  TJXCalendar cal;
  cal.SetDate(zqbase::EncodeDate(2004, 6, 9));
  // Bit n of `info` marks day n+1 of the month: bit 0 is 1 June and bit 19 is 20 June; other
  // months are left as they come.
  cal.OnGetMonthInfo = [](QWidget*, int, int month, uint32_t& info) {
    if (month == 6) info = (1u << 0) | (1u << 19);  // 1 and 20 June bold
  };
  Place(p, &cal, {340, 10}, "calendar: 9 June picked, bold 1, 20");
  TJXCalendar days;
  days.SetStyles(csDays | csDaysOfWeek);
  // 29 February 2004 exists because 2004 is a leap year, so this date is valid.
  days.SetDate(zqbase::EncodeDate(2004, 2, 29));
  Place(p, &days, {600, 10}, "days and week days");

  // Typed edits and the colour edit, plain and with the flat look.
  auto edits_row = [&](int y, const QString& title) {
    // The edits are locals of the lambda, so each call builds a fresh set and destroys it on
    // return; this lets the same row be drawn once plain and once after the flat look is
    // installed.
    TJXEdit spin;
    spin.resize(120, 24);
    spin.SetAsInteger(42);
    TJXEdit date;
    date.resize(120, 24);
    date.SetAsDate(zqbase::EncodeDate(2004, 6, 15));
    TJXEdit extra;
    extra.resize(120, 24);
    extra.SetAsString(u8"附加 extra");
    extra.SetEditButton(TJXEditButton::ebExtra);
    TJXEdit disabled;
    disabled.resize(120, 24);
    disabled.SetAsFloat(2.5);
    disabled.setEnabled(false);
    TJXColorEdit colour;
    colour.resize(120, 24);
    colour.SetSelColor(zqbase::RGB(0, 127, 127));
    TJXColorEdit none;
    none.resize(120, 24);
    none.SetAutoText(u8"自动");
    // Each edit is 120 px wide and placed 135 px apart, so the six land at x = 10, 145, …, 685;
    // only the first one carries the row title.
    int x = 10;
    for (QWidget* w :
         std::initializer_list<QWidget*>{&spin, &date, &extra, &disabled, &colour, &none}) {
      w->ensurePolished();
      Place(p, w, {x, y}, x == 10 ? title : QString());
      x += 135;
    }
    // A hot, pressed spinner.
    if (FlatLookInstalled()) SetFlatForcedHot(&spin, true);
  };
  edits_row(220, "edits: spinner, date, extra, disabled, colour, auto colour");
  // The flat look is installed and the application marked active only around the second row and
  // the held spinner; RemoveFlatLook at the end keeps the pick boxes and the panel in the plain
  // look.
  InstallFlatLook();
  SetFlatAppActive(true);
  edits_row(270, "the same with the flat look");
  {
    TJXEdit pressed;
    pressed.resize(120, 24);
    pressed.SetAsInteger(7);
    pressed.ensurePolished();
    // The grab is taken between key down and key up, so the picture shows the pressed part; the
    // KeyUp releases it before the edit is destroyed.
    widgettest::Key(&pressed, Qt::Key_Up, Qt::ShiftModifier);  // held: pressed and hot
    Place(p, &pressed, {10, 320}, "flat, spinner held up");
    widgettest::KeyUp(&pressed, Qt::Key_Up, Qt::ShiftModifier);
  }
  RemoveFlatLook();

  // Pick boxes.
  TJXFontBox fonts;
  fonts.resize(180, 24);
  fonts.SetSelFont(QFont("DejaVu Sans", 10));
  Place(p, &fonts, {160, 320}, "font box");
  TJXFontSizeBox sizes;
  sizes.resize(60, 24);
  sizes.SetFontSize(12);
  Place(p, &sizes, {350, 320}, "size");
  TJXZoomBox zoom;
  zoom.resize(80, 24);
  zoom.SetZoom(75);
  Place(p, &zoom, {420, 320}, "zoom");
  TJXPickBox pick;
  pick.resize(120, 24);
  pick.SetItems({u8"苹果 Apple", "Apricot"});
  pick.setCurrentIndex(0);
  Place(p, &pick, {510, 320}, "pick box");

  // The popup panel's frame with a colour grid inside, as it drops down.
  TJXPopupPanel panel;
  // The inner grid is offset by FrameExtent on each side, and the panel is sized to the grid plus
  // twice that extent, so the frame wraps the grid exactly.
  panel.SetBorderWidth(2);
  TJXProColorBox inner(&panel);
  TJXColors shared;
  inner.WorkOn(&shared);
  inner.move(panel.FrameExtent(), panel.FrameExtent());
  panel.resize(inner.width() + 2 * panel.FrameExtent(), inner.height() + 2 * panel.FrameExtent());
  Place(p, &panel, {10, 380}, "popup panel with colour grid");
  // `shared` is declared after `inner`, so it is destroyed first; detaching here keeps `inner`
  // from pointing at a TJXColors object that no longer exists.
  inner.WorkOn(nullptr);

  // The edit buttons three times larger, to check their pixels.
  const QImage strip = sheet.copy(QRect(8, 236, 260, 112));
  p.drawText(QPoint(190, 392), "edit buttons, x3");
  p.drawImage(QPoint(190, 396),
              strip.scaled(strip.size() * 3 / 1, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                  .copy(0, 0, 700, 300));

  // Painting is ended before the image is handed to SavePng.
  p.end();
  const std::string path = widgettest::SavePng(sheet, "controls-contact-sheet");
  EXPECT_FALSE(path.empty());
}

}  // namespace
