// The sheet as its sectors see it: the four sectors, the line counts of both
// axes, the base styles, hidden lines, the cell event handlers and the
// notifications a sector sends (repaint, modified, attributes changed, cell
// removed), fanned out to every observer.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "zqengine/sector.h"

namespace zq {

// A formatting object holding its twelve words itself: the base style of a
// sector until named styles take that place.
class TZQPlainStyle : public TZQPersistent {
  ZQ_CLASS(TZQPlainStyle, TZQPersistent)
 public:
  explicit TZQPlainStyle(TZQClass cell_class);
  TZQPersistent* GetBasedOn() const override { return nullptr; }
  void SetBasedOn(TZQPersistent*) override {}
  TZQClass GetCellClass() const override { return cell_class_; }
  void SetCellClass(TZQClass cell_class) override { cell_class_ = cell_class; }
  int32_t ReadProp(int index, bool& uniform) const override;
  void WriteProp(int index, int32_t word) override;

 private:
  TZQClass cell_class_;
  std::array<int32_t, kWordCount> words_{};
};

class ZQSheetObserver {
 public:
  virtual ~ZQSheetObserver() = default;
  virtual void Repaint(TZQSector /*sector*/, const Rect& /*rect*/) {}
  virtual void AttrChanged(TZQSector /*sector*/, const Rect& /*rect*/) {}
  virtual void Modified() {}
  virtual void CellRemoved(TZQCell& /*cell*/) {}
};

class TZQSheet : public ZQCellSheet {
 public:
  explicit TZQSheet(TZQManager& manager);
  ~TZQSheet() override;
  TZQSheet(const TZQSheet&) = delete;
  TZQSheet& operator=(const TZQSheet&) = delete;

  TZQSection& Section(TZQSector kind) { return *sections_.at(kind); }
  TZQManager& Manager() { return manager_; }

  int32_t ColCount() const { return col_count_; }
  int32_t RowCount() const { return row_count_; }
  int32_t TitleCols() const { return title_cols_; }
  int32_t TitleRows() const { return title_rows_; }
  // Reducing a count cuts the sectors of that axis.
  void SetColCount(int32_t n);
  void SetRowCount(int32_t n);
  void SetTitleCols(int32_t n);
  void SetTitleRows(int32_t n);

  TZQPlainStyle& TitleStyle() { return title_style_; }
  TZQPlainStyle& ClientStyle() { return client_style_; }

  // Lines hidden, in sheet coordinates (titles negative); axis 0 columns.
  bool LineHidden(int axis, int32_t index) const;
  void SetLineHidden(int axis, int32_t index, bool hidden);

  bool Modified() const { return modified_; }
  void SetModified(bool modified);

  void AddObserver(ZQSheetObserver* observer);
  void RemoveObserver(ZQSheetObserver* observer);
  void Repaint(TZQSector sector, const Rect& rect);
  void AttrChanged(TZQSector sector, const Rect& rect);
  void CellRemoved(TZQCell& cell);

  // Handlers: the sheet, the cell (sheet coordinates for OnCellChanged,
  // sector coordinates for the hint handlers) and the text.
  std::function<void(TZQSheet&, Point)> on_cell_changed;
  std::function<void(TZQSheet&, Point, std::string&)> on_set_cell_hint;
  std::function<void(TZQSheet&, Point, std::string&)> on_get_cell_hint;
  // Set while on_cell_changed runs, so a change it makes does not re-enter.
  bool in_cell_changed = false;
  // The named styles cells may be based on, in the order their records
  // refer to them.
  std::vector<TZQPersistent*> styles;
  // Evaluates formulas until the calculator is attached.
  std::function<Variant(TZQCell&, const std::string&)> evaluator;

  Variant EvaluateFormula(TZQCell& cell, const std::string& formula) override;
  int32_t RowDefHeight() const override { return 17; }

 private:
  void SetCount(int32_t& count, int32_t n, int axis, std::initializer_list<TZQSector> sectors);

  TZQManager& manager_;
  int32_t col_count_ = 0;
  int32_t row_count_ = 0;
  int32_t title_cols_ = 0;
  int32_t title_rows_ = 0;
  bool modified_ = false;
  TZQPlainStyle title_style_;
  TZQPlainStyle client_style_;
  std::array<std::set<int32_t>, 2> hidden_;
  std::vector<ZQSheetObserver*> observers_;
  std::array<std::unique_ptr<TZQSection>, 4> sections_;
};

}  // namespace zq
