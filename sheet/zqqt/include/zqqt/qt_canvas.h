// The drawing port on a QPainter: the engine paints through zqbase::Canvas
// onto a QImage (grid panes, screenshots), a QPicture (recorded preview
// pages), a QPrinter or a QPdfWriter. Lines, rectangles and polygons keep
// the classic desktop rules (a line leaves out its end point, a rectangle's
// outline lies inside it), so engine geometry means the same pixels here.
#pragma once

#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QTextLayout>
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "zqbase/canvas.h"

namespace zqqt {

class QtCanvas : public zqbase::Canvas {
 public:
  // Draws with `painter`, which must be active and outlive the canvas.
  // `font_ppi` turns font sizes in points into pixels (0: the device's
  // vertical resolution); `raster` tells whether invert and XOR operations
  // work (images yes, printers and recorded pages no).
  explicit QtCanvas(QPainter& painter, int32_t font_ppi = 0, bool raster = true);
  // Gives the painter back the pen it had.
  ~QtCanvas() override;
  QtCanvas(const QtCanvas&) = delete;
  QtCanvas& operator=(const QtCanvas&) = delete;

  // The painter, with this canvas's clip in force, for drawing past the
  // canvas (a picture behind the cells).
  QPainter& Painter();

  // For a recording replayed scaled by (sx, sy), as the print preview
  // shows a page recorded in printer pixels: straight lines and frames are
  // recorded as strokes of their width at that scale, at least one device
  // pixel, where a rectangle one printer pixel wide would cover no screen
  // pixel and vanish. 0 draws them as rectangles.
  void SetReplayScale(double sx, double sy) {
    replay_sx_ = sx;
    replay_sy_ = sy;
  }

  void FillRect(const zqbase::Rect& rect) override;
  void FrameRect(const zqbase::Rect& rect) override;
  void Rectangle(const zqbase::Rect& rect) override;
  void MoveTo(zqbase::Point p) override;
  void LineTo(zqbase::Point p) override;
  void PolyPolyline(const std::vector<std::vector<zqbase::Point>>& lines) override;
  void Polygon(const std::vector<zqbase::Point>& points) override;
  int32_t DrawText(std::string_view text, zqbase::Rect& rect, uint32_t flags) override;
  zqbase::Size TextExtent(std::string_view text) override;
  void DrawEdge(const zqbase::Rect& rect, uint32_t edge, uint32_t flags) override;
  void DrawFocusRect(const zqbase::Rect& rect) override;
  void InvertRect(const zqbase::Rect& rect) override;
  void HatchInvertRect(const zqbase::Rect& rect, zqbase::Point origin) override;
  void DrawCheckBox(const zqbase::Rect& rect, bool checked) override;
  void StretchDraw(const zqbase::Rect& rect, std::string_view graphic_class,
                   std::string_view data) override;
  void Save() override;
  void Restore() override;
  void IntersectClip(const zqbase::Rect& rect) override;
  void ExcludeClip(const zqbase::Rect& rect) override;
  void ResetClip() override;
  void OffsetOrigin(int32_t dx, int32_t dy) override;
  bool IsRaster() const override { return raster_; }
  int32_t PixelsPerInch() const override { return font_ppi_; }

  // The QFont `font` stands for on this canvas (its size at font_ppi).
  QFont ToQFont(const zqbase::FontDesc& font) const;

 private:
  // Printers and recorded pages draw the glyph outlines the font files
  // hold: a bold font whose family has no bold face (as many Chinese fonts)
  // would print plain, where the window system thickens such glyphs on the
  // screen. The runs of `layout`, drawn at `origin`, that need it get their
  // outlines stroked about as thick as that thickening makes them.
  void ThickenBoldWithoutBoldFace(const QTextLayout& layout, QPointF origin);
  // Whether the font family `family` has a face of its own for bold.
  bool HasBoldFace(const QString& family);
  // A straight segment from a to b without b, in the current pen.
  void Segment(zqbase::Point a, zqbase::Point b);
  // Fills `band`, a horizontal or vertical line's pixels, with `color`.
  void FillBand(const QRect& band, const QColor& color);
  void ApplyFont();
  // The pen texts are drawn with, made again only when the colour changes.
  const QPen& TextPen();
  // Text and pen lines set the painter's pen only when it differs: it is
  // left as the last one drawn with (the canvas puts the first one back
  // when it goes), so runs of lines or texts in one pen set it once.
  void UsePen(const QPen& wanted);

  // The clip this canvas stands for, in device pixels: everything or a
  // rectangle, less the rectangles excluded since (`excluded_` from
  // `first_excluded` on). On a raster painter it is given to the painter
  // only when something drawn would reach past it: a cell's text, lines and
  // fills mostly lie inside their cell, and a painter clip made per cell
  // costs the paint engine a scan line table as tall as the device.
  // Elsewhere (recordings, printers) the painter gets every change at once.
  struct Clip {
    bool known = true;  // false: only the painter knows it
    bool limited = false;
    QRect rect;
    size_t first_excluded = 0;
    uint64_t id = 0;  // names this clip; every change gets a new id
  };
  // The painter's shift from logical to device pixels, when that is all it
  // does and the shift is whole pixels.
  bool WholePixelShift(QPoint* shift) const;
  bool Open() const { return !clip_.limited && clip_.first_excluded == excluded_.size(); }
  // Whether everything inside `device` is inside the clip.
  bool Holds(const QRect& device) const;
  // Readies the painter's clip for drawing what lies inside `logical`
  // (null: anything): no clip at all when the clip holds it, else the clip
  // itself.
  void ClipFor(const QRect* logical);
  // Leaves the painter without a clip.
  void DropPainterClip();
  // Gives the painter this canvas's clip, which is not open (ClipFor takes
  // the painter's clip away for an open one).
  void ApplyClip();
  // Fills `rect` (logical) through `fill`, called with the parts of it the
  // clip lets through: the same pixels, without a painter clip.
  template <class Fill>
  void FillInside(const QRect& rect, const Fill& fill);
  // The pixels the text laid out in `layout` covers when drawn at `origin`,
  // with a margin; nullopt when unknown.
  std::optional<QRect> InkBounds(const QTextLayout& layout, QPointF origin) const;
  // The same, looser but without asking the layout, for a line of printable
  // ASCII laid out left to right in the last layout, from `x` on the
  // `baseline`.
  std::optional<QRect> PlainInkBounds(const QString& text, int x, int baseline);
  // Whether the clip holds all of `logical`.
  bool Inside(const QRect& logical) const;
  // Whether drawing here has to ask if the clip is needed.
  bool ClipUndecided() const {
    return lazy_clip_ && clip_.known && painter_clip_ != clip_.id && !Open();
  }
  void NewClipId() { clip_.id = next_clip_id_++; }

  static constexpr uint64_t kPainterNoClip = 0;
  static constexpr uint64_t kPainterOther = UINT64_MAX;

  struct SavedState {
    zqbase::Brush brush;
    zqbase::Pen pen;
    zqbase::FontDesc font;
    bool transparent_text;
    bool painter_saved;  // false: clip and world transform are put back by hand
    Clip clip;
    size_t excluded;
    uint64_t painter_clip;
    QTransform world;
  };

  QPainter& painter_;
  int32_t font_ppi_;
  bool raster_;
  double replay_sx_ = 0;
  double replay_sy_ = 0;
  zqbase::Point position_;  // where LineTo starts
  bool font_cached_ = false;
  zqbase::FontDesc cached_desc_;
  QFont cached_font_;
  QFontMetrics cached_metrics_{QFont()};
  int cached_ascent_ = 0;
  // The glyph boxes of printable ASCII in the cached font, as asked for.
  std::array<QRect, 94> ascii_boxes_;
  std::bitset<94> ascii_known_;
  int cached_height_ = 0;
  std::string last_text_;
  zqbase::FontDesc last_text_font_;
  QString last_qtext_;
  bool last_plain_ = true;  // one line, no tabs
  // Whether the painter's font is the cached one, as this canvas set it.
  bool painter_has_font_ = false;
  bool text_pen_set_ = false;
  zqbase::TColor text_pen_color_ = 0;
  QPen text_pen_;
  int last_advance_ = -1;
  // The last text shaped for its width, kept to be drawn.
  std::optional<QTextLayout> last_layout_;
  bool last_laid_out_ = false;  // last_layout_ holds the last text
  zqbase::FontDesc layout_font_desc_;
  std::vector<SavedState> saved_;
  mutable bool shift_cached_ = false;
  mutable bool shift_whole_ = false;
  mutable QPoint shift_;
  bool lazy_clip_;
  Clip clip_;
  std::vector<QRect> excluded_;
  uint64_t next_clip_id_ = 1;
  // The clip the painter has: kPainterNoClip, the id of a clip it was given
  // or kPainterOther.
  uint64_t painter_clip_ = kPainterNoClip;
  QPen original_pen_;
  // HasBoldFace's answers by family.
  std::map<QString, bool> bold_faces_;
};

// Decodes a stored graphic (its class name and data) to an image; a null
// image when the class is unknown or the data does not decode.
QImage DecodeGraphic(std::string_view graphic_class, std::string_view data);

}  // namespace zqqt
