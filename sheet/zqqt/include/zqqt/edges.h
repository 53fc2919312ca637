// Edge and frame-control drawing on a QPainter, in the classic desktop look:
// 1-pixel rings in the system colours, outer ring first. Grid panes, the
// controls and printing previews share this one implementation so every
// surface draws the same bevels.
#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <cstdint>

#include "zqbase/canvas.h"
#include "zqbase/graphics.h"

namespace zqqt {

// Options of DrawEdge beyond the sides (zqbase::BorderFlags holds the sides
// and kBorderSoft).
inline constexpr uint32_t kBorderMiddle = 0x0800;  // fill the inside with the button face
inline constexpr uint32_t kBorderAdjust = 0x2000;  // shrink the rectangle by the rings drawn
inline constexpr uint32_t kBorderFlat = 0x4000;    // outer ring shadow, inner face colour
inline constexpr uint32_t kBorderMono = 0x8000;    // outer ring window frame, inner window

// Frame-control kinds and states.
enum FrameControlKind : uint32_t { kFrameCaption = 1, kFrameScroll = 3, kFrameButton = 4 };
inline constexpr uint32_t kScrollUp = 0x0;
inline constexpr uint32_t kScrollDown = 0x1;
inline constexpr uint32_t kScrollLeft = 0x2;
inline constexpr uint32_t kScrollRight = 0x3;
inline constexpr uint32_t kScrollComboBox = 0x5;
inline constexpr uint32_t kCaptionMin = 0x1;
inline constexpr uint32_t kButtonPush = 0x10;
inline constexpr uint32_t kFrameInactive = 0x100;
inline constexpr uint32_t kFramePushed = 0x200;
inline constexpr uint32_t kFrameFlat = 0x4000;
inline constexpr uint32_t kFrameMono = 0x8000;

// A component colour (system colours resolved) as a QColor.
QColor ToQColor(zqbase::TColor color);

// Converts between Qt's rectangle and the component library's rectangle with
// exclusive right and bottom edges.
inline zqbase::Rect FromQRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
inline QRect ToQRect(const zqbase::Rect& r) { return {r.left, r.top, r.Width(), r.Height()}; }

// Draws `edge` (zqbase::EdgeFlags) on the sides in `flags` (zqbase::BorderFlags
// plus EdgeOptions). With kBorderAdjust, `rect` becomes the inside.
void DrawEdge(QPainter& painter, QRect& rect, uint32_t edge, uint32_t flags);
inline void DrawEdge(QPainter& painter, const QRect& rect, uint32_t edge, uint32_t flags) {
  QRect copy = rect;
  DrawEdge(painter, copy, edge, flags & ~kBorderAdjust);
}

// Draws a frame control: a button face with a glyph (arrows, combo arrow,
// minimise bar). Pushed controls show sunken with the glyph moved by 1 pixel;
// flat ones have no bevel; inactive ones show the glyph greyed.
void DrawFrameControl(QPainter& painter, const QRect& rect, FrameControlKind kind, uint32_t state);

// A glyph alone, centred in `rect` in `color`: the shapes of the symbol font
// the desktop draws its small buttons with.
enum class Glyph {
  kArrowUp,
  kArrowDown,
  kArrowLeft,
  kArrowRight,
  kComboArrow,
  kMinimize,
  kEllipsis
};
void DrawGlyph(QPainter& painter, const QRect& rect, Glyph glyph, const QColor& color);

// The dotted focus rectangle, inverting what is below.
void DrawFocusRect(QPainter& painter, const QRect& rect);

// Inverts the pixels of `rect`; of every pixel of `region` once (a region's
// rectangles do not overlap, so nothing is inverted twice).
void InvertRect(QPainter& painter, const QRect& rect);
void InvertRegion(QPainter& painter, const QRegion& region);

// The 8x8 brushes: a diagonal hatch and a one-pixel checker.
QBrush HatchBrush(const QColor& color);
QBrush CheckerBrush(const QColor& color);

}  // namespace zqqt
