/*
 * Implements view commands whose state is read back from the grid as a check mark: entry
 * direction, normal or page-break view, hints and display options, plus zoom through a zoom box.
 * TZQCheckedViewAction::UpdateTarget enables them through the read-only rule and then sets the
 * check from IsGridChecked.
 */
#include "zqactions/view_actions.h"

#include <QApplication>
#include <cmath>
#include <limits>

#include "jxctrls/pickbox.h"

using zqgridport::GetGrid;
using zqgridport::oPageBreak;
using zqgridport::OptionBit;
using zqgridport::TZQOptions;
using zqgridport::ZQActionGrid;

namespace zqactions {

void TZQCheckedViewAction::UpdateTarget(QObject* target) {
  TZQReadOnlyAction::UpdateTarget(target);
  if (ZQActionGrid* grid = GetGrid(); grid != nullptr) SetChecked(IsGridChecked(grid));
}

// The grid takes this action's direction, which IsGridChecked then reports as checked.
void TZQCustomDirAction::ExecuteGrid(ZQActionGrid* grid) { grid->SetGridEnterDir(direction_); }

bool TZQCustomDirAction::IsGridChecked(ZQActionGrid* grid) {
  return grid->GridEnterDir() == direction_;
}

void TZQNormalView::ExecuteGrid(ZQActionGrid* grid) {
  grid->SetGridOptions(grid->GridOptions() & ~OptionBit(oPageBreak));
}

// Normal and page-break view are the two states of the oPageBreak bit, so exactly one of them is
// checked.
bool TZQNormalView::IsGridChecked(ZQActionGrid* grid) {
  return (grid->GridOptions() & OptionBit(oPageBreak)) == 0;
}

void TZQPageBreakView::ExecuteGrid(ZQActionGrid* grid) {
  grid->SetGridOptions(grid->GridOptions() | OptionBit(oPageBreak));
}

bool TZQPageBreakView::IsGridChecked(ZQActionGrid* grid) {
  return (grid->GridOptions() & OptionBit(oPageBreak)) != 0;
}

void TZQShowHints::ExecuteGrid(ZQActionGrid* grid) {
  // The toggle follows the check mark the user saw.
  grid->SetGridShowHint(!Checked());
}

bool TZQShowHints::IsGridChecked(ZQActionGrid* grid) { return grid->GridShowHint(); }

void TZQCustomOptionsAction::ExecuteGrid(ZQActionGrid* grid) {
  const TZQOptions current = grid->GridOptions();
  // Checked means at least one bit of options_ is set, so executing then clears all of them;
  // otherwise all of them are set.
  grid->SetGridOptions(Checked() ? current & ~options_ : current | options_);
}

bool TZQCustomOptionsAction::IsGridChecked(ZQActionGrid* grid) {
  return (grid->GridOptions() & options_) != 0;
}

jxctrls::TJXZoomBox* TZQZoomAction::ZoomBox() const { return zoom_box_; }

void TZQZoomAction::SetZoomBox(jxctrls::TJXZoomBox* box) { zoom_box_ = box; }

namespace {

bool HasFocus(QWidget* widget) {
  QWidget* focused = QApplication::focusWidget();
  // Focus on any widget inside the grid widget counts too.
  return widget != nullptr && focused != nullptr &&
         (focused == widget || widget->isAncestorOf(focused));
}

}  // namespace

bool TZQZoomAction::IsGridEnabled(ZQActionGrid* grid) {
  if (!TZQReadOnlyAction::IsGridEnabled(grid) || zoom_box_ == nullptr) return false;
  // The box shows the zoom of the grid being worked in, not of one that
  // merely was active last.
  if (HasFocus(grid->GridWidget())) zoom_box_->SetZoom(static_cast<float>(grid->GridScale()));
  return true;
}

void TZQZoomAction::ExecuteGrid(ZQActionGrid* grid) {
  if (zoom_box_ == nullptr) return;
  // Fractions are dropped toward zero: 149.7 becomes 149.
  const double zoom = std::trunc(static_cast<double>(zoom_box_->Zoom()));
  // The box keeps its value in range; the guard only keeps the conversion
  // defined for whatever a caller put there.
  if (!std::isfinite(zoom) || zoom < std::numeric_limits<int32_t>::min() ||
      zoom > std::numeric_limits<int32_t>::max()) {
    return;
  }
  grid->SetGridScale(static_cast<int32_t>(zoom));
}

}  // namespace zqactions
