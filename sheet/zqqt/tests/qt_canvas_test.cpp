#include "zqqt/qt_canvas.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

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

}  // namespace
}  // namespace zqqt
