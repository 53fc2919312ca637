// A shown form holding a focused FakeGrid over a sheet (8 x 8 unless a test
// fills it otherwise), and an action list to put the actions under test in.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "fake_grid.h"
#include "zqengine/cells.h"

namespace testkit {

class GridActionFixture : public testing::Test {
 protected:
  void SetUp() override {
    uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
    sheet = std::make_unique<zqengine::TZQSheet>();
    FillSheet(*sheet);
    form = std::make_unique<QWidget>();
    layout = new QVBoxLayout(form.get());
    grid = new FakeGrid(form.get());
    grid->sheet = sheet.get();
    layout->addWidget(grid);
    list = new uikitcmds::TActionList(form.get());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    grid->setFocus();
    QApplication::processEvents();
  }
  void TearDown() override {
    form.reset();
    sheet.reset();
    zqengine::ResetManagerForTesting();
  }

  // Sizes and fills the new sheet before the grid shows it.
  virtual void FillSheet(zqengine::TZQSheet& fresh) {
    fresh.SetColCount(8);
    fresh.SetRowCount(8);
  }

  template <class A>
  A* Add() {
    auto* action = new A();
    action->SetActionList(list);
    return action;
  }

  // The enabled state a fresh update gives (whatever it was before).
  static bool EnabledAfterUpdate(uikitcmds::TCustomAction* action) {
    action->SetEnabled(!action->Enabled());
    action->Update();
    return action->Enabled();
  }

  std::unique_ptr<zqengine::TZQSheet> sheet;
  std::unique_ptr<QWidget> form;
  QVBoxLayout* layout = nullptr;
  FakeGrid* grid = nullptr;
  uikitcmds::TActionList* list = nullptr;
};

}  // namespace testkit
