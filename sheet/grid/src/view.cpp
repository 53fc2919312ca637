#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>

#include "zqengine/painter.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"
#include "zqqt/qt_canvas.h"

namespace zq {

namespace {

constexpr int kStyleTable = 6;  // the per-cell style attribute table
constexpr int kBorderSlack = 3;  // pixels either side of a title border that grab it

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The line containing `pixel` in `sizes` (content coordinates).
int32_t LineAt(const TZeroSList& sizes, int64_t pixel) {
  int64_t p = pixel;
  return sizes.Locate(p);
}

}  // namespace

TZQView::TZQView(TZQGrid* grid, TZQSector kind) : QAbstractScrollArea(grid), grid_(grid), kind_(kind) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setMouseTracking(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  const bool body = kind == sClient;
  setHorizontalScrollBarPolicy(body ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(body ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  auto_scroll_.setInterval(40);
  connect(&auto_scroll_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
}

TZQView::~TZQView() = default;

const TZeroSList& TZQView::ColSizes() const {
  return grid_->Sizes(sCols, kind_ == sCols || kind_ == sClient ? kBodyPart : kTitlePart);
}
const TZeroSList& TZQView::RowSizes() const {
  return grid_->Sizes(sRows, kind_ == sRows || kind_ == sClient ? kBodyPart : kTitlePart);
}

QSize TZQView::ClientSize() const { return viewport()->size(); }

// ---- Coordinates ----

void TZQView::ClampCell(zqbase::Point& p) const {
  p.x = std::max(std::min(p.x, ColSizes().Count() - 1), 0);
  p.y = std::max(std::min(p.y, RowSizes().Count() - 1), 0);
}

zqbase::Point TZQView::CellOrigin(zqbase::Point p) const {
  if (section_ != nullptr) p = section_->AnchorOf(p);
  ClampCell(p);
  return p;
}

Rect TZQView::ExpandMerged(const Rect& cells) const {
  return section_ != nullptr ? section_->ExpandToUnions(cells) : cells;
}

bool TZQView::ClipToSection(Rect& cells) const {
  cells.left = std::max(cells.left, 0);
  cells.top = std::max(cells.top, 0);
  cells.right = std::min(cells.right, ColSizes().Count());
  cells.bottom = std::min(cells.bottom, RowSizes().Count());
  return !cells.IsEmpty();
}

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
  if (!edge(ColSizes(), int64_t{pixels.left()} + offset_.x,
            int64_t{pixels.right()} + 1 + offset_.x, cells.left, cells.right))
    return false;
  if (!edge(RowSizes(), int64_t{pixels.top()} + offset_.y,
            int64_t{pixels.bottom()} + 1 + offset_.y, cells.top, cells.bottom))
    return false;
  return ClipToSection(cells);
}

bool TZQView::CellsToPixels(const Rect& cells, QRect& pixels, int mode) const {
  const int64_t left = ColSizes().Sum(cells.left);
  const int64_t right = ColSizes().Sum(cells.right);
  const int64_t top = RowSizes().Sum(cells.top);
  const int64_t bottom = RowSizes().Sum(cells.bottom);
  const bool visible = left < extent_.cx && right <= extent_.cx && top < extent_.cy &&
                       bottom <= extent_.cy && left < right && top < bottom;
  int64_t l = left - offset_.x, t = top - offset_.y, r = right - offset_.x, b = bottom - offset_.y;
  if (visible && mode == 1) { l += 1; t += 1; r -= 2; b -= 2; }
  if (visible && mode == 2) { l += 2; t += 2; r -= 3; b -= 3; }
  pixels = QRect(QPoint(Clamp32(l), Clamp32(t)), QPoint(Clamp32(r) - 1, Clamp32(b) - 1));
  return visible;
}

zqbase::Point TZQView::ToSheet(zqbase::Point cell) const {
  if (kind_ == sCols || kind_ == sTitle) cell.y -= RowSizes().Count();
  if (kind_ == sRows || kind_ == sTitle) cell.x -= ColSizes().Count();
  return cell;
}

// ---- Scrolling ----

bool TZQView::ScrollTo(zqbase::Point p) {
  const QSize client = ClientSize();
  auto fit = [](int32_t v, int32_t client_size, int32_t extent) {
    v = std::max(v, 0);
    if (int64_t{v} + client_size > extent) v = client_size < extent ? extent - client_size : 0;
    return v;
  };
  const zqbase::Point q{fit(p.x, client.width(), extent_.cx), fit(p.y, client.height(), extent_.cy)};
  if (q == offset_) return false;
  SetOffset(q);
  return true;
}

bool TZQView::SetOffset(zqbase::Point p) {
  if (p == offset_) return false;
  const zqbase::Point old = offset_;
  offset_ = p;
  viewport()->update();  // repainted from the new offset in the next paint event
  UpdateScrollBars();
  if (follow_h_ != nullptr && old.x != p.x) follow_h_->SetOffset({p.x, follow_h_->offset_.y});
  if (follow_v_ != nullptr && old.y != p.y) follow_v_->SetOffset({follow_v_->offset_.x, p.y});
  if (kind_ == sClient) grid_->PushLinkedOffset(old, p);
  if (grid_->EditorHost() != nullptr && grid_->EditView() == this &&
      grid_->EditorHost()->EditMode() != 0)
    grid_->EditorHost()->UpdateBounds();
  return true;
}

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
  auto axis = [](int32_t& off, int64_t lo, int64_t hi, int32_t client_size) {
    if (hi - off > client_size) off = Clamp32(hi - client_size);
    if (lo < off) off = Clamp32(lo);
  };
  axis(p.x, ColSizes().Sum(cells.left), ColSizes().Sum(cells.right), client.width());
  axis(p.y, RowSizes().Sum(cells.top), RowSizes().Sum(cells.bottom), client.height());
  ScrollTo(p);
}

void TZQView::LineResized(TZQAxis axis, int64_t start, int32_t new_size, int32_t old_size) {
  const zqbase::Size grown =
      axis == sCols ? zqbase::Size{Clamp32(int64_t{extent_.cx} + new_size - old_size), extent_.cy}
                    : zqbase::Size{extent_.cx, Clamp32(int64_t{extent_.cy} + new_size - old_size)};
  BeginLock();
  SetExtent(grown);
  EndLock();
  // Everything from the line onwards moves: repaint it.
  const QSize client = ClientSize();
  const int32_t from = Clamp32(start - (axis == sCols ? offset_.x : offset_.y));
  const QRect dirty = axis == sCols ? QRect(from, 0, client.width() - from, client.height())
                                    : QRect(0, from, client.width(), client.height() - from);
  viewport()->update(dirty);
  ScrollTo(offset_);
}

void TZQView::SetFollowers(TZQView* horizontal, TZQView* vertical) {
  follow_h_ = horizontal;
  follow_v_ = vertical;
}

void TZQView::EndLock() {
  if (lock_ > 0 && --lock_ == 0) viewport()->update();
}

void TZQView::UpdateScrollBars() {
  const QSize client = ClientSize();
  syncing_bars_ = true;
  horizontalScrollBar()->setRange(0, std::max(0, extent_.cx - client.width()));
  horizontalScrollBar()->setPageStep(std::max(1, client.width()));
  horizontalScrollBar()->setSingleStep(std::max(1, ColSizes().Default()));
  horizontalScrollBar()->setValue(offset_.x);
  verticalScrollBar()->setRange(0, std::max(0, extent_.cy - client.height()));
  verticalScrollBar()->setPageStep(std::max(1, client.height()));
  verticalScrollBar()->setSingleStep(std::max(1, RowSizes().Default()));
  verticalScrollBar()->setValue(offset_.y);
  syncing_bars_ = false;
}

void TZQView::scrollContentsBy(int /*dx*/, int /*dy*/) {
  if (syncing_bars_) return;
  ScrollTo({horizontalScrollBar()->value(), verticalScrollBar()->value()});
}

void TZQView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  ScrollTo(offset_);
}

// ---- Current cell and selection ----

bool TZQView::CanEnter(zqbase::Point p) const {
  if (section_ == nullptr) return false;
  if (p.x < 0 || p.y < 0 || p.x >= ColSizes().Count() || p.y >= RowSizes().Count()) return false;
  // A hidden line cannot hold the current cell (its merged area counts by
  // its origin).
  return ColSizes().Get(p.x) > 0 && RowSizes().Get(p.y) > 0;
}

bool TZQView::CanEdit(zqbase::Point p) const {
  if (!CanEnter(p) || grid_->Sheet() == nullptr || grid_->Sheet()->ReadOnly()) return false;
  if (grid_->HasOption(oReadOnly) && !grid_->DesignMode()) return false;
  return (section_->GetAttr(kStyleTable, p.x, p.y) & CellStyleBit(csReadOnly)) == 0;
}

bool TZQView::SetCurrent(zqbase::Point cell, bool collapse, bool scroll) {
  ClampCell(cell);
  const zqbase::Point p = CellOrigin(cell);
  if (p == current_ || !CanEnter(p)) {
    caret_ = cell;
    if (p == current_ && collapse) SetSelection({p.x, p.y, p.x + 1, p.y + 1}, current_, nullptr);
    if (scroll) ScrollIntoView(ExpandMerged({p.x, p.y, p.x + 1, p.y + 1}));
    return false;
  }
  const zqbase::Point old = current_;
  current_ = p;
  if (kind_ == sClient) {
    grid_->View(sCols)->current_.x = p.x;
    grid_->View(sRows)->current_.y = p.y;
  }
  caret_ = p;
  const Rect next = !collapse && grid_->HasOption(oRangeSelect) ? sel_rect_
                                                                 : Rect{p.x, p.y, p.x + 1, p.y + 1};
  SetSelection(next, old, nullptr);
  if (grid_->EditView() == this && grid_->EditorHost() != nullptr) {
    grid_->EditorHost()->EditCell(nullptr, 0);
    if (grid_->HasOption(oPermEdit)) grid_->SetEditMode(1);
  }
  if (scroll) ScrollIntoView(ExpandMerged({p.x, p.y, p.x + 1, p.y + 1}));
  if (grid_->EditView() == this && grid_->OnCurChanged) grid_->OnCurChanged(grid_);
  return true;
}

void TZQView::SetSelection(Rect cells, zqbase::Point old_current, TZQView* source) {
  (void)old_current;
  if (section_ == nullptr) return;
  const bool holds_editor = grid_->EditView() == this;
  if (!cells.IsEmpty()) {
    if (kind_ == sClient && grid_->HasOption(oRowSelect) && !grid_->DesignMode()) {
      cells.left = 0;
      cells.right = INT32_MAX;
    }
    if (kind_ != sClient && !holds_editor) {
      if (kind_ == sRows || kind_ == sTitle) { cells.left = 0; cells.right = INT32_MAX; }
      if (kind_ == sCols || kind_ == sTitle) { cells.top = 0; cells.bottom = INT32_MAX; }
    }
  }
  cells = ExpandMerged(cells);
  const bool valid = ClipToSection(cells);
  if (!valid || cells == sel_rect_) {
    viewport()->update();
    return;
  }
  InvalidateCells(sel_rect_);
  sel_rect_ = cells;
  InvalidateCells(sel_rect_);
  if (holds_editor && grid_->OnSelChanged) grid_->OnSelChanged(grid_);
  if (kind_ == sClient) {
    // The title bands highlight the selected columns and rows.
    grid_->View(sCols)->viewport()->update();
    grid_->View(sRows)->viewport()->update();
  }
  if (kind_ != sClient && !holds_editor && (source == nullptr || source == this)) {
    // A title selection selects the same lines across the body.
    TZQView* body = grid_->Body();
    Rect target{0, 0, INT32_MAX, INT32_MAX};
    if (kind_ == sCols) { target.left = cells.left; target.right = cells.right; }
    if (kind_ == sRows) { target.top = cells.top; target.bottom = cells.bottom; }
    zqbase::Point p;
    if (!body->PointToCell({1, 1}, false, p)) p = {1, 1};
    if (kind_ == sCols) p.x = current_.x;
    if (kind_ == sRows) p.y = current_.y;
    if (!target.Contains(body->current_)) body->SetCurrent(p, false, true);
    body->SetSelection(target, body->current_, this);
    if (!body->CanEnter(p) && body->FindNext(p, dRight, true)) body->SetCurrent(p, false, true);
  }
}

void TZQView::ClampCurrent() {
  current_ = CellOrigin(current_);
  ClampCell(caret_);
}

void TZQView::HideSelection() {
  InvalidateCells(sel_rect_);
  sel_rect_ = {};
}

void TZQView::InvalidateCells(const Rect& cells) {
  if (cells.IsEmpty()) return;
  QRect pixels;
  Rect clipped = cells;
  if (!ClipToSection(clipped)) return;
  CellsToPixels(clipped, pixels, 0);
  viewport()->update(pixels.adjusted(-4, -4, 4, 4) & viewport()->rect());
}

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
    if (!moved) return false;
    if (CanEnter(CellOrigin(p))) {
      cell = p;
      return true;
    }
    if (p == first) break;
  }
  return false;
}

void TZQView::ExtendByKey(int key) {
  if (section_ == nullptr) return;
  const Rect anchor = ExpandMerged({current_.x, current_.y, current_.x + 1, current_.y + 1});
  const int32_t cols = ColSizes().Count();
  const int32_t rows = RowSizes().Count();
  Rect sel = sel_rect_.IsEmpty() ? anchor : sel_rect_;
  Rect a = anchor;
  int32_t fx = sel.right;
  int32_t fy = sel.bottom;
  if (sel.left != a.left && sel.right == a.right) fx = sel.left + 1;
  else if (sel.left != a.left && sel.right != a.right) { a.left = sel.left; a.right = sel.right; }
  if (sel.top != a.top && sel.bottom == a.bottom) fy = sel.top + 1;
  else if (sel.top != a.top && sel.bottom != a.bottom) { a.top = sel.top; a.bottom = sel.bottom; }
  TZQDirection d = dNone;
  switch (key) {
    case Qt::Key_End: fx = cols; break;
    case Qt::Key_Home: fx = 1; break;
    case Qt::Key_Left: d = dLeft; break;
    case Qt::Key_Up: d = dUp; break;
    case Qt::Key_Right: d = dRight; break;
    case Qt::Key_Down: d = dDown; break;
    default: return;
  }
  if (d != dNone) grid_->SetLastDir(d);
  auto make = [&] {
    return ExpandMerged({std::min(fx - 1, a.left), std::min(fy - 1, a.top), std::max(fx, a.right),
                         std::max(fy, a.bottom)});
  };
  Rect next = make();
  for (int guard = 0; d != dNone && guard < cols + rows + 2; ++guard) {
    bool done = false;
    switch (d) {
      case dRight:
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
  ScrollIntoView({fx - 1, fy - 1, fx, fy});
}

bool TZQView::NavigationKey(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = (mods & Qt::ShiftModifier) != 0;
  const bool ctrl = (mods & Qt::ControlModifier) != 0;
  if (key == Qt::Key_Escape && grid_->MouseMode() != 0) {
    // A drag ends where it stands.
    drag_mode_ = 0;
    grid_->SetMouseMode(0);
    return true;
  }
  if (section_ == nullptr) return false;
  const bool is_nav = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                      key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
                      key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  if (shift && key != Qt::Key_Tab && key != Qt::Key_Backtab && is_nav &&
      grid_->HasOption(oRangeSelect)) {
    if (!grid_->HasOption(oPermEdit)) grid_->SetEditMode(0);
    ExtendByKey(key);
    return true;
  }
  if ((mods & Qt::AltModifier) != 0) return false;
  if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    grid_->MoveCurrent(dAuto, shift || key == Qt::Key_Backtab);
    return true;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    grid_->MoveCurrent(dAuto, shift);
    return true;
  }
  if (key == Qt::Key_Escape) {
    // Closes the editor without storing.
    if (grid_->EditorHost() != nullptr && grid_->EditorHost()->EditMode() != 0) {
      grid_->EditorHost()->Cancel();
      SiteEditModeChanged(0);
    }
    return true;
  }
  if (!event->text().isEmpty() && event->text().at(0).isPrint() && (mods & Qt::ControlModifier) == 0) {
    // A typed character starts editing the current cell, unless it is
    // read-only (sheet, grid or cell): then nothing changes.
    if (grid_->EditView() == this && grid_->EditorHost() != nullptr && CanEdit(current_)) {
      return grid_->EditorHost()->StartWithKey(event);
    }
    return false;
  }
  if (key == Qt::Key_F2 && mods == Qt::NoModifier) {
    grid_->SetEditMode(2);
    return true;
  }
  const QSize client = ClientSize();
  TZQDirection d = dNone;
  bool jump = false;
  switch (key) {
    case Qt::Key_PageUp:
      d = dDown;
      jump = true;
      if (ctrl) {
        ScrollTo({offset_.x, 0});
        caret_.y = 0;
      } else {
        const int64_t p = RowSizes().Sum(caret_.y) - client.height();
        ScrollTo({offset_.x, Clamp32(int64_t{offset_.y} - client.height())});
        caret_.y = LineAt(RowSizes(), std::max<int64_t>(p, 0));
      }
      break;
    case Qt::Key_PageDown:
      d = dUp;
      jump = true;
      if (ctrl) {
        ScrollTo({offset_.x, extent_.cy});
        caret_.y = RowSizes().Count();
      } else {
        const int64_t p = RowSizes().Sum(caret_.y) + client.height();
        ScrollTo({offset_.x, Clamp32(int64_t{offset_.y} + client.height())});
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
  if (ctrl && !jump) {
    // Ctrl with an arrow scrolls one line and leaves the current cell.
    const int32_t step_x = ColSizes().Get(LineAt(ColSizes(), offset_.x));
    const int32_t step_y = RowSizes().Get(LineAt(RowSizes(), offset_.y));
    zqbase::Point o = offset_;
    if (d == dLeft) o.x -= std::max(1, ColSizes().Get(std::max(0, LineAt(ColSizes(), offset_.x) - 1)));
    if (d == dRight) o.x += std::max(1, step_x);
    if (d == dUp) o.y -= std::max(1, RowSizes().Get(std::max(0, LineAt(RowSizes(), offset_.y) - 1)));
    if (d == dDown) o.y += std::max(1, step_y);
    ScrollTo(o);
    return true;
  }
  grid_->SetLastDir(d);
  ClampCell(caret_);
  if (!jump || !CanEnter(CellOrigin(caret_))) FindNext(caret_, d, false);
  const zqbase::Point target = caret_;
  SetCurrent(target, true, true);
  caret_ = target;
  return true;
}

void TZQView::keyPressEvent(QKeyEvent* event) {
  if (!NavigationKey(event)) QAbstractScrollArea::keyPressEvent(event);
}

// ---- Painting ----

QRegion TZQView::SelectionRegion(const Rect& cells, zqbase::Point current) const {
  if (cells.IsEmpty()) return {};
  const QSize client = ClientSize();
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
  QRegion region(clamp(pixels));
  if (grid_->HasOption(oDrawFocus) || grid_->HasOption(oPermEdit)) {
    if (clipped.Contains(current)) {
      QRect cur;
      CellsToPixels(ExpandMerged({current.x, current.y, current.x + 1, current.y + 1}), cur, 2);
      if (!cur.isEmpty()) region = region.xored(QRegion(clamp(cur)));
    }
  }
  return region;
}

void TZQView::PaintTo(QPainter& painter, const QRect& clip) {
  zqqt::QtCanvas canvas(painter);
  const TZQSheet* sheet = grid_->Sheet();
  const zqbase::TColor pane_color = section_ != nullptr && section_->BaseStyle() != nullptr
                                        ? section_->BaseStyle()->Color()
                                        : zqbase::clWindow;
  PaintRequest r;
  r.canvas = &canvas;
  r.clip_rect = {clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
  r.show_style_marks = grid_->DesignMode();
  r.show_hidden = false;
  r.hook = [pane_color](PaintRequest& q) {
    q.canvas->brush = zqbase::Brush{pane_color, zqbase::BrushStyle::kSolid, {}};
    q.canvas->FillRect(q.clip_rect);
  };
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
  r.vert_lines = grid_->Scale() >= kMinScale && grid_->HasOption(oVertLines);
  r.horz_lines = grid_->Scale() >= kMinScale && grid_->HasOption(oHorzLines);
  r.col_sizes = &ColSizes();
  r.row_sizes = &RowSizes();
  r.show_comment_marks = kind_ == sClient && grid_->ShowHint();
  r.areas = AreasForBlock(*section_, cells, ColSizes(), RowSizes(), r.x0, r.y0);
  FrameOfProc own = SectorFrameOf(*section_);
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

bool TZQView::viewportEvent(QEvent* event) { return QAbstractScrollArea::viewportEvent(event); }

// ---- Mouse ----

int TZQView::NearBorder(QPoint pixel, TZQAxis& axis) const {
  const bool col_band = kind_ == sCols && grid_->HasOption(oColSizing);
  const bool row_band = kind_ == sRows && grid_->HasOption(oRowSizing);
  if (!col_band && !row_band) return -1;
  axis = col_band ? sCols : sRows;
  const TZeroSList& sizes = col_band ? ColSizes() : RowSizes();
  const int64_t p = int64_t{col_band ? pixel.x() : pixel.y()} + (col_band ? offset_.x : offset_.y);
  int64_t start = p;
  const int32_t line = sizes.Locate(start);
  if (line >= sizes.Count() + 1) return -1;
  // Near the end of the previous line (its right border) or of this one.
  if (p - start <= kBorderSlack && line > 0) return line - 1;
  const int64_t end = start + sizes.Get(line);
  if (end - p <= kBorderSlack && line < sizes.Count()) return line;
  return -1;
}

void TZQView::mousePressEvent(QMouseEvent* event) {
  if (section_ == nullptr || event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  grid_->setFocus(Qt::MouseFocusReason);
  const QPoint pos = event->position().toPoint();
  TZQAxis axis = sCols;
  const int line = NearBorder(pos, axis);
  if (line >= 0) {
    drag_mode_ = 2;
    grid_->SetMouseMode(2);
    drag_axis_ = axis;
    drag_line_ = line;
    const TZeroSList& sizes = axis == sCols ? ColSizes() : RowSizes();
    drag_start_ = Clamp32(sizes.Sum(line) - (axis == sCols ? offset_.x : offset_.y));
    return;
  }
  zqbase::Point cell;
  if (!PointToCell(pos, false, cell)) return;
  const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0 && grid_->HasOption(oRangeSelect);
  if (extend) {
    const Rect anchor = ExpandMerged({current_.x, current_.y, current_.x + 1, current_.y + 1});
    SetSelection({std::min(anchor.left, cell.x), std::min(anchor.top, cell.y),
                  std::max(anchor.right, cell.x + 1), std::max(anchor.bottom, cell.y + 1)},
                 current_, nullptr);
  } else {
    SetCurrent(cell, true, true);
  }
  drag_anchor_ = current_;
  drag_mode_ = 1;
  grid_->SetMouseMode(1);
  if (grid_->OnCellClick) grid_->OnCellClick(grid_, ToSheet(cell));
}

void TZQView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  if (grid_->MouseMode() == 0) drag_mode_ = 0;  // cancelled by Escape
  if (drag_mode_ == 0) {
    TZQAxis axis = sCols;
    const bool near = NearBorder(pos, axis) >= 0;
    viewport()->setCursor(near ? (axis == sCols ? Qt::SplitHCursor : Qt::SplitVCursor)
                               : Qt::ArrowCursor);
    return;
  }
  if (drag_mode_ == 1 && grid_->HasOption(oRangeSelect)) {
    last_drag_pos_ = pos;
    if (viewport()->rect().contains(pos)) {
      auto_scroll_.stop();
    } else if (!auto_scroll_.isActive()) {
      auto_scroll_.start();
    }
    DragSelectTo(pos);
  }
}

void TZQView::DragSelectTo(QPoint pos) {
  zqbase::Point cell;
  // Outside the pane the nearest visible cell counts.
  const QPoint inside(std::clamp(pos.x(), 0, std::max(0, viewport()->width() - 1)),
                      std::clamp(pos.y(), 0, std::max(0, viewport()->height() - 1)));
  PointToCell(inside, true, cell);
  ClampCell(cell);
  const Rect a = ExpandMerged({drag_anchor_.x, drag_anchor_.y, drag_anchor_.x + 1, drag_anchor_.y + 1});
  SetSelection({std::min(a.left, cell.x), std::min(a.top, cell.y), std::max(a.right, cell.x + 1),
                std::max(a.bottom, cell.y + 1)},
               current_, nullptr);
}

void TZQView::AutoScrollTick() {
  if (drag_mode_ != 1 || grid_->MouseMode() != 1) {
    auto_scroll_.stop();
    return;
  }
  zqbase::Point o = offset_;
  const QPoint pos = last_drag_pos_;
  if (pos.x() < 0) o.x -= std::max(1, ColSizes().Get(std::max(0, LineAt(ColSizes(), offset_.x) - 1)));
  if (pos.x() >= viewport()->width()) o.x += std::max(1, ColSizes().Get(LineAt(ColSizes(), offset_.x)));
  if (pos.y() < 0) o.y -= std::max(1, RowSizes().Get(std::max(0, LineAt(RowSizes(), offset_.y) - 1)));
  if (pos.y() >= viewport()->height()) o.y += std::max(1, RowSizes().Get(LineAt(RowSizes(), offset_.y)));
  ScrollTo(o);
  DragSelectTo(pos);
}

void TZQView::mouseReleaseEvent(QMouseEvent* event) {
  if (grid_->MouseMode() == 0) drag_mode_ = 0;  // cancelled by Escape
  if (drag_mode_ == 2 && grid_->Sheet() != nullptr) {
    const QPoint pos = event->position().toPoint();
    const int32_t edge = drag_axis_ == sCols ? pos.x() : pos.y();
    const int32_t scaled = std::max(0, edge - drag_start_);
    const int32_t size = std::max(static_cast<int32_t>(grid_->UnscaleValue(scaled)), 1);
    // With Alt, every selected line gets the size when the dragged one is
    // among them. A band's lines are body lines in sheet coordinates.
    int32_t first = drag_line_;
    int32_t last = drag_line_ + 1;
    const Rect sel = grid_->Body()->SelRect();
    const int32_t lo = drag_axis_ == sCols ? sel.left : sel.top;
    const int32_t hi = drag_axis_ == sCols ? sel.right : sel.bottom;
    if ((event->modifiers() & Qt::AltModifier) != 0 && drag_line_ >= lo && drag_line_ < hi) {
      first = lo;
      last = hi;
    }
    for (int32_t line = first; line < last; ++line) {
      grid_->Sheet()->SetLineSize(line, drag_axis_, size);
    }
  }
  drag_mode_ = 0;
  auto_scroll_.stop();
  grid_->SetMouseMode(0);
  grid_->Realign();
}

void TZQView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  zqbase::Point cell;
  if (!PointToCell(pos, false, cell)) return;
  const zqbase::Point at = ToSheet(cell);
  if (kind_ == sCols && grid_->OnColDblClick) grid_->OnColDblClick(grid_, at);
  if (kind_ == sRows && grid_->OnRowDblClick) grid_->OnRowDblClick(grid_, at);
  if (kind_ == sClient) {
    if (grid_->OnCellDblClick) grid_->OnCellDblClick(grid_, at);
    // Read-only sheets, grids and cells never start editing here.
    if (CanEdit(cell)) grid_->SetEditMode(2);
  }
}

void TZQView::wheelEvent(QWheelEvent* event) {
  const int steps = event->angleDelta().y() / 120;
  if ((event->modifiers() & Qt::ControlModifier) != 0) {
    if (!grid_->HasOption(oFixScale)) {
      static constexpr int32_t kLadder[] = {25, 50, 75, 100, 150, 200};
      int32_t s = grid_->Scale();
      if (steps > 0) {
        for (int32_t v : kLadder) if (v > s) { s = v; break; }
      } else if (steps < 0) {
        for (auto it = std::rbegin(kLadder); it != std::rend(kLadder); ++it) if (*it < s) { s = *it; break; }
      }
      grid_->SetScale(s);
    }
    return;
  }
  // A default row height of 0 still scrolls by a pixel a step.
  const int32_t line = std::max(1, RowSizes().Default());
  grid_->Body()->ScrollTo({grid_->Body()->offset_.x, grid_->Body()->offset_.y - steps * 3 * line});
}

QRect TZQView::SiteCellRect(zqbase::Point cell) const {
  QRect pixels;
  if (!CellsToPixels(ExpandMerged({cell.x, cell.y, cell.x + 1, cell.y + 1}), pixels, 1)) return {};
  return pixels;
}

int32_t TZQView::SiteScale() const { return grid_->Scale(); }

TZQSheet* TZQView::SiteSheet() { return grid_->Sheet(); }

void TZQView::SiteEditModeChanged(int /*mode*/) {
  viewport()->update();
  if (grid_->OnEditModeChanged) grid_->OnEditModeChanged(grid_);
}

}  // namespace zq
