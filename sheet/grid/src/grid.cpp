/*
 * The grid builds its four panes, binds them to the sheet's sections and keeps scaled copies of
 * the sheet's line sizes, from which each pane's extent and the layout follow. Changing the sheet
 * runs UpdateViews: sections are bound, UpdateSizes sets extents and calls Realign, then
 * ResetSelections puts current cells back. The current cell, selection and editing all go through
 * edit_view_, converted to sheet coordinates. Sheet notifications turn into repaints, size updates
 * or ended editing; BeginUpdate and EndUpdate nest and lock every pane while the outermost pair is
 * open.
 */
#include "zqgrid/grid.h"

#include <QKeyEvent>
#include <QResizeEvent>

#include <algorithm>

#include "zqengine/cell.h"
#include "zqengine/manager.h"
#include "zqengine/sector.h"

namespace zq {

TZQGrid::TZQGrid(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::StrongFocus);
  for (TZQSector kind : {sCols, sRows, sTitle, sClient}) views_[kind] = new TZQView(this, kind);
  // The title bands follow the body: the column band horizontally, the row
  // band vertically.
  Body()->SetFollowers(views_[sCols], views_[sRows]);
  edit_view_ = Body();
  // The factory may be empty; editor_ then stays null, EditMode reports 0 and SetEditMode does
  // nothing.
  if (const EditorHostFactory& factory = GetEditorHostFactory()) editor_ = factory(*edit_view_);
  UpdateViews();
}

TZQGrid::~TZQGrid() {
  // Makes SetSheet and SheetDestroyed skip UpdateViews, so no pane is rebuilt while the grid is
  // going away.
  destroying_ = true;
  // The manager must not keep pointing at a grid that is gone.
  if (GetManager().ActiveGrid() == this) GetManager().SetActiveGrid(nullptr);
  // With the editor already gone, the SetEditMode(0) inside SetSheet returns at once.
  editor_.reset();
  SetSheet(nullptr);
}

void TZQGrid::SetSheet(TZQSheet* sheet) {
  if (sheet == sheet_) return;
  if (sheet_ != nullptr) {
    // Editing ends while the old sheet is still attached, before this grid leaves its users.
    SetEditMode(0);
    sheet_->RemoveUser(this);
    sheet_ = nullptr;
  }
  sheet_ = sheet;
  if (sheet_ != nullptr) sheet_->AddUser(this);
  if (destroying_) return;
  UpdateViews();
  if (OnSheetChanged) OnSheetChanged(this);
}

void TZQGrid::SetScale(int32_t value) {
  // Clamped to 25..500, so 600 becomes 500; the Begin/End pair keeps panes locked while the size
  // lists are rebuilt.
  value = std::clamp(value, kMinScale, kMaxScale);
  if (value == scale_) return;
  scale_ = value;
  BeginUpdate();
  UpdateSizes(0);
  if (editor_ != nullptr && editor_->EditMode() != 0) editor_->UpdateBounds();
  EndUpdate();
  if (OnScaleChanged) OnScaleChanged(this);
}

void TZQGrid::SetOptions(TZQOptions value) {
  if (value == options_) return;
  // XOR leaves the changed bits; the title bands are laid out again only when a title option
  // flipped.
  const TZQOptions changed = value ^ options_;
  options_ = value;
  if ((changed & (OptionBit(oTitleCols) | OptionBit(oTitleRows))) != 0) Realign();
  InvalidateViews();
  if ((changed & OptionBit(oRowSelect)) != 0) ResetSelections(false);
}

void TZQGrid::SetDesignMode(bool on) {
  if (on == design_mode_) return;
  design_mode_ = on;
  InvalidateViews();
}

void TZQGrid::SetShowHint(bool on) {
  if (on == show_hint_) return;
  show_hint_ = on;
  InvalidateViews();
}

int32_t TZQGrid::Col() const { return CurCell().x; }
int32_t TZQGrid::Row() const { return CurCell().y; }
zqbase::Point TZQGrid::CurCell() const { return edit_view_->ToSheet(edit_view_->Current()); }

Rect TZQGrid::Selection() const {
  const Rect s = edit_view_->SelRect();
  const zqbase::Point tl = edit_view_->ToSheet({s.left, s.top});
  // Only the top-left is converted; width and height carry over unchanged.
  return {tl.x, tl.y, tl.x + s.Width(), tl.y + s.Height()};
}

void TZQGrid::SelectAll() {
  TZQView* body = Body();
  body->SetSelection({0, 0, INT32_MAX, INT32_MAX}, body->Current(), nullptr);
}

void TZQGrid::MoveCurrent(TZQDirection direction, bool reverse) {
  if (sheet_ == nullptr) return;
  TZQView* view = edit_view_;
  zqbase::Point cell = view->Caret();
  const Rect sel = view->SelRect();
  const bool single = sel.Width() <= 1 && sel.Height() <= 1;
  // An automatic direction takes the Enter direction, or the last one used when that is automatic
  // too.
  if (direction == dAuto) direction = enter_dir_ != dAuto ? enter_dir_ : last_dir_;
  if (reverse) {
    switch (direction) {
      case dRight: direction = dLeft; break;
      case dLeft: direction = dRight; break;
      case dDown: direction = dUp; break;
      case dUp: direction = dDown; break;
      // Directions other than the four arrows become dNone when reversed.
      default: direction = dNone; break;
    }
  }
  // With more than one cell selected the move stays inside the selection and keeps it; with one
  // cell the selection collapses onto the new current cell; when no next cell exists editing ends
  // unless oPermEdit is set.
  if (view->FindNext(cell, direction, !single)) {
    view->SetCurrent(cell, single, true);
  } else if (!HasOption(oPermEdit)) {
    SetEditMode(0);
  }
}

int TZQGrid::EditMode() const { return editor_ != nullptr ? editor_->EditMode() : 0; }

void TZQGrid::SetEditMode(int mode) {
  if (editor_ == nullptr || mode == editor_->EditMode()) return;
  if (mode == 0 || sheet_ == nullptr || edit_view_->Section() == nullptr) {
    editor_->EditCell(nullptr, 0);
  } else {
    const zqbase::Point p = edit_view_->Current();
    // An uneditable current cell leaves the mode unchanged and fires no OnEditModeChanged.
    if (!edit_view_->CanEdit(p)) return;
    const zqbase::Point at = edit_view_->ToSheet(p);
    TZQCell* cell = sheet_->GetCell(at.x, at.y);
    editor_->EditCell(cell, mode);
  }
  if (OnEditModeChanged) OnEditModeChanged(this);
}

void TZQGrid::PushLinkedOffset(zqbase::Point old_offset, zqbase::Point offset) {
  // Links may form a ring (two grids linked both ways): a push arriving back
  // while this grid is pushing stops here, so rounding through different
  // zooms cannot bounce an offset back and forth.
  if (pushing_links_) return;
  pushing_links_ = true;
  auto convert = [this](const TZQGrid* to, int32_t v) {
    // Unscaled at this grid's zoom and rescaled at the target's: 300 px at 150 gives 200, which at
    // 50 gives 100; clamped to 0..INT32_MAX.
    return static_cast<int32_t>(std::clamp<int64_t>(to->ScaleValue(UnscaleValue(v)), 0, INT32_MAX));
  };
  if (horz_link_ != nullptr && old_offset.x != offset.x) {
    TZQView* body = horz_link_->Body();
    body->ScrollTo({convert(horz_link_, offset.x), body->Offset().y});
  }
  if (vert_link_ != nullptr && old_offset.y != offset.y) {
    TZQView* body = vert_link_->Body();
    body->ScrollTo({body->Offset().x, convert(vert_link_, offset.y)});
  }
  pushing_links_ = false;
}

std::array<TZQView*, 2> TZQGrid::PanesOf(TZQAxis axis, int part) const {
  // Body lists: the axis's own title band and the body; title lists: the
  // other band and the corner.
  if (axis == sCols) {
    // Column lists: the body part feeds the column band and the body, the title part feeds the row
    // band and the corner; row lists mirror this.
    return part == kBodyPart ? std::array{views_[sCols], views_[sClient]}
                             : std::array{views_[sRows], views_[sTitle]};
  }
  return part == kBodyPart ? std::array{views_[sRows], views_[sClient]}
                           : std::array{views_[sCols], views_[sTitle]};
}

void TZQGrid::UpdateViews() {
  for (TZQSector kind : {sCols, sRows, sTitle, sClient}) {
    TZQView* view = views_[kind];
    view->SetSection(sheet_ != nullptr ? &sheet_->Section(kind) : nullptr);
  }
  UpdateSizes(0);
  InvalidateViews();
  ResetSelections(true);
}

void TZQGrid::UpdateSizes(TZQAxes axes) {
  // Zero means both axes.
  if (axes == 0) axes = (1u << sCols) | (1u << sRows);
  for (TZQAxis axis : {sCols, sRows}) {
    if ((axes & (1u << axis)) == 0) continue;
    for (int part : {kTitlePart, kBodyPart}) {
      TZeroSList& mine = sizes_[axis][part];
      if (sheet_ == nullptr) {
        mine.SetCount(0);
        continue;
      }
      const TZeroSList& theirs = sheet_->SizeListOf(axis, part);
      // Emptied first so no entry of the old list survives into the new one.
      mine.SetCount(0);
      mine.SetDefault(static_cast<int32_t>(ScaleValue(theirs.Default())));
      mine.SetCount(theirs.Count());
      // Each line scaled on its own (integer division per line), so a sum
      // of scaled lines is what the panes draw.
      theirs.ForEach([&](int32_t index, SListSlot) {
        // At scale 150 two lines of 15 become 22 each, summing to 44 rather than the 45 a scaled
        // total would give.
        mine.Put(index, static_cast<int32_t>(ScaleValue(theirs.Get(index))));
        return 0;
      });
    }
  }
  auto total = [this](TZQAxis axis, int part) {
    const TZeroSList& l = sizes_[axis][part];
    // The total is capped at INT32_MAX so the pane extent fits an int32_t.
    return static_cast<int32_t>(std::min<int64_t>(l.Sum(l.Count()), INT32_MAX));
  };
  for (TZQSector kind : {sCols, sRows, sTitle, sClient}) {
    // A pane measures columns with the body part when it shows body columns and rows with the body
    // part when it shows body rows; the corner uses title parts on both axes.
    const int cp = kind == sCols || kind == sClient ? kBodyPart : kTitlePart;
    const int rp = kind == sRows || kind == sClient ? kBodyPart : kTitlePart;
    views_[kind]->SetExtent({total(sCols, cp), total(sRows, rp)});
    views_[kind]->viewport()->update();
  }
  // Realign comes after the extents because the corner's extent decides where the bands end.
  Realign();
  ResetSelections(false);
}

void TZQGrid::InvalidateViews() {
  for (TZQView* view : views_) view->viewport()->update();
}

void TZQGrid::ResetSelections(bool reset) {
  for (TZQView* view : views_) {
    if (reset) {
      view->SetCurrent({0, 0}, true, false);
      view->SetSelection({0, 0, 1, 1}, view->Current(), view);
    } else {
      view->ClampCurrent();
      view->SetSelection(view->SelRect(), view->Current(), view);
    }
  }
  if (reset) {
    // Only the pane holding the editor shows a current-cell selection; the
    // bands highlight their titles from it instead.
    for (TZQView* view : views_) {
      if (view != edit_view_) view->HideSelection();
    }
    edit_view_->SetCurrent({0, 0}, true, false);
    zqbase::Point p{0, 0};
    // When the top-left cell cannot be entered, the current cell moves right to the first one that
    // can.
    if (!edit_view_->CanEnter(p) && edit_view_->FindNext(p, dRight, false)) {
      edit_view_->SetCurrent(p, true, false);
    }
  }
}

void TZQGrid::BeginUpdate() {
  // Only the outermost pair locks and unlocks the panes; an EndUpdate with no open BeginUpdate is
  // ignored.
  if (update_count_++ == 0) {
    for (TZQView* view : views_) view->BeginLock();
  }
}

void TZQGrid::EndUpdate() {
  if (update_count_ > 0 && --update_count_ == 0) {
    for (TZQView* view : views_) view->EndLock();
  }
}

void TZQGrid::Realign() {
  // Never while a press or a drag is under way: the panes would move under
  // the mouse.
  if (mouse_mode_ == 1 || mouse_mode_ == 2) return;
  QRect r = contentsRect();
  const int left = r.left();
  const int top = r.top();
  // The corner's extent sets how wide the row band and how tall the column band are; the body
  // takes the rest.
  const zqbase::Size corner = views_[sTitle]->Extent();
  if (HasOption(oTitleRows)) r.setLeft(r.left() + corner.cx);
  if (HasOption(oTitleCols)) r.setTop(r.top() + corner.cy);
  views_[sClient]->setGeometry(r);
  // QRect built from two points includes both corners, hence the -1 on the far edges.
  views_[sCols]->setGeometry(QRect(QPoint(r.left(), top), QPoint(r.right(), r.top() - 1)));
  views_[sRows]->setGeometry(QRect(QPoint(left, r.top()), QPoint(r.left() - 1, r.bottom())));
  views_[sTitle]->setGeometry(QRect(QPoint(left, top), QPoint(r.left() - 1, r.top() - 1)));
  for (TZQSector kind : {sCols, sRows, sTitle}) {
    // A band left with no width or height, as when its title option is off, is hidden.
    views_[kind]->setVisible(views_[kind]->width() > 0 && views_[kind]->height() > 0);
  }
}

void TZQGrid::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Realign();
}

void TZQGrid::keyPressEvent(QKeyEvent* event) {
  // Navigation keys go to the pane holding the editor; any other key goes to QFrame.
  if (edit_view_->NavigationKey(event)) return;
  QFrame::keyPressEvent(event);
}

void TZQGrid::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  GetManager().SetActiveGrid(this);
}

// ---- Sheet notifications ----

void TZQGrid::InvalidateCells(TZQSector sector, const Rect& rect, int /*flag*/) {
  TZQView* view = views_.at(sector);
  QRect pixels;
  // Widened to whole merged areas, so a change inside one repaints all of it.
  if (view->CellsToPixels(view->ExpandMerged(rect), pixels, 0)) view->viewport()->update(pixels);
}

void TZQGrid::InvalidateSector(TZQSector sector) { views_.at(sector)->viewport()->update(); }

void TZQGrid::InvalidateAll() { InvalidateViews(); }

void TZQGrid::SizesChanged(TZQAxes axes, int /*part*/) { UpdateSizes(axes); }

void TZQGrid::LinesChanged(TZQAxis axis, int /*part*/, int32_t /*local*/, int32_t /*count*/) {
  // Inserted or deleted lines end editing before the size lists are rebuilt for that axis.
  SetEditMode(0);
  UpdateSizes(static_cast<TZQAxes>(1u << axis));
}

void TZQGrid::SizeChanged(TZQAxis axis, int part, int32_t local) {
  if (sheet_ == nullptr) return;
  TZeroSList& mine = sizes_[axis][part];
  const int32_t old_size = mine.Get(local);
  const int32_t new_size =
      static_cast<int32_t>(ScaleValue(sheet_->SizeListOf(axis, part).Get(local)));
  if (new_size == old_size) return;
  const int64_t start = mine.Sum(local);
  mine.Put(local, new_size);
  for (TZQView* view : PanesOf(axis, part)) view->LineResized(axis, start, new_size, old_size);
  Realign();
}

void TZQGrid::AreaChanged(TZQSector sector, const Rect* /*rect*/) { InvalidateSector(sector); }

void TZQGrid::SheetDestroyed() {
  // The sheet is walking its users: it forgets this grid itself.
  if (editor_ != nullptr) editor_->Cancel();
  // Not removed from the sheet's users here, since the sheet is walking that list.
  sheet_ = nullptr;
  if (!destroying_) UpdateViews();
}

void TZQGrid::CellRemoved(TZQCell& /*cell*/) {
  if (editor_ != nullptr && editor_->EditMode() != 0) editor_->Cancel();
}

void TZQGrid::SelectionsChanged(int /*flag*/) {
  // Current cells are clamped to the section and each selection reapplied before repainting.
  ResetSelections(false);
  InvalidateViews();
}

}  // namespace zq
