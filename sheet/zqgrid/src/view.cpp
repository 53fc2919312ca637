// A grid pane: construction, the lists it measures with, and what the
// selection range and the in-place editor ask of it. The rest of the pane
// is in view_geometry.cpp (coordinates and scrolling), view_selection.cpp,
// view_keys.cpp, view_paint.cpp and view_mouse.cpp.
#include <QScrollBar>

#include "zqgrid/grid.h"

using zqengine::kBodyPart;
using zqengine::kTitlePart;
using zqengine::sClient;
using zqengine::sCols;
using zqengine::sRows;
using zqengine::TZeroSList;
using zqengine::TZQSector;
using zqengine::TZQSheet;
using zqgridport::TZQEditMode;

namespace zqgrid {

TZQView::TZQView(TZQGrid* grid, TZQSector kind)
    : QAbstractScrollArea(grid), grid_(grid), kind_(kind), selection_(*this) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  viewport()->setMouseTracking(true);
  // Drops are offered to the grid's drag events.
  viewport()->setAcceptDrops(true);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  const bool body = kind == sClient;
  setHorizontalScrollBarPolicy(body ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(body ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // Always tracking: without sTracking the content waits for the release
  // (LineStep), while the thumb follows the mouse.
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollBarAction(sCols, action); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { ScrollBarAction(sRows, action); });
  connect(horizontalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
    ScrollCommand(sCols, TZQScrollCode::kThumbReleased, horizontalScrollBar()->sliderPosition());
  });
  connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, [this] {
    ScrollCommand(sRows, TZQScrollCode::kThumbReleased, verticalScrollBar()->sliderPosition());
  });
}

TZQView::~TZQView() = default;

const TZeroSList& TZQView::ColSizes() const {
  return grid_->Sizes(sCols, kind_ == sCols || kind_ == sClient ? kBodyPart : kTitlePart);
}
const TZeroSList& TZQView::RowSizes() const {
  return grid_->Sizes(sRows, kind_ == sRows || kind_ == sClient ? kBodyPart : kTitlePart);
}

QSize TZQView::ClientSize() const { return viewport()->size(); }

bool TZQView::HoldsEditor() const { return grid_->EditView() == this; }

void TZQView::SelectionChanged() {
  if (grid_->OnSelChanged) grid_->OnSelChanged(grid_);
  InvalidateCells(sel_rect_);
}

void TZQView::ContentChanged() { grid_->Change(); }

QRect TZQView::SiteCellRect(zqbase::Point cell) const {
  QRect pixels;
  if (!CellsToPixels(ExpandMerged({cell.x, cell.y, cell.x + 1, cell.y + 1}), pixels, 1)) return {};
  return pixels;
}

int32_t TZQView::SiteScale() const { return grid_->Scale(); }

TZQSheet* TZQView::SiteSheet() { return grid_->Sheet(); }

void TZQView::SiteEditModeChanged(TZQEditMode /*mode*/) {
  viewport()->update();
  if (grid_->OnEditModeChanged) grid_->OnEditModeChanged(grid_);
}

}  // namespace zqgrid
