// The drawing port. The engine paints and measures through Canvas only; the
// Qt adapter implements it with QPainter, and RecordingCanvas logs every call
// with fixed text metrics so engine tests need no display.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zqbase/graphics.h"

namespace zqbase {

enum class BrushStyle { kSolid, kClear, kPattern };
enum class PenStyle { kSolid, kClear, kDot };

struct Brush {
  TColor color = clWhite;
  BrushStyle style = BrushStyle::kSolid;
  Point origin;  // where an 8x8 pattern starts
  bool operator==(const Brush&) const = default;
};

struct Pen {
  TColor color = clBlack;
  int32_t width = 1;
  PenStyle style = PenStyle::kSolid;
  bool operator==(const Pen&) const = default;
};

// Text drawing flags, combinable.
enum TextFlags : uint32_t {
  kTextLeft = 0,
  kTextCenter = 1 << 0,
  kTextRight = 1 << 1,
  kTextWordBreak = 1 << 2,
  kTextSingleLine = 1 << 3,
  kTextExpandTabs = 1 << 4,
  kTextNoClip = 1 << 5,
  kTextNoPrefix = 1 << 6,
  kTextEndEllipsis = 1 << 7,
  kTextCalcRect = 1 << 8,  // measure only: the rectangle's bottom (and right) are set
  kTextVCenter = 1 << 9,
  kTextBottom = 1 << 10,
};

// Edge kinds of DrawEdge: raised and sunken, outer and inner.
enum EdgeFlags : uint32_t {
  kEdgeRaisedOuter = 0x1,
  kEdgeSunkenOuter = 0x2,
  kEdgeRaisedInner = 0x4,
  kEdgeSunkenInner = 0x8,
  kEdgeBump = kEdgeRaisedOuter | kEdgeSunkenInner,    // 9
  kEdgeEtched = kEdgeSunkenOuter | kEdgeRaisedInner,  // 6
  kEdgeRaised = kEdgeRaisedOuter | kEdgeRaisedInner,  // 5
  kEdgeSunken = kEdgeSunkenOuter | kEdgeSunkenInner,  // 10
};
// Sides and options of DrawEdge.
enum BorderFlags : uint32_t {
  kBorderLeft = 0x1,
  kBorderTop = 0x2,
  kBorderRight = 0x4,
  kBorderBottom = 0x8,
  kBorderRect = 0xF,
  kBorderSoft = 0x1000,
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  Brush brush;
  Pen pen;
  FontDesc font;
  bool transparent_text = false;  // text background left as it is

  virtual void FillRect(const Rect& rect) = 0;
  virtual void FrameRect(const Rect& rect) = 0;
  virtual void Rectangle(const Rect& rect) = 0;  // pen outline, brush inside
  virtual void MoveTo(Point p) = 0;
  virtual void LineTo(Point p) = 0;
  // Several separate polylines in one call (grid lines).
  virtual void PolyPolyline(const std::vector<std::vector<Point>>& lines) = 0;
  virtual void Polygon(const std::vector<Point>& points) = 0;
  // Draws (or, with kTextCalcRect, measures) text in `rect`; returns the
  // height of the text. Measuring sets rect.bottom (and rect.right for a
  // single line) to what the text needs.
  virtual int32_t DrawText(std::string_view text, Rect& rect, uint32_t flags) = 0;
  virtual Size TextExtent(std::string_view text) = 0;
  int32_t TextWidth(std::string_view text) { return TextExtent(text).cx; }
  int32_t TextHeight(std::string_view text) { return TextExtent(text).cy; }
  virtual void DrawEdge(const Rect& rect, uint32_t edge, uint32_t flags) = 0;
  virtual void DrawFocusRect(const Rect& rect) = 0;
  virtual void InvertRect(const Rect& rect) = 0;
  // Inverts the pixels of `rect` under the set bits of the 8x8 hatch pattern
  // whose top-left cell lies at `origin` (the pattern-invert raster
  // operation); marks cells hidden in edit mode. Targets without raster
  // operations draw nothing.
  virtual void HatchInvertRect(const Rect& /*rect*/, Point /*origin*/) {}
  // Draws a flat check box frame, ticked or not.
  virtual void DrawCheckBox(const Rect& rect, bool checked) = 0;
  // Stretches a stored graphic (its class name and data) into `rect`. A
  // target that cannot decode the graphic draws nothing.
  virtual void StretchDraw(const Rect& /*rect*/, std::string_view /*graphic_class*/,
                           std::string_view /*data*/) {}

  // Clip and origin. Save/Restore keep the clip, origin, brush, pen and font.
  virtual void Save() = 0;
  virtual void Restore() = 0;
  virtual void IntersectClip(const Rect& rect) = 0;
  virtual void ExcludeClip(const Rect& rect) = 0;
  virtual void ResetClip() = 0;
  virtual void OffsetOrigin(int32_t dx, int32_t dy) = 0;

  // Whether raster operations (invert, pattern XOR) work on this target;
  // printers and recorded pages have none.
  virtual bool IsRaster() const { return true; }
  virtual int32_t PixelsPerInch() const { return 96; }
};

// A canvas that records every call as one line of text, for tests. Text
// metrics are fixed: every character (UTF-8 code point) is 7 pixels wide and
// a line is 13 pixels high; word breaking wraps at blanks.
class RecordingCanvas : public Canvas {
 public:
  static constexpr int32_t kCharWidth = 7;
  static constexpr int32_t kLineHeight = 13;

  explicit RecordingCanvas(int32_t pixels_per_inch = 96, bool raster = true)
      : ppi_(pixels_per_inch), raster_(raster) {}

  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

  void FillRect(const Rect& rect) override;
  void FrameRect(const Rect& rect) override;
  void Rectangle(const Rect& rect) override;
  void MoveTo(Point p) override;
  void LineTo(Point p) override;
  void PolyPolyline(const std::vector<std::vector<Point>>& lines) override;
  void Polygon(const std::vector<Point>& points) override;
  int32_t DrawText(std::string_view text, Rect& rect, uint32_t flags) override;
  Size TextExtent(std::string_view text) override;
  void DrawEdge(const Rect& rect, uint32_t edge, uint32_t flags) override;
  void DrawFocusRect(const Rect& rect) override;
  void InvertRect(const Rect& rect) override;
  void HatchInvertRect(const Rect& rect, Point origin) override;
  void DrawCheckBox(const Rect& rect, bool checked) override;
  void StretchDraw(const Rect& rect, std::string_view graphic_class,
                   std::string_view data) override;
  void Save() override;
  void Restore() override;
  void IntersectClip(const Rect& rect) override;
  void ExcludeClip(const Rect& rect) override;
  void ResetClip() override;
  void OffsetOrigin(int32_t dx, int32_t dy) override;
  bool IsRaster() const override { return raster_; }
  int32_t PixelsPerInch() const override { return ppi_; }

  // The lines `text` breaks into within `width` pixels (word breaking).
  static std::vector<std::string> WrapLines(std::string_view text, int32_t width, bool word_break);
  static int32_t CodePoints(std::string_view text);

 private:
  void Add(std::string line) { log_.push_back(std::move(line)); }

  // What Save keeps for Restore (the clip and origin are only logged).
  struct SavedState {
    Brush brush;
    Pen pen;
    FontDesc font;
    bool transparent_text;
  };

  int32_t ppi_;
  bool raster_;
  std::vector<SavedState> saved_;
  std::vector<std::string> log_;
};

std::string ToString(const Rect& rect);

}  // namespace zqbase
