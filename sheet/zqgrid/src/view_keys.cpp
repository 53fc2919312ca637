// A grid pane's keyboard: moving the current cell, extending the
// selection and the navigation keys the in-place editor hands back.
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <algorithm>

#include "pane_helpers.h"
#include "zqengine/helpers.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"

using zqbase::Rect;
using zqengine::sCols;
using zqengine::sRows;
using zqengine::TZQCell;
using zqengine::TZQUnion;
using zqgridport::dAuto;
using zqgridport::dDown;
using zqgridport::dLeft;
using zqgridport::dNone;
using zqgridport::dRight;
using zqgridport::dUp;
using zqgridport::oPermEdit;
using zqgridport::oRangeSelect;
using zqgridport::oTabKeys;
using zqgridport::oWrapKeys;
using zqgridport::TZQDirection;
using zqgridport::TZQEditMode;

namespace zqgrid {

using pane::LineAt;

// Moves `cell` one step in `direction` inside `bounds`, whose right and bottom are exclusive. A
// cell inside a merged area first jumps to that area's far edge in the direction, so the step
// leaves the area. At an edge with `wrap`, moving right goes to the first column of the next row,
// or back to the top row after the last row. The other directions mirror this. Example: bounds
// {0,0,3,2} and cell (2,1) moving right give (0,0). It returns false only at an edge without wrap,
// or for a direction other than the four arrows.
bool TZQView::Step(zqbase::Point& cell, TZQDirection direction, const Rect& bounds,
                   bool wrap) const {
  if (section_ != nullptr) {
    if (TZQUnion* area = section_->UnionAt(cell, true)) {
      const Rect a = area->rect;
      switch (direction) {
        case dRight:
          cell.x = a.right - 1;
          break;
        case dDown:
          cell.y = a.bottom - 1;
          break;
        case dLeft:
          cell.x = a.left;
          break;
        case dUp:
          cell.y = a.top;
          break;
        default:
          break;
      }
      ClampCell(cell);
    }
  }
  switch (direction) {
    case dRight:
      if (cell.x < bounds.right - 1) {
        ++cell.x;
        return true;
      }
      if (!wrap) return false;
      cell.x = bounds.left;
      cell.y = cell.y < bounds.bottom - 1 ? cell.y + 1 : bounds.top;
      return true;
    case dDown:
      if (cell.y < bounds.bottom - 1) {
        ++cell.y;
        return true;
      }
      if (!wrap) return false;
      cell.y = bounds.top;
      cell.x = cell.x < bounds.right - 1 ? cell.x + 1 : bounds.left;
      return true;
    case dLeft:
      if (cell.x > bounds.left) {
        --cell.x;
        return true;
      }
      if (!wrap) return false;
      cell.x = bounds.right - 1;
      cell.y = cell.y > bounds.top ? cell.y - 1 : bounds.bottom - 1;
      return true;
    case dUp:
      if (cell.y > bounds.top) {
        --cell.y;
        return true;
      }
      if (!wrap) return false;
      cell.y = bounds.bottom - 1;
      cell.x = cell.x > bounds.left ? cell.x - 1 : bounds.right - 1;
      return true;
    default:
      return false;
  }
}

// Searches in `direction` for the next cell whose merged origin CanEnter accepts, and writes it to
// `cell` only on success. With `confine` and a selection larger than one cell, the search stays
// inside the selection and always wraps. Otherwise it covers all the pane's cells and wraps only
// with oWrapKeys.
bool TZQView::FindNext(zqbase::Point& cell, TZQDirection direction, bool confine) const {
  if (section_ == nullptr) return false;
  Rect bounds = sel_rect_;
  bool wrap = true;
  // A one-cell or empty selection never confines the search, so the arrows leave it.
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
    // Back at the starting cell means the whole cycle held no enterable cell.
    if (p == first) break;
  }
  return false;
}

// Shift plus a navigation key moves one corner of the selection while the anchor (the current
// cell, widened over its merged area) stays put. fx and fy are the moving corner's exclusive right
// and bottom edges, so the moving column is fx - 1. When the selection already grew leftward (left
// differs from the anchor's, right matches), the left edge is the one that moves. Example: anchor
// column 3 and selection columns 1..3 give fx = 2. Left then makes fx = 1, and the new selection
// spans columns 0..3.
void TZQView::ExtendByKey(int key) {
  if (section_ == nullptr) return;
  const Rect anchor = ExpandMerged({current_.x, current_.y, current_.x + 1, current_.y + 1});
  const int32_t cols = ColSizes().Count();
  const int32_t rows = RowSizes().Count();
  Rect sel = sel_rect_.IsEmpty() ? anchor : sel_rect_;
  Rect a = anchor;
  int32_t fx = sel.right;
  int32_t fy = sel.bottom;
  // If both sides differ from the anchor, the anchor takes the selection's span, which can happen
  // with merged areas.
  if (sel.left != a.left && sel.right == a.right)
    fx = sel.left + 1;
  else if (sel.left != a.left && sel.right != a.right) {
    a.left = sel.left;
    a.right = sel.right;
  }
  if (sel.top != a.top && sel.bottom == a.bottom)
    fy = sel.top + 1;
  else if (sel.top != a.top && sel.bottom != a.bottom) {
    a.top = sel.top;
    a.bottom = sel.bottom;
  }
  TZQDirection d = dNone;
  switch (key) {
    // End and Home set the moving edge straight to the last or first column. With no direction,
    // the loop below is skipped.
    case Qt::Key_End:
      fx = cols;
      break;
    case Qt::Key_Home:
      fx = 1;
      break;
    case Qt::Key_Left:
      d = dLeft;
      break;
    case Qt::Key_Up:
      d = dUp;
      break;
    case Qt::Key_Right:
      d = dRight;
      break;
    case Qt::Key_Down:
      d = dDown;
      break;
    default:
      return;
  }
  if (d != dNone) grid_->SetLastDir(d);
  // Spans the anchor and the moving cell, widened so no merged area is cut.
  auto make = [&] {
    return ExpandMerged({std::min(fx - 1, a.left), std::min(fy - 1, a.top), std::max(fx, a.right),
                         std::max(fy, a.bottom)});
  };
  Rect next = make();
  // Each pass skips zero-size (hidden) lines. It stops once the rectangle actually changes, which
  // a merged area may prevent for several steps, or once the edge of the pane is reached. The
  // guard bounds the number of passes.
  for (int guard = 0; d != dNone && guard < cols + rows + 2; ++guard) {
    bool done = false;
    switch (d) {
      case dRight:
        do ++fx;
        while (fx <= cols && ColSizes().Get(fx - 1) == 0);
        done = fx >= cols;
        break;
      case dDown:
        do ++fy;
        while (fy <= rows && RowSizes().Get(fy - 1) == 0);
        done = fy >= rows;
        break;
      case dLeft:
        do --fx;
        while (fx > 0 && ColSizes().Get(fx - 1) == 0);
        done = fx < 2;
        break;
      case dUp:
        do --fy;
        while (fy > 0 && RowSizes().Get(fy - 1) == 0);
        done = fy < 2;
        break;
      default:
        break;
    }
    // The max keeps std::clamp's upper bound at least 1 when the pane has no columns or rows.
    fx = std::clamp(fx, 1, std::max(cols, 1));
    fy = std::clamp(fy, 1, std::max(rows, 1));
    const Rect candidate = make();
    const bool changed = !(candidate == sel);
    next = candidate;
    if (done || changed) break;
  }
  // The current cell stays at the anchor. Only the moving corner is scrolled into view.
  SetSelection(next, current_, nullptr);
  ScrollIntoView({fx - 1, fy - 1, fx, fy});
}

// Returns true when the key was handled here; keyPressEvent passes other keys to the base class.
// The order matters. Escape cancels a mouse operation even without a section. Shift with a
// navigation key extends the selection before the plain movement keys are tried. Alt combinations
// are never taken beyond that point.
bool TZQView::NavigationKey(QKeyEvent* event) {
  const int key = event->key();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = (mods & Qt::ShiftModifier) != 0;
  const bool ctrl = (mods & Qt::ControlModifier) != 0;
  if (key == Qt::Key_Escape && grid_->MouseMode() != TZQMouseStage::kIdle) {
    grid_->CancelMouse(this);
    return true;
  }
  if (section_ == nullptr) return false;
  const bool is_nav = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
                      key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
                      key == Qt::Key_PageUp || key == Qt::Key_PageDown;
  if (shift && key != Qt::Key_Tab && key != Qt::Key_Backtab && is_nav &&
      grid_->HasOption(oRangeSelect)) {
    // Extending the selection closes the editor unless it stays open permanently.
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
      // An enabled default button anywhere in the window takes the key.
      for (const QPushButton* button : window()->findChildren<QPushButton*>()) {
        if (button->isDefault() && button->isEnabled()) return false;
      }
    }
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
  // Empty text gives a null QChar, which is not printable, so such keys fall through.
  const QChar first = event->text().isEmpty() ? QChar() : event->text().at(0);
  // With Ctrl held, a letter does not start editing; it goes on to MoveByKey and then to the base
  // class.
  if ((first.isPrint() || first == u'\b') && (mods & Qt::ControlModifier) == 0) {
    return TypedKey(event);
  }
  if (key == Qt::Key_F2 && mods == Qt::NoModifier) {
    grid_->SetEditMode(TZQEditMode::kEdit);
    return true;
  }
  return MoveByKey(key, ctrl);
}

bool TZQView::TypedKey(QKeyEvent* event) {
  // Backspace too starts editing (it empties the cell's text).
  // A typed character goes to the cell's own reaction first (Space
  // toggles a check box), then starts editing the current cell. A cell
  // that may not be changed (sheet, grid or cell read-only) is left
  // alone and none is created for it.
  if (grid_->EditView() != this || !CanChange(current_)) return false;
  const QString text = event->text();
  // Only a single ASCII character is offered to the cell's own key reaction.
  if (text.size() == 1 && text.at(0).unicode() < 0x80) {
    const zqbase::Point at = ToSheet(current_);
    char typed = text.at(0).toLatin1();
    if (TZQCell* cell = grid_->Sheet()->GetCell(at.x, at.y); cell != nullptr) {
      cell->CellKeyPress(typed);
    }
    // If typed holds zero after the cell's reaction, the key ends here without opening the editor.
    if (typed == 0) return true;
  }
  if (grid_->EditorHost() != nullptr && CanEdit(current_)) {
    return grid_->EditorHost()->StartWithKey(event);
  }
  return false;
}

// Handles the movement keys and leaves the new cell in caret_. For page and Home/End keys, caret_
// is placed first. The direction d is then only used to search onward when the landed cell cannot
// be entered. For example, Home searches right from column 0, and End searches left from past the
// last column after ClampCell.
bool TZQView::MoveByKey(int key, bool ctrl) {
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
        // Example: rows 20 pixels high, caret on row 30 and a 200-pixel client give 600 - 200 =
        // 400. The caret moves to the row LineAt finds at pixel 400.
        const int64_t p = RowSizes().Sum(caret_.y) - client.height();
        ScrollTo({offset_.x, LineStep(sRows, TZQScrollCode::kPageBack, 0)});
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
    case Qt::Key_Left:
      d = dLeft;
      break;
    case Qt::Key_Up:
      d = dUp;
      break;
    case Qt::Key_Right:
      d = dRight;
      break;
    case Qt::Key_Down:
      d = dDown;
      break;
    default:
      return false;
  }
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
  // Arrows always take one search step. Jump keys search only when the landed cell is not
  // enterable. The search is never confined to the selection.
  if (!jump || !CanEnter(CellOrigin(caret_))) FindNext(caret_, d, false);
  const zqbase::Point target = caret_;
  SetCurrent(target, true, true);
  // The next key starts from the cell reached here, whatever SetCurrent leaves in caret_.
  caret_ = target;
  return true;
}

void TZQView::keyPressEvent(QKeyEvent* event) {
  if (!NavigationKey(event)) QAbstractScrollArea::keyPressEvent(event);
}

}  // namespace zqgrid
