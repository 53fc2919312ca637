#include "zqgrid/grid.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <algorithm>

#include "zqengine/cell.h"
#include "zqengine/cells.h"
#include "zqengine/helpers.h"
#include "zqengine/manager.h"
#include "zqengine/sector.h"

using zqbase::Rect;
using zqengine::CellsRect;
using zqengine::GetManager;
using zqengine::kBodyPart;
using zqengine::kTitlePart;
using zqengine::sClient;
using zqengine::sCols;
using zqengine::SListSlot;
using zqengine::sRows;
using zqengine::sTitle;
using zqengine::TZeroSList;
using zqengine::TZQAxes;
using zqengine::TZQAxis;
using zqengine::TZQCell;
using zqengine::TZQCUrl;
using zqengine::TZQInvalidate;
using zqengine::TZQSection;
using zqengine::TZQSector;
using zqengine::TZQSelection;
using zqengine::TZQSheet;
using zqgridport::dAuto;
using zqgridport::dDown;
using zqgridport::dLeft;
using zqgridport::dNone;
using zqgridport::dRight;
using zqgridport::dUp;
using zqgridport::oColSizing;
using zqgridport::oFixScale;
using zqgridport::oPageBreak;
using zqgridport::oPermEdit;
using zqgridport::OptionBit;
using zqgridport::oRangeSelect;
using zqgridport::oRowSelect;
using zqgridport::oRowSizing;
using zqgridport::oTabKeys;
using zqgridport::oTitleCols;
using zqgridport::oTitleRows;
using zqgridport::TZQDirection;
using zqgridport::TZQEditMode;
using zqgridport::TZQOptions;

namespace zqgrid {

TZQGrid::TZQGrid(QWidget* parent) : QFrame(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Input methods compose on the grid's cells (editing starts with them).
  setAttribute(Qt::WA_InputMethodEnabled);
  for (TZQSector kind : {sCols, sRows, sTitle, sClient}) views_[kind] = new TZQView(this, kind);
  // The title bands follow the body: the column band horizontally, the row
  // band vertically.
  Body()->SetFollowers(views_[sCols], views_[sRows]);
  scroll_timer_.setInterval(40);
  connect(&scroll_timer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
  edit_view_ = Body();
  if (const EditorHostFactory& factory = GetEditorHostFactory()) editor_ = factory(*edit_view_);
  if (const CommentHostFactory& factory = GetCommentHostFactory()) comments_ = factory(*this);
  UpdateViews();
}

TZQGrid::~TZQGrid() {
  destroying_ = true;
  scroll_timer_.stop();
  SetHorzLink(nullptr);
  SetVertLink(nullptr);
  // Open windows store what they hold before the grid goes (handing the
  // focus back to the grid as they close).
  if (comments_ != nullptr) comments_->CloseEditor(true);
  comments_.reset();
  OnEditModeChanged = nullptr;
  if (editor_ != nullptr && editor_->EditMode() != TZQEditMode::kClosed)
    editor_->EditCell(nullptr, TZQEditMode::kClosed);
  editor_.reset();
  // The manager must not keep pointing at a grid that is gone.
  if (GetManager().ActiveGrid() == this) GetManager().SetActiveGrid(nullptr);
  SetSheet(nullptr);
}

void TZQGrid::SetSheet(TZQSheet* sheet) {
  if (sheet == sheet_) return;
  if (sheet_ != nullptr) {
    SetEditMode(TZQEditMode::kClosed);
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
  value = std::clamp(value, kMinScale, kMaxScale);
  if (value == scale_) return;
  scale_ = value;
  BeginUpdate();
  UpdateSizes(0);
  if (const TZQEditMode mode = EditMode(); mode != TZQEditMode::kClosed) {
    editor_->UpdateBounds();
    // Reopened, so the editor takes the new font size.
    SetEditMode(TZQEditMode::kClosed);
    SetEditMode(mode);
  }
  EndUpdate();
  if (OnScaleChanged) OnScaleChanged(this);
}

void TZQGrid::SetOptions(TZQOptions value) {
  if (value == options_) return;
  const TZQOptions changed = value ^ options_;
  options_ = value;
  if ((changed & (OptionBit(oTitleCols) | OptionBit(oTitleRows))) != 0) Realign();
  InvalidateViews();
  if ((changed & OptionBit(oRowSelect)) != 0) ResetSelections(false);
}

void TZQGrid::SetScrolls(TZQScrolls value) {
  if (value == scrolls_) return;
  scrolls_ = value;
  Body()->ApplyScrolls();
}

void TZQGrid::SetHorzLink(TZQGrid* grid) { SetLink(&TZQGrid::horz_link_, grid); }

void TZQGrid::SetVertLink(TZQGrid* grid) { SetLink(&TZQGrid::vert_link_, grid); }

void TZQGrid::SetLink(QPointer<TZQGrid> TZQGrid::*side, TZQGrid* grid) {
  if (grid == this) grid = nullptr;
  if (grid == this->*side) return;
  // Links are mutual: the old partner lets go, the new one links back.
  if (TZQGrid* old = this->*side; old != nullptr) {
    this->*side = nullptr;
    if (old->*side == this) old->*side = nullptr;
  }
  this->*side = grid;
  if (grid != nullptr) {
    grid->SetLink(side, this);
    PushLinkedOffset({-1, -1}, Body()->Offset());
  }
}

void TZQGrid::SetDesignMode(bool on) {
  if (on == design_mode_) return;
  design_mode_ = on;
  // Title cells are edited in design mode only.
  if (!on) SetEditView(Body());
  // What may be current, edited and shown changes with the mode; the
  // current cell stays where it is.
  UpdateSizes(0);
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

TZQSelection* TZQGrid::Selection() const {
  return sheet_ != nullptr ? &edit_view_->Selection() : nullptr;
}

void TZQGrid::SelectAll(bool all) {
  if (!all) {
    for (TZQView* view : views_) view->HideSelection();
    return;
  }
  const Rect everything{0, 0, INT32_MAX, INT32_MAX};
  // From the corner the selection carries into both bands and the body; a
  // sheet without title lines has an empty corner, so the body is also set
  // directly (a no-op when the carry already did it).
  TZQView* from = edit_view_ == Body() ? views_[sTitle] : edit_view_;
  from->SetSelection(everything, from->Current(), nullptr);
  if (edit_view_ == Body()) Body()->SetSelection(everything, Body()->Current(), views_[sTitle]);
}

bool TZQGrid::GridCurrentCell(int32_t& col, int32_t& row) {
  if (sheet_ == nullptr) return false;
  const zqbase::Point p = CurCell();
  col = p.x;
  row = p.y;
  return true;
}

void TZQGrid::SetCommentAnchor(QPoint anchor) {
  comment_anchor_ = anchor;
  if (comment_view_ != nullptr) comment_view_->viewport()->update();
}

void TZQGrid::SetCommentRect(TZQView* view, const QRect& rect) {
  if (comment_view_ != nullptr) comment_view_->viewport()->update();
  comment_view_ = view;
  comment_rect_ = rect;
  if (view != nullptr) view->viewport()->update();
}

void TZQGrid::MoveCommentLink(int dx, int dy) {
  comment_anchor_ += QPoint(dx, dy);
  comment_rect_.translate(dx, dy);
}

void TZQGrid::Change() {
  if (OnChange) OnChange(this);
}

void TZQGrid::MoveCurrent(TZQDirection direction, bool reverse) {
  if (sheet_ == nullptr) return;
  TZQView* view = edit_view_;
  zqbase::Point cell = view->Caret();
  const Rect sel = view->SelRect();
  const bool single = sel.Width() <= 1 && sel.Height() <= 1;
  if (direction == dAuto) direction = enter_dir_ != dAuto ? enter_dir_ : last_dir_;
  if (reverse) {
    switch (direction) {
      case dRight:
        direction = dLeft;
        break;
      case dLeft:
        direction = dRight;
        break;
      case dDown:
        direction = dUp;
        break;
      case dUp:
        direction = dDown;
        break;
      default:
        direction = dNone;
        break;
    }
  }
  if (view->FindNext(cell, direction, !single)) {
    view->SetCurrent(cell, single, true);
  } else if (!HasOption(oPermEdit)) {
    SetEditMode(TZQEditMode::kClosed);
  }
}

TZQEditMode TZQGrid::EditMode() const {
  return editor_ != nullptr ? editor_->EditMode() : TZQEditMode::kClosed;
}

void TZQGrid::SetEditMode(TZQEditMode mode) {
  // An open comment editor closes first, storing its text.
  EditHint(false);
  if (editor_ == nullptr || mode == editor_->EditMode()) return;
  // The host tells the pane when its mode changes (OnEditModeChanged).
  if (mode == TZQEditMode::kClosed || sheet_ == nullptr || edit_view_->Section() == nullptr) {
    editor_->EditCell(nullptr, TZQEditMode::kClosed);
  } else {
    const zqbase::Point p = edit_view_->Current();
    if (!edit_view_->CanEdit(p)) return;
    const zqbase::Point at = edit_view_->ToSheet(p);
    TZQCell* cell = sheet_->GetCell(at.x, at.y);
    editor_->EditCell(cell, mode);
  }
}

void TZQGrid::SetEditView(TZQView* view) {
  if (view == nullptr || view == edit_view_) return;
  SetEditMode(TZQEditMode::kClosed);
  editor_.reset();
  edit_view_ = view;
  if (const EditorHostFactory& factory = GetEditorHostFactory()) editor_ = factory(*edit_view_);
  ResetSelections(true);
}

void TZQGrid::EditHint(bool edit) {
  if (comments_ == nullptr) return;
  comments_->CloseEditor(true);
  if (!edit || sheet_ == nullptr) return;
  TZQView* body = Body();
  if (body->Section() == nullptr || !body->CanEnter(body->Current())) return;
  SetEditMode(TZQEditMode::kClosed);
  if (TZQCell* cell = body->Section()->GetOrCreateCell(body->Current()))
    comments_->OpenEditor(*cell);
}

void TZQGrid::PushLinkedOffset(zqbase::Point old_offset, zqbase::Point offset) {
  // Links may form a ring (two grids linked both ways): a push arriving back
  // while this grid is pushing stops here, so rounding through different
  // zooms cannot bounce an offset back and forth.
  if (pushing_links_) return;
  pushing_links_ = true;
  auto convert = [this](const TZQGrid* to, int32_t v) {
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
      mine.SetCount(0);
      mine.SetDefault(static_cast<int32_t>(ScaleValue(theirs.Default())));
      mine.SetCount(theirs.Count());
      // Each line scaled on its own (integer division per line), so a sum
      // of scaled lines is what the panes draw.
      theirs.ForEach([&](int32_t index, SListSlot) {
        mine.Put(index, static_cast<int32_t>(ScaleValue(theirs.Get(index))));
        return 0;
      });
    }
  }
  auto total = [this](TZQAxis axis, int part) {
    const TZeroSList& l = sizes_[axis][part];
    return static_cast<int32_t>(std::min<int64_t>(l.Sum(l.Count()), INT32_MAX));
  };
  for (TZQSector kind : {sCols, sRows, sTitle, sClient}) {
    const int cp = kind == sCols || kind == sClient ? kBodyPart : kTitlePart;
    const int rp = kind == sRows || kind == sClient ? kBodyPart : kTitlePart;
    views_[kind]->SetExtent({total(sCols, cp), total(sRows, rp)});
    views_[kind]->viewport()->update();
  }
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
    if (!edit_view_->CanEnter(p) && edit_view_->FindNext(p, dRight, false)) {
      edit_view_->SetCurrent(p, true, false);
    }
  }
  // The cell under an open editor may have moved.
  if (editor_ != nullptr && editor_->EditMode() != TZQEditMode::kClosed) editor_->UpdateBounds();
}

void TZQGrid::BeginUpdate() {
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
  if (mouse_mode_ == TZQMouseStage::kPress || mouse_mode_ == TZQMouseStage::kMove) return;
  QRect r = contentsRect();
  const int left = r.left();
  const int top = r.top();
  const zqbase::Size corner = views_[sTitle]->Extent();
  if (HasOption(oTitleRows)) r.setLeft(r.left() + corner.cx);
  if (HasOption(oTitleCols)) r.setTop(r.top() + corner.cy);
  views_[sClient]->setGeometry(r);
  views_[sCols]->setGeometry(QRect(QPoint(r.left(), top), QPoint(r.right(), r.top() - 1)));
  views_[sRows]->setGeometry(QRect(QPoint(left, r.top()), QPoint(r.left() - 1, r.bottom())));
  views_[sTitle]->setGeometry(QRect(QPoint(left, top), QPoint(r.left() - 1, r.top() - 1)));
  for (TZQSector kind : {sCols, sRows, sTitle}) {
    views_[kind]->setVisible(views_[kind]->width() > 0 && views_[kind]->height() > 0);
  }
}

void TZQGrid::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Realign();
}

void TZQGrid::keyPressEvent(QKeyEvent* event) {
  if (edit_view_->NavigationKey(event)) return;
  QFrame::keyPressEvent(event);
}

bool TZQGrid::focusNextPrevChild(bool next) {
  // With oTabKeys Tab and Shift+Tab reach the keys, not the focus chain.
  if (HasOption(oTabKeys)) return false;
  return QFrame::focusNextPrevChild(next);
}

void TZQGrid::inputMethodEvent(QInputMethodEvent* event) {
  // Composing on a cell starts editing it, as typing does; the editor then
  // takes the composition (and has the focus for the rest of it).
  if (editor_ != nullptr && edit_view_->CanEdit(edit_view_->Current()) &&
      editor_->StartWithInput(event)) {
    event->accept();
    return;
  }
  QFrame::inputMethodEvent(event);
}

void TZQGrid::focusInEvent(QFocusEvent* event) {
  QFrame::focusInEvent(event);
  if (!destroying_) GetManager().SetActiveGrid(this);
}

// ---- Sheet notifications ----

void TZQGrid::InvalidateCells(TZQSector sector, const Rect& rect, TZQInvalidate mode) {
  views_.at(sector)->InvalidateCells(rect, true, mode);
}

void TZQGrid::InvalidateSector(TZQSector sector) { views_.at(sector)->viewport()->update(); }

void TZQGrid::InvalidateAll() { InvalidateViews(); }

void TZQGrid::SizesChanged(TZQAxes axes, int /*part*/) { UpdateSizes(axes); }

void TZQGrid::LinesChanged(TZQAxis axis, int /*part*/, int32_t /*local*/, int32_t /*count*/) {
  SetEditMode(TZQEditMode::kClosed);
  UpdateSizes(static_cast<TZQAxes>(1u << axis));
  if (HasOption(oPermEdit)) SetEditMode(TZQEditMode::kEnter);
}

void TZQGrid::SizeChanged(TZQAxis axis, int part, int32_t local) {
  if (sheet_ == nullptr) return;
  TZeroSList& mine = sizes_[axis][part];
  const int32_t old_size = mine.Get(local);
  const int32_t new_size =
      static_cast<int32_t>(ScaleValue(sheet_->SizeListOf(axis, part).Get(local)));
  // Hiding the line of the cell being edited closes the editor (storing);
  // the editor always stands on the current cell of its pane.
  if (new_size == 0 && EditMode() != TZQEditMode::kClosed) {
    const zqbase::Point at = edit_view_->ToSheet(edit_view_->Current());
    const int32_t line = part == kBodyPart ? local : local - sheet_->TitleCount(axis);
    if ((axis == sCols ? at.x : at.y) == line) SetEditMode(TZQEditMode::kClosed);
  }
  if (new_size == old_size) return;
  const std::array<TZQView*, 2> panes = PanesOf(axis, part);
  const int64_t start = mine.Sum(local);
  mine.Put(local, new_size);
  for (TZQView* view : panes) view->LineResized(axis, start, new_size, old_size);
  Realign();
  if (editor_ != nullptr && editor_->EditMode() != TZQEditMode::kClosed) editor_->UpdateBounds();
}

void TZQGrid::PageBreaksChanged() {
  if (sheet_ != nullptr && HasOption(oPageBreak)) Body()->viewport()->update();
}

void TZQGrid::AreaChanged(TZQSector sector, const Rect* rect) {
  InvalidateSector(sector);
  // Cells whose formatting changed: an editor on one of them follows,
  // keeping what is typed.
  if (rect == nullptr || editor_ == nullptr || editor_->EditMode() == TZQEditMode::kClosed) return;
  if (views_.at(sector) != edit_view_) return;
  const TZQCell* cell = editor_->EditedCell();
  if (cell != nullptr && !zqbase::IntersectRect(cell->GetRect(), *rect).IsEmpty()) {
    editor_->UpdateBounds();
    editor_->UpdateLayout();
  }
}

void TZQGrid::SheetDestroyed() {
  // The sheet is walking its users: it forgets this grid itself. Its cells
  // go with it, so nothing is stored into them any more.
  if (comments_ != nullptr) comments_->CloseEditor(false);
  if (editor_ != nullptr) editor_->Cancel();
  sheet_ = nullptr;
  if (!destroying_) UpdateViews();
}

void TZQGrid::CellRemoved(TZQCell& cell) {
  // The cell is about to be freed: the windows on it close first, without
  // storing into it.
  if (comments_ != nullptr && comments_->EditorCell() == &cell) comments_->CloseEditor(false);
  if (editor_ != nullptr && editor_->EditMode() != TZQEditMode::kClosed &&
      editor_->EditedCell() == &cell) {
    editor_->Cancel();
  }
}

void TZQGrid::EditedCellChanged(TZQCell& cell) {
  // The cell stays and takes a new class, layout or font: editing stops,
  // storing what was typed into it first, so formatting a cell while typing
  // in it loses nothing.
  if (editor_ != nullptr && editor_->EditMode() != TZQEditMode::kClosed &&
      editor_->EditedCell() == &cell) {
    editor_->EditCell(nullptr, TZQEditMode::kClosed);
  }
}

void TZQGrid::SelectionsChanged(int /*flag*/) {
  ResetSelections(false);
  InvalidateViews();
}

// ---- Mouse ----

Qt::CursorShape TZQGrid::MouseHitTest(TZQView* pane, QPoint point) {
  tracker_ = Tracker::kNone;
  // A read-only sheet is neither selected nor resized with the mouse.
  if (sheet_ == nullptr || sheet_->ReadOnly()) return Qt::ArrowCursor;
  zqbase::Point cell;
  const TZQHit hit = pane->HitClass(point, cell);
  const TZQSector kind = pane->Kind();
  if (hit == TZQHit::kColBorder && HasOption(oColSizing)) {
    tracker_ = Tracker::kResize;
    size_axis_ = sCols;
    size_index_ = cell.x;
    size_body_ = kind == sCols || kind == sClient;
    return Qt::SplitHCursor;
  }
  if (hit == TZQHit::kRowBorder && HasOption(oRowSizing)) {
    tracker_ = Tracker::kResize;
    size_axis_ = sRows;
    size_index_ = cell.y;
    size_body_ = kind == sRows || kind == sClient;
    return Qt::SplitVCursor;
  }
  if (hit != TZQHit::kOutside) {
    if (!design_mode_ && !pane->CanEnter(pane->CellOrigin(cell))) return Qt::ArrowCursor;
    tracker_ = Tracker::kSelect;
  }
  return Qt::ArrowCursor;
}

void TZQGrid::Dispatch(TZQView* pane, TZQMouseStage mode, Qt::KeyboardModifiers shift,
                       bool double_click, QPoint point) {
  if (tracker_ == Tracker::kNone) return;
  if (sheet_ == nullptr || pane->Section() == nullptr) {
    // The sheet went away under the mouse: the drag ends.
    tracker_ = Tracker::kNone;
    mouse_mode_ = TZQMouseStage::kIdle;
    SetScrollView(nullptr);
    return;
  }
  was_moving_ = mouse_mode_ == TZQMouseStage::kMove;
  if (mode == TZQMouseStage::kRelease || mode == TZQMouseStage::kCancel) {
    SetScrollView(nullptr);
    if (mode == TZQMouseStage::kRelease && !was_moving_) mode = TZQMouseStage::kCancel;
  }
  mouse_mode_ = mode;
  if (tracker_ == Tracker::kResize) {
    ResizeTracker(pane, mode, shift, double_click, point);
  } else {
    SelectionTracker(pane, mode, shift, double_click, point);
  }
  cancelled_ = false;
  if (mouse_mode_ == TZQMouseStage::kRelease || mouse_mode_ == TZQMouseStage::kCancel) {
    mouse_mode_ = TZQMouseStage::kIdle;
  } else if (mouse_mode_ == TZQMouseStage::kMove) {
    scroll_point_ = point;
    if (scroll_view_ != pane || !scroll_timer_.isActive()) SetScrollView(pane);
  }
}

void TZQGrid::CancelMouse(TZQView* pane) {
  if (mouse_mode_ == TZQMouseStage::kIdle) return;
  cancelled_ = true;
  Dispatch(pane, TZQMouseStage::kCancel, Qt::NoModifier, false, QPoint(0, 0));
  cancelled_ = false;
  mouse_mode_ = TZQMouseStage::kIdle;
  SetScrollView(nullptr);
}

void TZQGrid::SetScrollView(TZQView* pane) {
  scroll_timer_.stop();
  scroll_view_ = pane;
  if (pane != nullptr) scroll_timer_.start();
}

void TZQGrid::AutoScrollTick() {
  TZQView* pane = scroll_view_;
  if (pane == nullptr || mouse_mode_ != TZQMouseStage::kMove || tracker_ == Tracker::kResize)
    return;
  const QPoint pos = scroll_point_;
  const QSize client = pane->ClientSize();
  TZQView* body = Body();
  zqbase::Point o = body->Offset();
  const TZQSector kind = pane->Kind();
  // The body scrolls both ways, a band along its own axis, the corner not.
  if (kind == sClient || kind == sCols) {
    if (pos.x() < 0) o.x = body->LineStep(sCols, TZQScrollCode::kLineBack, 0);
    if (pos.x() > client.width()) o.x = body->LineStep(sCols, TZQScrollCode::kLineForward, 0);
  }
  if (kind == sClient || kind == sRows) {
    if (pos.y() < 0) o.y = body->LineStep(sRows, TZQScrollCode::kLineBack, 0);
    if (pos.y() > client.height()) o.y = body->LineStep(sRows, TZQScrollCode::kLineForward, 0);
  }
  body->ScrollTo(o);
  // The selection follows the mouse as though it had moved.
  Dispatch(pane, TZQMouseStage::kMove, Qt::NoModifier, false, pos);
}

void TZQGrid::SelectionTracker(TZQView* pane, TZQMouseStage mode, Qt::KeyboardModifiers shift,
                               bool double_click, QPoint point) {
  // Escape ends a selection drag where it stands: no extension, no click.
  if (cancelled_) return;
  zqbase::Point cell;
  pane->PointToCell(point, true, cell);
  // While editing, the editor may take the cell as a reference (a formula
  // takes its name); then the current cell and selection stay, for the
  // whole press, drag and release.
  const bool reference =
      pane == edit_view_ && editor_ != nullptr && editor_->EditMode() != TZQEditMode::kClosed &&
      editor_->CellClick(pane->ToSheet(cell), Qt::LeftButton, shift, double_click);
  if (mode == TZQMouseStage::kPress) reference_drag_ = reference;
  if (!reference && !reference_drag_) {
    if (mode == TZQMouseStage::kPress && (shift & Qt::ShiftModifier) == 0) {
      pane->SelectCell(cell);
      if (pane == edit_view_ && (double_click || HasOption(oPermEdit))) {
        const zqbase::Point at = pane->ToSheet(pane->Current());
        SetEditMode(sheet_->FindCell(at.x, at.y) == nullptr || HasOption(oPermEdit)
                        ? TZQEditMode::kEnter
                        : TZQEditMode::kEdit);
      }
    }
    if (!design_mode_ && !HasOption(oRangeSelect)) {
      if (pane->CanEnter(cell)) {
        pane->SelectCell(cell);
      } else {
        cell = pane->Current();
      }
    }
    pane->SetSelection(CellsRect(pane->Current(), cell), pane->Current(), nullptr);
    if (mode == TZQMouseStage::kRelease)
      pane->ScrollIntoView({cell.x, cell.y, cell.x + 1, cell.y + 1});
  }
  if (double_click && mode == TZQMouseStage::kPress) {
    CellDblClick(pane, cell);
    mouse_mode_ = TZQMouseStage::kCancel;
  } else if (!double_click && (mode == TZQMouseStage::kRelease || mode == TZQMouseStage::kCancel)) {
    CellClick(pane, cell);
  }
}

int32_t TZQGrid::SizeAt(TZQView* pane, QPoint point) {
  const QRect client(pane->viewport()->mapFrom(this, contentsRect().topLeft()),
                     contentsRect().size());
  const bool cols = size_axis_ == sCols;
  const int p = cols ? point.x() : point.y();
  // Outside the grid along the axis the line keeps its old size.
  if (cols ? (p < client.left() || p > client.right())
           : (p < client.top() || p > client.bottom())) {
    return size_old_;
  }
  const int64_t off = cols ? pane->Offset().x : pane->Offset().y;
  int32_t value =
      static_cast<int32_t>(std::clamp<int64_t>(UnscaleValue(off + p - size_start_), 5, INT32_MAX));
  sheet_->SizingHook(size_axis_, size_body_ ? kBodyPart : kTitlePart, value, size_index_);
  return static_cast<int32_t>(std::clamp<int64_t>(ScaleValue(value), 0, INT32_MAX));
}

void TZQGrid::DrawSizeLine(TZQView* pane, int32_t from, int32_t to) {
  // Both panes share the dragged list, so both show the new size at once;
  // the body also marks the line's end with a dotted line.
  pane->LineResized(size_axis_, size_start_, to, from);
  if (pane == Body()) {
    pane->InvalidateSizeLine(from);
    pane->InvalidateSizeLine(to);
  }
}

void TZQGrid::ResizeTracker(TZQView* pane, TZQMouseStage mode, Qt::KeyboardModifiers shift,
                            bool double_click, QPoint point) {
  const int part = size_body_ ? kBodyPart : kTitlePart;
  TZeroSList& list = sizes_[size_axis_][part];
  const std::array<TZQView*, 2> panes = PanesOf(size_axis_, part);
  const bool body_list = panes[1] == Body();
  auto sheet_index = [&](int32_t line) { return size_body_ ? line : line - list.Count(); };
  if (mode == TZQMouseStage::kPress) {
    SetEditMode(TZQEditMode::kClosed);
    size_start_ = list.Sum(size_index_);
    size_old_ = size_shown_ = size_new_ = list.Get(size_index_);
    if (double_click) {
      mouse_mode_ = TZQMouseStage::kCancel;
      const int32_t index = sheet_index(size_index_);
      if (size_axis_ == sRows) {
        if (OnRowDblClick) OnRowDblClick(this, {0, index});
      } else if (OnColDblClick) {
        OnColDblClick(this, {index, 0});
      }
      return;
    }
  }
  if (mode == TZQMouseStage::kMove || mode == TZQMouseStage::kRelease) {
    size_new_ = SizeAt(pane, point);
    if (mode == TZQMouseStage::kMove && size_new_ == size_shown_) return;
  }
  if (mode == TZQMouseStage::kCancel) size_new_ = size_old_;
  if (body_list && mode != TZQMouseStage::kPress) Body()->InvalidateSizeLine(size_shown_);
  list.Put(size_index_, size_new_);
  DrawSizeLine(panes[0], size_shown_, size_new_);
  DrawSizeLine(panes[1], size_shown_, size_new_);
  if (mode == TZQMouseStage::kRelease) {
    const int32_t stored =
        static_cast<int32_t>(std::min<int64_t>(UnscaleValue(size_new_), INT32_MAX));
    // The other users of the sheet hear of it; this grid has it already.
    sheet_->SetSize(sheet_index(size_index_), size_axis_, stored, this);
    if ((shift & Qt::AltModifier) != 0 && pane != edit_view_ && !pane->SelRect().IsEmpty()) {
      // Every selected line takes the size.
      const Rect sel = pane->SelRect();
      const int32_t first = size_axis_ == sCols ? sel.left : sel.top;
      const int32_t last = size_axis_ == sCols ? sel.right : sel.bottom;
      BeginUpdate();
      sheet_->BeginUpdate();
      for (int32_t line = first; line < last && line < list.Count(); ++line) {
        sheet_->SetSize(sheet_index(line), size_axis_, stored);
      }
      sheet_->EndUpdate();
      EndUpdate();
    }
    Realign();
    PageBreaksChanged();
  }
  if ((mode == TZQMouseStage::kRelease || mode == TZQMouseStage::kCancel) && HasOption(oPermEdit)) {
    SetEditMode(TZQEditMode::kEnter);
  }
  size_shown_ = size_new_;
}

bool TZQGrid::DoMouseWheel(Qt::KeyboardModifiers shift, int delta) {
  if (sheet_ == nullptr) return false;
  if (tracker_ == Tracker::kResize) return true;
  if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
          Qt::ControlModifier &&
      !HasOption(oFixScale)) {
    int32_t step = 0;
    if (delta > 0) {
      step = scale_ < 100 ? 15 : 25;
    } else {
      step = scale_ <= 100 ? -15 : -25;
    }
    SetScale(std::clamp(scale_ + step, kMinScale, 200));
    return true;
  }
  // Each notch scrolls one line more than half its delta holds default
  // rows; a default row height of 0 counts as 1.
  const int32_t n = (delta / 2) / std::max(1, sheet_->RowDefHeight());
  const int32_t lines = delta > 0 ? n + 1 : 1 - n;
  TZQView* body = Body();
  for (int32_t i = 0; i < lines; ++i) {
    const int32_t before = body->Offset().y;
    body->ScrollCommand(sRows, delta > 0 ? TZQScrollCode::kLineBack : TZQScrollCode::kLineForward);
    if (body->Offset().y == before) break;  // at the end: a huge turn stops here
  }
  return true;
}

void TZQGrid::CellClick(TZQView* pane, zqbase::Point cell) {
  TZQSection* section = pane->Section();
  if (section == nullptr) return;
  if (TZQCell* object = section->GetCell(cell)) object->CellClick();
  const zqbase::Point at = pane->ToSheet(cell);
  if (OnCellClick) OnCellClick(this, at);
  if (sheet_ != nullptr && sheet_->on_cell_click) sheet_->on_cell_click(*sheet_, at);
}

void TZQGrid::CellDblClick(TZQView* pane, zqbase::Point cell) {
  TZQSection* section = pane->Section();
  if (section == nullptr) return;
  // A cell whose double click changes its value (a check box) reacts only
  // when it may be changed; a link opens on any sheet.
  if (TZQCell* object = section->GetCell(cell)) {
    if (pane->CanChange(cell) || dynamic_cast<TZQCUrl*>(object) != nullptr) object->CellDblClick();
  }
  const zqbase::Point at = pane->ToSheet(cell);
  if (OnCellDblClick) OnCellDblClick(this, at);
  if (sheet_ != nullptr && sheet_->on_cell_dbl_click) sheet_->on_cell_dbl_click(*sheet_, at);
}

}  // namespace zqgrid
