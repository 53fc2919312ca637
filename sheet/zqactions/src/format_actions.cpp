/*
 * Applies formatting commands to the grid's current selection: borders, font styles, alignment,
 * cell styles, colours, font face and merging. TZQFormatAction supplies the shared flow. Its
 * UpdateTarget enables the action when a selection exists and sets the check mark from IsChecked,
 * and its ExecuteGrid hands the selection to Apply. Border actions share one line from
 * CurrentBorderLine; the thickness and border-colour actions set that line, and later border Apply
 * calls use it. Colour actions read a colour button, and its automatic colour is refreshed from
 * the sheet's base style each time the action is enabled.
 */
#include "zqactions/format_actions.h"

#include <algorithm>

#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

using zqbase::Rect;
using zqengine::CellStyleBit;
using zqengine::sBias1;
using zqengine::sBias2;
using zqengine::sBottom;
using zqengine::sClient;
using zqengine::sHInside;
using zqengine::SideBit;
using zqengine::sLeft;
using zqengine::sRight;
using zqengine::sRows;
using zqengine::sTop;
using zqengine::sVInside;
using zqengine::TZQBaseStyle;
using zqengine::TZQCellStyles;
using zqengine::TZQFont;
using zqengine::TZQLine;
using zqengine::TZQProRange;
using zqengine::TZQSection;
using zqengine::TZQSheet;
using zqengine::TZQSide;
using zqengine::TZQSides;
using zqgridport::GetGrid;
using zqgridport::ZQActionGrid;

namespace zqactions {

namespace {

// Combines side bits at compile time; for {sHInside, sVInside} the result is SideBit(sHInside) |
// SideBit(sVInside).
constexpr TZQSides SideSet(std::initializer_list<TZQSide> sides) {
  TZQSides set = 0;
  for (TZQSide side : sides) set = static_cast<TZQSides>(set | SideBit(side));
  return set;
}

constexpr TZQSides kAllSides = 0xFF;

// A null grid gives a null selection, so callers need only one null check.
TZQProRange* SelectionOf(ZQActionGrid* grid) {
  return grid != nullptr ? grid->GridSelection() : nullptr;
}

}  // namespace

// One line shared by all border actions for the life of the program; changing it affects borders
// applied afterwards, not those already set.
TZQLine& CurrentBorderLine() {
  static TZQLine line{1, 0};
  return line;
}

// ---- TZQFormatAction ----

bool TZQFormatAction::IsGridEnabled(ZQActionGrid* grid) {
  // Overrides that call this first may then dereference SelectionOf(grid), because a null
  // selection makes it false.
  return TZQVisualAction::IsGridEnabled(grid) && SelectionOf(grid) != nullptr;
}

void TZQFormatAction::UpdateTarget(QObject* target) {
  ZQActionGrid* grid = GetGrid();
  if (grid == nullptr) return;
  const bool enabled = IsGridEnabled(grid);
  SetEnabled(enabled);
  // The check mark is read only from a selection that IsGridEnabled has just confirmed exists.
  SetChecked(enabled && IsChecked(*SelectionOf(grid)));
  (void)target;
}

void TZQFormatAction::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQProRange* selection = SelectionOf(grid); selection != nullptr) Apply(*selection);
}

// ---- Side sets ----

void TZQCustomBordersAction::Apply(TZQProRange& selection) {
  selection.SetLines(sides_, CurrentBorderLine());
}

TZQBorderAll::TZQBorderAll(QObject* owner)
    : TZQCustomBordersAction(owner, SideSet({sLeft, sTop, sRight, sBottom, sHInside, sVInside})) {}
TZQBorderOutline::TZQBorderOutline(QObject* owner)
    : TZQCustomBordersAction(owner, SideSet({sLeft, sTop, sRight, sBottom})) {}
TZQBorderInside::TZQBorderInside(QObject* owner)
    : TZQCustomBordersAction(owner, SideSet({sHInside, sVInside})) {}
TZQBorderClear::TZQBorderClear(QObject* owner) : TZQCustomBordersAction(owner, kAllSides) {}
// Clearing gives the stored side set kNoLine instead of the current border line.
void TZQBorderClear::Apply(TZQProRange& selection) { selection.SetLines(Sides(), kNoLine); }

// ---- Single sides ----

void TZQCustomBorderAction::Apply(TZQProRange& selection) {
  // Toggles one side: a side whose line has nonzero thickness is cleared, otherwise it gets the
  // current border line.
  selection.SetLine(side_, IsChecked(selection) ? kNoLine : CurrentBorderLine());
}

bool TZQCustomBorderAction::IsChecked(TZQProRange& selection) {
  return selection.GetLine(side_).thickness != 0;
}

TZQBorderLeft::TZQBorderLeft(QObject* owner) : TZQCustomBorderAction(owner, sLeft) {}
TZQBorderTop::TZQBorderTop(QObject* owner) : TZQCustomBorderAction(owner, sTop) {}
TZQBorderRight::TZQBorderRight(QObject* owner) : TZQCustomBorderAction(owner, sRight) {}
TZQBorderBottom::TZQBorderBottom(QObject* owner) : TZQCustomBorderAction(owner, sBottom) {}
TZQBorderDiagDown::TZQBorderDiagDown(QObject* owner) : TZQCustomBorderAction(owner, sBias1) {}
TZQBorderDiagUp::TZQBorderDiagUp(QObject* owner) : TZQCustomBorderAction(owner, sBias2) {}
TZQBorderInsideHorz::TZQBorderInsideHorz(QObject* owner) : TZQCustomBorderAction(owner, sHInside) {}
TZQBorderInsideVert::TZQBorderInsideVert(QObject* owner) : TZQCustomBorderAction(owner, sVInside) {}

// ---- Line thickness ----

void TZQCustomBorderLine::ExecuteGrid(ZQActionGrid* /*grid*/) {
  // Only the shared thickness changes; cells change when a border action is next applied, and the
  // thickness actions' check marks follow this value.
  CurrentBorderLine().thickness = thickness_;
}

bool TZQCustomBorderLine::IsChecked(TZQProRange& /*selection*/) {
  return CurrentBorderLine().thickness == thickness_;
}

// ---- Font styles ----

void TZQCustomFontAction::Apply(TZQProRange& selection) {
  TZQFont& font = selection.Font();
  // Toggles one flag and keeps the others: with bold and italic set, toggling a checked bold
  // leaves italic only.
  font.SetStyle(IsChecked(selection) ? (font.Style() & ~style_) : (font.Style() | style_));
}

bool TZQCustomFontAction::IsChecked(TZQProRange& selection) {
  return (selection.Font().Style() & style_) != 0;
}

TZQFontBold::TZQFontBold(QObject* owner) : TZQCustomFontAction(owner, zqbase::fsBold) {}
TZQFontItalic::TZQFontItalic(QObject* owner) : TZQCustomFontAction(owner, zqbase::fsItalic) {}
TZQFontUnderline::TZQFontUnderline(QObject* owner)
    : TZQCustomFontAction(owner, zqbase::fsUnderline) {}
TZQFontStrikeOut::TZQFontStrikeOut(QObject* owner)
    : TZQCustomFontAction(owner, zqbase::fsStrikeOut) {}

// ---- Alignment ----

void TZQCustomAlignAction::Apply(TZQProRange& selection) { selection.SetHorzAlign(align_); }
bool TZQCustomAlignAction::IsChecked(TZQProRange& selection) {
  return selection.HorzAlign() == align_;
}
void TZQCustomAlignVAction::Apply(TZQProRange& selection) { selection.SetVertAlign(align_); }
bool TZQCustomAlignVAction::IsChecked(TZQProRange& selection) {
  return selection.VertAlign() == align_;
}

// ---- Cell styles ----

void TZQCustomStyleAction::Apply(TZQProRange& selection) {
  const TZQCellStyles bit = CellStyleBit(style_);
  const TZQCellStyles styles = selection.Styles();
  // Same toggle as the font flags, on the cell-style bit that CellStyleBit maps style_ to.
  selection.SetStyles(
      static_cast<TZQCellStyles>(IsChecked(selection) ? (styles & ~bit) : (styles | bit)));
}

bool TZQCustomStyleAction::IsChecked(TZQProRange& selection) {
  return (selection.Styles() & CellStyleBit(style_)) != 0;
}

// ---- Colours ----

namespace {

// The base style of the sector the selection lies in.
TZQBaseStyle* BaseStyleOf(TZQProRange& selection) {
  TZQSection* section = selection.GetSection();
  if (section == nullptr || section->Sheet() == nullptr) return nullptr;
  TZQSheet& sheet = *section->Sheet();
  // Client sectors use the sheet's client base style; every other section kind uses the title base
  // style.
  return section->Kind() == sClient ? &sheet.BaseClientStyle() : &sheet.BaseTitleStyle();
}

}  // namespace

bool TZQCustomColorAction::IsGridEnabled(ZQActionGrid* grid) {
  return TZQFormatAction::IsGridEnabled(grid) && button_ != nullptr;
}

zqbase::TColor TZQCustomColorAction::ButtonColor() const {
  if (button_ == nullptr) return zqbase::clNone;
  // An index of -1 is the automatic choice, which returns the auto colour that the enable check
  // copied from the base style.
  return button_->Colors().Index() == -1 ? button_->AutoColor() : button_->Colors().Color();
}

bool TZQFillColor::IsGridEnabled(ZQActionGrid* grid) {
  if (!TZQCustomColorAction::IsGridEnabled(grid)) return false;
  // Runs on each enable check, so the automatic colour follows the base style of the sector
  // holding the selection; the check before guarantees the selection is not null.
  if (TZQBaseStyle* base = BaseStyleOf(*SelectionOf(grid)); base != nullptr) {
    ColorButton()->SetAutoColor(base->Color());
  }
  return true;
}

void TZQFillColor::Apply(TZQProRange& selection) { selection.SetColor(ButtonColor()); }

bool TZQFontColor::IsGridEnabled(ZQActionGrid* grid) {
  if (!TZQCustomColorAction::IsGridEnabled(grid)) return false;
  if (TZQBaseStyle* base = BaseStyleOf(*SelectionOf(grid)); base != nullptr) {
    ColorButton()->SetAutoColor(base->Font().Color());
  }
  return true;
}

void TZQFontColor::Apply(TZQProRange& selection) {
  const zqbase::TColor color = ButtonColor();
  TZQFont& font = selection.Font();
  // A range passes on only the font parts that change: going through
  // another value first makes the final one reach every selected cell,
  // also those whose colour differs from what the range reports.
  if (font.Color() == color) font.SetColor(color - 1);
  font.SetColor(color);
}

void TZQBorderColor::ExecuteGrid(ZQActionGrid* /*grid*/) {
  // Only the shared line's colour changes; no cell is touched until a border action runs.
  if (ColorButton() != nullptr) CurrentBorderLine().color = ButtonColor();
}

// ---- Font face ----

QFont FontBoxFont(const TZQFont& font) {
  QFont result(QString::fromStdString(font.Name()));
  // QFont::setPointSize ignores sizes of zero or below, so the size is raised to at least 1.
  result.setPointSize(std::max(1, font.Size()));
  result.setBold((font.Style() & zqbase::fsBold) != 0);
  result.setItalic((font.Style() & zqbase::fsItalic) != 0);
  result.setUnderline((font.Style() & zqbase::fsUnderline) != 0);
  result.setStrikeOut((font.Style() & zqbase::fsStrikeOut) != 0);
  return result;
}

bool TZQFontFace::IsGridEnabled(ZQActionGrid* grid) {
  if (!TZQFormatAction::IsGridEnabled(grid) || box_ == nullptr) return false;
  QWidget* widget = grid->GridWidget();
  // The box is refreshed from the selection only while the grid widget itself has the focus;
  // otherwise it keeps what it shows.
  if (widget != nullptr && widget->hasFocus())
    box_->SetSelFont(FontBoxFont(SelectionOf(grid)->Font()));
  return true;
}

void TZQFontFace::Apply(TZQProRange& selection) {
  if (box_ == nullptr) return;
  TZQSection* section = selection.GetSection();
  // The sheet rectangle is worked out before the font changes, and it is empty when there is no
  // section.
  const Rect rows = section != nullptr ? section->ToSheetRect(selection.GetRect()) : Rect{};
  const QFont& picked = box_->SelFont();
  // Starting from the selection's font keeps every description field not set below.
  zqbase::FontDesc desc = selection.Font().Desc();
  desc.name = picked.family().toStdString();
  // QFont::pointSize returns -1 when the size was set in pixels; the old size then stays.
  if (picked.pointSize() > 0) desc.SetSizeInPoints(picked.pointSize());
  // The style is rebuilt from the picked font alone, so style flags other than these four are
  // dropped.
  desc.style = (picked.bold() ? zqbase::fsBold : 0) | (picked.italic() ? zqbase::fsItalic : 0) |
               (picked.underline() ? zqbase::fsUnderline : 0) |
               (picked.strikeOut() ? zqbase::fsStrikeOut : 0);
  selection.Font().Assign(desc);
  if (auto_height_ && section != nullptr && section->Sheet() != nullptr) {
    // Half-open row range: top 3 and bottom 6 give rows 3, 4 and 5, each set to size -1, the value
    // the autofit action also passes.
    for (int32_t row = rows.top; row < rows.bottom; ++row)
      section->Sheet()->SetLineSize(row, sRows, -1);
  }
}

// ---- Merging ----

bool TZQMergeAction::IsGridEnabled(ZQActionGrid* grid) {
  TZQProRange* selection = SelectionOf(grid);
  // SelectionOf tolerates a null grid, and the base check returns false for one, so no null grid
  // is dereferenced.
  return TZQLimitedAction::IsGridEnabled(grid) && selection != nullptr && CanApply(*selection);
}

void TZQMergeCells::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQProRange* selection = SelectionOf(grid); selection != nullptr) selection->Merge(false);
}
bool TZQMergeCells::CanApply(TZQProRange& selection) { return !selection.IsSingle(); }

void TZQMergeAcross::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQProRange* selection = SelectionOf(grid); selection != nullptr) selection->Merge(true);
}
bool TZQMergeAcross::CanApply(TZQProRange& selection) {
  // Needs two or more columns, and either merged cells or more than one cell.
  return selection.Width() >= 2 && (selection.HasMerged() || !selection.IsSingle());
}

void TZQUnmergeCells::ExecuteGrid(ZQActionGrid* grid) {
  if (TZQProRange* selection = SelectionOf(grid); selection != nullptr) selection->Unmerge();
}
bool TZQUnmergeCells::CanApply(TZQProRange& selection) { return selection.HasMerged(); }

}  // namespace zqactions
