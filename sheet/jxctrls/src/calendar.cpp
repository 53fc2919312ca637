/*
 * Implements a month calendar control and the drop-down month list it opens from its header.
 * TJXCalendar keeps the selected date as a day serial plus a time fraction, with whole day 0
 * meaning empty, and tracks displayed_ (a day of the shown month) and first_cell_ (the date in the
 * top-left of a 42-cell, 7-column grid). ComputeZones derives every rectangle from the client area
 * and the font measures, so painting, hit testing and auto sizing all agree. A press records a
 * pressed and a hot zone; while the button is held, a timer repeats arrow steps or scrolls the
 * month list, and MouseUp applies the list choice and ends the press.
 */
#include "jxctrls/calendar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "jxctrls/colors.h"
#include "jxctrls/flatlook.h"
#include "uikit/locale.h"
#include "uikit/release.h"
#include "zqbase/format.h"
#include "zqqt/edges.h"

namespace jxctrls {

using namespace zqqt;
using zqbase::kBorderRect;

namespace {

// Builds a rectangle from edges and clamps a reversed span to zero size, e.g. Span(10, 0, 5, 4)
// has width 0, so a control that is too small yields empty zones.
QRect Span(int left, int top, int right, int bottom) {
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}
int RightOf(const QRect& r) { return r.x() + r.width(); }
int BottomOf(const QRect& r) { return r.y() + r.height(); }

constexpr double kFirstDay = -693593.0;  // 1 January 0001
constexpr double kLastDay = 2958465.0;   // 31 December 9999

// Day part by floor, not truncation: for -1.25 the day is -2 and TimePart gives 0.75, so the time
// fraction stays non-negative for dates before the zero serial.
double WholeDays(double d) { return std::floor(d); }
double TimePart(double d) { return d - std::floor(d); }

QString MonthText(double date, bool with_year) {
  const zqbase::DateParts p = zqbase::DecodeDate(date);
  // Month names are indexed from 0, so month 1 reads entry 0.
  QString text = QString::fromStdString(uikit::LocaleInfo::Current().long_month_names[p.month - 1]);
  if (with_year) text += QStringLiteral(" %1").arg(p.year);
  return text;
}

// The month must be 1..12; February gets 29 days only in leap years.
int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && zqbase::IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

// Counts months from year 0 so that carries cross year boundaries, e.g. 30 November 2023 plus 3
// gives total 2023*12 + 10 + 3 = 24289, year 2024, month 2, and the day is clamped to 29. A result
// outside the years 1..9999 returns the date unchanged; the time part is kept.
double AddMonths(double date, int months) {
  const zqbase::DateParts p = zqbase::DecodeDate(date);
  const int total = p.year * 12 + (p.month - 1) + months;
  const int year = total / 12;
  const int month = total % 12 + 1;
  if (year < 1 || year > 9999) return date;
  return zqbase::EncodeDate(year, month, std::min(p.day, DaysInMonth(year, month))) +
         TimePart(date);
}

// Returns the last day on or before the end of the previous month that falls on the locale's first
// weekday, so the grid always starts with at least one day of the previous month.
double FirstCellDate(double date, int first_day) {
  const zqbase::DateParts p = zqbase::DecodeDate(date);
  const double last_of_previous = zqbase::EncodeDate(p.year, p.month, 1) - 1;
  // DayOfWeek: 1 Sunday .. 7 Saturday; first_day: 0 Monday .. 6 Sunday.
  const int target = (first_day + 1) % 7 + 1;
  // Days to step back from the previous month's last day, e.g. a Wednesday (4) with a Monday start
  // (2) gives 2.
  const int back = (zqbase::DayOfWeek(last_of_previous) - target + 7) % 7;
  return last_of_previous - back;
}

// --- calendar ------------------------------------------------------------------

TJXCalendar::TJXCalendar(QWidget* parent)
    : TControlOf<QFrame>(parent), timer_([this](int) { TimerStep(); }, this) {
  // Strong focus is needed for the keyboard navigation in KeyDown; mouse tracking lets MouseMove
  // update the hot zone without a press.
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetColor(zqbase::clWindow);
  // Measures before any sizing, since AutoSizeValue reads cw_, th_ and bw_.
  Measure();
  // Set internally to 1 first, so the first SetDate runs whole and shows today.
  date_ = 1.0;
  SetEmpty(true);
  ApplyAutoSize();
}

// Stops the repeat timer before the month list is freed, so no TimerStep can reach a list that is
// being released.
TJXCalendar::~TJXCalendar() {
  timer_.KillAll();
  FreeMonthList();
}

void TJXCalendar::SetDate(double value) {
  // Compares the new whole day with the stored value; on a difference the month containing the
  // date (or today's month when empty) is shown and OnChange fires.
  if (WholeDays(value) != date_) {
    date_ = value;
    ShowMonth(WholeDays(value) == 0 ? uikit::Today() : value);
    Change();
    update();
  }
  // Stores the value in every case, so a call that fails the test above still takes the new time
  // part, without firing OnChange.
  date_ = value;
}

// Empty means whole day 0; a time fraction alone does not make the date non-empty.
bool TJXCalendar::Empty() const { return WholeDays(date_) == 0; }

void TJXCalendar::SetEmpty(bool empty) {
  // Leaving the empty state picks today but keeps the current time part.
  if (empty)
    SetDate(0);
  else
    SetDate(uikit::Today() + TimePart(date_));
}

void TJXCalendar::SetStyles(TJXCalendarStyles styles) {
  if (styles == styles_) return;
  styles_ = styles;
  ApplyAutoSize();
  update();
}

void TJXCalendar::SetTextToday(const QString& text) {
  if (text == text_today_) return;
  text_today_ = text;
  // Measure runs before ApplyAutoSize because the button width bw_ depends on the caption.
  Measure();
  ApplyAutoSize();
  update();
}

void TJXCalendar::SetTextNone(const QString& text) {
  if (text == text_none_) return;
  text_none_ = text;
  Measure();
  ApplyAutoSize();
  update();
}

void TJXCalendar::SetAutoSize(bool value) {
  auto_size_ = value;
  ApplyAutoSize();
}

// Returns early only for the same day; any other day recomputes the grid start, even within the
// same month.
void TJXCalendar::ShowMonth(double date) {
  if (WholeDays(date) == displayed_) return;
  displayed_ = WholeDays(date);
  first_cell_ = FirstCellDate(displayed_, uikit::LocaleInfo::Current().first_day_of_week);
  update();
}

void TJXCalendar::Measure() {
  const QFontMetrics fm(font());
  cw_ = fm.horizontalAdvance(u'0');
  th_ = fm.height();
  // bw_ is the wider of the two captions, using the same "Today" and "None" fallbacks that
  // paintEvent draws, so both buttons fit either text.
  bw_ =
      std::max(fm.horizontalAdvance(text_today_.isEmpty() ? QStringLiteral("Today") : text_today_),
               fm.horizontalAdvance(text_none_.isEmpty() ? QStringLiteral("None") : text_none_));
}

// Sums the frame in the order paintEvent draws it, e.g. a single 3D border (2), outer and inner
// bevels of width 1 and border width 2 give 6 on each side.
int TJXCalendar::FrameExtent() const {
  int e = border_style_ == TBorderStyle::bsSingle ? (Ctl3D() ? 2 : 1) : 0;
  if (bevel_outer_ != TBevelCut::bvNone) e += bevel_width_;
  if (bevel_inner_ != TBevelCut::bvNone) e += bevel_width_;
  return e + border_width_;
}

void TJXCalendar::SetBevelInner(TBevelCut cut) {
  bevel_inner_ = cut;
  ApplyAutoSize();
  update();
}

void TJXCalendar::SetBevelOuter(TBevelCut cut) {
  bevel_outer_ = cut;
  ApplyAutoSize();
  update();
}

void TJXCalendar::SetBevelWidth(int width) {
  // A bevel is at least one pixel wide.
  bevel_width_ = std::max(1, width);
  ApplyAutoSize();
  update();
}

void TJXCalendar::SetBorderWidth(int width) {
  border_width_ = std::max(0, width);
  ApplyAutoSize();
  update();
}

void TJXCalendar::SetBorderStyle(TBorderStyle style) {
  border_style_ = style;
  ApplyAutoSize();
  update();
}

void TJXCalendar::Ctl3DChanged() { ApplyAutoSize(); }

QSize TJXCalendar::AutoSizeValue() const {
  // Worked example with frame 0, th_ 16, cw_ 8 and every style: header 21, days with weekday row
  // 7*16 + 21 + 16 = 149, buttons add 33 for 182; width 14*8 + 35 = 147, kept over 2*bw_ + 5 when
  // that is smaller, plus 32 gives 179.
  const int dx = 2 * FrameExtent(), dy = dx;
  int h = dy;
  if (styles_ & (csYear | csMonth)) h = th_ + dy + 5;
  if (styles_ & csDays) h = (styles_ & csDaysOfWeek) ? 7 * th_ + h + 16 : 6 * th_ + h + 13;
  if (styles_ & (csToday | csNone)) h += th_ + 17;
  int w = 14 * cw_ + 35;
  if ((styles_ & csToday) && (styles_ & csNone))
    w = std::max(w, 2 * bw_ + 5);
  else if (styles_ & (csToday | csNone))
    w = std::max(w, bw_);
  w += 4 * cw_ + dx;
  return QSize(w, h);
}

void TJXCalendar::ApplyAutoSize() {
  // With auto size off only the minimum is lifted; the current size stays as it is.
  if (!auto_size_) {
    setMinimumSize(0, 0);
    return;
  }
  const QSize s = AutoSizeValue();
  setMinimumSize(s);
  resize(s);
}

QRect TJXCalendar::ClientRect() const {
  const int e = FrameExtent();
  return rect().adjusted(e, e, -e, -e);
}

TJXCalendar::Zones TJXCalendar::ComputeZones() const {
  Zones z;
  const QRect client = ClientRect();
  int left = client.x(), top = client.y(), right = RightOf(client), bottom = BottomOf(client);
  if (styles_ & (csYear | csMonth)) {
    // The header is a band th_ + 5 high; the arrows are squares of that height at both ends of it.
    z.rect[kZoneHeader] = Span(left, top, right, top + th_ + 5);
    if (styles_ & csArrows) {
      z.rect[kZoneLeftArrow] = Span(left, top, left + th_ + 5, top + th_ + 5);
      z.rect[kZoneRightArrow] = Span(right - (th_ + 5), top, right, top + th_ + 5);
    }
    top += th_ + 5;
  }
  // The day grid and the button band are inset by about two digit widths on each side.
  left += 2 * cw_ - 1;
  right -= 2 * cw_ + 1;
  if (styles_ & (csToday | csNone)) {
    // The button band takes th_ + 18 at the bottom; each button is bw_ + 17 by th_ + 7 and is
    // centred in its part of the band.
    const int band_top = bottom - (th_ + 18);
    auto button = [&](int part_left, int part_right) {
      const int w = bw_ + 17, h = th_ + 7;
      const int x = (part_left + part_right - w) / 2;
      const int y = (band_top + bottom - h) / 2;
      return QRect(x, y, w, h);
    };
    if ((styles_ & csToday) && (styles_ & csNone)) {
      // With both buttons the band is split into two halves separated by a 5-pixel gap.
      const int split = (left + right - 5) / 2;
      z.rect[kZoneTodayButton] = button(left, split);
      z.rect[kZoneNoneButton] = button(split + 5, right);
    } else if (styles_ & csToday) {
      z.rect[kZoneTodayButton] = button(left, right);
    } else {
      z.rect[kZoneNoneButton] = button(left, right);
    }
    // The grid ends one pixel below the band top, so they share that row.
    bottom = band_top + 1;
  }
  if (styles_ & csDays) {
    const int rows = (styles_ & csDaysOfWeek) ? 7 : 6;
    z.cell_width = std::max(0, (right - left) / 7);
    // Rows share the height after a small spacing allowance, e.g. 7 rows reserve 2 pixels: 128
    // free pixels give cells of 18.
    z.cell_height = std::max(0, (bottom - top - (rows - 5)) / rows);
    if (styles_ & csDaysOfWeek) {
      z.rect[kZoneWeekDays] = Span(left, top, right, top + z.cell_height);
      // The weekday row is one cell high and is followed by a 2-pixel gap for the separator line.
      top += z.cell_height + 2;
    }
    z.rect[kZoneDays] = Span(left, top, right, bottom);
  }
  return z;
}

QRect TJXCalendar::ZoneRect(int zone) const {
  // Zone ids are 0..7; out-of-range ids and kZoneNone give an empty rectangle, as does any zone
  // the current styles leave unset.
  if (zone < 0 || zone > 7 || zone == kZoneNone) return QRect();
  return ComputeZones().rect[zone];
}

int TJXCalendar::ZoneAt(QPoint p) const {
  const Zones z = ComputeZones();
  // Scans from the highest id down, so a higher-numbered zone wins where rectangles overlap.
  for (int zone = 7; zone >= 0; --zone) {
    if (zone != kZoneNone && z.rect[zone].contains(p)) return zone;
  }
  return kZoneNone;
}

QRect TJXCalendar::DayCellRect(int cell) const {
  const Zones z = ComputeZones();
  const QRect grid = z.rect[kZoneDays];
  // Cells run row by row, 7 to a row, e.g. cell 9 is column 2 of row 1.
  return QRect(grid.x() + (cell % 7) * z.cell_width, grid.y() + (cell / 7) * z.cell_height,
               z.cell_width, z.cell_height);
}

// Returns 0 for no day: outside the grid, or on a cell of an adjacent month when csRestDays is
// off. Comparing only the month is enough, since the 42 cells never reach the same month of
// another year.
double TJXCalendar::DayAt(QPoint p) const {
  if (!ComputeZones().rect[kZoneDays].contains(p)) return 0;
  const int month = zqbase::DecodeDate(displayed_).month;
  for (int cell = 0; cell < 42; ++cell) {
    if (!DayCellRect(cell).contains(p)) continue;
    const double day = first_cell_ + cell;
    if ((styles_ & csRestDays) || zqbase::DecodeDate(day).month == month) return day;
  }
  return 0;
}

// info is a bit set per day of the month: bit day-1 set draws that day in bold.
void TJXCalendar::GetMonthInfo(int year, int month, uint32_t& info) {
  if (OnGetMonthInfo) OnGetMonthInfo(this, year, month, info);
}

void TJXCalendar::Change() {
  if (OnChange) OnChange(this);
}

// Repaints only the pressed rectangle, and only when the hot zone enters or leaves the pressed
// zone, so a pressed button redraws as up or down as the mouse moves.
void TJXCalendar::SetHotZone(int zone) {
  if (zone == hot_zone_) return;
  const bool involves_pressed = zone == pressed_zone_ || hot_zone_ == pressed_zone_;
  hot_zone_ = zone;
  if (involves_pressed) update(pressed_rect_);
}

void TJXCalendar::Click() {
  // Acts only when released over the zone it was pressed in; a days release shows the month of the
  // tracked date, which may be an adjacent month's day picked from the rest days.
  if (pressed_zone_ == hot_zone_) {
    if (pressed_zone_ == kZoneDays)
      ShowMonth(date_);
    else if (pressed_zone_ == kZoneTodayButton)
      SetEmpty(false);
    else if (pressed_zone_ == kZoneNoneButton)
      SetEmpty(true);
  }
  // The inherited click runs whether or not a zone acted.
  TControlOf<QFrame>::Click();
}

void TJXCalendar::DblClick() {
  // The double click comes after the first release has ended the press, so
  // the zone of that press decides.
  const int z = last_pressed_zone_;
  if (z == hot_zone_ && (z == kZoneDays || z == kZoneTodayButton || z == kZoneNoneButton)) {
    TControlOf<QFrame>::DblClick();
  }
}

void TJXCalendar::KeyDown(uikit::Word& key, uikit::TShiftState shift) {
  // The base handler runs first so an OnKeyDown handler can cancel the key by setting it to 0; any
  // shift modifier also stops navigation.
  TControlOf<QFrame>::KeyDown(key, shift);
  if (key == 0 || (shift & uikit::kKeyShifts)) return;
  // Navigation starts from today when empty, e.g. End on 10 February 2024 gives 29 February 2024
  // with the same time part.
  const double base = Empty() ? uikit::Today() : date_;
  const zqbase::DateParts p = zqbase::DecodeDate(base);
  double result = base;
  bool handled = true;
  switch (key) {
    case uikit::VK_END:
      // Each key is ignored when the style it needs is off: day steps need csDays, page keys need
      // csMonth.
      handled = styles_ & csDays;
      result = zqbase::EncodeDate(p.year, p.month, DaysInMonth(p.year, p.month)) + TimePart(base);
      break;
    case uikit::VK_HOME:
      handled = styles_ & csDays;
      result = zqbase::EncodeDate(p.year, p.month, 1) + TimePart(base);
      break;
    case uikit::VK_LEFT:
      handled = styles_ & csDays;
      result = base - 1;
      break;
    case uikit::VK_UP:
      handled = styles_ & csDays;
      result = base - 7;
      break;
    case uikit::VK_RIGHT:
      handled = styles_ & csDays;
      result = base + 1;
      break;
    case uikit::VK_DOWN:
      handled = styles_ & csDays;
      result = base + 7;
      break;
    case uikit::VK_PRIOR:
      handled = styles_ & csMonth;
      result = AddMonths(base, -1);
      break;
    case uikit::VK_NEXT:
      handled = styles_ & csMonth;
      result = AddMonths(base, 1);
      break;
    case uikit::VK_RETURN:
      // Enter acts like a click on the current pressed zone.
      Click();
      return;
    default:
      return;
  }
  // Steps stay within the years 1..9999.
  if (handled && result >= kFirstDay && result < kLastDay + 1) SetDate(result);
}

void TJXCalendar::MouseDown(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) {
  if (button == uikit::TMouseButton::mbLeft) {
    last_mouse_ = QPoint(x, y);
    // A press outside the client area (on the frame) has no hot zone.
    SetHotZone(ClientRect().contains(last_mouse_) ? ZoneAt(last_mouse_) : int(kZoneNone));
    const int zone = hot_zone_;
    // Only the days and the two buttons have a pressed look to repaint.
    pressed_rect_ = (zone == kZoneDays || zone == kZoneTodayButton || zone == kZoneNoneButton)
                        ? ZoneRect(zone)
                        : QRect();
    pressed_zone_ = zone;
    // last_pressed_zone_ outlives the press, which MouseUp clears, so DblClick can still read it.
    last_pressed_zone_ = zone;
    // The header and the arrows repeat while held; other zones start tracking a day instead.
    if (zone <= kZoneRightArrow) {
      if (zone == kZoneHeader) {
        FreeMonthList();
        month_list_ = new TJXMonthList(displayed_, th_ + 2, this);
        // The list is placed above the control by about three rows, so its middle row, which is
        // the displayed month, lies over the header.
        const QPoint at = mapToGlobal(QPoint(2 * cw_ + 4, -3 * th_ - 4));
        month_list_->setGeometry(at.x(), at.y(), width() - 4 * cw_ - 8, 7 * (th_ + 2) + 2);
        month_list_->show();
      }
      // Starting at -1 makes the immediate TimerStep act at once: RepeatDue lifts the counter to
      // 0, which steps, and the header path counts down to -2, which scrolls.
      repeat_counter_ = -1;
      TimerStep();
      // Timer 0 then calls TimerStep at an interval of 50 until MouseUp kills it.
      timer_.Set(0, 50);
    } else {
      TrackDay();  // tracking starts at the press
    }
    update(pressed_rect_);
  }
  TControlOf<QFrame>::MouseDown(button, shift, x, y);
}

void TJXCalendar::TimerStep() {
  if (pressed_zone_ == kZoneLeftArrow || pressed_zone_ == kZoneRightArrow) {
    // An arrow steps only while the mouse is still over it; RepeatDue paces the steps, slow at
    // first and faster the longer it is held.
    if (hot_zone_ == pressed_zone_ && RepeatDue(repeat_counter_, false)) {
      ShowMonth(AddMonths(displayed_, pressed_zone_ == kZoneLeftArrow ? -1 : 1));
    }
  } else if (pressed_zone_ == kZoneHeader && month_list_) {
    // For the header, repeat_counter_ counts ticks until the next scroll; ScrollStep returns the
    // next delay from the mouse distance.
    if (--repeat_counter_ <= 0) {
      repeat_counter_ =
          month_list_->ScrollStep(month_list_->mapFromGlobal(mapToGlobal(last_mouse_)));
    }
  }
}

void TJXCalendar::MouseMove(uikit::TShiftState shift, int x, int y) {
  last_mouse_ = QPoint(x, y);
  SetHotZone(ZoneAt(last_mouse_));
  if (month_list_) {
    // While the list is open, hovering goes to it in its own coordinates, mapped through the
    // screen since it is a separate top-level window.
    month_list_->Hover(month_list_->mapFromGlobal(mapToGlobal(last_mouse_)));
  } else {
    TrackDay();
  }
  TControlOf<QFrame>::MouseMove(shift, x, y);
}

// Dragging across the grid picks days only while the press began in the days zone and the mouse is
// still over it.
void TJXCalendar::TrackDay() {
  if (hot_zone_ != kZoneDays || pressed_zone_ != kZoneDays) return;
  const double day = DayAt(last_mouse_);
  if (day != 0 && day != WholeDays(date_)) {
    // Writes date_ directly rather than through SetDate, so the shown month stays put even when a
    // rest day of another month is picked; Click brings that month into view on release.
    date_ = day + TimePart(date_);
    Change();
    update();
  }
}

void TJXCalendar::MouseUp(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) {
  if (button == uikit::TMouseButton::mbLeft) {
    // A month chosen in the list only changes the shown month when days are visible; without them
    // it becomes the date, keeping the current time part, and counts as a click.
    if (month_list_ && month_list_->Selected() != 0) {
      const double selected = month_list_->Selected();
      if (styles_ & csDays) {
        ShowMonth(selected);
      } else {
        SetDate(WholeDays(selected) + TimePart(date_));
        Click();
      }
    }
    // The pressed rectangle is repainted before the press is cleared, so the button draws
    // released.
    update(pressed_rect_);
    pressed_zone_ = kZoneNone;
    timer_.Kill(0);
    FreeMonthList();
  }
  TControlOf<QFrame>::MouseUp(button, shift, x, y);
}

void TJXCalendar::FreeMonthList() {
  // Clears the pointer so every month_list_ test afterwards sees no list.
  uikit::ReleaseLater(month_list_);
  month_list_ = nullptr;
}

void TJXCalendar::FontChanged() {
  Measure();
  ApplyAutoSize();
}

void TJXCalendar::paintEvent(QPaintEvent*) {
  uikit::Guarded([&] {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    QRect frame = rect();
    // The frame is drawn in the order FrameExtent sums it: border, outer bevel, border width,
    // inner bevel; the flat border insets the rectangle by hand.
    if (border_style_ == TBorderStyle::bsSingle) {
      if (Ctl3D()) {
        DrawEdge(p, frame, zqbase::kEdgeSunken, kBorderRect | kBorderAdjust);
      } else {
        p.setPen(ToQColor(zqbase::clWindowFrame));
        p.setBrush(Qt::NoBrush);
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        frame.adjust(1, 1, -1, -1);
      }
    }
    auto bevel = [&](TBevelCut cut) {
      if (cut == TBevelCut::bvNone) return;
      for (int i = 0; i < bevel_width_; ++i) {
        // A space bevel draws nothing and only insets by one pixel per width.
        if (cut == TBevelCut::bvSpace)
          frame.adjust(1, 1, -1, -1);
        else
          DrawEdge(
              p, frame,
              cut == TBevelCut::bvLowered ? zqbase::kEdgeSunkenOuter : zqbase::kEdgeRaisedInner,
              kBorderRect | kBorderAdjust);
      }
    };
    bevel(bevel_outer_);
    frame.adjust(border_width_, border_width_, -border_width_, -border_width_);
    bevel(bevel_inner_);
    // Zones come from ClientRect, not from the rectangle inset above, so they stay in step with
    // hit testing.
    const Zones z = ComputeZones();
    const QColor text_color = palette().color(QPalette::WindowText);
    p.setFont(font());

    // Header.
    if (styles_ & (csYear | csMonth)) {
      DrawEdge(p, z.rect[kZoneHeader], zqbase::kEdgeRaisedInner, kBorderRect | kBorderMiddle);
      if (styles_ & csArrows) {
        const int extent = th_ / 2;
        auto arrow = [&](const QRect& r, Glyph g) {
          DrawGlyph(p, QRect(r.center() - QPoint(extent, extent), QSize(2 * extent, 2 * extent)), g,
                    text_color);
        };
        arrow(z.rect[kZoneLeftArrow], Glyph::kArrowLeft);
        arrow(z.rect[kZoneRightArrow], Glyph::kArrowRight);
      }
      p.setPen(text_color);
      p.drawText(z.rect[kZoneHeader], Qt::AlignCenter | Qt::TextSingleLine,
                 MonthText(displayed_, styles_ & csYear));
    }

    // Buttons.
    auto draw_button = [&](int zone, const QString& text) {
      QRect r = z.rect[zone];
      if (r.isEmpty()) return;
      // A button looks pressed only while the mouse is over the zone it was pressed in; the
      // caption shifts by 1 pixel (flat look) or 2 to follow the sunken edge.
      const bool pressed = hot_zone_ == zone && pressed_zone_ == zone;
      int shift = 0;
      if (FlatLookInstalled()) {
        DrawEdge(p, r, pressed ? zqbase::kEdgeSunkenOuter : zqbase::kEdgeRaisedInner,
                 kBorderRect | kBorderMiddle | kBorderAdjust);
        shift = pressed ? 1 : 0;
      } else {
        DrawEdge(p, r, pressed ? zqbase::kEdgeSunken : zqbase::kEdgeRaised,
                 kBorderRect | kBorderMiddle | kBorderAdjust);
        shift = pressed ? 2 : 0;
      }
      p.setPen(ToQColor(zqbase::clBtnText));
      p.drawText(r.translated(shift, shift), Qt::AlignCenter | Qt::TextSingleLine, text);
    };
    if (styles_ & csToday)
      draw_button(kZoneTodayButton, text_today_.isEmpty() ? "Today" : text_today_);
    if (styles_ & csNone) draw_button(kZoneNoneButton, text_none_.isEmpty() ? "None" : text_none_);

    if (!(styles_ & csDays)) return;
    const uikit::LocaleInfo& locale = uikit::LocaleInfo::Current();
    if (styles_ & csDaysOfWeek) {
      const QRect row = z.rect[kZoneWeekDays];
      p.setPen(text_color);
      for (int i = 0; i < 7; ++i) {
        // short_day_names starts on Sunday, so the locale's first day is shifted by one, e.g.
        // first day 0 (Monday) gives index 1. Only the first letter is drawn.
        const int sunday_first = (locale.first_day_of_week + 1 + i) % 7;
        const QString name = QString::fromStdString(locale.short_day_names[sunday_first]);
        p.drawText(QRect(row.x() + i * z.cell_width, row.y(), z.cell_width - 2, row.height()),
                   Qt::AlignRight | Qt::AlignVCenter, name.left(1));
      }
      p.fillRect(QRect(row.x(), BottomOf(row) - 1, row.width(), 1), ToQColor(zqbase::clBtnShadow));
    }

    const zqbase::DateParts shown = zqbase::DecodeDate(displayed_);
    // Adjacent months are only asked for when their rest days are shown.
    uint32_t info[3] = {0, 0, 0};  // previous, displayed, next month
    GetMonthInfo(shown.year, shown.month, info[1]);
    if (styles_ & csRestDays) {
      const zqbase::DateParts before = zqbase::DecodeDate(AddMonths(displayed_, -1));
      const zqbase::DateParts after = zqbase::DecodeDate(AddMonths(displayed_, 1));
      GetMonthInfo(before.year, before.month, info[0]);
      GetMonthInfo(after.year, after.month, info[2]);
    }
    const double selected = WholeDays(date_);
    const double today = uikit::Today();
    QFont bold = font();
    bold.setBold(true);
    for (int cell = 0; cell < 42; ++cell) {
      const double day = first_cell_ + cell;
      const zqbase::DateParts d = zqbase::DecodeDate(day);
      // which selects the info word: 1 for the shown month, 0 for the earlier month and 2 for the
      // later one.
      const int which =
          d.month == shown.month && d.year == shown.year ? 1 : (day < displayed_ ? 0 : 2);
      if (which != 1 && !(styles_ & csRestDays)) continue;
      const QRect full = DayCellRect(cell);
      const QRect r(full.x(), full.y(), full.width() - 2, full.height());
      QColor color = which == 1 ? text_color : ToQColor(zqbase::clBtnShadow);
      // Selected 0 means empty, so no cell is highlighted then.
      if (selected != 0 && day == selected) {
        p.fillRect(r.adjusted(-1, 0, 1, 0), ToQColor(zqbase::clBtnFace));
        color = ToQColor(zqbase::clWindow);
      }
      // Bit day-1 of the month's word picks bold, e.g. a word of 5 bolds the 1st and the 3rd.
      p.setFont((info[which] >> (d.day - 1)) & 1 ? bold : font());
      p.setPen(color);
      p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, QString::number(d.day));
      // Today's cell gets a maroon frame on top of any selection highlight.
      if (day == today) {
        p.setPen(ToQColor(zqbase::clMaroon));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-1, 0, 0, -1));
      }
    }
    p.setFont(font());
    if (styles_ & (csToday | csNone)) {
      const QRect grid = z.rect[kZoneDays];
      p.fillRect(QRect(grid.x(), BottomOf(grid) - 1, grid.width(), 1),
                 ToQColor(zqbase::clBtnShadow));
    }
  });
}

// --- month list -------------------------------------------------------------------

TJXMonthList::TJXMonthList(double centre, int row_height, QWidget* calendar)
    : QWidget(calendar, Qt::ToolTip | Qt::FramelessWindowHint),
      centre_(centre),
      selected_(centre),
      row_height_(row_height) {
  // A top-level list that neither takes the focus nor grabs the mouse: the
  // calendar keeps the mouse from the press.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // With mouse events passing through, the calendar's MouseMove and MouseUp drive the list via
  // Hover and Selected.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setFont(calendar->font());
  QPalette pal = palette();
  pal.setColor(QPalette::Window, ToQColor(zqbase::clWindow));
  pal.setColor(QPalette::WindowText, calendar->palette().color(QPalette::WindowText));
  setPalette(pal);
}

void TJXMonthList::Hover(QPoint p) {
  const QRect client = ClientRect();
  if (client.contains(p) && row_height_ > 0) {
    // The row under the mouse is relative to row 3, the centre month, e.g. row height 18 and y 10
    // below the top give row 0, three months before the centre; outside the list nothing is
    // selected.
    selected_ = AddMonths(centre_, (p.y() - client.y()) / row_height_ - 3);
  } else {
    selected_ = 0;
  }
  update();
}

// Above or below the list scrolls one month; the return value is the number of ticks before the
// next scroll, e.g. 25 pixels away gives 5 - 2 = 3, and 60 or more gives 0 so it scrolls every
// tick.
int TJXMonthList::ScrollStep(QPoint p) {
  const QRect client = ClientRect();
  int d = 0;
  if (p.y() < client.y()) {
    centre_ = AddMonths(centre_, -1);
    d = client.y() - p.y();
  } else if (p.y() >= BottomOf(client)) {
    centre_ = AddMonths(centre_, 1);
    d = p.y() - BottomOf(client);
  } else {
    d = p.y() - client.y();
  }
  update();
  return d / 10 < 6 ? 5 - d / 10 : 0;
}

void TJXMonthList::paintEvent(QPaintEvent*) {
  uikit::Guarded([&] {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRect client = ClientRect();
    for (int row = 0; row < 7; ++row) {
      const double month = AddMonths(centre_, row - 3);
      const QRect r(client.x(), client.y() + row * row_height_, client.width(), row_height_);
      const zqbase::DateParts m = zqbase::DecodeDate(month);
      const zqbase::DateParts s = zqbase::DecodeDate(selected_);
      // Rows match the selection by year and month, since AddMonths keeps the centre's day.
      const bool inverted = selected_ != 0 && m.year == s.year && m.month == s.month;
      if (inverted) p.fillRect(r, palette().color(QPalette::WindowText));
      p.setPen(inverted ? palette().color(QPalette::Window)
                        : palette().color(QPalette::WindowText));
      p.drawText(r, Qt::AlignCenter, MonthText(month, true));
    }
  });
}

}  // namespace jxctrls
