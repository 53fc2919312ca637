// Rows and sectors: cells placed by position, the attribute tables, line
// runs, merged areas, shifting and limits, style bookkeeping and the sector
// block of the sheet file.
#include "zqengine/sector.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "zqengine/errors.h"
#include "zqengine/sheet.h"

using zqbase::Point;
using zqbase::Rect;
using zqbase::Variant;

namespace zqengine {

namespace {

[[noreturn]] void BadStream() { throw EZQGridError(std::string(messages::kUnknownStreamFormat)); }

Rect Intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Reads an int32 only when four bytes remain.
int32_t ReadChecked(zqbase::Stream& stream) {
  if (stream.Size() - stream.Position() < 4) BadStream();
  return stream.ReadI32();
}

}  // namespace

// ---- TZQRow ----

TZQRow::~TZQRow() { TZQRow::Clear(); }

void TZQRow::Moved(int32_t first, int32_t last) {
  ForEachObjectIn(first, last, [](int32_t x, zqbase::Persistent* cell) {
    static_cast<TZQCell*>(cell)->SetCol(x);
  });
}

void TZQRow::FreeItem(SListSlot item) {
  auto* cell = reinterpret_cast<TZQCell*>(item);
  if (cell == nullptr) return;
  section_->Hints().erase(cell);
  if (cell->HasState(TZQPersistent::kAnchor)) {
    if (TZQUnion* area = section_->UnionOf(cell)) area->cell = nullptr;
  }
  if (TZQSheet* sheet = section_->Sheet()) sheet->CellRemoved(*cell);
  cell->FreeContent();
  delete cell;
}

void TZQRow::Clear() {
  index_ = -1;
  TObjectSList::Clear();
}

// ---- TZQSection ----

TZQSection::TZQSection(TZQSheet* sheet, TZQSector kind)
    : TListSList([this] { return new TZQRow(this); }), sheet_(sheet), kind_(kind) {
  for (int t = 0; t < kAttrTableCount; ++t) {
    attr_[t] = t < 2 ? std::make_unique<TListSList>(SListClass<TSList>())
                     : std::make_unique<TListSList>(SListClass<TDefSList>());
  }
}

TZQSection::~TZQSection() { TZQSection::Clear(); }

void TZQSection::ItemCreated(TSList* list, int32_t index) {
  static_cast<TZQRow*>(list)->SetIndex(index);
}

void TZQSection::Moved(int32_t first, int32_t last) {
  if (shifting_rows_ == nullptr) {
    ForEachObjectIn(first, last, [](int32_t y, zqbase::Persistent* row) {
      static_cast<TZQRow*>(row)->SetIndex(y);
    });
    return;
  }
  row_shifts_.push_back(*shifting_rows_);
  if (row_shifts_.size() >= kMaxRowShifts) RenumberAllRows();
}

void TZQSection::RenumberAllRows() {
  row_generation_base_ = RowGeneration();
  row_shifts_.clear();
  ForEachObjectIn(0, Last(), [](int32_t y, zqbase::Persistent* row) {
    static_cast<TZQRow*>(row)->SetIndex(y);
  });
}

int32_t TZQSection::CurrentRowIndex(int32_t index, uint32_t generation) const {
  if (index < 0) return index;
  // A row is renumbered with every log reset, so its generation is never
  // older than the log.
  for (size_t k = generation - row_generation_base_; k < row_shifts_.size(); ++k) {
    const RowShift& shift = row_shifts_[k];
    // Rows a deletion removed are freed: every row still here lies before
    // the shift's index or after what it removed.
    if (index >= shift.index) index += shift.count;
  }
  return index;
}

void TZQSection::Clear() {
  TListSList::Clear();
  // No row is left to bring up to date.
  row_generation_base_ = RowGeneration();
  row_shifts_.clear();
}

void TZQSection::ClearAll() {
  Clear();
  for (auto& table : attr_) table->Clear();
  hints_.clear();
  bands_.clear();
  unions_.clear();
}

SListSlot TZQSection::RawAttr(int table, int32_t x, int32_t y) const {
  const TSList* list = attr_.at(table)->List(y);
  return list != nullptr ? list->Get(x) : 0;
}

void TZQSection::PutRawAttr(int table, int32_t x, int32_t y, SListSlot raw) {
  TSList* list = attr_.at(table)->List(y);
  if (list == nullptr) {
    if (raw == 0) return;
    list = attr_.at(table)->GetOrCreate(y);
    if (table >= 2) static_cast<TDefSList*>(list)->SetDefault(BaseWord(table));
  }
  list->TSList::Put(x, raw);
}

TZQCell* TZQSection::GetCell(Point p) const {
  p = AnchorOf(p);
  const TZQRow* row = Row(p.y);
  return row != nullptr ? row->Cell(p.x) : nullptr;
}

TZQCell* TZQSection::CreateCell(TZQClass cell_class, Point p) {
  TZQUnion* u = UnionAt(p);
  if (u != nullptr) p = {u->rect.left, u->rect.top};
  if (cell_class == nullptr || cell_class->create == nullptr) {
    throw EZQGridError("Cannot create a cell of an abstract class");
  }
  // A position no row can hold is refused before the cell is made: a cell
  // the row cannot take would belong to nobody.
  for (const int32_t index : {p.x, p.y}) {
    if (index < 0 || index >= kSListCapacity) {
      throw EZQGridError(zqbase::Format(messages::kListRange, {int64_t{index}}));
    }
  }
  std::unique_ptr<zqbase::Persistent> object(cell_class->create(nullptr));
  // A load creates every cell here: the class chain answers without the
  // cost of a run-time type search; anything else is asked the long way.
  auto* cell = object->ClassType().InheritsFrom(TZQCell::StaticClass())
                   ? static_cast<TZQCell*>(object.get())
                   : dynamic_cast<TZQCell*>(object.get());
  if (cell == nullptr) {
    throw EZQGridError("Not a cell class: " + std::string(cell_class->name));
  }
  auto* row = static_cast<TZQRow*>(GetOrCreate(p.y));
  cell->SetSheet(sheet_);
  cell->Place(row, p.x);
  row->PutObject(p.x, cell);
  object.release();  // the row owns it now
  if (u != nullptr) {
    u->cell = cell;
    cell->SetState(TZQPersistent::kAnchor, true);
  }
  read_without_styles_ = false;
  cell->CreateContent();
  cell->SetState(TZQPersistent::kTextStale, true);
  if (base_style_ != nullptr && base_style_->GetCellClass() == cell_class) {
    cell->SetFormat(base_style_->Format());
  }
  cell->RequestRepaint();
  return cell;
}

TZQCell* TZQSection::GetOrCreateCell(Point p) {
  if (TZQCell* cell = GetCell(p)) return cell;
  return CreateCell(CellClassAt(p), p);
}

TZQClass TZQSection::CellClassAt(Point p) const {
  if (const TZQCell* cell = GetCell(p)) return &cell->ClassType();
  return base_style_ != nullptr ? base_style_->GetCellClass() : &TZQCString::StaticClass();
}

TZQCell* TZQSection::CellWithClass(Point p, TZQClass cell_class) {
  p = AnchorOf(p);
  TZQCell* old = GetCell(p);
  if (old == nullptr) return CreateCell(cell_class, p);
  if (&old->ClassType() == cell_class) return old;
  std::unique_ptr<TZQFont> font;
  if (old->HasFont()) font = std::make_unique<TZQFont>(old->Font());
  const TZQLayout layout = old->Layout();
  Variant value;
  try {
    value = old->AsVariant();
  } catch (const std::exception&) {
    // A value that cannot be read is not carried over.
  }
  FreeCell(old);
  TZQCell* cell = CreateCell(cell_class, p);
  try {
    cell->SetLayout(layout);
    if (font != nullptr) cell->SetFont(font.get());
    cell->SetAsVariant(value);
  } catch (const std::exception&) {
    // The new class keeps what it could take.
  }
  return cell;
}

void TZQSection::SetCellClassAt(Point p, TZQClass cell_class) {
  if (CellClassAt(p) != cell_class) CellWithClass(p, cell_class);
}

void TZQSection::AssignCell(Point p, TZQCell* source) {
  if (source == nullptr) {
    if (TZQCell* cell = GetCell(p)) FreeCell(cell);
    return;
  }
  SetCellClassAt(p, &source->ClassType());
  GetOrCreateCell(p)->Assign(source);
}

void TZQSection::FreeCell(TZQCell* cell) {
  TZQRow* row = cell->Row();
  const Rect rect = cell->GetRect();
  if (row != nullptr && row->Index() >= 0) {
    row->PutObject(cell->Col(), nullptr);
    row->FreeItem(reinterpret_cast<SListSlot>(cell));
    Repaint(rect);
  }
}

void TZQSection::ClearCells(const Rect& rect) {
  Rect r = rect;
  if (!ClipToSector(r)) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    TZQRow* row = Row(y);
    if (row == nullptr) continue;
    for (int32_t x = r.left; x < r.right; ++x) {
      if (TZQCell* cell = row->Cell(x)) FreeCell(cell);
    }
  }
}

std::string TZQSection::CellHint(Point p) const {
  const TZQCell* cell = GetCell(p);
  if ((cell == nullptr || !cell->Owns(prHint)) &&
      (GetAttr(6, p.x, p.y) & CellStyleBit(csExtHint)) != 0) {
    std::string text;
    if (sheet_ != nullptr && sheet_->on_get_cell_hint) {
      sheet_->on_get_cell_hint(*sheet_, p, text);
    }
    return text;
  }
  if (cell == nullptr) return std::string();
  auto it = hints_.find(cell);
  return it != hints_.end() ? it->second : std::string();
}

// ---- Attributes ----

int32_t TZQSection::BaseWord(int table) const {
  if (table < 2 || base_style_ == nullptr) return 0;
  return base_style_->PropWord(kTableWord.at(table));
}

int32_t TZQSection::GetAttr(int table, int32_t x, int32_t y) const {
  const TSList* list = attr_.at(table)->List(y);
  if (table < 2) return list != nullptr ? static_cast<int32_t>(list->Get(x)) : 0;
  if (list == nullptr) return BaseWord(table);
  return static_cast<const TDefSList*>(list)->Get(x);
}

void TZQSection::SetAttr(int table, const Rect& rect, int32_t word) {
  TListSList& t = *attr_.at(table);
  const int32_t base = BaseWord(table);
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    TSList* list = t.List(y);
    if (list == nullptr) {
      if (table >= 2 && word == base) continue;
      if (table < 2 && word == 0) continue;
      list = t.GetOrCreate(y);
      if (table >= 2) static_cast<TDefSList*>(list)->SetDefault(base);
    }
    for (int32_t x = rect.left; x < rect.right; ++x) {
      if (table >= 2) {
        static_cast<TDefSList*>(list)->Put(x, word);
      } else {
        list->Put(x, word);
      }
    }
  }
  Repaint(rect);
  if (sheet_ != nullptr) sheet_->AttrChanged(kind_, &rect);
}

void TZQSection::SetAttrDefault(int table, int32_t word) {
  if (table < 2) return;
  attr_.at(table)->ForEach([word](int32_t, SListSlot slot) {
    reinterpret_cast<TDefSList*>(slot)->SetDefault(word);
    return 0;
  });
  if (sheet_ != nullptr) sheet_->AttrChanged(kind_, nullptr);
}

int32_t TZQSection::LineRun(int table, int32_t o1, int32_t o2, int32_t i1, int32_t i2,
                            bool& uniform) const {
  if (o2 < o1) return 0;
  const TListSList& t = *attr_.at(table);
  auto read = [&](int32_t o, bool& inner_uniform) -> int32_t {
    const TSList* list = t.List(o);
    if (list == nullptr) return 0;
    const auto v = static_cast<int32_t>(list->Get(i1));
    for (int32_t i = i2; i > i1; --i) {
      if (static_cast<int32_t>(list->Get(i)) != v) {
        inner_uniform = false;
        break;
      }
    }
    return v;
  };
  bool inner = true;
  int32_t v = read(o1, inner);
  if (!inner) {
    uniform = false;
    return v;
  }
  for (int32_t o = o1 + 1; o <= o2; ++o) {
    inner = true;
    const int32_t w = read(o, inner);
    uniform = uniform && w == v && inner;
    v = std::max(v, w);
    if (!uniform) break;
  }
  return v;
}

int32_t TZQSection::ReadProp(const Rect& r, int index, bool& uniform) const {
  uniform = true;
  switch (index) {
    case sLeft:
      return LineRun(0, r.left, r.left, r.top, r.bottom - 1, uniform);
    case sRight:
      return LineRun(0, r.right, r.right, r.top, r.bottom - 1, uniform);
    case sTop:
      return LineRun(1, r.top, r.top, r.left, r.right - 1, uniform);
    case sBottom:
      return LineRun(1, r.bottom, r.bottom, r.left, r.right - 1, uniform);
    case sHInside:
      return LineRun(1, r.top + 1, r.bottom - 1, r.left, r.right - 1, uniform);
    case sVInside:
      return LineRun(0, r.left + 1, r.right - 1, r.top, r.bottom - 1, uniform);
    default:
      // The colour is returned as stored: 0 is black, never "no colour"
      // (writes never store clNone).
      return GetAttr(kWordTable.at(index), r.left, r.top);
  }
}

void TZQSection::WriteProp(const Rect& r, int index, int32_t word) {
  auto lines = [&](int table, int32_t o1, int32_t o2, int32_t i1, int32_t i2) {
    TListSList& t = *attr_.at(table);
    for (int32_t o = o1; o <= o2; ++o) {
      TSList* list = t.List(o);
      if (list == nullptr) {
        if (word == 0) continue;
        list = t.GetOrCreate(o);
      }
      for (int32_t i = i1; i <= i2; ++i) list->Put(i, word);
    }
  };
  switch (index) {
    case sLeft:
      lines(0, r.left, r.left, r.top, r.bottom - 1);
      break;
    case sRight:
      lines(0, r.right, r.right, r.top, r.bottom - 1);
      break;
    case sTop:
      lines(1, r.top, r.top, r.left, r.right - 1);
      break;
    case sBottom:
      lines(1, r.bottom, r.bottom, r.left, r.right - 1);
      break;
    case sHInside:
      lines(1, r.top + 1, r.bottom - 1, r.left, r.right - 1);
      break;
    case sVInside:
      lines(0, r.left + 1, r.right - 1, r.top, r.bottom - 1);
      break;
    default: {
      if (index == kWordColor && word == zqbase::clNone) word = BaseWord(4);
      SetAttr(kWordTable.at(index), ExpandToUnions(r), word);
      break;
    }
  }
  NormalizeUnionsIn(r);
  Repaint(index < 4 ? r.Inflated(1, 1) : r);
}

// ---- Bounds ----

Rect TZQSection::SectorBounds() const {
  if (sheet_ == nullptr) return {0, 0, 0, 0};
  const bool client_cols = kind_ == sCols || kind_ == sClient;
  const bool client_rows = kind_ == sRows || kind_ == sClient;
  return {0, 0, client_cols ? sheet_->ColCount() : sheet_->TitleCols(),
          client_rows ? sheet_->RowCount() : sheet_->TitleRows()};
}

bool TZQSection::ClipToSector(Rect& rect) const {
  rect = Intersect(rect, SectorBounds());
  return !rect.IsEmpty();
}

Rect TZQSection::ToSheetRect(const Rect& rect) const {
  Rect r = rect;
  if (sheet_ == nullptr) return r;
  if (kind_ == sCols || kind_ == sTitle) {
    r.top -= sheet_->TitleRows();
    r.bottom -= sheet_->TitleRows();
  }
  if (kind_ == sRows || kind_ == sTitle) {
    r.left -= sheet_->TitleCols();
    r.right -= sheet_->TitleCols();
  }
  return r;
}

bool TZQSection::ColumnShown(int32_t x) const {
  return sheet_ == nullptr || sheet_->IsLineVisible(ToSheetRect({x, 0, x + 1, 1}).left, sCols);
}

bool TZQSection::RowShown(int32_t y) const {
  return sheet_ == nullptr || sheet_->IsLineVisible(ToSheetRect({0, y, 1, y + 1}).top, sRows);
}

void TZQSection::SetColumnShown(int32_t x, bool shown) {
  if (sheet_ != nullptr) sheet_->SetLineVisible(ToSheetRect({x, 0, x + 1, 1}).left, sCols, shown);
}

void TZQSection::SetRowShown(int32_t y, bool shown) {
  if (sheet_ != nullptr) sheet_->SetLineVisible(ToSheetRect({0, y, 1, y + 1}).top, sRows, shown);
}

// ---- Shifting and limits ----

void TZQSection::ShiftLines(int axis, int32_t index, int32_t count) {
  if (count == 0 || index < 0) return;
  auto shift_inner = [&](TListSList& table) {
    table.ForEach([&](int32_t, SListSlot slot) {
      reinterpret_cast<TSList*>(slot)->Shift(index, count);
      return 0;
    });
  };
  if (axis == 1) {
    const RowShift shift{index, count};
    shifting_rows_ = &shift;
    try {
      Shift(index, count);
    } catch (...) {
      shifting_rows_ = nullptr;
      throw;
    }
    shifting_rows_ = nullptr;
    for (int t = 1; t < kAttrTableCount; ++t) attr_[t]->Shift(index, count);
    shift_inner(*attr_[0]);
  } else {
    shift_inner(*this);
    for (int t = 1; t < kAttrTableCount; ++t) shift_inner(*attr_[t]);
    attr_[0]->Shift(index, count);
  }
  AdjustUnions(axis, index, count);
  MarkModified();
}

void TZQSection::SetLimit(int axis, int32_t n) {
  n = std::max(n, 0);
  auto cut = [n](TSList& list) {
    for (int32_t i = list.Last(); i >= n; --i) {
      const SListSlot item = list.Get(i);
      if (item == 0) continue;
      list.Put(i, 0);
      list.FreeItem(item);
    }
  };
  if (axis == 1) {
    cut(*this);
  } else {
    ForEach([&](int32_t, SListSlot slot) {
      cut(*reinterpret_cast<TZQRow*>(slot));
      return 0;
    });
  }
  // The attribute tables lose what lies beyond as well: kept, it would come
  // back with the lines. Table 0 is indexed by column then row, the others
  // by row then column; a line table keeps the far edge's line.
  auto cut_from = [](TSList& list, int32_t from) {
    for (int32_t i = list.Last(); i >= from; --i) {
      const SListSlot item = list.Get(i);
      if (item == 0) continue;
      list.Put(i, 0);
      list.FreeItem(item);
    }
  };
  for (int t = 0; t < kAttrTableCount; ++t) {
    TListSList& table = *attr_[t];
    const int outer_axis = t == 0 ? 0 : 1;
    if (axis == outer_axis) {
      // With no line left there is no far edge to keep.
      cut_from(table, t <= 1 && n > 0 ? n + 1 : n);
    } else {
      table.ForEach([&](int32_t, SListSlot slot) {
        cut_from(*reinterpret_cast<TSList*>(slot), n);
        return 0;
      });
    }
  }
  CutUnions(axis, n);
}

// ---- Styles ----

void TZQSection::ForEachCell(const std::function<void(TZQCell&)>& action) {
  std::vector<TZQCell*> cells;
  ForEach([&](int32_t, SListSlot slot) {
    reinterpret_cast<TZQRow*>(slot)->ForEach([&](int32_t, SListSlot cell) {
      cells.push_back(reinterpret_cast<TZQCell*>(cell));
      return 0;
    });
    return 0;
  });
  for (TZQCell* cell : cells) action(*cell);
}

void TZQSection::DropStyle(TZQPersistent* style) {
  ForEachCell([style](TZQCell& cell) {
    if (style == nullptr) {
      cell.DropNamedStyle();
    } else if (cell.GetBasedOn() == style) {
      cell.SetBasedOn(nullptr);
    }
  });
}

void TZQSection::ReapplyStyle(TZQPersistent* style, TZQProp group, uint32_t mask) {
  ForEachCell([&](TZQCell& cell) {
    if (style == nullptr || cell.GetBasedOn() == style) cell.Inherit(group, mask);
  });
}

void TZQSection::SaveStyleNames(zqbase::Stream& stream) {
  ForEach([&](int32_t, SListSlot slot) {
    std::vector<TZQCell*> styled;
    reinterpret_cast<TZQRow*>(slot)->ForEach([&](int32_t, SListSlot item) {
      auto* cell = reinterpret_cast<TZQCell*>(item);
      if (dynamic_cast<TZQStyle*>(cell->GetBasedOn()) != nullptr) styled.push_back(cell);
      return 0;
    });
    stream.WriteI32(static_cast<int32_t>(styled.size()));
    for (TZQCell* cell : styled) {
      stream.WriteI32(cell->Col());
      TZQManager::WriteString(stream, static_cast<TZQStyle*>(cell->GetBasedOn())->Alias());
      cell->DropNamedStyle();
    }
    return 0;
  });
}

void TZQSection::RestoreStyleNames(zqbase::Stream& stream) {
  TZQStyler* styler = sheet_ != nullptr ? sheet_->Styler() : nullptr;
  ForEach([&](int32_t, SListSlot slot) {
    auto* row = reinterpret_cast<TZQRow*>(slot);
    const int32_t n = stream.ReadI32();
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = stream.ReadI32();
      const std::string alias = TZQManager::ReadString(stream);
      TZQCell* cell = row->Cell(x);
      if (cell == nullptr) continue;
      if (TZQStyle* style = styler != nullptr ? styler->FindStyle(alias) : nullptr) {
        cell->SetBasedOn(style);
      }
    }
    return 0;
  });
}

void TZQSection::ResolveStyles(TZQStyler* styler) {
  // Most sheets load without styled cells: one read-only pass, which fetches
  // ahead, finds whether any cell has something to resolve before the
  // resolving walk.
  if (read_without_styles_) {
    read_without_styles_ = false;
    return;
  }
  bool any = false;
  ForEachObjectIn(0, Last(), [&](int32_t, zqbase::Persistent* row) {
    if (any) return;
    static_cast<TZQRow*>(row)->ForEachObjectIn(
        0, static_cast<TZQRow*>(row)->Last(), [&](int32_t, zqbase::Persistent* object) {
          const auto* cell = static_cast<const TZQCell*>(object);
          any = any || cell->PendingStyleIndex().has_value() ||
                (styler == nullptr && (cell->Owns(prBasedOn) || cell->GetBasedOn() != nullptr));
        });
  });
  if (!any) return;
  ForEachCell([styler](TZQCell& cell) {
    const std::optional<int32_t> index = cell.PendingStyleIndex();
    // Each loaded index is resolved once; with a styler, cells resolved
    // before keep their style.
    if (styler != nullptr && !index.has_value()) return;
    cell.SetPendingStyleIndex(std::nullopt);
    TZQPersistent* style = nullptr;
    if (styler != nullptr && cell.Owns(prBasedOn) && index.has_value() && *index >= 0 &&
        *index < styler->StyleCount()) {
      style = styler->Style(*index);
    }
    if (style != nullptr) {
      cell.BindLoadedStyle(style);
    } else if (cell.GetBasedOn() != nullptr) {
      cell.SetBasedOn(nullptr);
      cell.SetProps(cell.Props() & ~PropBit(prBasedOn));
    } else if (cell.Owns(prBasedOn)) {
      // A loaded index that names no style: the cell loses the reference
      // only and keeps the groups its record gave it, as a save keeps them.
      cell.DropNamedStyle();
    }
  });
}

// ---- Stream ----

void TZQSection::WriteSection(zqbase::Stream& stream) {
  // Cells and tables are written when they hold something. Rows that lost
  // their cells and row lists emptied by later writes, limits or shifts
  // stay behind but are not written; a block of them alone would make a
  // file that saves differently once read (the reader makes no such rows).
  const bool has_rows = ForEach([](int32_t, SListSlot slot) {
                          return reinterpret_cast<TZQRow*>(slot)->IsEmpty() ? 0 : 1;
                        }) != 0;
  int32_t flags = (unions_.empty() ? 0 : 1) | (has_rows ? 2 : 0);
  std::array<bool, kAttrTableCount> tables{};
  for (int t = 0; t < kAttrTableCount; ++t) {
    tables[t] = attr_[t]->ForEach([](int32_t, SListSlot slot) {
      return reinterpret_cast<TSList*>(slot)->IsEmpty() ? 0 : 1;
    }) != 0;
    if (tables[t]) flags |= 4 << t;
  }
  stream.WriteI32(flags);
  if (!unions_.empty()) {
    stream.WriteI32(static_cast<int32_t>(unions_.size()));
    for (const auto& u : unions_) {
      stream.WriteI32(u->rect.left);
      stream.WriteI32(u->rect.top);
      stream.WriteI32(u->rect.right);
      stream.WriteI32(u->rect.bottom);
    }
  }
  if (has_rows) {
    // Neighbouring cells are mostly of one class: its id is worked out once.
    TZQClass last_class = nullptr;
    int32_t last_id = 0;
    ForEach([&](int32_t y, SListSlot slot) {
      auto* row = reinterpret_cast<TZQRow*>(slot);
      if (row->IsEmpty()) return 0;
      stream.WriteI32(y);
      row->ForEach([&](int32_t x, SListSlot item) {
        auto* cell = reinterpret_cast<TZQCell*>(item);
        stream.WriteI32(x);
        if (&cell->ClassType() != last_class) {
          last_class = &cell->ClassType();
          last_id = TZQManager::ClassId(last_class);
        }
        stream.WriteI32(last_id);
        cell->WriteRecord(stream);
        return 0;
      });
      stream.WriteI32(-1);
      return 0;
    });
    stream.WriteI32(-1);
  }
  for (int t = 0; t < kAttrTableCount; ++t) {
    if (tables[t]) attr_[t]->SaveToStream(stream);
  }
}

void TZQSection::ReadSection(zqbase::Stream& stream, bool clear_only) {
  ClearAll();
  skipped_records_ = 0;
  read_without_styles_ = false;
  if (clear_only) return;
  const Rect bounds = SectorBounds();
  const int32_t flags = ReadChecked(stream);
  if ((flags & ~0x3FF) != 0) BadStream();
  if ((flags & 1) != 0) {
    const int32_t n = ReadChecked(stream);
    if (n < 1 || n > (stream.Size() - stream.Position()) / 16) BadStream();
    for (int32_t i = 0; i < n; ++i) {
      Rect r;
      r.left = stream.ReadI32();
      r.top = stream.ReadI32();
      r.right = stream.ReadI32();
      r.bottom = stream.ReadI32();
      // Inside the sector first: only then are the width and height small
      // enough to compute.
      if (r.IsEmpty() || !(Intersect(r, bounds) == r) || (r.Width() == 1 && r.Height() == 1)) {
        BadStream();
      }
      AddUnion(r);
    }
  }
  // Whether a cell read names a style (or owns prBasedOn without one).
  bool styled = false;
  if ((flags & 2) != 0) {
    TZQManager* manager = sheet_ != nullptr ? &sheet_->Manager() : nullptr;
    // A sheet uses few cell classes: the ones met so far are looked up here
    // before the manager's list.
    std::vector<std::pair<int32_t, TZQClass>> classes_seen;
    auto class_by_id = [&](int32_t id) -> TZQClass {
      for (const auto& [seen_id, seen_class] : classes_seen) {
        if (seen_id == id) return seen_class;
      }
      TZQClass found = manager != nullptr ? manager->ClassById(id) : nullptr;
      if (classes_seen.size() < 16) classes_seen.emplace_back(id, found);
      return found;
    };
    // A cell may lie outside the counts (a sheet holds cells there until
    // its counts take them in): any position a row of cells can hold is read.
    for (int32_t y = ReadChecked(stream); y != -1; y = ReadChecked(stream)) {
      if (y < 0 || y >= kSListCapacity) BadStream();
      for (int32_t x = ReadChecked(stream); x != -1; x = ReadChecked(stream)) {
        if (x < 0 || x >= kSListCapacity) BadStream();
        const int32_t id = ReadChecked(stream);
        TZQClass cell_class = class_by_id(id);
        if (cell_class == nullptr || cell_class->create == nullptr) {
          // An unknown class: its record is passed over by its length.
          const int64_t start = stream.Position();
          const int32_t length = ReadChecked(stream);
          if (length < 4 || length > stream.Size() - start) BadStream();
          stream.SetPosition(start + length);
          ++skipped_records_;
          continue;
        }
        // A place read twice (a damaged block) holds the cell of its last
        // record alone: nothing of an earlier one stays behind under props
        // that do not claim it.
        if (TZQCell* earlier = GetCell({x, y})) FreeCell(earlier);
        TZQCell* cell = CreateCell(cell_class, {x, y});
        if (!cell->ReadRecord(stream)) ++skipped_records_;
        styled = styled || cell->PendingStyleIndex().has_value() || cell->Owns(prBasedOn);
      }
    }
  }
  // The formatting of such cells comes with them: the tables are read
  // wherever their lists can hold entries.
  for (int t = 0; t < kAttrTableCount; ++t) {
    if ((flags & (4 << t)) != 0) attr_[t]->LoadFromStream(stream);
  }
  read_without_styles_ = !styled;
}

// ---- Notifications ----

void TZQSection::Repaint(const Rect& rect) {
  if (sheet_ != nullptr) sheet_->Repaint(kind_, rect);
}

void TZQSection::MarkModified() {
  if (sheet_ != nullptr) sheet_->SetModified(true);
}

std::string NamePath(const TZQSection& section, const Rect& rect) {
  const Rect r = section.ToSheetRect(rect);
  const TZQUnion* u = section.UnionAt({rect.left, rect.top});
  if ((rect.Width() == 1 && rect.Height() == 1) || (u != nullptr && u->rect == rect)) {
    return "Cell [" + std::to_string(r.left) + ", " + std::to_string(r.top) + "]";
  }
  return "Cells [" + std::to_string(r.left) + ", " + std::to_string(r.top) + " : " +
         std::to_string(r.right - 1) + ", " + std::to_string(r.bottom - 1) + "]";
}

}  // namespace zqengine
