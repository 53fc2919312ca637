// Scrolling a pane: the scroll bars' halved units past 32,000 pixels, thumb
// tracking, line and page steps, and what a resized line repaints.
#include <QScrollBar>

#include "grid_test_support.h"

namespace {

struct ScrollGrid : ::testing::Test {
  void SetUp() override {
    sheet.SetColCount(30);
    sheet.SetRowCount(5000);  // 20-pixel rows: 100,000 pixels
    sheet.SetRowDefHeight(20);
    sheet.SetColDefWidth(60);
    grid = std::make_unique<zqgrid::TZQGrid>();
    grid->resize(400, 300);
    grid->SetOptions(zqgrid::kDefaultGridOptions &
                     ~(zqgridport::OptionBit(zqgridport::oTitleCols) |
                       zqgridport::OptionBit(zqgridport::oTitleRows)));
    grid->SetSheet(&sheet);
    grid->show();
    QApplication::processEvents();
  }
  zqgrid::TZQView* Body() { return grid->Body(); }
  zqengine::TZQSheet sheet;
  std::unique_ptr<zqgrid::TZQGrid> grid;
};

TEST_F(ScrollGrid, BarsPastThirtyTwoThousandPixelsCountInHalvedUnits) {
  ASSERT_EQ(Body()->Extent().cy, 100000);
  EXPECT_EQ(Body()->ScrollRatio(zqengine::sRows), 4);  // 25,000 units
  EXPECT_EQ(Body()->ScrollRatio(zqengine::sCols), 1);
  const int page = Body()->ClientSize().height();
  EXPECT_EQ(Body()->verticalScrollBar()->maximum(), 25000 - page / 4);
  // A thumb at 1,000 is offset 4,000, while tracking.
  Body()->ScrollCommand(zqengine::sRows, zqgrid::TZQScrollCode::kThumbDragged, 1000);
  EXPECT_EQ(Body()->Offset().y, 4000);
  EXPECT_EQ(Body()->verticalScrollBar()->value(), 1000);
  // Without tracking the content waits for the release and starts at a line.
  grid->SetScrolls((1u << zqgrid::sHorizontal) | (1u << zqgrid::sVertical));
  Body()->ScrollCommand(zqengine::sRows, zqgrid::TZQScrollCode::kThumbDragged, 2003);
  EXPECT_EQ(Body()->Offset().y, 4000);
  Body()->ScrollCommand(zqengine::sRows, zqgrid::TZQScrollCode::kThumbReleased, 2003);
  EXPECT_EQ(Body()->Offset().y, 8000);  // 8,012 back to its line
  // The bars' own commands go the same way.
  Body()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(Body()->Offset().y, 8020);
  Body()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(Body()->Offset().y, 0);
}

TEST_F(ScrollGrid, LineAndPageSteps) {
  struct Case {
    zqgrid::TZQScrollCode code;
    int32_t from;
    int32_t expected;
  } cases[] = {
      // line up: to the start of the line above the offset
      {zqgrid::TZQScrollCode::kLineBack, 45, 40},
      // line down: past the line holding the offset
      {zqgrid::TZQScrollCode::kLineForward, 45, 60},
      // page up, to a line
      {zqgrid::TZQScrollCode::kPageBack, 900, (900 - Body()->ClientSize().height()) / 20 * 20},
      {zqgrid::TZQScrollCode::kStart, 900, 0},
      {zqgrid::TZQScrollCode::kEnd, 0, 100000 - Body()->ClientSize().height()},
  };
  for (const Case& c : cases) {
    Body()->ScrollTo({0, c.from});
    ASSERT_EQ(Body()->Offset().y, c.from);
    EXPECT_EQ(Body()->LineStep(zqengine::sRows, c.code, 0), c.expected) << static_cast<int>(c.code);
  }
  // Line down from the top passes hidden rows in one step.
  Body()->ScrollTo({0, 0});
  for (int32_t r : {0, 1, 2}) sheet.SetLineVisible(r, zqengine::sRows, false);
  EXPECT_EQ(Body()->LineStep(zqengine::sRows, zqgrid::TZQScrollCode::kLineForward, 0), 20);
  // Page down where one line is taller than the pane: one line.
  for (int32_t r : {0, 1, 2}) sheet.SetLineVisible(r, zqengine::sRows, true);
  sheet.SetLineSize(0, zqengine::sRows, 1000);
  Body()->ScrollTo({0, 0});
  EXPECT_EQ(Body()->LineStep(zqengine::sRows, zqgrid::TZQScrollCode::kPageForward, 0), 1000);
}

TEST_F(ScrollGrid, ScrollingACellIntoViewShowsWholeLinesAtTheTop) {
  const int h = Body()->ClientSize().height();
  Body()->ScrollIntoView({0, 40, 1, 41});
  // The row's bottom meets the pane's bottom, rounded on to a line start.
  const int32_t exact = 41 * 20 - h;
  EXPECT_EQ(Body()->Offset().y, (exact + 19) / 20 * 20);
  EXPECT_EQ(Body()->Offset().y % 20, 0);
  Body()->ScrollIntoView({0, 5, 1, 6});
  EXPECT_EQ(Body()->Offset().y, 100);
}

TEST_F(ScrollGrid, AResizedLineRepaintsFromItselfOnOrShiftsTheOffset) {
  const QSize client = Body()->ClientSize();
  QRect col2;
  ASSERT_TRUE(Body()->CellsToPixels({2, 0, 3, 1}, col2, 0));
  sheet.SetLineSize(2, zqengine::sCols, 90);
  ASSERT_EQ(Body()->LastLineInvalidation().size(), 1u);
  EXPECT_EQ(Body()->LastLineInvalidation()[0],
            QRect(col2.left() - 5, 0, client.width() - (col2.left() - 5), client.height()));
  // A line wholly left of what is shown: the offset moves with it, so the
  // cells in sight stay put and nothing repaints.
  Body()->ScrollTo({300, 0});
  sheet.SetLineSize(0, zqengine::sCols, 100);
  EXPECT_EQ(Body()->Offset().x, 340);
  EXPECT_TRUE(Body()->LastLineInvalidation().empty());
}

}  // namespace
