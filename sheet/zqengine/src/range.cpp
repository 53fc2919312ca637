// Ranges: the common range over a sector rectangle, the free range and the
// selection range; the cell helpers over merged areas; and the copy step
// with its line maps, from which copying and pasting ranges are made.
#include "zqengine/range.h"

#include <algorithm>

using zqbase::Point;
using zqbase::Rect;
using zqbase::Variant;

namespace zqengine {

// ---- Cell and range helpers ----

void TZQProCell::SetWidth(int32_t width) {
  // The left edge stays where it is and the right edge moves, so a width of 3 on a rect starting
  // at column 2 puts its right edge at 5.
  Rect r = GetRect();
  r.right = r.left + width;
  SetRect(r);
}

void TZQProCell::SetHeight(int32_t height) {
  Rect r = GetRect();
  r.bottom = r.top + height;
  SetRect(r);
}

// A range counts as single when it is one cell wide and high, or when the section's IsUnion
// accepts the whole rect; with no section, only the 1x1 case holds.
bool TZQProCell::IsSingle() const {
  const Rect r = GetRect();
  if (r.Width() == 1 && r.Height() == 1) return true;
  const TZQSection* section = GetSection();
  return section != nullptr && section->IsUnion(r);
}

// False when there is no section; otherwise true as soon as FirstUnionIn finds any merged area
// within the rect.
bool TZQProCell::HasMerged() const {
  const TZQSection* section = GetSection();
  return section != nullptr && section->FirstUnionIn(GetRect()) != nullptr;
}

void TZQProCell::Unmerge() {
  if (TZQSection* section = GetSection()) section->RemoveUnions(GetRect());
}

// ---- TZQProRange ----

TZQProRange::TZQProRange(zqbase::Persistent* owner) : TZQProCell(owner) { SetState(kGroup, true); }

// The style is read from the origin cell alone; with no section or no cell there, the answer is
// nullptr.
TZQPersistent* TZQProRange::GetBasedOn() const {
  const TZQSection* section = GetSection();
  const TZQCell* cell = section != nullptr ? section->GetCell(GetOrigin()) : nullptr;
  return cell != nullptr ? cell->GetBasedOn() : nullptr;
}

void TZQProRange::SetBasedOn(TZQPersistent* style) {
  TZQSection* section = GetSection();
  // Setting the style the origin already has does nothing and sends no Changed; otherwise a
  // missing origin cell is created to carry it.
  if (section == nullptr || style == GetBasedOn()) return;
  section->GetOrCreateCell(GetOrigin())->SetBasedOn(style);
  Changed(prBasedOn, 0);
}

// Only the origin decides the class; with no cell there, CellClassAt falls back to the base
// style's class or TZQCString.
TZQClass TZQProRange::GetCellClass() const {
  const TZQSection* section = GetSection();
  return section != nullptr ? section->CellClassAt(GetOrigin()) : nullptr;
}

void TZQProRange::SetCellClass(TZQClass cell_class) {
  TZQSection* section = GetSection();
  if (HasState(kInheriting) || section == nullptr) return;
  section->SetCellClassAt(GetOrigin(), cell_class);
  // Detail bit 1 makes Changed copy the origin's new class onto every position of the rect, so the
  // whole range takes the class.
  Changed(prControl, 1);
}

std::string TZQProRange::GetNamePath() const {
  const TZQSection* section = GetSection();
  return section != nullptr ? NamePath(*section, GetRect()) : TZQProCell::GetNamePath();
}

// Only the origin cell's value is reported; an empty Variant comes back when no cell exists there.
Variant TZQProRange::AsVariant() const {
  const TZQSection* section = GetSection();
  const TZQCell* cell = section != nullptr ? section->GetCell(GetOrigin()) : nullptr;
  return cell != nullptr ? cell->AsVariant() : Variant();
}

void TZQProRange::SetAsVariant(const Variant& value) {
  TZQSection* section = GetSection();
  if (HasState(kInheriting) || section == nullptr) return;
  section->GetOrCreateCell(GetOrigin())->SetAsVariant(value);
  Changed(prValue, 0);
}

// With no section the result is 0 and uniform stays true, so callers copying uniform words would
// write 0.
int32_t TZQProRange::ReadProp(int index, bool& uniform) const {
  uniform = true;
  const TZQSection* section = GetSection();
  return section != nullptr ? section->ReadProp(GetRect(), index, uniform) : 0;
}

void TZQProRange::WriteProp(int index, int32_t word) {
  TZQSection* section = GetSection();
  // A range that is inheriting takes nothing: its class is never the cells'.
  if (section == nullptr || (HasState(kInheriting) && GetCellClass() != &ClassType())) return;
  section->WriteProp(GetRect(), index, word);
}

// The font snapshot is taken after the base Assign, so the next prFont change is measured against
// the assigned font.
void TZQProRange::Assign(const zqbase::Persistent* source) {
  if (auto* range = dynamic_cast<const TZQProRange*>(source)) SetRect(range->GetRect());
  TZQProCell::Assign(source);
  font_snapshot_.Assign(Font());
}

void TZQProRange::Changed(TZQProp group, uint32_t detail) {
  if (HasState(kInheriting)) return;
  TZQSection* section = GetSection();
  if (section == nullptr) return;
  const Rect r = GetRect();
  section->Repaint(r);
  // Detail 0 or bit 1 spreads the origin's class to every position, including empty ones.
  if (group == prControl && (detail == 0 || (detail & 1) != 0)) {
    const TZQClass cell_class = GetCellClass();
    section->ForEachPosition(r, [&](Point p, bool&) { section->SetCellClassAt(p, cell_class); });
  }
  if (group == prFont) {
    const zqbase::FontDesc& was = font_snapshot_.Desc();
    const zqbase::FontDesc& now = Font().Desc();
    // The caller's detail is replaced by a diff of the snapshot against the current font; for
    // example, a height change alone gives 0x20, and changed style bits land in the low four bits.
    detail = 0;
    if (was.name != now.name) detail |= 0x10;
    if (was.charset != now.charset) detail |= 0x80;
    if (was.color != now.color) detail |= 0x40;
    if (was.height != now.height) detail |= 0x20;
    detail |= static_cast<uint32_t>((was.style ^ now.style) & 0xF);
  }
  // Hints are cleared cell by cell and the method returns here, so the ApplyGroup pass below is
  // only reached for prControl and prFont.
  if (group == prHint) {
    section->ForEachCellIn(r, false, [](TZQCell& cell, bool&) {
      cell.SetState(kRepaintQueued, true);
      cell.SetHint(std::string());
    });
    return;
  }
  if (group != prControl && group != prFont) return;
  section->ForEachCellIn(r, true, [&](TZQCell& cell, bool&) {
    cell.SetState(kRepaintQueued, true);
    cell.ApplyGroup(this, group, detail);
  });
  // The snapshot is refreshed only after the cells have applied the change, so the next font
  // change is diffed against this one.
  if (group == prFont) font_snapshot_.Assign(Font());
}

bool TZQProRange::Merge(bool across) {
  TZQSection* section = GetSection();
  if (section == nullptr) return false;
  const Rect r = GetRect();
  if (across) {
    // Merging across makes one area per row: a rect 3 wide and 2 high becomes two 3x1 areas.
    for (int32_t y = r.top; y < r.bottom; ++y) section->Merge({r.left, y, r.right, y + 1});
    return true;
  }
  // A 1x1 rect, or one IsSingle otherwise accepts, is refused and false is returned.
  if (IsSingle()) return false;
  section->Merge(r);
  return true;
}

bool TZQProRange::Clear(uint32_t what) {
  TZQSection* section = GetSection();
  if (what == 0 || section == nullptr) return false;
  if ((what & 1) != 0) section->ClearCells(GetRect());
  if ((what & 2) != 0) {
    SetColor(zqbase::clNone);
    SetFont(nullptr);  // the font is not reset
    SetLines(0xFF, TZQLine{});
  }
  // The hint reset is skipped when bit 1 cleared the cells, since freeing a cell already drops its
  // hint.
  if ((what & 4) != 0 && (what & 1) == 0) Changed(prHint, 0);
  return true;
}

// ---- TZQSectionRange ----

TZQSectionRange::TZQSectionRange(TZQSection& section, const Rect& rect)
    : TZQProRange(&section), section_(&section), rect_(rect) {}

// ---- TZQSelection ----

TZQSelection::TZQSelection(ZQSelectionView& view) : TZQProRange(nullptr), view_(view) {}

bool TZQSelection::Merge(bool across) {
  const bool merged = TZQProRange::Merge(across);
  // The view is told only when something was merged and it holds the editor.
  if (merged && view_.HoldsEditor()) view_.SelectionChanged();
  return merged;
}

bool TZQSelection::Clear(uint32_t what) {
  const bool cleared = TZQProRange::Clear(what);
  if (cleared && view_.HoldsEditor()) view_.SelectionChanged();
  return cleared;
}

void TZQSelection::ReportContent() {
  // Reports are held back while the range is inheriting, the same way Changed ignores them.
  if (!HasState(kInheriting) && view_.HoldsEditor()) view_.ContentChanged();
}

void TZQSelection::Changed(TZQProp group, uint32_t detail) {
  TZQProRange::Changed(group, detail);
  ReportContent();
}

void TZQSelection::WriteProp(int index, int32_t word) {
  TZQProRange::WriteProp(index, word);
  // Of the direct word writes, only colour, frame and styles are reported as content changes.
  if (index == kWordColor || index == kWordFrame || index == kWordStyles) ReportContent();
}

void TZQSelection::SetLine(TZQSide side, const TZQLine& line) {
  TZQProRange::SetLine(side, line);
  ReportContent();
}

// ---- The copy step ----

void CopyStep(TZQSection& source, Point p, TZQSection& dest, Point offset, const ZQLineMaps* maps,
              TZQPasteIgnore ignore) {
  Point d{p.x + offset.x, p.y + offset.y};
  if (maps != nullptr) {
    // An index outside the map gives -1, so that position is dropped.
    auto mapped = [](const std::vector<int32_t>& map, int32_t i) {
      return i >= 0 && i < static_cast<int32_t>(map.size()) ? map[i] : -1;
    };
    d = {mapped(maps->columns, p.x), mapped(maps->rows, p.y)};
    // A hidden source line, or one left over after the destination ran out of shown lines, is not
    // copied.
    if (d.x < 0 || d.y < 0) return;
  } else {
    // Visibility is copied only by the steps landing on destination row 0 (for columns) or column
    // 0 (for rows), so each line's flag is set once.
    if (d.y == 0) dest.SetColumnShown(d.x, source.ColumnShown(p.x));
    if (d.x == 0) dest.SetRowShown(d.y, source.RowShown(p.y));
  }
  const TZQUnion* area = source.UnionAt(p);
  const Rect from = area != nullptr ? area->rect : Rect{p.x, p.y, p.x + 1, p.y + 1};
  // The source area keeps its size: a 2x3 area copied to (5,4) covers {5,4,7,7}.
  const Rect to{d.x, d.y, d.x + from.Width(), d.y + from.Height()};
  // The step may write when read-only is ignored, or when the destination has no csReadOnly bit in
  // table 6.
  const bool writable = (ignore & PasteBit(piReadOnly)) != 0 ||
                        (dest.GetAttr(6, d.x, d.y) & CellStyleBit(csReadOnly)) == 0;
  if (writable && area != nullptr) {
    dest.Merge(to);
  } else {
    // A plain source cell, or a destination that cannot be written, leaves no merged area over the
    // target rect.
    dest.RemoveUnions(to);
  }
  TZQCell* cell = source.GetCell(p);
  // When formatting is ignored, only the class and value travel; an empty source frees the
  // destination cell.
  if ((ignore & PasteBit(piFormatting)) != 0) {
    if (!writable) return;
    if (cell == nullptr) {
      if (TZQCell* old = dest.GetCell(d)) dest.FreeCell(old);
      return;
    }
    dest.SetCellClassAt(d, &cell->ClassType());
    dest.GetOrCreateCell(d)->SetAsVariant(cell->AsVariant());
    return;
  }
  // Formatting is copied through temporary ranges over both rects, and each word is written only
  // when it is uniform across the source rect.
  TZQSectionRange from_range(source, from);
  TZQSectionRange to_range(dest, to);
  to_range.SetColor(from_range.Color());
  to_range.SetStyles(from_range.Styles());
  for (int index : {0, 1, 2, 3, 4, 5, 8, 9, 10, 11}) {
    bool uniform = true;
    const int32_t word = from_range.ReadProp(index, uniform);
    if (uniform) to_range.WriteProp(index, word);
  }
  // A null source cell makes AssignCell free the destination cell.
  if (writable) dest.AssignCell(d, cell);
}

void CopyRangeTo(TZQProCell& range, TZQSheet& target) {
  TZQSection* source = range.GetSection();
  if (source == nullptr) return;
  const Rect r = range.GetRect();
  TZQSection& body = target.Section(sClient);
  source->ForEachPosition(r, [&](Point p, bool&) {
    // The offset puts the range's top-left at (0,0) of the target's client section; with no maps,
    // visibility is copied too.
    CopyStep(*source, p, body, {-r.left, -r.top}, nullptr, 0);
  });
}

bool PasteSheetInto(TZQSheet& pasted, TZQProCell& range, TZQPasteIgnore ignore) {
  TZQSection* dest = range.GetSection();
  if (dest == nullptr) return false;
  const Point origin = range.GetOrigin();
  const Rect extent{origin.x, origin.y, origin.x + pasted.ColCount(), origin.y + pasted.RowCount()};
  Rect inside = extent;
  // Nothing is pasted when the pasted sheet is empty or its extent lies wholly outside the
  // destination sector.
  if (extent.IsEmpty() || !dest->ClipToSector(inside)) return false;
  // The range is widened to the full pasted extent before unmerging, so every merged area the
  // paste overlaps is removed.
  range.SetRect(extent);
  range.Unmerge();
  range.SetRect(extent);
  TZQSection& source = pasted.Section(sClient);
  ZQLineMaps maps;
  // Ignoring piInvisible switches to line maps that skip hidden lines on both sides.
  const bool mapped = (ignore & PasteBit(piInvisible)) != 0;
  if (mapped) {
    // Each shown source line goes to the next shown destination line.
    auto build = [](int32_t count, int32_t first, int32_t limit, auto source_shown,
                    auto dest_shown) {
      std::vector<int32_t> map(static_cast<size_t>(count), -1);
      int32_t next = first;
      for (int32_t i = 0; i < count; ++i) {
        if (!source_shown(i)) continue;
        while (next < limit && !dest_shown(next)) ++next;
        // Once the destination runs out of shown lines, the remaining source lines stay at -1.
        if (next >= limit) break;
        map[i] = next++;
      }
      return map;
    };
    const Rect bounds = dest->SectorBounds();
    maps.columns = build(
        pasted.ColCount(), origin.x, bounds.right, [&](int32_t x) { return source.ColumnShown(x); },
        [&](int32_t x) { return dest->ColumnShown(x); });
    maps.rows = build(
        pasted.RowCount(), origin.y, bounds.bottom, [&](int32_t y) { return source.RowShown(y); },
        [&](int32_t y) { return dest->RowShown(y); });
  }
  // Only the part of the pasted sheet that can land in the sector is
  // walked: pasted data may describe a sheet far larger than the sector.
  Rect walk = source.SectorBounds();
  if (mapped) {
    auto used = [](const std::vector<int32_t>& map) {
      int32_t n = static_cast<int32_t>(map.size());
      while (n > 0 && map[n - 1] < 0) --n;
      return n;
    };
    walk.right = std::min(walk.right, used(maps.columns));
    walk.bottom = std::min(walk.bottom, used(maps.rows));
  } else {
    const Rect bounds = dest->SectorBounds();
    // Without maps, the walk is cut to what fits: with a sector 100 columns wide and origin.x 95,
    // at most 5 columns are walked.
    walk.right = std::min(walk.right, bounds.right - origin.x);
    walk.bottom = std::min(walk.bottom, bounds.bottom - origin.y);
  }
  source.ForEachPosition(walk, [&](Point p, bool&) {
    if (!mapped) {
      // Positions beyond the destination sector are not pasted.
      Rect target{p.x + origin.x, p.y + origin.y, p.x + origin.x + 1, p.y + origin.y + 1};
      if (!dest->ClipToSector(target)) return;
    }
    CopyStep(source, p, *dest, origin, mapped ? &maps : nullptr, ignore);
  });
  // True even when the walk wrote nothing, as long as the extent touched the sector.
  return true;
}

}  // namespace zqengine
