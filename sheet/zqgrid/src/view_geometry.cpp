// A grid pane's coordinates (cells, pixels, merged areas) and scrolling.
#include <QScrollBar>
#include <algorithm>
#include <climits>

#include "pane_helpers.h"
#include "zqengine/helpers.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"

using zqbase::Rect;
using zqengine::sClient;
using zqengine::sCols;
using zqengine::sRows;
using zqengine::sTitle;
using zqengine::TZeroSList;
using zqengine::TZQAxis;
using zqgridport::TZQEditMode;

namespace zqgrid {

using pane::Clamp32;
using pane::LineAt;

// ---- Coordinates ----

void TZQView::ClampCell(zqbase::Point& p) const {
  // Each index is clamped to [0, Count - 1]; with no lines the min gives -1 and the max lifts it
  // to 0, so the result is never negative. Example: 10 columns and x = 12 gives 9.
  p.x = std::max(std::min(p.x, ColSizes().Count() - 1), 0);
  p.y = std::max(std::min(p.y, RowSizes().Count() - 1), 0);
}

// Inside a merged area the cell becomes the area's anchor cell, which is then clamped like any
// other cell.
zqbase::Point TZQView::CellOrigin(zqbase::Point p) const {
  if (section_ != nullptr) p = section_->AnchorOf(p);
  ClampCell(p);
  return p;
}

Rect TZQView::ExpandMerged(const Rect& cells) const {
  return section_ != nullptr ? section_->ExpandToUnions(cells) : cells;
}

// The rectangle is half-open, so right and bottom may equal Count; false means nothing is left
// after clipping.
bool TZQView::ClipToSection(Rect& cells) const {
  cells.left = std::max(cells.left, 0);
  cells.top = std::max(cells.top, 0);
  cells.right = std::min(cells.right, ColSizes().Count());
  cells.bottom = std::min(cells.bottom, RowSizes().Count());
  return !cells.IsEmpty();
}

// The viewport pixel plus the offset gives a content pixel, so with offset 100 a click at x = 20
// lands on content pixel 120. A cell is found even outside the content; the result says whether
// the point lay inside the extent, unless any_point accepts every point.
bool TZQView::PointToCell(QPoint pixel, bool any_point, zqbase::Point& cell) const {
  const int64_t x = int64_t{pixel.x()} + offset_.x;
  const int64_t y = int64_t{pixel.y()} + offset_.y;
  cell = CellOrigin({LineAt(ColSizes(), x), LineAt(RowSizes(), y)});
  return any_point || (x >= 0 && y >= 0 && x < extent_.cx && y < extent_.cy);
}

bool TZQView::ClipToCells(const QRect& pixels, Rect& cells) const {
  auto edge = [](const TZeroSList& sizes, int64_t from, int64_t to, int32_t& a, int32_t& b) {
    int64_t p = from;
    a = sizes.Locate(p);
    if (a >= sizes.Count()) return false;
    p = to;
    b = sizes.Locate(p);
    if (to > p) ++b;  // the end point lies past that line's start
    return true;
  };
  // QRect's right/bottom are inclusive; the classic rectangle is not.
  if (!edge(ColSizes(), int64_t{pixels.left()} + offset_.x, int64_t{pixels.right()} + 1 + offset_.x,
            cells.left, cells.right))
    return false;
  // Rows are located the same way; a start past the last row means no cells.
  if (!edge(RowSizes(), int64_t{pixels.top()} + offset_.y, int64_t{pixels.bottom()} + 1 + offset_.y,
            cells.top, cells.bottom))
    return false;
  return ClipToSection(cells);
}

// The sizes summed up to each edge give content pixels. The cells count as visible only when the
// whole range is non-empty and inside the extent.
bool TZQView::CellsToPixels(const Rect& cells, QRect& pixels, int mode) const {
  const int64_t left = ColSizes().Sum(cells.left);
  const int64_t right = ColSizes().Sum(cells.right);
  const int64_t top = RowSizes().Sum(cells.top);
  const int64_t bottom = RowSizes().Sum(cells.bottom);
  const bool visible = left < extent_.cx && right <= extent_.cx && top < extent_.cy &&
                       bottom <= extent_.cy && left < right && top < bottom;
  int64_t l = left - offset_.x, t = top - offset_.y, r = right - offset_.x, b = bottom - offset_.y;
  // Mode 1 insets by 1 at left and top and 2 at right and bottom, mode 2 by 2 and 3. Example:
  // columns 100 to 150 at offset 0 in mode 1 give l = 101, r = 148, so the QRect spans x 101 to
  // 147.
  if (visible && mode == 1) {
    l += 1;
    t += 1;
    r -= 2;
    b -= 2;
  }
  if (visible && mode == 2) {
    l += 2;
    t += 2;
    r -= 3;
    b -= 3;
  }
  // Clamp32 keeps distant cells inside int range, and the -1 turns the exclusive edges into
  // QRect's inclusive corner.
  pixels = QRect(QPoint(Clamp32(l), Clamp32(t)), QPoint(Clamp32(r) - 1, Clamp32(b) - 1));
  return visible;
}

// In a title pane the local title lines are moved before the sheet's origin. With 2 title rows,
// local y = 0 becomes -2.
zqbase::Point TZQView::ToSheet(zqbase::Point cell) const {
  if (kind_ == sCols || kind_ == sTitle) cell.y -= RowSizes().Count();
  if (kind_ == sRows || kind_ == sTitle) cell.x -= ColSizes().Count();
  return cell;
}

// ---- Scrolling ----

bool TZQView::ScrollTo(zqbase::Point p) {
  const QSize client = ClientSize();
  // The offset is kept within [0, extent - client], and is 0 when the client is larger. Example:
  // extent 1000, client 300, v = 900 gives 700.
  auto fit = [](int32_t v, int32_t client_size, int32_t extent) {
    v = std::max(v, 0);
    if (int64_t{v} + client_size > extent) v = client_size < extent ? extent - client_size : 0;
    return v;
  };
  const zqbase::Point q{fit(p.x, client.width(), extent_.cx),
                        fit(p.y, client.height(), extent_.cy)};
  if (q == offset_) return false;
  SetOffset(q);
  return true;
}

bool TZQView::SetOffset(zqbase::Point p) {
  if (p == offset_) return false;
  const zqbase::Point old = offset_;
  offset_ = p;
  // The picture and the children (editor, comment window) move; only what
  // is uncovered repaints. A title pane repaints whole.
  const int64_t dx = int64_t{old.x} - p.x;
  const int64_t dy = int64_t{old.y} - p.y;
  // Only the body pane blits, and only when the shift is smaller than the viewport; otherwise
  // everything repaints.
  if (kind_ == sClient && std::abs(dx) < viewport()->width() &&
      std::abs(dy) < viewport()->height()) {
    viewport()->scroll(static_cast<int>(dx), static_cast<int>(dy));
  } else {
    viewport()->update();
  }
  if (grid_->CommentView() == this) grid_->MoveCommentLink(Clamp32(dx), Clamp32(dy));
  UpdateScrollBars();
  // Followers get only the axis that changed, and their own SetOffset stops on an equal offset, so
  // the linked panes do not loop.
  if (follow_h_ != nullptr && old.x != p.x) follow_h_->SetOffset({p.x, follow_h_->offset_.y});
  if (follow_v_ != nullptr && old.y != p.y) follow_v_->SetOffset({follow_v_->offset_.x, p.y});
  if (kind_ == sClient) grid_->PushLinkedOffset(old, p);
  if (grid_->EditorHost() != nullptr && grid_->EditView() == this &&
      grid_->EditorHost()->EditMode() != TZQEditMode::kClosed)
    grid_->EditorHost()->UpdateBounds();
  return true;
}

// Under a lock, or with an unchanged size, only the bars follow. last_extent_rects_ keeps the
// rectangles invalidated by the latest call.
void TZQView::SetExtent(zqbase::Size size) {
  last_extent_rects_.clear();
  if (lock_ > 0 || size == extent_) {
    extent_ = size;
    UpdateScrollBars();
    return;
  }
  const QRect client(QPoint(0, 0), ClientSize());
  auto content = [&] {
    return QRect(0, 0, std::max(0, extent_.cx - offset_.x), std::max(0, extent_.cy - offset_.y)) &
           client;
  };
  const QRect before = content();
  extent_ = size;
  UpdateScrollBars();
  const QRect after = content();
  // Only what the change uncovered or covered: the symmetric difference.
  const QRegion changed = QRegion(before).xored(QRegion(after));
  for (const QRect& r : changed) {
    last_extent_rects_.push_back(r);
    viewport()->update(r);
  }
}

void TZQView::ScrollIntoView(const Rect& cells) {
  if (section_ == nullptr) return;
  const QSize client = ClientSize();
  zqbase::Point p = offset_;
  // The far edge is fitted first and the near edge then overrides it, so cells larger than the
  // client show their start. Example: client 300, cells 400 to 800, off 0: off becomes 500, then
  // 400.
  auto axis = [](int32_t& off, int64_t lo, int64_t hi, int32_t client_size) {
    if (hi - off > client_size) off = Clamp32(hi - client_size);
    if (lo < off) off = Clamp32(lo);
  };
  axis(p.x, ColSizes().Sum(cells.left), ColSizes().Sum(cells.right), client.width());
  axis(p.y, RowSizes().Sum(cells.top), RowSizes().Sum(cells.bottom), client.height());
  if (p == offset_) return;
  // The first line shown is a whole one: an offset inside a line before
  // the cells moves on to the next line's start.
  auto align = [](int32_t& off, const TZeroSList& sizes, int32_t first) {
    int64_t start = off;
    const int32_t line = sizes.Locate(start);
    // Locate moved start to the line's beginning; when that differs from off, the offset sits
    // inside the line and moves on to the next line's start.
    if (start != off && line < first) off = Clamp32(start + sizes.Get(line));
  };
  align(p.x, ColSizes(), cells.left);
  align(p.y, RowSizes(), cells.top);
  // ScrollTo still clamps the aligned offset to the extent.
  ScrollTo(p);
}

void TZQView::LineResized(TZQAxis axis, int64_t start, int32_t new_size, int32_t old_size) {
  last_line_rects_.clear();
  const int64_t delta = int64_t{new_size} - old_size;
  const bool cols = axis == sCols;
  if (cols) {
    extent_.cx = Clamp32(extent_.cx + delta);
  } else {
    extent_.cy = Clamp32(extent_.cy + delta);
  }
  const QSize client = ClientSize();
  const int64_t off = cols ? offset_.x : offset_.y;
  const int64_t span = cols ? client.width() : client.height();
  const bool picture =
      kind_ == sClient && grid_->Sheet() != nullptr && !grid_->Sheet()->Background().IsEmpty();
  auto invalidate = [&](const QRect& r) {
    last_line_rects_.push_back(r);
    viewport()->update(r);
  };
  const int64_t line_end = start + std::max(old_size, new_size);
  // The line touches the visible span, with 5 pixels of slack for the grid line and borders drawn
  // across it.
  if (line_end >= off && start <= off + span + 5) {
    if (picture || lock_ > 0) {
      // A background picture is laid out over the whole viewport, and under a lock the later
      // EndLock repaints anyway, so everything is invalidated.
      invalidate(viewport()->rect());
    } else {
      // From just before the line to the end: everything after it moved.
      const int from = Clamp32(std::max<int64_t>(start - off - 5, 0));
      invalidate(cols ? QRect(from, 0, std::max(0, client.width() - from), client.height())
                      : QRect(0, from, client.width(), std::max(0, client.height() - from)));
    }
  } else if (line_end < off) {
    // Wholly before the visible part: what is shown stays where it is.
    if (cols) {
      // The line lies before the visible part, so the offset moves by the same delta and the shown
      // content stays where it was.
      offset_.x = Clamp32(offset_.x + delta);
    } else {
      offset_.y = Clamp32(offset_.y + delta);
    }
    if (picture) invalidate(viewport()->rect());
  }
  // Merged areas across the line change shape.
  if (section_ != nullptr) {
    int64_t p = start;
    const int32_t line = (cols ? ColSizes() : RowSizes()).Locate(p);
    // The band is the whole resized line, and any merged area crossing it grows the band.
    const Rect band =
        cols ? Rect{line, 0, line + 1, INT32_MAX} : Rect{0, line, INT32_MAX, line + 1};
    const Rect grown = ExpandMerged(band);
    if (!(grown == band)) {
      QRect px;
      if (lock_ > 0) {
        invalidate(viewport()->rect());
      } else if (Rect clipped = grown; ClipToSection(clipped)) {
        CellsToPixels(clipped, px, 0);
        invalidate(px & viewport()->rect());
      }
    }
  }
  if (lock_ == 0) {
    UpdateScrollBars();
    // This re-fits an offset that the shrunken extent may now exceed.
    ScrollTo(offset_);
  }
  // A shown title band is as wide (row band) or as high (column band) as its
  // title lines, the corner both: it follows a dragged title line at once,
  // before the panes are laid out again on the release.
  if (!ClientSize().isEmpty()) {
    // This keeps the side within the largest size a widget accepts.
    constexpr int kMaxSide = QWIDGETSIZE_MAX;
    QSize side = size();
    if (kind_ == sRows || kind_ == sTitle)
      side.setWidth(std::clamp<int32_t>(extent_.cx, 0, kMaxSide));
    if (kind_ == sCols || kind_ == sTitle)
      side.setHeight(std::clamp<int32_t>(extent_.cy, 0, kMaxSide));
    if (side != size()) resize(side);
  }
  if (grid_->EditView() == this && grid_->EditorHost() != nullptr &&
      grid_->EditorHost()->EditMode() != TZQEditMode::kClosed) {
    grid_->EditorHost()->UpdateBounds();
  }
}

// A null follower means that axis is not passed on.
void TZQView::SetFollowers(TZQView* horizontal, TZQView* vertical) {
  follow_h_ = horizontal;
  follow_v_ = vertical;
}

// The lock is a nesting count, and a single repaint happens when the last lock ends; a call at
// zero does nothing.
void TZQView::EndLock() {
  if (lock_ > 0 && --lock_ == 0) viewport()->update();
}

int32_t TZQView::LineStep(TZQAxis axis, TZQScrollCode code, int64_t position) const {
  const TZeroSList& sizes = axis == sCols ? ColSizes() : RowSizes();
  const int64_t d = axis == sCols ? offset_.x : offset_.y;
  const int64_t c = axis == sCols ? ClientSize().width() : ClientSize().height();
  // max is negative when the client is larger than the extent; the final clamp then gives 0.
  const int64_t max = int64_t{axis == sCols ? extent_.cx : extent_.cy} - c;
  const bool tracking = (grid_->Scrolls() & (1u << sTracking)) != 0;
  // This lambda returns the start of the line containing pixel p.
  auto line_start = [&](int64_t p) {
    sizes.Locate(p);
    return p;
  };
  auto line_down = [&] {
    int64_t r = d;
    int32_t i = sizes.Locate(r);
    // Hidden lines are passed over in the same step.
    while (i < sizes.Count() && sizes.Get(i) == 0) ++i;
    return r + sizes.Get(i);
  };
  int64_t r = d;
  switch (code) {
    case TZQScrollCode::kLineBack:
      // The pixel before the offset lies in the previous line, or in the current one when the
      // offset is mid-line, so this snaps back to that line's start.
      r = line_start(d - 1);
      break;
    case TZQScrollCode::kLineForward:
      r = line_down();
      break;
    case TZQScrollCode::kPageBack:
      r = line_start(d - c);
      break;
    case TZQScrollCode::kPageForward:
      r = line_start(d + c);
      // When a line is taller than the client, d + c finds the same start, so the page falls back
      // to one line.
      if (r <= d) r = line_down();
      break;
    case TZQScrollCode::kThumbReleased:
      // Without tracking, a released thumb snaps to a line start.
      r = tracking ? position : line_start(position);
      break;
    case TZQScrollCode::kThumbDragged:
      r = tracking ? position : d;
      break;
    case TZQScrollCode::kStart:
      r = 0;
      break;
    case TZQScrollCode::kEnd:
      r = max;
      break;
  }
  r = std::max<int64_t>(std::min(r, max), 0);
  return Clamp32(r);
}

void TZQView::ScrollCommand(TZQAxis axis, TZQScrollCode code, int32_t bar_position) {
  // The bar counts in scaled units, and the ratio turns them back into pixels.
  const int64_t position = int64_t{bar_position} * scroll_ratio_[axis];
  const int32_t target = LineStep(axis, code, position);
  // bar_action_ keeps scrollContentsBy from acting on the bar moves made while the offset changes.
  bar_action_ = true;
  SetOffset(axis == sCols ? zqbase::Point{target, offset_.y} : zqbase::Point{offset_.x, target});
  bar_action_ = false;
  // The bar shows where the content is; a thumb being dragged stays under
  // the mouse though the content waits for the release.
  if (code != TZQScrollCode::kThumbDragged) UpdateScrollBars();
}

void TZQView::ApplyScrolls() {
  const TZQScrolls scrolls = grid_->Scrolls();
  auto policy = [&](TZQScroll bar) {
    // Only the body pane gets bars, and each bar only when its bit is set in the grid's scrolls.
    return kind_ == sClient && (scrolls & (1u << bar)) != 0 ? Qt::ScrollBarAsNeeded
                                                            : Qt::ScrollBarAlwaysOff;
  };
  setHorizontalScrollBarPolicy(policy(sHorizontal));
  setVerticalScrollBarPolicy(policy(sVertical));
  UpdateScrollBars();
}

void TZQView::ScrollBarAction(TZQAxis axis, int action) {
  QScrollBar* bar = axis == sCols ? horizontalScrollBar() : verticalScrollBar();
  TZQScrollCode code = TZQScrollCode::kLineBack;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
      code = TZQScrollCode::kLineBack;
      break;
    case QAbstractSlider::SliderSingleStepAdd:
      code = TZQScrollCode::kLineForward;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = TZQScrollCode::kPageBack;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = TZQScrollCode::kPageForward;
      break;
    case QAbstractSlider::SliderMove:
      code = TZQScrollCode::kThumbDragged;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = TZQScrollCode::kStart;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = TZQScrollCode::kEnd;
      break;
    // Other actions, such as no action, change nothing.
    default:
      return;
  }
  const int32_t position = bar->sliderPosition();
  ScrollCommand(axis, code, position);
  // What the bar would do on its own is replaced by the offset just set.
  if (code != TZQScrollCode::kThumbDragged) bar->setSliderPosition(bar->value());
}

void TZQView::UpdateScrollBars() {
  const QSize client = ClientSize();
  // syncing_bars_ stops scrollContentsBy from treating these setValue calls as user scrolling.
  syncing_bars_ = true;
  for (TZQAxis axis : {sRows, sCols}) {
    QScrollBar* bar = axis == sCols ? horizontalScrollBar() : verticalScrollBar();
    // A bar counts in 16-bit units: past 32,000 pixels range, page and
    // position are halved until they fit, and the ratio doubles.
    uint64_t range = static_cast<uint64_t>(std::max(0, axis == sCols ? extent_.cx : extent_.cy));
    uint64_t page =
        static_cast<uint64_t>(std::max(0, axis == sCols ? client.width() : client.height()));
    uint64_t pos = static_cast<uint64_t>(std::max(0, axis == sCols ? offset_.x : offset_.y));
    int32_t ratio = 1;
    // Example: extent 100000 and client 800 halve twice, giving range 25000, page 200 and ratio 4.
    while (range > 32000) {
      range >>= 1;
      page >>= 1;
      pos >>= 1;
      ratio <<= 1;
    }
    scroll_ratio_[axis] = ratio;
    // The bar's maximum is the range minus the page, and 0 when the content fits.
    bar->setRange(0, static_cast<int>(range > page ? range - page : 0));
    // The page step is kept at least 1.
    bar->setPageStep(static_cast<int>(std::max<uint64_t>(page, 1)));
    bar->setSingleStep(1);
    bar->setValue(static_cast<int>(pos));
  }
  syncing_bars_ = false;
}

void TZQView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // The bars' own commands arrive through their actions; what is left (a
  // wheel over a bar) moves the offset when it lands on another bar unit.
  if (syncing_bars_ || bar_action_) return;
  const int32_t hx = horizontalScrollBar()->value();
  const int32_t vy = verticalScrollBar()->value();
  zqbase::Point p = offset_;
  // The comparison is made in bar units, so an offset that rounds to the same bar value stays
  // unchanged.
  if (hx != offset_.x / scroll_ratio_[sCols]) p.x = Clamp32(int64_t{hx} * scroll_ratio_[sCols]);
  if (vy != offset_.y / scroll_ratio_[sRows]) p.y = Clamp32(int64_t{vy} * scroll_ratio_[sRows]);
  ScrollTo(p);
}

void TZQView::resizeEvent(QResizeEvent* event) {
  // A new viewport size changes the page and the largest offset, so the bars are rebuilt and the
  // offset is fitted again.
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  ScrollTo(offset_);
}

}  // namespace zqgrid
