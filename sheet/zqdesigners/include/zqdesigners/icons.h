// The icon factory: every image the sheet designers show is drawn here by
// code, so no artwork file or icon theme is needed and pictures are the same
// on every machine. Images are drawn on a 16-unit grid and scaled, so the
// 32-pixel forms for high-density screens come from the same drawing.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <vector>

#include "uikitcmds/images.h"
#include "zqengine/types.h"

namespace zqdesigners {

// Size of the designers' tool image list; indexes 0 to 84.
inline constexpr int kToolImageCount = 85;

// The tool image indexes the designer's commands refer to, ascending.
const std::vector<int>& UsedToolImages();
// Tool image `index` at `size` x `size` pixels; a null pixmap for an index
// no command uses (and for any index outside 0..84).
QPixmap ToolImage(int index, int size = 16);
// The same as an icon with 16 and 32 pixel forms (null for unused indexes).
QIcon ToolIcon(int index);
// Fills `list` with the icons of indexes 0..84, unused ones left empty.
void LoadToolImages(uikitcmds::TImageList& list);

// The glyphs on the cell designer's border page. The eight side buttons come
// first, in the order of TZQSide, so a side converts to its glyph directly.
enum class DesignerGlyph {
  SideLeft,
  SideTop,
  SideRight,
  SideBottom,
  SideBias1,
  SideBias2,
  SideHInside,
  SideVInside,
  PresetNone,
  PresetOutline,
  PresetInside,
  PresetAll,
  LineSingle,
  LineMedium,
  LineDouble,
  FrameNone,
  FrameFlatUp,
  FrameFlatDown,
  FrameDeepUp,
  FrameDeepDown,
  FrameBevelUp,
  FrameBevelDown,
};
inline constexpr int kDesignerGlyphCount = 22;

inline DesignerGlyph SideGlyph(zqengine::TZQSide side) { return static_cast<DesignerGlyph>(side); }
QPixmap DesignerGlyphImage(DesignerGlyph glyph, int size = 16);
QIcon DesignerGlyphIcon(DesignerGlyph glyph);

// The window icons of the three designer forms.
enum class FormIcon { CellDesigner, StylerDesigner, SheetDesigner };
inline constexpr int kFormIconCount = 3;
QPixmap FormIconImage(FormIcon form, int size = 16);
QIcon FormIconOf(FormIcon form);

}  // namespace zqdesigners
