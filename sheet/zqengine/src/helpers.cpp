// Cell names, span shifting, property-word packing, rectangle arithmetic
// and the other small routines the sheet model and its views share.
#include "zqengine/helpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

#include "zqbase/format.h"
#include "zqengine/errors.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::TColor;

namespace zqengine {

namespace {

// Clamps a 64-bit intermediate into the int32 range, so sums such as INT32_MAX + 1 stay at
// INT32_MAX instead of wrapping.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

bool IsAsciiLetter(char ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// Rounds to nearest, ties to even, as the platform's Round does.
int32_t RoundEven(double value) {
  // The clamp to ±9e18 keeps the int64 conversion in range for huge or infinite inputs; Saturate
  // then narrows to int32. For example, 2.5 gives 2 and 3.5 gives 4.
  return Saturate(static_cast<int64_t>(std::clamp(std::nearbyint(value), -9.0e18, 9.0e18)));
}

}  // namespace

void RaiseGridError(std::string_view message) { throw EZQGridError(std::string(message)); }

// Returns an empty string when ch is absent.
std::string TextAfter(std::string_view text, char ch) {
  size_t at = text.find(ch);
  return at == std::string_view::npos ? std::string() : std::string(text.substr(at + 1));
}

// When ch is absent, npos makes substr keep the whole text.
std::string TextBefore(std::string_view text, char ch) {
  return std::string(text.substr(0, text.find(ch)));
}

// Uses bijective base 26, so there is no zero digit. Column 0 gives n=1 and "A". Column 26 gives
// n=27, which yields 'A' and then n=1, which yields 'A', so the result is "AA". Negative columns
// give "". The int64 prevents overflow at INT32_MAX + 1.
std::string ColumnName(int32_t column) {
  if (column < 0) return "";
  std::string name;
  int64_t n = int64_t{column} + 1;
  while (n > 0) {
    name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    n = (n - 1) / 26;
  }
  return name;
}

std::string CellName(Point cell) {
  return ColumnName(cell.x) + std::to_string(int64_t{cell.y} + 1);
}

// Leading ASCII letters form the column and the rest must parse as a 1-based row. For "ab10",
// letters=2 and row=9; 'a'&~0x20 is 'A' (65), so fold goes 1, then 27, and the column is 26. A
// missing letter, a missing or unparsable number, or row 0 raises kUnknownIdentifier.
Point ParseCellName(std::string_view name) {
  size_t letters = 0;
  while (letters < name.size() && IsAsciiLetter(name[letters])) ++letters;
  int64_t number = zqbase::TryStrToInt(name.substr(letters)).value_or(-1);
  int64_t row = number - 1;
  if (letters == 0 || row < 0) RaiseGridError(messages::kUnknownIdentifier);
  int64_t fold = 0;
  for (size_t i = 0; i < letters; ++i) {
    char upper = static_cast<char>(name[i] & ~0x20);
    fold = fold * 26 + (upper - 64);
    // Past 32 bits the platform's arithmetic would wrap to a wrong column.
    if (fold - 1 > std::numeric_limits<int32_t>::max()) {
      RaiseGridError(messages::kUnknownIdentifier);
    }
  }
  return {static_cast<int32_t>(fold - 1), static_cast<int32_t>(row)};
}

// Moves a half-open span [first,last) for count items inserted (count > 0) or deleted (count < 0)
// at at. Insert 2 at 5 into [3,7): last becomes 9. Delete 3 at 5 from [3,7): last becomes
// max(5,4)=5, giving [3,5). Deletions never pull an edge below at, and last==at stays put. Returns
// true when the span has become empty.
bool ShiftSpan(int32_t at, int32_t count, int32_t& first, int32_t& last) {
  if (count > 0) {
    if (first >= at) first = Saturate(int64_t{first} + count);
    if (last >= at) last = Saturate(int64_t{last} + count);
  } else if (count < 0) {
    if (first >= at) first = Saturate(std::max<int64_t>(at, int64_t{first} + count));
    if (last > at) last = Saturate(std::max<int64_t>(at, int64_t{last} + count));
  }
  return first >= last;
}

bool ShiftRect(int axis, int32_t at, int32_t count, Rect& rect) {
  return axis == 0 ? ShiftSpan(at, count, rect.left, rect.right)
                   : ShiftSpan(at, count, rect.top, rect.bottom);
}

// For sCols and sClient the left edge is pinned to 0; other sectors pin right to 0. Rows work the
// same way with sRows/sClient. The final min calls turn an inverted result into an empty rect
// instead of a negative one.
Rect SectorPart(TZQSector sector, const Rect& extent) {
  Rect part = extent;
  if (sector == sCols || sector == sClient) {
    part.left = 0;
  } else {
    part.right = 0;
  }
  if (sector == sRows || sector == sClient) {
    part.top = 0;
  } else {
    part.bottom = 0;
  }
  part.left = std::min(part.left, part.right);
  part.top = std::min(part.top, part.bottom);
  return part;
}

// Word 0 means no line. Bits 29–30 hold the thickness and the remaining bits hold the colour.
TZQLine UnpackLine(int32_t word) {
  if (word == 0) return {0, zqbase::clNone};
  uint32_t w = static_cast<uint32_t>(word);
  return {static_cast<int32_t>((w >> 29) & 3), static_cast<TColor>(w & 0x9FFFFFFFu)};
}

// Thickness is clamped to 0..3. A zero thickness or clNone packs to 0, so it reads back as {0,
// clNone}. Thickness 2 with colour 0xFF packs to 0x400000FF. The mask keeps colour bits out of the
// thickness field.
int32_t PackLine(const TZQLine& line) {
  int32_t thickness = std::clamp(line.thickness, 0, 3);
  if (thickness == 0 || line.color == zqbase::clNone) return 0;
  return static_cast<int32_t>((static_cast<uint32_t>(line.color) & 0x9FFFFFFFu) |
                              (static_cast<uint32_t>(thickness) << 29));
}

TZQLayout UnpackLayout(int32_t word) {
  uint32_t w = static_cast<uint32_t>(word);
  return {static_cast<uint16_t>(w & 0xFFFF), static_cast<TZQHorzAlign>((w >> 16) & 0xF),
          static_cast<TZQVertAlign>((w >> 20) & 0xF), static_cast<TZQWrapMode>((w >> 24) & 0xF)};
}

// Indent occupies the low 16 bits; horizontal, vertical and wrap modes take 4 bits each at bits
// 16, 20 and 24, mirroring UnpackLayout.
int32_t PackLayout(const TZQLayout& layout) {
  return static_cast<int32_t>(uint32_t{layout.indent} | (uint32_t{layout.horz_align} & 0xF) << 16 |
                              (uint32_t{layout.vert_align} & 0xF) << 20 |
                              (uint32_t{layout.wrap_mode} & 0xF) << 24);
}

// Turns two inclusive corner cells, in any order, into a half-open rect. For (3,5) and (1,2) it
// returns {1,2,4,6}.
Rect CellsRect(Point p1, Point p2) {
  return {std::min(p1.x, p2.x), std::min(p1.y, p2.y), Saturate(int64_t{std::max(p1.x, p2.x)} + 1),
          Saturate(int64_t{std::max(p1.y, p2.y)} + 1)};
}

// Yields up to four strips of the union outside the intersection: left, top, right and bottom, in
// slots 0–3. Disjoint rects are returned as they stand in slots 0 and 1. A slot whose candidate
// corners all lie outside both rects stays value-initialized.
std::array<Rect, 4> XorRects(const Rect& a, const Rect& b) {
  std::array<Rect, 4> result{};
  const Rect i = zqbase::IntersectRect(a, b);
  if (i.IsEmpty()) {
    result[0] = a;
    result[1] = b;
    return result;
  }
  const Rect u{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
  auto inside = [&](Point p) {
    return PointInRectIncl(p.x, p.y, a) || PointInRectIncl(p.x, p.y, b);
  };
  // Builds a strip from three candidate corners; false when none fits.
  auto build = [&](Rect& r, Point p1, Point p2, Point p3) {
    Point top_left, bottom_right;
    if (inside(p1)) {
      top_left = p1;
      bottom_right = inside(p3) ? p3 : p2;
    } else if (inside(p2)) {
      top_left = p2;
      bottom_right = p3;
    } else {
      return false;
    }
    r = {top_left.x, top_left.y, bottom_right.x, bottom_right.y};
    return true;
  };
  if (build(result[0], {u.left, u.top}, {u.left, i.top}, {u.left, i.bottom})) {
    result[0].right = i.left;
  }
  if (build(result[1], {i.left, u.top}, {i.right, u.top}, {u.right, u.top})) {
    result[1].bottom = i.top;
  }
  if (build(result[2], {u.right, i.top}, {u.right, i.bottom}, {u.right, u.bottom})) {
    result[2].left = i.right;
  }
  if (build(result[3], {u.left, u.bottom}, {i.left, u.bottom}, {i.right, u.bottom})) {
    result[3].top = i.bottom;
  }
  return result;
}

// The head triangle has its tip at to and a base 6 px back, spreading 3 px to each side, rotated
// by the line's angle. From (0,0) to (10,0) the angle is 0, giving (10,0), (4,-3) and (4,3). The
// quadrant fixes cover dx<0 because integer dy is either ≤0 or ≥1.
void DrawArrow(zqbase::Canvas& canvas, Point from, Point to) {
  canvas.MoveTo(from);
  canvas.LineTo(to);
  const double dx = static_cast<double>(to.x) - from.x;
  const double dy = static_cast<double>(to.y) - from.y;
  double angle;
  if (dx == 0) {
    angle = dy >= 1 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  } else {
    angle = std::atan(dy / dx);
    if (dx < 0 && dy <= 0) angle -= std::numbers::pi;
    if (dx < 0 && dy >= 1) angle += std::numbers::pi;
  }
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  std::vector<Point> head;
  for (Point corner : {Point{0, 0}, Point{-6, -3}, Point{-6, 3}}) {
    head.push_back({Saturate(int64_t{RoundEven(corner.x * c - corner.y * s)} + to.x),
                    Saturate(int64_t{RoundEven(corner.x * s + corner.y * c)} + to.y)});
  }
  canvas.Polygon(head);
}

// The walk starts at window itself, so a window counts as its own ancestor. Without parent_of,
// only window is checked.
bool IsWindowAncestor(ZQWindowHandle ancestor, ZQWindowHandle window,
                      const ZQParentQuery& parent_of) {
  if (ancestor == nullptr) return false;
  for (ZQWindowHandle w = window; w != nullptr; w = parent_of ? parent_of(w) : nullptr) {
    if (w == ancestor) return true;
  }
  return false;
}

namespace {

std::map<const zqbase::Component*, ZQDesigner*>& Designers() {
  static std::map<const zqbase::Component*, ZQDesigner*> designers;
  return designers;
}

}  // namespace

// A null designer unregisters the form.
void AttachDesigner(zqbase::Component* form, ZQDesigner* designer) {
  if (designer == nullptr) {
    Designers().erase(form);
  } else {
    Designers()[form] = designer;
  }
}

// Walks the whole owner chain without stopping at the first match, so every registered owner that
// is designing and not being read receives Modified.
void NotifyDesigner(zqbase::Component* component) {
  using zqbase::ComponentState;
  for (zqbase::Component* c = component; c != nullptr; c = c->Owner()) {
    auto it = Designers().find(c);
    if (it == Designers().end()) continue;
    if (c->HasState(ComponentState::kDesigning) && !c->HasState(ComponentState::kReading)) {
      it->second->Modified();
    }
  }
}

}  // namespace zqengine
