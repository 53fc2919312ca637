// The sector painter: draws a visible block of one sector onto a canvas -
// background colours, grid lines, merged areas, cell contents, frames,
// diagonal lines, style marks, comment marks and the border lines of the
// body. Its callers are the grid's panes (into an off-screen image) and the
// sheet's printing (onto a printer page or a recorded page). The caller
// describes the block in a PaintRequest; each cell draws itself through its
// value class (TZQValue::Draw).
//
// How a caller uses it (a grid pane, for instance):
//   PaintRequest r;
//   r.col_sizes = &columns;  r.row_sizes = &rows;   // pixel sizes at the zoom
//   r.canvas = &canvas;                               // origin at the block's device origin
//   r.first_col = 3; r.last_col = 12;                 // last_* exclusive
//   r.first_row = 0; r.last_row = 40;
//   r.x0 = 0; r.y0 = 0;                               // first column's left, first row's top pixel
//   r.x1 = pane_width; r.y1 = pane_height;            // where grid lines end
//   r.areas = MergedAreasFor(sector, block, ...);     // each with pixel_rect set
//   r.frame_of = SectorFrameOf(sector);               // or the pane's own (pressed titles)
//   r.hook = [&](PaintRequest& q) { ...fill the rest of the background... };
//   PaintSector(sector, r);
// Coordinates are device pixels of the canvas. The painter changes the
// canvas's clip, pen, brush and font and leaves the clip reset.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "zqbase/canvas.h"
#include "zqengine/sector.h"
#include "zqengine/slist.h"
#include "zqengine/value.h"

namespace zqengine {

struct PaintRequest;

// The frame kind (TZQFrame) to draw at a sector position.
using FrameOfProc = std::function<uint8_t(int32_t x, int32_t y)>;
// Called once after the background colours, to fill the rest of the
// background (the pane's colour, the sheet's picture).
using PaintHookProc = std::function<void(PaintRequest& request)>;

struct PaintRequest {
  // Column widths and row heights in device pixels at the painting scale
  // (hidden lines 0). Not owned; required.
  const TZeroSList* col_sizes = nullptr;
  const TZeroSList* row_sizes = nullptr;
  // Filled by PaintSector for first_col..last_col and first_row..last_row,
  // both inclusive, and emptied again when it returns.
  std::vector<int32_t> col_widths;
  std::vector<int32_t> row_heights;
  // The merged areas that touch the block, each with its pixel_rect set by
  // the caller (device pixels). Painted once each, before the other cells.
  std::vector<TZQUnion*> areas;
  // Zoom in percent: fonts are scaled by it; grid lines need more than 25.
  int32_t scale = 100;
  // A second scale word, carried for the caller.
  int32_t scale2 = 100;
  zqbase::Canvas* canvas = nullptr;
  // The block of cells (last_col and last_row exclusive) ...
  int32_t first_col = 0;
  int32_t first_row = 0;
  int32_t last_col = 0;
  int32_t last_row = 0;
  // ... and its pixels: the left and top pixel of the first column and row,
  // and the right and bottom ends of the grid lines.
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t x1 = 0;
  int32_t y1 = 0;
  // The caller's clip rectangle (a pane's update rectangle, the scaled print
  // rectangle); only the hook reads it.
  zqbase::Rect clip_rect;
  bool vert_lines = true;
  bool horz_lines = true;
  // Edit mode: protected, hidden and notifying cells show their marks.
  bool show_style_marks = false;
  // Cells styled csHidden are drawn.
  bool show_hidden = false;
  // Cells with a hint get the red corner triangle.
  bool show_comment_marks = false;
  // Null: the sector's own frame entry (SectorFrameOf).
  FrameOfProc frame_of;
  // Null: nothing.
  PaintHookProc hook;
};

// The frame-table row of a frame kind: the edge and flags of the canvas's
// DrawEdge (flags always include kBorderRect) and how far the content's clip
// lies inside the cell rectangle. Kinds beyond the table count as frNone.
struct FrameStyle {
  uint32_t edge;
  uint32_t flags;
  int32_t inset;  // 0: right and bottom reduced by 1; n > 0: inflated by -n
};
FrameStyle FrameStyleOf(uint8_t frame_kind);

// The sector's frame attribute at (x, y).
FrameOfProc SectorFrameOf(const TZQSection& sector);

// The merged areas of `sector` that meet the cell block `cells`, each with
// its pixel_rect set from the sizes: the block's first column and row begin
// at pixel (x0, y0), so an area reaching in from outside starts before it.
// What a caller puts into PaintRequest::areas.
std::vector<TZQUnion*> AreasForBlock(const TZQSection& sector, const zqbase::Rect& cells,
                                     const TZeroSList& col_sizes, const TZeroSList& row_sizes,
                                     int32_t x0, int32_t y0);

// Paints the block of `request` (see PaintRequest). Raises what a cell's
// drawing raises; the canvas is left unclipped and the size arrays emptied
// in any case.
void PaintSector(TZQSection& sector, PaintRequest& request);

// The frame, the diagonals and (with show_style_marks) the style marks of
// one cell rectangle; `draw` carries the frame kind, styles and position.
void CellFrame(TZQSection& sector, PaintRequest& request, CellDrawRequest& draw,
               const zqbase::Rect& rect);

// The content of one cell in `rect`: clipped inside its frame, narrowed by
// its indent, in its font at the request's scale; then the comment mark.
// Clears the cell's pending-repaint flag; draws nothing for a cell under an
// in-cell editor or a hidden cell outside edit mode.
void CellContent(TZQSection& sector, PaintRequest& request, CellDrawRequest& draw, TZQCell& cell,
                 const zqbase::Rect& rect);

}  // namespace zqengine
