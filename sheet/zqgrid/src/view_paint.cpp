// A grid pane's painting: background, cells, selection, comment link and
// the size line of a line being dragged.
#include <QPainter>
#include <algorithm>

#include "pane_helpers.h"
#include "zqengine/helpers.h"
#include "zqengine/painter.h"
#include "zqengine/sector.h"
#include "zqgrid/grid.h"
#include "zqqt/edges.h"
#include "zqqt/qt_canvas.h"

using zqbase::Rect;
using zqengine::AreasForBlock;
using zqengine::DrawArrow;
using zqengine::FrameOfProc;
using zqengine::frDeepUp;
using zqengine::PaintRequest;
using zqengine::PaintSector;
using zqengine::sClient;
using zqengine::sCols;
using zqengine::SectorFrameOf;
using zqengine::sRows;
using zqengine::TZQAxis;
using zqengine::TZQPicture;
using zqengine::TZQSheet;
using zqgridport::oDrawFocus;
using zqgridport::oHorzLines;
using zqgridport::oPageBreak;
using zqgridport::oPermEdit;
using zqgridport::oTitle3D;
using zqgridport::oVertLines;

namespace zqgrid {

using pane::Clamp32;

// ---- Painting ----

QRegion TZQView::SelectionRegion(const Rect& cells, zqbase::Point current) const {
  // Builds the pixel region to invert for the selection. In panes other than the edit view, the
  // region is the whole clipped selection. In the edit view, it is a sunken frame plus the inside.
  // The current cell is toggled out when focus drawing or permanent editing is on.
  if (cells.IsEmpty()) return {};
  const QSize client = ClientSize();
  // Edges are held to 10 pixels outside the client area. Huge selections then stay in QRegion's
  // range, and the 3-pixel outer frame still lies off-screen.
  auto clamp = [&](QRect r) {
    return QRect(QPoint(std::clamp(r.left(), -10, client.width() + 10),
                        std::clamp(r.top(), -10, client.height() + 10)),
                 QPoint(std::clamp(r.right(), -10, client.width() + 10),
                        std::clamp(r.bottom(), -10, client.height() + 10)));
  };
  QRect pixels;
  Rect clipped = cells;
  if (!ClipToSection(clipped)) return {};
  if (grid_->EditView() != this) {
    CellsToPixels(clipped, pixels, 0);
    return QRegion(clamp(pixels));
  }
  CellsToPixels(clipped, pixels, 1);
  if (pixels.isEmpty()) return {};
  const QRect r = clamp(pixels);
  // The sunken look: a 3-pixel frame outside, a 1-pixel gap, the inside.
  QRegion region = QRegion(r).xored(QRegion(r.adjusted(-3, -3, 3, 3)));
  if (const QRect inner = r.adjusted(1, 1, -1, -1); !inner.isEmpty())
    region = region.xored(QRegion(inner));
  // Xoring toggles the current cell's pixels, so inside the inverted area that cell stays
  // uninverted.
  if (grid_->HasOption(oDrawFocus) || grid_->HasOption(oPermEdit)) {
    if (clipped.Contains(current)) {
      QRect cur;
      CellsToPixels(ExpandMerged({current.x, current.y, current.x + 1, current.y + 1}), cur, 2);
      if (!cur.isEmpty()) region = region.xored(QRegion(clamp(cur)));
    }
  }
  return region;
}

// Fills the clip with the section's base colour, or the window colour when there is no base style.
// In the body pane it then tiles the sheet's background picture. The decoded image is cached and
// decoded again only when the picture's class or data changes.
void TZQView::PaintBackground(QPainter& painter, const QRect& clip) {
  const QColor colour = zqqt::ToQColor(section_ != nullptr && section_->BaseStyle() != nullptr
                                           ? section_->BaseStyle()->Color()
                                           : zqbase::clWindow);
  painter.fillRect(clip, colour);
  TZQSheet* sheet = grid_->Sheet();
  if (kind_ != sClient || section_ == nullptr || sheet == nullptr || sheet->Background().IsEmpty())
    return;
  const TZQPicture& picture = sheet->Background();
  if (background_class_ != picture.GraphicClass() || background_data_ != picture.Data()) {
    background_class_ = picture.GraphicClass();
    background_data_ = picture.Data();
    background_ = zqqt::DecodeGraphic(background_class_, background_data_);
  }
  if (background_.isNull()) return;
  // Tiles at whole multiples of the picture's size in content coordinates,
  // so they move with the cells when the pane scrolls.
  const int64_t w = background_.width();
  const int64_t h = background_.height();
  // Example: 100-pixel tiles, offset 250 and clip columns 0..199 give i from 2 to (200+250+99)/100
  // - 1 = 4. That places tiles at -50, 50 and 150, covering the clip.
  for (int64_t i = (clip.left() + int64_t{offset_.x}) / w;
       i <= (clip.right() + 1 + int64_t{offset_.x} + w - 1) / w - 1; ++i) {
    for (int64_t j = (clip.top() + int64_t{offset_.y}) / h;
         j <= (clip.bottom() + 1 + int64_t{offset_.y} + h - 1) / h - 1; ++j) {
      painter.drawImage(QPoint(Clamp32(w * i - offset_.x), Clamp32(h * j - offset_.y)),
                        background_);
    }
  }
}

void TZQView::PaintCommentLink(zqbase::Canvas& canvas) {
  const QPoint anchor = grid_->CommentAnchor();
  const QRect rect = grid_->CommentRect();
  // From the comment window's corner nearest to the cell.
  const int32_t x = rect.right() + 1 < anchor.x() ? rect.right() + 1 : rect.left();
  const int32_t y = rect.bottom() + 1 < anchor.y() ? rect.bottom() + 1 : rect.top();
  canvas.pen = zqbase::Pen{zqbase::clBlack, 1, zqbase::PenStyle::kSolid};
  canvas.brush = zqbase::Brush{zqbase::clBlack, zqbase::BrushStyle::kSolid, {}};
  DrawArrow(canvas, {x, y}, {anchor.x(), anchor.y()});
  // The window's shadow, below and to the right of it.
  canvas.FillRect(
      {rect.left() + 1 + 2, rect.top() + 2, rect.right() + 1 + 2, rect.bottom() + 1 + 2});
}

// Fills a PaintRequest for the engine's PaintSector. It covers the visible cell block, its pixel
// origin, scale, grid lines, sizes and the frame of each cell. The background is drawn through the
// request's hook. The painter then adds page breaks, the inverted selection, the comment link and
// the size line, in that order. Later layers lie over earlier ones.
void TZQView::PaintTo(QPainter& painter, const QRect& clip) {
  zqqt::QtCanvas canvas(painter);
  const TZQSheet* sheet = grid_->Sheet();
  PaintRequest r;
  r.canvas = &canvas;
  // QRect's right and bottom are inclusive; the request takes exclusive ones.
  r.clip_rect = {clip.left(), clip.top(), clip.right() + 1, clip.bottom() + 1};
  r.show_style_marks = grid_->DesignMode();
  r.show_hidden = false;
  // Through the canvas: the painter gets the canvas's clip, which keeps the
  // coloured cells out.
  r.hook = [this, &canvas, clip](PaintRequest&) { PaintBackground(canvas.Painter(), clip); };
  Rect cells;
  QRect pixels;
  // With no cells in the clip, only the background is painted.
  if (section_ == nullptr || sheet == nullptr || !ClipToCells(clip, cells) ||
      !CellsToPixels(cells, pixels, 0)) {
    r.hook(r);
    return;
  }
  r.first_col = cells.left;
  r.first_row = cells.top;
  r.last_col = cells.right;
  r.last_row = cells.bottom;
  r.x0 = pixels.left();
  r.y0 = pixels.top();
  r.x1 = pixels.right() + 1;
  r.y1 = pixels.bottom() + 1;
  r.scale = r.scale2 = grid_->Scale();
  // Grid lines are drawn only at kMinScale or larger.
  r.vert_lines = grid_->Scale() >= kMinScale && grid_->HasOption(oVertLines);
  r.horz_lines = grid_->Scale() >= kMinScale && grid_->HasOption(oHorzLines);
  r.col_sizes = &ColSizes();
  r.row_sizes = &RowSizes();
  r.show_comment_marks = kind_ == sClient && grid_->ShowHint();
  r.areas = AreasForBlock(*section_, cells, ColSizes(), RowSizes(), r.x0, r.y0);
  FrameOfProc own = SectorFrameOf(*section_);
  if ((kind_ == sCols || kind_ == sRows) && grid_->EditView() != this &&
      grid_->HasOption(oTitle3D)) {
    // The titles of the selected lines stand out.
    Rect sel = grid_->Body()->SelRect();
    // INT32_MAX reaches every line across the title band, so a whole column or row title is
    // covered.
    Rect high = kind_ == sCols ? Rect{sel.left, 0, sel.right, INT32_MAX}
                               : Rect{0, sel.top, INT32_MAX, sel.bottom};
    high = ExpandMerged(high);
    const bool cols = kind_ == sCols;
    r.frame_of = [own, high, cols](int32_t x, int32_t y) -> uint8_t {
      const bool in =
          cols ? (x >= high.left && x < high.right) : (y >= high.top && y < high.bottom);
      return in ? static_cast<uint8_t>(frDeepUp) : own(x, y);
    };
  } else {
    r.frame_of = own;
  }
  PaintSector(*section_, r);
  // Each break but the last is drawn as a blue hairline one pixel before its edge. The last break
  // is drawn as a 3-pixel line along the bottom and right of the printed area. Nothing is drawn
  // unless both break lists are non-empty.
  if (kind_ == sClient && grid_->HasOption(oPageBreak)) {
    std::vector<int32_t> col_breaks, row_breaks;
    sheet->PageBreaks(col_breaks, row_breaks);
    if (!col_breaks.empty() && !row_breaks.empty()) {
      painter.save();
      painter.setPen(QPen(QColor(0, 0, 255), 0));
      const int32_t last_x = Clamp32(ColSizes().Sum(col_breaks.back()) - offset_.x);
      const int32_t last_y = Clamp32(RowSizes().Sum(row_breaks.back()) - offset_.y);
      for (size_t i = 0; i + 1 < col_breaks.size(); ++i) {
        const int32_t x = Clamp32(ColSizes().Sum(col_breaks[i]) - offset_.x) - 1;
        painter.drawLine(x, r.y0, x, r.y1 - 1);
      }
      for (size_t i = 0; i + 1 < row_breaks.size(); ++i) {
        const int32_t y = Clamp32(RowSizes().Sum(row_breaks[i]) - offset_.y) - 1;
        painter.drawLine(r.x0, y, r.x1 - 1, y);
      }
      painter.setPen(QPen(QColor(0, 0, 255), 3));
      painter.drawPolyline(
          QPolygon({QPoint(0, last_y - 1), QPoint(last_x - 1, last_y - 1), QPoint(last_x - 1, 0)}));
      painter.restore();
    }
  }
  // The selection is shown inverted, as the classic grid did by XOR.
  const QRegion sel = SelectionRegion(sel_rect_, current_);
  if (!sel.isEmpty()) {
    painter.save();
    painter.setClipRegion(sel.intersected(QRegion(clip)));
    // XOR with white inverts every colour channel inside the selection's clip.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(clip, Qt::white);
    painter.restore();
  }
  if (grid_->CommentView() == this) PaintCommentLink(canvas);
  // The size line is drawn only in the body, while a resize drag is pressed or moving.
  if (kind_ == sClient && grid_->CurrentTracker() == TZQGrid::Tracker::kResize &&
      grid_->SizeBody() &&
      (grid_->MouseMode() == TZQMouseStage::kPress || grid_->MouseMode() == TZQMouseStage::kMove)) {
    PaintSizeLine(painter);
  }
}

void TZQView::paintEvent(QPaintEvent* event) {
  const QRect clip = event->rect();
  // Into an image first: the inversion needs raster pixels, and the pane
  // never shows a half-painted state.
  QImage image(clip.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.translate(-clip.topLeft());
    PaintTo(painter, clip);
  }
  QPainter screen(viewport());
  screen.drawImage(clip.topLeft(), image);
}

void TZQView::PaintSizeLine(QPainter& painter) {
  // A dotted frame around the pane whose edge along the axis marks the
  // dragged line's end (and, at the press, its start).
  const TZQAxis axis = grid_->SizeAxis();
  const int64_t off = axis == sCols ? offset_.x : offset_.y;
  // Example: line start 500, offset 100 and shown size 40 give the start mark at 399 and the end
  // mark at 440.
  const int64_t start = grid_->SizeStart() - off - 1;
  const int64_t end = grid_->SizeStart() + grid_->SizeShown() - off;
  const QSize client = ClientSize();
  painter.save();
  QPen pen(Qt::white, 1, Qt::DotLine);
  painter.setPen(pen);
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  auto line = [&](int64_t at) {
    const int v = Clamp32(at);
    if (axis == sCols) {
      painter.drawLine(v, -1, v, client.height());
    } else {
      painter.drawLine(-1, v, client.width(), v);
    }
  };
  // The start edge is drawn only at the press. While moving, only the end edge is drawn.
  if (grid_->MouseMode() == TZQMouseStage::kPress) line(start);
  line(end);
  painter.restore();
}

}  // namespace zqgrid
