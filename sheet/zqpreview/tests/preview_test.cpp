// The print preview, offscreen: fitting and centring, the click toggle, page
// numbers, the border, the zoom cursors, the reactions to sheet changes, an
// empty page side, a screenshot of the sample sheet's page, and every line
// of a bordered table shown at every zoom beside the PDF of that page.
#include "zqpreview/preview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <algorithm>

#include "widget_testing.h"
#include "zqbase/ports.h"
#include "zqengine/cells.h"
#include "zqengine/helpers.h"
#include "zqengine/range.h"
#include "zqqt/edges.h"
#include "zqrender/render.h"
#include "zqrender/sample.h"

namespace zqpreview {
namespace {

using zqengine::TZQSheet;

class PreviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
  }
  void TearDown() override {
    preview_.reset();
    sheet_.reset();
    zqbase::SetPorts(previous_);
    zqengine::ResetManagerForTesting();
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
    zqrender::BuildLongSheet(*sheet_, rows);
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
  const QByteArray before(preview.PageImage().data(),
                          static_cast<qsizetype>(preview.PageImage().size()));
  const auto scale = preview.Scale();
  const auto position = preview.PagePosition();
  sheet.SetText(0, 0, "一个新的很长的值");
  const QByteArray after(preview.PageImage().data(),
                         static_cast<qsizetype>(preview.PageImage().size()));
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
  zqengine::GetManager().UpdatePrinterMetrics();
  TZQPreview& preview = MakePreview(300, 300);
  preview.SetSheet(&MakeSheet(5));
  EXPECT_EQ(preview.Scale(), 100);  // nothing to fit
  const QImage image = widgettest::Grab(preview.viewport());
  const QRgb workspace = zqqt::ToQColor(zqbase::clAppWorkSpace).rgb() | 0xFF000000u;
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7)
      ASSERT_EQ(image.pixel(x, y) | 0xFF000000u, workspace);
  }
}

TEST_F(PreviewTest, TheSamplePageLooksLikePaper) {
  TZQPreview& preview = MakePreview(520, 720);
  sheet_ = std::make_unique<TZQSheet>();
  zqrender::BuildSampleSheet(*sheet_);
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

// A table with a line round every cell, thin inside and thick outside.
void BuildBorderedSheet(TZQSheet& sheet, int32_t cols, int32_t rows) {
  sheet.SetTitleCols(0);
  sheet.SetTitleRows(0);
  sheet.SetColCount(cols);
  sheet.SetRowCount(rows);
  sheet.SetPrintGridLines(false);
  sheet.SetPrintMargin(0, 8);
  sheet.SetPrintMargin(1, 8);
  zqengine::TZQSectionRange table(sheet.Section(zqengine::sClient), {0, 0, cols, rows});
  const zqengine::TZQSides all =
      zqengine::SideBit(zqengine::sLeft) | zqengine::SideBit(zqengine::sTop) |
      zqengine::SideBit(zqengine::sRight) | zqengine::SideBit(zqengine::sBottom) |
      zqengine::SideBit(zqengine::sHInside) | zqengine::SideBit(zqengine::sVInside);
  table.SetLines(all, zqengine::MakeLine(zqbase::clBlack, 1));
  for (zqengine::TZQSide side :
       {zqengine::sLeft, zqengine::sTop, zqengine::sRight, zqengine::sBottom})
    table.SetLine(side, zqengine::MakeLine(zqbase::clBlack, 2));
}

// Whether a dark pixel lies within two pixels of `at` along one axis; a
// place scrolled out of view counts as shown.
bool DarkNear(const QImage& image, QPoint at, bool along_x) {
  if (!image.rect().adjusted(2, 2, -2, -2).contains(at)) return true;
  for (int d = -2; d <= 2; ++d) {
    const QPoint p = along_x ? at + QPoint(d, 0) : at + QPoint(0, d);
    if (image.rect().contains(p) && qGray(image.pixel(p)) < 128) return true;
  }
  return false;
}

// Every column and row border of the table, looked for in the middle of
// each cell edge: the missing ones, named, or empty when all show.
std::string MissingLines(const QImage& image, const TZQPreview& preview, const TZQSheet& sheet) {
  const double s = preview.Scale() / 100.0;
  const zqbase::Rect area = preview.PrintAreaRect();
  const zqbase::Point page = preview.PagePosition();
  const QPoint origin(preview.BorderWidth() + page.x + area.left,
                      preview.BorderWidth() + page.y + area.top);
  std::string missing;
  auto edge = [&](zqengine::TZQAxis axis, int32_t line) {
    double at = 0;
    for (int32_t i = 0; i < line; ++i) at += sheet.GetLineSize(i, axis);
    return at * s;
  };
  for (int32_t col = 0; col <= sheet.ColCount(); ++col) {
    for (int32_t row = 0; row < sheet.RowCount(); ++row) {
      const double y = (edge(zqengine::sRows, row) + edge(zqengine::sRows, row + 1)) / 2;
      const QPoint at =
          origin + QPoint(static_cast<int>(edge(zqengine::sCols, col)), static_cast<int>(y));
      if (!DarkNear(image, at, true))
        missing += " column line " + std::to_string(col) + " in row " + std::to_string(row) + ";";
    }
  }
  for (int32_t row = 0; row <= sheet.RowCount(); ++row) {
    for (int32_t col = 0; col < sheet.ColCount(); ++col) {
      const double x = (edge(zqengine::sCols, col) + edge(zqengine::sCols, col + 1)) / 2;
      const QPoint at =
          origin + QPoint(static_cast<int>(x), static_cast<int>(edge(zqengine::sRows, row)));
      if (!DarkNear(image, at, false))
        missing += " row line " + std::to_string(row) + " in column " + std::to_string(col) + ";";
    }
  }
  return missing;
}

// Side by side for a person: the preview at the fitting scale, at 200 % and
// (when pdftoppm is installed) the PDF page of the same sheet.
void SaveComparison(const QImage& fit, const QImage& zoomed, TZQSheet& sheet) {
  QImage pdf_page;
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  QTemporaryDir dir;
  if (!pdftoppm.isEmpty() && dir.isValid()) {
    const QString pdf = dir.filePath(QStringLiteral("bordered.pdf"));
    zqrender::PrintToPdf(sheet, pdf);
    QProcess::execute(pdftoppm,
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("96"),
                       QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("page"))});
    pdf_page.load(dir.filePath(QStringLiteral("page.png")));
  }
  QImage all(fit.width() + zoomed.width() + pdf_page.width() + 20,
             std::max({fit.height(), zoomed.height(), pdf_page.height()}), QImage::Format_RGB32);
  all.fill(Qt::darkGray);
  QPainter p(&all);
  p.drawImage(0, 0, fit);
  p.drawImage(fit.width() + 10, 0, zoomed);
  if (!pdf_page.isNull()) p.drawImage(fit.width() + zoomed.width() + 20, 0, pdf_page);
  p.end();
  widgettest::SavePng(all, "sheet-preview-lines");
}

TEST_F(PreviewTest, EveryLineOfThePrintedPageShowsAtEveryZoom) {
  TZQPreview& preview = MakePreview(520, 720);
  sheet_ = std::make_unique<TZQSheet>();
  BuildBorderedSheet(*sheet_, 4, 6);
  preview.SetSheet(sheet_.get());
  ASSERT_LT(preview.Scale(), 100) << "fitting an A4 page into the window shrinks it";
  const QImage fit = widgettest::Grab(preview.viewport());
  EXPECT_EQ(MissingLines(fit, preview, *sheet_), "") << "at " << int(preview.Scale()) << " %";
  for (const zqengine::TZQScale scale :
       {zqengine::TZQScale{25}, zqengine::TZQScale{100}, zqengine::TZQScale{150}}) {
    preview.SetScale(scale);
    EXPECT_EQ(MissingLines(widgettest::Grab(preview.viewport()), preview, *sheet_), "")
        << "at " << int(scale) << " %";
  }
  preview.SetScale(200);
  const QImage zoomed = widgettest::Grab(preview.viewport());
  EXPECT_EQ(MissingLines(zoomed, preview, *sheet_), "") << "at 200 %";
  SaveComparison(fit, zoomed, *sheet_);
}

}  // namespace
}  // namespace zqpreview