// The month calendar (a header with month, year and arrows, a week-day row,
// six weeks of days, "Today" and "None" buttons) and the month list that
// drops from its header while the mouse is held.
#pragma once

#include <QFrame>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>

#include "jxctrls/popup.h"
#include "uikit/control.h"
#include "uikit/timer.h"

namespace jxctrls {

enum TJXCalendarStyle : uint8_t {
  csYear = 0x01,
  csMonth = 0x02,
  csArrows = 0x04,
  csDays = 0x08,
  csDaysOfWeek = 0x10,
  csRestDays = 0x20,
  csToday = 0x40,
  csNone = 0x80,
};
using TJXCalendarStyles = uint8_t;
inline constexpr TJXCalendarStyles kAllCalendarStyles = 0xFF;

// The panel's bevels: a ring of BevelWidth pixels, cut in or raised.
enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// The calendar's zones.
enum CalendarZone : int {
  kZoneHeader = 0,
  kZoneLeftArrow = 1,
  kZoneRightArrow = 2,
  kZoneDays = 3,
  kZoneWeekDays = 4,
  kZoneNone = 5,
  kZoneTodayButton = 6,
  kZoneNoneButton = 7,
};

// Date helpers on whole days (days since 30 December 1899). A step that
// would leave the years 1..9999 leaves the date as it is.
double AddMonths(double date, int months);
// The first cell of a month grid showing `date`'s month: the latest day, not
// after the last day of the previous month, that falls on `first_day`
// (0 Monday .. 6 Sunday).
double FirstCellDate(double date, int first_day);

class TJXMonthList;

class TJXCalendar : public uikit::TControlOf<QFrame> {
 public:
  using MonthInfoEvent = std::function<void(QWidget* sender, int year, int month, uint32_t& info)>;

  explicit TJXCalendar(QWidget* parent = nullptr);
  ~TJXCalendar() override;

  double Date() const { return date_; }
  void SetDate(double value);
  bool Empty() const;
  void SetEmpty(bool empty);
  TJXCalendarStyles Styles() const { return styles_; }
  void SetStyles(TJXCalendarStyles styles);
  const QString& TextToday() const { return text_today_; }
  void SetTextToday(const QString& text);
  const QString& TextNone() const { return text_none_; }
  void SetTextNone(const QString& text);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value);

  // The panel's frame, outside in: the border (2 pixels sunken with Ctl3D,
  // 1 pixel plain without, with bsSingle), the outer bevel, BorderWidth
  // pixels of the panel's colour, the inner bevel.
  TBevelCut BevelInner() const { return bevel_inner_; }
  void SetBevelInner(TBevelCut cut);
  TBevelCut BevelOuter() const { return bevel_outer_; }
  void SetBevelOuter(TBevelCut cut);
  int BevelWidth() const { return bevel_width_; }
  void SetBevelWidth(int width);  // at least 1
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int width);  // at least 0
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle style);
  // The panel's caption alignment; the calendar shows no caption.
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; }
  // The room the frame takes on each side.
  int FrameExtent() const;

  NotifyEvent OnChange;
  MonthInfoEvent OnGetMonthInfo;

  // What is shown: the displayed date (its month) and the first cell.
  double DisplayedDate() const { return displayed_; }
  double FirstCell() const { return first_cell_; }
  void ShowMonth(double date);

  // Geometry (client coordinates).
  QRect ZoneRect(int zone) const;
  int ZoneAt(QPoint p) const;         // the highest-numbered zone holding p; 5 for none
  QRect DayCellRect(int cell) const;  // 0..41, full cell width
  double DayAt(QPoint p) const;       // 0 for none
  QSize AutoSizeValue() const;
  int HotZone() const { return hot_zone_; }
  int PressedZone() const { return pressed_zone_; }
  TJXMonthList* MonthList() const { return month_list_; }
  uikit::WinTimer& Timer() { return timer_; }

 protected:
  virtual void GetMonthInfo(int year, int month, uint32_t& info);
  virtual void Change();
  void Click() override;
  void DblClick() override;
  void KeyDown(uikit::Word& key, uikit::TShiftState shift) override;
  void MouseDown(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) override;
  void MouseMove(uikit::TShiftState shift, int x, int y) override;
  void MouseUp(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) override;
  void paintEvent(QPaintEvent* event) override;
  void FontChanged() override;
  void Ctl3DChanged() override;

 private:
  struct Zones {
    std::array<QRect, 8> rect;
    int cell_width = 0;
    int cell_height = 0;
  };
  Zones ComputeZones() const;
  QRect ClientRect() const;
  void Measure();
  void ApplyAutoSize();
  void TimerStep();
  void TrackDay();
  void SetHotZone(int zone);
  void FreeMonthList();

  double date_ = 1.0;
  double displayed_ = 0;
  double first_cell_ = 0;
  TJXCalendarStyles styles_ = kAllCalendarStyles;
  QString text_today_;
  QString text_none_;
  bool auto_size_ = true;
  TBevelCut bevel_inner_ = TBevelCut::bvNone;
  TBevelCut bevel_outer_ = TBevelCut::bvLowered;
  int bevel_width_ = 1;
  int border_width_ = 0;
  TBorderStyle border_style_ = TBorderStyle::bsNone;
  TAlignment alignment_ = TAlignment::taCenter;
  int cw_ = 0, th_ = 0, bw_ = 0;
  int hot_zone_ = kZoneNone;
  int pressed_zone_ = kZoneNone;
  int last_pressed_zone_ = kZoneNone;
  QRect pressed_rect_;
  int repeat_counter_ = 0;
  QPoint last_mouse_;
  QPointer<TJXMonthList> month_list_;
  uikit::WinTimer timer_;
};

// The list of seven months around a centre month; the calendar moves it.
class TJXMonthList : public QWidget {
 public:
  TJXMonthList(double centre, int row_height, QWidget* calendar);

  double Centre() const { return centre_; }
  double Selected() const { return selected_; }  // 0: none
  int RowHeight() const { return row_height_; }
  // The mouse at `p` (list coordinates) hovers a row, or none outside.
  void Hover(QPoint p);
  // One scroll step for the mouse at `p`: the ticks to wait for the next.
  int ScrollStep(QPoint p);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect ClientRect() const { return rect().adjusted(1, 1, -1, -1); }

  double centre_;
  double selected_;
  int row_height_;
};

}  // namespace jxctrls
