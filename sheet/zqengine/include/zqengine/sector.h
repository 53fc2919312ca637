// Sectors: the four parts of a sheet (column titles, row titles, corner,
// body). A sector keeps its cells as a sparse list of rows of cells, and the
// formatting of every position, cell object or not, in eight sparse
// attribute tables. It also keeps its merged areas and its cell hints, and
// reads and writes itself as one block of the sheet file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zqengine/cells.h"
#include "zqengine/slist.h"

namespace zqengine {

class TZQSection;
class TZQSheet;
class TZQStyler;

// A row of cells indexed by column.
class TZQRow : public TObjectSList {
  ZQ_CLASS(TZQRow, TObjectSList)
 public:
  explicit TZQRow(TZQSection* section) : section_(section) {}
  ~TZQRow() override;
  // Made and freed like cells (cell_blocks.cpp).
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);
  TZQSection* Section() const { return section_; }
  TZQCell* Cell(int32_t x) const { return static_cast<TZQCell*>(Object(x)); }
  // The row's position in its sector; -1 while it is cleared. Shifts of
  // many rows reach a row's index when it is next asked for (see
  // TZQSection::Moved).
  int32_t Index() const;
  void SetIndex(int32_t index);

  void Moved(int32_t first, int32_t last) override;
  void FreeItem(SListSlot item) override;
  void Clear() override;

 private:
  friend class TZQSection;
  TZQSection* section_;
  mutable int32_t index_ = -1;
  // The section's row generation index_ is up to date with.
  mutable uint32_t generation_ = 0;
};

// A merged area: a rectangle of more than one cell of one sector, drawn and
// edited as its top-left cell (its anchor).
class TZQUnion {
 public:
  // The empty rectangle at `p`, anchored by `cell` (which gets state flag 6).
  TZQUnion(TZQSection* section, TZQCell* cell, zqbase::Point p);
  // The anchor loses flag 6 (and its editor hears of it).
  ~TZQUnion();
  TZQUnion(const TZQUnion&) = delete;
  TZQUnion& operator=(const TZQUnion&) = delete;

  // Nothing when equal; otherwise repaints the old rectangle, stores the new
  // one and normalises.
  void SetRect(const zqbase::Rect& rect);
  // Removes the other areas it overlaps, unifies its attributes, frees every
  // cell inside but the anchor, and repaints.
  void Normalize();
  // Makes the area's lines and attributes those of one cell: non-uniform
  // outer edges and all inner lines cleared; colour, frame, cell styles and
  // layout of the top-left everywhere; diagonals kept only when uniform.
  // Stored entries are copied as stored, so the default stays the default.
  void UnifyArea();
  // True when the area starts at or beyond n on the axis (the caller frees
  // it); otherwise it ends at most at n.
  bool CutToLimit(int axis, int32_t n);

  TZQSection* section;
  zqbase::Rect rect;
  // Where the painter's caller placed the area on the device.
  zqbase::Rect pixel_rect;
  // The anchor cell, or null while there is no cell at the top-left.
  TZQCell* cell;
};

// The attribute tables: 0 vertical lines (outer x, inner y), 1 horizontal
// lines (outer y, inner x), 2 and 3 the diagonals, 4 colour, 5 frame, 6 cell
// styles, 7 layout (outer y, inner x).
inline constexpr int kAttrTableCount = 8;
// The property word each table holds, and the table of each property word.
inline constexpr std::array<int, kAttrTableCount> kTableWord = {0, 1, 4, 5, 8, 9, 10, 11};
inline constexpr std::array<int, kWordCount> kWordTable = {0, 1, 0, 1, 2, 3, 0, 1, 4, 5, 6, 7};

class TZQSection : public TListSList {
  ZQ_CLASS(TZQSection, TListSList)
  friend class TZQUnion;

 public:
  TZQSection(TZQSheet* sheet, TZQSector kind);
  ~TZQSection() override;

  TZQSheet* Sheet() const { return sheet_; }
  TZQSector Kind() const { return kind_; }
  TZQPersistent* BaseStyle() const { return base_style_; }
  void SetBaseStyle(TZQPersistent* style) { base_style_ = style; }
  TListSList& Attr(int table) { return *attr_.at(table); }
  const std::vector<std::unique_ptr<TZQUnion>>& Unions() const { return unions_; }
  TZQRow* Row(int32_t y) const { return static_cast<TZQRow*>(Object(y)); }

  // ---- Merged areas ----
  bool IsUnion(const zqbase::Rect& rect) const;
  // Clipped to the sector; when more than one cell is left, the areas it
  // overlaps go and one area over it is added; the sheet hears of it.
  void Merge(const zqbase::Rect& rect);
  void RemoveUnions(const zqbase::Rect& rect);
  // An area over `rect` (clipped; nothing for a single cell) anchored by
  // `cell`, or by the cell at its top-left; normalised.
  TZQUnion* AddUnion(const zqbase::Rect& rect, TZQCell* cell = nullptr);
  void RemoveUnion(TZQUnion* area);
  TZQUnion* UnionOf(const TZQCell* cell) const;
  // The area containing p; one whose top-left is p only with `include_anchor`.
  TZQUnion* UnionAt(zqbase::Point p, bool include_anchor = true) const;
  // The top-left of the area p lies inside, or p.
  zqbase::Point AnchorOf(zqbase::Point p) const;
  TZQUnion* FirstUnionIn(const zqbase::Rect& rect, const TZQUnion* except = nullptr) const;
  // `rect` grown until it cuts no area.
  zqbase::Rect ExpandToUnions(const zqbase::Rect& rect) const;
  void NormalizeUnionsIn(const zqbase::Rect& rect);
  // Visits the anchor positions of `rect` (positions outside every area and
  // the top-lefts of areas) row by row; `stop` ends the walk. Returns the
  // number of calls.
  int32_t ForEachPosition(const zqbase::Rect& rect,
                          const std::function<void(zqbase::Point, bool& stop)>& callback);
  // The same over the cells there, created when `create`, else skipping
  // empty positions.
  int32_t ForEachCellIn(const zqbase::Rect& rect, bool create,
                        const std::function<void(TZQCell&, bool& stop)>& callback);
  // Moves the areas' spans for lines inserted or deleted; frees areas left
  // with a single cell or none.
  void AdjustUnions(int axis, int32_t index, int32_t count);
  // Frees areas starting at or beyond n and cuts the others to end there.
  void CutUnions(int axis, int32_t n);

  // ---- Cells (a position inside a merged area stands for its top-left) ----
  TZQCell* GetCell(zqbase::Point p) const;
  TZQCell* GetOrCreateCell(zqbase::Point p);
  TZQClass CellClassAt(zqbase::Point p) const;
  // A cell of exactly `cell_class`; a cell of another class is replaced,
  // keeping its layout, font and (as far as the new class takes it) value.
  TZQCell* CellWithClass(zqbase::Point p, TZQClass cell_class);
  void SetCellClassAt(zqbase::Point p, TZQClass cell_class);
  void AssignCell(zqbase::Point p, TZQCell* source);
  void FreeCell(TZQCell* cell);
  void ClearCells(const zqbase::Rect& rect);
  std::string CellHint(zqbase::Point p) const;

  // ---- Attributes ----
  // The base style's word for the table's property (0 without a base style).
  int32_t BaseWord(int table) const;
  // An entry as stored: for tables 2 to 7, 0 follows the row list's default.
  SListSlot RawAttr(int table, int32_t x, int32_t y) const;
  void PutRawAttr(int table, int32_t x, int32_t y, SListSlot raw);
  int32_t GetAttr(int table, int32_t x, int32_t y) const;
  void SetAttr(int table, const zqbase::Rect& rect, int32_t word);
  // A property word over `rect` (sides read line runs; the other words the
  // entry at the top-left), and its write (lines over the sides' spans, the
  // other words over `rect` widened to the merged areas it touches).
  int32_t ReadProp(const zqbase::Rect& rect, int index, bool& uniform) const;
  void WriteProp(const zqbase::Rect& rect, int index, int32_t word);
  // Tables 2 to 7: every row list takes the new default.
  void SetAttrDefault(int table, int32_t word);
  // The side read over outer positions o1..o2 and inner i1..i2 of line table
  // 0 or 1: the larger word (signed); uniform false at the first difference.
  int32_t LineRun(int table, int32_t o1, int32_t o2, int32_t i1, int32_t i2, bool& uniform) const;

  // ---- Bounds ----
  zqbase::Rect SectorBounds() const;
  bool ClipToSector(zqbase::Rect& rect) const;
  zqbase::Rect ToSheetRect(const zqbase::Rect& rect) const;
  bool ColumnShown(int32_t x) const;
  bool RowShown(int32_t y) const;
  void SetColumnShown(int32_t x, bool shown);
  void SetRowShown(int32_t y, bool shown);

  // ---- Lines and limits (axis 0 columns, 1 rows) ----
  void ShiftLines(int axis, int32_t index, int32_t count);
  // Counts the shifts of the row list; a row whose generation differs has
  // moved since its index was stored.
  uint32_t RowGeneration() const {
    return row_generation_base_ + static_cast<uint32_t>(row_shifts_.size());
  }
  // The index a row stored at `generation` has now (-1 stays -1).
  int32_t CurrentRowIndex(int32_t index, uint32_t generation) const;
  void SetLimit(int axis, int32_t n);

  // ---- Styles ----
  // Cells based on `style` lose it (SetBasedOn(nullptr), which resets their
  // formatting to the base style). With no style, every cell's named style
  // goes but each cell keeps the formatting it owns.
  void DropStyle(TZQPersistent* style);
  void ReapplyStyle(TZQPersistent* style, TZQProp group, uint32_t mask);
  // Around a change of styler: per existing row, the number of its cells
  // with a named style, then each one's column and alias; the cells let go
  // of their styles. Restoring reads the same rows and binds each listed
  // cell to the style of that alias in the sheet's (new) styler, or to none.
  void SaveStyleNames(zqbase::Stream& stream);
  void RestoreStyleNames(zqbase::Stream& stream);
  // Gives each cell that owns prBasedOn the style at its loaded index, or
  // none (and drops prBasedOn) when the index does not name a style of
  // `styler` or there is no styler.
  void ResolveStyles(TZQStyler* styler);
  // Told by a cell of this sector whose style or owned groups change, so
  // ResolveStyles does not take the sector for as it was read.
  void CellStyleChanged() { read_without_styles_ = false; }

  // ---- Stream ----
  void WriteSection(zqbase::Stream& stream);
  // Clears the sector, then (unless `clear_only`) reads it. Cells and
  // formatting are read wherever a sector can hold them, inside its counts
  // or not; a block no sector can hold (a position past the capacity, a
  // merged area outside the sector, a damaged count or length) raises
  // EZQGridError "Unknown ZQGrid stream format!".
  void ReadSection(zqbase::Stream& stream, bool clear_only = false);
  // The cell records the last ReadSection passed over: unknown classes and
  // bodies that could not be read.
  int32_t SkippedRecords() const { return skipped_records_; }
  // Rows, cells, tables, hints and merged areas.
  void ClearAll();

  // ---- What cells use ----
  void Repaint(const zqbase::Rect& rect);
  void MarkModified();
  std::map<const TZQCell*, std::string>& Hints() { return hints_; }
  void ItemCreated(TSList* list, int32_t index) override;
  void Moved(int32_t first, int32_t last) override;
  void Clear() override;

 private:
  TZQCell* CreateCell(TZQClass cell_class, zqbase::Point p);
  void ForEachCell(const std::function<void(TZQCell&)>& action);

  TZQSheet* sheet_;
  TZQSector kind_;
  TZQPersistent* base_style_ = nullptr;
  std::vector<std::unique_ptr<TZQUnion>> unions_;
  // The areas by bands of kBandRows rows (an area is in every band it
  // touches), so finding the area at a position does not scan them all.
  static constexpr int kBandShift = 4;
  std::unordered_map<int32_t, std::vector<TZQUnion*>> bands_;
  void IndexArea(TZQUnion* area, bool add);
  void RebuildAreaIndex();
  // The areas that may overlap `rect` (each once), in no particular order.
  std::vector<TZQUnion*> AreasNear(const zqbase::Rect& rect) const;
  std::map<const TZQCell*, std::string> hints_;
  std::array<std::unique_ptr<TListSList>, kAttrTableCount> attr_;
  int32_t skipped_records_ = 0;
  // Set by ReadSection when no cell it read names a style or owns prBasedOn;
  // the next ResolveStyles then has nothing to look for and skips the walk
  // over every cell. Any cell created or changed since clears it.
  bool read_without_styles_ = false;
  // Shifting the rows of a large sector moves their references, not the
  // rows: each shift is logged here and a row brings its index up to date
  // when asked. The log is applied to every row once it grows long, which
  // bounds what one question costs.
  struct RowShift {
    int32_t index;
    int32_t count;
  };
  static constexpr size_t kMaxRowShifts = 64;
  std::vector<RowShift> row_shifts_;
  uint32_t row_generation_base_ = 0;
  // Set while Shift moves the rows: Moved logs it instead of renumbering.
  const RowShift* shifting_rows_ = nullptr;
  void RenumberAllRows();
};

inline int32_t TZQRow::Index() const {
  if (const uint32_t now = section_->RowGeneration(); generation_ != now) {
    index_ = section_->CurrentRowIndex(index_, generation_);
    generation_ = now;
  }
  return index_;
}

inline void TZQRow::SetIndex(int32_t index) {
  index_ = index;
  generation_ = section_->RowGeneration();
}

// "Cell [x, y]" for one cell or exactly one merged area, else
// "Cells [l, t : r, b]", in sheet coordinates.
std::string NamePath(const TZQSection& section, const zqbase::Rect& rect);

}  // namespace zqengine
