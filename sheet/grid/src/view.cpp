/*
 * Shows one sector of a spreadsheet grid (body, column titles, row titles or the corner) in a
 * scrollable pane, mapping viewport pixels to cells through a content offset and the line size
 * lists of that sector. The pane keeps its own offset, extent, current cell, caret and selection
 * rectangle, and passes offset changes on to follower panes so the title bands scroll with the
 * body. Key presses pass through NavigationKey, which moves the current cell, extends the
 * selection or starts editing, and selections in a title pane are carried into the body through
 * SetSelection. Painting goes into an image, where the cells are drawn first and the selection is
 * then inverted. Mouse, drag and wheel events are handed to the grid, which runs the trackers and
 * the user callbacks.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "zqengine/manager.h"
#include "zqengine/painter.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"
#include "zqengine/helpers.h"
#include "zqqt/edges.h"
#include "zqqt/qt_canvas.h"

namespace zq {

namespace {

// Passed as the table argument of GetAttr in CanEnter and CanChange; the result is tested against
// CellStyleBit masks.
constexpr int kStyleTable = 6;  // the per-cell style attribute table
// NearBorder compares with a strict less-than, so distances 0, 1 and 2 count: a border at content
// pixel 100 is grabbed from 98 to 102.
constexpr int kBorderSlack = 3;  // pixels either side of a title border that grab it

// Saturates instead of wrapping: 3,000,000,000 becomes INT32_MAX. Pixel sums are kept in 64 bits
// and pass through this before they reach Qt or the 32-bit offset.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The line containing `pixel` in `sizes` (content coordinates).
int32_t LineAt(const TZeroSList& sizes, int64_t pixel) {
  // Locate takes its argument by reference and moves it to the start of the found line; the copy
  // keeps the caller's pixel unchanged.
  int64_t p = pixel;
  return sizes.Locate(p);
}

}  // namespace

TZQView::TZQView(TZQGrid* grid, TZQSector kind)
    : QAbstractScrollArea(grid), grid_(grid), kind_(kind), selection_(*this) {
  // Keyboard focus belongs to the grid (MouseDown hands it the focus), so the pane itself never
  // takes it.
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  // Tracking is needed so mouseMoveEvent arrives with no button held, which lets hovering choose
  // the cursor.
  viewport()->setMouseTracking(true);
  // Drops are offered to the grid's drag events.
  viewport()->setAcceptDrops(true);
  // paintEvent covers every pixel of the clip with its image, so Qt need not erase the viewport
  // first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Only the body pane may show bars; title panes move through follow_h_/follow_v_ instead.
  // ApplyScrolls later narrows this by the grid's scroll flags.
  const bool body = kind == sClient;
  setHorizontalScrollBarPolicy(body ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(body ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // Always tracking: without sTracking the content waits for the release
  // (LineStep), while the thumb follows the mouse.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollBarAction(sCols, action); });
  // actionTriggered comes before the slider's value changes, so ScrollBarAction can replace the
  // bar's own step with a line-based one.
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollBarAction(sRows, action); });
  // A release is a separate code so LineStep can snap the final thumb position to a line start
  // when the grid does not track.
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this,
          [this] { ScrollCommand(sCols, TZQScrollCode::kThumbReleased, horizontalScrollBar()->sliderPosition()); });
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this,
          [this] { ScrollCommand(sRows, TZQScrollCode::kThumbReleased, verticalScrollBar()->sliderPosition()); });
}

TZQView::~TZQView() = default;

// The body and the column band use the body's columns; the row band and the corner use the title
// columns, e.g. a row band is as wide as its title columns.
const TZeroSList& TZQView::ColSizes() const {
  return grid_->Sizes(sCols, kind_ == sCols || kind_ == sClient ? kBodyPart : kTitlePart);
}
// The mirror of ColSizes: body and row band use body rows, column band and corner use title rows.
const TZeroSList& TZQView::RowSizes() const {
  return grid_->Sizes(sRows, kind_ == sRows || kind_ == sClient ? kBodyPart : kTitlePart);
}

QSize TZQView::ClientSize() const { return viewport()->size(); }

// Only one pane at a time is the grid's edit view; several behaviours (notifications, the sunken
// selection, editor bounds) hang on this.
bool TZQView::HoldsEditor() const { return grid_->EditView() == this; }

// The callback runs first, then the current selection rectangle repaints.
void TZQView::SelectionChanged() {
  if (grid_->OnSelChanged) grid_->OnSelChanged(grid_);
  InvalidateCells(sel_rect_);
}

void TZQView::ContentChanged() { grid_->Change(); }

// ---- Coordinates ----

void TZQView::ClampCell(zqbase::Point& p) const {
  // Limits each coordinate to [0, Count - 1]. With no lines, min gives -1 and max turns it into 0,
  // so the result is (0, 0) even though no line exists.
  p.x = std::max(std::min(p.x, ColSizes().Count() - 1), 0);
  p.y = std::max(std::min(p.y, RowSizes().Count() - 1), 0);
}

// The merged area's anchor is taken before clamping, so a cell inside a merged block yields the
// block's top-left cell.
zqbase::Point TZQView::CellOrigin(zqbase::Point p) const {
  if (section_ != nullptr) p = section_->AnchorOf(p);
  ClampCell(p);
  return p;
}

// Without a section the rectangle comes back unchanged.
Rect TZQView::ExpandMerged(const Rect& cells) const {
  return section_ != nullptr ? section_->ExpandToUnions(cells) : cells;
}

// Clips a half-open rectangle to the section's lines and reports whether anything is left.
// Example: {-2, 3, 50, 10} with 20 columns and 8 rows becomes {0, 3, 20, 8}.
bool TZQView::ClipToSection(Rect& cells) const {
  cells.left = std::max(cells.left, 0);
  cells.top = std::max(cells.top, 0);
  cells.right = std::min(cells.right, ColSizes().Count());
  cells.bottom = std::min(cells.bottom, RowSizes().Count());
  return !cells.IsEmpty();
}

// A viewport pixel plus offset_ is a content pixel; with offset (100, 0), pixel (10, 5) is content
// (110, 5). A cell is always written, but the result is true only inside the extent unless
// any_point asks for any point.
bool TZQView::PointToCell(QPoint pixel, bool any_point, zqbase::Point& cell) const {
  const int64_t x = int64_t{pixel.x()} + offset_.x;
  const int64_t y = int64_t{pixel.y()} + offset_.y;
  cell = CellOrigin({LineAt(ColSizes(), x), LineAt(RowSizes(), y)});
  return any_point || (x >= 0 && y >= 0 && x < extent_.cx && y < extent_.cy);
}

// Turns a pixel rectangle into the half-open cell range it touches, in content coordinates through
// offset_. It returns false when the start lies past the last line or when nothing is left after
// clipping.
bool TZQView::ClipToCells(const QRect& pixels, Rect& cells) const {
  auto edge = [](const TZeroSList& sizes, int64_t from, int64_t to, int32_t& a, int32_t& b) {
    int64_t p = from;
    a = sizes.Locate(p);
    // A start beyond every line means there is nothing of this sector under the pixels.
    if (a >= sizes.Count()) return false;
    p = to;
    b = sizes.Locate(p);
    if (to > p) ++b;  // the end point lies past that line's start
    return true;
  };
  // QRect's right/bottom are inclusive; the classic rectangle is not.
  if (!edge(ColSizes(), int64_t{pixels.left()} + offset_.x,
            int64_t{pixels.right()} + 1 + offset_.x, cells.left, cells.right))
    return false;
  if (!edge(RowSizes(), int64_t{pixels.top()} + offset_.y,
            int64_t{pixels.bottom()} + 1 + offset_.y, cells.top, cells.bottom))
    return false;
  // Locate may return indexes past the last line for ends beyond the content; clipping brings them
  // back.
  return ClipToSection(cells);
}

// Sum(n) is the content pixel where line n starts, so Sum(right) is one past the last cell's edge.
// Visible means the whole rectangle lies inside the extent and is not empty.
bool TZQView::CellsToPixels(const Rect& cells, QRect& pixels, int mode) const {
  const int64_t left = ColSizes().Sum(cells.left);
  const int64_t right = ColSizes().Sum(cells.right);
  const int64_t top = RowSizes().Sum(cells.top);
  const int64_t bottom = RowSizes().Sum(cells.bottom);
  const bool visible = left < extent_.cx && right <= extent_.cx && top < extent_.cy &&
                       bottom <= extent_.cy && left < right && top < bottom;
  // The rectangle moves into viewport coordinates here.
  int64_t l = left - offset_.x, t = top - offset_.y, r = right - offset_.x, b = bottom - offset_.y;
  // Mode 1 insets 1 pixel on the top-left and 2 on the bottom-right, mode 2 insets 2 and 3; the
  // insets apply only to a visible rectangle.
  if (visible && mode == 1) { l += 1; t += 1; r -= 2; b -= 2; }
  if (visible && mode == 2) { l += 2; t += 2; r -= 3; b -= 3; }
  // QRect's right/bottom are inclusive, hence the minus one. Columns 2 to 4 of width 20 at offset
  // 0 give left 40 and right 79 in mode 0, or 41 to 77 in mode 1.
  pixels = QRect(QPoint(Clamp32(l), Clamp32(t)), QPoint(Clamp32(r) - 1, Clamp32(b) - 1));
  return visible;
}

// Title panes count their title lines first, so subtracting the title count puts titles at
// negative sheet coordinates: with 2 title rows, row 0 of the column band becomes row -2.
zqbase::Point TZQView::ToSheet(zqbase::Point cell) const {
  if (kind_ == sCols || kind_ == sTitle) cell.y -= RowSizes().Count();
  if (kind_ == sRows || kind_ == sTitle) cell.x -= ColSizes().Count();
  return cell;
}

// ---- Scrolling ----

bool TZQView::ScrollTo(zqbase::Point p) {
  // Clamps the requested offset into [0, extent - client] per axis and returns whether anything
  // moved.
  const QSize client = ClientSize();
  auto fit = [](int32_t v, int32_t client_size, int32_t extent) {
    v = std::max(v, 0);
    // Content smaller than the client pins the offset at 0. Example: extent 1000, client 300,
    // request 900 gives 700.
    if (int64_t{v} + client_size > extent) v = client_size < extent ? extent - client_size : 0;
    return v;
  };
  const zqbase::Point q{fit(p.x, client.width(), extent_.cx), fit(p.y, client.height(), extent_.cy)};
  if (q == offset_) return false;
  SetOffset(q);
  return true;
}

// Applies a new offset without clamping; ScrollTo is the clamping entry. It returns false when the
// offset is unchanged, which also ends the chain through the followers.
bool TZQView::SetOffset(zqbase::Point p) {
  if (p == offset_) return false;
  const zqbase::Point old = offset_;
  offset_ = p;
  // The picture and the children (editor, comment window) move; only what
  // is uncovered repaints. A title pane repaints whole.
  const int64_t dx = int64_t{old.x} - p.x;
  const int64_t dy = int64_t{old.y} - p.y;
  // Bit-scrolling is only worth it while part of the old picture stays on screen; a jump of a
  // whole viewport or more, or any title pane, repaints everything.
  if (kind_ == sClient && std::abs(dx) < viewport()->width() &&
      std::abs(dy) < viewport()->height()) {
    viewport()->scroll(static_cast<int>(dx), static_cast<int>(dy));
  } else {
    viewport()->update();
  }
  // The comment link is drawn in this pane, so it shifts by the same delta as the picture.
  if (grid_->CommentView() == this) grid_->MoveCommentLink(Clamp32(dx), Clamp32(dy));
  UpdateScrollBars();
  // Each follower takes only the axis it follows and keeps its own other coordinate; its SetOffset
  // then drives its own followers in turn.
  if (follow_h_ != nullptr && old.x != p.x) follow_h_->SetOffset({p.x, follow_h_->offset_.y});
  if (follow_v_ != nullptr && old.y != p.y) follow_v_->SetOffset({follow_v_->offset_.x, p.y});
  // Only the body reports the move to the grid.
  if (kind_ == sClient) grid_->PushLinkedOffset(old, p);
  // The open editor is placed from cell pixels, so it must be laid out again after every move.
  if (grid_->EditorHost() != nullptr && grid_->EditView() == this &&
      grid_->EditorHost()->EditMode() != TZQEditMode::kClosed)
    grid_->EditorHost()->UpdateBounds();
  return true;
}

// Sets the content size in pixels and repaints only the part of the viewport that gained or lost
// content. The rectangles repainted are kept in last_extent_rects_.
void TZQView::SetExtent(zqbase::Size size) {
  last_extent_rects_.clear();
  // While locked, or when nothing changed, only the bars are updated; EndLock repaints the whole
  // pane once the lock ends.
  if (lock_ > 0 || size == extent_) {
    extent_ = size;
    UpdateScrollBars();
    return;
  }
  const QRect client(QPoint(0, 0), ClientSize());
  // The part of the viewport covered by content at the current extent; offset_ is not changed by
  // UpdateScrollBars, so before and after differ only by the extent.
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

// Scrolls just enough to show the given cells. The cells' end is fitted first and their start
// last, so the start wins when the cells are larger than the client.
void TZQView::ScrollIntoView(const Rect& cells) {
  if (section_ == nullptr) return;
  const QSize client = ClientSize();
  zqbase::Point p = offset_;
  auto axis = [](int32_t& off, int64_t lo, int64_t hi, int32_t client_size) {
    // Example: client 300, offset 0, cells from 250 to 400: the end forces offset 100 and 250 is
    // already shown. With cells from 50 to 400 the start then pulls the offset back to 50.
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
    if (start != off && line < first) off = Clamp32(start + sizes.Get(line));
  };
  align(p.x, ColSizes(), cells.left);
  align(p.y, RowSizes(), cells.top);
  // ScrollTo clamps the result, so scrolling to the last cells cannot go past the extent.
  ScrollTo(p);
}

// Reacts to one line changing size: start is the line's content pixel, new and old sizes in
// pixels. It moves the extent, keeps the shown part in place where it can, and repaints what
// moved; the rectangles are logged in last_line_rects_.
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
  // A background picture is tiled in content coordinates, so any shift of the lines needs a full
  // repaint.
  const bool picture = kind_ == sClient && grid_->Sheet() != nullptr &&
                       !grid_->Sheet()->Background().IsEmpty();
  auto invalidate = [&](const QRect& r) {
    last_line_rects_.push_back(r);
    viewport()->update(r);
  };
  // The larger of the two sizes covers both the old and the new end; the 5-pixel slack catches the
  // border just past the visible span.
  const int64_t line_end = start + std::max(old_size, new_size);
  if (line_end >= off && start <= off + span + 5) {
    if (picture || lock_ > 0) {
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
      // Growing a line above or left of the view pushes the offset by the same delta, so the cells
      // on screen do not move.
      offset_.x = Clamp32(offset_.x + delta);
    } else {
      offset_.y = Clamp32(offset_.y + delta);
    }
    if (picture) invalidate(viewport()->rect());
  }
  // Merged areas across the line change shape.
  if (section_ != nullptr) {
    // Locate turns the line's start pixel into its index.
    int64_t p = start;
    const int32_t line = (cols ? ColSizes() : RowSizes()).Locate(p);
    // A band of the whole line; if merged areas cross it, the expanded band differs and those
    // areas repaint.
    const Rect band = cols ? Rect{line, 0, line + 1, INT32_MAX} : Rect{0, line, INT32_MAX, line + 1};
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
  // While locked, the bars and the clamp wait; the whole pane repaints later in EndLock.
  if (lock_ == 0) {
    UpdateScrollBars();
    ScrollTo(offset_);
  }
  // A shown title band is as wide (row band) or as high (column band) as its
  // title lines, the corner both: it follows a dragged title line at once,
  // before the panes are laid out again on the release.
  if (!ClientSize().isEmpty()) {
    // The band's side is clamped to what Qt accepts as a widget size.
    constexpr int kMaxSide = QWIDGETSIZE_MAX;
    QSize side = size();
    if (kind_ == sRows || kind_ == sTitle) side.setWidth(std::clamp<int32_t>(extent_.cx, 0, kMaxSide));
    if (kind_ == sCols || kind_ == sTitle) side.setHeight(std::clamp<int32_t>(extent_.cy, 0, kMaxSide));
    if (side != size()) resize(side);
  }
  // The editor sits over a cell whose pixels may just have moved.
  if (grid_->EditView() == this && grid_->EditorHost() != nullptr &&
      grid_->EditorHost()->EditMode() != TZQEditMode::kClosed) {
    grid_->EditorHost()->UpdateBounds();
  }
}

// Either follower may be null; SetOffset then skips that axis.
void TZQView::SetFollowers(TZQView* horizontal, TZQView* vertical) {
  follow_h_ = horizontal;
  follow_v_ = vertical;
}

// Counts down only from a positive lock, and the single full repaint happens when it reaches zero.
void TZQView::EndLock() {
  if (lock_ > 0 && --lock_ == 0) viewport()->update();
}

// Computes the target offset in pixels along one axis for a scroll code, moving by whole lines
// where the code asks for lines or pages. The result is clamped to [0, extent - client].
int32_t TZQView::LineStep(TZQAxis axis, TZQScrollCode code, int64_t position) const {
  const TZeroSList& sizes = axis == sCols ? ColSizes() : RowSizes();
  const int64_t d = axis == sCols ? offset_.x : offset_.y;
  const int64_t c = axis == sCols ? ClientSize().width() : ClientSize().height();
  const int64_t max = int64_t{axis == sCols ? extent_.cx : extent_.cy} - c;
  // With the tracking flag, thumb positions are taken as exact pixels; without it they wait for
  // the release and snap to a line.
  const bool tracking = (grid_->Scrolls() & (1u << sTracking)) != 0;
  auto line_start = [&](int64_t p) {
    sizes.Locate(p);
    return p;
  };
  // Zero-size lines add nothing to the start r, so r plus the size of the first visible line from
  // there is the start of the line after it.
  auto line_down = [&] {
    int64_t r = d;
    int32_t i = sizes.Locate(r);
    // Hidden lines are passed over in the same step.
    while (i < sizes.Count() && sizes.Get(i) == 0) ++i;
    return r + sizes.Get(i);
  };
  int64_t r = d;
  switch (code) {
    // One pixel back lands in the previous line, or in the same one when the offset is mid-line.
    // With lines of 20, offset 40 goes to 20 and offset 45 goes to 40.
    case TZQScrollCode::kLineBack: r = line_start(d - 1); break;
    case TZQScrollCode::kLineForward: r = line_down(); break;
    case TZQScrollCode::kPageBack: r = line_start(d - c); break;
    // A line taller than the client can make the page target start at or before the offset; one
    // line down is taken then so the page key still moves.
    case TZQScrollCode::kPageForward:
      r = line_start(d + c);
      if (r <= d) r = line_down();
      break;
    // position is already in pixels here (ScrollCommand multiplied by the bar ratio).
    case TZQScrollCode::kThumbReleased: r = tracking ? position : line_start(position); break;
    case TZQScrollCode::kThumbDragged: r = tracking ? position : d; break;
    case TZQScrollCode::kStart: r = 0; break;
    // max is negative when the content fits in the client; the clamp below turns it into 0.
    case TZQScrollCode::kEnd: r = max; break;
  }
  r = std::max<int64_t>(std::min(r, max), 0);
  return Clamp32(r);
}

// Entry point for scroll bar input: the bar's position is in bar units, and times the axis ratio
// it becomes pixels.
void TZQView::ScrollCommand(TZQAxis axis, TZQScrollCode code, int32_t bar_position) {
  const int64_t position = int64_t{bar_position} * scroll_ratio_[axis];
  const int32_t target = LineStep(axis, code, position);
  // Raised around SetOffset so the scrollContentsBy set off by the bar's value change does not
  // move the offset a second time.
  bar_action_ = true;
  SetOffset(axis == sCols ? zqbase::Point{target, offset_.y} : zqbase::Point{offset_.x, target});
  bar_action_ = false;
  // The bar shows where the content is; a thumb being dragged stays under
  // the mouse though the content waits for the release.
  if (code != TZQScrollCode::kThumbDragged) UpdateScrollBars();
}

// Applies the grid's scroll flags: a bar may show only in the body and only when its flag bit is
// set.
void TZQView::ApplyScrolls() {
  const TZQScrolls scrolls = grid_->Scrolls();
  auto policy = [&](TZQScroll bar) {
    return kind_ == sClient && (scrolls & (1u << bar)) != 0 ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff;
  };
  setHorizontalScrollBarPolicy(policy(sHorizontal));
  setVerticalScrollBarPolicy(policy(sVertical));
  UpdateScrollBars();
}

// Translates a Qt slider action into a scroll code; actions without a code are left to Qt.
void TZQView::ScrollBarAction(TZQAxis axis, int action) {
  QScrollBar* bar = axis == sCols ? horizontalScrollBar() : verticalScrollBar();
  TZQScrollCode code = TZQScrollCode::kLineBack;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = TZQScrollCode::kLineBack; break;
    case QAbstractSlider::SliderSingleStepAdd: code = TZQScrollCode::kLineForward; break;
    case QAbstractSlider::SliderPageStepSub: code = TZQScrollCode::kPageBack; break;
    case QAbstractSlider::SliderPageStepAdd: code = TZQScrollCode::kPageForward; break;
    case QAbstractSlider::SliderMove: code = TZQScrollCode::kThumbDragged; break;
    case QAbstractSlider::SliderToMinimum: code = TZQScrollCode::kStart; break;
    case QAbstractSlider::SliderToMaximum: code = TZQScrollCode::kEnd; break;
    default: return;
  }
  // During actionTriggered the slider position already holds the position Qt proposes, which
  // matters for thumb moves.
  const int32_t position = bar->sliderPosition();
  ScrollCommand(axis, code, position);
  // What the bar would do on its own is replaced by the offset just set.
  if (code != TZQScrollCode::kThumbDragged) bar->setSliderPosition(bar->value());
}

// Rebuilds both bars from extent, client size and offset. Example: extent 100,000 with client
// 1,000 halves twice to range 25,000, page 250 and ratio 4, so the bar's maximum is 24,750 and
// offset 40,000 shows as 10,000.
void TZQView::UpdateScrollBars() {
  const QSize client = ClientSize();
  // setValue below would call scrollContentsBy; the flag makes that call return at once.
  syncing_bars_ = true;
  for (TZQAxis axis : {sRows, sCols}) {
    QScrollBar* bar = axis == sCols ? horizontalScrollBar() : verticalScrollBar();
    // A bar counts in 16-bit units: past 32,000 pixels range, page and
    // position are halved until they fit, and the ratio doubles.
    uint64_t range = static_cast<uint64_t>(std::max(0, axis == sCols ? extent_.cx : extent_.cy));
    uint64_t page = static_cast<uint64_t>(std::max(0, axis == sCols ? client.width() : client.height()));
    uint64_t pos = static_cast<uint64_t>(std::max(0, axis == sCols ? offset_.x : offset_.y));
    int32_t ratio = 1;
    while (range > 32000) {
      range >>= 1;
      page >>= 1;
      pos >>= 1;
      ratio <<= 1;
    }
    // ScrollCommand and scrollContentsBy multiply bar units by this ratio to get back to pixels.
    scroll_ratio_[axis] = ratio;
    bar->setRange(0, static_cast<int>(range > page ? range - page : 0));
    // A page step of 0 is replaced by 1.
    bar->setPageStep(static_cast<int>(std::max<uint64_t>(page, 1)));
    bar->setSingleStep(1);
    bar->setValue(static_cast<int>(pos));
  }
  syncing_bars_ = false;
}

// Reached when a bar's value changes by other means than the actions, such as the wheel over a
// bar.
void TZQView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  // The bars' own commands arrive through their actions; what is left (a
  // wheel over a bar) moves the offset when it lands on another bar unit.
  if (syncing_bars_ || bar_action_) return;
  const int32_t hx = horizontalScrollBar()->value();
  const int32_t vy = verticalScrollBar()->value();
  zqbase::Point p = offset_;
  // An axis changes only when its bar value no longer matches the offset in bar units, so a pixel
  // offset between units is kept: with ratio 4, offset 4003 reads as 1000 and stays while the bar
  // shows 1000.
  if (hx != offset_.x / scroll_ratio_[sCols]) p.x = Clamp32(int64_t{hx} * scroll_ratio_[sCols]);
  if (vy != offset_.y / scroll_ratio_[sRows]) p.y = Clamp32(int64_t{vy} * scroll_ratio_[sRows]);
  ScrollTo(p);
}

// A new client size changes the bar pages and how far the offset may go, so the offset is fitted
// again.
void TZQView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  ScrollTo(offset_);
}

// ---- Current cell and selection ----

bool TZQView::CanEnter(zqbase::Point p) const {
  if (section_ == nullptr) return false;
  if (p.x < 0 || p.y < 0 || p.x >= ColSizes().Count() || p.y >= RowSizes().Count()) return false;
  // A hidden line cannot hold the current cell, nor a merged area but by
  // its origin.
  if (ColSizes().Get(p.x) < 1 || RowSizes().Get(p.y) < 1) return false;
  if (!(section_->AnchorOf(p) == p)) return false;
  // Design mode reaches hidden and protected cells.
  if (grid_->DesignMode()) return true;
  const int32_t styles = section_->GetAttr(kStyleTable, p.x, p.y);
  return (styles & (CellStyleBit(csHidden) | CellStyleBit(csProtect))) == 0;
}

// A read-only sheet blocks changes even in design mode; the grid's read-only option and the cell's
// read-only style count only outside it.
bool TZQView::CanChange(zqbase::Point p) const {
  const TZQSheet* sheet = grid_->Sheet();
  if (section_ == nullptr || sheet == nullptr || sheet->ReadOnly()) return false;
  if (!grid_->DesignMode()) {
    if (grid_->HasOption(oReadOnly)) return false;
    if ((section_->GetAttr(kStyleTable, p.x, p.y) & CellStyleBit(csReadOnly)) != 0) return false;
  }
  return CanEnter(p);
}

// Editing needs both permission to change and an editor registered for the cell's class.
bool TZQView::CanEdit(zqbase::Point p) const {
  // Only cells whose class has an in-cell editor bound.
  return CanChange(p) && GetManager().EditorCount(section_->CellClassAt(p)) >= 1;
}

// Moves the current cell to the origin of the cell given and returns whether it changed. caret_
// keeps where the keyboard actually is, which may differ from current_ inside a merged area.
bool TZQView::SetCurrent(zqbase::Point cell, bool collapse, bool scroll) {
  ClampCell(cell);
  const zqbase::Point p = CellOrigin(cell);
  // An unchanged or unenterable target still moves the caret, so the next key continues from
  // there, and may collapse the selection or scroll.
  if (p == current_ || !CanEnter(p)) {
    caret_ = cell;
    if (p == current_ && collapse) SetSelection({p.x, p.y, p.x + 1, p.y + 1}, current_, nullptr);
    if (scroll) ScrollIntoView(ExpandMerged({p.x, p.y, p.x + 1, p.y + 1}));
    return false;
  }
  const zqbase::Point old = current_;
  current_ = p;
  // The bands record the body's current column and row; SetSelection in a band reads them when it
  // carries a title selection into the body.
  if (kind_ == sClient) {
    grid_->View(sCols)->current_.x = p.x;
    grid_->View(sRows)->current_.y = p.y;
  }
  caret_ = p;
  // Outside collapse and with range select, the old selection is passed again, so SetSelection
  // only repaints around the old and new current cells.
  const Rect next = !collapse && grid_->HasOption(oRangeSelect) ? sel_rect_
                                                                 : Rect{p.x, p.y, p.x + 1, p.y + 1};
  SetSelection(next, old, nullptr);
  // Moving the current cell closes the editor; with the permanent-edit option it reopens at once
  // on the new cell.
  if (grid_->EditView() == this && grid_->EditorHost() != nullptr) {
    grid_->EditorHost()->EditCell(nullptr, TZQEditMode::kClosed);
    if (grid_->HasOption(oPermEdit)) grid_->SetEditMode(TZQEditMode::kEnter);
  }
  if (scroll) ScrollIntoView(ExpandMerged({p.x, p.y, p.x + 1, p.y + 1}));
  // Only the edit-view pane reports current-cell changes.
  if (grid_->EditView() == this && grid_->OnCurChanged) grid_->OnCurChanged(grid_);
  return true;
}

// Sets the selection rectangle after widening it for whole-line and merged-area rules, repaints
// the change, and in title panes carries the selection into the body. source is the pane that
// started the change; it keeps panes from echoing the selection back.
void TZQView::SetSelection(Rect cells, zqbase::Point old_current, TZQView* source) {
  (void)old_current;
  if (section_ == nullptr) return;
  const bool holds_editor = grid_->EditView() == this;
  if (!cells.IsEmpty()) {
    // Row select widens to whole rows; ClipToSection cuts INT32_MAX back to the line count.
    if (kind_ == sClient && grid_->HasOption(oRowSelect) && !grid_->DesignMode()) {
      cells.left = 0;
      cells.right = INT32_MAX;
    }
    // A title pane that is not the edit view selects whole lines of its band.
    if (kind_ != sClient && !holds_editor) {
      if (kind_ == sRows || kind_ == sTitle) { cells.left = 0; cells.right = INT32_MAX; }
      if (kind_ == sCols || kind_ == sTitle) { cells.top = 0; cells.bottom = INT32_MAX; }
    }
    if ((kind_ == sCols || kind_ == sRows) && !holds_editor) {
      // A band's lines take in every merged area that crosses them, its
      // own and the body's, until nothing more joins.
      const bool cols = kind_ == sCols;
      TZQView* body = grid_->Body();
      // Grows until no merged area of the band or of the body adds more lines; the 1000-round
      // limit ends the loop even if it never settles.
      for (int round = 0; round < 1000; ++round) {
        Rect grown = ExpandMerged(cells);
        const Rect across = body->ExpandMerged(cols ? Rect{grown.left, 0, grown.right, INT32_MAX}
                                                    : Rect{0, grown.top, INT32_MAX, grown.bottom});
        if (cols) {
          grown.left = std::min(grown.left, across.left);
          grown.right = std::max(grown.right, across.right);
        } else {
          grown.top = std::min(grown.top, across.top);
          grown.bottom = std::max(grown.bottom, across.bottom);
        }
        if (grown == cells) break;
        cells = grown;
      }
    }
  }
  cells = ExpandMerged(cells);
  const bool valid = ClipToSection(cells);
  // An unchanged selection still repaints, because the current cell's cut-out in SelectionRegion
  // may have moved with old_current.
  if (!valid || cells == sel_rect_) {
    // Only the current cell's cut-out may have moved.
    InvalidateCells(sel_rect_);
    InvalidateCells(ExpandMerged({old_current.x, old_current.y, old_current.x + 1, old_current.y + 1}));
    return;
  }
  const Rect old_sel = sel_rect_;
  InvalidateCells(sel_rect_);
  sel_rect_ = cells;
  InvalidateCells(sel_rect_);
  // The selection object follows the new top-left cell.
  TakeTopLeftProperties();
  if (holds_editor && grid_->OnSelChanged) grid_->OnSelChanged(grid_);
  if (kind_ == sClient && holds_editor && grid_->HasOption(oTitle3D)) {
    // The titles of the selected lines stand out: only the titles whose
    // state changed repaint.
    for (TZQView* band : {grid_->View(sCols), grid_->View(sRows)}) {
      auto span = [band](const Rect& sel) {
        if (sel.IsEmpty()) return Rect{};
        Rect r = band->kind_ == sCols ? Rect{sel.left, 0, sel.right, INT32_MAX}
                                      : Rect{0, sel.top, INT32_MAX, sel.bottom};
        if (!band->ClipToSection(r)) return Rect{};
        return band->ExpandMerged(r);
      };
      // Only lines whose highlight state changed repaint, with a 3-pixel margin for the raised
      // frame.
      for (const Rect& r : XorRects(span(old_sel), span(cells))) {
        if (!r.IsEmpty()) band->InvalidateCells(r, true, TZQInvalidate::kAround);
      }
    }
  }
  if (kind_ == sClient) {
    if (holds_editor) {
      // When the body holds the editor, a body selection clears the title panes' selections,
      // except for the pane that started it.
      for (TZQSector other : {sCols, sRows, sTitle}) {
        if (grid_->View(other) != source) grid_->View(other)->HideSelection();
      }
    }
  }
  // Only a title pane that started the change, not one being echoed by the body, passes its lines
  // on.
  if (kind_ != sClient && !holds_editor && (source == nullptr || source == this)) {
    // A title selection selects the same lines across the body.
    TZQView* body = grid_->Body();
    Rect target{0, 0, INT32_MAX, INT32_MAX};
    if (kind_ == sCols) { target.left = cells.left; target.right = cells.right; }
    if (kind_ == sRows) { target.top = cells.top; target.bottom = cells.bottom; }
    zqbase::Point p;
    // The cell at the body's top-left visible pixel, or cell (1, 1) when that pixel lies outside
    // the content.
    if (!body->PointToCell({1, 1}, false, p)) p = {1, 1};
    // The current column (column band) or row (row band) is kept from the body's current cell.
    if (kind_ == sCols) p.x = current_.x;
    if (kind_ == sRows) p.y = current_.y;
    TZQView* bands[] = {grid_->View(sCols), grid_->View(sRows)};
    // The corner selects both bands before and after the body: the body's SetCurrent and
    // SetSelection clear the other panes' selections, so the second pass restores them.
    if (kind_ == sTitle) {
      for (TZQView* band : bands) band->SetSelection(target, band->current_, this);
    }
    // The current cell moves into the selected lines first, so the selection does not end up
    // without it.
    if (!target.Contains(body->current_)) body->SetCurrent(p, false, true);
    body->SetSelection(target, body->current_, this);
    // An unenterable start cell is replaced by the next enterable one to the right within the
    // selection.
    if (!body->CanEnter(p) && body->FindNext(p, dRight, true)) body->SetCurrent(p, false, true);
    if (kind_ == sTitle) {
      for (TZQView* band : bands) band->SetSelection(target, band->current_, this);
    }
  }
}

// Makes the selection object reflect the top-left selected cell's properties.
void TZQView::TakeTopLeftProperties() {
  // The selection shows what its top-left cell holds (the section's default
  // cell where there is none), so the formatting marks follow the selected
  // cell. Its change notification is held off: reading is not formatting.
  zqbase::Persistent* source = section_->GetCell({sel_rect_.left, sel_rect_.top});
  if (source == nullptr) source = section_->BaseStyle();
  if (source == nullptr) return;
  // The caller's inheriting state is restored afterwards, so nested calls leave it as they found
  // it.
  const bool inheriting = selection_.HasState(TZQPersistent::kInheriting);
  selection_.SetState(TZQPersistent::kInheriting, true);
  selection_.Assign(source);
  selection_.SetState(TZQPersistent::kInheriting, inheriting);
}

// Brings current cell, caret and selection back inside the section after lines were removed.
void TZQView::ClampCurrent() {
  current_ = CellOrigin(current_);
  ClampCell(caret_);
  // Lines went away: the selection (and the range that follows it) never
  // reaches past the section.
  Rect kept = sel_rect_;
  // A selection that clips to nothing falls back to the current cell's merged area; an empty
  // selection stays empty.
  if (!ClipToSection(kept) && !sel_rect_.IsEmpty()) {
    // All of it went: the current cell's area is left selected.
    kept = ExpandMerged({current_.x, current_.y, current_.x + 1, current_.y + 1});
    if (!ClipToSection(kept)) kept = {};
  }
  // The old area repaints before it is replaced; the new one is covered by that repaint or lies
  // inside it.
  if (!(kept == sel_rect_)) {
    InvalidateCells(sel_rect_);
    sel_rect_ = kept;
  }
}

// The old rectangle repaints before it is cleared, so the inverted area disappears.
void TZQView::HideSelection() {
  InvalidateCells(sel_rect_);
  sel_rect_ = {};
}

// Repaints cells with an inset of mode 2, clamped to the client and logged in invalidation_log_;
// kAround and kRing widen the result by 3 and 4 pixels. Cells not wholly within the extent repaint
// nothing here.
void TZQView::InvalidateCells(const Rect& cells, bool expand, TZQInvalidate mode) {
  QRect pixels;
  if (!CellsToPixels(expand ? ExpandMerged(cells) : cells, pixels, 2)) return;
  const QSize client = ClientSize();
  pixels = QRect(QPoint(std::clamp(pixels.left(), 0, client.width()),
                        std::clamp(pixels.top(), 0, client.height())),
                 QPoint(std::clamp(pixels.right(), -1, client.width()),
                        std::clamp(pixels.bottom(), -1, client.height())));
  if (mode == TZQInvalidate::kAround) pixels.adjust(-3, -3, 3, 3);
  if (mode == TZQInvalidate::kRing) pixels.adjust(-4, -4, 4, 4);
  invalidation_log_.push_back(pixels);
  viewport()->update(pixels);
}

// Repaints clipped cells with a 4-pixel margin, enough for the 3-pixel sunken frame
// SelectionRegion draws outside a selection.
void TZQView::InvalidateCells(const Rect& cells) {
  if (cells.IsEmpty()) return;
  QRect pixels;
  Rect clipped = cells;
  if (!ClipToSection(clipped)) return;
  CellsToPixels(clipped, pixels, 0);
  viewport()->update(pixels.adjusted(-4, -4, 4, 4) & viewport()->rect());
}

// Moves one cell in a direction within bounds and returns whether it moved. From inside a merged
// area it first goes to that area's far edge, so one step leaves the area.
bool TZQView::Step(zqbase::Point& cell, TZQDirection direction, const Rect& bounds, bool wrap) const {
  if (section_ != nullptr) {
    if (TZQUnion* area = section_->UnionAt(cell, true)) {
      const Rect a = area->rect;
      switch (direction) {
        case dRight: cell.x = a.right - 1; break;
        case dDown: cell.y = a.bottom - 1; break;
        case dLeft: cell.x = a.left; break;
        case dUp: cell.y = a.top; break;
        default: break;
      }
      ClampCell(cell);
    }
  }
  // Wrapping runs row by row for left and right and column by column for up and down. With bounds
  // 3 by 2, right from (2, 0) gives (0, 1) and right from (2, 1) gives (0, 0).
  switch (direction) {
    case dRight:
      if (cell.x < bounds.right - 1) { ++cell.x; return true; }
      if (!wrap) return false;
      cell.x = bounds.left;
      cell.y = cell.y < bounds.bottom - 1 ? cell.y + 1 : bounds.top;
      return true;
    case dDown:
      if (cell.y < bounds.bottom - 1) { ++cell.y; return true; }
      if (!wrap) return false;
      cell.y = bounds.top;
      cell.x = cell.x < bounds.right - 1 ? cell.x + 1 : bounds.left;
      return true;
    case dLeft:
      if (cell.x > bounds.left) { --cell.x; return true; }
      if (!wrap) return false;
      cell.x = bounds.right - 1;
      cell.y = cell.y > bounds.top ? cell.y - 1 : bounds.bottom - 1;
      return true;
    case dUp:
      if (cell.y > bounds.top) { --cell.y; return true; }
      if (!wrap) return false;
      cell.y = bounds.bottom - 1;
      cell.x = cell.x > bounds.left ? cell.x - 1 : bounds.right - 1;
      return true;
    default:
      return false;
  }
}

// Searches from cell in a direction for the next enterable cell and writes it back on success. A
// selection of more than one cell with confine set limits the search to it and always wraps;
// otherwise the whole section is searched and wrapping follows the grid's option.
bool TZQView::FindNext(zqbase::Point& cell, TZQDirection direction, bool confine) const {
  if (section_ == nullptr) return false;
  Rect bounds = sel_rect_;
  bool wrap = true;
  const bool single = sel_rect_.Width() <= 1 && sel_rect_.Height() <= 1;
  if (single || !confine || bounds.IsEmpty()) {
    bounds = {0, 0, ColSizes().Count(), RowSizes().Count()};
    wrap = grid_->HasOption(oWrapKeys);
  }
  zqbase::Point p = cell;
  ClampCell(p);
  const zqbase::Point first = p;
  // Every cell of the bounds at most once: a full cycle without an
  // enterable cell ends the search.
  const int64_t cap = int64_t{bounds.Width()} * bounds.Height() + 1;
  bool moved = false;
  for (int64_t i = 0; i < cap; ++i) {
    moved = Step(p, direction, bounds, wrap);
    // Without wrapping the edge ends the search with cell unchanged.
    if (!moved) return false;
    if (CanEnter(CellOrigin(p))) {
      cell = p;
      return true;
    }
    // Back at the start without any enterable cell.
    if (p == first) break;
  }
  return false;
}

// Extends the selection by one key, keeping the current cell's area as the anchor and moving the
// opposite corner. fx and fy hold the free corner as exclusive edges, so the free column is fx -
// 1.
void TZQView::ExtendByKey(int key) {
  if (section_ == nullptr) return;
  const Rect anchor = ExpandMerged({current_.x, current_.y, current_.x + 1, current_.y + 1});
  const int32_t cols = ColSizes().Count();
  const int32_t rows = RowSizes().Count();
  Rect sel = sel_rect_.IsEmpty() ? anchor : sel_rect_;
  Rect a = anchor;
  int32_t fx = sel.right;
  int32_t fy = sel.bottom;
  // A selection reaching left of the anchor moves its left edge: with the anchor in column 3 and
  // columns 1 to 3 selected, fx becomes 2 (free column 1). When the selection reaches past both
  // sides, the anchor widens to it.
  if (sel.left != a.left && sel.right == a.right) fx = sel.left + 1;
  else if (sel.left != a.left && sel.right != a.right) { a.left = sel.left; a.right = sel.right; }
  if (sel.top != a.top && sel.bottom == a.bottom) fy = sel.top + 1;
  else if (sel.top != a.top && sel.bottom != a.bottom) { a.top = sel.top; a.bottom = sel.bottom; }
  TZQDirection d = dNone;
  switch (key) {
    // End moves the free column to the last one, Home to column 0.
    case Qt::Key_End: fx = cols; break;
    case Qt::Key_Home: fx = 1; break;
    case Qt::Key_Left: d = dLeft; break;
    case Qt::Key_Up: d = dUp; break;
    case Qt::Key_Right: d = dRight; break;
    case Qt::Key_Down: d = dDown; break;
    default: return;
  }
  if (d != dNone) grid_->SetLastDir(d);
  // The rectangle from the free column and row to the anchor, widened by merged areas. Continuing
  // the example, Right makes fx 3 and the columns 2 to 3.
  auto make = [&] {
    return ExpandMerged({std::min(fx - 1, a.left), std::min(fy - 1, a.top), std::max(fx, a.right),
                         std::max(fy, a.bottom)});
  };
  Rect next = make();
  // A step inside a merged area can leave the rectangle unchanged, so stepping repeats until it
  // changes or an edge is reached; the guard bounds the loop by the line counts.
  for (int guard = 0; d != dNone && guard < cols + rows + 2; ++guard) {
    bool done = false;
    switch (d) {
      case dRight:
        // Hidden lines are passed over so each key shows a change.
        do ++fx; while (fx <= cols && ColSizes().Get(fx - 1) == 0);
        done = fx >= cols;
        break;
      case dDown:
        do ++fy; while (fy <= rows && RowSizes().Get(fy - 1) == 0);
        done = fy >= rows;
        break;
      case dLeft:
        do --fx; while (fx > 0 && ColSizes().Get(fx - 1) == 0);
        done = fx < 2;
        break;
      case dUp:
        do --fy; while (fy > 0 && RowSizes().Get(fy - 1) == 0);
        done = fy < 2;
        break;
      default: break;
    }
    fx = std::clamp(fx, 1, std::max(cols, 1));
    fy = std::clamp(fy, 1, std::max(rows, 1));
    const Rect candidate = make();
    const bool changed = !(candidate == sel);
    next = candidate;
    if (done || changed) break;
  }
  SetSelection(next, current_, nullptr);
  // Scrolls to the free corner's cell, the one the key moved.
  ScrollIntoView({fx - 1, fy - 1, fx, fy});
}

// Handles one key press for the pane and returns true when it used it; false lets Qt or the focus
// chain have it.
bool TZQView::NavigationKey(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = (mods & Qt::ShiftModifier) != 0;
  const bool ctrl = (mods & Qt::ControlModifier) != 0;
  // Escape during a mouse drag cancels the drag before anything else.
  if (key == Qt::Key_Escape && grid_->MouseMode() != TZQMouseStage::kIdle) {
    grid_->CancelMouse(this);
    return true;
  }
  if (section_ == nullptr) return false;
  const bool is_nav = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                      key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
                      key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  // Shift with a movement key extends the selection instead of moving; the editor closes unless it
  // is permanent.
  if (shift && key != Qt::Key_Tab && key != Qt::Key_Backtab && is_nav &&
      grid_->HasOption(oRangeSelect)) {
    if (!grid_->HasOption(oPermEdit)) grid_->SetEditMode(TZQEditMode::kClosed);
    ExtendByKey(key);
    return true;
  }
  if ((mods & Qt::AltModifier) != 0) return false;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // Tab moves the current cell only when the grid asks for it; otherwise
    // it moves the focus on.
    if (!grid_->HasOption(oTabKeys)) return false;
    grid_->MoveCurrent(dAuto, shift || key == Qt::Key_Backtab);
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Over a cell that cannot be edited, Enter belongs to the window's
    // default button when it has one.
    if (!CanEdit(current_)) {
      // Returning false lets Enter reach an enabled default button of the window.
      for (const QPushButton* button : window()->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isEnabled()) return false;
      }
    }
    // Enter moves on like Tab; Shift reverses.
    grid_->MoveCurrent(dAuto, shift);
    return true;
  }
  if (key == Qt::Key_Escape) {
    // Closes the editor without storing.
    if (grid_->EditorHost() != nullptr && grid_->EditorHost()->EditMode() != TZQEditMode::kClosed) {
      grid_->EditorHost()->Cancel();  // the host tells the pane
    }
    return true;
  }
  const QChar first = event->text().isEmpty() ? QChar() : event->text().at(0);
  if ((first.isPrint() || first == u'\b') && (mods & Qt::ControlModifier) == 0) {
    // Backspace too starts editing (it empties the cell's text).
    // A typed character goes to the cell's own reaction first (Space
    // toggles a check box), then starts editing the current cell. A cell
    // that may not be changed (sheet, grid or cell read-only) is left
    // alone and none is created for it.
    if (grid_->EditView() != this || !CanChange(current_)) return false;
    const QString text = event->text();
    // Only a single ASCII character goes to the cell's own reaction. A typed value of 0 after that
    // reaction ends the key here without starting an editor.
    if (text.size() == 1 && text.at(0).unicode() < 0x80) {
      const zqbase::Point at = ToSheet(current_);
      char typed = text.at(0).toLatin1();
      if (TZQCell* cell = grid_->Sheet()->GetCell(at.x, at.y); cell != nullptr) {
        cell->CellKeyPress(typed);
      }
      if (typed == 0) return true;
    }
    // Otherwise the key opens the editor, which receives the key itself.
    if (grid_->EditorHost() != nullptr && CanEdit(current_)) {
      return grid_->EditorHost()->StartWithKey(event);
    }
    return false;
  }
  if (key == Qt::Key_F2 && mods == Qt::NoModifier) {
    grid_->SetEditMode(TZQEditMode::kEdit);
    return true;
  }
  const QSize client = ClientSize();
  TZQDirection d = dNone;
  bool jump = false;
  // The direction set with a jump is the search direction for an enterable cell after it, back
  // toward where the caret came from: Page Up searches downward.
  switch (key) {
    case Qt::Key_PageUp:
      d = dDown;
      jump = true;
      if (ctrl) {
        ScrollTo({offset_.x, 0});
        caret_.y = 0;
      } else {
        // The caret's target is one client height above its row; LineStep ignores the position for
        // page codes, hence 0.
        const int64_t p = RowSizes().Sum(caret_.y) - client.height();
        ScrollTo({offset_.x, LineStep(sRows, TZQScrollCode::kPageBack, 0)});
        caret_.y = LineAt(RowSizes(), std::max<int64_t>(p, 0));
      }
      break;
    case Qt::Key_PageDown:
      d = dUp;
      jump = true;
      if (ctrl) {
        // ScrollTo clamps the extent to the last page; the row count for the caret is clamped by
        // ClampCell below.
        ScrollTo({offset_.x, extent_.cy});
        caret_.y = RowSizes().Count();
      } else {
        const int64_t p = RowSizes().Sum(caret_.y) + client.height();
        ScrollTo({offset_.x, LineStep(sRows, TZQScrollCode::kPageForward, 0)});
        caret_.y = LineAt(RowSizes(), p);
      }
      break;
    case Qt::Key_Home:
      d = dRight;
      jump = true;
      caret_.x = 0;
      if (ctrl) {
        caret_.y = 0;
        ScrollTo({0, 0});
      }
      break;
    case Qt::Key_End:
      d = dLeft;
      jump = true;
      caret_.x = ColSizes().Count();
      if (ctrl) {
        caret_.y = RowSizes().Count();
        ScrollTo({extent_.cx, extent_.cy});
      }
      break;
    case Qt::Key_Left: d = dLeft; break;
    case Qt::Key_Up: d = dUp; break;
    case Qt::Key_Right: d = dRight; break;
    case Qt::Key_Down: d = dDown; break;
    default: return false;
  }
  // Ctrl with an arrow scrolls one line and leaves the current cell.
  if (ctrl && !jump) {
    // Ctrl with an arrow scrolls one line and leaves the current cell.
    zqbase::Point o = offset_;
    if (d == dLeft) o.x = LineStep(sCols, TZQScrollCode::kLineBack, 0);
    if (d == dRight) o.x = LineStep(sCols, TZQScrollCode::kLineForward, 0);
    if (d == dUp) o.y = LineStep(sRows, TZQScrollCode::kLineBack, 0);
    if (d == dDown) o.y = LineStep(sRows, TZQScrollCode::kLineForward, 0);
    ScrollTo(o);
    return true;
  }
  grid_->SetLastDir(d);
  ClampCell(caret_);
  // An arrow always searches on from the caret; a jump searches only when the cell it landed on
  // cannot be entered.
  if (!jump || !CanEnter(CellOrigin(caret_))) FindNext(caret_, d, false);
  const zqbase::Point target = caret_;
  // SetCurrent sets the caret to the cell's origin; restoring the target keeps the column or row
  // the keyboard came along, e.g. when stepping down through a merged area.
  SetCurrent(target, true, true);
  caret_ = target;
  return true;
}

// Keys the pane does not use go to QAbstractScrollArea.
void TZQView::keyPressEvent(QKeyEvent* event) {
  if (!NavigationKey(event)) QAbstractScrollArea::keyPressEvent(event);
}

// ---- Painting ----

QRegion TZQView::SelectionRegion(const Rect& cells, zqbase::Point current) const {
  if (cells.IsEmpty()) return {};
  const QSize client = ClientSize();
  // Coordinates are held within 10 pixels of the client, so far-off selections still give small
  // regions and the frame just outside stays intact.
  auto clamp = [&](QRect r) {
    return QRect(QPoint(std::clamp(r.left(), -10, client.width() + 10),
                        std::clamp(r.top(), -10, client.height() + 10)),
                 QPoint(std::clamp(r.right(), -10, client.width() + 10),
                        std::clamp(r.bottom(), -10, client.height() + 10)));
  };
  QRect pixels;
  Rect clipped = cells;
  if (!ClipToSection(clipped)) return {};
  if (grid_->EditView() != this) {
    CellsToPixels(clipped, pixels, 0);
    return QRegion(clamp(pixels));
  }
  CellsToPixels(clipped, pixels, 1);
  if (pixels.isEmpty()) return {};
  const QRect r = clamp(pixels);
  // The sunken look: a 3-pixel frame outside, a 1-pixel gap, the inside.
  QRegion region = QRegion(r).xored(QRegion(r.adjusted(-3, -3, 3, 3)));
  // Xoring the inside, 1 pixel in, adds it back and leaves a 1-pixel band of r uninverted.
  if (const QRect inner = r.adjusted(1, 1, -1, -1); !inner.isEmpty()) region = region.xored(QRegion(inner));
  if (grid_->HasOption(oDrawFocus) || grid_->HasOption(oPermEdit)) {
    if (clipped.Contains(current)) {
      QRect cur;
      CellsToPixels(ExpandMerged({current.x, current.y, current.x + 1, current.y + 1}), cur, 2);
      // Xoring again with the current cell removes it from the inside, so the current cell shows
      // uninverted.
      if (!cur.isEmpty()) region = region.xored(QRegion(clamp(cur)));
    }
  }
  return region;
}

// Fills the clip with the section's base colour and, in the body, tiles the sheet's background
// picture over it.
void TZQView::PaintBackground(QPainter& painter, const QRect& clip) {
  const QColor colour = zqqt::ToQColor(
      section_ != nullptr && section_->BaseStyle() != nullptr ? section_->BaseStyle()->Color()
                                                              : zqbase::clWindow);
  painter.fillRect(clip, colour);
  TZQSheet* sheet = grid_->Sheet();
  if (kind_ != sClient || section_ == nullptr || sheet == nullptr || sheet->Background().IsEmpty())
    return;
  const TZQPicture& picture = sheet->Background();
  // The decoded image is cached and decoded again only when the picture's class or data change.
  if (background_class_ != picture.GraphicClass() || background_data_ != picture.Data()) {
    background_class_ = picture.GraphicClass();
    background_data_ = picture.Data();
    background_ = zqqt::DecodeGraphic(background_class_, background_data_);
  }
  if (background_.isNull()) return;
  // Tiles at whole multiples of the picture's size in content coordinates,
  // so they move with the cells when the pane scrolls.
  const int64_t w = background_.width();
  const int64_t h = background_.height();
  // Tile indexes cover the clip in content pixels. With a 100-pixel picture, offset 250 and clip 0
  // to 299, tiles 2 to 5 are drawn at x -50, 50, 150 and 250.
  for (int64_t i = (clip.left() + int64_t{offset_.x}) / w;
       i <= (clip.right() + 1 + int64_t{offset_.x} + w - 1) / w - 1; ++i) {
    for (int64_t j = (clip.top() + int64_t{offset_.y}) / h;
         j <= (clip.bottom() + 1 + int64_t{offset_.y} + h - 1) / h - 1; ++j) {
      painter.drawImage(QPoint(Clamp32(w * i - offset_.x), Clamp32(h * j - offset_.y)), background_);
    }
  }
}

// Draws the arrow from the comment window to its cell and the window's shadow.
void TZQView::PaintCommentLink(zqbase::Canvas& canvas) {
  const QPoint anchor = grid_->CommentAnchor();
  const QRect rect = grid_->CommentRect();
  // From the comment window's corner nearest to the cell.
  const int32_t x = rect.right() + 1 < anchor.x() ? rect.right() + 1 : rect.left();
  const int32_t y = rect.bottom() + 1 < anchor.y() ? rect.bottom() + 1 : rect.top();
  canvas.pen = zqbase::Pen{zqbase::clBlack, 1, zqbase::PenStyle::kSolid};
  canvas.brush = zqbase::Brush{zqbase::clBlack, zqbase::BrushStyle::kSolid, {}};
  DrawArrow(canvas, {x, y}, {anchor.x(), anchor.y()});
  // The window's shadow, below and to the right of it.
  canvas.FillRect({rect.left() + 1 + 2, rect.top() + 2, rect.right() + 1 + 2, rect.bottom() + 1 + 2});
}

// Paints the cells under clip with PaintSector, then page breaks, the inverted selection, the
// comment link and the resize line, in that order, because the later ones draw over or invert the
// earlier ones.
void TZQView::PaintTo(QPainter& painter, const QRect& clip) {
  zqqt::QtCanvas canvas(painter);
  const TZQSheet* sheet = grid_->Sheet();
  PaintRequest r;
  r.canvas = &canvas;
  // The classic rectangle is exclusive on the right and bottom.
  r.clip_rect = {clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
  r.show_style_marks = grid_->DesignMode();
  r.show_hidden = false;
  // The hook paints the background; when no cells lie under the clip it is all that is painted.
  r.hook = [this, &painter, clip](PaintRequest&) { PaintBackground(painter, clip); };
  Rect cells;
  QRect pixels;
  if (section_ == nullptr || sheet == nullptr || !ClipToCells(clip, cells) ||
      !CellsToPixels(cells, pixels, 0)) {
    r.hook(r);
    return;
  }
  r.first_col = cells.left;
  r.first_row = cells.top;
  r.last_col = cells.right;
  r.last_row = cells.bottom;
  r.x0 = pixels.left();
  r.y0 = pixels.top();
  r.x1 = pixels.right() + 1;
  r.y1 = pixels.bottom() + 1;
  r.scale = r.scale2 = grid_->Scale();
  // Grid lines are drawn only at scales of at least kMinScale.
  r.vert_lines = grid_->Scale() >= kMinScale && grid_->HasOption(oVertLines);
  r.horz_lines = grid_->Scale() >= kMinScale && grid_->HasOption(oHorzLines);
  r.col_sizes = &ColSizes();
  r.row_sizes = &RowSizes();
  r.show_comment_marks = kind_ == sClient && grid_->ShowHint();
  r.areas = AreasForBlock(*section_, cells, ColSizes(), RowSizes(), r.x0, r.y0);
  FrameOfProc own = SectorFrameOf(*section_);
  // A title band that is not the edit view draws the titles of the body's selected lines raised.
  if ((kind_ == sCols || kind_ == sRows) && grid_->EditView() != this &&
      grid_->HasOption(oTitle3D)) {
    // The titles of the selected lines stand out.
    Rect sel = grid_->Body()->SelRect();
    Rect high = kind_ == sCols ? Rect{sel.left, 0, sel.right, INT32_MAX}
                               : Rect{0, sel.top, INT32_MAX, sel.bottom};
    high = ExpandMerged(high);
    const bool cols = kind_ == sCols;
    r.frame_of = [own, high, cols](int32_t x, int32_t y) -> uint8_t {
      const bool in = cols ? (x >= high.left && x < high.right) : (y >= high.top && y < high.bottom);
      return in ? static_cast<uint8_t>(frDeepUp) : own(x, y);
    };
  } else {
    r.frame_of = own;
  }
  PaintSector(*section_, r);
  if (kind_ == sClient && grid_->HasOption(oPageBreak)) {
    std::vector<int32_t> col_breaks, row_breaks;
    sheet->PageBreaks(col_breaks, row_breaks);
    // Both lists must hold breaks. The breaks before the last are drawn as thin lines just left of
    // and above the break lines; the last ones close the printed area with a thick line.
    if (!col_breaks.empty() && !row_breaks.empty()) {
      painter.save();
      painter.setPen(QPen(QColor(0, 0, 255), 0));
      const int32_t last_x = Clamp32(ColSizes().Sum(col_breaks.back()) - offset_.x);
      const int32_t last_y = Clamp32(RowSizes().Sum(row_breaks.back()) - offset_.y);
      for (size_t i = 0; i + 1 < col_breaks.size(); ++i) {
        const int32_t x = Clamp32(ColSizes().Sum(col_breaks[i]) - offset_.x) - 1;
        painter.drawLine(x, r.y0, x, r.y1 - 1);
      }
      for (size_t i = 0; i + 1 < row_breaks.size(); ++i) {
        const int32_t y = Clamp32(RowSizes().Sum(row_breaks[i]) - offset_.y) - 1;
        painter.drawLine(r.x0, y, r.x1 - 1, y);
      }
      painter.setPen(QPen(QColor(0, 0, 255), 3));
      painter.drawPolyline(QPolygon({QPoint(0, last_y - 1), QPoint(last_x - 1, last_y - 1),
                                     QPoint(last_x - 1, 0)}));
      painter.restore();
    }
  }
  // The selection is shown inverted, as the classic grid did by XOR.
  const QRegion sel = SelectionRegion(sel_rect_, current_);
  if (!sel.isEmpty()) {
    painter.save();
    painter.setClipRegion(sel.intersected(QRegion(clip)));
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(clip, Qt::white);
    painter.restore();
  }
  if (grid_->CommentView() == this) PaintCommentLink(canvas);
  // The resize line shows only in the body, and only during a resize press or drag.
  if (kind_ == sClient && grid_->CurrentTracker() == TZQGrid::Tracker::kResize &&
      grid_->SizeBody() && (grid_->MouseMode() == TZQMouseStage::kPress || grid_->MouseMode() == TZQMouseStage::kMove)) {
    PaintSizeLine(painter);
  }
}

void TZQView::paintEvent(QPaintEvent* event) {
  const QRect clip = event->rect();
  // Into an image first: the inversion needs raster pixels, and the pane
  // never shows a half-painted state.
  QImage image(clip.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.translate(-clip.topLeft());
    PaintTo(painter, clip);
  }
  QPainter screen(viewport());
  screen.drawImage(clip.topLeft(), image);
}

// ---- Mouse ----

namespace {

// Whether `position` (content pixels) lies within 2 pixels of a border of
// `sizes`; `index` becomes the line before that border, stepped back over
// hidden lines to the nearest visible one.
bool NearBorder(const TZeroSList& sizes, int32_t& index, int64_t position) {
  // Locate moves start to its line's start. Within the slack of that start the border belongs to
  // the line before, so index steps back; otherwise the line's end is tested. With lines of 20,
  // position 41 gives index 1 and position 58 gives index 2.
  int64_t start = position;
  index = sizes.Locate(start);
  bool near = false;
  if (std::abs(start - position) < kBorderSlack) {
    --index;
    near = true;
  } else {
    near = std::abs(start + sizes.Get(index) - position) < kBorderSlack;
  }
  // A hidden line cannot be dragged; the visible line before it is taken instead, and index -1
  // means none is left.
  if (near) {
    while (index >= 0 && sizes.Get(index) == 0) --index;
  }
  return near;
}

}  // namespace

// Classifies a viewport point as outside, a cell, or a column or row border, and writes the cell
// or line index. Column borders are tested first, so a point near both counts as a column border.
TZQHit TZQView::HitClass(QPoint point, zqbase::Point& cell) const {
  const int64_t x = int64_t{point.x()} + offset_.x;
  const int64_t y = int64_t{point.y()} + offset_.y;
  if (section_ == nullptr || x < 0 || y < 0 || x >= extent_.cx || y >= extent_.cy) return TZQHit::kOutside;
  int64_t px = x, py = y;
  cell = {ColSizes().Locate(px), RowSizes().Locate(py)};
  // In the body a border counts only in design mode with its title band
  // hidden.
  const bool body = kind_ == sClient;
  // A body border counts only in design mode when the matching band has no size.
  const bool col_ok = !body || (grid_->DesignMode() && grid_->View(sCols)->height() == 0);
  const bool row_ok = !body || (grid_->DesignMode() && grid_->View(sRows)->width() == 0);
  int32_t index = 0;
  // A border inside a merged area is no border.
  if (col_ok && NearBorder(ColSizes(), index, x) &&
      (index + 1 >= ColSizes().Count() || CellOrigin({index + 1, cell.y}).x == index + 1)) {
    cell.x = index;
    return index >= 0 ? TZQHit::kColBorder : TZQHit::kOutside;
  }
  if (row_ok && NearBorder(RowSizes(), index, y) &&
      (index + 1 >= RowSizes().Count() || CellOrigin({cell.x, index + 1}).y == index + 1)) {
    cell.y = index;
    return index >= 0 ? TZQHit::kRowBorder : TZQHit::kOutside;
  }
  return TZQHit::kCell;
}

// A right press outside the selection selects the cell under the mouse; inside it, the selection
// is kept.
void TZQView::RightPress(QPoint point) {
  zqbase::Point cell;
  if (PointToCell(point, false, cell) && !sel_rect_.Contains(cell)) SelectCell(cell);
}

void TZQView::mousePressEvent(QMouseEvent* event) {
  // Only a left press arms a click; mouseReleaseEvent reads clicked_.
  clicked_ = event->button() == Qt::LeftButton;
  MouseDown(event, false);
}

// Handles a press or double press: closes the comment editor, moves the edit view in design mode,
// takes focus, and for a left press with no tracker running starts one.
void TZQView::MouseDown(QMouseEvent* event, bool double_click) {
  // A press in any pane closes an open comment editor, storing its text.
  grid_->EditHint(false);
  // In design mode Ctrl brings the editor host to the pressed pane, and any
  // press brings it back from a title pane.
  if (grid_->DesignMode() &&
      ((event->modifiers() & Qt::ControlModifier) != 0 || grid_->EditView() != grid_->Body()))
    grid_->SetEditView(this);
  const QPoint pos = event->position().toPoint();
  // The grid takes the focus unless it or one of its children has it.
  QWidget* focused = QApplication::focusWidget();
  // A child of the grid, such as the cell editor, keeps its focus.
  if (focused == nullptr || (focused != grid_ && !grid_->isAncestorOf(focused))) {
    grid_->setFocus(Qt::MouseFocusReason);
  }
  if (event->button() == Qt::LeftButton && grid_->MouseMode() == TZQMouseStage::kIdle) {
    // The hit test chooses the tracker that the press dispatch runs.
    grid_->MouseHitTest(this, pos);
    grid_->Dispatch(this, TZQMouseStage::kPress, event->modifiers(), double_click, pos);
  } else if (event->button() == Qt::RightButton) {
    RightPress(pos);
  }
  if (grid_->OnMouseDown) {
    // Callbacks receive positions in the grid's coordinates.
    grid_->OnMouseDown(this, event->button(), event->modifiers(), viewport()->mapTo(grid_, pos));
  }
}

void TZQView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  const TZQMouseStage mode = grid_->MouseMode();
  if (mode == TZQMouseStage::kPress || mode == TZQMouseStage::kMove) {
    grid_->Dispatch(this, TZQMouseStage::kMove, event->modifiers(), false, pos);
  } else {
    // Hovering chooses the tracker a press would run, and its cursor.
    viewport()->setCursor(grid_->MouseHitTest(this, pos));
  }
  if (grid_->OnMouseMove) {
    grid_->OnMouseMove(this, Qt::NoButton, event->modifiers(), viewport()->mapTo(grid_, pos));
  }
}

void TZQView::mouseReleaseEvent(QMouseEvent* event) {
  const TZQMouseStage mode = grid_->MouseMode();
  const QPoint pos = event->position().toPoint();
  // A click needs a left press in this pane and its release inside the viewport.
  const bool click = event->button() == Qt::LeftButton && clicked_ && viewport()->rect().contains(pos);
  if (event->button() == Qt::LeftButton) clicked_ = false;
  // The click is reported before the release itself is handled.
  if (click && grid_->OnClick) grid_->OnClick(this);
  // Only a running tracker receives the release.
  if (event->button() == Qt::LeftButton && (mode == TZQMouseStage::kPress || mode == TZQMouseStage::kMove)) {
    grid_->Dispatch(this, TZQMouseStage::kRelease, event->modifiers(), false, pos);
  }
  if (grid_->OnMouseUp) {
    grid_->OnMouseUp(this, event->button(), event->modifiers(), viewport()->mapTo(grid_, pos));
  }
}

void TZQView::mouseDoubleClickEvent(QMouseEvent* event) {
  // A double click is reported first, then goes on as a second press marked
  // as double; its release is no click.
  clicked_ = false;
  if (event->button() == Qt::LeftButton && grid_->OnDblClick) grid_->OnDblClick(this);
  MouseDown(event, true);
}

// Asks the grid's drag callback whether the data may be dropped at this point, and accepts the
// proposed action only when it agrees.
void TZQView::DragOver(QDropEvent* event, TZQDragState state) {
  const QPoint at = viewport()->mapTo(grid_, event->position().toPoint());
  if (grid_->OnDragOver && grid_->OnDragOver(this, event->mimeData(), at, state)) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TZQView::dragEnterEvent(QDragEnterEvent* event) {
  DragOver(event, dsDragEnter);
  // The moves over the pane are asked too, even when entering here is
  // refused: a drop may be taken on some cells only.
  if (!event->isAccepted() && grid_->OnDragOver) {
    // Accepting with no action keeps move events coming while showing that nothing would drop yet.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
  }
}

void TZQView::dragMoveEvent(QDragMoveEvent* event) { DragOver(event, dsDragMove); }

void TZQView::dragLeaveEvent(QDragLeaveEvent* event) {
  // A leave has no data and no position.
  if (grid_->OnDragOver) grid_->OnDragOver(this, nullptr, QPoint(0, 0), dsDragLeave);
  event->accept();
}

void TZQView::dropEvent(QDropEvent* event) {
  if (grid_->OnDragDrop) {
    grid_->OnDragDrop(this, event->mimeData(), viewport()->mapTo(grid_, event->position().toPoint()));
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TZQView::contextMenuEvent(QContextMenuEvent* event) {
  // Only over the cells.
  const QPoint pos = event->pos();
  // Pixels past the content's right or bottom edge get no context menu.
  if (pos.x() < extent_.cx - offset_.x && pos.y() < extent_.cy - offset_.y) {
    QAbstractScrollArea::contextMenuEvent(event);
  } else {
    event->accept();
  }
}

void TZQView::wheelEvent(QWheelEvent* event) {
  // The grid decides about the wheel from the vertical angle delta alone.
  if (grid_->DoMouseWheel(event->modifiers(), event->angleDelta().y())) {
    event->accept();
  } else {
    event->ignore();
  }
}

// Repaints a 3-pixel strip around each line a resize draws: one just before the line's start and
// one at start plus size, both in viewport pixels.
void TZQView::InvalidateSizeLine(int32_t size) {
  const TZQAxis axis = grid_->SizeAxis();
  const int64_t off = axis == sCols ? offset_.x : offset_.y;
  const QSize client = ClientSize();
  for (int64_t at : {grid_->SizeStart() - off - 1, grid_->SizeStart() + size - off}) {
    const int v = Clamp32(at);
    viewport()->update(axis == sCols ? QRect(v - 1, 0, 3, client.height())
                                     : QRect(0, v - 1, client.width(), 3));
  }
}

void TZQView::PaintSizeLine(QPainter& painter) {
  // A dotted frame around the pane whose edge along the axis marks the
  // dragged line's end (and, at the press, its start).
  const TZQAxis axis = grid_->SizeAxis();
  const int64_t off = axis == sCols ? offset_.x : offset_.y;
  const int64_t start = grid_->SizeStart() - off - 1;
  const int64_t end = grid_->SizeStart() + grid_->SizeShown() - off;
  const QSize client = ClientSize();
  painter.save();
  QPen pen(Qt::white, 1, Qt::DotLine);
  painter.setPen(pen);
  // Xor keeps the dotted line visible over any colour.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  auto line = [&](int64_t at) {
    const int v = Clamp32(at);
    if (axis == sCols) {
      painter.drawLine(v, -1, v, client.height());
    } else {
      painter.drawLine(-1, v, client.width(), v);
    }
  };
  // The start line shows only at the press; once dragging, only the moving end is drawn.
  if (grid_->MouseMode() == TZQMouseStage::kPress) line(start);
  line(end);
  painter.restore();
}

// The cell's merged area in viewport pixels with the mode 1 inset; empty when it is not wholly
// within the extent.
QRect TZQView::SiteCellRect(zqbase::Point cell) const {
  QRect pixels;
  if (!CellsToPixels(ExpandMerged({cell.x, cell.y, cell.x + 1, cell.y + 1}), pixels, 1)) return {};
  return pixels;
}

int32_t TZQView::SiteScale() const { return grid_->Scale(); }

TZQSheet* TZQView::SiteSheet() { return grid_->Sheet(); }

void TZQView::SiteEditModeChanged(TZQEditMode /*mode*/) {
  // The whole pane repaints before the grid's callback is told of the new mode.
  viewport()->update();
  if (grid_->OnEditModeChanged) grid_->OnEditModeChanged(grid_);
}

}  // namespace zq
