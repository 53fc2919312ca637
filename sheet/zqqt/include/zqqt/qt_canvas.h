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

  QPainter& Painter() { return painter_; }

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
  // A straight segment from a to b without b, in the current pen.
  void Segment(zqbase::Point a, zqbase::Point b);
  // Fills `band`, a horizontal or vertical line's pixels, with `color`.
  void FillBand(const QRect& band, const QColor& color);
  void ApplyFont();
  // Text and pen lines set the painter's pen only when it differs: it is
  // left as the last one drawn with (the canvas puts the first one back
  // when it goes), so runs of lines or texts in one pen set it once.
  void UsePen(const QPen& wanted);

  // The clip as this canvas last set it, in device pixels. While it is
  // known and the painter only shifts by whole pixels, saving and restoring
  // a state puts the clip and the shift back by hand: a painter save copies
  // its whole state (pens, brushes, fonts, clip data), once per cell.
  enum class ClipKind { kNone, kRect, kUnknown };
  struct Clip {
    ClipKind kind = ClipKind::kNone;
    QRect device;
  };
  // The painter's shift from logical to device pixels, when that is all it
  // does and the shift is whole pixels.
  bool WholePixelShift(QPoint* shift) const;

  struct SavedState {
    zqbase::Brush brush;
    zqbase::Pen pen;
    zqbase::FontDesc font;
    bool transparent_text;
    bool painter_saved;  // false: clip and world transform are put back by hand
    Clip clip;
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
  std::string last_text_;
  zqbase::FontDesc last_text_font_;
  QString last_qtext_;
  int last_advance_ = -1;
  // The last text shaped for its width, kept to be drawn.
  std::optional<QTextLayout> last_layout_;
  std::vector<SavedState> saved_;
  Clip clip_;
  QPen original_pen_;
};

// Decodes a stored graphic (its class name and data) to an image; a null
// image when the class is unknown or the data does not decode.
QImage DecodeGraphic(std::string_view graphic_class, std::string_view data);

}  // namespace zqqt
