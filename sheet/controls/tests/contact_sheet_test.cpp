// One picture of the controls in their states, for a person to look at:
// <build>/test-output/controls-contact-sheet.png.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include "jxctrls/calendar.h"
#include "jxctrls/colors.h"
#include "jxctrls/popup.h"
#include "widget_testing.h"
#include "zqbase/format.h"

namespace {

using namespace jx;

// Draws `widget` with a caption into the sheet at `at`; returns its height.
int Place(QPainter& p, QWidget* widget, QPoint at, const QString& caption) {
  p.setPen(Qt::black);
  p.drawText(at + QPoint(0, 12), caption);
  p.drawImage(at + QPoint(0, 18), widgettest::Grab(widget));
  return widget->height() + 18;
}

TEST(ContactSheet, ControlsInTheirStates) {
  QImage sheet(900, 700, QImage::Format_RGB32);
  sheet.fill(QColor(236, 233, 216));
  QPainter p(&sheet);

  TJXColorBox plain;
  plain.OwnColors().SetIndex(10);
  Place(p, &plain, {10, 10}, "colour box, index 10");
  TJXColorBox automatic;
  automatic.SetAutoText(u8"自动 Automatic");
  Place(p, &automatic, {170, 10}, "with AutoText, automatic chosen");

  TJXCalendar cal;
  cal.SetDate(zqbase::EncodeDate(2004, 6, 9));
  cal.OnGetMonthInfo = [](QWidget*, int, int month, uint32_t& info) {
    if (month == 6) info = (1u << 0) | (1u << 19);  // 1 and 20 June bold
  };
  Place(p, &cal, {340, 10}, "calendar: 9 June selected, today 15, bold 1 and 20");
  TJXCalendar days;
  days.SetStyles(csDays | csDaysOfWeek);
  days.SetDate(zqbase::EncodeDate(2004, 2, 29));
  Place(p, &days, {600, 10}, "days and week days only");

  p.end();
  const std::string path = widgettest::SavePng(sheet, "controls-contact-sheet");
  EXPECT_FALSE(path.empty());
}

}  // namespace
