// The formatting vocabulary of cells, ranges and styles: alignments,
// wrapping, sides and lines, frames, cell styles, property groups, and the
// sectors a sheet is made of.
#pragma once

#include <cstdint>

#include "zqbase/graphics.h"

namespace zqengine {

enum TZQHorzAlign : uint8_t { haLeft, haRight, haCenter };
enum TZQVertAlign : uint8_t { vaTop, vaBottom, vaCenter };
enum TZQWrapMode : uint8_t { wmClip, wmEllipsis, wmWrapWords };

// The eight lines of a cell; the first eight property words in this order.
enum TZQSide : uint8_t { sLeft, sTop, sRight, sBottom, sBias1, sBias2, sHInside, sVInside };
// A set of sides, bit n = side n.
using TZQSides = uint8_t;
inline constexpr TZQSides SideBit(TZQSide side) { return static_cast<TZQSides>(1u << side); }
inline constexpr int kSideCount = 8;

enum TZQFrame : uint8_t {
  frNone,
  frFlatUp,
  frFlatDown,
  frDeepUp,
  frDeepDown,
  frBevelUp,
  frBevelDown
};

enum TZQCellStyle : uint8_t { csHidden, csProtect, csReadOnly, csNotify, csExtHint, csWriteNotify };
// A set of cell styles, bit n = style n.
using TZQCellStyles = uint8_t;
inline constexpr TZQCellStyles CellStyleBit(TZQCellStyle style) {
  return static_cast<TZQCellStyles>(1u << style);
}

// The property groups an object owns or inherits.
enum TZQProp : uint8_t {
  prBasedOn,
  prControl,
  prLayout,
  prColor,
  prFont,
  prBorder,
  prFrame,
  prStyles,
  prValue,
  prHint,
};
inline constexpr int kPropCount = 10;
// A set of property groups, bit n = group n.
using TZQProps = uint16_t;
inline constexpr TZQProps PropBit(TZQProp group) { return static_cast<TZQProps>(1u << group); }

// The indexes of the property words after the eight lines.
inline constexpr int kWordColor = 8;
inline constexpr int kWordFrame = 9;
inline constexpr int kWordStyles = 10;
inline constexpr int kWordLayout = 11;
inline constexpr int kWordCount = 12;

// The four sectors of a sheet: column titles, row titles, the corner, the body.
enum TZQSector : uint8_t { sCols, sRows, sTitle, sClient };

// One cell line: 0 to 3 pixels (0 = none) in a colour.
struct TZQLine {
  int32_t thickness = 0;
  zqbase::TColor color = zqbase::clNone;
  bool operator==(const TZQLine&) const = default;
};

// What the layout word holds.
struct TZQLayout {
  uint16_t indent = 0;
  TZQHorzAlign horz_align = haLeft;
  TZQVertAlign vert_align = vaTop;
  TZQWrapMode wrap_mode = wmClip;
  bool operator==(const TZQLayout&) const = default;
};

}  // namespace zqengine
