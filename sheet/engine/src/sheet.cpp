// The sheet: its sectors, line counts, base styles, hidden lines and the
// notifications its sectors send.
#include "zqengine/sheet.h"

#include <algorithm>

namespace zq {

// Only the colour word gets a value here; every other word keeps what the words_ member
// initialiser gives it.
TZQPlainStyle::TZQPlainStyle(TZQClass cell_class)
    : TZQPersistent(nullptr), cell_class_(cell_class) {
  words_[kWordColor] = zqbase::clDefault;
}

// A plain style holds exactly one value per word, so the answer is always uniform; at() throws
// std::out_of_range for an index outside words_.
int32_t TZQPlainStyle::ReadProp(int index, bool& uniform) const {
  uniform = true;
  return words_.at(index);
}

void TZQPlainStyle::WriteProp(int index, int32_t word) { words_.at(index) = word; }

TZQSheet::TZQSheet(TZQManager& manager)
    : manager_(manager),
      title_style_(&TZQCString::StaticClass()),
      client_style_(&TZQCString::StaticClass()) {
  // Relies on sCols through sClient being consecutive values; the body sector gets client_style_
  // and the three title sectors share title_style_.
  for (int kind = sCols; kind <= sClient; ++kind) {
    sections_[kind] = std::make_unique<TZQSection>(this, static_cast<TZQSector>(kind));
    sections_[kind]->SetBaseStyle(kind == sClient ? &client_style_ : &title_style_);
  }
}

TZQSheet::~TZQSheet() {
  // Observers go first, so anything a section reports while being torn down (a removed area calls
  // CellRemoved) reaches nobody.
  observers_.clear();
  for (auto& section : sections_) section.reset();
}

void TZQSheet::SetCount(int32_t& count, int32_t n, int axis,
                        std::initializer_list<TZQSector> sectors) {
  // Sectors are cut only when the count shrinks: from 10 to 4 calls SetLimit(axis, 4) on each
  // listed sector; growing just stores the new count.
  n = std::clamp(n, 0, kSListCapacity);
  if (n < count) {
    for (TZQSector kind : sectors) Section(kind).SetLimit(axis, n);
  }
  count = n;
}

void TZQSheet::SetColCount(int32_t n) { SetCount(col_count_, n, 0, {sCols, sClient}); }
void TZQSheet::SetRowCount(int32_t n) { SetCount(row_count_, n, 1, {sRows, sClient}); }
void TZQSheet::SetTitleCols(int32_t n) { SetCount(title_cols_, n, 0, {sRows, sTitle}); }
void TZQSheet::SetTitleRows(int32_t n) { SetCount(title_rows_, n, 1, {sCols, sTitle}); }

bool TZQSheet::LineHidden(int axis, int32_t index) const { return hidden_.at(axis).count(index); }

void TZQSheet::SetLineHidden(int axis, int32_t index, bool hidden) {
  if (hidden) {
    hidden_.at(axis).insert(index);
  } else {
    hidden_.at(axis).erase(index);
  }
}

void TZQSheet::SetModified(bool modified) {
  // Observers hear only the change from unmodified to modified; a second SetModified(true) sends
  // nothing.
  const bool notify = modified && !modified_;
  modified_ = modified;
  if (!notify) return;
  for (ZQSheetObserver* o : observers_) o->Modified();
}

void TZQSheet::AddObserver(ZQSheetObserver* observer) {
  // A duplicate is ignored, so each observer gets each notification once.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void TZQSheet::RemoveObserver(ZQSheetObserver* observer) { std::erase(observers_, observer); }

void TZQSheet::Repaint(TZQSector sector, const Rect& rect) {
  for (ZQSheetObserver* o : observers_) o->Repaint(sector, rect);
}

void TZQSheet::AttrChanged(TZQSector sector, const Rect& rect) {
  for (ZQSheetObserver* o : observers_) o->AttrChanged(sector, rect);
}

void TZQSheet::CellRemoved(TZQCell& cell) {
  for (ZQSheetObserver* o : observers_) o->CellRemoved(cell);
}

Variant TZQSheet::EvaluateFormula(TZQCell& cell, const std::string& formula) {
  // With no evaluator set, every formula yields an empty Variant.
  return evaluator ? evaluator(cell, formula) : Variant();
}

}  // namespace zq
