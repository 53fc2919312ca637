// Ranges: a rectangle of one sector formatted, filled, cleared and merged as
// a whole through the same property interface as a single cell. A free
// range over a stored rectangle, the range that follows a view's selection,
// and the copy step that carries cells, formatting and merged areas from
// one sector to another (what copying and pasting ranges are built on).
#pragma once

#include <cstdint>
#include <vector>

#include "zqengine/sheet.h"

namespace zqengine {

class TZQProRange : public TZQProCell {
  ZQ_CLASS(TZQProRange, TZQProCell)

 public:
  // Every setter applies, also with the value unchanged.
  explicit TZQProRange(zqbase::Persistent* owner);

  // The font as the range last passed it on; compared with Font it tells
  // which parts of the font changed.
  const TZQFont& FontSnapshot() const { return font_snapshot_; }

  // The style of the cell at the origin.
  TZQPersistent* GetBasedOn() const override;
  // Only the top-left cell (created when absent) takes the style.
  void SetBasedOn(TZQPersistent* style) override;
  TZQClass GetCellClass() const override;
  // In sheet coordinates, as a cell names itself: "Cells [l, t : r, b]", or
  // "Cell [x, y]" for one cell or exactly one merged area.
  std::string GetNamePath() const override;
  // The origin's class; every anchor position follows through Changed.
  void SetCellClass(TZQClass cell_class) override;
  zqbase::Variant AsVariant() const override;
  void SetAsVariant(const zqbase::Variant& value) override;
  int32_t ReadProp(int index, bool& uniform) const override;
  void WriteProp(int index, int32_t word) override;
  // A range's rectangle first, then the groups; the snapshot takes the font.
  void Assign(const zqbase::Persistent* source) override;
  // Records nothing as owned; repaints; passes the cell class, the font (the
  // parts that differ from the snapshot) and hints on to the cells.
  void Changed(TZQProp group, uint32_t detail) override;

  // Each row merged on its own (`across`, always true), or the whole range
  // when it is not single already. True when something was merged.
  virtual bool Merge(bool across);
  // Bits: 1 contents (cells freed), 2 formats (colour and lines), 4 hints
  // (without 1). False for 0.
  virtual bool Clear(uint32_t what);

 private:
  TZQFont font_snapshot_;
};

// A range over a rectangle it stores.
class TZQSectionRange : public TZQProRange {
  ZQ_CLASS(TZQSectionRange, TZQProRange)

 public:
  TZQSectionRange(TZQSection& section, const zqbase::Rect& rect);
  TZQSection* GetSection() const override { return section_; }
  zqbase::Rect GetRect() const override { return rect_; }
  void SetRect(const zqbase::Rect& rect) override { rect_ = rect; }

 private:
  TZQSection* section_;
  zqbase::Rect rect_;
};

// What a selection needs of the view it follows.
class ZQSelectionView {
 public:
  virtual ~ZQSelectionView() = default;
  virtual TZQSection* SelectedSection() const = 0;
  virtual zqbase::Rect SelectedRect() const = 0;
  virtual void Select(const zqbase::Rect& rect) = 0;
  // Whether the view is the grid's pane that holds the in-cell editor; only
  // that pane reports selection and content changes to its grid.
  virtual bool HoldsEditor() const { return false; }
  virtual void SelectionChanged() {}
  virtual void ContentChanged() {}
};

// The range of a view's selection.
class TZQSelection : public TZQProRange {
  ZQ_CLASS(TZQSelection, TZQProRange)

 public:
  explicit TZQSelection(ZQSelectionView& view);
  TZQSection* GetSection() const override { return view_.SelectedSection(); }
  zqbase::Rect GetRect() const override { return view_.SelectedRect(); }
  void SetRect(const zqbase::Rect& rect) override { view_.Select(rect); }
  bool Merge(bool across) override;
  bool Clear(uint32_t what) override;
  void Changed(TZQProp group, uint32_t detail) override;
  void WriteProp(int index, int32_t word) override;
  void SetLine(TZQSide side, const TZQLine& line) override;

 private:
  void ReportContent();
  ZQSelectionView& view_;
};

// What a paste leaves alone, bit n = option n.
enum TZQPasteOption : uint8_t { piFormatting, piInvisible, piReadOnly, piGraphics };
using TZQPasteIgnore = uint8_t;
inline constexpr TZQPasteIgnore PasteBit(TZQPasteOption option) {
  return static_cast<TZQPasteIgnore>(1u << option);
}

// Where each source column and row lands (-1: skipped), for pastes that
// pass over hidden lines.
struct ZQLineMaps {
  std::vector<int32_t> columns;
  std::vector<int32_t> rows;
};

// Copies the cell area at `p` of `source` (its merged area, or the cell) to
// `dest`: at p + offset, or where the maps send p. Without maps, a target in
// row 0 takes the shown state of p's column, one in column 0 that of p's
// row. Formatting is copied only where the source reads uniform (inner
// lines never); a read-only target (csReadOnly, unless piReadOnly) keeps its
// cell and merged areas but takes the formatting.
void CopyStep(TZQSection& source, zqbase::Point p, TZQSection& dest, zqbase::Point offset,
              const ZQLineMaps* maps, TZQPasteIgnore ignore);

// Whether the rectangle of a cell or range covers nothing.
inline bool IsEmptyRange(const TZQProCell& range) { return range.GetRect().IsEmpty(); }

// Prints the cells of `range` on the printer with `title` as the document's
// title and `print_titles` telling which title lines go with a body range:
// at 100 % in normal mode, over the range's rectangle in sheet coordinates
// (so a range of a title sector prints its own title lines). The sheet's
// print area, titles, mode, scale and title are put back afterwards, also
// when printing raises; the error propagates.
void PrintRange(TZQProCell& range, const std::string& title, TZQAxes print_titles);

// Copies every anchor position of `range` into the body of `target` so that
// its top-left lands at (0, 0).
void CopyRangeTo(TZQProCell& range, TZQSheet& target);

// Pastes the body of `pasted` at the origin of `range`: the destination
// rectangle (the pasted extent there) must meet the sector, loses its merged
// areas and becomes the range's rectangle; with piInvisible hidden lines are
// skipped on both sides. False when nothing was pasted.
bool PasteSheetInto(TZQSheet& pasted, TZQProCell& range, TZQPasteIgnore ignore);

}  // namespace zqengine
