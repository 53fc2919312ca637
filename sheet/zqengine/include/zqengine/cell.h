// The cell base class: a cell placed in a row of a sector, its formatting
// kept in the sector's attribute tables, its hint, its named style and the
// record tail every value class writes before its value.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "zqengine/value.h"

namespace zqengine {

// The base of the value classes. A cell placed in a sector keeps its
// property words in the sector's attribute tables; a cell on its own holds
// them itself.
class TZQCell : public TZQProCell {
  ZQ_CLASS(TZQCell, TZQProCell)

 public:
  explicit TZQCell(zqbase::Persistent* owner);

  // While a sheet loads, cells are made in the blocks of the cells its
  // clearing freed (cell_blocks.cpp).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);

  // ---- Place in a sector ----
  TZQRow* Row() const { return row_; }
  int32_t Col() const { return col_; }
  void SetCol(int32_t col) { col_ = col; }
  void Place(TZQRow* row, int32_t col) {
    row_ = row;
    col_ = col;
  }
  TZQSection* GetSection() const override;
  // The merged area the cell anchors, else the cell's own position.
  zqbase::Rect GetRect() const override;
  // Moved to the cell's position and clipped to the sector: more than one
  // cell makes (or resizes) the cell's merged area, one cell removes it.
  void SetRect(const zqbase::Rect& rect) override;
  // In sheet coordinates: "Cell [x, y]" or "Cells [l, t : r, b]".
  std::string GetNamePath() const;
  void RequestRepaint();
  // Runs the sheet's cell-changed handler for a notifying cell.
  void NotifyCellChange();
  void SetHint(const std::string& text);
  // A loaded style index, kept apart from Style until the sector resolves it.
  std::optional<int32_t> PendingStyleIndex() const { return pending_style_index_; }
  void SetPendingStyleIndex(std::optional<int32_t> index) { pending_style_index_ = index; }
  TZQPersistent* OwnerOf(TZQProp group) override;
  void ApplyGroup(TZQPersistent* source, TZQProp group, uint32_t mask) override;
  // After the formatting: the hint (when owned) and the style's index in the
  // sheet's style list (when prBasedOn is owned).
  void ReadData(zqbase::Stream& stream) override;
  void WriteData(zqbase::Stream& stream) override;

  ZQCellSheet* Sheet() const { return sheet_; }
  void SetSheet(ZQCellSheet* sheet) { sheet_ = sheet; }

  // (0, 0) without a display text; otherwise the text's size in the cell's
  // font plus the indent on both sides and a pixel of margin all round.
  virtual zqbase::Size GetExtent(zqbase::Canvas& canvas);
  virtual std::string GetHint() const;
  virtual void CreateContent() {}
  virtual void FreeContent() {}
  // Hooks the grid calls on the current cell.
  virtual void CellClick() {}
  virtual void CellDblClick() {}
  virtual void CellKeyPress(char& /*key*/) {}

  TZQPersistent* GetBasedOn() const override { return based_on_; }
  // Stores the style and reports prBasedOn when it changes or is cleared;
  // clearing resets all formatting to the base style, keeping value and
  // hint. A named style of a styler other than the sheet's raises
  // EZQGridError "Cannot use Style from disconnected Styler!".
  void SetBasedOn(TZQPersistent* based_on) override;
  // Lets go of the named style but keeps every group the cell owns and the
  // attributes stored at its position; the control, layout and font it took
  // from the style come from the base style again.
  void DropNamedStyle();
  // Takes the named style a loaded record refers to. The formatting read
  // with the sheet is what the cell showed when it was saved, so nothing is
  // reported and no group is taken from the style again but those the cell
  // object holds itself without owning them (its control and font, which
  // the record carries only when owned).
  void BindLoadedStyle(TZQPersistent* style);
  TZQClass GetCellClass() const override { return &ClassType(); }
  // A cell's class changes by replacing the cell, which its row does.
  void SetCellClass(TZQClass) override {}
  int32_t ReadProp(int index, bool& uniform) const override;
  void WriteProp(int index, int32_t word) override;
  void Changed(TZQProp group, uint32_t detail) override;

 protected:
  // The hint and the style index follow the inherited parts.
  TZQProps GroupsWithParts() const override;

 private:
  ZQCellSheet* sheet_ = nullptr;
  TZQPersistent* based_on_ = nullptr;
  TZQRow* row_ = nullptr;
  int32_t col_ = 0;
  std::optional<int32_t> pending_style_index_;
  std::array<int32_t, kWordCount> words_{};
};

}  // namespace zqengine
