/*
 * Implements the sheet-editing grid actions declared in sheet_actions.h, each working on the grid
 * handed in by its caller. The row and column actions take a selected rectangle in sheet
 * coordinates, which SelectedSheetRect gets from the grid's Selection, and apply one sheet call to
 * it. The clear, design-mode, hyperlink, formula and recalculate actions override ExecuteGrid, and
 * some override IsGridEnabled or UpdateTarget, on top of the enabling modes of grid_action.h. Each
 * rectangle is half-open: right and bottom are one past the last line.
 */
#include "zqactions/sheet_actions.h"

#include <algorithm>

#include "commands/prompt.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"

namespace zq {

// Returns false, leaving `rect` untouched, when there is no grid, no selection, or a selection
// without a section. The selection's rect is local to its section, so it is converted to sheet
// coordinates.
bool SelectedSheetRect(ZQActionGrid* grid, Rect& rect) {
  TZQProRange* selection = grid != nullptr ? grid->GridSelection() : nullptr;
  if (selection == nullptr || selection->GetSection() == nullptr) return false;
  rect = selection->GetSection()->ToSheetRect(selection->GetRect());
  return true;
}

void TZQInsertColumns::Apply(TZQSheet& sheet, const Rect& selected) {
  // An empty width still inserts one column: with left 3 and right 3 the count is max(1, 0) = 1,
  // at column 3.
  sheet.InsertColumns(selected.left, std::max(1, selected.right - selected.left));
}

void TZQInsertRows::Apply(TZQSheet& sheet, const Rect& selected) {
  sheet.InsertRows(selected.top, std::max(1, selected.bottom - selected.top));
}

void TZQDeleteColumns::Apply(TZQSheet& sheet, const Rect& selected) {
  // The count is the insert count negated: for left 2 and right 5 it is 2 - 5 = -3.
  sheet.InsertColumns(selected.left, selected.left - selected.right);
}

void TZQDeleteRows::Apply(TZQSheet& sheet, const Rect& selected) {
  sheet.InsertRows(selected.top, selected.top - selected.bottom);
}

void TZQLineVisibilityAction::Apply(TZQSheet& sheet, const Rect& selected) {
  const bool columns = axis_ == sCols;
  const int32_t first = columns ? selected.left : selected.top;
  const int32_t last = columns ? selected.right : selected.bottom;
  // Walks every row or column from first up to, but not including, last.
  for (int32_t line = first; line < last; ++line) sheet.SetLineVisible(line, axis_, visible_);
}

void TZQAutofitAction::Apply(TZQSheet& sheet, const Rect& selected) {
  const bool columns = axis_ == sCols;
  const int32_t first = columns ? selected.left : selected.top;
  const int32_t last = columns ? selected.right : selected.bottom;
  // Passes -1 as the size of each line in the half-open span.
  for (int32_t line = first; line < last; ++line) sheet.SetLineSize(line, axis_, -1);
}

bool TZQCustomClearAction::IsGridEnabled(ZQActionGrid* grid) {
  // The limited rule alone is not enough: without a selection there is nothing for ExecuteGrid to
  // clear.
  return TZQLimitedAction::IsGridEnabled(grid) && grid->GridSelection() != nullptr;
}

void TZQCustomClearAction::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQProRange* selection = grid->GridSelection(); selection != nullptr) selection->Clear(what_);
}

void TZQDesignMode::UpdateTarget(QObject* target) {
  TZQFreeAction::UpdateTarget(target);
  // With no active grid the check mark keeps its old state. Otherwise it shows only while the
  // action is enabled and the grid is in design mode.
  if (ZQActionGrid* grid = GetGrid(); grid != nullptr)
    SetChecked(Enabled() && grid->GridDesignMode());
}

void TZQDesignMode::ExecuteGrid(ZQActionGrid* grid) {
  // The toggle follows the check mark the user saw.
  grid->SetGridDesignMode(!Checked());
}

// A function-local static, so every hyperlink insert in the process shares it. The prompt starts
// from the last URL that was accepted.
QString& LastUrl() {
  static QString url = QStringLiteral("http://");
  return url;
}

void TZQInsertHyperlink::ExecuteGrid(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  int32_t col = 0;
  int32_t row = 0;
  if (sheet == nullptr || !grid->GridCurrentCell(col, row)) return;
  QString url = LastUrl();
  if (!uikit::GetPrompter().InputQuery(QStringLiteral("Insert Hyperlink"),
                                       QStringLiteral("Enter URL:"), url)) {
    // On cancel, both the cell and the remembered URL stay as they were.
    return;
  }
  LastUrl() = url;
  // The cell becomes a URL cell before the value is set, so the value lands in a cell of that
  // class.
  sheet->Section(sheet->SectorOf(col, row))
      .SetCellClassAt(sheet->ToLocal(col, row), &TZQCUrl::StaticClass());
  sheet->SetValue(col, row, Variant(url.toStdString()));
}

void TZQInsertFormula::ExecuteGrid(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  int32_t col = 0;
  int32_t row = 0;
  if (sheet == nullptr || !grid->GridCurrentCell(col, row)) return;
  sheet->Section(sheet->SectorOf(col, row))
      .SetCellClassAt(sheet->ToLocal(col, row), &TZQCFormula::StaticClass());
  // No display format; the edit format takes formula input.
  sheet->GetCell(col, row)->SetFormat("|f");
  sheet->SetText(col, row, "=");
  // Mode 1 is Enter mode, so the user goes on typing after the "=" just placed.
  grid->GridSetEditMode(1);
}

void TZQSheetCalculate::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQSheet* sheet = grid->GridSheet(); sheet != nullptr) sheet->Recalculate();
}

}  // namespace zq
