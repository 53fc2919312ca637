// A grid on a sheet, shown in a top-level window of a fixed size.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "widget_testing.h"
#include "zqgrid/grid.h"
#include "zqrender/sample.h"

namespace gridtest {

struct GridFixture : ::testing::Test {
  void SetUp() override {
    zqrender::BuildSampleSheet(sheet);
    grid = std::make_unique<zqgrid::TZQGrid>();
    grid->resize(640, 320);
    grid->SetSheet(&sheet);
    grid->show();
    QApplication::processEvents();
  }
  void TearDown() override { grid.reset(); }
  zqgrid::TZQView* Body() { return grid->Body(); }

  zqengine::TZQSheet sheet;
  std::unique_ptr<zqgrid::TZQGrid> grid;
};

}  // namespace gridtest
