/*
 * Checks the grid's pane layout, zoom, pixel-to-cell mapping, invalidation, scrolling, painting,
 * sheet lifetime, linked grids and title highlighting against a sample sheet or small sheets built
 * in each test. Most tests use GridFixture, which builds the sample sheet and shows a 640 by 320
 * grid before each test, so each test starts from a laid-out, painted grid. Painting checks grab
 * the grid into an image and compare single pixels; invalidation checks read the rectangles a pane
 * logged for its last change.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>

#include "grid_test_support.h"
#include "zqengine/sector.h"

namespace {

using gridtest::GridFixture;
using zqbase::Rect;

TEST_F(GridFixture, PanesFollowTheSheetsTitleAndBodySizes) {
  const int32_t title_w =
      static_cast<int32_t>(sheet.SizeSum(zqengine::sCols, zqengine::kTitlePart, sheet.TitleCols()));
  const int32_t title_h =
      static_cast<int32_t>(sheet.SizeSum(zqengine::sRows, zqengine::kTitlePart, sheet.TitleRows()));
  EXPECT_EQ(grid->View(zqengine::sTitle)->geometry(), QRect(0, 0, title_w, title_h));
  EXPECT_EQ(Body()->geometry().topLeft(), QPoint(title_w, title_h));
  EXPECT_EQ(Body()->Extent().cx,
            sheet.SizeSum(zqengine::sCols, zqengine::kBodyPart, sheet.ColCount()));
  EXPECT_EQ(Body()->Extent().cy,
            sheet.SizeSum(zqengine::sRows, zqengine::kBodyPart, sheet.RowCount()));

  // Hiding the column titles gives their height to the body.
  grid->SetOptions(grid->Options() & ~zqgridport::OptionBit(zqgridport::oTitleCols));
  EXPECT_EQ(Body()->geometry().top(), 0);
  EXPECT_FALSE(grid->View(zqengine::sCols)->isVisible());
}

TEST_F(GridFixture, ZoomScalesEachLineAndIsClamped) {
  sheet.SetLineSize(1, zqengine::sCols, 33);
  grid->SetScale(150);
  // 33 * 150 / 100 is 49.5; the scaled size is truncated, not rounded.
  EXPECT_EQ(grid->Sizes(zqengine::sCols, zqengine::kBodyPart).Get(1),
            49);  // 33 * 150 / 100, per line
  grid->SetScale(10);
  EXPECT_EQ(grid->Scale(), zqgrid::kMinScale);
  grid->SetScale(9000);
  EXPECT_EQ(grid->Scale(), zqgrid::kMaxScale);
  // Large scaled sums must not overflow.
  EXPECT_EQ(grid->ScaleValue(int64_t{1} << 40), (int64_t{1} << 40) * 500 / 100);
}

TEST_F(GridFixture, CoordinatesRoundTripThroughPixels) {
  QRect pixels;
  ASSERT_TRUE(Body()->CellsToPixels({1, 2, 2, 3}, pixels, 0));
  zqbase::Point cell;
  ASSERT_TRUE(Body()->PointToCell(pixels.center(), false, cell));
  EXPECT_EQ(cell, (zqbase::Point{1, 2}));
  // A point inside a merged area gives its origin (the sample merges 5,2..6,7).
  QRect merged;
  ASSERT_TRUE(Body()->CellsToPixels({5, 4, 6, 5}, merged, 0));
  ASSERT_TRUE(Body()->PointToCell(merged.center(), false, cell));
  EXPECT_EQ(cell, (zqbase::Point{5, 2}));
  // Past the content: only with any_point.
  EXPECT_FALSE(Body()->PointToCell({10000, 10000}, false, cell));
  EXPECT_TRUE(Body()->PointToCell({10000, 10000}, true, cell));
  // Title panes report sheet coordinates with negative title indexes.
  EXPECT_EQ(grid->View(zqengine::sCols)->ToSheet({3, 0}), (zqbase::Point{3, -sheet.TitleRows()}));
}

TEST_F(GridFixture, ExtentChangeInvalidatesOnlyWhatItUncovers) {
  zqgrid::TZQView* body = Body();
  const zqbase::Size before = body->Extent();
  body->SetExtent({before.cx - 50, before.cy});
  const std::vector<QRect>& rects = body->LastExtentInvalidation();
  ASSERT_FALSE(rects.empty());
  for (const QRect& r : rects) {
    // Shrinking the width by 50 uncovers pixels from before.cx - 50 to before.cx - 1, so every
    // logged rectangle must lie inside that strip.
    EXPECT_GE(r.left(), before.cx - 50);
    EXPECT_LE(r.right(), before.cx - 1);
  }
  body->SetExtent(before);
  EXPECT_FALSE(body->LastExtentInvalidation().empty());
}

TEST_F(GridFixture, ScrollingClampsAndCarriesTheTitleBands) {
  sheet.SetRowCount(200);
  sheet.SetColCount(60);
  zqgrid::TZQView* body = Body();
  // ScrollTo returns true when the offset actually moves; the title bands then follow on their own
  // axis only.
  EXPECT_TRUE(body->ScrollTo({120, 300}));
  EXPECT_EQ(body->Offset(), (zqbase::Point{120, 300}));
  EXPECT_EQ(grid->View(zqengine::sCols)->Offset().x, 120);
  EXPECT_EQ(grid->View(zqengine::sRows)->Offset().y, 300);
  // Both axes clamp: -5 becomes 0, and 2^30 becomes the largest offset that still fills the client
  // height.
  body->ScrollTo({-5, 1 << 30});
  EXPECT_EQ(body->Offset().x, 0);
  EXPECT_EQ(body->Offset().y, body->Extent().cy - body->ClientSize().height());
  EXPECT_FALSE(body->ScrollTo(body->Offset()));
}

TEST_F(GridFixture, ResizingALineShiftsTheContentAndTheExtent) {
  const int32_t before = Body()->Extent().cx;
  sheet.SetLineSize(0, zqengine::sCols, sheet.GetSize(0, zqengine::sCols) + 20);
  EXPECT_EQ(Body()->Extent().cx, before + 20);
  EXPECT_EQ(grid->View(zqengine::sCols)->Extent().cx, before + 20);
}

TEST_F(GridFixture, ScreenshotShowsTitlesBodyAndSelection) {
  // More lines at a large print scale, so pages end inside the picture.
  sheet.SetColCount(9);
  sheet.SetRowCount(24);
  sheet.SetPrintScale(300);
  grid->resize(760, 460);
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oPageBreak));
  Body()->SetCurrent({1, 3}, true, true);
  // From current cell 1,3, Shift+Right and Shift+Down grow the selection to cells 1..2 by 3..4,
  // which is the {1, 3, 3, 5} rectangle probed below.
  widgettest::Key(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
  widgettest::Key(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  // The comment of E3 open in a window beside it, joined by the connector.
  QRect commented;
  ASSERT_TRUE(Body()->CellsToPixels({4, 2, 5, 3}, commented, 0));
  const QPoint anchor(commented.right() + 1, commented.top());
  // The comment window sits 14 pixels right of and 49 pixels (-11 + 60) below the anchor at E3's
  // top-right corner.
  const QRect window(anchor + QPoint(14, -11) + QPoint(0, 60), QSize(150, 60));
  QLabel comment(QString::fromUtf8("电话确认过"), Body()->viewport());
  comment.setFrameShape(QFrame::Box);
  comment.setAutoFillBackground(true);
  comment.setPalette(QPalette(QColor(255, 255, 225)));
  comment.setGeometry(window);
  comment.show();
  grid->SetCommentAnchor(anchor);
  grid->SetCommentRect(Body(), window.adjusted(3, 3, -3, -3));
  QApplication::processEvents();
  const QImage image = widgettest::Grab(grid.get());
  widgettest::SavePng(image, "sheet-grid-sample");
  // The body shows the sheet's own picture (white page, coloured cells):
  // not a single flat colour.
  const QRect body = Body()->geometry();
  QRgb first = image.pixel(body.left() + 5, body.top() + 5);
  int differing = 0;
  // The body is sampled every 7 pixels in both directions, compared with the pixel 5 pixels inside
  // its top-left corner.
  for (int y = body.top(); y < body.bottom(); y += 7) {
    for (int x = body.left(); x < body.right(); x += 7) differing += image.pixel(x, y) != first;
  }
  EXPECT_GT(differing, 50);
  // A page ends inside the picture: a blue line left of its first column.
  std::vector<int32_t> col_breaks, row_breaks;
  sheet.PageBreaks(col_breaks, row_breaks);
  ASSERT_GE(row_breaks.size(), 2u);
  const int32_t break_y =
      static_cast<int32_t>(sheet.SizeSum(zqengine::sRows, zqengine::kBodyPart, row_breaks[0])) - 1;
  ASSERT_LT(break_y, Body()->ClientSize().height());
  // The probe is 3 pixels in from the body's left edge, on the break row.
  EXPECT_EQ(image.pixel(body.left() + 3, body.top() + break_y), qRgb(0, 0, 255));
  // The selection is drawn inverted: a pixel inside it differs from the
  // same pixel painted without a selection.
  QRect sel;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 3, 5}, sel, 0));
  // The probe sits 4 pixels inside the selection's bottom-right corner, in grid coordinates.
  const QPoint probe = body.topLeft() + sel.bottomRight() - QPoint(4, 4);
  const QRgb selected = image.pixel(probe);
  // Moving the current cell to 0,9 takes the selection off the probe, so the same pixel repainted
  // must differ.
  Body()->SetCurrent({0, 9}, true, false);
  QApplication::processEvents();
  EXPECT_NE(widgettest::Grab(grid.get()).pixel(probe), selected);
}

TEST(GridNoSheet, PaintsAnEmptyGridAndSurvivesTheSheetGoing) {
  zqgrid::TZQGrid grid;
  grid.resize(200, 100);
  grid.show();
  QApplication::processEvents();
  EXPECT_EQ(grid.Body()->Extent(), (zqbase::Size{0, 0}));
  widgettest::Grab(&grid);
  {
    zqengine::TZQSheet sheet;
    sheet.SetColCount(3);
    sheet.SetRowCount(3);
    grid.SetSheet(&sheet);
    // Attaching the grid registers it as the sheet's one user.
    EXPECT_EQ(sheet.UserCount(), 1);
  }
  // When the sheet is destroyed at the end of the block, the grid drops it and can still be
  // painted without one.
  EXPECT_EQ(grid.Sheet(), nullptr);
  widgettest::Grab(&grid);
}

}  // namespace

namespace {

TEST(GridLinks, LinkedGridsScrollTogetherAtTheirOwnZoomAndForgetAGoneGrid) {
  zqengine::TZQSheet sheet;
  sheet.SetColCount(200);
  sheet.SetRowCount(400);
  zqgrid::TZQGrid a;
  auto b = std::make_unique<zqgrid::TZQGrid>();
  for (zqgrid::TZQGrid* g : {&a, b.get()}) {
    g->resize(300, 200);
    g->SetSheet(&sheet);
    g->show();
  }
  QApplication::processEvents();
  // At scale 200, each offset in b is twice the matching offset in a.
  b->SetScale(200);
  // Linked both ways: no endless bouncing.
  a.SetVertLink(b.get());
  EXPECT_EQ(b->VertLink(), &a);
  b->SetVertLink(&a);
  a.SetHorzLink(b.get());
  EXPECT_EQ(b->HorzLink(), &a);  // links are mutual
  a.Body()->ScrollTo({50, 120});
  // 50 * 2 = 100 and 120 * 2 = 240; a keeps its own offset, so the echo back does not move it.
  EXPECT_EQ(b->Body()->Offset(), (zqbase::Point{100, 240}));
  EXPECT_EQ(a.Body()->Offset(), (zqbase::Point{50, 120}));
  b->Body()->ScrollTo({100, 300});
  // The y offset maps back at half: 300 * 100 / 200 = 150.
  EXPECT_EQ(a.Body()->Offset(), (zqbase::Point{50, 150}));  // vertical link only
  // Destroying b clears a's link to it.
  b.reset();
  a.Body()->ScrollTo({0, 0});
  EXPECT_EQ(a.HorzLink(), nullptr);
}

}  // namespace

namespace {

TEST_F(GridFixture, TitlesOfSelectedColumnsStandOut) {
  zqgrid::TZQView* band = grid->View(zqengine::sCols);
  // Reads two pixels one pixel inside the bottom-right and top-left corners of a column title,
  // from a fresh grab of the band.
  auto corner_pixels = [&](int32_t col) {
    QRect px;
    EXPECT_TRUE(band->CellsToPixels({col, 0, col + 1, 1}, px, 0));
    const QImage image = widgettest::Grab(band);
    return std::vector<QRgb>{image.pixel(px.right() - 1, px.bottom() - 1),
                             image.pixel(px.left() + 1, px.top() + 1)};
  };
  Body()->SetCurrent({4, 3}, true, false);
  QApplication::processEvents();
  const auto plain = corner_pixels(1);
  Body()->SetCurrent({1, 3}, true, false);
  QApplication::processEvents();
  EXPECT_NE(corner_pixels(1), plain);
  // Growing the selection over columns 2 and 3 repaints only their titles.
  band->TakeInvalidationLog();
  grid->View(zqengine::sRows)->TakeInvalidationLog();
  Body()->SetSelection({1, 3, 4, 4}, Body()->Current(), nullptr);
  const std::vector<QRect> log = band->TakeInvalidationLog();
  QRect cols23;
  ASSERT_TRUE(band->CellsToPixels({2, 0, 4, 1}, cols23, 0));
  ASSERT_FALSE(log.empty());
  // The 3-pixel margin allows for borders drawn just outside the titles of columns 2 and 3.
  for (const QRect& r : log) EXPECT_TRUE(cols23.adjusted(-3, -3, 3, 3).contains(r)) << r.x();
  // The selection keeps row 3 only, so no row title needs repainting.
  EXPECT_TRUE(grid->View(zqengine::sRows)->TakeInvalidationLog().empty());  // same rows
}

}  // namespace
