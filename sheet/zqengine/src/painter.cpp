// The sector painter: backgrounds, grid lines, merged areas, cells, frames,
// diagonals, style marks, comment marks and border lines, in that order.
#include "zqengine/painter.h"

#include <algorithm>
#include <array>
#include <climits>

#include "zqengine/cell.h"
#include "zqengine/helpers.h"
#include "zqengine/style.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::TColor;

namespace zqengine {

namespace {

using zqbase::Canvas;
using zqbase::ColorToRGB;

// Indices of the sector's attribute tables as passed to Attr and GetAttr: the two border-line
// tables, the two diagonal-line tables, the cell colours, the frame kinds and the style bits.
constexpr int kLinesV = 0;  // vertical lines: outer column line, inner row
constexpr int kLinesH = 1;  // horizontal lines: outer row line, inner column
constexpr int kBias1 = 2;
constexpr int kBias2 = 3;
constexpr int kColors = 4;
constexpr int kFrames = 5;
constexpr int kStyles = 6;

// The frame table: edge, flags, clip inset.
constexpr std::array<FrameStyle, 7> kFrameTable = {{
    {0, 0, 0},                                           // frNone
    {zqbase::kEdgeRaisedInner, 0, 1},                    // frFlatUp
    {zqbase::kEdgeSunkenInner, zqbase::kBorderSoft, 1},  // frFlatDown
    {zqbase::kEdgeRaised, zqbase::kBorderSoft, 2},       // frDeepUp
    {zqbase::kEdgeSunken, zqbase::kBorderSoft, 2},       // frDeepDown
    {zqbase::kEdgeBump, 0, 2},                           // frBevelUp
    {zqbase::kEdgeEtched, 0, 2},                         // frBevelDown
}};

// Empties the size arrays when the painter leaves, also by an exception.
class SizeArraysRelease {
 public:
  // Holds only a reference, so the request must outlive this guard.
  explicit SizeArraysRelease(PaintRequest& request) : request_(request) {}
  // Clears the sizes that one PaintSector call read, so they do not remain in the request once
  // that call returns or throws.
  ~SizeArraysRelease() {
    request_.col_widths.clear();
    request_.row_heights.clear();
  }
  SizeArraysRelease(const SizeArraysRelease&) = delete;
  SizeArraysRelease& operator=(const SizeArraysRelease&) = delete;

 private:
  PaintRequest& request_;
};

// Save on entry, Restore on leaving, also by an exception.
class CanvasState {
 public:
  // `active` lets a caller decide at run time whether to save the state without opening a second
  // scope; CellFrame passes false when no clip is needed.
  explicit CanvasState(Canvas& canvas, bool active = true) : canvas_(canvas), active_(active) {
    if (active_) canvas_.Save();
  }
  // Restore runs only when the constructor called Save, which keeps the two calls paired.
  ~CanvasState() {
    if (active_) canvas_.Restore();
  }
  CanvasState(const CanvasState&) = delete;
  CanvasState& operator=(const CanvasState&) = delete;

 private:
  Canvas& canvas_;
  bool active_;
};

// Reads the inclusive range first..last, so the result has last - first + 1 entries, and negative
// sizes read as 0. PaintSector passes last_col and last_row, so each array holds one more entry
// than there are cells, for the far edge's line. For example, rows 0..2 with last_row 2 give three
// heights.
std::vector<int32_t> ReadSizes(const TZeroSList& sizes, int32_t first, int32_t last) {
  std::vector<int32_t> out;
  // An inverted range gives an empty vector; PaintSector then returns without drawing.
  if (last < first) return out;
  out.reserve(static_cast<size_t>(last - first + 1));
  for (int32_t i = first; i <= last; ++i) out.push_back(std::max(sizes.Get(i), 0));
  return out;
}

const TZQBaseStyle* BaseStyleOf(const TZQSection& sector) {
  // Null when there is no base style or it is not a TZQBaseStyle; callers fall back to fixed
  // colours.
  return dynamic_cast<const TZQBaseStyle*>(sector.BaseStyle());
}

TColor BaseColor(const TZQSection& sector) {
  return sector.BaseStyle() != nullptr ? sector.BaseStyle()->Color() : zqbase::clWindow;
}

// Step: the colours of the cells that differ from the base colour; each
// filled rectangle covers the grid lines left of and above its cell and is
// then kept out of the clip region. Neighbours of one colour in a row are
// filled as one rectangle: the same pixels, but where a printed page is
// drawn at another resolution (a PDF shown on the screen) two rectangles
// that only meet leave a faint seam between them.
void PaintBackgrounds(TZQSection& sector, PaintRequest& r) {
  // An empty colour table means no cell differs from the base colour.
  TListSList& table = sector.Attr(kColors);
  if (table.IsEmpty()) return;
  Canvas& canvas = *r.canvas;
  // Both the base colour and each cell's colour go through ColorToRGB, so they are compared as RGB
  // values.
  const TColor base = ColorToRGB(BaseColor(sector));
  // The brush starts at the base colour; fill_run replaces it only when a run's colour differs.
  canvas.brush = zqbase::Brush{base, zqbase::BrushStyle::kSolid, {}};
  // The run of one colour being gathered in the current row: its colour
  // and the pixels of its cells, from `run_left` up to `run_right`.
  bool in_run = false;
  TColor run_color = base;
  int32_t run_left = 0;
  int32_t run_right = 0;
  // Flushes the gathered run, if there is one, as one rectangle. Calling it with no run does
  // nothing, so it is safe to call at every row end.
  auto fill_run = [&](int32_t top, int32_t height) {
    if (!in_run) return;
    in_run = false;
    if (canvas.brush.color != run_color || canvas.brush.style != zqbase::BrushStyle::kSolid) {
      canvas.brush = zqbase::Brush{run_color, zqbase::BrushStyle::kSolid, {}};
    }
    // The rectangle reaches one pixel left of and above the run. For example, a run from left 10
    // over widths 20 and 30 (run_right 60) in a row at top 5 of height 18 fills {9, 4, 60, 23}.
    // Excluding it from the clip keeps the grid lines drawn later off it.
    const Rect fill{run_left - 1, top - 1, run_right, top + height};
    canvas.FillRect(fill);
    canvas.ExcludeClip(fill);
  };
  // Rows past the table's last entry have no colours. last_row is the far edge's index, so the
  // last row of cells is last_row - 1.
  const int32_t last_y = std::min(table.Last(), r.last_row - 1);
  int32_t top = r.y0;
  for (int32_t y = r.first_row; y <= last_y; ++y) {
    // The height arrays start at first_row, hence the offset.
    const int32_t height = r.row_heights[static_cast<size_t>(y - r.first_row)];
    const TSList* row = table.List(y);
    // A zero-height row or a row without colours draws nothing, but `top` still advances, by 0 for
    // a hidden row.
    if (height != 0 && row != nullptr) {
      // Columns past the row's last entry keep the base colour.
      const int32_t last_x = std::min(row->Last(), r.last_col - 1);
      int32_t left = r.x0;
      for (int32_t x = r.first_col; x <= last_x; ++x) {
        const int32_t width = r.col_widths[static_cast<size_t>(x - r.first_col)];
        // A hidden column covers no pixel: it neither starts nor ends a run.
        if (width != 0) {
          const TColor c = ColorToRGB(sector.GetAttr(kColors, x, y));
          // A change of colour ends the current run before the new cell is looked at. For example,
          // the colours red, red, base, red give two runs: cells 0..1 and cell 3.
          if (in_run && c != run_color) fill_run(top, height);
          // A base-coloured cell starts no run and extends none, so the base background shows
          // there.
          if (c != base) {
            if (!in_run) {
              in_run = true;
              run_color = c;
              run_left = left;
            }
            run_right = left + width;
          }
        }
        left += width;
      }
      // Flushed at each row end, so a run never spans two rows.
      fill_run(top, height);
    }
    top += height;
  }
}

// Step: grid lines of both directions, each direction in one call; a line at
// the coordinate of the previous one (a hidden line) goes out once.
void PaintGridLines(const TZQSection& sector, PaintRequest& r) {
  const auto* base = BaseStyleOf(sector);
  const TColor lines = base != nullptr ? base->LinesColor() : zqbase::clBlack;
  // No grid lines when they would have the background's colour, or at a scale of 25 or less.
  if (ColorToRGB(lines) == ColorToRGB(BaseColor(sector)) || r.scale <= 25) return;
  Canvas& canvas = *r.canvas;
  canvas.pen = zqbase::Pen{lines, 1, zqbase::PenStyle::kSolid};
  if (r.horz_lines) {
    std::vector<std::vector<Point>> polys;
    // The first line lies one pixel above the first row. `previous` starts one below it, so that
    // first line is always emitted.
    int32_t y = r.y0 - 1;
    int32_t previous = y - 1;
    for (size_t i = 0; i < r.row_heights.size(); ++i) {
      // A hidden row leaves `y` unchanged, so its line would repeat the previous one. For example,
      // heights 20, 0, 20 from y0 = 0 give lines at -1, 19 and 39; the second 19 is skipped. The
      // extra size entry yields the far edge's line.
      if (y != previous) polys.push_back({{r.x0, y}, {r.x1, y}});
      previous = y;
      y += r.row_heights[i];
    }
    // Each direction goes out in a single PolyPolyline call.
    if (!polys.empty()) canvas.PolyPolyline(polys);
  }
  if (r.vert_lines) {
    std::vector<std::vector<Point>> polys;
    int32_t x = r.x0 - 1;
    int32_t previous = x - 1;
    for (size_t i = 0; i < r.col_widths.size(); ++i) {
      if (x != previous) polys.push_back({{x, r.y0}, {x, r.y1}});
      previous = x;
      x += r.col_widths[i];
    }
    if (!polys.empty()) canvas.PolyPolyline(polys);
  }
}

// Fills the per-position fields of `draw`.
void PreparePosition(const TZQSection& sector, PaintRequest& r, CellDrawRequest& draw, Point p) {
  draw.pos = p;
  // The frame comes from the request's frame_of callback, not directly from the sector, so a
  // caller can supply its own frame lookup.
  draw.frame_kind = static_cast<TZQFrame>(r.frame_of(p.x, p.y));
  // Only the low byte of the style word is used.
  draw.styles = static_cast<TZQCellStyles>(sector.GetAttr(kStyles, p.x, p.y) & 0xFF);
}

// Whether `p` lies in one of the request's merged areas (already painted).
bool InPaintedArea(const std::vector<Rect>& areas, Point p) {
  for (const Rect& a : areas) {
    if (a.Contains(p)) return true;
  }
  return false;
}

// Step: the cells - merged areas first, then every other position.
void PaintCells(TZQSection& sector, PaintRequest& r, CellDrawRequest& draw) {
  Canvas& canvas = *r.canvas;
  std::vector<Rect> painted;
  painted.reserve(r.areas.size());
  // Each merged area is drawn at the pixel_rect that AreasForBlock computed. Frame and styles are
  // taken from its top-left cell.
  for (TZQUnion* area : r.areas) {
    if (area == nullptr) continue;
    PreparePosition(sector, r, draw, {area->rect.left, area->rect.top});
    if (area->cell != nullptr) CellContent(sector, r, draw, *area->cell, area->pixel_rect);
    CellFrame(sector, r, draw, area->pixel_rect);
    // Excluding the area from the clip keeps the per-cell pass below from drawing over it;
    // PaintSector resets the clip afterwards.
    canvas.ExcludeClip(area->pixel_rect);
    // The area's cell rectangle is kept so that its member positions are skipped below.
    painted.push_back(area->rect);
  }
  int32_t top = r.y0;
  for (int32_t y = r.first_row; y < r.last_row; ++y) {
    const int32_t height = r.row_heights[static_cast<size_t>(y - r.first_row)];
    if (height == 0) continue;
    const TZQRow* row = sector.Row(y);
    int32_t left = r.x0;
    for (int32_t x = r.first_col; x < r.last_col; ++x) {
      const int32_t width = r.col_widths[static_cast<size_t>(x - r.first_col)];
      if (width == 0) continue;
      const Rect rect{left, top, left + width, top + height};
      // `left` advances before the checks that skip a position, so skipped positions still count
      // toward later columns.
      left += width;
      if (!painted.empty() && InPaintedArea(painted, {x, y})) continue;
      TZQCell* cell = row != nullptr ? row->Cell(x) : nullptr;
      // A cell flagged kAnchor is not drawn on its own at its position.
      if (cell != nullptr && cell->HasState(TZQPersistent::kAnchor)) continue;
      PreparePosition(sector, r, draw, {x, y});
      if (cell != nullptr) CellContent(sector, r, draw, *cell, rect);
      CellFrame(sector, r, draw, rect);
    }
    top += height;
  }
}

// Draws one border table: vertical (kLinesV) or horizontal (kLinesH) lines.
void PaintBorderTable(TZQSection& sector, PaintRequest& r, int table_index) {
  // One routine serves both tables by swapping roles. For vertical lines the outer index walks
  // columns, giving each line's x, and the inner index walks rows, giving the segments.
  const bool vertical = table_index == kLinesV;
  const std::vector<int32_t>& outer_sizes = vertical ? r.col_widths : r.row_heights;
  const std::vector<int32_t>& inner_sizes = vertical ? r.row_heights : r.col_widths;
  const int32_t outer_first = vertical ? r.first_col : r.first_row;
  // The outer range includes last, its extra size entry, so the line at the far edge is drawn as
  // well. The inner range stops at the last cell.
  const int32_t outer_last = vertical ? r.last_col : r.last_row;  // the far edge's line
  const int32_t inner_first = vertical ? r.first_row : r.first_col;
  const int32_t inner_last = (vertical ? r.last_row : r.last_col) - 1;
  const int32_t outer_origin = vertical ? r.x0 : r.y0;
  const int32_t inner_origin = vertical ? r.y0 : r.x0;
  TListSList& table = sector.Attr(table_index);
  if (table.IsEmpty()) return;
  Canvas& canvas = *r.canvas;
  bool pen_set = false;
  // Lines sit one pixel before each outer position, matching PaintGridLines.
  int32_t at = outer_origin - 1;
  const int32_t last_o = std::min(outer_last, table.Last());
  for (int32_t o = outer_first; o <= last_o; ++o) {
    const int32_t outer_size = outer_sizes[static_cast<size_t>(o - outer_first)];
    const TSList* lines = table.List(o);
    // A hidden outer position or one without a line list draws nothing; `at` advances by its size,
    // which is 0 when it is hidden.
    if (outer_size != 0 && lines != nullptr) {
      const int32_t last_i = std::min(inner_last, lines->Last());
      int32_t start = inner_origin;
      for (int32_t i = inner_first; i <= last_i; ++i) {
        const int32_t extent = inner_sizes[static_cast<size_t>(i - inner_first)];
        // Each entry is a packed line word; a thickness of 0 means no line.
        const TZQLine line = UnpackLine(static_cast<int32_t>(lines->Get(i)));
        if (extent != 0 && line.thickness > 0) {
          // `pen_set` forces the first assignment. After that, the pen changes only when width or
          // colour differ from the previous segment.
          if (!pen_set || canvas.pen.width != line.thickness || canvas.pen.color != line.color) {
            canvas.pen = zqbase::Pen{line.color, line.thickness, zqbase::PenStyle::kSolid};
            pen_set = true;
          }
          // From the pixel before the cell to its last pixel (the end point
          // itself is not drawn).
          if (vertical) {
            canvas.MoveTo({at, start - 1});
            canvas.LineTo({at, start + extent});
          } else {
            canvas.MoveTo({start - 1, at});
            canvas.LineTo({start + extent, at});
          }
        }
        start += extent;
      }
    }
    at += outer_size;
  }
}

}  // namespace

FrameStyle FrameStyleOf(uint8_t frame_kind) {
  // Kinds beyond the table fall back to the frNone row.
  const FrameStyle& row =
      frame_kind < kFrameTable.size() ? kFrameTable[frame_kind] : kFrameTable[0];
  // kBorderRect is added to every row's flags. For example, kind 3 gives {kEdgeRaised, kBorderSoft
  // | kBorderRect, 2}, and kind 9 gives {0, kBorderRect, 0}.
  return {row.edge, row.flags | zqbase::kBorderRect, row.inset};
}

FrameOfProc SectorFrameOf(const TZQSection& sector) {
  // The lambda keeps a reference to the sector, so it must not be called after the sector is gone.
  return [&sector](int32_t x, int32_t y) {
    return static_cast<uint8_t>(sector.GetAttr(kFrames, x, y) & 0xFF);
  };
}

std::vector<TZQUnion*> AreasForBlock(const TZQSection& sector, const Rect& cells,
                                     const TZeroSList& col_sizes, const TZeroSList& row_sizes,
                                     int32_t x0, int32_t y0) {
  std::vector<TZQUnion*> out;
  // An empty block yields no areas.
  if (cells.IsEmpty()) return out;
  const int64_t col_base = col_sizes.Sum(cells.left);
  const int64_t row_base = row_sizes.Sum(cells.top);
  // Computes a pixel as the origin plus the area edge's Sum minus the block's Sum, in 64 bits and
  // clamped to int32. For example, a block Sum of 100 and an area Sum of 60 at origin 10 give -30,
  // so an area starting left of the block begins left of x0.
  auto at = [](int32_t origin, int64_t sum, int64_t base) {
    return static_cast<int32_t>(std::clamp<int64_t>(origin + sum - base, INT32_MIN, INT32_MAX));
  };
  for (const auto& area : sector.Unions()) {
    const Rect& c = area->rect;
    if (IntersectRect(c, cells).IsEmpty()) continue;
    // The pixel rectangle is stored in the area object itself; PaintCells and PaintSector read it
    // from there.
    area->pixel_rect = {
        at(x0, col_sizes.Sum(c.left), col_base), at(y0, row_sizes.Sum(c.top), row_base),
        at(x0, col_sizes.Sum(c.right), col_base), at(y0, row_sizes.Sum(c.bottom), row_base)};
    out.push_back(area.get());
  }
  return out;
}

void PaintSector(TZQSection& sector, PaintRequest& r) {
  // Created first, so the size arrays are cleared even when the check below raises.
  SizeArraysRelease release(r);
  if (r.canvas == nullptr || r.col_sizes == nullptr || r.row_sizes == nullptr) {
    RaiseGridError("Invalid TCanvas reference!");
  }
  Canvas& canvas = *r.canvas;
  // Without a caller-supplied lookup, frames come from the sector's own frame table.
  if (!r.frame_of) r.frame_of = SectorFrameOf(sector);
  r.col_widths = ReadSizes(*r.col_sizes, r.first_col, r.last_col);
  r.row_heights = ReadSizes(*r.row_sizes, r.first_row, r.last_row);
  if (r.col_widths.empty() || r.row_heights.empty()) return;  // an empty block

  // The order matters. Backgrounds exclude their fills from the clip, then the hook runs, then the
  // areas are excluded, so the grid lines skip all of these. The clip is reset before any cell is
  // drawn.
  PaintBackgrounds(sector, r);
  if (r.hook) r.hook(r);
  for (const TZQUnion* area : r.areas) {
    if (area == nullptr) continue;
    const Rect& p = area->pixel_rect;
    // The exclusion stops one pixel short on the right and bottom, where the grid line at x0 - 1
    // plus the column sizes falls. The area's outer lines therefore stay while its inner lines are
    // suppressed.
    canvas.ExcludeClip({p.left, p.top, p.right - 1, p.bottom - 1});
  }
  PaintGridLines(sector, r);
  canvas.ResetClip();

  CellDrawRequest draw;
  draw.canvas = &canvas;
  // The scale is clamped into 1..32767 to fit the int16 field.
  draw.scale = static_cast<int16_t>(std::clamp(r.scale, 1, 32767));
  draw.show_style_marks = r.show_style_marks;
  if (const auto* base = BaseStyleOf(sector)) draw.error_color = base->ErrorColor();
  try {
    PaintCells(sector, r, draw);
  } catch (...) {
    canvas.ResetClip();
    throw;
  }
  canvas.ResetClip();

  // Only client sectors draw border lines, and they are drawn last, over the cells.
  if (sector.Kind() == sClient) {
    PaintBorderTable(sector, r, kLinesV);
    PaintBorderTable(sector, r, kLinesH);
  }
}

void CellFrame(TZQSection& sector, PaintRequest& r, CellDrawRequest& draw, const Rect& rect) {
  Canvas& canvas = *r.canvas;
  const FrameStyle frame = FrameStyleOf(draw.frame_kind);
  // frNone has edge 0 and draws no edge.
  if (frame.edge != 0) canvas.DrawEdge(rect, frame.edge, frame.flags);

  const TZQLine bias1 = UnpackLine(sector.GetAttr(kBias1, draw.pos.x, draw.pos.y));
  const TZQLine bias2 = UnpackLine(sector.GetAttr(kBias2, draw.pos.x, draw.pos.y));
  if (bias1.thickness > 0 || bias2.thickness > 0) {
    // A thick pen reaches beyond the line's ends: keep it inside the cell.
    CanvasState saved(canvas, bias1.thickness >= 3 || bias2.thickness >= 3);
    if (bias1.thickness >= 3 || bias2.thickness >= 3) canvas.IntersectClip(rect);
    if (bias1.thickness > 0) {
      canvas.pen = zqbase::Pen{bias1.color, bias1.thickness, zqbase::PenStyle::kSolid};
      canvas.MoveTo({rect.left, rect.top});
      // The first diagonal runs from the top-left to the bottom-right pixel; the second runs from
      // top-right to bottom-left.
      canvas.LineTo({rect.right - 1, rect.bottom - 1});
    }
    if (bias2.thickness > 0) {
      canvas.pen = zqbase::Pen{bias2.color, bias2.thickness, zqbase::PenStyle::kSolid};
      canvas.MoveTo({rect.right - 1, rect.top});
      canvas.LineTo({rect.left, rect.bottom - 1});
    }
  }

  if (r.show_style_marks) {
    if (draw.styles & CellStyleBit(csProtect)) {
      // Protected cells get a 3×3 inverted square in the top-left corner.
      canvas.InvertRect({rect.left, rect.top, rect.left + 3, rect.top + 3});
    }
    if (draw.styles & CellStyleBit(csHidden)) {
      canvas.HatchInvertRect(rect, {rect.left, rect.top});
    }
    if (draw.styles & CellStyleBit(csNotify)) canvas.DrawFocusRect(rect);
  }
}

void CellContent(TZQSection& /*sector*/, PaintRequest& r, CellDrawRequest& draw, TZQCell& cell,
                 const Rect& rect) {
  // The queued repaint flag is cleared before the early returns, so any paint of the position
  // counts as the repaint.
  cell.SetState(TZQPersistent::kRepaintQueued, false);
  // A cell in the editing state gets no content drawn here; its frame is still drawn by CellFrame.
  if (cell.HasState(TZQPersistent::kEditing)) return;
  // Hidden cells are drawn only when style marks or hidden cells are shown.
  if (!r.show_style_marks && !r.show_hidden && (draw.styles & CellStyleBit(csHidden))) return;

  Canvas& canvas = *r.canvas;
  // The clip, font and pen changes below fall within this saved state.
  CanvasState saved(canvas);
  const FrameStyle frame = FrameStyleOf(draw.frame_kind);
  // Without a frame, the clip drops the last column and row of pixels, where the grid line lies:
  // {0, 0, 50, 20} becomes {0, 0, 49, 19}. A frame shrinks the clip by its inset instead.
  const Rect clip = frame.inset == 0 ? Rect{rect.left, rect.top, rect.right - 1, rect.bottom - 1}
                                     : rect.Inflated(-frame.inset, -frame.inset);
  canvas.IntersectClip(clip);

  const TZQLayout layout = cell.Layout();
  draw.horz_align = layout.horz_align;
  draw.vert_align = layout.vert_align;
  draw.indent = layout.indent;
  draw.wrap_mode = layout.wrap_mode;
  // The font comes from the nearest owner of the font group along the based-on chain; with no
  // owner, a default description is used.
  TZQPersistent* font_owner = cell.OwnerOf(prFont);
  draw.font = font_owner != nullptr ? font_owner->Font().Desc() : zqbase::FontDesc{};
  Rect inner = rect;
  // The indent is taken off both sides of the text box.
  inner.left += layout.indent;
  inner.right -= layout.indent;

  zqbase::FontDesc font = draw.font;
  // Points are scaled by the percentage in 64 bits, and the result is truncated: 10 pt at 150
  // gives 15, and 11 pt gives 16.
  font.SetSizeInPoints(static_cast<int32_t>(int64_t{font.SizeInPoints()} * r.scale / 100));
  canvas.font = font;
  canvas.transparent_text = true;
  cell.Draw(draw, inner);

  // A comment mark is a red triangle in the top-right corner with 4-pixel legs: (right-5, top),
  // (right-1, top), (right-1, top+4).
  if (r.show_comment_marks && (cell.Owns(prHint) || (draw.styles & CellStyleBit(csExtHint)))) {
    canvas.pen = zqbase::Pen{zqbase::clRed, 1, zqbase::PenStyle::kSolid};
    canvas.brush = zqbase::Brush{zqbase::clRed, zqbase::BrushStyle::kSolid, {}};
    canvas.Polygon(
        {{rect.right - 5, rect.top}, {rect.right - 1, rect.top}, {rect.right - 1, rect.top + 4}});
  }
}

}  // namespace zqengine
