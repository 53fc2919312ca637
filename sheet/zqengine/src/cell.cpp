// The cell base: construction, property words read and written through the
// sector, change rules, hints, named styles, repaint requests, the change
// handler and the record tail.
#include "zqengine/cell.h"

#include <algorithm>

#include "zqengine/errors.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::Size;

namespace zqengine {

// The eight line words start as the packed empty line, computed once for all cells, and the colour
// word as the default colour.
TZQCell::TZQCell(zqbase::Persistent* owner) : TZQProCell(owner) {
  static const int32_t no_line = PackLine(TZQLine{});
  for (int side = 0; side < kSideCount; ++side) words_[side] = no_line;
  words_[kWordColor] = zqbase::clDefault;
}

// Inside a sector the word lives there and is read for the whole rectangle, where uniform may turn
// false when the covered positions differ; a cell on its own keeps its own words, and at() throws
// for an index out of range.
int32_t TZQCell::ReadProp(int index, bool& uniform) const {
  uniform = true;
  if (const TZQSection* section = GetSection()) return section->ReadProp(GetRect(), index, uniform);
  return words_.at(index);
}

void TZQCell::WriteProp(int index, int32_t word) {
  if (TZQSection* section = GetSection()) {
    section->WriteProp(GetRect(), index, word);
    return;
  }
  words_.at(index) = word;
}

// Runs in this order: the base handles the group, the sector hears of a style change, the cell
// refreshes its own state, and only then is the sheet told and the sector marked modified.
void TZQCell::Changed(TZQProp group, uint32_t detail) {
  TZQProCell::Changed(group, detail);
  if (TZQSection* section = GetSection()) section->CellStyleChanged();
  // The display text depends on the format as much as on the value.
  if (group == prControl) SetState(kTextStale, true);
  if (group == prBasedOn) {
    // Without a style the cell keeps only its value and hint; every other
    // group comes from the base style (or the new style) again.
    if (based_on_ == nullptr) SetProps(Props() & (PropBit(prValue) | PropBit(prHint)));
    // Relies on prControl through prStyles being contiguous in TZQProp; each such group the cell
    // does not own is taken again from its new owner.
    for (int g = prControl; g <= prStyles; ++g) {
      if (!Owns(static_cast<TZQProp>(g))) Inherit(static_cast<TZQProp>(g), 0);
    }
  } else if (group != prColor && group != prBorder && group != prFrame) {
    RequestRepaint();
    if (group == prValue) NotifyCellChange();
  }
  if (sheet_ != nullptr) sheet_->CellChanged(*this, group, detail);
  if (TZQSection* section = GetSection()) section->MarkModified();
}

// Text size plus twice the indent plus a pixel on each side: 40 x 15 text with indent 3 gives 48 x
// 17; empty text gives 0 x 0.
Size TZQCell::GetExtent(zqbase::Canvas& canvas) {
  const std::string& text = GetText();
  if (text.empty()) return {0, 0};
  if (HasFont()) canvas.font = Font().Desc();
  const Size size = canvas.TextExtent(text);
  return {size.cx + 2 * Indent() + 2, size.cy + 2};
}

TZQSection* TZQCell::GetSection() const { return row_ != nullptr ? row_->Section() : nullptr; }

// The anchor of a merged area answers for the whole area; any other cell in a row covers only
// itself, e.g. column 2 of row 5 gives {2,5,3,6}.
Rect TZQCell::GetRect() const {
  if (row_ == nullptr) return TZQProCell::GetRect();
  const Point p{col_, row_->Index()};
  if (HasState(kAnchor)) {
    if (const TZQUnion* u = row_->Section()->UnionOf(this)) return u->rect;
  }
  return {p.x, p.y, p.x + 1, p.y + 1};
}

// Only the size of rect is used: the area starts at the cell's own position, e.g. a 3 x 1 rect at
// (2,5) gives {2,5,5,6}, clipped to the sector. A one-cell result, or one ClipToSector refuses,
// removes any existing area.
void TZQCell::SetRect(const Rect& rect) {
  TZQSection* section = GetSection();
  if (section == nullptr) {
    TZQProCell::SetRect(rect);
    return;
  }
  const Point p{col_, row_->Index()};
  Rect r{p.x, p.y, p.x + rect.Width(), p.y + rect.Height()};
  const bool inside = section->ClipToSector(r);
  TZQUnion* area = section->UnionOf(this);
  if (inside && (r.Width() > 1 || r.Height() > 1)) {
    if (area != nullptr) {
      area->SetRect(r);
    } else {
      section->AddUnion(r, this);
    }
    SetState(kAnchor, true);
    return;
  }
  if (area != nullptr) section->RemoveUnion(area);
  SetState(kAnchor, false);
}

std::string TZQCell::GetNamePath() const {
  const TZQSection* section = GetSection();
  if (section == nullptr) return "Cell [" + std::to_string(col_) + ", 0]";
  return NamePath(*section, GetRect());
}

void TZQCell::RequestRepaint() {
  TZQSection* section = GetSection();
  // The queued flag turns repeated changes into one repaint request while it stays set.
  if (section == nullptr || HasState(kRepaintQueued)) return;
  SetState(kRepaintQueued, true);
  section->Repaint(GetRect());
}

void TZQCell::NotifyCellChange() {
  TZQSection* section = GetSection();
  if (section == nullptr) return;
  TZQSheet* sheet = section->Sheet();
  // in_cell_changed keeps a handler that writes cells from being called again inside itself.
  if (sheet == nullptr || !sheet->on_cell_changed || sheet->in_cell_changed) return;
  const Rect r = GetRect();
  if ((section->GetAttr(6, r.left, r.top) & CellStyleBit(csNotify)) == 0) return;
  const Rect s = section->ToSheetRect(r);
  sheet->in_cell_changed = true;
  try {
    sheet->on_cell_changed(*sheet, {s.left, s.top});
  } catch (...) {
    sheet->in_cell_changed = false;
    throw;
  }
  sheet->in_cell_changed = false;
}

void TZQCell::SetBasedOn(TZQPersistent* based_on) {
  // Setting the same style again is ignored, but null always goes on to Changed so the inherited
  // groups are rebuilt.
  if (based_on != nullptr && based_on == based_on_) return;
  if (auto* style = dynamic_cast<TZQStyle*>(based_on)) {
    const TZQSection* section = GetSection();
    const TZQSheet* sheet = section != nullptr ? section->Sheet() : nullptr;
    if (sheet != nullptr && style->Styler() != sheet->Styler()) {
      throw EZQGridError("Cannot use Style from disconnected Styler!");
    }
  }
  based_on_ = based_on;
  Changed(prBasedOn, 0);
}

void TZQCell::DropNamedStyle() {
  pending_style_index_.reset();
  if (based_on_ == nullptr && !Owns(prBasedOn)) return;
  based_on_ = nullptr;
  StoreProps(Props() & ~PropBit(prBasedOn));
  // The cell-object groups it took from the style come from the base style
  // again. Colours, lines, frames and cell styles stay: they are stored per
  // position in the sector and nothing tells whether the style or the user
  // put them there.
  for (TZQProp g : {prControl, prLayout, prFont}) {
    if (!Owns(g)) Inherit(g, 0);
  }
  RequestRepaint();
  if (TZQSection* section = GetSection()) section->MarkModified();
}

// Binds a style read from a record without calling Changed, so no repaint, notification or
// modified mark follows.
void TZQCell::BindLoadedStyle(TZQPersistent* style) {
  based_on_ = style;
  for (TZQProp g : {prControl, prFont}) {
    if (!Owns(g)) Inherit(g, 0);
  }
}

TZQPersistent* TZQCell::OwnerOf(TZQProp group) {
  TZQPersistent* owner = TZQProCell::OwnerOf(group);
  if (owner != nullptr) return owner;
  const TZQSection* section = GetSection();
  // Groups no style owns come from the sector's base style; a cell on its own has no fallback.
  return section != nullptr ? section->BaseStyle() : nullptr;
}

std::string TZQCell::GetHint() const {
  const TZQSection* section = GetSection();
  if (section == nullptr || !Owns(prHint)) return std::string();
  // Hints live in a per-sector map keyed by the cell, not in the cell.
  auto& hints = const_cast<TZQSection*>(section)->Hints();
  auto it = hints.find(this);
  return it != hints.end() ? it->second : std::string();
}

void TZQCell::SetHint(const std::string& value) {
  TZQSection* section = GetSection();
  if (section == nullptr) return;
  std::string text = value;
  TZQSheet* sheet = section->Sheet();
  if (sheet != nullptr && sheet->on_set_cell_hint) {
    const Rect r = GetRect();
    sheet->on_set_cell_hint(*sheet, {r.left, r.top}, text);
  }
  if ((Styles() & CellStyleBit(csExtHint)) != 0) return;
  if (!text.empty()) {
    section->Hints()[this] = text;
    Changed(prHint, 0);
    return;
  }
  section->Hints().erase(this);
  if (Owns(prHint)) {
    Changed(prHint, 0);
    SetProps(Props() & ~PropBit(prHint));
  }
}

void TZQCell::ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask) {
  if (group == prHint) {
    if (auto* cell = dynamic_cast<TZQCell*>(source)) SetHint(cell->GetHint());
    return;
  }
  TZQProCell::ApplyGroup(source, group, mask);
}

void TZQCell::WriteData(zqbase::Stream& stream) {
  // Without a style the bit is dropped before the base writes the props, so no style index is
  // written.
  if (based_on_ == nullptr && Owns(prBasedOn)) SetProps(Props() & ~PropBit(prBasedOn));
  TZQProCell::WriteData(stream);
  // The tail is the hint, then the style index, -1 when the base is not a TZQStyle; ReadData reads
  // them back in this order.
  if (Owns(prHint)) TZQManager::WriteString(stream, GetHint());
  if (Owns(prBasedOn)) {
    const auto* style = dynamic_cast<const TZQStyle*>(based_on_);
    stream.WriteI32(style != nullptr ? style->Index() : -1);
  }
}

TZQProps TZQCell::GroupsWithParts() const {
  return TZQProCell::GroupsWithParts() | PropBit(prHint) | PropBit(prBasedOn);
}

void TZQCell::ReadData(zqbase::Stream& stream) {
  TZQProCell::ReadData(stream);
  if (Owns(prHint)) {
    SetHint(TZQManager::ReadString(stream));
    GroupRead(prHint);
  }
  if (Owns(prBasedOn)) {
    pending_style_index_ = stream.ReadI32();
    GroupRead(prBasedOn);
  }
}

}  // namespace zqengine
