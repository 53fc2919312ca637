/*
 * Shows one printed page of a sheet inside a bordered scrolling window. TZQScroller owns the
 * scroll ranges and shifts its painter into content coordinates before Paint. TPrintMetafileCanvas
 * records a page into a QPicture at printer resolution. TZQPreview lays the page out in a fixed
 * order: ApplyScale sizes the content, paper and print area; AutoFit picks the fitting scale;
 * Reposition centres the content; RedrawPage records the page again. Paint replays that recording
 * scaled onto the paper. Sheet notifications call Relayout, RedrawPage or ResetPage.
 */
#include "zqpreview/preview.h"

#include <QBitmap>
#include <QPaintEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "uikit/guard.h"
#include "zqbase/ports.h"
#include "zqqt/edges.h"

using zqbase::Rect;
using zqbase::Size;
using zqbase::TColor;

namespace zqpreview {

namespace {

QRect ToQ(const Rect& r) { return zqqt::ToQRect(r); }

// The zoom cursors: a magnifying glass with a plus or a minus.
QCursor MakeZoomCursor(bool zoom_in) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, true);
  // Wide white strokes go down first and narrower black ones over them, so the glass keeps a white
  // halo on dark backgrounds.
  p.setPen(QPen(Qt::white, 4));
  p.drawEllipse(QRect(3, 3, 16, 16));
  p.drawLine(QPoint(17, 17), QPoint(27, 27));
  p.setPen(QPen(Qt::black, 2));
  p.drawEllipse(QRect(3, 3, 16, 16));
  p.setPen(QPen(Qt::black, 3));
  p.drawLine(QPoint(17, 17), QPoint(27, 27));
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(QPoint(7, 11), QPoint(15, 11));
  if (zoom_in) p.drawLine(QPoint(11, 7), QPoint(11, 15));
  p.end();
  // The hotspot is the centre of the circle: a 16-pixel square starting at (3, 3) has its middle
  // at (11, 11).
  return QCursor(pixmap, 11, 11);
}

}  // namespace

// ---- TZQScroller ----

TZQScroller::TZQScroller(QWidget* parent) : TControlOf(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);  // Paint covers everything
  // border_style_ already starts as bsSingle, so this call returns at once; the lines after it set
  // the frame directly.
  SetBorderStyle(bsSingle);
  border_style_ = bsSingle;
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setLineWidth(2);
}

void TZQScroller::SetBorderStyle(TBorderStyle style) {
  if (style == border_style_) return;
  border_style_ = style;
  if (style == bsSingle) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
  } else {
    setFrameStyle(QFrame::NoFrame);
  }
  UpdateScrollBars();
  viewport()->update();
}

void TZQScroller::SetBorderWidth(int32_t width) {
  width = std::max(width, 0);
  if (width == border_width_) return;
  // Read before the border changes, because GetContentSize subtracts the border: a range of 804
  // with border 10 is content 784, and with border 0 that becomes a range of 784.
  const Size content = GetContentSize();
  border_width_ = width;
  SetContentSize(content.cx, content.cy);
  viewport()->update();
}

void TZQScroller::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  viewport()->update();
}

Size TZQScroller::GetContentSize() const {
  // A range of 0 means no content and stays 0 instead of going negative.
  return {range_x_ > 0 ? range_x_ - 2 * border_width_ : range_x_,
          range_y_ > 0 ? range_y_ - 2 * border_width_ : range_y_};
}

void TZQScroller::SetContentSize(int32_t width, int32_t height) {
  const int32_t x = HorzPosition();
  const int32_t y = VertPosition();
  // Example: height 1115 with border 10 gives a range of 1135; a height of 0 or less gives 0.
  range_y_ = height > 0 ? height + 2 * border_width_ : 0;
  range_x_ = width > 0 ? width + 2 * border_width_ : 0;
  UpdateScrollBars();
  // Shrinking the range can clamp a scroll position; only then does the view need a repaint here.
  if (x != HorzPosition() || y != VertPosition()) viewport()->update();
}

int32_t TZQScroller::HorzPosition() const { return horizontalScrollBar()->value(); }
int32_t TZQScroller::VertPosition() const { return verticalScrollBar()->value(); }

void TZQScroller::SetScrollPositions(int32_t x, int32_t y) {
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
}

void TZQScroller::UpdateScrollBars() {
  const QSize view = viewport()->size();
  horizontalScrollBar()->setPageStep(std::max(view.width(), 1));
  verticalScrollBar()->setPageStep(std::max(view.height(), 1));
  // The scroll maximum is the range less the visible extent: a range of 804 in a 520-wide viewport
  // scrolls from 0 to 284, and a smaller range cannot scroll.
  horizontalScrollBar()->setRange(0, std::max(0, range_x_ - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, range_y_ - view.height()));
}

void TZQScroller::Paint(QPainter& painter) {
  // The rectangle is large enough to cover the viewport whatever translation paintEvent applied.
  painter.fillRect(QRect(QPoint(-32758, -32758), QPoint(32757, 32757)), zqqt::ToQColor(color_));
}

void TZQScroller::paintEvent(QPaintEvent* /*event*/) {
  uikit::Guarded([&] {
    QPainter painter(viewport());
    // Content coordinates start inside the border and move with scrolling.
    painter.translate(border_width_ - HorzPosition(), border_width_ - VertPosition());
    Paint(painter);
  });
}

void TZQScroller::wheelEvent(QWheelEvent* event) {
  // Handled here, not passed to the parent: 120 per notch, up scrolls up.
  verticalScrollBar()->setValue(VertPosition() - event->angleDelta().y());
  event->accept();
}

void TZQScroller::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // The base handler runs first so the ranges are computed against the new viewport size.
  UpdateScrollBars();
}

// The whole viewport repaints instead of shifting pixels, since Paint places everything from the
// current scroll positions.
void TZQScroller::scrollContentsBy(int /*dx*/, int /*dy*/) { viewport()->update(); }

// ---- TPrintMetafileCanvas ----

TPrintMetafileCanvas::TPrintMetafileCanvas(QPicture& picture, double sx, double sy)
    : RecordingPainter(picture),
      zqqt::QtCanvas(painter, zqengine::GetManager().PrinterPixelsPerInchY(), false) {
  // RecordingPainter is the first base, so its painter is already recording into the picture when
  // QtCanvas receives it.
  SetReplayScale(sx, sy);
}

TPrintMetafileCanvas::~TPrintMetafileCanvas() {
  // Ending the painter completes the picture; RedrawPage relies on this before it copies the
  // recording.
  if (painter.isActive()) painter.end();
}

// ---- TZQPreview ----

const QCursor& TZQPreview::ZoomInCursor() {
  // Built once, on first use, and shared by every preview.
  static const QCursor cursor = MakeZoomCursor(true);
  return cursor;
}
const QCursor& TZQPreview::ZoomOutCursor() {
  static const QCursor cursor = MakeZoomCursor(false);
  return cursor;
}

// 50/256 of an inch: at 96 dpi, 4800 / 256 = 18.75, truncated to 18.
int32_t TZQPreview::Rim() { return zqbase::CurrentPorts().screen->PixelsPerInch() * 50 / 256; }

Size TZQPreview::PageSize() {
  const Rect page = zqengine::GetManager().PageRect();
  return {page.Width(), page.Height()};
}

TZQPreview::TZQPreview(QWidget* parent) : TZQScroller(parent) {
  SetColor(zqbase::clAppWorkSpace);
  setFocusPolicy(Qt::StrongFocus);  // a tab stop
  // Content coordinates start 10 pixels inside the window on every side.
  SetBorderWidth(10);
  auto_scale_ = true;
  UpdateCursor();
}

TZQPreview::~TZQPreview() {
  // Set before Detach so that SetSheet, if reached during destruction, skips layout and drawing.
  destroying_ = true;
  Detach(true);
}

void TZQPreview::Detach(bool tell_sheet) {
  if (sheet_ != nullptr && tell_sheet) sheet_->RemoveUser(this);
  sheet_ = nullptr;
}

void TZQPreview::SetSheet(zqengine::TZQSheet* sheet) {
  // Setting the same sheet again changes nothing and fires no OnSheetChanged.
  if (sheet == sheet_) return;
  Detach(true);
  sheet_ = sheet;
  if (sheet_ != nullptr) {
    sheet_->AddUser(this);
    if (!destroying_) {
      Relayout();
      Relayout();
      RedrawPage();
      ResetPage();
    }
  } else {
    // Without a sheet the layout fields keep their old values; Paint shows only the workspace
    // because sheet_ is null.
    page_image_ = QPicture();
    viewport()->update();
  }
  if (OnSheetChanged) OnSheetChanged(this);
}

void TZQPreview::SheetDestroyed() {
  // The sheet is going and is walking its users: leave without telling it.
  Detach(false);
  page_image_ = QPicture();
  viewport()->update();
  if (OnSheetChanged) OnSheetChanged(this);
}

void TZQPreview::SetPageNo(int32_t value) {
  // Only the upper end is cut: 99 with three pages becomes 2, -1 stays -1 and RedrawPage records
  // nothing for it; with no pages any value becomes -1.
  const int32_t p = std::min(page_count_ - 1, value);
  if (p == page_no_) return;
  page_no_ = p;
  RedrawPage();
  viewport()->update();
  if (OnPageChanged) OnPageChanged(this);
}

void TZQPreview::SetScale(zqengine::TZQScale value) {
  // SetScale never compares with the old value, so it always reapplies the scale and recentres.
  auto_scale_ = false;
  ApplyScale(value);
  Reposition();
  UpdateCursor();
}

void TZQPreview::SetAutoScale(bool value) {
  if (value == auto_scale_) return;
  auto_scale_ = value;
  // Switching AutoScale off keeps the current scale; switching it on fits at once.
  if (auto_scale_) AutoFit();
  Reposition();
  UpdateCursor();
}

void TZQPreview::SetEditMargins(bool value) {
  if (value == edit_margins_) return;
  edit_margins_ = value;
  viewport()->update();
}

void TZQPreview::Click() {
  TZQScroller::Click();
  // Toggle: a fitted page goes to 100 %, a fixed scale goes back to fitting.
  if (auto_scale_) {
    SetScale(100);
  } else {
    SetAutoScale(true);
  }
}

void TZQPreview::resizeEvent(QResizeEvent* event) {
  TZQScroller::resizeEvent(event);
  uikit::Guarded([&] {
    // Fitting comes before Reposition, because centring uses the content size the new scale gives.
    if (auto_scale_) AutoFit();
    Reposition();
  });
}

void TZQPreview::Relayout() {
  if (sheet_ == nullptr) return;
  // The page count is read first, since a sheet change may add or remove pages.
  page_count_ = sheet_->PageCount();
  // ApplyScale runs even with an unchanged scale, because the page or print rectangle may have
  // moved; AutoFit may then replace the scale.
  ApplyScale(scale_);
  if (auto_scale_) AutoFit();
  Reposition();
  RedrawPage();
}

void TZQPreview::ResetPage() {
  page_no_ = 0;
  SetScrollPositions(0, 0);
  Relayout();
}

double TZQPreview::PageScaleX() const {
  const double screen = zqbase::CurrentPorts().screen->PixelsPerInch();
  // Example: 100 % on a 96 dpi screen with a 600 dpi printer gives 0.16; the max keeps a zero
  // resolution from dividing by nothing.
  return scale_ / 100.0 * screen / std::max(zqengine::GetManager().PrinterPixelsPerInchX(), 1);
}

double TZQPreview::PageScaleY() const {
  const double screen = zqbase::CurrentPorts().screen->PixelsPerInch();
  return scale_ / 100.0 * screen / std::max(zqengine::GetManager().PrinterPixelsPerInchY(), 1);
}

void TZQPreview::ApplyScale(zqengine::TZQScale s) {
  const bool rescaled = s != scale_;
  scale_ = s;
  // Fitting changes the scale too: the cursor tells what a click does.
  UpdateCursor();
  const int32_t m = Rim();
  const Size page = PageSize();
  const int32_t mm = m * s / 100;
  const int32_t w = page.cx * s / 100;
  const int32_t h = page.cy * s / 100;
  // Example: rim 18, page 748 x 1079 at 48 %: content (36+748)*48/100 = 376 by 535; mm = 8, w =
  // 359 and h = 517, all truncated by integer division.
  content_size_ = {(2 * m + page.cx) * s / 100, (2 * m + page.cy) * s / 100};
  paper_rect_ = {mm, mm, mm + w, mm + h};
  if (sheet_ != nullptr) {
    const Rect& r = sheet_->PrintRect();
    // The sheet's print rectangle is scaled like the page and moved by the scaled rim, so it lies
    // on the paper.
    print_area_rect_ =
        Rect{r.left * s / 100, r.top * s / 100, r.right * s / 100, r.bottom * s / 100}.Offset(mm,
                                                                                              mm);
    SetContentSize(content_size_.cx, content_size_.cy);
  } else {
    print_area_rect_ = paper_rect_;
    SetContentSize(0, 0);
  }
  // The page's lines were recorded at their width on screen.
  if (rescaled && sheet_ != nullptr) RedrawPage();
}

void TZQPreview::AutoFit() {
  const Size page = PageSize();
  // A page with no width or height has nothing to fit (and would divide by
  // nothing): the scale stays and Paint shows no paper.
  if (page.cx <= 0 || page.cy <= 0) return;
  const int32_t m = Rim();
  // Example: a 400 x 600 viewport with border 10 leaves 380 x 580; f = min(580/1115, 380/784) =
  // 0.4847, giving 48 %.
  const double w = viewport()->width() - 2 * BorderWidth();
  const double h = viewport()->height() - 2 * BorderWidth();
  const double f = std::min(h / (2 * m + page.cy), w / (2 * m + page.cx));
  // The percentage is truncated, then held between 25 and 500; a 60 x 60 window therefore fits at
  // 25 %.
  const double percent = std::clamp(std::trunc(f * 100), 25.0, 500.0);
  ApplyScale(static_cast<zqengine::TZQScale>(percent));
}

void TZQPreview::Reposition() {
  const int32_t dx = viewport()->width() - 2 * BorderWidth() - content_size_.cx;
  const int32_t dy = viewport()->height() - 2 * BorderWidth() - content_size_.cy;
  // Centring: (400-20-376)/2 = 2 and (600-20-535)/2 = 22; content wider than the window starts at
  // 0 and scrolls.
  const zqbase::Point p{dx > 0 ? dx / 2 : 0, dy > 0 ? dy / 2 : 0};
  if (p == page_position_) return;
  page_position_ = p;
  viewport()->update();
}

void TZQPreview::UpdateCursor() {
  // The plus glass shows below 100 %, the minus glass at 100 % and above.
  viewport()->setCursor(scale_ < 100 ? ZoomInCursor() : ZoomOutCursor());
}

void TZQPreview::RedrawPage() {
  QPicture picture;
  if (sheet_ != nullptr) {
    // The canvas lives only inside this block, so its destructor ends the recording before the
    // picture is copied.
    TPrintMetafileCanvas canvas(picture, PageScaleX(), PageScaleY());
    // The sheet counts pages from 1, the preview from 0.
    if (page_no_ >= 0) sheet_->PrintPage(page_no_ + 1, &canvas);
  }
  page_image_ = picture;
  viewport()->update();
}

void TZQPreview::Paint(QPainter& painter) {
  const Size page = PageSize();
  // Without a sheet, or with a page of no width or height, only the workspace is painted.
  if (sheet_ == nullptr || page.cx <= 0 || page.cy <= 0) {
    TZQScroller::Paint(painter);
    return;
  }
  // The white paper covers the whole content, rim included, with a one-pixel black outline.
  const QRect paper(page_position_.x, page_position_.y, content_size_.cx, content_size_.cy);
  painter.setPen(Qt::black);
  painter.setBrush(zqqt::ToQColor(zqbase::clWindow));
  painter.fillRect(paper, zqqt::ToQColor(zqbase::clWindow));
  painter.drawRect(paper.adjusted(0, 0, -1, -1));
  // The page, recorded in printer pixels, scaled onto the paper and cut to
  // it, as paper cuts a print: the lines just outside the print area (a
  // table's outline at the margin) are printed and shown.
  const double sx = PageScaleX();
  const double sy = PageScaleY();
  painter.save();
  // Clip to the print page's own rectangle, then move the picture's origin to its top-left and
  // scale printer pixels down to screen pixels.
  painter.setClipRect(ToQ(paper_rect_.Offset(page_position_.x, page_position_.y)));
  painter.translate(page_position_.x + paper_rect_.left, page_position_.y + paper_rect_.top);
  painter.scale(sx, sy);
  painter.drawPicture(0, 0, page_image_);
  painter.restore();
  // The workspace round the paper, and the 2-pixel shadow right and below.
  const QRegion outside =
      QRegion(QRect(QPoint(-32758, -32758), QPoint(32757, 32757))).subtracted(paper);
  painter.save();
  painter.setClipRegion(outside);
  TZQScroller::Paint(painter);
  // Under the outside clip only the strips 2 pixels right of and below the paper remain of this
  // fill.
  painter.fillRect(paper.translated(2, 2), Qt::black);
  painter.restore();
}

}  // namespace zqpreview
