/*
 * Tests the zqqt edge, frame-control and focus-rectangle painters. Each test paints onto a small
 * RGB32 image and checks single pixels or the bounding box of one colour. Images start filled with
 * a magenta marker, so any pixel still holding it was left unpainted. The last test draws one
 * sheet of every kind, saves it as a PNG and compares it with a golden image.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "widget_testing.h"
#include "zqqt/edges.h"

namespace {

using namespace zqbase;
using namespace zqqt;

const QRgb kMarker = qRgb(255, 0, 255);

// Resolves a TColor, system colours included, to the value QImage::pixel returns, so the expected
// and actual pixels compare directly.
QRgb Rgb(TColor c) { return ToQColor(c).rgb(); }

QImage Blank(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(kMarker);
  return image;
}

// The bounding box of the pixels of one colour.
QRect BoxOf(const QImage& image, QRgb color) {
  // Starts as a null rect and is united with each 1x1 pixel of the colour. It stays null (isEmpty)
  // when the colour does not appear.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) == color) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(Edges, RingsUseTheSystemColoursOuterFirst) {
  struct Case {
    const char* name;
    uint32_t edge, flags;
    QRgb outer_tl, outer_br, inner_tl, inner_br, middle;
  };
  // For a 10x10 rect with two rings, row and column 0 are the outer ring and row and column 1 are
  // the inner ring. The centre (5,5) is painted only with kBorderMiddle and otherwise keeps the
  // marker.
  const Case cases[] = {
      {"raised", kEdgeRaised, kBorderRect, Rgb(cl3DLight), Rgb(cl3DDkShadow), Rgb(clBtnHighlight),
       Rgb(clBtnShadow), kMarker},
      {"sunken middle", kEdgeSunken, kBorderRect | kBorderMiddle, Rgb(clBtnShadow),
       Rgb(clBtnHighlight), Rgb(cl3DDkShadow), Rgb(cl3DLight), Rgb(clBtnFace)},
      {"etched", kEdgeEtched, kBorderRect, Rgb(clBtnShadow), Rgb(clBtnHighlight),
       Rgb(clBtnHighlight), Rgb(clBtnShadow), kMarker},
      {"flat", kEdgeRaised, kBorderRect | kBorderFlat, Rgb(clBtnShadow), Rgb(clBtnShadow),
       Rgb(clBtnFace), Rgb(clBtnFace), kMarker},
      {"mono", kEdgeSunken, kBorderRect | kBorderMono, Rgb(clWindowFrame), Rgb(clWindowFrame),
       Rgb(clWindow), Rgb(clWindow), kMarker},
  };
  for (const auto& c : cases) {
    QImage image = Blank(10, 10);
    QPainter p(&image);
    QRect r(0, 0, 10, 10);
    // kBorderAdjust shrinks r by the rings drawn. Two pixels off each side turns (0,0,10,10) into
    // (2,2,6,6).
    DrawEdge(p, r, c.edge, c.flags | kBorderAdjust);
    p.end();
    EXPECT_EQ(image.pixel(0, 5), c.outer_tl) << c.name;
    EXPECT_EQ(image.pixel(5, 0), c.outer_tl) << c.name;
    EXPECT_EQ(image.pixel(9, 5), c.outer_br) << c.name;
    EXPECT_EQ(image.pixel(5, 9), c.outer_br) << c.name;
    EXPECT_EQ(image.pixel(1, 5), c.inner_tl) << c.name;
    EXPECT_EQ(image.pixel(8, 5), c.inner_br) << c.name;
    EXPECT_EQ(image.pixel(5, 5), c.middle) << c.name;
    EXPECT_EQ(r, QRect(2, 2, 6, 6)) << c.name;
  }
}

TEST(Edges, OnlyTheChosenSidesAreDrawnAndAdjusted) {
  QImage image = Blank(10, 10);
  QPainter p(&image);
  QRect r(0, 0, 10, 10);
  // One ring on only the left and bottom sides. The left gets the shadow colour and the bottom the
  // highlight, while the top and right stay marker. r loses one column on the left and one row at
  // the bottom, giving (1,0,9,9).
  DrawEdge(p, r, kEdgeSunkenOuter, kBorderLeft | kBorderBottom | kBorderAdjust);
  p.end();
  EXPECT_EQ(image.pixel(0, 4), Rgb(clBtnShadow));
  EXPECT_EQ(image.pixel(4, 9), Rgb(clBtnHighlight));
  EXPECT_EQ(image.pixel(4, 0), kMarker);
  EXPECT_EQ(image.pixel(9, 4), kMarker);
  EXPECT_EQ(r, QRect(1, 0, 9, 9));
}

TEST(FrameControls, PushedMovesTheGlyphAndInactiveGreysIt) {
  auto draw = [](uint32_t state) {
    QImage image = Blank(16, 16);
    QPainter p(&image);
    DrawFrameControl(p, QRect(0, 0, 16, 16), kFrameScroll, state);
    return image;
  };
  const QRgb text = Rgb(clBtnText);
  const QRect normal = BoxOf(draw(kScrollDown), text);
  ASSERT_FALSE(normal.isEmpty());
  // Pushing moves the whole glyph one pixel right and one pixel down.
  EXPECT_EQ(BoxOf(draw(kScrollDown | kFramePushed), text), normal.translated(1, 1));
  // Down points down: the widest row is on top.
  const QImage down = draw(kScrollDown);
  EXPECT_EQ(down.pixel(normal.left(), normal.top()), text);
  EXPECT_NE(down.pixel(normal.left(), normal.bottom()), text);
  const QImage up = draw(kScrollUp);
  const QRect up_box = BoxOf(up, text);
  EXPECT_EQ(up.pixel(up_box.left(), up_box.bottom()), text);
  // An inactive glyph has no pixel in the button-text colour.
  EXPECT_TRUE(BoxOf(draw(kScrollDown | kFrameInactive), text).isEmpty());
  // Flat and not pushed: no bevel, the face reaches the corner.
  EXPECT_EQ(draw(kScrollComboBox | kFrameFlat).pixel(0, 0), Rgb(clBtnFace));
  // Without flat, the corner pixel is the 3D light bevel. Pushed and flat, it becomes the shadow
  // colour.
  EXPECT_EQ(draw(kScrollComboBox).pixel(0, 0), Rgb(cl3DLight));
  EXPECT_EQ(draw(kScrollComboBox | kFramePushed | kFrameFlat).pixel(0, 0), Rgb(clBtnShadow));
}

TEST(FocusRect, DotsInvertEveryOtherPixelAndASecondCallRestores) {
  // A white fill makes each inverted pixel pure black.
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    DrawFocusRect(p, QRect(0, 0, 6, 4));
  }
  // The dots alternate from the corner: on the top row, even x turns black and odd x stays white.
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(1, 0), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));  // inside untouched
  {
    QPainter p(&image);
    DrawFocusRect(p, QRect(0, 0, 6, 4));
  }
  // Drawing the same rect again inverts the same pixels back, so no black pixel is left and the
  // box is null.
  EXPECT_EQ(BoxOf(image, qRgb(0, 0, 0)), QRect());
}

TEST(FocusRect, RegionInversionTouchesEveryPixelOnce) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  // Two overlapping squares XOR-ed: the overlap is outside the region.
  const QRegion region = QRegion(0, 0, 4, 4).xored(QRegion(2, 2, 4, 4));
  {
    QPainter p(&image);
    InvertRegion(p, region);
  }
  // Pixels inside only one square turn black: (0,0) lies in the first and (5,5) in the second.
  // (3,3) lies in both squares, so it is outside the xored region, and (7,7) lies in neither. A
  // pixel inverted twice would show white.
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 0));
  EXPECT_EQ(image.pixel(3, 3), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(7, 7), qRgb(255, 255, 255));
}

TEST(Edges, SheetOfEdgesAndFrameControls) {
  // One picture of every edge kind and frame control, for a person to check.
  QImage image(360, 120, QImage::Format_RGB32);
  image.fill(ToQColor(clBtnFace));
  QPainter p(&image);
  // Each edge kind is drawn twice in a 50-pixel-wide cell stepping 58 pixels: at y 4 with the
  // middle filled and at y 40 flat.
  const uint32_t edges[] = {kEdgeRaised, kEdgeSunken,      kEdgeEtched,
                            kEdgeBump,   kEdgeRaisedInner, kEdgeSunkenOuter};
  int x = 4;
  for (uint32_t e : edges) {
    DrawEdge(p, QRect(x, 4, 50, 30), e, kBorderRect | kBorderMiddle);
    DrawEdge(p, QRect(x, 40, 50, 30), e, kBorderRect | kBorderFlat);
    x += 58;
  }
  // The scroll glyph states go in 17x17 cells stepping 22 pixels. The caption button and focus
  // rect follow after the last one.
  const uint32_t states[] = {kScrollUp,
                             kScrollDown,
                             kScrollLeft,
                             kScrollRight,
                             kScrollComboBox,
                             kScrollComboBox | kFramePushed,
                             kScrollComboBox | kFrameFlat,
                             kScrollComboBox | kFrameInactive};
  x = 4;
  for (uint32_t s : states) {
    DrawFrameControl(p, QRect(x, 80, 17, 17), kFrameScroll, s);
    x += 22;
  }
  DrawFrameControl(p, QRect(x, 80, 17, 17), kFrameCaption, kCaptionMin);
  DrawFocusRect(p, QRect(x + 24, 80, 40, 17));
  p.end();
  widgettest::SavePng(image, "uikit-edges");
  // The top-left of the first raised edge is its outer light colour, as in the ring test. The PNG
  // saved above is only for a person to look at.
  EXPECT_EQ(image.pixel(4, 4), Rgb(cl3DLight));
  EXPECT_TRUE(widgettest::MatchesGolden(image, UIKIT_GOLDEN_DIR, "uikit-edges"));
}

}  // namespace
