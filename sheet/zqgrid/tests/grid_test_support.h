// A grid on a sheet, shown in a top-level window of a fixed size.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "zqrender/sample.h"
#include "widget_testing.h"
#include "zqgrid/grid.h"

namespace gridtest {

struct GridFixture : ::testing::Test {
  void SetUp() override {
    zqshot::BuildSampleSheet(sheet);
    grid = std::make_unique<zq::TZQGrid>();
    grid->resize(640, 320);
    grid->SetSheet(&sheet);
    grid->show();
    QApplication::processEvents();
  }
  void TearDown() override { grid.reset(); }
  zq::TZQView* Body() { return grid->Body(); }

  zq::TZQSheet sheet;
  std::unique_ptr<zq::TZQGrid> grid;
};

}  // namespace gridtest
