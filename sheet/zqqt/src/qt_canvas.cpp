#include "zqqt/qt_canvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPolygon>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "zqqt/edges.h"

namespace zqqt {

using zqbase::Point;
using zqbase::Rect;

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Wide enough for every page and pane; the start of an exclusion when
// nothing is clipped yet.
const QRect kEverywhere(-1'000'000, -1'000'000, 2'000'000, 2'000'000);

uint32_t Le32(std::string_view data) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[static_cast<size_t>(i)]);
  return v;
}

}  // namespace

QImage DecodeGraphic(std::string_view graphic_class, std::string_view data) {
  std::string_view file;
  if (graphic_class == "TIcon") {
    file = data;
  } else if (graphic_class == "TBitmap" || graphic_class == "TJPEGImage" ||
             graphic_class == "TPngImage") {
    // A 32-bit byte count, then the file.
    if (data.size() < 4) return {};
    const uint32_t count = Le32(data);
    if (count > data.size() - 4) return {};
    file = data.substr(4, count);
  } else {
    return {};
  }
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(file.data()), static_cast<int>(file.size()));
  return image;
}

QtCanvas::QtCanvas(QPainter& painter, int32_t font_ppi, bool raster)
    : painter_(painter), raster_(raster) {
  if (font_ppi <= 0 && painter.device() != nullptr) font_ppi = painter.device()->logicalDpiY();
  font_ppi_ = font_ppi > 0 ? font_ppi : 96;
  painter_.setRenderHint(QPainter::Antialiasing, false);
  if (painter_.hasClipping()) clip_.kind = ClipKind::kUnknown;
  original_pen_ = painter_.pen();
}

QtCanvas::~QtCanvas() {
  if (painter_.isActive() && !(painter_.pen() == original_pen_)) painter_.setPen(original_pen_);
}

void QtCanvas::UsePen(const QPen& wanted) {
  if (!(painter_.pen() == wanted)) painter_.setPen(wanted);
}

bool QtCanvas::WholePixelShift(QPoint* shift) const {
  const QTransform t = painter_.combinedTransform();
  if (t.type() > QTransform::TxTranslate) return false;
  const double dx = t.dx();
  const double dy = t.dy();
  if (dx != std::floor(dx) || dy != std::floor(dy) || std::abs(dx) > 1e9 || std::abs(dy) > 1e9) {
    return false;
  }
  *shift = QPoint(static_cast<int>(dx), static_cast<int>(dy));
  return true;
}

QFont QtCanvas::ToQFont(const zqbase::FontDesc& font) const {
  QFont f(ToQString(font.name));
  const int32_t source_ppi = font.pixels_per_inch > 0 ? font.pixels_per_inch : 96;
  // A negative height is the character height; a positive one the cell
  // height, which is close enough for the size asked for here.
  const double pixels = std::abs(static_cast<double>(font.height)) * font_ppi_ / source_ppi;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  f.setBold((font.style & zqbase::fsBold) != 0);
  f.setItalic((font.style & zqbase::fsItalic) != 0);
  f.setUnderline((font.style & zqbase::fsUnderline) != 0);
  f.setStrikeOut((font.style & zqbase::fsStrikeOut) != 0);
  return f;
}

void QtCanvas::ApplyFont() {
  // Building a QFont resolves it against the font database: do it once per
  // font description, not once per text.
  if (!font_cached_ || !(cached_desc_ == font)) {
    cached_font_ = ToQFont(font);
    cached_desc_ = font;
    cached_metrics_ = QFontMetrics(cached_font_, painter_.device());
    font_cached_ = true;
  }
  // Setting the painter's font makes it look the font up again on the next
  // text; most cells share one font.
  if (!(painter_.font() == cached_font_)) painter_.setFont(cached_font_);
}

void QtCanvas::FillRect(const Rect& rect) {
  if (rect.IsEmpty() || brush.style == zqbase::BrushStyle::kClear) return;
  const QColor color = ToQColor(brush.color);
  if (brush.style == zqbase::BrushStyle::kPattern) {
    painter_.save();
    painter_.setBrushOrigin(brush.origin.x, brush.origin.y);
    painter_.fillRect(ToQRect(rect), HatchBrush(color));
    painter_.restore();
    return;
  }
  painter_.fillRect(ToQRect(rect), color);
}

void QtCanvas::FrameRect(const Rect& r) {
  if (r.IsEmpty()) return;
  const QColor c = ToQColor(brush.color);
  FillBand(QRect(r.left, r.top, r.Width(), 1), c);
  FillBand(QRect(r.left, r.bottom - 1, r.Width(), 1), c);
  FillBand(QRect(r.left, r.top, 1, r.Height()), c);
  FillBand(QRect(r.right - 1, r.top, 1, r.Height()), c);
}

void QtCanvas::FillBand(const QRect& band, const QColor& color) {
  if (replay_sx_ <= 0 || replay_sy_ <= 0) {
    painter_.fillRect(band, color);
    return;
  }
  // The same band as a stroke along its middle, as thick as the band will
  // be when replayed; a cosmetic pen keeps that width in device pixels.
  const bool along_x = band.width() >= band.height();
  const double thickness = along_x ? band.height() * replay_sy_ : band.width() * replay_sx_;
  QPen stroke(color, std::max(1.0, std::round(thickness)), Qt::SolidLine, Qt::FlatCap);
  stroke.setCosmetic(true);
  painter_.save();
  painter_.setPen(stroke);
  if (along_x) {
    const double y = band.top() + band.height() / 2.0;
    painter_.drawLine(QPointF(band.left(), y), QPointF(band.left() + band.width(), y));
  } else {
    const double x = band.left() + band.width() / 2.0;
    painter_.drawLine(QPointF(x, band.top()), QPointF(x, band.top() + band.height()));
  }
  painter_.restore();
}

void QtCanvas::Rectangle(const Rect& r) {
  if (r.IsEmpty()) return;
  FillRect(r);
  if (pen.style == zqbase::PenStyle::kClear) return;
  const zqbase::Brush keep = brush;
  brush = zqbase::Brush{pen.color, zqbase::BrushStyle::kSolid, {}};
  FrameRect(r);
  brush = keep;
}

void QtCanvas::MoveTo(Point p) { position_ = p; }

void QtCanvas::LineTo(Point p) {
  Segment(position_, p);
  position_ = p;
}

void QtCanvas::Segment(Point a, Point b) {
  if (pen.style == zqbase::PenStyle::kClear || a == b) return;
  const int w = std::max(1, pen.width);
  const QColor color = ToQColor(pen.color);
  if (pen.style == zqbase::PenStyle::kSolid && (a.x == b.x || a.y == b.y)) {
    // Straight lines as rectangles: exact pixels, the end point left out,
    // a thick pen centred on the line.
    const int across = -(w - 1) / 2;
    if (a.y == b.y) {
      const int left = b.x > a.x ? a.x : b.x + 1;
      FillBand(QRect(left, a.y + across, std::abs(b.x - a.x), w), color);
    } else {
      const int top = b.y > a.y ? a.y : b.y + 1;
      FillBand(QRect(a.x + across, top, w, std::abs(b.y - a.y)), color);
    }
    return;
  }
  // A slanted line: stop one step before the end along the longer axis.
  const int dx = b.x - a.x;
  const int dy = b.y - a.y;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  const QPointF end(b.x - static_cast<double>(dx) / steps, b.y - static_cast<double>(dy) / steps);
  UsePen(QPen(color, w == 1 ? 0 : w,
              pen.style == zqbase::PenStyle::kDot ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap));
  painter_.drawLine(QPointF(a.x, a.y), end);
}

void QtCanvas::PolyPolyline(const std::vector<std::vector<Point>>& lines) {
  for (const auto& line : lines) {
    for (size_t i = 1; i < line.size(); ++i) Segment(line[i - 1], line[i]);
  }
}

void QtCanvas::Polygon(const std::vector<Point>& points) {
  if (points.size() < 3) return;
  QPolygon polygon;
  for (Point p : points) polygon << QPoint(p.x, p.y);
  painter_.save();
  if (pen.style == zqbase::PenStyle::kClear) {
    painter_.setPen(Qt::NoPen);
  } else {
    painter_.setPen(QPen(ToQColor(pen.color), pen.width <= 1 ? 0 : pen.width));
  }
  if (brush.style == zqbase::BrushStyle::kClear) {
    painter_.setBrush(Qt::NoBrush);
  } else {
    painter_.setBrush(ToQColor(brush.color));
  }
  painter_.drawPolygon(polygon);
  painter_.restore();
}

int32_t QtCanvas::DrawText(std::string_view text, Rect& rect, uint32_t flags) {
  ApplyFont();
  // Cells measure their text and then draw it: convert and measure once.
  if (!(last_text_ == text) || !(last_text_font_ == font)) {
    last_text_.assign(text);
    last_text_font_ = font;
    last_qtext_ = ToQString(text);
    last_advance_ = -1;
    last_layout_.reset();
  }
  QString qtext = last_qtext_;
  int qflags = 0;
  if (flags & zqbase::kTextCenter) {
    qflags |= Qt::AlignHCenter;
  } else if (flags & zqbase::kTextRight) {
    qflags |= Qt::AlignRight;
  } else {
    qflags |= Qt::AlignLeft;
  }
  if (flags & zqbase::kTextVCenter) {
    qflags |= Qt::AlignVCenter;
  } else if (flags & zqbase::kTextBottom) {
    qflags |= Qt::AlignBottom;
  } else {
    qflags |= Qt::AlignTop;
  }
  if (flags & zqbase::kTextSingleLine) qflags |= Qt::TextSingleLine;
  if (flags & zqbase::kTextWordBreak) qflags |= Qt::TextWordWrap;
  if (flags & zqbase::kTextExpandTabs) qflags |= Qt::TextExpandTabs;
  if (flags & zqbase::kTextNoClip) qflags |= Qt::TextDontClip;
  const QFontMetrics& metrics = cached_metrics_;
  // Most cells hold one short line: place it by the font's metrics instead
  // of laying it out as a paragraph (several times faster).
  const bool plain = !qtext.contains(QLatin1Char('\n')) && !qtext.contains(QLatin1Char('\r')) &&
                     !qtext.contains(QLatin1Char('\t'));
  if (plain) {
    // The width is measured by shaping the text once, in a layout that is
    // kept for drawing it (cells measure their text, then draw it), instead
    // of measuring and drawing apart.
    auto advance = [&] {
      if (last_advance_ >= 0) return last_advance_;
      last_layout_.emplace(qtext, cached_font_, painter_.device());
      QTextOption option;
      option.setWrapMode(QTextOption::NoWrap);
      option.setTextDirection(painter_.layoutDirection());
      last_layout_->setTextOption(option);
      // Kept shaped for the drawing that follows.
      last_layout_->setCacheEnabled(true);
      last_layout_->beginLayout();
      QTextLine line = last_layout_->createLine();
      last_layout_->endLayout();
      last_advance_ = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
      return last_advance_;
    };
    const bool one_line = !(flags & zqbase::kTextWordBreak) || advance() <= rect.Width();
    const bool elide = (flags & zqbase::kTextEndEllipsis) && advance() > rect.Width();
    if (one_line && !elide) {
      const int height = metrics.height();
      if (flags & zqbase::kTextCalcRect) {
        if (!(flags & zqbase::kTextWordBreak)) rect.right = rect.left + advance();
        rect.bottom = rect.top + height;
        return height;
      }
      int x = rect.left;
      if (qflags & Qt::AlignHCenter) x = rect.left + (rect.Width() - advance()) / 2;
      if (qflags & Qt::AlignRight) x = rect.right - advance();
      int y = rect.top;
      if (qflags & Qt::AlignVCenter) y = rect.top + (rect.Height() - height) / 2;
      if (qflags & Qt::AlignBottom) y = rect.bottom - height;
      const bool clip = !(flags & zqbase::kTextNoClip);
      if (clip || !transparent_text) Save();
      if (clip) IntersectClip(rect);
      if (!transparent_text) {
        painter_.fillRect(QRect(x, y, advance(), height), ToQColor(brush.color));
      }
      UsePen(QPen(ToQColor(font.color)));
      const QTextLine line = last_layout_ ? last_layout_->lineAt(0) : QTextLine();
      if (line.isValid()) {
        // Its baseline where drawText puts it: at the font's rounded ascent.
        last_layout_->draw(&painter_, QPointF(x, y + metrics.ascent() - line.ascent()));
      } else {
        painter_.drawText(QPoint(x, y + metrics.ascent()), qtext);
      }
      if (clip || !transparent_text) Restore();
      return height;
    }
  }
  if ((flags & zqbase::kTextEndEllipsis) && !(flags & zqbase::kTextWordBreak)) {
    QStringList lines = qtext.split(QLatin1Char('\n'));
    for (QString& line : lines) line = metrics.elidedText(line, Qt::ElideRight, rect.Width());
    qtext = lines.join(QLatin1Char('\n'));
  }
  const QRect box = ToQRect(rect);
  if (flags & zqbase::kTextCalcRect) {
    const QRect need =
        metrics.boundingRect(QRect(box.left(), box.top(), std::max(box.width(), 1), 1'000'000),
                             qflags & ~Qt::AlignVertical_Mask, qtext);
    if (!(flags & zqbase::kTextWordBreak)) rect.right = rect.left + need.width();
    rect.bottom = rect.top + need.height();
    return need.height();
  }
  if (!transparent_text) {
    const QRect need = metrics.boundingRect(box, qflags, qtext);
    painter_.fillRect(need.intersected(box), ToQColor(brush.color));
  }
  UsePen(QPen(ToQColor(font.color)));
  QRect drawn;
  painter_.drawText(box, qflags, qtext, &drawn);
  return drawn.height();
}

zqbase::Size QtCanvas::TextExtent(std::string_view text) {
  ApplyFont();
  return {cached_metrics_.horizontalAdvance(ToQString(text)), cached_metrics_.height()};
}

void QtCanvas::DrawEdge(const Rect& rect, uint32_t edge, uint32_t flags) {
  zqqt::DrawEdge(painter_, ToQRect(rect), edge, flags);
}

void QtCanvas::DrawFocusRect(const Rect& rect) {
  if (raster_) zqqt::DrawFocusRect(painter_, ToQRect(rect));
}

void QtCanvas::InvertRect(const Rect& rect) {
  if (raster_ && !rect.IsEmpty()) zqqt::InvertRect(painter_, ToQRect(rect));
}

void QtCanvas::HatchInvertRect(const Rect& rect, Point origin) {
  if (!raster_ || rect.IsEmpty()) return;
  painter_.save();
  painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter_.setBrushOrigin(origin.x, origin.y);
  painter_.fillRect(ToQRect(rect), HatchBrush(Qt::white));
  painter_.restore();
}

void QtCanvas::DrawCheckBox(const Rect& r, bool checked) {
  if (r.IsEmpty()) return;
  painter_.fillRect(ToQRect(r), ToQColor(zqbase::clWindow));
  const QColor frame = ToQColor(zqbase::clBtnShadow);
  painter_.fillRect(QRect(r.left, r.top, r.Width(), 1), frame);
  painter_.fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), frame);
  painter_.fillRect(QRect(r.left, r.top, 1, r.Height()), frame);
  painter_.fillRect(QRect(r.right - 1, r.top, 1, r.Height()), frame);
  if (!checked) return;
  // The tick: down from the left third, then up to the right.
  const double w = r.Width(), h = r.Height();
  QPolygonF tick;
  tick << QPointF(r.left + w * 0.25, r.top + h * 0.5) << QPointF(r.left + w * 0.42, r.top + h * 0.7)
       << QPointF(r.left + w * 0.76, r.top + h * 0.3);
  painter_.save();
  painter_.setPen(QPen(ToQColor(zqbase::clWindowText), std::max(1.0, w / 7), Qt::SolidLine,
                       Qt::FlatCap, Qt::MiterJoin));
  painter_.drawPolyline(tick);
  painter_.restore();
}

void QtCanvas::StretchDraw(const Rect& rect, std::string_view graphic_class,
                           std::string_view data) {
  if (rect.IsEmpty()) return;
  const QImage image = DecodeGraphic(graphic_class, data);
  if (image.isNull()) return;
  painter_.drawImage(ToQRect(rect), image);
}

void QtCanvas::Save() {
  QPoint shift;
  const bool by_hand = clip_.kind != ClipKind::kUnknown && WholePixelShift(&shift);
  saved_.push_back({brush, pen, font, transparent_text, !by_hand, clip_,
                    by_hand ? painter_.worldTransform() : QTransform()});
  if (!by_hand) painter_.save();
}

void QtCanvas::Restore() {
  if (saved_.empty()) return;
  SavedState& s = saved_.back();
  if (s.painter_saved) {
    painter_.restore();
  } else {
    // The text pen and font set meanwhile need no putting back: text
    // drawing sets both before it draws.
    if (painter_.worldTransform() != s.world) painter_.setWorldTransform(s.world);
    QPoint shift;
    if (s.clip.kind == ClipKind::kNone) {
      if (painter_.hasClipping()) painter_.setClipping(false);
    } else if (clip_.kind != ClipKind::kRect || clip_.device != s.clip.device ||
               !painter_.hasClipping()) {
      WholePixelShift(&shift);
      painter_.setClipRect(s.clip.device.translated(-shift), Qt::ReplaceClip);
    }
  }
  clip_ = s.clip;
  brush = s.brush;
  pen = s.pen;
  font = s.font;
  transparent_text = s.transparent_text;
  saved_.pop_back();
}

void QtCanvas::IntersectClip(const Rect& rect) {
  const QRect logical = ToQRect(rect);
  QPoint shift;
  if (clip_.kind != ClipKind::kUnknown && logical.isValid() && WholePixelShift(&shift)) {
    QRect device = logical.translated(shift);
    if (clip_.kind == ClipKind::kRect) device = device.intersected(clip_.device);
    if (device.isValid()) {
      painter_.setClipRect(device.translated(-shift), Qt::ReplaceClip);
      clip_ = {ClipKind::kRect, device};
      return;
    }
  }
  painter_.setClipRect(logical, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  clip_.kind = ClipKind::kUnknown;
}

void QtCanvas::ExcludeClip(const Rect& rect) {
  if (rect.IsEmpty()) return;
  // Intersecting with "everywhere but rect" lets the paint engine combine
  // it with the clip it holds, without reading that clip back.
  painter_.setClipRegion(QRegion(kEverywhere).subtracted(QRegion(ToQRect(rect))),
                         painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  clip_.kind = ClipKind::kUnknown;
}

void QtCanvas::ResetClip() {
  painter_.setClipping(false);
  clip_.kind = ClipKind::kNone;
}

void QtCanvas::OffsetOrigin(int32_t dx, int32_t dy) { painter_.translate(dx, dy); }

}  // namespace zqqt
