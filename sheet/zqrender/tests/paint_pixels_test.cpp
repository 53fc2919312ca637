// What only pixels show of the sector painter on the Qt canvas at 96 dpi:
// fills over grid lines, a hidden column's single line, 3-pixel borders, a
// thick diagonal kept in its cell, the hatch of hidden cells in edit mode,
// the comment triangle; the sample sheet's screenshot; and a printed PDF.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <set>

#include "zqbase/exceptions.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqqt/edges.h"
#include "zqqt/qt_printer.h"
#include "zqrender/render.h"
#include "zqrender/sample.h"

using zqbase::TColor;
using zqengine::CellStyleBit;
using zqengine::csHidden;
using zqengine::GetManager;
using zqengine::MakeLine;
using zqengine::RegisterCellClasses;
using zqengine::ResetManagerForTesting;
using zqengine::sBias1;
using zqengine::sClient;
using zqengine::sCols;
using zqengine::sLeft;
using zqengine::sRows;
using zqengine::TZQSection;
using zqengine::TZQSectionRange;
using zqengine::TZQSheet;

namespace zqrender {
namespace {

using zqbase::clBlack;
using zqbase::clBlue;
using zqbase::clBtnFace;
using zqbase::clRed;
using zqbase::clWindow;

QString OutputPath(const QString& name) {
  QDir().mkpath(QStringLiteral(SHEET_TEST_OUTPUT_DIR));
  return QStringLiteral(SHEET_TEST_OUTPUT_DIR "/") + name;
}

QRgb Rgb(TColor color) { return zqqt::ToQColor(color).rgb() | 0xFF000000u; }

class PaintPixelsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    sheet_ = std::make_unique<TZQSheet>();
    sheet_->SetColCount(5);
    sheet_->SetRowCount(4);
    sheet_->SetLineSize(-1, sCols, kTitleW);
    sheet_->SetLineSize(-1, sRows, kTitleH);
  }
  void TearDown() override {
    sheet_.reset();
    ResetManagerForTesting();
  }
  // The image pixel of body pixel (x, y).
  QRgb At(const QImage& image, int x, int y) const {
    return image.pixel(kTitleW + x, kTitleH + y) | 0xFF000000u;
  }
  TZQSection& Body() { return sheet_->Section(sClient); }

  static constexpr int kTitleW = 40;
  static constexpr int kTitleH = 20;
  std::unique_ptr<TZQSheet> sheet_;
};

TEST_F(PaintPixelsTest, FillsLinesBordersAndDiagonals) {
  const QRgb grid = Rgb(clBtnFace);
  const QRgb white = Rgb(clWindow);
  TZQSectionRange(Body(), {1, 1, 2, 2}).SetColor(clRed);
  sheet_->SetLineVisible(3, sCols, false);
  TZQSectionRange(Body(), {2, 2, 3, 3}).SetLine(sLeft, MakeLine(clBlue, 3));
  TZQSectionRange(Body(), {0, 3, 1, 4}).SetLine(sBias1, MakeLine(clBlack, 3));
  const QImage image = zqrender::RenderSheet(*sheet_);
  image.save(OutputPath(QStringLiteral("paint-probes.png")));

  // Column 1 spans x 60..119, row 1 y 15..29, their last pixels carrying
  // the grid lines right and below: the red fill also takes the lines left
  // of it (x 59) and above it (y 14).
  EXPECT_EQ(At(image, 59, 20), Rgb(clRed));
  EXPECT_EQ(At(image, 80, 14), Rgb(clRed));
  EXPECT_EQ(At(image, 119, 20), Rgb(clRed));
  EXPECT_EQ(At(image, 80, 29), Rgb(clRed));
  EXPECT_EQ(At(image, 58, 20), white);
  EXPECT_EQ(At(image, 80, 13), white);
  EXPECT_EQ(At(image, 80, 44), grid);
  EXPECT_EQ(At(image, 30, 20), white);
  // Hidden column 3: one line where columns 2 and 4 meet (x 179), none after.
  EXPECT_EQ(At(image, 179, 5), grid);
  EXPECT_EQ(At(image, 178, 5), white);
  EXPECT_EQ(At(image, 180, 5), white);
  // A 3-pixel border on the line at x 119, over row 2 (y 30..44).
  for (int x : {118, 119, 120}) EXPECT_EQ(At(image, x, 37), Rgb(clBlue)) << x;
  EXPECT_NE(At(image, 117, 37), Rgb(clBlue));
  EXPECT_NE(At(image, 121, 37), Rgb(clBlue));
  // A thick diagonal in cell (0, 3) (x 0..59, y 45..59) stays inside it.
  EXPECT_EQ(At(image, 30, 52), Rgb(clBlack));
  EXPECT_NE(At(image, 0, 44), Rgb(clBlack));
  EXPECT_NE(At(image, 60, 58), Rgb(clBlack));
  EXPECT_EQ(At(image, 1, 45), Rgb(clBlack));
}

TEST_F(PaintPixelsTest, HiddenCellsHatchInEditModeAndCommentsGetTheirCorner) {
  sheet_->SetText(0, 0, "WWWW");
  TZQSectionRange(Body(), {0, 0, 1, 1}).SetStyles(CellStyleBit(csHidden));
  sheet_->SetText(2, 1, "x");
  Body().GetCell({2, 1})->SetHint("note");
  const QImage plain = zqrender::RenderSheet(*sheet_);
  const QImage design = zqrender::RenderSheet(*sheet_, true);
  design.save(OutputPath(QStringLiteral("paint-design-mode.png")));
  // Outside edit mode the hidden cell is empty; in edit mode it is hatched
  // (about half its pixels inverted, where the text does not cover them).
  int plain_dark = 0, changed = 0, total = 0;
  for (int y = 1; y < 13; ++y) {
    for (int x = 4; x < 58; ++x) {
      ++total;
      if (At(plain, x, y) != Rgb(clWindow)) ++plain_dark;
      if (At(design, x, y) != At(plain, x, y)) ++changed;
    }
  }
  EXPECT_EQ(plain_dark, 0);
  EXPECT_GT(changed, total / 8);
  EXPECT_LT(changed, total * 7 / 8);
  // The red corner of the cell with a hint (x 120..179, y 15..29).
  EXPECT_EQ(At(plain, 176, 16), Rgb(clRed));
  EXPECT_EQ(At(plain, 170, 25), Rgb(clWindow));
}

TEST_F(PaintPixelsTest, TheSampleSheetScreenshotIsNotBlank) {
  TZQSheet sample;
  zqrender::BuildSampleSheet(sample);
  const QImage image = zqrender::RenderSheet(sample);
  ASSERT_TRUE(image.save(OutputPath(QStringLiteral("sample-sheet.png"))));
  std::set<QRgb> colours;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 40u);  // text, fills, lines and the picture
  // The picture is drawn: its blue shades lie in the merged last column.
  int blue = 0;
  for (int y = image.height() / 3; y < image.height() / 2; ++y) {
    const QRgb p = image.pixel(image.width() - 60, y);
    if (qBlue(p) > 180 && qRed(p) < 180) ++blue;
  }
  EXPECT_GT(blue, 5);
  EXPECT_TRUE(zqrender::RenderSheet(sample, true)
                  .save(OutputPath(QStringLiteral("sample-sheet-design.png"))));
}

// The pages a PDF file holds, read from its page objects.
int PdfPageCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = file.readAll();
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  return static_cast<int>(QString::fromLatin1(bytes).count(page));
}

TEST_F(PaintPixelsTest, ALongSheetPrintsTwoPdfPages) {
  TZQSheet list;
  zqrender::BuildLongSheet(list, 90);  // 90 rows of 15 pixels: more than one page
  ASSERT_EQ(list.PageCount(), 2);
  const QString path = OutputPath(QStringLiteral("long-sheet.pdf"));
  QFile::remove(path);
  EXPECT_EQ(zqrender::PrintToPdf(list, path), 2);
  EXPECT_EQ(PdfPageCount(path), 2);
  // Back to the metrics without a printer afterwards.
  EXPECT_EQ(GetManager().PrinterPixelsPerInchX(), 600);
}

TEST_F(PaintPixelsTest, ThePdfPrinterReportsItsPageAndGuardsItsDocument) {
  const QString path = OutputPath(QStringLiteral("printer-port.pdf"));
  auto printer = zqqt::QtPrinter::ForPdf(path);
  EXPECT_EQ(printer->PrinterCount(), 1);
  // A4 (595 x 842 points) at 600 dpi, no margins.
  EXPECT_EQ(printer->Metrics(), (zqbase::PrinterMetrics{600, 600, 4958, 7017}));
  EXPECT_THROW(printer->PageCanvas(), zqbase::EPrinter);
  printer->BeginDoc("twice");
  EXPECT_TRUE(printer->Printing());
  try {
    printer->BeginDoc("again");
    FAIL() << "a second document began";
  } catch (const zqbase::EPrinter& e) {
    EXPECT_STREQ(e.what(), "Printing in progress");
  }
  printer->PageCanvas().FillRect({0, 0, 100, 100});
  printer->NewPage();
  EXPECT_EQ(printer->PagesPrinted(), 2);
  printer->Abort();  // an aborted PDF leaves no file behind
  EXPECT_FALSE(printer->Printing());
  EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace zqrender
