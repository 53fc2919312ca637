// A grid pane's current cell and selection, and the repaints they cause.
#include <algorithm>

#include "zqengine/helpers.h"
#include "zqengine/manager.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"

using zqbase::Rect;
using zqengine::CellStyleBit;
using zqengine::csHidden;
using zqengine::csProtect;
using zqengine::csReadOnly;
using zqengine::GetManager;
using zqengine::InheritingScope;
using zqengine::sClient;
using zqengine::sCols;
using zqengine::sRows;
using zqengine::sTitle;
using zqengine::TZQInvalidate;
using zqengine::TZQSector;
using zqengine::TZQSheet;
using zqengine::XorRects;
using zqgridport::dRight;
using zqgridport::oPermEdit;
using zqgridport::oRangeSelect;
using zqgridport::oReadOnly;
using zqgridport::oRowSelect;
using zqgridport::oTitle3D;
using zqgridport::TZQEditMode;

namespace zqgrid {

namespace {

// The table index that CanEnter and CanChange pass to GetAttr to read a cell's style bits.
constexpr int kStyleTable = 6;  // the per-cell style attribute table

}  // namespace

// ---- Current cell and selection ----

bool TZQView::CanEnter(zqbase::Point p) const {
  // Without a section there is nothing to enter. Points outside the column or row size lists are
  // refused before any size or anchor lookup.
  if (section_ == nullptr) return false;
  if (p.x < 0 || p.y < 0 || p.x >= ColSizes().Count() || p.y >= RowSizes().Count()) return false;
  // A hidden line cannot hold the current cell, nor a merged area but by
  // its origin.
  if (ColSizes().Get(p.x) < 1 || RowSizes().Get(p.y) < 1) return false;
  if (!(section_->AnchorOf(p) == p)) return false;
  // Design mode skips the style check. This lets hidden and protected cells become current while
  // designing.
  if (grid_->DesignMode()) return true;
  const int32_t styles = section_->GetAttr(kStyleTable, p.x, p.y);
  // Only csHidden and csProtect block entering. A csReadOnly cell can still become current; that
  // bit is checked in CanChange.
  return (styles & (CellStyleBit(csHidden) | CellStyleBit(csProtect))) == 0;
}

// The sheet's own read-only flag refuses every change, even in design mode. The grid's oReadOnly
// option and the cell's csReadOnly bit count only outside design mode. Whatever passes must still
// be enterable.
bool TZQView::CanChange(zqbase::Point p) const {
  const TZQSheet* sheet = grid_->Sheet();
  if (section_ == nullptr || sheet == nullptr || sheet->ReadOnly()) return false;
  if (!grid_->DesignMode()) {
    if (grid_->HasOption(oReadOnly)) return false;
    if ((section_->GetAttr(kStyleTable, p.x, p.y) & CellStyleBit(csReadOnly)) != 0) return false;
  }
  return CanEnter(p);
}

// Built on CanChange, so every refusal there also refuses editing. A cell may be changeable yet
// not editable when no editor is registered for its class.
bool TZQView::CanEdit(zqbase::Point p) const {
  // Only cells whose class has an in-cell editor bound.
  return CanChange(p) && GetManager().EditorCount(section_->CellClassAt(p)) >= 1;
}

// The requested cell is clamped, then moved to the origin of its merged area. The method returns
// false without moving when that origin is already current or cannot be entered, but the caret
// still records the requested cell. It returns true only when the current cell moved.
bool TZQView::SetCurrent(zqbase::Point cell, bool collapse, bool scroll) {
  ClampCell(cell);
  const zqbase::Point p = CellOrigin(cell);
  if (p == current_ || !CanEnter(p)) {
    caret_ = cell;
    // Re-entering the current cell with collapse shrinks the selection back to that one cell;
    // SetSelection then grows it to the merged area.
    if (p == current_ && collapse) SetSelection({p.x, p.y, p.x + 1, p.y + 1}, current_, nullptr);
    if (scroll) ScrollIntoView(ExpandMerged({p.x, p.y, p.x + 1, p.y + 1}));
    return false;
  }
  const zqbase::Point old = current_;
  current_ = p;
  // The body keeps the bands' current cells in step: the column band takes the new x and the row
  // band takes the new y.
  if (kind_ == sClient) {
    grid_->View(sCols)->current_.x = p.x;
    grid_->View(sRows)->current_.y = p.y;
  }
  caret_ = p;
  // With collapse off and oRangeSelect on, the old selection rectangle is passed again;
  // SetSelection only repaints the moved current cell's cut-out. Otherwise the selection becomes
  // the single new cell.
  const Rect next =
      !collapse && grid_->HasOption(oRangeSelect) ? sel_rect_ : Rect{p.x, p.y, p.x + 1, p.y + 1};
  SetSelection(next, old, nullptr);
  // An open editor is closed before moving on. With oPermEdit it is reopened at once in Enter mode
  // on the new cell.
  if (grid_->EditView() == this && grid_->EditorHost() != nullptr) {
    grid_->EditorHost()->EditCell(nullptr, TZQEditMode::kClosed);
    if (grid_->HasOption(oPermEdit)) grid_->SetEditMode(TZQEditMode::kEnter);
  }
  if (scroll) ScrollIntoView(ExpandMerged({p.x, p.y, p.x + 1, p.y + 1}));
  // Fired only for the view that holds the editor, and after scrolling.
  if (grid_->EditView() == this && grid_->OnCurChanged) grid_->OnCurChanged(grid_);
  return true;
}

// The rectangle is first widened by the view's kind, then expanded over merged areas and clipped
// to the section. The selection is stored, repainted and reported only when it actually changes.
// source is the view that started a chain of calls; it decides which views are hidden and which
// view propagates.
void TZQView::SetSelection(Rect cells, zqbase::Point old_current, TZQView* source) {
  (void)old_current;
  if (section_ == nullptr) return;
  const bool holds_editor = grid_->EditView() == this;
  if (!cells.IsEmpty()) {
    // With oRowSelect the body selects whole rows, except in design mode.
    if (kind_ == sClient && grid_->HasOption(oRowSelect) && !grid_->DesignMode()) {
      cells.left = 0;
      cells.right = INT32_MAX;
    }
    // Outside the editor view, a row band takes whole rows, a column band takes whole columns, and
    // the title corner takes both.
    if (kind_ != sClient && !holds_editor) {
      if (kind_ == sRows || kind_ == sTitle) {
        cells.left = 0;
        cells.right = INT32_MAX;
      }
      if (kind_ == sCols || kind_ == sTitle) {
        cells.top = 0;
        cells.bottom = INT32_MAX;
      }
    }
    if ((kind_ == sCols || kind_ == sRows) && !holds_editor) {
      // A band's lines take in every merged area that crosses them, its
      // own and the body's, until nothing more joins.
      const bool cols = kind_ == sCols;
      TZQView* body = grid_->Body();
      // Grows until stable, with at most 1000 rounds. For example, column band cells {2,0,3,1}
      // first become {2,0,3,MAX}. Body row 0 is merged over columns 0..6, so the next round gives
      // left 0, right 6. The round after adds nothing, and clipping yields {0,0,6,1}.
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
  // ClipToSection returns false when no part of the rectangle lies inside the section.
  const bool valid = ClipToSection(cells);
  if (!valid || cells == sel_rect_) {
    // Only the current cell's cut-out may have moved.
    InvalidateCells(sel_rect_);
    InvalidateCells(
        ExpandMerged({old_current.x, old_current.y, old_current.x + 1, old_current.y + 1}));
    return;
  }
  const Rect old_sel = sel_rect_;
  InvalidateCells(sel_rect_);
  sel_rect_ = cells;
  InvalidateCells(sel_rect_);
  // Must follow the assignment to sel_rect_, because it reads the new top-left corner.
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
      // XorRects keeps only the lines entering or leaving the selection. Only those titles
      // repaint, with the kAround margin.
      for (const Rect& r : XorRects(span(old_sel), span(cells))) {
        if (!r.IsEmpty()) band->InvalidateCells(r, true, TZQInvalidate::kAround);
      }
    }
  }
  if (kind_ == sClient) {
    if (holds_editor) {
      for (TZQSector other : {sCols, sRows, sTitle}) {
        // The view that started the call keeps its own highlight; all other views lose theirs.
        if (grid_->View(other) != source) grid_->View(other)->HideSelection();
      }
    }
  }
  // Propagation happens only when this band started the selection. The nested calls pass this as
  // source, so a band reached that way does not propagate again.
  if (kind_ != sClient && !holds_editor && (source == nullptr || source == this)) {
    // A title selection selects the same lines across the body.
    TZQView* body = grid_->Body();
    // The corner leaves the whole sheet as target, which selects everything. The column band
    // narrows it to its columns and the row band to its rows.
    Rect target{0, 0, INT32_MAX, INT32_MAX};
    if (kind_ == sCols) {
      target.left = cells.left;
      target.right = cells.right;
    }
    if (kind_ == sRows) {
      target.top = cells.top;
      target.bottom = cells.bottom;
    }
    zqbase::Point p;
    // The new current cell starts from the body cell under pixel (1,1), or {1,1} if none is found.
    // The band then supplies its own column or row.
    if (!body->PointToCell({1, 1}, false, p)) p = {1, 1};
    if (kind_ == sCols) p.x = current_.x;
    if (kind_ == sRows) p.y = current_.y;
    TZQView* bands[] = {grid_->View(sCols), grid_->View(sRows)};
    if (kind_ == sTitle) {
      for (TZQView* band : bands) band->SetSelection(target, band->current_, this);
    }
    // The body's current cell moves only if it lies outside the target, so a current cell inside
    // the selected lines stays put.
    if (!target.Contains(body->current_)) body->SetCurrent(p, false, true);
    body->SetSelection(target, body->current_, this);
    // If the chosen cell cannot be entered, the search goes right for one that can.
    if (!body->CanEnter(p) && body->FindNext(p, dRight, true)) body->SetCurrent(p, false, true);
    if (kind_ == sTitle) {
      // Set again because the body's SetCurrent and SetSelection just above hide the band
      // selections when the body holds the editor.
      for (TZQView* band : bands) band->SetSelection(target, band->current_, this);
    }
  }
}

void TZQView::TakeTopLeftProperties() {
  // The selection shows what its top-left cell holds (the section's default
  // cell where there is none), so the formatting marks follow the selected
  // cell. Its change notification is held off: reading is not formatting.
  zqbase::Persistent* source = section_->GetCell({sel_rect_.left, sel_rect_.top});
  if (source == nullptr) source = section_->BaseStyle();
  // With neither a cell nor a base style, selection_ keeps what it held before.
  if (source == nullptr) return;
  const InheritingScope inheriting(selection_);
  selection_.Assign(source);
}

// Keeps the current cell, caret and selection inside the section after lines are removed.
void TZQView::ClampCurrent() {
  current_ = CellOrigin(current_);
  ClampCell(caret_);
  // Lines went away: the selection (and the range that follows it) never
  // reaches past the section.
  Rect kept = sel_rect_;
  // Clipping fails only when the whole selection lies outside. An already empty selection stays
  // empty.
  if (!ClipToSection(kept) && !sel_rect_.IsEmpty()) {
    // All of it went: the current cell's area is left selected.
    kept = ExpandMerged({current_.x, current_.y, current_.x + 1, current_.y + 1});
    if (!ClipToSection(kept)) kept = {};
  }
  // Only the old area is repainted here.
  if (!(kept == sel_rect_)) {
    InvalidateCells(sel_rect_);
    sel_rect_ = kept;
  }
}

// Repaints the old area, then leaves the view with an empty selection; used by the body to clear
// the other views.
void TZQView::HideSelection() {
  InvalidateCells(sel_rect_);
  sel_rect_ = {};
}

void TZQView::InvalidateCells(const Rect& cells, bool expand, TZQInvalidate mode) {
  QRect pixels;
  // Nothing is repainted when the cells do not map to pixels.
  if (!CellsToPixels(expand ? ExpandMerged(cells) : cells, pixels, 2)) return;
  const QSize client = ClientSize();
  // Right and bottom clamp to -1, so an area wholly left of or above the client becomes an empty
  // QRect.
  pixels = QRect(QPoint(std::clamp(pixels.left(), 0, client.width()),
                        std::clamp(pixels.top(), 0, client.height())),
                 QPoint(std::clamp(pixels.right(), -1, client.width()),
                        std::clamp(pixels.bottom(), -1, client.height())));
  // kAround widens the area by 3 pixels and kRing by 4 pixels on every side. Each area is logged
  // before the update.
  if (mode == TZQInvalidate::kAround) pixels.adjust(-3, -3, 3, 3);
  if (mode == TZQInvalidate::kRing) pixels.adjust(-4, -4, 4, 4);
  invalidation_log_.push_back(pixels);
  viewport()->update(pixels);
}

// This overload skips empty input, clips to the section and repaints with a 4-pixel margin cut to
// the viewport. It ignores CellsToPixels' result.
void TZQView::InvalidateCells(const Rect& cells) {
  if (cells.IsEmpty()) return;
  QRect pixels;
  Rect clipped = cells;
  if (!ClipToSection(clipped)) return;
  CellsToPixels(clipped, pixels, 0);
  viewport()->update(pixels.adjusted(-4, -4, 4, 4) & viewport()->rect());
}

}  // namespace zqgrid
