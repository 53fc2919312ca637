// What a pane paints around the cells: the tiled background picture and the
// comment connector with the comment window's shadow. Pixels are probed on
// a plain sheet (white cells, no grid lines) painted into an image.
#include <QBuffer>
#include <QPainter>
#include <string>

#include "grid_test_support.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"

namespace {

// A picture as the sheet stores a bitmap: a byte count, then the file.
std::string StoredBitmap(const QImage& image) {
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  std::string data(4, '\0');
  const auto n = static_cast<uint32_t>(bmp.size());
  for (int i = 0; i < 4; ++i)
    data[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  data.append(bmp.constData(), static_cast<size_t>(bmp.size()));
  return data;
}

struct PlainGrid : ::testing::Test {
  void SetUp() override {
    sheet.SetColCount(40);
    sheet.SetRowCount(60);
    grid = std::make_unique<zqgrid::TZQGrid>();
    grid->resize(400, 300);
    grid->SetOptions(zqgridport::OptionBit(zqgridport::oRangeSelect));  // no titles, no lines
    grid->SetSheet(&sheet);
    grid->show();
    QApplication::processEvents();
    grid->SelectAll(false);
  }
  QImage Paint() {
    zqgrid::TZQView* body = grid->Body();
    QImage image(body->ClientSize(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    body->PaintTo(painter, image.rect());
    return image;
  }
  zqengine::TZQSheet sheet;
  std::unique_ptr<zqgrid::TZQGrid> grid;
};

TEST_F(PlainGrid, TheBackgroundPictureIsTiledAndScrollsWithTheCells) {
  // Green with a red top-left pixel: every tile's origin shows red.
  QImage tile(64, 64, QImage::Format_RGB32);
  tile.fill(qRgb(0, 160, 0));
  tile.setPixel(0, 0, qRgb(255, 0, 0));
  sheet.Background().SetGraphic("TBitmap", StoredBitmap(tile));
  QImage image = Paint();
  EXPECT_EQ(image.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(64, 128), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(30, 30), qRgb(0, 160, 0));
  grid->Body()->ScrollTo({10, 10});
  image = Paint();
  widgettest::SavePng(image, "sheet-grid-background");
  // The first tile starts at (-10, -10): the next origin lies at (54, 54).
  EXPECT_EQ(image.pixel(54, 54), qRgb(255, 0, 0));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 160, 0));
  EXPECT_EQ(image.pixel(118, 54), qRgb(255, 0, 0));
  // Without a picture the pane is plain.
  sheet.Background().Clear();
  EXPECT_EQ(Paint().pixel(54, 54), qRgb(255, 255, 255));
}

TEST_F(PlainGrid, AColouredCellKeepsItsColourOverThePanesBackground) {
  QImage tile(64, 64, QImage::Format_RGB32);
  tile.fill(qRgb(0, 160, 0));
  sheet.Background().SetGraphic("TBitmap", StoredBitmap(tile));
  zqengine::TZQSectionRange(sheet.Section(zqengine::sClient), {1, 1, 3, 2})
      .SetColor(zqbase::clYellow);
  QRect cells;
  ASSERT_TRUE(grid->Body()->CellsToPixels({1, 1, 3, 2}, cells, 0));
  const QImage image = Paint();
  widgettest::SavePng(image, "sheet-grid-coloured-cell");
  EXPECT_EQ(image.pixel(cells.center()), qRgb(255, 255, 0));
  EXPECT_EQ(image.pixel(cells.right() - 1, cells.bottom() - 1), qRgb(255, 255, 0));
  EXPECT_EQ(image.pixel(cells.right() + 3, cells.center().y()), qRgb(0, 160, 0));
}

TEST_F(PlainGrid, TheCommentConnectorPointsAtTheCellAndTheWindowCastsAShadow) {
  zqgrid::TZQView* body = grid->Body();
  const QPoint anchor(100, 40);
  const QRect window(140, 80, 100, 60);
  grid->SetCommentAnchor(anchor);
  grid->SetCommentRect(body, window);
  QImage image = Paint();
  widgettest::SavePng(image, "sheet-grid-comment-link");
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);
  // The arrow head at the anchor; the line from the window's top-left.
  EXPECT_EQ(image.pixel(anchor + QPoint(2, 1)), black);
  EXPECT_EQ(image.pixel(QPoint(120, 60)), black);
  EXPECT_EQ(image.pixel(QPoint(120, 45)), white);
  // The shadow: a band below and right of the window, moved by (2, 2).
  EXPECT_EQ(image.pixel(window.right() + 2, window.bottom() + 2), black);
  EXPECT_EQ(image.pixel(window.right() + 3, window.bottom() + 3), white);
  EXPECT_EQ(image.pixel(window.left() + 1, window.bottom() + 2), white);
  // Scrolling moves the link with the cells; another pane draws nothing.
  body->ScrollTo({0, 20});
  EXPECT_EQ(grid->CommentAnchor(), anchor - QPoint(0, 20));
  EXPECT_EQ(grid->CommentRect(), window.translated(0, -20));
  grid->SetCommentRect(nullptr, {});
  EXPECT_EQ(Paint().pixel(window.right() + 2, window.bottom() - 18), white);
}

TEST_F(PlainGrid, TheSelectionIsInvertedWithASunkenFrameAndTheCurrentCellLeftOut) {
  zqgrid::TZQView* body = grid->Body();
  body->SetCurrent({1, 1}, true, false);
  body->SetSelection({1, 1, 3, 3}, body->Current(), nullptr);
  QRect r;
  ASSERT_TRUE(body->CellsToPixels({1, 1, 3, 3}, r, 1));
  QImage image = Paint();
  const QRgb black = qRgb(0, 0, 0);
  const QRgb white = qRgb(255, 255, 255);
  const int y = r.center().y();
  EXPECT_EQ(image.pixel(r.left() - 2, y), black);  // the frame outside
  EXPECT_EQ(image.pixel(r.left() - 4, y), white);
  EXPECT_EQ(image.pixel(r.left(), y), white);      // the gap
  EXPECT_EQ(image.pixel(r.left() + 1, y), black);  // the inside
  QRect current;
  ASSERT_TRUE(body->CellsToPixels({1, 1, 2, 2}, current, 2));
  EXPECT_EQ(image.pixel(current.center()), black);  // without oDrawFocus
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oDrawFocus));
  image = Paint();
  widgettest::SavePng(image, "sheet-grid-selection");
  EXPECT_EQ(image.pixel(current.center()), white);
  EXPECT_EQ(image.pixel(r.right() - 2, r.bottom() - 2), black);
}

}  // namespace
