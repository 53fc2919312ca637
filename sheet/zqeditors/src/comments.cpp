/*
 * Shows and edits cell comments floating beside a pane. PrepareCommentHint fills a hint request
 * for the cell under the cursor and anchors it one pixel below the cell's top-right corner.
 * TZQHintWindow paints the hint without taking focus, reports its rectangle to the pane and
 * invalidates the area from the anchor to itself while shown, and undoes both when hidden.
 * TZQHintMemo edits one cell's hint in place, with a hatched frame whose handles drag to move or
 * size it, and reports its rectangle on each move, resize, show and hide. Close, reached from
 * Escape or on exit, unmarks the cell, can store the text, tells the pane and frees the memo after
 * the current event.
 */
#include "zqeditors/comments.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include "zqeditors/editors.h"

namespace zqeditors {

namespace {

// The rectangle spanned by two points, both included.
QRect Spanned(QPoint a, QPoint b) {
  // QRect's two-point form includes both corners, so (5, 2) and (1, 7) give left 1, top 2, right 5
  // and bottom 7, a 5 by 6 rectangle.
  return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
               QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QBrush HatchBrush() {
  QImage pattern(8, 8, QImage::Format_RGB32);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) pattern.setPixel(x, y, (x + y) % 2 ? 0xFF000000u : 0xFFFFFFFFu);
  return QBrush(pattern);
}

}  // namespace

void PrepareCommentHint(IZQCommentPane& pane, QPoint cursor, TZQHintRequest& request) {
  // No hint is offered while the pane tracks the mouse or a memo is already open.
  if (pane.MouseTracking() || pane.CommentEditorOpen()) {
    request.text.clear();
    return;
  }
  request.hide_timeout = kCommentHideTimeout;
  if (!pane.IsBody()) return;
  request.comment_window = true;
  const std::optional<zqbase::Rect> cell = pane.CellAt(cursor);
  if (!cell) return;
  const QRect r = pane.CellPixels(*cell);
  if (r.isEmpty()) return;
  const QPoint anchor(r.right(), r.top() + 1);  // (Right - 1, Top + 1)
  pane.SetCommentAnchor(anchor);
  request.position = pane.PaneWidget()->mapToGlobal(anchor + QPoint(kCommentDx, -kCommentDy));
}

// ---- TZQHintWindow ----

TZQHintWindow::TZQHintWindow() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
  setAttribute(Qt::WA_ShowWithoutActivating);
}

void TZQHintWindow::ActivateHintData(const QRect& screen_rect, const QString& text,
                                     IZQCommentPane* pane) {
  view_ = pane;
  view_widget_ = pane ? pane->PaneWidget() : nullptr;
  text_ = text;
  setGeometry(screen_rect);
  show();
  if (!view_ || !view_widget_) return;
  const QRect in_pane(view_widget_->mapFromGlobal(screen_rect.topLeft()), screen_rect.size());
  view_->SetCommentRect(in_pane, true);
  // The area runs from the anchor to the window's corner, plus the window moved 2 pixels
  // down-right; it is kept so that hiding invalidates the same area.
  dirty_rect_ = Spanned(view_->CommentAnchor(), in_pane.topLeft()).united(in_pane.translated(2, 2));
  view_->InvalidateConnector(dirty_rect_);
}

void TZQHintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().toolTipBase());
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(palette().toolTipText().color());
  painter.drawText(rect().adjusted(3, 1, -3, -1), Qt::TextWordWrap, text_);
}

void TZQHintWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The pane forgets the rectangle and repaints the area covered when shown, and clearing the
  // pointers makes a later hide leave the pane alone.
  if (view_ && view_widget_) {
    view_->SetCommentRect({}, false);
    view_->InvalidateConnector(dirty_rect_);
  }
  view_ = nullptr;
  view_widget_ = nullptr;
}

// ---- TZQHintMemo ----

TZQHintMemo::TZQHintMemo(IZQCommentPane& view, zqengine::TZQCell& cell)
    : TControlOf(view.PaneWidget()), cell_(&cell), view_(&view) {
  hide();
  setFont(view.PaneWidget()->font());
  setFrameStyle(QFrame::NoFrame);
  // Margins as wide as the frame leave a band around the text that this widget paints itself and
  // drags.
  setViewportMargins(kCommentFrame, kCommentFrame, kCommentFrame, kCommentFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  QPalette p = palette();
  p.setColor(QPalette::Base, p.color(QPalette::ToolTipBase));
  setPalette(p);

  const QRect r = view.CellPixels(cell.GetRect());
  const QPoint anchor(r.right(), r.top() + 1);
  view.SetCommentAnchor(anchor);
  const QString text = QString::fromStdString(cell.GetHint());
  // Placed like the hint but moved out by the frame width, so the text area lands where the hint's
  // would; both values are clamped at 0.
  int left = std::max(0, anchor.x() + kCommentDx - kCommentFrame);
  int top = std::max(0, anchor.y() - kCommentDy - kCommentFrame);
  resize(185, height());  // the memo's usual width
  // At least 100 pixels high: a text measuring 120 gives 141, and one measuring 40 gives 100.
  const int h = std::max(100, TextHeight(*this, 14, zqengine::haLeft, text) + 21);
  const QWidget* pane = view.PaneWidget();
  // Overflowing the pane's right edge flips the memo to the left of the cell: with a 400 pixel
  // pane and left 300, 300 + 185 exceeds 400, so left becomes the cell's left minus 185 minus
  // kCommentDx.
  if (left + width() > pane->width()) left = std::max(0, r.left() - width() - kCommentDx);
  if (top + h > pane->height()) top = std::max(0, r.top() - h - kCommentDy);
  setGeometry(left, top, width(), h);
  setPlainText(text);
  // The sheet tells the grid before the cell goes away, which closes the
  // editor first.
  cell.SetState(zqengine::TZQPersistent::kWatched, true);
  show();
  setFocus(Qt::OtherFocusReason);
}

TZQHintMemo::~TZQHintMemo() = default;

QString TZQHintMemo::FormattedText() const {
  QString out;
  // Each paragraph after the first starts a new line, and a paragraph wrapped over several lines
  // gets a newline at each wrap, so one shown as "one " then "two" yields "one \ntwo".
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    if (block != document()->begin()) out += '\n';
    const QString text = block.text();
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() <= 1) {
      out += text;
      continue;
    }
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      if (i > 0) out += '\n';
      out += text.mid(line.textStart(), line.textLength());
    }
  }
  // Carriage returns are dropped and trailing whitespace is cut, so text ending in blank lines
  // ends at its last visible character.
  out.remove('\r');
  while (!out.isEmpty() && out.back().isSpace()) out.chop(1);
  return out;
}

void TZQHintMemo::Close(bool store) {
  // Repeated calls do nothing, including any raised while the memo hides below.
  if (closing_) return;
  closing_ = true;
  if (view_) {
    cell_->SetState(zqengine::TZQPersistent::kWatched, false);
    if (store) cell_->SetHint(FormattedText().toStdString());
    // The memo is hidden while view_ is still set, so hideEvent clears the pane's rectangle; the
    // local copy then tells the pane after view_ is cleared.
    IZQCommentPane* view = view_;
    hide();
    view_ = nullptr;
    view->CommentEditorClosed();
  }
  // Freed after the current event, since Close runs from the memo's own key and exit handlers.
  deleteLater();
}

int TZQHintMemo::HitTest(QPoint p) const {
  const QRect all = rect();
  // Returns 0 outside, htClient inside the frame band, a handle's code on a handle, and htCaption
  // on the rest of the band, which moves the memo.
  if (!all.contains(p)) return 0;
  if (all.adjusted(kCommentFrame, kCommentFrame, -kCommentFrame, -kCommentFrame).contains(p))
    return htClient;
  for (int hit :
       {htTopLeft, htTopRight, htBottomLeft, htBottomRight, htTop, htBottom, htLeft, htRight})
    if (HandleRect(hit).contains(p)) return hit;
  return htCaption;
}

QRect TZQHintMemo::HandleRect(int hit) const {
  const int w = width(), h = height(), f = kCommentFrame;
  const int mid_x = (w - f) / 2, mid_y = (h - f) / 2;
  switch (hit) {
    case htTopLeft:
      return {0, 0, f, f};
    case htTopRight:
      return {w - f, 0, f, f};
    case htBottomLeft:
      return {0, h - f, f, f};
    case htBottomRight:
      return {w - f, h - f, f, f};
    case htTop:
      return {mid_x, 0, f, f};
    case htBottom:
      return {mid_x, h - f, f, f};
    case htLeft:
      return {0, mid_y, f, f};
    case htRight:
      return {w - f, mid_y, f, f};
    default:
      return {};
  }
}

void TZQHintMemo::PaintFrame() {
  QPainter painter(this);
  QRegion frame(rect());
  frame -= QRegion(rect().adjusted(kCommentFrame, kCommentFrame, -kCommentFrame, -kCommentFrame));
  painter.setClipRegion(frame);
  painter.fillRect(rect(), HatchBrush());
  painter.setBrush(Qt::white);
  painter.setPen(Qt::black);
  for (int hit :
       {htTopLeft, htTopRight, htBottomLeft, htBottomRight, htTop, htBottom, htLeft, htRight})
    painter.drawRect(HandleRect(hit).adjusted(0, 0, -1, -1));
}

bool TZQHintMemo::event(QEvent* e) {
  // Events of the memo itself (the viewport's come through viewportEvent):
  // the frame is ours to paint, and dragging it moves or sizes the memo.
  switch (e->type()) {
    case QEvent::Paint:
      PaintFrame();
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
      DragFrame(e);
      return true;
    default:
      return TControlOf::event(e);
  }
}

void TZQHintMemo::DragFrame(QEvent* e) {
  auto* me = static_cast<QMouseEvent*>(e);
  // Global positions are used because the memo moves under the pointer while dragged, which would
  // shift local ones.
  const QPoint global = me->globalPosition().toPoint();
  if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
    drag_hit_ = HitTest(me->position().toPoint());
    drag_start_ = global;
    drag_geometry_ = geometry();
    return;
  }
  if (e->type() == QEvent::MouseButtonRelease) {
    drag_hit_ = 0;
    return;
  }
  // Without a drag, or after a press on the text area, moves only set the cursor shape for the
  // zone under the pointer.
  if (drag_hit_ == 0 || drag_hit_ == htClient) {
    const int hit = HitTest(me->position().toPoint());
    setCursor(hit == htLeft || hit == htRight            ? Qt::SizeHorCursor
              : hit == htTop || hit == htBottom          ? Qt::SizeVerCursor
              : hit == htTopLeft || hit == htBottomRight ? Qt::SizeFDiagCursor
              : hit == htTopRight || hit == htBottomLeft ? Qt::SizeBDiagCursor
                                                         : Qt::SizeAllCursor);
    return;
  }
  // The offset since the press is applied to the geometry saved then, so each move sets the whole
  // result and no error builds up.
  const QPoint d = global - drag_start_;
  QRect g = drag_geometry_;
  if (drag_hit_ == htCaption) {
    g.translate(d);
  } else {
    if (drag_hit_ == htLeft || drag_hit_ == htTopLeft || drag_hit_ == htBottomLeft)
      g.setLeft(g.left() + d.x());
    if (drag_hit_ == htRight || drag_hit_ == htTopRight || drag_hit_ == htBottomRight)
      g.setRight(g.right() + d.x());
    if (drag_hit_ == htTop || drag_hit_ == htTopLeft || drag_hit_ == htTopRight)
      g.setTop(g.top() + d.y());
    if (drag_hit_ == htBottom || drag_hit_ == htBottomLeft || drag_hit_ == htBottomRight)
      g.setBottom(g.bottom() + d.y());
    // A resize that would make either side narrower than three frame widths is dropped, and the
    // memo keeps its last size.
    const int least = 3 * kCommentFrame;
    if (g.width() < least || g.height() < least) return;
  }
  setGeometry(g);
}

void TZQHintMemo::KeyDown(uikit::Word& key, uikit::TShiftState shift) {
  TControlOf::KeyDown(key, shift);
  if (key == uikit::VK_ESCAPE) {
    key = 0;
    Close();
  }
}

void TZQHintMemo::DoExit() {
  TControlOf::DoExit();
  Close();
}

void TZQHintMemo::contextMenuEvent(QContextMenuEvent* event) {
  if (view_) view_->ContextMenuFromChild(true);
  TControlOf::contextMenuEvent(event);
  if (view_) view_->ContextMenuFromChild(false);
}

void TZQHintMemo::InvalidateConnector() {
  update();
  if (!view_) return;
  view_->InvalidateConnector(
      Spanned(view_->CommentAnchor(), pos())
          .adjusted(-kCommentFrame, -kCommentFrame, kCommentFrame, kCommentFrame));
}

void TZQHintMemo::PositionChanged() {
  if (!view_) return;
  if (isVisible())
    view_->SetCommentRect(geometry().adjusted(3, 3, -3, -3), true);
  else
    view_->SetCommentRect({}, false);
  InvalidateConnector();
}

void TZQHintMemo::moveEvent(QMoveEvent* event) {
  InvalidateConnector();  // the old place as well
  TControlOf::moveEvent(event);
  PositionChanged();
}

void TZQHintMemo::resizeEvent(QResizeEvent* event) {
  TControlOf::resizeEvent(event);
  PositionChanged();
}

void TZQHintMemo::showEvent(QShowEvent* event) {
  TControlOf::showEvent(event);
  PositionChanged();
}

void TZQHintMemo::hideEvent(QHideEvent* event) {
  TControlOf::hideEvent(event);
  PositionChanged();
}

}  // namespace zqeditors
