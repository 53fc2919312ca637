// In-place editing and comment windows for the grid control: the join of
// the grid's editor site with the editor host (TZQEdit and the in-cell
// editors), and of the grid's comment side with the comment tip and the
// comment editor. The grid knows only editor_site.h and comment_site.h;
// InstallGridEditing gives every grid made afterwards these hosts.
//
// A program calls, at start-up and in this order:
//   zqengine::RegisterCellClasses(zqengine::GetManager());
//   zqeditors::RegisterZQEditors(zqengine::GetManager());   // which editor each cell class asks
//   for zqgridedit::InstallGridEditing();
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "zqeditors/comments.h"
#include "zqeditors/edit_host.h"
#include "zqgrid/grid.h"

namespace zqgridedit {

// Installs the editor and comment host factories (grids made earlier keep
// what they have).
void InstallGridEditing();

// The grid's editor host: a TZQEdit in the pane that holds the current cell.
class ZQGridEditorHost final : public zqgrid::ZQEditorHost, public zqeditors::IZQEditPane {
 public:
  explicit ZQGridEditorHost(zqgrid::TZQView& view);
  ~ZQGridEditorHost() override;
  ZQGridEditorHost(const ZQGridEditorHost&) = delete;
  ZQGridEditorHost& operator=(const ZQGridEditorHost&) = delete;

  zqeditors::TZQEdit& Host() { return *host_; }

  // ---- zqgrid::ZQEditorHost ----
  bool EditCell(zqengine::TZQCell* cell, zqgridport::TZQEditMode mode) override;
  void Cancel() override;
  zqgridport::TZQEditMode EditMode() const override;
  zqengine::TZQCell* EditedCell() const override { return host_->Cell(); }
  void UpdateBounds() override { host_->UpdateBounds(); }
  void UpdateLayout() override { host_->UpdateLayout(); }
  bool StartWithKey(QKeyEvent* event) override;
  bool StartWithInput(QInputMethodEvent* event) override;
  bool CellClick(zqbase::Point cell, Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                 bool double_click) override;

  // ---- IZQEditPane ----
  QWidget* PaneWidget() override { return view_.viewport(); }
  QRect CellRect(zqengine::TZQCell& cell) const override;
  void PaneKeyDown(uikit::Word& key, uikit::TShiftState shift) override;
  void PaneKeyPress(char16_t& key) override;
  void EditModeChanged() override;
  bool Edit3D() const override { return view_.Grid()->HasOption(zqgridport::oEdit3D); }
  bool PermEdit() const override { return view_.Grid()->HasOption(zqgridport::oPermEdit); }
  int Scale() const override { return view_.Grid()->Scale(); }
  bool GridTabStop() const override;
  void SetGridTabStop(bool on) override;
  void FocusGrid() override;
  bool PaneTab(bool backward) override;

 private:
  // Opens the current cell (made when missing) in Enter mode for typing;
  // false when it cannot be edited.
  bool OpenForTyping();
  // Hands a key to the pane as if the grid had it.
  bool SendKey(int qt_key, Qt::KeyboardModifiers modifiers);

  zqgrid::TZQView& view_;
  QPointer<zqeditors::TZQEdit> host_;
  zqgridport::TZQEditMode last_mode_ = zqgridport::TZQEditMode::kClosed;
};

// The grid's comment side: the tip over a commented body cell (and the
// standard tip over a commented title cell), and the comment editor. The
// tip follows the mouse through the panes' own events, watched here.
class ZQGridComments final : public QObject,
                             public zqgrid::ZQCommentHost,
                             public zqeditors::IZQCommentPane {
 public:
  explicit ZQGridComments(zqgrid::TZQGrid& grid);
  ~ZQGridComments() override;

  zqeditors::TZQHintMemo* Memo() const { return memo_; }
  zqeditors::TZQHintWindow* Tip() const { return tip_.get(); }

  // ---- zqgrid::ZQCommentHost ----
  void OpenEditor(zqengine::TZQCell& cell) override;
  void CloseEditor(bool store) override;
  zqengine::TZQCell* EditorCell() const override { return memo_ ? memo_->Cell() : nullptr; }
  void HideTip() override;

  // ---- IZQCommentPane (the body pane) ----
  QWidget* PaneWidget() override { return grid_.Body()->viewport(); }
  QRect CellPixels(const zqbase::Rect& cells) const override;
  std::optional<zqbase::Rect> CellAt(QPoint point) const override;
  bool IsBody() const override { return true; }
  QPoint CommentAnchor() const override { return grid_.CommentAnchor(); }
  void SetCommentAnchor(QPoint anchor) override { grid_.SetCommentAnchor(anchor); }
  void SetCommentRect(const QRect& rect, bool shown) override;
  void InvalidateConnector(const QRect& rect) override;
  bool MouseTracking() const override { return grid_.MouseMode() != zqgrid::TZQMouseStage::kIdle; }
  bool CommentEditorOpen() const override { return memo_ != nullptr; }
  void CommentEditorClosed() override;

  // Shows the comment of the body cell under `pos` (body viewport
  // coordinates) as the application's tip would; false when none shows.
  bool ShowTipAt(QPoint pos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool TitleTip(zqgrid::TZQView& view, QPoint pos, QPoint global);

  zqgrid::TZQGrid& grid_;
  QPointer<zqeditors::TZQHintMemo> memo_;
  std::unique_ptr<zqeditors::TZQHintWindow> tip_;
  std::optional<zqbase::Rect> tip_cell_;
  QTimer tip_timer_;
};

}  // namespace zqgridedit
