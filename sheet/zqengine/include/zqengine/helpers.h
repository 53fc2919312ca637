// Small routines the sheet model, the grid and the actions share: the set's
// error, A1-style cell names, moving spans of lines, packing property words,
// cell-rectangle arithmetic, the arrow of comment connectors, window
// ancestry and the form designer's "modified" notice.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "zqbase/canvas.h"
#include "zqbase/classes.h"
#include "zqbase/graphics.h"
#include "zqengine/types.h"

namespace zqengine {

[[noreturn]] void RaiseGridError(std::string_view message);

// The text after the first `ch`; empty when there is none.
std::string TextAfter(std::string_view text, char ch);
// The text before the first `ch`; all of it when there is none.
std::string TextBefore(std::string_view text, char ch);

// A, B, ..., Z, AA, ... for columns 0, 1, ...; empty for a negative column.
std::string ColumnName(int32_t column);
// The column's name and the row counted from 1: (0, 0) is A1.
std::string CellName(zqbase::Point cell);
// The cell a name such as "B2" or "ab3" stands for (letters case-insensitive).
// Raises EZQGridError "Unknown identifier!" when the name is not ASCII
// letters followed by a row number from 1, or the column or row does not fit
// 32 bits.
zqbase::Point ParseCellName(std::string_view name);

// Moves the span first..last (last exclusive) for `count` lines inserted at
// `at` (count > 0) or -count lines deleted from `at` (count < 0). True when
// the span is now empty.
bool ShiftSpan(int32_t at, int32_t count, int32_t& first, int32_t& last);
// ShiftSpan on the columns (axis 0) or the rows (axis 1) of `rect`.
bool ShiftRect(int axis, int32_t at, int32_t count, zqbase::Rect& rect);

// The part of the sheet extent (-TitleCols, -TitleRows, ColCount, RowCount)
// that belongs to `sector`; empty when the sector has no lines.
zqbase::Rect SectorPart(TZQSector sector, const zqbase::Rect& extent);

// The line word: 0 is no line; else bits 29-30 the thickness and the rest
// the colour (bit 31 kept for system colours).
TZQLine UnpackLine(int32_t word);
// 0 for thickness 0 or colour clNone. A thickness outside 0..3 is clamped
// into it, so it never spills into the colour's system bit.
int32_t PackLine(const TZQLine& line);
TZQLayout UnpackLayout(int32_t word);
int32_t PackLayout(const TZQLayout& layout);
inline TZQLine MakeLine(zqbase::TColor color, int32_t thickness) { return {thickness, color}; }
inline zqbase::Point MakePoint(int32_t x, int32_t y) { return {x, y}; }

// The cell rectangle covering both cells.
zqbase::Rect CellsRect(zqbase::Point p1, zqbase::Point p2);
// Whether (x, y) lies in rect, right and bottom edges included.
inline bool PointInRectIncl(int32_t x, int32_t y, const zqbase::Rect& rect) {
  return rect.left <= x && x <= rect.right && rect.top <= y && y <= rect.bottom;
}
// Up to four rectangles (left, top, right, bottom strips; unused ones all
// zero) covering the cells that lie in exactly one of a and b.
std::array<zqbase::Rect, 4> XorRects(const zqbase::Rect& a, const zqbase::Rect& b);

// A line from `from` to `to` and a filled arrow head whose tip is `to`, in
// the canvas's pen and brush.
void DrawArrow(zqbase::Canvas& canvas, zqbase::Point from, zqbase::Point to);

// A window, as the windowing layer knows it, and its parent query.
using ZQWindowHandle = const void*;
using ZQParentQuery = std::function<ZQWindowHandle(ZQWindowHandle)>;
// True when `ancestor` is `window` or one of its parents.
bool IsWindowAncestor(ZQWindowHandle ancestor, ZQWindowHandle window,
                      const ZQParentQuery& parent_of);

// A form designer, told when a design-time object of its form changed.
class ZQDesigner {
 public:
  virtual ~ZQDesigner() = default;
  virtual void Modified() = 0;
};
// Attaches a designer to a form (null detaches it).
void AttachDesigner(zqbase::Component* form, ZQDesigner* designer);
// Tells the designer of every form from `component` up through its owners
// that is being designed and not being read.
void NotifyDesigner(zqbase::Component* component);

}  // namespace zqengine
