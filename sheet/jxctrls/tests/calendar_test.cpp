/*
 * Checks the calendar's date arithmetic and the TJXCalendar widget: its empty state, key
 * navigation, zone layout and frame sizes, the Today and None buttons, arrow auto-repeat, the
 * drop-down month list, day dragging and the month-info callback. Mouse and key input come from
 * the widgettest helpers, and each call to Timer().Tick(0) stands for one timer tick, so the
 * repeat schedules can be checked without waiting.
 */
#include "jxctrls/calendar.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <vector>

#include "uikit/locale.h"
#include "widget_testing.h"
#include "zqbase/format.h"

namespace {

using namespace jxctrls;
using zqbase::EncodeDate;

// Dates as EncodeDate values; the fraction is the time of day.
double D(int y, int m, int d) { return EncodeDate(y, m, d); }

TEST(Calendar, FirstCellAndMonthSteps) {
  // Monday first. November 2003 ends on a Sunday, March 2003 on a Monday.
  ASSERT_EQ(zqbase::DayOfWeek(D(2003, 11, 30)), 1);
  // DayOfWeek counts Sunday as 1 and Monday as 2.
  ASSERT_EQ(zqbase::DayOfWeek(D(2003, 3, 31)), 2);
  // December 2003 begins on a Monday, yet the grid starts one week earlier, on 24 November, so
  // some days of the previous month are always shown.
  EXPECT_EQ(FirstCellDate(D(2003, 12, 10), 0), D(2003, 11, 24));
  EXPECT_EQ(FirstCellDate(D(2003, 4, 10), 0), D(2003, 3, 31));
  EXPECT_EQ(FirstCellDate(D(2003, 4, 10), 6), D(2003, 3, 30));  // Sunday first
  // The day is clamped to the target month's length: 31 January plus one month gives 29 February
  // in the leap year 2004.
  EXPECT_EQ(AddMonths(D(2004, 1, 31), 1), D(2004, 2, 29));
  EXPECT_EQ(AddMonths(D(2004, 3, 31), -1), D(2004, 2, 29));
  // A step that would leave years 1 to 9999 leaves the date unchanged.
  EXPECT_EQ(AddMonths(D(9999, 12, 5), 1), D(9999, 12, 5));  // stays within year 9999
  EXPECT_EQ(AddMonths(D(1, 1, 5), -1), D(1, 1, 5));
}

// An empty calendar has date 0 but shows today's month.
TEST(Calendar, StartsEmptyOnTodaysMonthAndKeepsTimeQuietly) {
  TJXCalendar cal;
  EXPECT_TRUE(cal.Empty());
  EXPECT_EQ(cal.Date(), 0);
  EXPECT_EQ(cal.DisplayedDate(), uikit::Today());
  int changes = 0;
  cal.OnChange = [&](QWidget*) { ++changes; };
  cal.SetDate(D(2004, 3, 1));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(zqbase::DecodeDate(cal.DisplayedDate()).month, 3);
  // Only the time of day differs, so OnChange does not fire, yet the time is stored.
  cal.SetDate(D(2004, 3, 1) + 0.25);  // same whole day as the stored whole day
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(cal.Date(), D(2004, 3, 1) + 0.25);
  cal.SetEmpty(false);
  // Leaving the empty state picks today and keeps the stored time of 0.25.
  EXPECT_EQ(cal.Date(), uikit::Today() + 0.25);
}

TEST(Calendar, KeysMoveTheDate) {
  struct Case {
    double from;
    int key;
    Qt::KeyboardModifiers mods;
    double to;
  };
  // End and Home go to the month's last and first day, PageDown and PageUp to the next and
  // previous month with the day clamped, left and right by one day, and up and down by a week.
  // Shift+Down does nothing, and steps past 31 December 9999 are refused.
  const Case cases[] = {
      {D(2004, 2, 15), Qt::Key_End, Qt::NoModifier, D(2004, 2, 29)},
      {D(2004, 2, 15), Qt::Key_Home, Qt::NoModifier, D(2004, 2, 1)},
      {D(2004, 1, 31), Qt::Key_PageDown, Qt::NoModifier, D(2004, 2, 29)},
      {D(2004, 3, 31), Qt::Key_PageUp, Qt::NoModifier, D(2004, 2, 29)},
      {D(2004, 2, 15), Qt::Key_Left, Qt::NoModifier, D(2004, 2, 14)},
      {D(2004, 2, 15), Qt::Key_Up, Qt::NoModifier, D(2004, 2, 8)},
      {D(2004, 2, 15), Qt::Key_Right, Qt::NoModifier, D(2004, 2, 16)},
      {D(2004, 2, 15), Qt::Key_Down, Qt::NoModifier, D(2004, 2, 22)},
      {D(2004, 2, 15), Qt::Key_Down, Qt::ShiftModifier, D(2004, 2, 15)},
      {D(9999, 12, 31), Qt::Key_Right, Qt::NoModifier, D(9999, 12, 31)},
      {D(9999, 12, 28), Qt::Key_Down, Qt::NoModifier, D(9999, 12, 28)},
      {0, Qt::Key_Right, Qt::NoModifier, D(2004, 6, 16)},  // empty: from today
  };
  for (const auto& c : cases) {
    TJXCalendar cal;
    cal.SetDate(c.from);
    widgettest::Key(&cal, c.key, c.mods);
    EXPECT_EQ(cal.Date(), c.to) << c.from << " key " << c.key;
  }
  TJXCalendar days_only;
  days_only.SetStyles(csDays);
  days_only.SetDate(D(2004, 1, 31));
  widgettest::Key(&days_only, Qt::Key_PageDown);
  // Month paging needs csMonth, so with csDays alone PageDown does nothing.
  EXPECT_EQ(days_only.Date(), D(2004, 1, 31));  // months need csMonth
}

TEST(Calendar, ZonesAndAutoSize) {
  TJXCalendar cal;
  const QFontMetrics fm(cal.font());
  const int th = fm.height(), cw = fm.horizontalAdvance(u'0');
  // The default size follows the font: widths in digit advances, heights in text lines, plus fixed
  // pixel amounts.
  EXPECT_EQ(cal.size(), QSize(14 * cw + 35 + 4 * cw + 2, 7 * th + (th + 2 + 5) + 16 + th + 17));
  const QRect header = cal.ZoneRect(kZoneHeader);
  EXPECT_EQ(header.height(), th + 5);
  // Where zones overlap, ZoneAt gives the arrow, which lies over the header, rather than the
  // header.
  EXPECT_EQ(cal.ZoneAt(cal.ZoneRect(kZoneRightArrow).center()),
            kZoneRightArrow);  // arrow over header
  EXPECT_EQ(cal.ZoneAt(header.center()), kZoneHeader);
  EXPECT_EQ(cal.ZoneAt(cal.ZoneRect(kZoneTodayButton).center()), kZoneTodayButton);
  EXPECT_EQ(cal.ZoneAt({0, 0}), kZoneNone);
  const QRect week = cal.ZoneRect(kZoneWeekDays);
  EXPECT_EQ(cal.ZoneRect(kZoneDays).y(), week.y() + week.height() + 2);

  TJXCalendar days;
  days.SetStyles(csDays);
  // With only csDays, the header, weekday row and Today button take no space.
  EXPECT_TRUE(days.ZoneRect(kZoneHeader).isEmpty());
  EXPECT_TRUE(days.ZoneRect(kZoneWeekDays).isEmpty());
  EXPECT_TRUE(days.ZoneRect(kZoneTodayButton).isEmpty());
  EXPECT_EQ(days.height(), 6 * th + 2 + 13);
  // The day grid starts one pixel down, the default frame extent.
  EXPECT_EQ(days.DayCellRect(0).y(), 1);

  // The frame's parts add up on every side: a 3-D single border (2), the
  // lowered outer bevel (2 wide), BorderWidth 3 and a raised inner bevel.
  const QSize plain = days.size();
  days.SetBorderStyle(TBorderStyle::bsSingle);
  days.SetBevelWidth(2);
  days.SetBorderWidth(3);
  days.SetBevelInner(TBevelCut::bvRaised);
  // 2 for a 3-D single border, 2 for the outer bevel, 3 for the border width and 2 for the inner
  // bevel give 9.
  EXPECT_EQ(days.FrameExtent(), 2 + 2 + 3 + 2);
  // Each side grows from the default extent of 1 to 9, so both axes grow by 2 × 8.
  EXPECT_EQ(days.size(), plain + QSize(2 * 8, 2 * 8));
  EXPECT_EQ(days.DayCellRect(0).topLeft(), QPoint(9 + 2 * cw - 1, 9));
  // A single border without 3-D is 1 pixel instead of 2, so the extent drops from 9 to 8.
  days.SetCtl3D(false);  // a plain border is one pixel
  EXPECT_EQ(days.FrameExtent(), 8);
  days.SetBevelOuter(TBevelCut::bvNone);
  days.SetBevelInner(TBevelCut::bvNone);
  days.SetBorderWidth(0);
  days.SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_EQ(days.FrameExtent(), 0);
  // Extent 0 is 1 less per side than the default, so both axes shrink by 2.
  EXPECT_EQ(days.size(), plain - QSize(2, 2));
  EXPECT_EQ(days.DayCellRect(0).y(), 0);
  EXPECT_EQ(cal.Alignment(), TAlignment::taCenter);
}

TEST(Calendar, TodayAndNoneButtons) {
  TJXCalendar cal;
  cal.SetDate(D(2003, 1, 10));
  int clicks = 0;
  cal.OnClick = [&](QWidget*) { ++clicks; };
  const QPoint none = cal.ZoneRect(kZoneNoneButton).center();
  widgettest::Press(&cal, none);
  widgettest::Release(&cal, none);
  // None clears the date and fires OnClick once.
  EXPECT_EQ(cal.Date(), 0);
  EXPECT_TRUE(cal.Empty());
  EXPECT_EQ(cal.DisplayedDate(), uikit::Today());  // today's month, nothing selected
  EXPECT_EQ(clicks, 1);
  const QPoint today = cal.ZoneRect(kZoneTodayButton).center();
  widgettest::Press(&cal, today);
  widgettest::Release(&cal, today);
  EXPECT_EQ(cal.Date(), uikit::Today());
  // Released elsewhere: no action.
  cal.SetDate(D(2003, 1, 10));
  // The button fires only if the press and the release are on the same button: pressing None and
  // releasing over Today leaves the date alone.
  widgettest::Press(&cal, none);
  widgettest::Move(&cal, today, Qt::LeftButton);
  widgettest::Release(&cal, today);
  EXPECT_EQ(cal.Date(), D(2003, 1, 10));
}

TEST(Calendar, HoldingAnArrowRepeatsOnTheTimerWhileOverIt) {
  TJXCalendar cal;
  cal.SetDate(D(2004, 1, 15));
  const QPoint arrow = cal.ZoneRect(kZoneRightArrow).center();
  widgettest::Press(&cal, arrow);
  auto month = [&] {
    const zqbase::DateParts p = zqbase::DecodeDate(cal.DisplayedDate());
    // The displayed month counted from December 2003, so January 2004 is 1.
    return (p.year - 2004) * 12 + p.month;
  };
  // The press itself steps once.
  EXPECT_EQ(month(), 2);  // at once
  std::vector<int> moved_at;
  for (int tick = 1; tick <= 26; ++tick) {
    const int before = month();
    // Each tick is 50 ms, so tick 5 is 250 ms.
    cal.Timer().Tick(0);
    if (month() != before) moved_at.push_back(tick * 50);
  }
  // 250, 500, 750 ms, then every 100 ms from 1 s.
  EXPECT_EQ(moved_at, (std::vector<int>{250, 500, 750, 1000, 1100, 1200, 1300}));
  widgettest::Move(&cal, cal.ZoneRect(kZoneDays).center(), Qt::LeftButton);
  const int off = month();
  for (int i = 0; i < 10; ++i) cal.Timer().Tick(0);
  // Stepping stops once the mouse leaves the arrow, even though the timer keeps running until the
  // release.
  EXPECT_EQ(month(), off);  // only while the mouse stays on the arrow
  widgettest::Release(&cal, cal.ZoneRect(kZoneDays).center());
  EXPECT_FALSE(cal.Timer().IsActive(0));
  // The arrows change only the displayed month, not the selected date.
  EXPECT_EQ(cal.Date(), D(2004, 1, 15));
}

TEST(Calendar, TheHeaderDropsAMonthListThatScrollsAndPicks) {
  TJXCalendar cal;
  cal.SetDate(D(2004, 5, 15));
  const QPoint header = cal.ZoneRect(kZoneHeader).center();
  widgettest::Press(&cal, header);
  TJXMonthList* list = cal.MonthList();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->isVisible());
  // The list is its own top-level window, centred on the current date, with seven rows plus 2
  // pixels.
  EXPECT_TRUE(list->isWindow());
  EXPECT_EQ(list->Centre(), D(2004, 5, 15));
  EXPECT_EQ(list->height(), 7 * list->RowHeight() + 2);
  // 60 pixels below the list: one month a tick.
  const QPoint below = cal.mapFromGlobal(list->mapToGlobal(QPoint(5, list->height() - 1 + 60)));
  widgettest::Move(&cal, below, Qt::LeftButton);
  // Outside the list nothing is selected, so a release there would pick nothing.
  EXPECT_EQ(list->Selected(), 0);
  for (int i = 0; i < 3; ++i) cal.Timer().Tick(0);
  // At 60 pixels below the list, each tick moves the centre one month: three ticks take May to
  // August.
  EXPECT_EQ(list->Centre(), D(2004, 8, 15));
  // Back inside, on the first row: three months before the centre.
  const QPoint first_row = cal.mapFromGlobal(list->mapToGlobal(QPoint(5, 2)));
  widgettest::Move(&cal, first_row, Qt::LeftButton);
  // The first row is the centre minus three months: August gives May.
  EXPECT_EQ(list->Selected(), D(2004, 5, 15));
  widgettest::Release(&cal, first_row);
  EXPECT_EQ(cal.MonthList(), nullptr);
  EXPECT_EQ(zqbase::DecodeDate(cal.DisplayedDate()).month, 5);
  // With day cells, the pick only changes the displayed month and leaves the date alone.
  EXPECT_EQ(cal.Date(), D(2004, 5, 15));     // with days, the list only shows the month
  EXPECT_EQ(list->ScrollStep({5, -25}), 3);  // the list lives until the loop frees it

  TJXCalendar months;
  months.SetStyles(csMonth | csYear | csArrows);
  months.SetDate(D(2004, 5, 15) + 0.5);
  widgettest::Press(&months, months.ZoneRect(kZoneHeader).center());
  TJXMonthList* l = months.MonthList();
  ASSERT_TRUE(l);
  const QPoint last_row = months.mapFromGlobal(l->mapToGlobal(QPoint(5, l->height() - 3)));
  widgettest::Move(&months, last_row, Qt::LeftButton);
  widgettest::Release(&months, last_row);
  // Without day cells, the picked row becomes the date, keeping the day and the time of day.
  EXPECT_EQ(months.Date(), D(2004, 8, 15) + 0.5);  // without days the pick is the date
}

TEST(Calendar, DraggingOverDaysTracksTheDateAndMonthInfoAsksForTheMonths) {
  TJXCalendar cal;
  // Without csRestDays, cells of the neighbouring months are not pickable, so DayAt gives 0 for
  // them.
  cal.SetStyles(kAllCalendarStyles & ~csRestDays);
  cal.SetDate(D(2004, 6, 1));
  int changes = 0;
  cal.OnChange = [&](QWidget*) { ++changes; };
  // Cell of 1 June 2004 (a Tuesday; the grid starts on Monday 31 May).
  EXPECT_EQ(cal.FirstCell(), D(2004, 5, 31));
  const QPoint first = cal.DayCellRect(1).center();
  const QPoint tenth = cal.DayCellRect(10).center();
  EXPECT_EQ(cal.DayAt(cal.DayCellRect(0).center()), 0);  // May: a rest day
  widgettest::Press(&cal, first);
  widgettest::Move(&cal, tenth, Qt::LeftButton);
  // Dragging with the button held follows the mouse over the days, and OnChange fires once for the
  // change from 1 June to 10 June.
  EXPECT_EQ(cal.Date(), D(2004, 6, 10));
  EXPECT_EQ(changes, 1);
  widgettest::Release(&cal, tenth);
  // A plain click picks the day too: tracking starts at the press.
  widgettest::Press(&cal, cal.DayCellRect(3).center());
  widgettest::Release(&cal, cal.DayCellRect(3).center());
  EXPECT_EQ(cal.Date(), D(2004, 6, 3));
  EXPECT_EQ(changes, 2);
  widgettest::Press(&cal, first);
  widgettest::Move(&cal, tenth, Qt::LeftButton);
  widgettest::Release(&cal, tenth);

  std::vector<int> asked;
  cal.OnGetMonthInfo = [&](QWidget*, int, int month, uint32_t& info) {
    asked.push_back(month);
    // One bit per day, starting from day 1 at bit 0, so bit 4 is day 5.
    info = 1u << 4;  // day 5 bold
  };
  widgettest::Grab(&cal);
  // Only the shown month is asked about when other months' days are hidden.
  EXPECT_EQ(asked, (std::vector<int>{6}));
  cal.SetStyles(kAllCalendarStyles);
  asked.clear();
  widgettest::Grab(&cal);
  // With csRestDays, the previous and next months are asked about too, after the shown month.
  EXPECT_EQ(asked, (std::vector<int>{6, 5, 7}));
}

}  // namespace
