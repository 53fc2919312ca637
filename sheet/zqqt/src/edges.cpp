/*
 * Draws the classic desktop bevels, frame controls, glyphs, focus frames and inversions onto a
 * QPainter using only rectangle fills and raster operations. DrawEdge splits an edge into an outer
 * and an inner layer and draws each as a Ring, outer first, with colours from ColorsOf; each ring
 * narrows the rectangle for the next one. DrawFrameControl fills the button face, bevels it
 * through DrawEdge with kBorderAdjust, and centres a glyph from DrawGlyph in the space left
 * inside. The focus and invert helpers set a raster composition mode between save and restore, so
 * the painter's mode is left as it was.
 */
#include "zqqt/edges.h"

#include <algorithm>

namespace zqqt {

using zqbase::TColor;

// System colours are resolved by ColorToRGB first, so the QColor is always a plain opaque RGB
// colour.
QColor ToQColor(TColor color) {
  const TColor rgb = zqbase::ColorToRGB(color);
  return QColor(zqbase::GetRValue(rgb), zqbase::GetGValue(rgb), zqbase::GetBValue(rgb));
}

namespace {

// The top and left sides take top_left; the right and bottom sides take bottom_right.
struct RingColors {
  TColor top_left;
  TColor bottom_right;
};

// The colours of one ring: `layer` is the edge's outer bits (0x3) or inner bits
// (0xC) alone.
RingColors ColorsOf(uint32_t layer, bool outer, uint32_t flags) {
  // Mono and flat ignore the layer and kBorderSoft and paint both halves of the ring alike, so the
  // ring shows no light or shadow side.
  if (flags & kBorderMono) {
    const TColor c = outer ? zqbase::clWindowFrame : zqbase::clWindow;
    return {c, c};
  }
  if (flags & kBorderFlat) {
    const TColor c = outer ? zqbase::clBtnShadow : zqbase::clBtnFace;
    return {c, c};
  }
  const bool soft = (flags & zqbase::kBorderSoft) != 0;
  switch (layer) {
    case zqbase::kEdgeRaisedOuter:
      return {soft ? zqbase::clBtnHighlight : zqbase::cl3DLight, zqbase::cl3DDkShadow};
    case zqbase::kEdgeSunkenOuter:
      return {zqbase::clBtnShadow, zqbase::clBtnHighlight};
    case zqbase::kEdgeRaisedInner:
      return {soft ? zqbase::cl3DLight : zqbase::clBtnHighlight, zqbase::clBtnShadow};
    default:  // sunken inner
      return {zqbase::cl3DDkShadow, zqbase::cl3DLight};
  }
}

// One 1-pixel ring on the chosen sides of [l, r) x [t, b); shrinks those sides.
void Ring(QPainter& p, int& l, int& t, int& r, int& b, RingColors c, uint32_t sides) {
  // A rectangle already used up draws nothing and is not narrowed, so any later ring is skipped
  // too.
  if (r <= l || b <= t) return;
  const QColor tl = ToQColor(c.top_left);
  const QColor br = ToQColor(c.bottom_right);
  // Fills run top, left, right, bottom, so the top-right and bottom-left corner pixels end up in
  // bottom_right. All four sides are narrowed only after every fill is done.
  if (sides & zqbase::kBorderTop) p.fillRect(QRect(l, t, r - l, 1), tl);
  if (sides & zqbase::kBorderLeft) p.fillRect(QRect(l, t, 1, b - t), tl);
  if (sides & zqbase::kBorderRight) p.fillRect(QRect(r - 1, t, 1, b - t), br);
  if (sides & zqbase::kBorderBottom) p.fillRect(QRect(l, b - 1, r - l, 1), br);
  if (sides & zqbase::kBorderLeft) ++l;
  if (sides & zqbase::kBorderTop) ++t;
  if (sides & zqbase::kBorderRight) --r;
  if (sides & zqbase::kBorderBottom) --b;
}

void FillTriangle(QPainter& p, const QRect& rect, Glyph glyph, const QColor& color) {
  // Rows of a triangle of height h pointing in the glyph's direction, centred.
  const int extent = std::min(rect.width(), rect.height());
  // For a 16x16 rectangle: extent 16 gives h = 5, and the rows are 9, 7, 5, 3 and 1 pixels wide,
  // centred on cx = left + 8.
  const int h = std::max(2, extent / 4 + 1);
  const int cx = rect.left() + rect.width() / 2;
  const int cy = rect.top() + rect.height() / 2;
  for (int i = 0; i < h; ++i) {
    const int half = h - 1 - i;  // half width of row i, counting from the base
    switch (glyph) {
      case Glyph::kArrowDown:
      case Glyph::kComboArrow:
        // Down arrows put the base row first, at cy - h/2, and the tip below it; up arrows start
        // the base at cy + (h-1)/2 and rise toward the tip.
        p.fillRect(QRect(cx - half, cy - h / 2 + i, 2 * half + 1, 1), color);
        break;
      case Glyph::kArrowUp:
        p.fillRect(QRect(cx - half, cy + (h - 1) / 2 - i, 2 * half + 1, 1), color);
        break;
      case Glyph::kArrowRight:
        p.fillRect(QRect(cx - h / 2 + i, cy - half, 1, 2 * half + 1), color);
        break;
      case Glyph::kArrowLeft:
        p.fillRect(QRect(cx + (h - 1) / 2 - i, cy - half, 1, 2 * half + 1), color);
        break;
      // Glyphs that are not arrows draw nothing here.
      default:
        break;
    }
  }
}

}  // namespace

// The rectangle becomes exclusive edges [l, r) x [t, b). Only the side bits of flags are kept, and
// the edge splits into its outer bits (0x3) and inner bits (0xC).
void DrawEdge(QPainter& painter, QRect& rect, uint32_t edge, uint32_t flags) {
  int l = rect.left(), t = rect.top();
  int r = rect.left() + rect.width(), b = rect.top() + rect.height();
  const uint32_t sides = flags & zqbase::kBorderRect;
  const uint32_t outer = edge & 0x3;
  const uint32_t inner = edge & 0xC;
  // A layer with both bits set (raised and sunken at once) is drawn as raised.
  if (outer) Ring(painter, l, t, r, b, ColorsOf(outer == 0x3 ? 0x1 : outer, true, flags), sides);
  if (inner) Ring(painter, l, t, r, b, ColorsOf(inner == 0xC ? 0x4 : inner, false, flags), sides);
  // The face fill covers only what the rings left; mono fills with the window colour instead of
  // the button face.
  if ((flags & kBorderMiddle) && r > l && b > t) {
    const TColor middle = (flags & kBorderMono) ? zqbase::clWindow : zqbase::clBtnFace;
    painter.fillRect(QRect(l, t, r - l, b - t), ToQColor(middle));
  }
  // A 10x10 rectangle with both layers on every side becomes 6x6, moved 2 pixels in; widths never
  // go below zero.
  if (flags & kBorderAdjust) rect = QRect(l, t, std::max(0, r - l), std::max(0, b - t));
}

void DrawGlyph(QPainter& painter, const QRect& rect, Glyph glyph, const QColor& color) {
  switch (glyph) {
    case Glyph::kMinimize: {
      // The bar is 2 pixels high at two thirds of the height; a 16-pixel width gives w = 7,
      // indented 4 pixels.
      const int w = std::max(3, rect.width() / 2 - 1);
      painter.fillRect(
          QRect(rect.left() + (rect.width() - w) / 2, rect.top() + rect.height() * 2 / 3, w, 2),
          color);
      break;
    }
    case Glyph::kEllipsis: {
      const int cx = rect.left() + rect.width() / 2;
      const int y = rect.top() + rect.height() / 2;
      // Three 2x2 dots, 4 pixels apart, centred on the middle dot.
      for (int dx : {-4, 0, 4}) painter.fillRect(QRect(cx + dx - 1, y, 2, 2), color);
      break;
    }
    default:
      FillTriangle(painter, rect, glyph, color);
  }
}

void DrawFrameControl(QPainter& painter, const QRect& rect, FrameControlKind kind, uint32_t state) {
  // An empty rectangle returns before save. The clip keeps the bevel and glyph inside rect, and
  // restore removes that clip again.
  if (rect.isEmpty()) return;
  painter.save();
  painter.setClipRect(rect, Qt::IntersectClip);
  const bool pushed = (state & kFramePushed) != 0;
  QRect inside = rect;
  painter.fillRect(rect, ToQColor(zqbase::clBtnFace));
  // Mono draws a single ring, window frame colour outside; flat draws a ring only when pushed;
  // otherwise both layers are drawn, raised or sunken.
  if (state & kFrameMono) {
    DrawEdge(painter, inside, zqbase::kEdgeSunkenOuter,
             zqbase::kBorderRect | kBorderMono | kBorderAdjust);
  } else if (state & kFrameFlat) {
    if (pushed)
      DrawEdge(painter, inside, zqbase::kEdgeSunkenOuter,
               zqbase::kBorderRect | kBorderFlat | kBorderAdjust);
  } else {
    DrawEdge(painter, inside, pushed ? zqbase::kEdgeSunken : zqbase::kEdgeRaised,
             zqbase::kBorderRect | kBorderAdjust);
  }
  if (pushed) inside.translate(1, 1);
  Glyph glyph = Glyph::kEllipsis;
  bool has_glyph = true;
  if (kind == kFrameScroll) {
    // The low 4 bits pick the arrow; kScrollComboBox and every other value give the combo arrow.
    // Caption controls always show the minimise bar, and other kinds show no glyph.
    switch (state & 0xF) {
      case kScrollUp:
        glyph = Glyph::kArrowUp;
        break;
      case kScrollDown:
        glyph = Glyph::kArrowDown;
        break;
      case kScrollLeft:
        glyph = Glyph::kArrowLeft;
        break;
      case kScrollRight:
        glyph = Glyph::kArrowRight;
        break;
      default:
        glyph = Glyph::kComboArrow;
        break;
    }
  } else if (kind == kFrameCaption) {
    glyph = Glyph::kMinimize;
  } else {
    has_glyph = false;
  }
  if (has_glyph) {
    if (state & kFrameInactive) {
      // Inactive glyphs are drawn twice: a highlight copy offset down-right by 1 pixel, under a
      // shadow copy.
      DrawGlyph(painter, inside.translated(1, 1), glyph, ToQColor(zqbase::clBtnHighlight));
      DrawGlyph(painter, inside, glyph, ToQColor(zqbase::clBtnShadow));
    } else {
      DrawGlyph(painter, inside, glyph, ToQColor(zqbase::clBtnText));
    }
  }
  painter.restore();
}

void DrawFocusRect(QPainter& painter, const QRect& rect) {
  if (rect.isEmpty()) return;
  painter.save();
  // XOR with white inverts each dot, so drawing the same frame again restores the pixels. r and b
  // are inclusive.
  painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  const int l = rect.left(), t = rect.top();
  const int r = l + rect.width() - 1, b = t + rect.height() - 1;
  // Every other pixel along the outline, walked clockwise.
  int index = 0;
  auto dot = [&](int x, int y) {
    if (index++ % 2 == 0) painter.fillRect(QRect(x, y, 1, 1), Qt::white);
  };
  for (int x = l; x <= r; ++x) dot(x, t);
  for (int y = t + 1; y <= b; ++y) dot(r, y);
  if (b > t)
    for (int x = r - 1; x >= l; --x) dot(x, b);
  if (r > l)
    for (int y = b - 1; y > t; --y) dot(l, y);
  painter.restore();
}

void InvertRect(QPainter& painter, const QRect& rect) {
  painter.save();
  // NotDestination ignores the source, so the black fill only marks which pixels are inverted.
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter.fillRect(rect, Qt::black);
  painter.restore();
}

void InvertRegion(QPainter& painter, const QRegion& region) {
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_NotDestination);
  // A region's rectangles do not overlap, so no pixel is inverted twice.
  for (const QRect& r : region) painter.fillRect(r, Qt::black);
  painter.restore();
}

// The patterns align to the painter's brush origin, which QtCanvas sets before filling.
QBrush HatchBrush(const QColor& color) { return QBrush(color, Qt::BDiagPattern); }
QBrush CheckerBrush(const QColor& color) { return QBrush(color, Qt::Dense4Pattern); }

}  // namespace zqqt
