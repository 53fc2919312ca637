// A grid pane's mouse: hit classes, presses, drags and drops, the context
// menu and the wheel.
#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "pane_helpers.h"
#include "zqengine/helpers.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"

using zqengine::sClient;
using zqengine::sCols;
using zqengine::sRows;
using zqengine::TZeroSList;
using zqengine::TZQAxis;

namespace zqgrid {

using pane::Clamp32;

// ---- Mouse ----

namespace {

constexpr int kBorderSlack = 3;  // pixels either side of a title border that grab it

// Whether `position` (content pixels) lies within 2 pixels of a border of
// `sizes`; `index` becomes the line before that border, stepped back over
// hidden lines to the nearest visible one.
bool NearBorder(const TZeroSList& sizes, int32_t& index, int64_t position) {
  int64_t start = position;
  index = sizes.Locate(start);
  bool near = false;
  if (std::abs(start - position) < kBorderSlack) {
    --index;
    near = true;
  } else {
    near = std::abs(start + sizes.Get(index) - position) < kBorderSlack;
  }
  if (near) {
    while (index >= 0 && sizes.Get(index) == 0) --index;
  }
  return near;
}

}  // namespace

TZQHit TZQView::HitClass(QPoint point, zqbase::Point& cell) const {
  const int64_t x = int64_t{point.x()} + offset_.x;
  const int64_t y = int64_t{point.y()} + offset_.y;
  if (section_ == nullptr || x < 0 || y < 0 || x >= extent_.cx || y >= extent_.cy)
    return TZQHit::kOutside;
  int64_t px = x, py = y;
  cell = {ColSizes().Locate(px), RowSizes().Locate(py)};
  // In the body a border counts only in design mode with its title band
  // hidden.
  const bool body = kind_ == sClient;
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

void TZQView::RightPress(QPoint point) {
  zqbase::Point cell;
  if (PointToCell(point, false, cell) && !sel_rect_.Contains(cell)) SelectCell(cell);
}

void TZQView::mousePressEvent(QMouseEvent* event) {
  clicked_ = event->button() == Qt::LeftButton;
  MouseDown(event, false);
}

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
  if (focused == nullptr || (focused != grid_ && !grid_->isAncestorOf(focused))) {
    grid_->setFocus(Qt::MouseFocusReason);
  }
  if (event->button() == Qt::LeftButton && grid_->MouseMode() == TZQMouseStage::kIdle) {
    grid_->MouseHitTest(this, pos);
    grid_->Dispatch(this, TZQMouseStage::kPress, event->modifiers(), double_click, pos);
  } else if (event->button() == Qt::RightButton) {
    RightPress(pos);
  }
  if (grid_->OnMouseDown) {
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
  const bool click =
      event->button() == Qt::LeftButton && clicked_ && viewport()->rect().contains(pos);
  if (event->button() == Qt::LeftButton) clicked_ = false;
  // The click is reported before the release itself is handled.
  if (click && grid_->OnClick) grid_->OnClick(this);
  if (event->button() == Qt::LeftButton &&
      (mode == TZQMouseStage::kPress || mode == TZQMouseStage::kMove)) {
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
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
  }
}

void TZQView::dragMoveEvent(QDragMoveEvent* event) { DragOver(event, dsDragMove); }

void TZQView::dragLeaveEvent(QDragLeaveEvent* event) {
  if (grid_->OnDragOver) grid_->OnDragOver(this, nullptr, QPoint(0, 0), dsDragLeave);
  event->accept();
}

void TZQView::dropEvent(QDropEvent* event) {
  if (grid_->OnDragDrop) {
    grid_->OnDragDrop(this, event->mimeData(),
                      viewport()->mapTo(grid_, event->position().toPoint()));
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TZQView::contextMenuEvent(QContextMenuEvent* event) {
  // Only over the cells.
  const QPoint pos = event->pos();
  if (pos.x() < extent_.cx - offset_.x && pos.y() < extent_.cy - offset_.y) {
    QAbstractScrollArea::contextMenuEvent(event);
  } else {
    event->accept();
  }
}

void TZQView::wheelEvent(QWheelEvent* event) {
  if (grid_->DoMouseWheel(event->modifiers(), event->angleDelta().y())) {
    event->accept();
  } else {
    event->ignore();
  }
}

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

}  // namespace zqgrid
