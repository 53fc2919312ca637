// The grid control: shows one sheet in four panes (column titles, row
// titles, the corner and the body), each a TZQView over one sector of the
// sheet. The grid keeps scaled copies of the sheet's line sizes so its zoom
// never touches the sheet, lays the panes out, follows the sheet through
// IZQSheetUser and offers the narrow view the grid actions use.
#pragma once

#include <QAbstractScrollArea>
#include <QFrame>
#include <QPointer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "zqactions/grid_action.h"
#include "zqengine/sheet.h"
#include "zqengine/slist.h"
#include "zqgrid/editor_site.h"

namespace zq {

class TZQGrid;

enum TZQScroll : uint8_t { sHorizontal, sVertical, sTracking, sFlat };
using TZQScrolls = uint8_t;
// TZQDirection, TZQOption and TZQOptions come with the action view.
inline constexpr TZQOptions kDefaultGridOptions = 0x20CF;
inline constexpr int32_t kMinScale = 25;
inline constexpr int32_t kMaxScale = 500;

using TZQGridEvent = std::function<void(QObject* sender, zqbase::Point coord)>;
using TZQNotify = std::function<void(QObject* sender)>;

// One pane: coordinates, scrolling, painting, current cell and selection
// of one sector. Cells are in the section's own coordinates; pixels in the
// viewport's coordinates.
class TZQView : public QAbstractScrollArea, public ZQEditorSite {
 public:
  TZQView(TZQGrid* grid, TZQSector kind);
  ~TZQView() override;

  TZQGrid* Grid() const { return grid_; }
  TZQSector Kind() const { return kind_; }
  TZQSection* Section() const { return section_; }
  void SetSection(TZQSection* section) { section_ = section; }
  const TZeroSList& ColSizes() const;
  const TZeroSList& RowSizes() const;
  zqbase::Point Offset() const { return offset_; }
  zqbase::Size Extent() const { return extent_; }
  zqbase::Point Current() const { return current_; }
  zqbase::Point Caret() const { return caret_; }
  Rect SelRect() const { return sel_rect_; }
  QSize ClientSize() const;

  // ---- Coordinates ----
  void ClampCell(zqbase::Point& p) const;
  zqbase::Point CellOrigin(zqbase::Point p) const;
  Rect ExpandMerged(const Rect& cells) const;
  bool ClipToSection(Rect& cells) const;
  bool PointToCell(QPoint pixel, bool any_point, zqbase::Point& cell) const;
  bool ClipToCells(const QRect& pixels, Rect& cells) const;
  // mode 0 the whole rectangle, 1 in by 1/2, 2 in by 2/3.
  bool CellsToPixels(const Rect& cells, QRect& pixels, int mode = 0) const;
  zqbase::Point ToSheet(zqbase::Point cell) const;

  // ---- Scrolling ----
  bool ScrollTo(zqbase::Point p);
  bool SetOffset(zqbase::Point p);
  void SetExtent(zqbase::Size size);
  void ScrollIntoView(const Rect& cells);
  // A line changed from old_size to new_size at pixel `start` on `axis`.
  void LineResized(TZQAxis axis, int64_t start, int32_t new_size, int32_t old_size);
  // The panes that follow this pane's offset on each axis (may be null).
  void SetFollowers(TZQView* horizontal, TZQView* vertical);
  void BeginLock() { ++lock_; }
  void EndLock();
  // The invalidations of the last SetExtent (for tests and the benchmark).
  const std::vector<QRect>& LastExtentInvalidation() const { return last_extent_rects_; }

  // ---- Current cell and selection ----
  bool CanEnter(zqbase::Point p) const;
  bool CanEdit(zqbase::Point p) const;
  bool SetCurrent(zqbase::Point cell, bool collapse, bool scroll);
  void SetSelection(Rect cells, zqbase::Point old_current, TZQView* source);
  void SelectCell(zqbase::Point cell) { SetCurrent(cell, true, true); }
  bool FindNext(zqbase::Point& cell, TZQDirection direction, bool confine) const;
  void ExtendByKey(int key);
  void HideSelection();
  // Brings the current cell and caret back inside the section after lines
  // went away.
  void ClampCurrent();
  // Handles a navigation key; returns whether the key was one.
  bool NavigationKey(QKeyEvent* event);

  // While a selection drag is outside the pane, a 40 ms timer scrolls one
  // line towards the mouse and replays the last mouse move; one tick.
  void AutoScrollTick();
  bool AutoScrolling() const { return auto_scroll_.isActive(); }

  // ---- Painting (also used by screenshots) ----
  void PaintTo(QPainter& painter, const QRect& clip);

  // ---- ZQEditorSite ----
  QWidget* EditorParent() override { return viewport(); }
  TZQSheet* SiteSheet() override;
  TZQSection* SiteSection() override { return section_; }
  zqbase::Point SiteCurrent() const override { return current_; }
  QRect SiteCellRect(zqbase::Point cell) const override;
  int32_t SiteScale() const override;
  bool SiteCanEdit(zqbase::Point cell) override { return CanEdit(cell); }
  bool SiteKey(QKeyEvent* event) override { return NavigationKey(event); }
  void SiteEditModeChanged(int mode) override;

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
  bool viewportEvent(QEvent* event) override;

 private:
  bool Step(zqbase::Point& cell, TZQDirection direction, const Rect& bounds, bool wrap) const;
  void UpdateScrollBars();
  void InvalidateCells(const Rect& cells);
  // The selection's pixels in the viewport, as inverted when painting.
  QRegion SelectionRegion(const Rect& cells, zqbase::Point current) const;
  // A size-line drag in a title band: the axis and line, -1 when none.
  int NearBorder(QPoint pixel, TZQAxis& axis) const;

  TZQGrid* grid_;
  TZQSector kind_;
  TZQSection* section_ = nullptr;
  zqbase::Point offset_;
  zqbase::Size extent_;
  zqbase::Point current_;
  zqbase::Point caret_;
  Rect sel_rect_;
  TZQView* follow_h_ = nullptr;
  TZQView* follow_v_ = nullptr;
  int lock_ = 0;
  bool syncing_bars_ = false;
  std::vector<QRect> last_extent_rects_;
  // Mouse tracking: 0 none, 1 selecting, 2 resizing.
  int drag_mode_ = 0;
  zqbase::Point drag_anchor_;
  TZQAxis drag_axis_ = sCols;
  int32_t drag_line_ = -1;
  int32_t drag_start_ = 0;
  QPoint last_drag_pos_;
  QTimer auto_scroll_;
  // Extends the dragged selection to the cell under `pos`.
  void DragSelectTo(QPoint pos);
};

// Also a component, so the manager can hold it as the active grid (the grid
// that last had the focus), which the grid actions work on.
class TZQGrid : public QFrame, public zqbase::Component, public IZQSheetUser, public ZQActionGrid {
  ZQ_CLASS(TZQGrid, zqbase::Component)

 public:
  explicit TZQGrid(QWidget* parent = nullptr);
  ~TZQGrid() override;

  TZQSheet* Sheet() const { return sheet_; }
  void SetSheet(TZQSheet* sheet);
  int32_t Scale() const { return scale_; }
  void SetScale(int32_t value);
  TZQOptions Options() const { return options_; }
  void SetOptions(TZQOptions value);
  bool HasOption(TZQOption o) const { return (options_ & OptionBit(o)) != 0; }
  TZQDirection EnterDir() const { return enter_dir_; }
  void SetEnterDir(TZQDirection d) { enter_dir_ = d; }
  TZQDirection LastDir() const { return last_dir_; }
  void SetLastDir(TZQDirection d) { last_dir_ = d; }
  bool DesignMode() const { return design_mode_; }
  void SetDesignMode(bool on);
  // Whether the body shows its comments: the marks on commented cells.
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool on);

  // Grids whose body scrolls with this one's, horizontally and vertically
  // (at their own zoom). A linked grid that goes away is forgotten.
  TZQGrid* HorzLink() const { return horz_link_; }
  void SetHorzLink(TZQGrid* grid) { horz_link_ = grid; }
  TZQGrid* VertLink() const { return vert_link_; }
  void SetVertLink(TZQGrid* grid) { vert_link_ = grid; }
  // The body moved from `old_offset`: the linked grids follow.
  void PushLinkedOffset(zqbase::Point old_offset, zqbase::Point offset);

  TZQView* View(TZQSector kind) const { return views_.at(kind); }
  TZQView* Body() const { return views_[sClient]; }
  // The pane that holds the editor host (the body unless in design mode).
  TZQView* EditView() const { return edit_view_; }
  // Current cell and selection in sheet coordinates.
  int32_t Col() const;
  int32_t Row() const;
  zqbase::Point CurCell() const;
  Rect Selection() const;
  void SelectAll();
  void MoveCurrent(TZQDirection direction, bool reverse);
  int EditMode() const;
  void SetEditMode(int mode);
  ZQEditorHost* EditorHost() const { return editor_.get(); }

  // The scaled list of an axis part (what the panes measure with).
  const TZeroSList& Sizes(TZQAxis axis, int part) const { return sizes_[axis][part]; }
  int64_t ScaleValue(int64_t value) const { return value * scale_ / 100; }
  int64_t UnscaleValue(int64_t value) const { return value * 100 / scale_; }
  void UpdateViews();
  void UpdateSizes(TZQAxes axes);
  void InvalidateViews();
  void ResetSelections(bool reset);
  void BeginUpdate();
  void EndUpdate();

  // Mouse tracking state the panes share (0 none, 1 selecting, 2 sizing).
  int MouseMode() const { return mouse_mode_; }
  void SetMouseMode(int mode) { mouse_mode_ = mode; }

  // ---- Events ----
  TZQGridEvent OnColDblClick, OnRowDblClick, OnCellClick, OnCellDblClick;
  TZQNotify OnSelChanged, OnCurChanged, OnSheetChanged, OnEditModeChanged, OnScaleChanged,
      OnChange;

  // ---- IZQSheetUser ----
  TZQSheet* GetSheet() override { return sheet_; }
  void InvalidateCells(TZQSector sector, const Rect& rect, int flag) override;
  void InvalidateSector(TZQSector sector) override;
  void InvalidateAll() override;
  void PageBreaksChanged() override { InvalidateViews(); }
  void SizesChanged(TZQAxes axes, int part) override;
  void LinesChanged(TZQAxis axis, int part, int32_t local, int32_t count) override;
  void SizeChanged(TZQAxis axis, int part, int32_t local) override;
  void AreaChanged(TZQSector sector, const Rect* rect) override;
  void SheetDestroyed() override;
  void CellRemoved(TZQCell& cell) override;
  void SelectionsChanged(int flag) override;

  // ---- ZQActionGrid ----
  QWidget* GridWidget() override { return this; }
  TZQSheet* GridSheet() override { return sheet_; }
  bool GridDesignMode() const override { return design_mode_; }
  bool GridReadOnlyOption() const override { return HasOption(oReadOnly); }
  TZQDirection GridEnterDir() const override { return enter_dir_; }
  void SetGridEnterDir(TZQDirection dir) override { SetEnterDir(dir); }
  TZQOptions GridOptions() const override { return options_; }
  void SetGridOptions(TZQOptions options) override { SetOptions(options); }
  bool GridShowHint() const override { return show_hint_; }
  void SetGridShowHint(bool on) override { SetShowHint(on); }
  int32_t GridScale() const override { return scale_; }
  void SetGridScale(int32_t scale) override { SetScale(scale); }

  // Lays the panes out (also on resizing).
  void Realign();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // The two panes using the list of `axis` and `part`.
  std::array<TZQView*, 2> PanesOf(TZQAxis axis, int part) const;

  TZQSheet* sheet_ = nullptr;
  int32_t scale_ = 100;
  TZQOptions options_ = kDefaultGridOptions;
  TZQDirection enter_dir_ = dAuto;
  TZQDirection last_dir_ = dRight;
  bool design_mode_ = false;
  bool show_hint_ = true;
  bool destroying_ = false;
  int update_count_ = 0;
  int mouse_mode_ = 0;
  std::array<std::array<TZeroSList, 2>, 2> sizes_;
  std::array<TZQView*, 4> views_{};
  TZQView* edit_view_ = nullptr;
  std::unique_ptr<ZQEditorHost> editor_;
  QPointer<TZQGrid> horz_link_;
  QPointer<TZQGrid> vert_link_;
  bool pushing_links_ = false;
};

}  // namespace zq
