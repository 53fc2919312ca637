#include "zqqt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <string>
#include <vector>

namespace zqqt {
namespace {

using zqbase::Brush;
using zqbase::BrushStyle;

// Clips and shifts saved and restored, nested, with an exclusion and a
// shift in between: what is painted afterwards lands where the clip of the
// restored state allows, and the painter gets its own pen back at the end.
TEST(QtCanvas, RestoredStatesClipAndShiftAsTheyWereSaved) {
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::green));
  {
    QtCanvas canvas(painter);
    canvas.Save();
    canvas.IntersectClip({10, 10, 30, 30});
    canvas.Save();
    canvas.IntersectClip({20, 0, 40, 40});
    canvas.OffsetOrigin(5, 5);
    canvas.ExcludeClip({0, 0, 40, 40});
    canvas.pen = zqbase::Pen{zqbase::clBlue, 1, zqbase::PenStyle::kDot};
    canvas.MoveTo({0, 0});
    canvas.LineTo({30, 20});
    canvas.Restore();
    canvas.brush = Brush{zqbase::clBlack, BrushStyle::kSolid, {}};
    canvas.FillRect({0, 0, 40, 40});
    canvas.Save();
    canvas.IntersectClip({0, 0, 15, 15});
    canvas.Restore();
    canvas.brush = Brush{zqbase::clRed, BrushStyle::kSolid, {}};
    canvas.FillRect({12, 12, 40, 40});
    canvas.Restore();
    canvas.brush = Brush{zqbase::clRed, BrushStyle::kSolid, {}};
    canvas.FillRect({0, 0, 5, 5});
  }
  EXPECT_EQ(painter.pen(), QPen(Qt::green));
  painter.end();
  struct Probe {
    int x, y;
    QRgb expected;
  };
  const Probe probes[] = {
      // clang-format off
      {2, 2, qRgb(255, 0, 0)},     {7, 7, qRgb(255, 255, 255)},  {10, 10, qRgb(0, 0, 0)},
      {11, 29, qRgb(0, 0, 0)},     {12, 12, qRgb(255, 0, 0)},    {29, 29, qRgb(255, 0, 0)},
      {30, 30, qRgb(255, 255, 255)}, {35, 15, qRgb(255, 255, 255)}, {25, 5, qRgb(255, 255, 255)},
      // clang-format on
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(image.pixel(p.x, p.y), p.expected) << p.x << "," << p.y;
  }
}

// A sheet-like scene: cells clipped to themselves with texts that fit,
// touch or cross their cell's edges, areas kept out, fills and lines
// crossing them. On a raster image the canvas gives the painter a clip only
// where something drawn reaches past it; a canvas that is told the device
// is no raster one gives it every clip. Both must paint the same pixels.
QImage PaintScene(bool raster, Qt::LayoutDirection direction) {
  QImage image(420, 240, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setLayoutDirection(direction);
  QtCanvas canvas(painter, 0, raster);
  canvas.OffsetOrigin(3, 2);
  // Two areas kept out, as painted merged areas are.
  canvas.ExcludeClip({100, 40, 170, 70});
  canvas.ExcludeClip({250, 150, 300, 200});
  canvas.brush = Brush{zqbase::clYellow, BrushStyle::kSolid, {}};
  canvas.FillRect({90, 30, 310, 60});
  canvas.brush = Brush{zqbase::clGreen, BrushStyle::kPattern, {1, 2}};
  canvas.FillRect({240, 120, 330, 210});
  canvas.pen = zqbase::Pen{zqbase::clBlue, 1, zqbase::PenStyle::kSolid};
  canvas.PolyPolyline({{{0, 55}, {410, 55}}, {{130, 0}, {130, 230}}});
  struct Case {
    const char* font;
    int32_t height;
    int32_t style;
    const char* text;
    uint32_t flags;
  };
  const uint32_t center = zqbase::kTextVCenter | zqbase::kTextNoClip;
  const Case cases[] = {
      // clang-format off
      {"DejaVu Sans", -12, 0, "500500", center},
      {"DejaVu Sans", -12, 0, "Wide text overflows", center},
      {"DejaVu Sans", -12, 0, "gjpqy|", zqbase::kTextBottom | zqbase::kTextNoClip},
      {"DejaVu Sans", -12, 0, "AVAV fi", zqbase::kTextRight | zqbase::kTextNoClip},
      {"Liberation Serif", -15, zqbase::fsItalic, "fff", center},
      {"Liberation Serif", -15, zqbase::fsBold | zqbase::fsItalic, "Jiffy", center},
      {"DejaVu Sans", -11, zqbase::fsUnderline, "under", center},
      {"DejaVu Sans", -11, zqbase::fsStrikeOut, "struck", zqbase::kTextCenter},
      {"DejaVu Serif", -20, 0, "\xC3\x80\xC3\x89\xC3\x8E", center},
      {"WenQuanYi Micro Hei", -14, 0, "\xE4\xB8\xAD\xE6\x96\x87 12", center},
      {"DejaVu Sans", -30, zqbase::fsBold, "Big", zqbase::kTextNoClip},
      {"DejaVu Sans", -12, 0, "clip me please", 0},
      {"DejaVu Sans", -12, 0, "two\nlines", zqbase::kTextNoClip},
      {"Nimbus Sans", -13, 0, "7,123.45", zqbase::kTextRight | center},
      // clang-format on
  };
  // Cells 60 x 15 and 45 x 22, the text a pixel off every edge in turn.
  int32_t top = 0;
  for (int32_t row = 0; top < 230; ++row) {
    const int32_t height = row % 2 == 0 ? 15 : 22;
    int32_t left = -(row % 3);
    for (int32_t col = 0; left < 410; ++col) {
      const int32_t width = col % 2 == 0 ? 60 : 45;
      const Case& c = cases[static_cast<size_t>(row * 7 + col) % std::size(cases)];
      const zqbase::Rect cell{left, top, left + width, top + height};
      canvas.Save();
      canvas.IntersectClip({cell.left, cell.top, cell.right - 1, cell.bottom - 1});
      canvas.font.name = c.font;
      canvas.font.height = c.height;
      canvas.font.style = c.style;
      canvas.font.color = col % 3 == 0 ? zqbase::clRed : zqbase::clBlack;
      canvas.transparent_text = (row + col) % 5 != 0;
      canvas.brush = Brush{zqbase::clAqua, BrushStyle::kSolid, {}};
      zqbase::Rect inner{cell.left + (col % 3) - 1, cell.top, cell.right, cell.bottom};
      canvas.DrawText(c.text, inner, c.flags);
      canvas.Restore();
      // A diagonal across every third cell, as the cell frames draw them.
      if ((row + col) % 3 == 0) {
        canvas.pen = zqbase::Pen{zqbase::clMaroon, 1, zqbase::PenStyle::kSolid};
        canvas.MoveTo({cell.left, cell.top});
        canvas.LineTo({cell.right - 1, cell.bottom - 1});
      }
      left += width;
    }
    top += height;
  }
  return image;
}

TEST(QtCanvas, ClipsLeftOffOnARasterImageChangeNoPixel) {
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    const QImage lazy = PaintScene(true, direction);
    const QImage eager = PaintScene(false, direction);
    if (direction == Qt::LeftToRight) {
      QDir().mkpath(QStringLiteral(SHEET_TEST_OUTPUT_DIR));
      lazy.save(QStringLiteral(SHEET_TEST_OUTPUT_DIR "/canvas-clip-scene.png"));
    }
    ASSERT_EQ(lazy.size(), eager.size());
    int differing = 0;
    for (int y = 0; y < lazy.height(); ++y) {
      for (int x = 0; x < lazy.width(); ++x) {
        if (lazy.pixel(x, y) != eager.pixel(x, y)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << (direction == Qt::LeftToRight ? "left to right" : "right to left");
    // The scene draws texts, fills and lines, not a blank page.
    EXPECT_NE(eager.pixel(95, 33), qRgb(255, 255, 255));
  }
}

// A bold Chinese text in a font family without a bold face (the window
// system thickens such glyphs on the screen) prints bold too: recorded at
// printer resolution and shown scaled, as the print preview shows a page,
// it carries clearly more ink than the same text in the regular weight.
TEST(QtCanvas, BoldTextWithoutABoldFaceIsBoldOnPrintedPages) {
  if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
    GTEST_SKIP() << "no font for Chinese text";
  const std::string text = "\xE5\x90\x88\xE8\xAE\xA1 Total";  // "合计 Total"
  auto printed = [&](int32_t style) {
    QPicture page;
    {
      QPainter painter(&page);
      QtCanvas canvas(painter, 600, false);  // a printer's resolution
      canvas.font.style = style;
      canvas.font.SetSizeInPoints(14);
      canvas.transparent_text = true;
      zqbase::Rect box{0, 0, 1600, 200};
      canvas.DrawText(text, box, zqbase::kTextSingleLine);
    }
    QImage shown(300, 40, QImage::Format_RGB32);
    shown.fill(Qt::white);
    QPainter painter(&shown);
    painter.scale(0.16, 0.16);  // 600 dpi shown at 96
    painter.drawPicture(0, 0, page);
    painter.end();
    return shown;
  };
  auto ink = [](const QImage& image, int from, int to) {
    int64_t sum = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = from; x < to; ++x) sum += 255 - qGray(image.pixel(x, y));
    }
    return sum;
  };
  const QImage regular = printed(0);
  const QImage bold = printed(zqbase::fsBold);
  QDir().mkpath(QStringLiteral(SHEET_TEST_OUTPUT_DIR));
  QImage both(300, 80, QImage::Format_RGB32);
  QPainter painter(&both);
  painter.drawImage(0, 0, regular);
  painter.drawImage(0, 40, bold);
  painter.end();
  both.save(QStringLiteral(SHEET_TEST_OUTPUT_DIR "/canvas-printed-bold.png"));
  // The two Chinese characters come first, about 37 pixels wide at 14 points;
  // the Latin letters have a bold face of their own.
  EXPECT_GT(ink(bold, 0, 36), ink(regular, 0, 36) * 5 / 4);
  EXPECT_GT(ink(bold, 40, 300), ink(regular, 40, 300) * 5 / 4);
}

}  // namespace
}  // namespace zqqt
