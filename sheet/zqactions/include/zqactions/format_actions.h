// The formatting actions: border lines, the shared line style for new
// borders, font styles, alignment, the hidden and protected cell styles,
// fill, font and border colours, the font face, and merging. Each acts on
// the active grid's selection, which applies every change to all selected
// cells; the check marks are read back from the selection at every update.
#pragma once

#include <QFont>
#include <QPointer>

#include "jxctrls/pickbox.h"
#include "jxctrls/popup.h"
#include "zqactions/grid_action.h"
#include "zqengine/range.h"

namespace zqactions {

// The line every border action draws with, shared by every form for the
// whole run: thickness 1 in black at start. The line-thickness actions set
// its thickness, the border-colour action its colour.
zqengine::TZQLine& CurrentBorderLine();
// The value that removes a line.
inline constexpr zqengine::TZQLine kNoLine{0, 0};

// A formatting action: enabled by the visual rule, and only where the grid
// offers a selection.
class TZQFormatAction : public TZQVisualAction {
 public:
  using TZQVisualAction::TZQVisualAction;
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;
  // The base update, then Checked := enabled and IsChecked.
  void UpdateTarget(QObject* target) override;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  // The change, on the grid's selection.
  virtual void Apply(zqengine::TZQProRange& selection) = 0;
  // Whether the check mark shows (asked only while enabled).
  virtual bool IsChecked(zqengine::TZQProRange& /*selection*/) { return false; }
};

// ---- Side sets ----
class TZQCustomBordersAction : public TZQFormatAction {
 public:
  TZQCustomBordersAction(QObject* owner, zqengine::TZQSides sides)
      : TZQFormatAction(owner), sides_(sides) {}
  zqengine::TZQSides Sides() const { return sides_; }

 protected:
  void Apply(zqengine::TZQProRange& selection) override;

 private:
  zqengine::TZQSides sides_;
};

class TZQBorderAll : public TZQCustomBordersAction {
 public:
  explicit TZQBorderAll(QObject* owner = nullptr);
};
class TZQBorderOutline : public TZQCustomBordersAction {
 public:
  explicit TZQBorderOutline(QObject* owner = nullptr);
};
class TZQBorderInside : public TZQCustomBordersAction {
 public:
  explicit TZQBorderInside(QObject* owner = nullptr);
};
// Removes every line of the selection, diagonals included.
class TZQBorderClear : public TZQCustomBordersAction {
 public:
  explicit TZQBorderClear(QObject* owner = nullptr);

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
};

// ---- Single sides: each press toggles the side ----
class TZQCustomBorderAction : public TZQFormatAction {
 public:
  TZQCustomBorderAction(QObject* owner, zqengine::TZQSide side)
      : TZQFormatAction(owner), side_(side) {}
  zqengine::TZQSide Side() const { return side_; }

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
  bool IsChecked(zqengine::TZQProRange& selection) override;

 private:
  zqengine::TZQSide side_;
};

#define ZQ_SIDE_ACTION(Name)                  \
  class Name : public TZQCustomBorderAction { \
   public:                                    \
    explicit Name(QObject* owner = nullptr);  \
  };
ZQ_SIDE_ACTION(TZQBorderLeft)
ZQ_SIDE_ACTION(TZQBorderTop)
ZQ_SIDE_ACTION(TZQBorderRight)
ZQ_SIDE_ACTION(TZQBorderBottom)
ZQ_SIDE_ACTION(TZQBorderDiagDown)
ZQ_SIDE_ACTION(TZQBorderDiagUp)
ZQ_SIDE_ACTION(TZQBorderInsideHorz)
ZQ_SIDE_ACTION(TZQBorderInsideVert)
#undef ZQ_SIDE_ACTION

// ---- Line thickness of CurrentBorderLine (the grid is not touched) ----
class TZQCustomBorderLine : public TZQFormatAction {
 public:
  TZQCustomBorderLine(QObject* owner, int32_t thickness)
      : TZQFormatAction(owner), thickness_(thickness) {}
  int32_t Thickness() const { return thickness_; }
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  void Apply(zqengine::TZQProRange& /*selection*/) override {}
  bool IsChecked(zqengine::TZQProRange& selection) override;

 private:
  int32_t thickness_;
};

class TZQBorderSingle : public TZQCustomBorderLine {
 public:
  explicit TZQBorderSingle(QObject* owner = nullptr) : TZQCustomBorderLine(owner, 1) {}
};
class TZQBorderMedium : public TZQCustomBorderLine {
 public:
  explicit TZQBorderMedium(QObject* owner = nullptr) : TZQCustomBorderLine(owner, 2) {}
};
class TZQBorderDouble : public TZQCustomBorderLine {
 public:
  explicit TZQBorderDouble(QObject* owner = nullptr) : TZQCustomBorderLine(owner, 3) {}
};

// ---- Font styles: toggled on the selection's font ----
class TZQCustomFontAction : public TZQFormatAction {
 public:
  TZQCustomFontAction(QObject* owner, int32_t style) : TZQFormatAction(owner), style_(style) {}

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
  bool IsChecked(zqengine::TZQProRange& selection) override;

 private:
  int32_t style_;
};

class TZQFontBold : public TZQCustomFontAction {
 public:
  explicit TZQFontBold(QObject* owner = nullptr);
};
class TZQFontItalic : public TZQCustomFontAction {
 public:
  explicit TZQFontItalic(QObject* owner = nullptr);
};
class TZQFontUnderline : public TZQCustomFontAction {
 public:
  explicit TZQFontUnderline(QObject* owner = nullptr);
};
class TZQFontStrikeOut : public TZQCustomFontAction {
 public:
  explicit TZQFontStrikeOut(QObject* owner = nullptr);
};

// ---- Alignment: sets the value (a checked action sets it again) ----
class TZQCustomAlignAction : public TZQFormatAction {
 public:
  TZQCustomAlignAction(QObject* owner, zqengine::TZQHorzAlign align)
      : TZQFormatAction(owner), align_(align) {}

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
  bool IsChecked(zqengine::TZQProRange& selection) override;

 private:
  zqengine::TZQHorzAlign align_;
};

class TZQAlignLeft : public TZQCustomAlignAction {
 public:
  explicit TZQAlignLeft(QObject* owner = nullptr) : TZQCustomAlignAction(owner, zqengine::haLeft) {}
};
class TZQAlignRight : public TZQCustomAlignAction {
 public:
  explicit TZQAlignRight(QObject* owner = nullptr)
      : TZQCustomAlignAction(owner, zqengine::haRight) {}
};
class TZQAlignCenter : public TZQCustomAlignAction {
 public:
  explicit TZQAlignCenter(QObject* owner = nullptr)
      : TZQCustomAlignAction(owner, zqengine::haCenter) {}
};

class TZQCustomAlignVAction : public TZQFormatAction {
 public:
  TZQCustomAlignVAction(QObject* owner, zqengine::TZQVertAlign align)
      : TZQFormatAction(owner), align_(align) {}

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
  bool IsChecked(zqengine::TZQProRange& selection) override;

 private:
  zqengine::TZQVertAlign align_;
};

class TZQAlignTop : public TZQCustomAlignVAction {
 public:
  explicit TZQAlignTop(QObject* owner = nullptr) : TZQCustomAlignVAction(owner, zqengine::vaTop) {}
};
class TZQAlignBottom : public TZQCustomAlignVAction {
 public:
  explicit TZQAlignBottom(QObject* owner = nullptr)
      : TZQCustomAlignVAction(owner, zqengine::vaBottom) {}
};
class TZQAlignVCenter : public TZQCustomAlignVAction {
 public:
  explicit TZQAlignVCenter(QObject* owner = nullptr)
      : TZQCustomAlignVAction(owner, zqengine::vaCenter) {}
};

// ---- Cell styles: toggled in the selection's Styles ----
class TZQCustomStyleAction : public TZQFormatAction {
 public:
  TZQCustomStyleAction(QObject* owner, zqengine::TZQCellStyle style)
      : TZQFormatAction(owner), style_(style) {}

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
  bool IsChecked(zqengine::TZQProRange& selection) override;

 private:
  zqengine::TZQCellStyle style_;
};

class TZQStyleHidden : public TZQCustomStyleAction {
 public:
  explicit TZQStyleHidden(QObject* owner = nullptr)
      : TZQCustomStyleAction(owner, zqengine::csHidden) {}
};
class TZQStyleProtect : public TZQCustomStyleAction {
 public:
  explicit TZQStyleProtect(QObject* owner = nullptr)
      : TZQCustomStyleAction(owner, zqengine::csProtect) {}
};

// ---- Colours, from a linked colour button ----
// Enabled only with a button linked; a button that goes away unlinks itself.
class TZQCustomColorAction : public TZQFormatAction {
 public:
  using TZQFormatAction::TZQFormatAction;
  jxctrls::TJXColorToolButton* ColorButton() const { return button_; }
  void SetColorButton(jxctrls::TJXColorToolButton* button) { button_ = button; }
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;

 protected:
  // The colour the button offers: its picked colour, or its automatic one.
  zqbase::TColor ButtonColor() const;

 private:
  QPointer<jxctrls::TJXColorToolButton> button_;
};

// The cells' fill; the button's automatic colour is the fill of the
// selection's base style.
class TZQFillColor : public TZQCustomColorAction {
 public:
  using TZQCustomColorAction::TZQCustomColorAction;
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
};

// The cells' font colour; the automatic colour is the base style's.
class TZQFontColor : public TZQCustomColorAction {
 public:
  using TZQCustomColorAction::TZQCustomColorAction;
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;

 protected:
  void Apply(zqengine::TZQProRange& selection) override;
};

// The colour of new border lines (the cells are not touched).
class TZQBorderColor : public TZQCustomColorAction {
 public:
  using TZQCustomColorAction::TZQCustomColorAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  void Apply(zqengine::TZQProRange& /*selection*/) override {}
};

// ---- Font face, from a linked font box ----
// The Qt font a font box shows for a cell font (its size in points).
QFont FontBoxFont(const zqengine::TZQFont& font);

class TZQFontFace : public TZQFormatAction {
 public:
  using TZQFormatAction::TZQFormatAction;
  jxctrls::TJXFontBox* FontBox() const { return box_; }
  void SetFontBox(jxctrls::TJXFontBox* box) { box_ = box; }
  // Whether the selected rows are fitted to the new font.
  bool AutoHeight() const { return auto_height_; }
  void SetAutoHeight(bool value) { auto_height_ = value; }
  // Needs a linked box; while the grid has the focus the box follows the
  // selection's font.
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;

 protected:
  // The box's name, size and style; the colour stays the selection's (the
  // box offers none).
  void Apply(zqengine::TZQProRange& selection) override;

 private:
  QPointer<jxctrls::TJXFontBox> box_;
  bool auto_height_ = false;
};

// ---- Merging (the limited rule) ----
class TZQMergeAction : public TZQLimitedAction {
 public:
  using TZQLimitedAction::TZQLimitedAction;
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;

 protected:
  virtual bool CanApply(zqengine::TZQProRange& selection) = 0;
};

// The selection merged as a whole; not for a single cell or area.
class TZQMergeCells : public TZQMergeAction {
 public:
  using TZQMergeAction::TZQMergeAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool CanApply(zqengine::TZQProRange& selection) override;
};

// Each selected row merged on its own; needs two columns at least.
class TZQMergeAcross : public TZQMergeAction {
 public:
  using TZQMergeAction::TZQMergeAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool CanApply(zqengine::TZQProRange& selection) override;
};

// Removes the merged areas under the selection; needs one.
class TZQUnmergeCells : public TZQMergeAction {
 public:
  using TZQMergeAction::TZQMergeAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool CanApply(zqengine::TZQProRange& selection) override;
};

}  // namespace zqactions
