// A small stand-in for the grid control in action tests: a focusable widget
// that registers itself as the manager's active grid when it gets the focus
// (as the grid does), with the state the actions read.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "zqactions/grid_action.h"
#include "zqbase/classes.h"
#include "zqengine/manager.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"

namespace testkit {

class FakeGrid : public QWidget,
                 public zqbase::Component,
                 public zqgridport::ZQActionGrid,
                 private zqengine::ZQSelectionView {
  ZQ_CLASS(TZQGrid, zqbase::Component)

 public:
  explicit FakeGrid(QWidget* parent = nullptr) : QWidget(parent), selection_(*this) {
    setFocusPolicy(Qt::StrongFocus);
  }
  ~FakeGrid() override {
    if (auto* manager = zqengine::ManagerIfAlive();
        manager != nullptr && manager->ActiveGrid() == this) {
      manager->SetActiveGrid(nullptr);
    }
  }

  QWidget* GridWidget() override { return this; }
  zqengine::TZQSheet* GridSheet() override { return sheet; }
  bool GridDesignMode() const override { return design_mode; }
  void SetGridDesignMode(bool on) override { design_mode = on; }
  bool GridReadOnlyOption() const override { return read_only_option; }
  zqengine::TZQProRange* GridSelection() override { return &selection_; }
  bool GridCurrentCell(int32_t& col, int32_t& row) override {
    col = selected.left;
    row = selected.top;
    return true;
  }
  void GridSetEditMode(zqgridport::TZQEditMode mode) override { edit_mode = mode; }
  zqgridport::TZQDirection GridEnterDir() const override { return enter_dir; }
  void SetGridEnterDir(zqgridport::TZQDirection dir) override { enter_dir = dir; }
  zqgridport::TZQOptions GridOptions() const override { return options; }
  void SetGridOptions(zqgridport::TZQOptions value) override { options = value; }
  bool GridShowHint() const override { return show_hint; }
  void SetGridShowHint(bool on) override { show_hint = on; }
  int32_t GridScale() const override { return scale; }
  void SetGridScale(int32_t value) override { scale = value; }
  void GridEditHint(bool edit) override { edit_hints.push_back(edit); }
  void GridSelectAll() override {
    if (sheet != nullptr)
      selected = {0, 0, sheet->Count(zqengine::sCols), sheet->Count(zqengine::sRows)};
  }

  // Selects `rect` as the grid does: the selection then takes the
  // properties of the cell at its top-left (or of the sector's base style
  // where no cell is), without passing them on to the cells.
  void SelectCells(const zqbase::Rect& rect) {
    selected = rect;
    zqengine::TZQSection* section_object = SelectedSection();
    if (section_object == nullptr) return;
    zqbase::Persistent* source = section_object->GetCell({rect.left, rect.top});
    if (source == nullptr) source = section_object->BaseStyle();
    if (source == nullptr) return;
    const zqengine::InheritingScope inheriting(selection_);
    selection_.Assign(source);
  }

  zqengine::TZQSheet* sheet = nullptr;
  zqbase::Rect selected{0, 0, 1, 1};
  bool design_mode = false;
  bool read_only_option = false;
  zqgridport::TZQEditMode edit_mode = zqgridport::TZQEditMode::kClosed;
  zqgridport::TZQDirection enter_dir = zqgridport::dNone;
  zqgridport::TZQOptions options = 0;
  bool show_hint = false;
  int32_t scale = 100;
  std::vector<bool> edit_hints;  // the EditHint calls, in order
  // The sector the selection lies in (the body unless told).
  zqengine::TZQSector sector = zqengine::sClient;

 protected:
  zqengine::TZQSection* SelectedSection() const override {
    return sheet != nullptr ? &sheet->Section(sector) : nullptr;
  }
  zqbase::Rect SelectedRect() const override { return selected; }
  void Select(const zqbase::Rect& rect) override { selected = rect; }

  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    zqengine::GetManager().SetActiveGrid(this);
  }

 private:
  zqengine::TZQSelection selection_;
};

}  // namespace testkit
