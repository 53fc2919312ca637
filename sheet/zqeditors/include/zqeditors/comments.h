// Cell comment windows: the tip that shows a comment while the mouse rests
// on a commented body cell, and the comment editor (a memo with a hatched,
// draggable frame and eight grab handles) that stores the text into the
// cell's hint when it closes.
//
// Both stand in a grid's body pane and reach the grid only through
// IZQCommentPane, which the pane implements:
//   PaneWidget()          the widget the windows are placed in
//   CellPixels(rect)      a sheet cell rectangle in pane pixels; empty when
//                         not visible
//   CellAt(point)         the cell (merged area included) under a pane point
//   CommentAnchor / SetCommentAnchor  the corner the connector points at
//   SetCommentRect(rect, shown)  where the connector's window stands now
//                         (shown false: no connector)
//   InvalidateConnector(rect)  repaint that pane area (arrow and shadow)
//   MouseTracking()       whether a mouse press is being tracked
//   CommentEditorOpen()   whether the grid has a comment editor open
//   CommentEditorClosed() the editor closed: the grid forgets it and takes
//                         the focus back
//   ContextMenuFromChild(on)  the pane must not show its own menu meanwhile
// The grid closes an open editor before the editor's cell, row or column
// goes away, so the editor never stores into a freed cell.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "uikit/control.h"
#include "zqengine/cell.h"

namespace zqeditors {

class IZQCommentPane {
 public:
  virtual ~IZQCommentPane() = default;
  virtual QWidget* PaneWidget() = 0;
  virtual QRect CellPixels(const zqbase::Rect& cells) const = 0;
  virtual std::optional<zqbase::Rect> CellAt(QPoint point) const = 0;
  virtual bool IsBody() const = 0;
  virtual QPoint CommentAnchor() const = 0;
  virtual void SetCommentAnchor(QPoint anchor) = 0;
  virtual void SetCommentRect(const QRect& rect, bool shown) = 0;
  virtual void InvalidateConnector(const QRect& rect) = 0;
  virtual bool MouseTracking() const = 0;
  virtual bool CommentEditorOpen() const = 0;
  virtual void CommentEditorClosed() = 0;
  virtual void ContextMenuFromChild(bool /*on*/) {}
};

// The client area of a comment window starts this far right of and above
// the anchor; the editor's frame is this wide.
inline constexpr int kCommentDx = 14;
inline constexpr int kCommentDy = 11;
inline constexpr int kCommentFrame = 7;
// How long a comment tip stays while the mouse rests.
inline constexpr int kCommentHideTimeout = 144000;

// What a pane answers when the application asks it for a tip.
struct TZQHintRequest {
  QString text;  // emptied: no tip
  int hide_timeout = 0;
  bool comment_window = false;  // show it in a TZQHintWindow for the pane
  QPoint position;              // screen coordinates of the tip
};
// Fills `request` (text already set to the cell's comment) for `cursor`
// (pane coordinates).
void PrepareCommentHint(IZQCommentPane& pane, QPoint cursor, TZQHintRequest& request);

// Hit codes of the editor's frame, numbered as the window system does.
enum TZQFrameHit : int {
  htClient = 1,
  htCaption = 2,
  htLeft = 10,
  htRight = 11,
  htTop = 12,
  htTopLeft = 13,
  htTopRight = 14,
  htBottom = 15,
  htBottomLeft = 16,
  htBottomRight = 17
};

class TZQHintWindow : public QWidget {
 public:
  TZQHintWindow();
  // Shows `text` at `screen_rect` for `pane` and reports the connector.
  void ActivateHintData(const QRect& screen_rect, const QString& text, IZQCommentPane* pane);
  IZQCommentPane* View() const { return view_; }
  QRect DirtyRect() const { return dirty_rect_; }
  const QString& Text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  QPointer<QWidget> view_widget_;  // the pane may go first
  IZQCommentPane* view_ = nullptr;
  QRect dirty_rect_;
  QString text_;
};

class TZQHintMemo : public uikit::TControlOf<QPlainTextEdit> {
 public:
  TZQHintMemo(IZQCommentPane& view, zqengine::TZQCell& cell);
  ~TZQHintMemo() override;

  // Stores the text (wrap points become line feeds) into the cell's hint,
  // hides, hands the focus back and frees itself after the current event.
  // store false (the cell is about to be freed) leaves the cell untouched.
  void Close(bool store = true);
  zqengine::TZQCell* Cell() const { return cell_; }
  IZQCommentPane* View() const { return view_; }
  // The frame part under `p` (widget coordinates); htClient inside.
  int HitTest(QPoint p) const;
  // The text with every soft line break made a line feed, trailing blanks
  // trimmed.
  QString FormattedText() const;

 protected:
  bool event(QEvent* event) override;
  void KeyDown(uikit::Word& key, uikit::TShiftState shift) override;
  void DoExit() override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void PaintFrame();
  QRect HandleRect(int hit) const;
  void PositionChanged();
  void InvalidateConnector();
  void DragFrame(QEvent* event);

  zqengine::TZQCell* cell_;
  IZQCommentPane* view_;
  bool closing_ = false;
  int drag_hit_ = 0;
  QPoint drag_start_;
  QRect drag_geometry_;
};

}  // namespace zqeditors
