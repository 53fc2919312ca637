// The grid control: shows one sheet in four panes (column titles, row
// titles, the corner and the body), each a TZQView over one sector of the
// sheet. The grid keeps scaled copies of the sheet's line sizes so its zoom
// never touches the sheet, lays the panes out, follows the sheet through
// IZQSheetUser and offers the narrow view the grid actions use.
#pragma once

#include <QAbstractScrollArea>
#include <QDropEvent>
#include <QFrame>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "zqengine/range.h"
#include "zqengine/sheet.h"
#include "zqengine/slist.h"
#include "zqgrid/comment_site.h"
#include "zqgrid/editor_site.h"
#include "zqgridport/action_grid.h"

namespace zqgrid {

class TZQGrid;

enum TZQScroll : uint8_t { sHorizontal, sVertical, sTracking, sFlat };
using TZQScrolls = uint8_t;
// TZQDirection, TZQOption, TZQOptions and TZQEditMode come with the action
// view.
inline constexpr zqgridport::TZQOptions kDefaultGridOptions = 0x20CF;
inline constexpr int32_t kMinScale = 25;
inline constexpr int32_t kMaxScale = 500;

// A scroll command on one axis: a line or a page back or forward, the
// thumb released or dragged to a position, the start or the end.
enum class TZQScrollCode : uint8_t {
  kLineBack,
  kLineForward,
  kPageBack,
  kPageForward,
  kThumbReleased,
  kThumbDragged,
  kStart,
  kEnd
};
// What a point of a pane is over: nothing (outside the content), a cell,
// a column border or a row border.
enum class TZQHit : uint8_t { kOutside, kCell, kColBorder, kRowBorder };
// The stage of a mouse press the grid tracks: idle, pressed, moving,
// released after moving, and cancelled (or released without moving).
enum class TZQMouseStage : uint8_t { kIdle, kPress, kMove, kRelease, kCancel };

using TZQGridEvent = std::function<void(QObject* sender, zqbase::Point coord)>;
using TZQNotify = std::function<void(QObject* sender)>;
// A mouse press, move (button NoButton) or release over a pane; the pane is
// the sender and the position is in the grid's coordinates.
using TZQMouseEvent = std::function<void(QObject* sender, Qt::MouseButton button,
                                         Qt::KeyboardModifiers shift, QPoint pos)>;
// Something dragged over a pane: entering it, leaving it (no data, position
// (0, 0)) or moving over it. The pane is the sender and the position is in
// the grid's coordinates; the answer says whether a drop there is taken.
enum TZQDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
using TZQDragOverEvent =
    std::function<bool(QObject* sender, const QMimeData* source, QPoint pos, TZQDragState state)>;
// Something dropped on a pane (pane as sender, position in grid coordinates).
using TZQDragDropEvent = std::function<void(QObject* sender, const QMimeData* source, QPoint pos)>;

// One pane: coordinates, scrolling, painting, current cell and selection
// of one sector. Cells are in the section's own coordinates; pixels in the
// viewport's coordinates.
class TZQView : public QAbstractScrollArea, public ZQEditorSite, private zqengine::ZQSelectionView {
 public:
  TZQView(TZQGrid* grid, zqengine::TZQSector kind);
  ~TZQView() override;

  TZQGrid* Grid() const { return grid_; }
  zqengine::TZQSector Kind() const { return kind_; }
  zqengine::TZQSection* Section() const { return section_; }
  void SetSection(zqengine::TZQSection* section) { section_ = section; }
  const zqengine::TZeroSList& ColSizes() const;
  const zqengine::TZeroSList& RowSizes() const;
  zqbase::Point Offset() const { return offset_; }
  zqbase::Size Extent() const { return extent_; }
  zqbase::Point Current() const { return current_; }
  zqbase::Point Caret() const { return caret_; }
  zqbase::Rect SelRect() const { return sel_rect_; }
  // The range that follows this pane's selection.
  zqengine::TZQSelection& Selection() { return selection_; }
  QSize ClientSize() const;

  // ---- Coordinates ----
  void ClampCell(zqbase::Point& p) const;
  zqbase::Point CellOrigin(zqbase::Point p) const;
  zqbase::Rect ExpandMerged(const zqbase::Rect& cells) const;
  bool ClipToSection(zqbase::Rect& cells) const;
  bool PointToCell(QPoint pixel, bool any_point, zqbase::Point& cell) const;
  bool ClipToCells(const QRect& pixels, zqbase::Rect& cells) const;
  // mode 0 the whole rectangle, 1 in by 1/2, 2 in by 2/3.
  bool CellsToPixels(const zqbase::Rect& cells, QRect& pixels, int mode = 0) const;
  zqbase::Point ToSheet(zqbase::Point cell) const;

  // ---- Scrolling ----
  bool ScrollTo(zqbase::Point p);
  bool SetOffset(zqbase::Point p);
  void SetExtent(zqbase::Size size);
  void ScrollIntoView(const zqbase::Rect& cells);
  // A line changed from old_size to new_size at pixel `start` on `axis`.
  void LineResized(zqengine::TZQAxis axis, int64_t start, int32_t new_size, int32_t old_size);
  // The panes that follow this pane's offset on each axis (may be null).
  void SetFollowers(TZQView* horizontal, TZQView* vertical);
  void BeginLock() { ++lock_; }
  void EndLock();
  // The invalidations of the last SetExtent (for tests and the benchmark).
  const std::vector<QRect>& LastExtentInvalidation() const { return last_extent_rects_; }
  // Repaints cells, grown over merged areas with `expand`.
  void InvalidateCells(const zqbase::Rect& cells, bool expand, zqengine::TZQInvalidate mode);
  // Every rectangle InvalidateCells repainted since the log was taken.
  std::vector<QRect> TakeInvalidationLog() { return std::exchange(invalidation_log_, {}); }
  // The invalidations of the last LineResized.
  const std::vector<QRect>& LastLineInvalidation() const { return last_line_rects_; }

  // ---- Current cell and selection ----
  bool CanEnter(zqbase::Point p) const;
  bool CanEdit(zqbase::Point p) const;
  // Whether the cell may be changed at all (sheet, grid and cell not
  // read-only), whether or not an editor is bound to its class.
  bool CanChange(zqbase::Point p) const;
  bool SetCurrent(zqbase::Point cell, bool collapse, bool scroll);
  void SetSelection(zqbase::Rect cells, zqbase::Point old_current, TZQView* source);
  void SelectCell(zqbase::Point cell) { SetCurrent(cell, true, false); }
  bool FindNext(zqbase::Point& cell, zqgridport::TZQDirection direction, bool confine) const;
  void ExtendByKey(int key);
  void HideSelection();
  // The selection takes the properties of its top-left cell.
  void TakeTopLeftProperties();
  // Brings the current cell and caret back inside the section after lines
  // went away.
  void ClampCurrent();
  // Handles a navigation key; returns whether the key was one.
  bool NavigationKey(QKeyEvent* event);

  // The target offset on one axis of a scroll command (`position` is where
  // the thumb was released or dragged to).
  int32_t LineStep(zqengine::TZQAxis axis, TZQScrollCode code, int64_t position) const;
  // Scroll-bar units per pixel on each axis: 1, or a power of two that
  // keeps a bar's range within 32,000.
  int32_t ScrollRatio(zqengine::TZQAxis axis) const { return scroll_ratio_[axis]; }
  // A scroll-bar command on one axis, as the bars send it; positions in
  // bar units.
  void ScrollCommand(zqengine::TZQAxis axis, TZQScrollCode code, int32_t bar_position = 0);
  // Shows or hides the body's bars by the grid's Scrolls.
  void ApplyScrolls();

  // ---- Mouse ----
  // What `point` is over; `cell` is the cell, or the line left of or above
  // the border.
  TZQHit HitClass(QPoint point, zqbase::Point& cell) const;
  // The body's dotted size line at `size` past the dragged line's start
  // must be drawn or removed.
  void InvalidateSizeLine(int32_t size);
  // Right-button press: a cell outside the selection becomes current.
  void RightPress(QPoint point);

  // ---- Painting (also used by screenshots) ----
  void PaintTo(QPainter& painter, const QRect& clip);
  // The pane's own background under the cells: its colour, and in the body
  // the sheet's background picture tiled so the tiles scroll with the cells.
  void PaintBackground(QPainter& painter, const QRect& clip);

  // ---- ZQEditorSite ----
  QWidget* EditorParent() override { return viewport(); }
  zqengine::TZQSheet* SiteSheet() override;
  zqengine::TZQSection* SiteSection() override { return section_; }
  zqbase::Point SiteCurrent() const override { return current_; }
  QRect SiteCellRect(zqbase::Point cell) const override;
  int32_t SiteScale() const override;
  bool SiteCanEdit(zqbase::Point cell) override { return CanEdit(cell); }
  bool SiteKey(QKeyEvent* event) override { return NavigationKey(event); }
  void SiteEditModeChanged(zqgridport::TZQEditMode mode) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // ---- ZQSelectionView ----
  zqengine::TZQSection* SelectedSection() const override { return section_; }
  zqbase::Rect SelectedRect() const override { return sel_rect_; }
  void Select(const zqbase::Rect& rect) override { SetSelection(rect, current_, nullptr); }
  bool HoldsEditor() const override;
  void SelectionChanged() override;
  void ContentChanged() override;

  void PaintCommentLink(zqbase::Canvas& canvas);
  // A left press, or the second press of a double click.
  void MouseDown(QMouseEvent* event, bool double_click);
  // A drag entering or moving over the pane: the grid's OnDragOver decides.
  void DragOver(QDropEvent* event, TZQDragState state);

  bool Step(zqbase::Point& cell, zqgridport::TZQDirection direction, const zqbase::Rect& bounds,
            bool wrap) const;
  // A typed character (or Backspace) on the current cell: the cell's own
  // reaction, then the editor starts with it.
  bool TypedKey(QKeyEvent* event);
  // An arrow, Home, End, Page Up or Page Down: moves the current cell
  // (with Ctrl an arrow only scrolls).
  bool MoveByKey(int key, bool ctrl);
  void UpdateScrollBars();
  void ScrollBarAction(zqengine::TZQAxis axis, int action);
  // The body's size line while a line is dragged in the body's list.
  void PaintSizeLine(QPainter& painter);
  void InvalidateCells(const zqbase::Rect& cells);
  // The selection's pixels in the viewport, as inverted when painting.
  QRegion SelectionRegion(const zqbase::Rect& cells, zqbase::Point current) const;

  TZQGrid* grid_;
  zqengine::TZQSector kind_;
  zqengine::TZQSection* section_ = nullptr;
  zqbase::Point offset_;
  zqbase::Size extent_;
  zqbase::Point current_;
  zqbase::Point caret_;
  zqbase::Rect sel_rect_;
  zqengine::TZQSelection selection_;
  TZQView* follow_h_ = nullptr;
  TZQView* follow_v_ = nullptr;
  int lock_ = 0;
  bool syncing_bars_ = false;
  std::vector<QRect> last_extent_rects_;
  std::vector<QRect> last_line_rects_;
  std::vector<QRect> invalidation_log_;
  std::array<int32_t, 2> scroll_ratio_{1, 1};
  bool bar_action_ = false;
  // A left press began in this pane and no double click followed: its
  // release inside the pane is a click.
  bool clicked_ = false;
  // The sheet's background picture, decoded once per change.
  std::string background_class_;
  std::string background_data_;
  QImage background_;
};

// Also a component, so the manager can hold it as the active grid (the grid
// that last had the focus), which the grid actions work on.
class TZQGrid : public QFrame,
                public zqbase::Component,
                public zqengine::IZQSheetUser,
                public zqgridport::ZQActionGrid {
  ZQ_CLASS(TZQGrid, zqbase::Component)

 public:
  explicit TZQGrid(QWidget* parent = nullptr);
  ~TZQGrid() override;

  zqengine::TZQSheet* Sheet() const { return sheet_; }
  void SetSheet(zqengine::TZQSheet* sheet);
  int32_t Scale() const { return scale_; }
  void SetScale(int32_t value);
  zqgridport::TZQOptions Options() const { return options_; }
  void SetOptions(zqgridport::TZQOptions value);
  bool HasOption(zqgridport::TZQOption o) const {
    return (options_ & zqgridport::OptionBit(o)) != 0;
  }
  // Which bars the body shows and whether dragging a thumb moves the
  // content at once (default horizontal, vertical and tracking).
  TZQScrolls Scrolls() const { return scrolls_; }
  void SetScrolls(TZQScrolls value);
  zqgridport::TZQDirection EnterDir() const { return enter_dir_; }
  void SetEnterDir(zqgridport::TZQDirection d) { enter_dir_ = d; }
  zqgridport::TZQDirection LastDir() const { return last_dir_; }
  void SetLastDir(zqgridport::TZQDirection d) { last_dir_ = d; }
  bool DesignMode() const { return design_mode_; }
  void SetDesignMode(bool on);
  // Whether the body shows its comments: the marks on commented cells.
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool on);

  // Grids whose body scrolls with this one's, horizontally and vertically
  // (at their own zoom). A linked grid that goes away is forgotten.
  TZQGrid* HorzLink() const { return horz_link_; }
  void SetHorzLink(TZQGrid* grid);
  TZQGrid* VertLink() const { return vert_link_; }
  void SetVertLink(TZQGrid* grid);
  // The body moved from `old_offset`: the linked grids follow.
  void PushLinkedOffset(zqbase::Point old_offset, zqbase::Point offset);

  TZQView* View(zqengine::TZQSector kind) const { return views_.at(kind); }
  TZQView* Body() const { return views_[zqengine::sClient]; }
  // The pane that holds the editor host (the body unless in design mode).
  TZQView* EditView() const { return edit_view_; }
  // Moves the editor host into `view` (design mode edits title cells):
  // editing stops (storing), the host is made anew there and every pane's
  // drawn selection is cleared.
  void SetEditView(TZQView* view);
  // Current cell and selection in sheet coordinates.
  int32_t Col() const;
  int32_t Row() const;
  zqbase::Point CurCell() const;
  // The selection range of the pane holding the editor; null without a
  // sheet.
  zqengine::TZQSelection* Selection() const;
  // false: no pane shows a selection any more; true: the whole sheet is
  // selected, keeping the current cell.
  void SelectAll(bool all);
  void MoveCurrent(zqgridport::TZQDirection direction, bool reverse);
  zqgridport::TZQEditMode EditMode() const;
  void SetEditMode(zqgridport::TZQEditMode mode);
  ZQEditorHost* EditorHost() const { return editor_.get(); }

  // ---- Comment windows ----
  // Closes an open comment editor (storing its text); with `edit` and a
  // sheet, then closes the in-place editor (storing) and opens a comment
  // editor over the body's current cell, creating the cell when missing.
  void EditHint(bool edit);
  bool CommentEditorOpen() const {
    return comments_ != nullptr && comments_->EditorCell() != nullptr;
  }
  ZQCommentHost* CommentHost() const { return comments_.get(); }

  // The scaled list of an axis part (what the panes measure with).
  const zqengine::TZeroSList& Sizes(zqengine::TZQAxis axis, int part) const {
    return sizes_[axis][part];
  }
  int64_t ScaleValue(int64_t value) const { return value * scale_ / 100; }
  int64_t UnscaleValue(int64_t value) const { return value * 100 / scale_; }
  void UpdateViews();
  void UpdateSizes(zqengine::TZQAxes axes);
  void InvalidateViews();
  void ResetSelections(bool reset);
  void BeginUpdate();
  void EndUpdate();

  // ---- Comment link ----
  // The commented cell's top-right corner the connector points at, the
  // comment window's rectangle shrunk by 3 pixels (both in pane
  // coordinates) and the pane it stands over (null: no connector shows).
  // The pane draws an arrow between them and the window's shadow, and
  // moves both when it scrolls.
  QPoint CommentAnchor() const { return comment_anchor_; }
  void SetCommentAnchor(QPoint anchor);
  QRect CommentRect() const { return comment_rect_; }
  TZQView* CommentView() const { return comment_view_; }
  void SetCommentRect(TZQView* view, const QRect& rect);
  // The pane scrolled by (dx, dy): the link moves along.
  void MoveCommentLink(int dx, int dy);

  // ---- Mouse ----
  // The stage of the press being tracked (kIdle when none is).
  TZQMouseStage MouseMode() const { return mouse_mode_; }
  enum class Tracker : uint8_t { kNone, kSelect, kResize };
  Tracker CurrentTracker() const { return tracker_; }
  // Chooses the tracker for a point of a pane (while the mouse hovers, and
  // at a press) and answers the cursor to show.
  virtual Qt::CursorShape MouseHitTest(TZQView* pane, QPoint point);
  // Runs the tracker for a press, move, release or cancel.
  void Dispatch(TZQView* pane, TZQMouseStage mode, Qt::KeyboardModifiers shift, bool double_click,
                QPoint point);
  // Escape during a press or drag: a resize goes back to the old size, a
  // selection stays as it stands.
  void CancelMouse(TZQView* pane);
  // The mouse wheel (delta 120 a notch); returns whether it was used.
  bool DoMouseWheel(Qt::KeyboardModifiers shift, int delta);
  // The pane a selection drag auto-scrolls (40 ms ticks), or null.
  TZQView* ScrollView() const { return scroll_view_; }
  void SetScrollView(TZQView* pane);
  // One auto-scroll tick: a line towards the mouse past the pane's edge,
  // then the last mouse position replayed as a move.
  void AutoScrollTick();
  // The line being resized: its axis, whether the list is the body's, its
  // index in that list, content position and sizes (scaled).
  zqengine::TZQAxis SizeAxis() const { return size_axis_; }
  bool SizeBody() const { return size_body_; }
  int32_t SizeIndex() const { return size_index_; }
  int64_t SizeStart() const { return size_start_; }
  int32_t SizeShown() const { return size_shown_; }
  // A cell was clicked or double-clicked (pane cell coordinates).
  virtual void CellClick(TZQView* pane, zqbase::Point cell);
  virtual void CellDblClick(TZQView* pane, zqbase::Point cell);

  // ---- Events ----
  TZQGridEvent OnColDblClick, OnRowDblClick, OnCellClick, OnCellDblClick;
  TZQNotify OnSelChanged, OnCurChanged, OnSheetChanged, OnEditModeChanged, OnScaleChanged, OnChange;
  TZQMouseEvent OnMouseDown, OnMouseMove, OnMouseUp;
  // A left click or double click on a pane (the pane is the sender); the
  // double click comes before its press reaches OnMouseDown.
  TZQNotify OnClick, OnDblClick;
  // Dragging over the panes and dropping on them.
  TZQDragOverEvent OnDragOver;
  TZQDragDropEvent OnDragDrop;

  // ---- IZQSheetUser ----
  zqengine::TZQSheet* GetSheet() override { return sheet_; }
  void InvalidateCells(zqengine::TZQSector sector, const zqbase::Rect& rect,
                       zqengine::TZQInvalidate mode) override;
  void InvalidateSector(zqengine::TZQSector sector) override;
  void InvalidateAll() override;
  void PageBreaksChanged() override;
  void SizesChanged(zqengine::TZQAxes axes, int part) override;
  void LinesChanged(zqengine::TZQAxis axis, int part, int32_t local, int32_t count) override;
  void SizeChanged(zqengine::TZQAxis axis, int part, int32_t local) override;
  void AreaChanged(zqengine::TZQSector sector, const zqbase::Rect* rect) override;
  void SheetDestroyed() override;
  void CellRemoved(zqengine::TZQCell& cell) override;
  void EditedCellChanged(zqengine::TZQCell& cell) override;
  void SelectionsChanged(int flag) override;

  // Properties of the selected cells were written through the selection
  // of the pane holding the editor.
  virtual void Change();

  // ---- ZQActionGrid: what the grid actions reach ----
  QWidget* GridWidget() override { return this; }
  zqengine::TZQSheet* GridSheet() override { return sheet_; }
  bool GridDesignMode() const override { return design_mode_; }
  void SetGridDesignMode(bool on) override { SetDesignMode(on); }
  bool GridReadOnlyOption() const override { return HasOption(zqgridport::oReadOnly); }
  zqengine::TZQProRange* GridSelection() override { return Selection(); }
  void GridSelectAll() override { SelectAll(true); }
  bool GridCurrentCell(int32_t& col, int32_t& row) override;
  void GridSetEditMode(zqgridport::TZQEditMode mode) override { SetEditMode(mode); }
  zqgridport::TZQDirection GridEnterDir() const override { return enter_dir_; }
  void SetGridEnterDir(zqgridport::TZQDirection dir) override { SetEnterDir(dir); }
  zqgridport::TZQOptions GridOptions() const override { return options_; }
  void SetGridOptions(zqgridport::TZQOptions options) override { SetOptions(options); }
  bool GridShowHint() const override { return show_hint_; }
  void SetGridShowHint(bool on) override { SetShowHint(on); }
  int32_t GridScale() const override { return scale_; }
  void SetGridScale(int32_t scale) override { SetScale(scale); }
  void GridEditHint(bool edit) override { EditHint(edit); }

  // Lays the panes out (also on resizing).
  void Realign();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void inputMethodEvent(QInputMethodEvent* event) override;

 private:
  // The two panes using the list of `axis` and `part`.
  std::array<TZQView*, 2> PanesOf(zqengine::TZQAxis axis, int part) const;

  zqengine::TZQSheet* sheet_ = nullptr;
  int32_t scale_ = 100;
  zqgridport::TZQOptions options_ = kDefaultGridOptions;
  zqgridport::TZQDirection enter_dir_ = zqgridport::dAuto;
  TZQScrolls scrolls_ = (1u << sHorizontal) | (1u << sVertical) | (1u << sTracking);
  zqgridport::TZQDirection last_dir_ = zqgridport::dDown;
  bool design_mode_ = false;
  bool show_hint_ = true;
  bool destroying_ = false;
  int update_count_ = 0;
  TZQMouseStage mouse_mode_ = TZQMouseStage::kIdle;
  Tracker tracker_ = Tracker::kNone;
  bool was_moving_ = false;
  bool cancelled_ = false;
  zqengine::TZQAxis size_axis_ = zqengine::sCols;
  bool size_body_ = false;
  int32_t size_index_ = 0;
  int64_t size_start_ = 0;
  int32_t size_old_ = 0;
  int32_t size_shown_ = 0;
  int32_t size_new_ = 0;
  QPointer<TZQView> scroll_view_;
  QPoint scroll_point_;
  QTimer scroll_timer_;

  void SelectionTracker(TZQView* pane, TZQMouseStage mode, Qt::KeyboardModifiers shift,
                        bool double_click, QPoint point);
  void ResizeTracker(TZQView* pane, TZQMouseStage mode, Qt::KeyboardModifiers shift,
                     bool double_click, QPoint point);
  // The size the dragged line takes for a mouse at `point` of `pane`.
  int32_t SizeAt(TZQView* pane, QPoint point);
  // Shows the dragged line at `to` instead of `from` in `pane`.
  void DrawSizeLine(TZQView* pane, int32_t from, int32_t to);
  // Links this grid and `grid` both ways through `side` (horz_link_ or
  // vert_link_), the old partner letting go.
  void SetLink(QPointer<TZQGrid> TZQGrid::*side, TZQGrid* grid);
  std::array<std::array<zqengine::TZeroSList, 2>, 2> sizes_;
  std::array<TZQView*, 4> views_{};
  TZQView* edit_view_ = nullptr;
  std::unique_ptr<ZQEditorHost> editor_;
  std::unique_ptr<ZQCommentHost> comments_;
  bool reference_drag_ = false;  // the press under way gave the editor a reference
  QPointer<TZQGrid> horz_link_;
  QPointer<TZQGrid> vert_link_;
  bool pushing_links_ = false;
  QPointer<TZQView> comment_view_;
  QPoint comment_anchor_;
  QRect comment_rect_;
};

}  // namespace zqgrid
