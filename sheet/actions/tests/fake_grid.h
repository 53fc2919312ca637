// A small stand-in for the grid control in action tests: a focusable widget
// that registers itself as the manager's active grid when it gets the focus
// (as the grid does), with the state the actions read.
#pragma once

#include <QWidget>
#include <memory>

#include "zqactions/grid_action.h"
#include "zqbase/classes.h"
#include "zqengine/manager.h"
#include "zqengine/sheet.h"

namespace testkit {

class FakeGrid : public QWidget, public zqbase::Component, public zq::ZQActionGrid {
  ZQ_CLASS(TZQGrid, zqbase::Component)

 public:
  explicit FakeGrid(QWidget* parent = nullptr) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
  }
  ~FakeGrid() override {
    if (auto* manager = zq::ManagerIfAlive(); manager != nullptr && manager->ActiveGrid() == this) {
      manager->SetActiveGrid(nullptr);
    }
  }

  QWidget* GridWidget() override { return this; }
  zq::TZQSheet* GridSheet() override { return sheet; }
  bool GridDesignMode() const override { return design_mode; }
  bool GridReadOnlyOption() const override { return read_only_option; }

  zq::TZQSheet* sheet = nullptr;
  bool design_mode = false;
  bool read_only_option = false;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    zq::GetManager().SetActiveGrid(this);
  }
};

}  // namespace testkit
