// Comment windows in a stand-in body pane of 64 x 20 pixel cells: where
// the editor opens, its height, the text it stores (wrap points as line
// feeds), Escape, the frame's hit codes, dragging, the tip request and the
// connector reports.
#include "zqeditors/comments.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>

#include "widget_testing.h"
#include "zqengine/sheet.h"

namespace {

using namespace zqeditors;

// Cell (c, r) covers 64 x 20 pixels at (64c, 20r), and CellAt finds a cell by integer division.
// The pane records the anchor, the comment rectangle, the connector invalidations and each editor
// close, so the checks can read them back.
class FakePane : public QWidget, public IZQCommentPane {
 public:
  FakePane() { resize(400, 300); }
  QWidget* PaneWidget() override { return this; }
  QRect CellPixels(const zqbase::Rect& c) const override {
    return QRect(c.left * 64, c.top * 20, c.Width() * 64, c.Height() * 20);
  }
  std::optional<zqbase::Rect> CellAt(QPoint p) const override {
    return zqbase::Rect{p.x() / 64, p.y() / 20, p.x() / 64 + 1, p.y() / 20 + 1};
  }
  bool IsBody() const override { return body; }
  QPoint CommentAnchor() const override { return anchor; }
  void SetCommentAnchor(QPoint a) override { anchor = a; }
  void SetCommentRect(const QRect& rect, bool on) override {
    comment_rect = rect;
    shown = on;
  }
  // Invalidations accumulate as one united rectangle.
  void InvalidateConnector(const QRect& rect) override { dirty = dirty.united(rect); }
  bool MouseTracking() const override { return mouse_tracking; }
  bool CommentEditorOpen() const override { return editor_open; }
  void CommentEditorClosed() override { ++closed; }

  bool body = true;
  QPoint anchor{-99, -99};
  QRect comment_rect;
  bool shown = false;
  QRect dirty;
  bool mouse_tracking = false;
  bool editor_open = false;
  int closed = 0;

 protected:
  // Draws the cell grid and, while a comment is shown, the connector line from the anchor to the
  // comment's top-left corner.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(Qt::lightGray);
    for (int x = 0; x < width(); x += 64) p.drawLine(x, 0, x, height());
    for (int y = 0; y < height(); y += 20) p.drawLine(0, y, width(), y);
    if (shown) {
      p.setPen(Qt::black);
      p.drawLine(anchor, comment_rect.topLeft());
    }
  }
};

class CommentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_.SetColCount(10);
    sheet_.SetRowCount(20);
  }
  zqengine::TZQCell& Commented(int col, int row, const std::string& hint) {
    zqengine::TZQCell& cell = *sheet_.GetCell(col, row);
    cell.SetHint(hint);
    return cell;
  }
  // Runs pending deferred deletions, so a closed memo is really destroyed before the next check.
  void Release() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  zqengine::TZQSheet sheet_;
  FakePane pane_;
};

TEST_F(CommentsTest, EditorOpensBesideTheCellOrWhereThereIsRoom) {
  // Traced from the anchor, (1, 1) gives x = 127 + 14 - 7 = 134 and y = 21 - 11 - 7 = 3. Row 0
  // would give 1 - 18 = -17, which is clamped to 0. At column 5 the window goes left of the cell's
  // left edge 320, since 185 pixels do not fit right of x = 383 in a 400-pixel pane. At row 13 it
  // sits above the cell's top 260.
  struct Case {
    int col, row;
    QPoint top_left;
  };
  // (1, 1): anchor (127, 21); right of it unless the pane ends first.
  const Case cases[] = {
      {1, 1, {127 + 14 - 7, 21 - 11 - 7}},
      {1, 0, {134, 0}},  // the top clamps at 0
      {1, 4, {134, 81 - 18}},
      {5, 4, {320 - 185 - 14, 63}},    // near the right edge: to the left
      {1, 13, {134, 260 - 100 - 11}},  // near the bottom: above
  };
  for (const Case& c : cases) {
    auto* memo = new TZQHintMemo(pane_, Commented(c.col, c.row, "short"));
    EXPECT_EQ(memo->pos(), c.top_left) << c.col << "," << c.row;
    EXPECT_EQ(memo->height(), 100);
    // The anchor is one pixel inside the cell's top-right corner: the right edge minus 1, the top
    // plus 1.
    EXPECT_EQ(pane_.anchor, QPoint(c.col * 64 + 63, c.row * 20 + 1));
    memo->Close();
    Release();
  }
  // Each of the five Close calls tells the pane exactly once.
  EXPECT_EQ(pane_.closed, 5);
}

TEST_F(CommentsTest, ClosingStoresWrappedLinesAndEscapeKeepsTheText) {
  pane_.show();
  zqengine::TZQCell& cell = Commented(2, 2, "");
  QPointer<TZQHintMemo> memo = new TZQHintMemo(pane_, cell);
  EXPECT_TRUE(pane_.shown);
  // The long first line wraps at the memo's width, and the trailing spaces of both lines must not
  // survive.
  memo->setPlainText("one two three four five six seven eight nine ten eleven twelve   \nlast  ");
  const QString formatted = memo->FormattedText();
  EXPECT_GT(formatted.count('\n'), 1);  // the wrap points became line feeds
  EXPECT_TRUE(formatted.endsWith("\nlast"));
  EXPECT_EQ(QString(formatted).replace('\n', ' ').simplified(),
            "one two three four five six seven eight nine ten eleven twelve last");
  // Escape closes the memo, yet the hint stored in the cell is the formatted text, not the text
  // from before.
  widgettest::Key(memo, Qt::Key_Escape);
  Release();
  EXPECT_TRUE(memo.isNull());
  EXPECT_EQ(QString::fromStdString(cell.GetHint()), formatted);
  EXPECT_FALSE(pane_.shown);
  EXPECT_EQ(pane_.closed, 1);
}

TEST_F(CommentsTest, FrameHitCodesAndDragging) {
  pane_.show();
  auto* memo = new TZQHintMemo(pane_, Commented(1, 4, "x"));
  // The corner boxes sit in the corners, and the middle boxes start at 47. Frame points outside
  // any box act as a caption for dragging, the inside is client, and a point off the window gives
  // 0.
  memo->resize(101, 101);  // middle boxes at (101 - 7) / 2 = 47
  struct Case {
    QPoint p;
    int hit;
  };
  const Case cases[] = {{{2, 2}, htTopLeft},       {{99, 2}, htTopRight}, {{2, 99}, htBottomLeft},
                        {{99, 99}, htBottomRight}, {{50, 3}, htTop},      {{50, 97}, htBottom},
                        {{3, 50}, htLeft},         {{97, 50}, htRight},   {{20, 3}, htCaption},
                        {{3, 80}, htCaption},      {{50, 50}, htClient},  {{200, 50}, 0}};
  for (const Case& c : cases) EXPECT_EQ(memo->HitTest(c.p), c.hit) << c.p.x() << "," << c.p.y();
  const QPoint start = memo->pos();
  widgettest::Press(memo, {20, 3});
  widgettest::Move(memo, {40, 13}, Qt::LeftButton);
  widgettest::Release(memo, {40, 13});
  // A caption drag by (20, 10) moves the window by the same amount.
  EXPECT_EQ(memo->pos(), start + QPoint(20, 10));
  // The pane's comment rectangle is the memo's geometry inset by 3 on every side.
  EXPECT_EQ(pane_.comment_rect, memo->geometry().adjusted(3, 3, -3, -3));
  widgettest::Press(memo, {99, 99});
  widgettest::Move(memo, {119, 109}, Qt::LeftButton);
  widgettest::Release(memo, {119, 109});
  // A bottom-right drag grows the size by the drag distance.
  EXPECT_EQ(memo->size(), QSize(121, 111));
  memo->Close();
  Release();
}

TEST_F(CommentsTest, TipRequestAndTheConnectorOfTheTipWindow) {
  TZQHintRequest request;
  request.text = "note";
  pane_.mouse_tracking = true;  // a column being dragged: no tip
  // The point (70, 25) lies in cell (1, 1), whose anchor is (127, 21).
  PrepareCommentHint(pane_, {70, 25}, request);
  EXPECT_TRUE(request.text.isEmpty());

  pane_.mouse_tracking = false;
  request = {};
  request.text = "note";
  PrepareCommentHint(pane_, {70, 25}, request);
  EXPECT_EQ(request.text, "note");
  EXPECT_EQ(request.hide_timeout, kCommentHideTimeout);
  EXPECT_TRUE(request.comment_window);
  EXPECT_EQ(pane_.anchor, QPoint(127, 21));
  // The tip is placed 14 right of the anchor's x and 11 above its y, in pane coordinates, mapped
  // to global.
  EXPECT_EQ(request.position, pane_.mapToGlobal(QPoint(141, 10)));

  TZQHintWindow tip;
  tip.ActivateHintData(QRect(request.position, QSize(80, 24)), request.text, &pane_);
  EXPECT_TRUE(pane_.shown);
  EXPECT_EQ(pane_.comment_rect, QRect(141, 10, 80, 24));
  // The dirty area spans from the anchor's x to two pixels past the tip's right and bottom edges,
  // 220 and 33.
  EXPECT_EQ(tip.DirtyRect(), QRect(QPoint(127, 10), QPoint(222, 35)));
  tip.hide();
  EXPECT_FALSE(pane_.shown);
  // Once hidden, the tip window is no longer tied to the pane.
  EXPECT_EQ(tip.View(), nullptr);

  pane_.body = false;  // title panes use the standard tip
  request = {};
  PrepareCommentHint(pane_, {70, 25}, request);
  EXPECT_FALSE(request.comment_window);
}

TEST_F(CommentsTest, PictureOfTheCommentEditor) {
  pane_.show();
  auto* memo = new TZQHintMemo(pane_, Commented(1, 3, "A comment on B4,\nopen for editing."));
  pane_.update();
  const QImage image = widgettest::Grab(&pane_);
  widgettest::SavePng(image, "comment_editor");
  EXPECT_EQ(image.pixelColor(memo->pos()), QColor(Qt::black));  // the handle's pen
  memo->Close();
  Release();
}

}  // namespace
