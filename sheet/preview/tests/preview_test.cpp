// The print preview, offscreen: fitting and centring, the click toggle, page
// numbers, the border, the zoom cursors, the reactions to sheet changes, an
// empty page side, and a screenshot of the sample sheet's page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "render.h"
#include "sample.h"
#include "widget_testing.h"
#include "zqbase/ports.h"
#include "zqengine/cells.h"
#include "zqpreview/preview.h"
#include "zqqt/edges.h"

namespace zqpreview {
namespace {

using zq::TZQSheet;

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zq::ResetManagerForTesting();
    zq::RegisterCellClasses(zq::GetManager());
  }
  void TearDown() override {
    preview_.reset();
    sheet_.reset();
    zqbase::SetPorts(previous_);
    zq::ResetManagerForTesting();
  }

  // A preview whose client area (the viewport) is w x h.
  TZQPreview& MakePreview(int w, int h) {
    preview_ = std::make_unique<TZQPreview>();
    const int frame = 2 * preview_->frameWidth();
    preview_->resize(w + frame, h + frame);
    preview_->show();
    QApplication::processEvents();
    return *preview_;
  }
  TZQSheet& MakeSheet(int rows) {
    sheet_ = std::make_unique<TZQSheet>();
    zqshot::BuildLongSheet(*sheet_, rows);
    return *sheet_;
  }
  static void Click(QWidget* viewport, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &press);
    QApplication::sendEvent(viewport, &release);
  }
  static bool Shows(const QCursor& shown, const QCursor& expected) {
    return shown.pixmap().cacheKey() == expected.pixmap().cacheKey();
  }

  zqbase::Ports previous_ = zqbase::CurrentPorts();
  std::unique_ptr<TZQSheet> sheet_;
  std::unique_ptr<TZQPreview> preview_;
};

TEST_F(PreviewTest, FitsThePageToTheWindowAndCentresIt) {
  TZQPreview& preview = MakePreview(400, 600);
  ASSERT_EQ(preview.viewport()->size(), QSize(400, 600));
  int changed = 0;
  preview.OnSheetChanged = [&](QWidget*) { ++changed; };
  preview.SetSheet(&MakeSheet(10));
  EXPECT_EQ(changed, 1);
  // Page 748 x 1079 at 96 dpi, rim 18: min(580 / 1115, 380 / 784) = 0.4846.
  EXPECT_EQ(TZQPreview::Rim(), 18);
  EXPECT_EQ(preview.Scale(), 48);
  EXPECT_EQ(preview.ContentSize(), (zqbase::Size{376, 535}));
  EXPECT_EQ(preview.PagePosition(), (zqbase::Point{2, 22}));
  EXPECT_EQ(preview.PaperRect(), (zqbase::Rect{8, 8, 8 + 359, 8 + 517}));
  EXPECT_TRUE(Shows(preview.viewport()->cursor(), TZQPreview::ZoomInCursor()));

  // A click shows 100 %, a second one fits again.
  Click(preview.viewport(), {50, 50});
  EXPECT_FALSE(preview.AutoScale());
  EXPECT_EQ(preview.Scale(), 100);
  EXPECT_TRUE(Shows(preview.viewport()->cursor(), TZQPreview::ZoomOutCursor()));
  EXPECT_EQ(preview.GetContentSize(), (zqbase::Size{784, 1115}));
  // The wheel scrolls by its delta.
  QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(preview.viewport(), &wheel);
  EXPECT_EQ(preview.VertPosition(), 120);
  Click(preview.viewport(), {50, 50});
  EXPECT_TRUE(preview.AutoScale());
  EXPECT_EQ(preview.Scale(), 48);

  // A very small window fits at 25 %, never less.
  preview.resize(60, 60);
  QApplication::processEvents();
  EXPECT_EQ(preview.Scale(), 25);
}

TEST_F(PreviewTest, PagesBordersAndTheirEvents) {
  TZQPreview& preview = MakePreview(300, 300);
  preview.SetSheet(&MakeSheet(200));  // three pages of rows
  ASSERT_EQ(preview.PageCount(), 3);
  int pages = 0;
  preview.OnPageChanged = [&](QWidget*) { ++pages; };
  preview.SetPageNo(99);
  EXPECT_EQ(preview.PageNo(), 2);
  EXPECT_EQ(pages, 1);
  preview.SetPageNo(2);
  EXPECT_EQ(pages, 1);
  preview.SetPageNo(-1);  // stored, renders nothing
  EXPECT_EQ(preview.PageNo(), -1);
  EXPECT_TRUE(preview.PageImage().boundingRect().isEmpty());

  preview.SetBorderWidth(-3);
  EXPECT_EQ(preview.BorderWidth(), 0);
  preview.SetBorderWidth(10);
  EXPECT_EQ(preview.BorderWidth(), 10);
  preview.SetScale(100);
  EXPECT_EQ(preview.GetContentSize(), (zqbase::Size{784, 1115}));
  EXPECT_EQ(preview.horizontalScrollBar()->maximum(), 784 + 20 - preview.viewport()->width());
}

TEST_F(PreviewTest, FollowsTheSheetsChanges) {
  TZQPreview& preview = MakePreview(300, 400);
  TZQSheet& sheet = MakeSheet(10);
  preview.SetSheet(&sheet);
  ASSERT_EQ(preview.PageCount(), 1);
  // Inserting rows lays the preview out again: more pages.
  sheet.InsertRows(5, 150);
  EXPECT_EQ(preview.PageCount(), 3);
  // Editing a cell re-renders the page without changing the layout.
  const QByteArray before(preview.PageImage().data(), static_cast<qsizetype>(preview.PageImage().size()));
  const auto scale = preview.Scale();
  const auto position = preview.PagePosition();
  sheet.SetText(0, 0, "一个新的很长的值");
  const QByteArray after(preview.PageImage().data(), static_cast<qsizetype>(preview.PageImage().size()));
  EXPECT_NE(before, after);
  EXPECT_EQ(preview.Scale(), scale);
  EXPECT_EQ(preview.PagePosition(), position);
  // A print setting changes the layout: a larger margin, a smaller print area.
  const auto area = preview.PrintAreaRect();
  sheet.SetPrintMargin(0, 96);
  EXPECT_GT(preview.PrintAreaRect().left, area.left);
  // Freeing the sheet leaves the preview empty.
  int changed = 0;
  preview.OnSheetChanged = [&](QWidget*) { ++changed; };
  sheet_.reset();
  EXPECT_EQ(preview.Sheet(), nullptr);
  EXPECT_EQ(changed, 1);
  const QImage image = widgettest::Grab(preview.viewport());
  EXPECT_EQ(image.pixel(150, 200) | 0xFF000000u,
            zqqt::ToQColor(zqbase::clAppWorkSpace).rgb() | 0xFF000000u);
}

TEST_F(PreviewTest, APageWithoutWidthShowsNoPaper) {
  zqbase::RecordingPrinter flat(zqbase::PrinterMetrics{600, 600, 0, 6744});
  zqbase::SetPorts({&flat, nullptr, nullptr, nullptr});
  zq::GetManager().UpdatePrinterMetrics();
  TZQPreview& preview = MakePreview(300, 300);
  preview.SetSheet(&MakeSheet(5));
  EXPECT_EQ(preview.Scale(), 100);  // nothing to fit
  const QImage image = widgettest::Grab(preview.viewport());
  const QRgb workspace = zqqt::ToQColor(zqbase::clAppWorkSpace).rgb() | 0xFF000000u;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) ASSERT_EQ(image.pixel(x, y) | 0xFF000000u, workspace);
  }
}

TEST_F(PreviewTest, TheSamplePageLooksLikePaper) {
  TZQPreview& preview = MakePreview(520, 720);
  sheet_ = std::make_unique<TZQSheet>();
  zqshot::BuildSampleSheet(*sheet_);
  sheet_->SetPrintMargin(0, 4);
  sheet_->SetPrintMargin(1, 4);
  preview.SetSheet(sheet_.get());
  const QImage image = widgettest::Grab(preview.viewport());
  widgettest::SavePng(image, "sheet-preview-fit");
  const zqbase::Point p = preview.PagePosition();
  const zqbase::Size c = preview.ContentSize();
  const int left = 10 + p.x, top = 10 + p.y;
  // White paper, its black outline, the shadow right of it, workspace beyond.
  EXPECT_EQ(image.pixel(left + c.cx - 5, top + c.cy - 5) | 0xFF000000u, 0xFFFFFFFFu);
  EXPECT_EQ(image.pixel(left, top + c.cy / 2) | 0xFF000000u, 0xFF000000u);
  EXPECT_EQ(image.pixel(left + c.cx + 1, top + c.cy / 2) | 0xFF000000u, 0xFF000000u);
  EXPECT_EQ(image.pixel(left + c.cx + 4, top + c.cy / 2) | 0xFF000000u,
            zqqt::ToQColor(zqbase::clAppWorkSpace).rgb() | 0xFF000000u);
  // Something printed inside the print area: not all white.
  const zqbase::Rect area = preview.PrintAreaRect();
  int inked = 0;
  for (int y = top + area.top; y < top + area.top + 80; ++y) {
    for (int x = left + area.left; x < left + area.left + 200; ++x) {
      if ((image.pixel(x, y) | 0xFF000000u) != 0xFFFFFFFFu) ++inked;
    }
  }
  EXPECT_GT(inked, 200);
  preview.SetScale(100);
  widgettest::SavePng(widgettest::Grab(preview.viewport()), "sheet-preview-100");
}

}  // namespace
}  // namespace zqpreview
