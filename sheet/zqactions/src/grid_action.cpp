/*
 * Supplies the base behaviour of grid actions: which targets they accept, when they are enabled
 * and how they run. HandlesTarget accepts targets only while the grid is visible, and UpdateTarget
 * and ExecuteTarget act on the active grid. DoGridExecute lets an optional OnGridExecute handler
 * decide whether ExecuteGrid does the default work.
 */
#include "zqactions/grid_action.h"

#include "zqengine/sheet.h"

using zqengine::TZQSheet;
using zqgridport::ActionGridOf;
using zqgridport::GetGrid;
using zqgridport::ZQActionGrid;

namespace zqactions {

TZQCustomAction::TZQCustomAction(QObject* owner) : uikitcmds::TAction(owner) {}

bool TZQCustomAction::HandlesTarget(QObject* target) {
  ZQActionGrid* grid = GetGrid();
  if (grid == nullptr || target == nullptr) return false;
  QWidget* grid_widget = grid->GridWidget();
  // A hidden grid takes no commands: its changes could not be seen.
  if (grid_widget == nullptr || !grid_widget->isVisible()) return false;
  if (ActionGridOf(target) != nullptr) return true;
  if (!target->isWidgetType() || !static_cast<QWidget*>(target)->isWindow()) return false;
  // Walks up from the grid widget, so a window that contains the grid routes its commands to it.
  for (QWidget* w = grid_widget; w != nullptr; w = w->parentWidget()) {
    if (w == target) return true;
  }
  return false;
}

void TZQCustomAction::UpdateTarget(QObject* /*target*/) {
  ZQActionGrid* grid = GetGrid();
  if (grid != nullptr) SetEnabled(IsGridEnabled(grid));
}

void TZQCustomAction::ExecuteTarget(QObject* /*target*/) { DoGridExecute(); }

bool TZQCustomAction::IsGridEnabled(ZQActionGrid* grid) {
  if (grid == nullptr) return false;
  TZQSheet* sheet = grid->GridSheet();
  if (sheet == nullptr) return false;
  if (mode_ == amReadOnly) return true;
  if (sheet->ReadOnly()) return false;
  return mode_ == amFree || grid->GridDesignMode() || !grid->GridReadOnlyOption();
}

void TZQCustomAction::ExecuteGrid(ZQActionGrid* /*grid*/) {}

bool TZQCustomAction::DoGridExecute() {
  ZQActionGrid* grid = GetGrid();
  const bool handler = static_cast<bool>(OnGridExecute);
  // With no grid, neither the handler nor the default runs, but the handler's presence is still
  // reported.
  if (grid == nullptr) return handler;
  bool use_default = true;
  if (handler) OnGridExecute(this, grid, use_default);
  if (use_default) ExecuteGrid(grid);
  return handler;
}

}  // namespace zqactions
