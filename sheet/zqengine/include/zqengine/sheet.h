// The sheet: the document of the spreadsheet. It owns the cells (through its
// four sectors), the sizes, counts and hidden state of its columns and rows,
// the two base styles, the link to a shared styler, the background picture,
// the print settings and the document properties. Views attach as users and
// are told of every change; formulas are evaluated on its behalf.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zqbase/canvas.h"
#include "zqbase/compstream.h"
#include "zqengine/cells.h"
#include "zqengine/sector.h"
#include "zqengine/style.h"

namespace zqengine {

// An axis: sCols (columns, 0) or sRows (rows, 1).
using TZQAxis = TZQSector;
// A set of axes, bit n = axis n.
using TZQAxes = uint8_t;
inline constexpr TZQAxes AxisBit(int axis) { return static_cast<TZQAxes>(1u << axis); }
inline constexpr TZQAxes kBothAxes = 3;
enum TZQPrintMode : uint8_t { pmNormal, pmCustom };
// A print scale in percent, 25 to 500.
using TZQScale = int16_t;
// The lines of one axis and part: 0 titles, 1 body.
inline constexpr int kTitlePart = 0;
inline constexpr int kBodyPart = 1;

// How far around a block of cells a repaint reaches: a little around it,
// the ring of cells just outside it, or exactly the cells.
enum class TZQInvalidate : uint8_t { kAround, kRing, kExact };

// A view of a sheet. Every notification has an empty default, so a view
// overrides the ones it reacts to.
class IZQSheetUser {
 public:
  virtual ~IZQSheetUser() = default;
  virtual TZQSheet* GetSheet() { return nullptr; }
  // Cells of a sector rectangle changed their values or formatting.
  virtual void InvalidateCells(TZQSector /*sector*/, const zqbase::Rect& /*rect*/,
                               TZQInvalidate /*mode*/) {}
  virtual void InvalidateSector(TZQSector /*sector*/) {}
  virtual void InvalidateAll() {}
  virtual void PageBreaksChanged() {}
  // Sizes or counts of the axes and part changed.
  virtual void SizesChanged(TZQAxes /*axes*/, int /*part*/) {}
  // Lines were inserted (count > 0) or deleted (count < 0).
  virtual void LinesChanged(TZQAxis /*axis*/, int /*part*/, int32_t /*local*/, int32_t /*count*/) {}
  virtual void SizeChanged(TZQAxis /*axis*/, int /*part*/, int32_t /*local*/) {}
  // The attribute tables of a sector changed (in `rect`, or everywhere when
  // it is null).
  virtual void AreaChanged(TZQSector /*sector*/, const zqbase::Rect* /*rect*/) {}
  virtual void SheetDestroyed() {}
  // A cell under an in-cell editor or a comment editor is going away.
  virtual void CellRemoved(TZQCell& /*cell*/) {}
  // The control, layout or font of a cell under an in-cell editor changed:
  // the cell stays, so an editor on it can store what it holds first.
  virtual void EditedCellChanged(TZQCell& cell) { CellRemoved(cell); }
  // The merged areas of a sector changed (0) or the sheet was read (1).
  virtual void SelectionsChanged(int /*flag*/) {}
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
};

// The most lines one axis part can hold.
inline constexpr int32_t kLineCapacity = kSListCapacity;

class TZQSheet : public zqbase::Component,
                 public zqbase::StreamedComponent,
                 public ZQCellSheet,
                 public ZQSheetHooks {
 public:
  explicit TZQSheet(zqbase::Component* owner = nullptr);
  ~TZQSheet() override;
  static const zqbase::ClassInfo& StaticClass();
  const zqbase::ClassInfo& ClassType() const override { return StaticClass(); }

  TZQSection& Section(TZQSector kind) { return *sections_.at(kind); }
  const TZQSection& Section(TZQSector kind) const { return *sections_.at(kind); }
  TZQManager& Manager() { return GetManager(); }
  TZQBaseStyle& BaseClientStyle() { return *base_client_; }
  TZQBaseStyle& BaseTitleStyle() { return *base_title_; }
  // Takes the formatting of `style`.
  void SetBaseClientStyle(const TZQPersistent& style) { base_client_->Assign(&style); }
  void SetBaseTitleStyle(const TZQPersistent& style) { base_title_->Assign(&style); }

  // ---- Users and update batches ----
  void AddUser(IZQSheetUser* user);
  void RemoveUser(IZQSheetUser* user);
  int UserCount() const { return static_cast<int>(users_.size()); }
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return update_count_ > 0; }
  // Held back inside a batch (one InvalidateAll at its end).
  void InvalidateCells(TZQSector sector, const zqbase::Rect& rect,
                       TZQInvalidate mode = TZQInvalidate::kAround);
  void InvalidateSector(TZQSector sector);
  void InvalidateAll();
  // To every user but `cause` (the view that resized the line itself).
  void SizeChanged(TZQAxis axis, int part, int32_t local, IZQSheetUser* cause = nullptr);
  void SelectionsChanged(int flag);

  bool Modified() const { return modified_; }
  void SetModified(bool modified);
  zqbase::NotifyEvent on_modified;
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  const std::string& Author() const { return author_; }
  void SetAuthor(const std::string& author);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);

  // ---- Counts and sizes (axis: sCols or sRows) ----
  int32_t ColCount() const { return Count(sCols); }
  int32_t RowCount() const { return Count(sRows); }
  int32_t TitleCols() const { return TitleCount(sCols); }
  int32_t TitleRows() const { return TitleCount(sRows); }
  int32_t Count(TZQAxis axis) const { return sizes_.at(axis)[kBodyPart].Count(); }
  int32_t TitleCount(TZQAxis axis) const { return sizes_.at(axis)[kTitlePart].Count(); }
  // Negative counts become 0; beyond kLineCapacity raises EZQGridError
  // naming the limit.
  // Fewer lines cut the sectors of that axis; more lines drop nothing. A
  // sector left without lines one way keeps the cells put there (beyond the
  // counts) until its lines come, but a file saved meanwhile has no place
  // for them: only sectors with lines both ways are stored.
  void SetCount(TZQAxis axis, int32_t value);
  void SetTitleCount(TZQAxis axis, int32_t value);
  void SetColCount(int32_t n) { SetCount(sCols, n); }
  void SetRowCount(int32_t n) { SetCount(sRows, n); }
  void SetTitleCols(int32_t n) { SetTitleCount(sCols, n); }
  void SetTitleRows(int32_t n) { SetTitleCount(sRows, n); }
  int32_t DefSize(TZQAxis axis) const { return sizes_.at(axis)[kBodyPart].Default(); }
  // Discards every explicit size of the axis, also when the value is the same.
  void SetDefSize(TZQAxis axis, int32_t value);
  int32_t ColDefWidth() const { return DefSize(sCols); }
  int32_t RowDefHeight() const override { return DefSize(sRows); }
  void SetColDefWidth(int32_t value) { SetDefSize(sCols, value); }
  void SetRowDefHeight(int32_t value) { SetDefSize(sRows, value); }
  int32_t MaxSize(TZQAxis axis) const { return max_size_.at(axis); }
  void SetMaxSize(TZQAxis axis, int32_t value);
  int32_t ColMaxWidth() const { return MaxSize(sCols); }
  int32_t RowMaxHeight() const { return MaxSize(sRows); }
  void SetColMaxWidth(int32_t value) { SetMaxSize(sCols, value); }
  void SetRowMaxHeight(int32_t value) { SetMaxSize(sRows, value); }
  // Lines in sheet coordinates (titles negative). 0 for a hidden line.
  int32_t GetSize(int32_t index, TZQAxis axis) const;
  bool IsLineVisible(int32_t index, TZQAxis axis) const;
  // The size, or the remembered size of a hidden line.
  int32_t GetLineSize(int32_t index, TZQAxis axis) const;
  // -1 measures the line (AutoColWidth, AutoRowHeight); 0 becomes 1.
  void SetLineSize(int32_t index, TZQAxis axis, int32_t value);
  void SetSize(int32_t index, TZQAxis axis, int32_t value, IZQSheetUser* cause = nullptr);
  void SetLineVisible(int32_t index, TZQAxis axis, bool visible);
  // OnSizing, then the axis maximum.
  void SizingHook(TZQAxis axis, int part, int32_t& value, int32_t local);
  // The sum of the sizes of the first `count` lines of one part (hidden lines
  // count 0), in 64 bits.
  int64_t SizeSum(TZQAxis axis, int part, int32_t count) const;
  // The size list of one axis part as stored: Count lines, Default the
  // default size, hidden lines 0. What painting and printing scale from.
  const TZeroSList& SizeListOf(TZQAxis axis, int part) const { return sizes_.at(axis).at(part); }
  int32_t AutoColWidth(int32_t column);
  int32_t AutoRowHeight(int32_t row);
  // The surface cells are measured on (a recording canvas when none is set).
  void SetMeasuringCanvas(zqbase::Canvas* canvas) { measuring_canvas_ = canvas; }
  std::function<void(TZQSheet& sheet, TZQAxis axis, int32_t index, int32_t& value)> on_sizing;

  // ---- Cells (sheet coordinates) ----
  // The sector of a position and the position in it.
  TZQSector SectorOf(int32_t column, int32_t row) const;
  zqbase::Point ToLocal(int32_t column, int32_t row) const;
  TZQCell* FindCell(int32_t column, int32_t row) const;
  // Creates the cell when there is none: anywhere right of the title
  // columns and below the title rows, inside the counts or beyond them.
  // Further left or up raises EZQGridError "Cell [x, y] lies outside the
  // sheet!" and makes nothing.
  TZQCell* GetCell(int32_t column, int32_t row);
  // Empty when there is no cell.
  void GetValue(int32_t column, int32_t row, zqbase::Variant& result) const;
  void SetText(int32_t column, int32_t row, const std::string& text);
  void SetValue(int32_t column, int32_t row, const zqbase::Variant& value);
  TZQPicture* GetPicture(int32_t column, int32_t row) const;
  // Calls `callback(cell, stop)` for the cells of `rect` (sheet coordinates)
  // sector by sector, rows top to bottom, positions inside a merged area
  // other than its origin skipped; creates missing cells when `create`.
  // Returns the number of calls.
  int32_t ForEachCell(const zqbase::Rect& rect, bool create,
                      const std::function<void(TZQCell& cell, bool& stop)>& callback);
  // Inside a batch: default sizes everywhere (counts stay), empty sectors.
  void Clear();
  // (-TitleCols, -TitleRows, ColCount, RowCount).
  zqbase::Rect Extent() const;

  // ---- Inserting and deleting lines ----
  // count > 0 inserts, count < 0 deletes (never beyond the end of the part
  // `at` lies in). Inserting past kLineCapacity raises EZQGridError.
  void InsertLines(TZQAxis axis, int32_t at, int32_t count);
  void InsertColumns(int32_t at, int32_t count) { InsertLines(sCols, at, count); }
  void InsertRows(int32_t at, int32_t count) { InsertLines(sRows, at, count); }

  // ---- Formulas ----
  // Raises EZQCircular "Circular Reference" when `formula_cell` is already
  // being evaluated; otherwise evaluates `text` with a calculator of its own.
  void Evaluate(const std::string& text, TZQCell* formula_cell, zqbase::Variant& result,
                bool check_only = false);
  // Recalculates every formula cell once, in sector order; returns how many
  // cells the walk visited. Formula errors stay in their cells.
  int32_t Recalculate();
  std::function<void(TZQSheet& sheet, const std::string& name,
                     const std::vector<zqbase::Variant>& params, zqbase::Variant& result)>
      on_function;
  std::function<void(TZQSheet& sheet, const std::string& name, zqbase::Variant& result)>
      on_variable;
  // The last resorts of the name lookup: no functions; cell names here.
  void DoFunction(const std::string& name, const std::vector<zqbase::Variant>& params,
                  zqbase::Variant& result) override;
  void DoVariable(const std::string& name, zqbase::Variant& result) override;

  // ---- Styler and background ----
  TZQStyler* Styler() const { return styler_; }
  // Moving between stylers keeps the cells' named styles by alias; no styler
  // drops the named styles and keeps every cell's own formatting.
  void SetStyler(TZQStyler* styler);
  zqbase::NotifyEvent on_styler_changed;
  TZQPicture& Background() { return *background_; }
  void SetBackground(const zqbase::Persistent* picture) { background_->Assign(picture); }
  // Each sector resolves its cells' loaded style indexes.
  void Loaded() override;

  // ---- Streams and files ----
  // The sheet as a component stream: its published properties, then the
  // "ZQData" binary property (base styles, explicit sizes, hidden lines,
  // sectors). Inside an update batch; Modified becomes false.
  void SaveToStream(zqbase::Stream& stream);
  // Clears the sheet, then reads a component stream into it inside an
  // update batch; Modified is false afterwards, also after an error. Bytes
  // that are not a sheet stream (or a damaged one) leave the sheet cleared
  // and raise EZQGridError "Unknown ZQGrid stream format!".
  void LoadFromStream(zqbase::Stream& stream);
  // Writes a temporary file beside `path` and renames it over `path` once
  // it is complete and flushed: a failed save leaves the old file whole, and
  // a saved file keeps the mode of the one it replaced (a link stays a link).
  // File errors raise EFCreateError or EWriteError naming the file and the
  // cause.
  void SaveToFile(const std::string& path);
  // Reads a regular file of at most kMaxSheetFileBytes; anything else raises
  // EFOpenError naming the file and the cause. A file that does not begin
  // with the component signature is refused after those bytes, as
  // LoadFromStream refuses it.
  void LoadFromFile(const std::string& path);
  // Far above any real sheet (a sheet of a hundred thousand filled cells
  // takes a few megabytes), yet a wrong file given as a sheet cannot take
  // the machine's memory.
  static constexpr uint64_t kMaxSheetFileBytes = 256u << 20;
  // The cell and style records the last load passed over: unknown cell
  // classes and records whose bodies could not be read.
  int32_t SkippedRecords() const { return skipped_records_; }

  // StreamedComponent
  void WriteProperties(zqbase::ComponentWriter& writer) override;
  bool ReadProperty(const std::string& name, zqbase::ComponentReader& reader) override;
  void DefineProperties(zqbase::Filer& filer) override;

  // ---- Print settings ----
  int32_t PrintMargin(int side) const { return margins_.at(side); }
  void SetPrintMargin(int side, int32_t value);
  TZQPrintMode PrintMode() const { return print_mode_; }
  TZQScale PrintScale() const { return print_scale_; }
  // pmNormal exactly when the scale is 100, whatever the order the two are
  // set in: the scale sets the mode and normal mode sets the scale, each
  // directly, so neither calls the other.
  void SetPrintMode(TZQPrintMode mode);
  void SetPrintScale(int32_t value);
  TZQAxes PrintTitles() const { return print_titles_; }
  void SetPrintTitles(TZQAxes axes);
  bool PrintGridLines() const { return print_grid_lines_; }
  void SetPrintGridLines(bool value);
  bool PrintHidden() const { return print_hidden_; }
  void SetPrintHidden(bool value);
  const zqbase::Rect& PrintRect() const { return print_rect_; }
  // From the margins and the manager's printer metrics; users get
  // PageBreaksChanged when `notify`.
  void UpdatePrintRect(bool notify);
  // The part of the sheet to print, in sheet coordinates (titles negative;
  // right and bottom exclusive); empty means the whole sheet. Set only for
  // the length of one range's print (PrintRange), without notifications.
  const zqbase::Rect& PrintArea() const { return print_area_; }
  void SetPrintArea(const zqbase::Rect& area) { print_area_ = area; }

  // ---- Pagination and printing (sizes scaled to printer pixels) ----
  // The page breaks of the columns and of the rows: each entry but the last
  // is the first body line of a new band, the last is the line count. A
  // band starts only once the current one holds a line of some size, so no
  // page is empty; a line wider than the page is a band of its own.
  void PageBreaks(std::vector<int32_t>& column_breaks, std::vector<int32_t>& row_breaks) const;
  // Column bands times row bands.
  int32_t PageCount() const;
  // Prints pages from_page..to_page (counted from 1; to_page -1: to the
  // last), running down the row bands first. Onto `canvas`, or, when it is
  // null, onto the printer port as one document titled Title, a new printer
  // page before each page but the first; the document is ended also when
  // printing raises. Printer errors propagate.
  void Print(int32_t from_page, int32_t to_page, zqbase::Canvas* canvas);
  // Raises EZQGridError "Invalid TCanvas reference!" without a canvas.
  void PrintPage(int32_t page, zqbase::Canvas* canvas);
  void PrintPages(int32_t from_page, int32_t to_page) { Print(from_page, to_page, nullptr); }
  void PrintSheet() { PrintPages(0, -1); }

  // What a range's print changes for its length and puts back afterwards.
  struct PrintState {
    zqbase::Rect area;
    TZQAxes titles = kBothAxes;
    TZQPrintMode mode = pmNormal;
    TZQScale scale = 100;
    std::string title;
  };
  PrintState SavePrintState() const;
  // Stores the five directly: no setter runs and no user is told.
  void RestorePrintState(const PrintState& state);

  // ---- Events the grid fires (sheet coordinates for the grid events,
  // sector coordinates for the hint handlers) ----
  std::function<void(TZQSheet&, zqbase::Point)> on_cell_click;
  std::function<void(TZQSheet&, zqbase::Point)> on_cell_dbl_click;
  std::function<void(TZQSheet&, zqbase::Point)> on_cell_changed;
  std::function<void(TZQSheet&, zqbase::Point, std::string&)> on_set_cell_hint;
  std::function<void(TZQSheet&, zqbase::Point, std::string&)> on_get_cell_hint;
  // Set while on_cell_changed runs, so a change it makes does not re-enter.
  bool in_cell_changed = false;

  // ---- What sectors, cells and styles report ----
  void Repaint(TZQSector sector, const zqbase::Rect& rect) {
    InvalidateCells(sector, rect, TZQInvalidate::kAround);
  }
  void AttrChanged(TZQSector sector, const zqbase::Rect* rect);
  // Users hear of cells under an in-cell editor only.
  void CellRemoved(TZQCell& cell);
  void CellChanged(TZQCell& cell, TZQProp group, uint32_t detail) override;
  zqbase::Variant EvaluateFormula(TZQCell& cell, const std::string& formula) override;

  // ZQSheetHooks
  bool FireOnFunction(const std::string& name, const std::vector<zqbase::Variant>& params,
                      zqbase::Variant& result) override;
  bool FireOnVariable(const std::string& name, zqbase::Variant& result) override;
  void PrinterMetricsChanged() override { UpdatePrintRect(true); }

 private:
  template <typename Call>
  void Notify(Call call);
  TZeroSList& SizeList(TZQAxis axis, int32_t index, int32_t& local);
  const TZeroSList& SizeList(TZQAxis axis, int32_t index, int32_t& local) const;
  TZeroSList& HiddenList(TZQAxis axis, int32_t index);
  const TZeroSList& HiddenList(TZQAxis axis, int32_t index) const;
  void SetPartCount(TZQAxis axis, int part, int32_t value);
  int32_t Measure(bool columns, int32_t line);
  void WriteData(zqbase::Stream& stream);
  void ReadData(zqbase::Stream& stream);
  // Clear, with every size and hidden list emptied and given the count of
  // `counts` ([axis][part]): what a read that failed leaves.
  void ClearWithCounts(const std::array<std::array<int32_t, 2>, 2>& counts) noexcept;
  TZeroSList& StoredList(int bit);

  std::vector<IZQSheetUser*> users_;
  std::array<std::unique_ptr<TZQSection>, 4> sections_;
  std::unique_ptr<TZQBaseStyle> base_client_;
  std::unique_ptr<TZQBaseStyle> base_title_;
  TZQStyler* styler_ = nullptr;
  // [axis][part]: sizes (Count lines, Default the default size) and the
  // remembered sizes of hidden lines (0 = shown).
  std::array<std::array<TZeroSList, 2>, 2> sizes_;
  std::array<std::array<TZeroSList, 2>, 2> hidden_;
  std::array<int32_t, 2> max_size_{};
  std::unique_ptr<TZQPicture> background_;
  bool read_only_ = false;
  bool modified_ = false;
  int32_t update_count_ = 0;
  bool refresh_pending_ = false;
  std::string title_;
  std::string author_;
  zqbase::Rect print_rect_;
  zqbase::Rect print_area_;
  std::array<int32_t, 4> margins_{};
  bool print_grid_lines_ = false;
  bool print_hidden_ = false;
  TZQAxes print_titles_ = kBothAxes;
  TZQPrintMode print_mode_ = pmNormal;
  TZQScale print_scale_ = 100;
  std::vector<TZQCell*> evaluating_;
  zqbase::Canvas* measuring_canvas_ = nullptr;
  bool constructed_ = false;
  int32_t skipped_records_ = 0;
};

}  // namespace zqengine
