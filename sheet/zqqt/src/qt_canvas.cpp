#include "zqqt/qt_canvas.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygon>
#include <QRawFont>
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

// Added to a text's glyph boxes on the right, above and below: a glyph
// placed at a fraction of a pixel to the right is drawn from a bitmap up to
// a pixel wider than its box, never further left.
constexpr int kInkMargin = 1;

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
  // On a raster engine what is drawn lands at once, so a clip left off for
  // something drawn inside it changes no pixel.
  const QPaintEngine* engine = painter_.paintEngine();
  lazy_clip_ = raster_ && engine != nullptr && engine->type() == QPaintEngine::Raster &&
               painter_.device() != nullptr && painter_.device()->devType() == QInternal::Image &&
               !painter_.viewTransformEnabled();
  if (painter_.hasClipping()) {
    clip_.known = false;
    painter_clip_ = kPainterOther;
  }
  NewClipId();
  original_pen_ = painter_.pen();
}

QtCanvas::~QtCanvas() {
  if (!painter_.isActive()) return;
  ClipFor(nullptr);
  if (!(painter_.pen() == original_pen_)) painter_.setPen(original_pen_);
}

QPainter& QtCanvas::Painter() {
  ClipFor(nullptr);
  // What the caller does to the painter's clip and transform is not known
  // here.
  if (lazy_clip_ && clip_.known) painter_clip_ = kPainterOther;
  shift_cached_ = false;
  painter_has_font_ = false;
  return painter_;
}

bool QtCanvas::Holds(const QRect& device) const {
  if (device.isEmpty()) return true;
  if (clip_.limited && !clip_.rect.contains(device)) return false;
  for (size_t i = clip_.first_excluded; i < excluded_.size(); ++i) {
    if (excluded_[i].intersects(device)) return false;
  }
  return true;
}

bool QtCanvas::Inside(const QRect& logical) const {
  QPoint shift;
  return WholePixelShift(&shift) && Holds(logical.translated(shift));
}

void QtCanvas::ClipFor(const QRect* logical) {
  if (!lazy_clip_ || !clip_.known || painter_clip_ == clip_.id) return;
  if (Open() || (logical != nullptr && Inside(*logical))) {
    DropPainterClip();
    return;
  }
  ApplyClip();
}

void QtCanvas::DropPainterClip() {
  if (painter_clip_ == kPainterNoClip) return;
  painter_.setClipping(false);
  painter_clip_ = kPainterNoClip;
}

void QtCanvas::ApplyClip() {
  // Set in device pixels: by the shift when it is whole pixels, else with
  // the world transform put aside meanwhile.
  QPoint shift;
  const bool whole = WholePixelShift(&shift);
  const QTransform world = painter_.worldTransform();
  if (!whole) {
    shift = QPoint();
    painter_.setWorldTransform(QTransform());
  }
  if (clip_.first_excluded == excluded_.size()) {
    painter_.setClipRect(clip_.rect.translated(-shift), Qt::ReplaceClip);
  } else {
    const QRect base = clip_.limited ? clip_.rect : kEverywhere;
    QRegion region(base);
    for (size_t i = clip_.first_excluded; i < excluded_.size(); ++i) {
      if (excluded_[i].intersects(base)) region -= QRegion(excluded_[i]);
    }
    // A rectangle first: a region replacing a clip switched off would be
    // kept switched off by the raster engine.
    painter_.setClipRect(base.translated(-shift), Qt::ReplaceClip);
    painter_.setClipRegion(region.translated(-shift), Qt::IntersectClip);
  }
  if (!whole) painter_.setWorldTransform(world);
  painter_clip_ = clip_.id;
}

template <class Fill>
void QtCanvas::FillInside(const QRect& rect, const Fill& fill) {
  QPoint shift;
  if (!lazy_clip_ || !clip_.known || painter_clip_ == clip_.id || !WholePixelShift(&shift)) {
    ClipFor(nullptr);
    fill(rect);
    return;
  }
  const QRect device = rect.translated(shift);
  if (Open() || Holds(device)) {
    ClipFor(&rect);
    fill(rect);
    return;
  }
  // A solid or pattern fill covers each pixel alike however it is cut up.
  QRegion inside(clip_.limited ? device.intersected(clip_.rect) : device);
  for (size_t i = clip_.first_excluded; i < excluded_.size() && !inside.isEmpty(); ++i) {
    if (excluded_[i].intersects(device)) inside -= QRegion(excluded_[i]);
  }
  if (inside.isEmpty()) return;
  DropPainterClip();
  for (const QRect& part : inside) fill(part.translated(-shift));
}

std::optional<QRect> QtCanvas::PlainInkBounds(const QString& text, int x, int baseline) {
  if (cached_font_.underline() || cached_font_.strikeOut() || cached_font_.overline() ||
      painter_.layoutDirection() != Qt::LeftToRight) {
    return std::nullopt;
  }
  // Each glyph within its box around its pen position; the pen positions
  // run from x to x plus the text's advance. Printable ASCII is shaped
  // glyph for glyph, moved only along the line.
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
  bool any = false;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u > 0x7E) return std::nullopt;
    if (u == 0x20) continue;
    const size_t index = u - 0x21;
    if (!ascii_known_[index]) {
      ascii_boxes_[index] = cached_metrics_.boundingRect(c);
      ascii_known_[index] = true;
    }
    const QRect& box = ascii_boxes_[index];
    if (box.isEmpty()) continue;
    left = std::min(left, box.left());
    right = any ? std::max(right, box.right() + 1) : box.right() + 1;
    top = any ? std::min(top, box.top()) : box.top();
    bottom = any ? std::max(bottom, box.bottom() + 1) : box.bottom() + 1;
    any = true;
  }
  if (!any) return QRect();
  // The advance is rounded: half a pixel more, and a pixel for a glyph
  // placed at a fraction of one.
  return QRect(QPoint(x + left, baseline + top - kInkMargin),
               QPoint(x + last_advance_ + right + 1, baseline + bottom - 1 + kInkMargin));
}

std::optional<QRect> QtCanvas::InkBounds(const QTextLayout& layout, QPointF origin) const {
  // Lines under, over or through the text reach past its glyphs.
  if (cached_font_.underline() || cached_font_.strikeOut() || cached_font_.overline()) {
    return std::nullopt;
  }
  QRectF ink;
  const QTextLine line = layout.lineAt(0);
  if (layout.lineCount() != 1 || !line.isValid()) return std::nullopt;
  for (const QGlyphRun& run : line.glyphRuns()) {
    const QRawFont font = run.rawFont();
    if (!font.isValid()) return std::nullopt;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (glyphs.size() != positions.size()) return std::nullopt;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      ink |= font.boundingRect(glyphs[i]).translated(positions[i]);
    }
  }
  if (ink.isNull()) return QRect();
  return ink.translated(origin).toAlignedRect().adjusted(0, -kInkMargin, kInkMargin, kInkMargin);
}

void QtCanvas::UsePen(const QPen& wanted) {
  if (!(painter_.pen() == wanted)) painter_.setPen(wanted);
}

bool QtCanvas::WholePixelShift(QPoint* shift) const {
  // Asked for several times per cell: kept until the transform changes.
  if (!shift_cached_) {
    const QTransform t = painter_.combinedTransform();
    const double dx = t.dx();
    const double dy = t.dy();
    shift_whole_ = t.type() <= QTransform::TxTranslate && dx == std::floor(dx) &&
                   dy == std::floor(dy) && std::abs(dx) <= 1e9 && std::abs(dy) <= 1e9;
    if (shift_whole_) shift_ = QPoint(static_cast<int>(dx), static_cast<int>(dy));
    shift_cached_ = true;
  }
  if (shift_whole_) *shift = shift_;
  return shift_whole_;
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
    cached_ascent_ = cached_metrics_.ascent();
    ascii_known_.reset();
    cached_height_ = cached_metrics_.height();
    font_cached_ = true;
    painter_has_font_ = false;
  }
  // Setting the painter's font makes it look the font up again on the next
  // text; most cells share one font.
  if (!painter_has_font_) {
    if (!(painter_.font() == cached_font_)) painter_.setFont(cached_font_);
    painter_has_font_ = true;
  }
}

const QPen& QtCanvas::TextPen() {
  if (!text_pen_set_ || text_pen_color_ != font.color) {
    text_pen_ = QPen(ToQColor(font.color));
    text_pen_color_ = font.color;
    text_pen_set_ = true;
  }
  return text_pen_;
}

void QtCanvas::FillRect(const Rect& rect) {
  if (rect.IsEmpty() || brush.style == zqbase::BrushStyle::kClear) return;
  const QColor color = ToQColor(brush.color);
  if (brush.style == zqbase::BrushStyle::kPattern && !lazy_clip_) {
    painter_.save();
    painter_.setBrushOrigin(brush.origin.x, brush.origin.y);
    painter_.fillRect(ToQRect(rect), HatchBrush(color));
    painter_.restore();
    return;
  }
  if (brush.style == zqbase::BrushStyle::kPattern) {
    const QPoint origin = painter_.brushOrigin();
    painter_.setBrushOrigin(brush.origin.x, brush.origin.y);
    const QBrush hatch = HatchBrush(color);
    FillInside(ToQRect(rect), [&](const QRect& part) { painter_.fillRect(part, hatch); });
    painter_.setBrushOrigin(origin);
    return;
  }
  FillInside(ToQRect(rect), [&](const QRect& part) { painter_.fillRect(part, color); });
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
    FillInside(band, [&](const QRect& part) { painter_.fillRect(part, color); });
    return;
  }
  ClipFor(nullptr);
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
  const QRect reach = QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)),
                            QPoint(std::max(a.x, b.x), std::max(a.y, b.y)))
                          .adjusted(-w - 1, -w - 1, w + 1, w + 1);
  ClipFor(&reach);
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
  const int w = std::max(1, pen.width);
  const QRect reach = polygon.boundingRect().adjusted(-w - 1, -w - 1, w + 1, w + 1);
  ClipFor(&reach);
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
    last_plain_ = text.find_first_of("\n\r\t") == std::string_view::npos;
    last_advance_ = -1;
    last_laid_out_ = false;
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
  const bool plain = last_plain_;
  if (plain) {
    // The width is measured by shaping the text once, in a layout that is
    // kept for drawing it (cells measure their text, then draw it), instead
    // of measuring and drawing apart.
    auto advance = [&] {
      if (last_advance_ >= 0) return last_advance_;
      // One layout, its font set again only when the font changes.
      if (!last_layout_ || !(layout_font_desc_ == cached_desc_)) {
        last_layout_.emplace(QString(), cached_font_, painter_.device());
        layout_font_desc_ = cached_desc_;
      }
      last_layout_->setText(qtext);
      QTextOption option;
      option.setWrapMode(QTextOption::NoWrap);
      option.setTextDirection(painter_.layoutDirection());
      last_layout_->setTextOption(option);
      // Kept shaped for the drawing that follows.
      last_layout_->setCacheEnabled(true);
      last_layout_->beginLayout();
      QTextLine line = last_layout_->createLine();
      last_layout_->endLayout();
      last_laid_out_ = true;
      last_advance_ = line.isValid() ? qRound(line.horizontalAdvance()) : 0;
      return last_advance_;
    };
    const bool one_line = !(flags & zqbase::kTextWordBreak) || advance() <= rect.Width();
    const bool elide = (flags & zqbase::kTextEndEllipsis) && advance() > rect.Width();
    if (one_line && !elide) {
      const int height = cached_height_;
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
        const QColor back = ToQColor(brush.color);
        FillInside(QRect(x, y, advance(), height),
                   [&](const QRect& part) { painter_.fillRect(part, back); });
      }
      UsePen(TextPen());
      // Where the glyphs go decides whether the clip is needed: the layout
      // tells.
      const bool undecided = ClipUndecided();
      // Bold text on a printed page may need its glyph runs (see
      // ThickenBoldWithoutBoldFace), which the layout gives.
      if (undecided || (!raster_ && cached_font_.bold())) advance();
      const QTextLine line = last_laid_out_ ? last_layout_->lineAt(0) : QTextLine();
      if (line.isValid()) {
        // Its baseline where drawText puts it: at the font's rounded ascent.
        const QPointF origin(x, y + cached_ascent_ - line.ascent());
        if (undecided) {
          std::optional<QRect> ink = PlainInkBounds(qtext, x, y + cached_ascent_);
          if (!ink || !Inside(*ink)) ink = InkBounds(*last_layout_, origin);
          ClipFor(ink ? &*ink : nullptr);
        } else {
          ClipFor(nullptr);
        }
        last_layout_->draw(&painter_, origin);
        ThickenBoldWithoutBoldFace(*last_layout_, origin);
      } else {
        ClipFor(nullptr);
        painter_.drawText(QPoint(x, y + cached_ascent_), qtext);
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
  if (!(flags & zqbase::kTextCalcRect)) ClipFor(nullptr);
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
  UsePen(TextPen());
  QRect drawn;
  painter_.drawText(box, qflags, qtext, &drawn);
  return drawn.height();
}

bool QtCanvas::HasBoldFace(const QString& family) {
  const auto known = bold_faces_.find(family);
  if (known != bold_faces_.end()) return known->second;
  const QStringList styles = QFontDatabase::styles(family);
  // A family the database does not know is left as it is drawn.
  bool bold = styles.isEmpty();
  for (const QString& style : styles) {
    if (QFontDatabase::weight(family, style) >= QFont::DemiBold) bold = true;
  }
  bold_faces_.emplace(family, bold);
  return bold;
}

void QtCanvas::ThickenBoldWithoutBoldFace(const QTextLayout& layout, QPointF origin) {
  if (raster_ || !cached_font_.bold()) return;
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QRawFont font = run.rawFont();
    if (!font.isValid() || HasBoldFace(font.familyName())) continue;
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    QPainterPath outlines;
    for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
      outlines.addPath(font.pathForGlyph(glyphs[i]).translated(origin + positions[i]));
    // The window system widens a glyph by a 24th of its em.
    const QPen pen(TextPen().color(), font.pixelSize() / 24, Qt::SolidLine, Qt::RoundCap,
                   Qt::RoundJoin);
    painter_.strokePath(outlines, pen);
  }
}

zqbase::Size QtCanvas::TextExtent(std::string_view text) {
  ApplyFont();
  return {cached_metrics_.horizontalAdvance(ToQString(text)), cached_metrics_.height()};
}

// Edges, focus frames and inversions stay inside their rectangle.
void QtCanvas::DrawEdge(const Rect& rect, uint32_t edge, uint32_t flags) {
  const QRect box = ToQRect(rect);
  ClipFor(&box);
  zqqt::DrawEdge(painter_, box, edge, flags);
}

void QtCanvas::DrawFocusRect(const Rect& rect) {
  if (!raster_) return;
  const QRect box = ToQRect(rect);
  ClipFor(&box);
  zqqt::DrawFocusRect(painter_, box);
}

void QtCanvas::InvertRect(const Rect& rect) {
  if (!raster_ || rect.IsEmpty()) return;
  const QRect box = ToQRect(rect);
  ClipFor(&box);
  zqqt::InvertRect(painter_, box);
}

void QtCanvas::HatchInvertRect(const Rect& rect, Point origin) {
  if (!raster_ || rect.IsEmpty()) return;
  const QRect box = ToQRect(rect);
  ClipFor(&box);
  painter_.save();
  painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  painter_.setBrushOrigin(origin.x, origin.y);
  painter_.fillRect(ToQRect(rect), HatchBrush(Qt::white));
  painter_.restore();
}

void QtCanvas::DrawCheckBox(const Rect& r, bool checked) {
  if (r.IsEmpty()) return;
  ClipFor(nullptr);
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
  ClipFor(nullptr);
  painter_.drawImage(ToQRect(rect), image);
}

void QtCanvas::Save() {
  QPoint shift;
  const bool by_hand = clip_.known && WholePixelShift(&shift);
  saved_.push_back({brush, pen, font, transparent_text, !by_hand, clip_, excluded_.size(),
                    painter_clip_, by_hand ? painter_.worldTransform() : QTransform()});
  if (!by_hand) painter_.save();
}

void QtCanvas::Restore() {
  if (saved_.empty()) return;
  SavedState& s = saved_.back();
  if (s.painter_saved) {
    painter_.restore();
    painter_clip_ = s.painter_clip;
    shift_cached_ = false;
    painter_has_font_ = false;
  } else {
    // The text pen and font set meanwhile need no putting back: text
    // drawing sets both before it draws.
    if (painter_.worldTransform() != s.world) {
      painter_.setWorldTransform(s.world);
      shift_cached_ = false;
    }
    if (!lazy_clip_) {
      if (!s.clip.limited) {
        if (painter_.hasClipping()) painter_.setClipping(false);
      } else if (!clip_.known || !clip_.limited || clip_.rect != s.clip.rect ||
                 !painter_.hasClipping()) {
        QPoint shift;
        WholePixelShift(&shift);
        painter_.setClipRect(s.clip.rect.translated(-shift), Qt::ReplaceClip);
      }
      painter_clip_ = s.clip.id;
    }
  }
  clip_ = s.clip;
  excluded_.resize(s.excluded);
  brush = s.brush;
  pen = s.pen;
  font = s.font;
  transparent_text = s.transparent_text;
  saved_.pop_back();
}

void QtCanvas::IntersectClip(const Rect& rect) {
  const QRect logical = ToQRect(rect);
  QPoint shift;
  if (clip_.known && (lazy_clip_ || logical.isValid()) && WholePixelShift(&shift)) {
    QRect device = logical.isValid() ? logical.translated(shift) : QRect();
    if (clip_.limited) device = device.intersected(clip_.rect);
    if (lazy_clip_ || device.isValid()) {
      clip_.limited = true;
      clip_.rect = device;
      NewClipId();
      if (!lazy_clip_) {
        painter_.setClipRect(device.translated(-shift), Qt::ReplaceClip);
        painter_clip_ = clip_.id;
      }
      return;
    }
  }
  ClipFor(nullptr);
  painter_.setClipRect(logical, painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  clip_.known = false;
  NewClipId();
  painter_clip_ = kPainterOther;
}

void QtCanvas::ExcludeClip(const Rect& rect) {
  if (rect.IsEmpty()) return;
  QPoint shift;
  if (lazy_clip_ && clip_.known && WholePixelShift(&shift)) {
    const QRect device = ToQRect(rect).translated(shift);
    // Outside the clip's rectangle it changes nothing, for as long as the
    // rectangle stands.
    if (clip_.limited && !device.intersects(clip_.rect)) return;
    excluded_.push_back(device);
    NewClipId();
    return;
  }
  ClipFor(nullptr);
  // Intersecting with "everywhere but rect" lets the paint engine combine
  // it with the clip it holds, without reading that clip back.
  painter_.setClipRegion(QRegion(kEverywhere).subtracted(QRegion(ToQRect(rect))),
                         painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  clip_.known = false;
  NewClipId();
  painter_clip_ = kPainterOther;
}

void QtCanvas::ResetClip() {
  painter_.setClipping(false);
  clip_ = Clip{};
  clip_.first_excluded = excluded_.size();
  NewClipId();
  painter_clip_ = kPainterNoClip;
}

void QtCanvas::OffsetOrigin(int32_t dx, int32_t dy) {
  painter_.translate(dx, dy);
  shift_cached_ = false;
}

}  // namespace zqqt
