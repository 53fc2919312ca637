/*
 * Tests colour, font, integer-scaling and rectangle helpers. System colours resolve through a
 * table that can be changed and reset, fonts convert between pixel height and points, MulDiv
 * scales with rounding and flags results out of range, and rectangles intersect, unite, test
 * containment and inflate.
 */
#include "zqbase/graphics.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zqbase {
namespace {

TEST(Color, SystemColorsGoThroughTheSystemTable) {
  // Resets first so a change left by an earlier test cannot alter the expected values.
  ResetSystemColors();
  struct Case {
    TColor color;
    TColor rgb;
  };
  // TColor keeps red in the low byte (clRed is 0x0000FF); an out-of-table SystemColor gives black,
  // clNone white, clDefault black, and plain RGB values pass unchanged.
  const Case cases[] = {
      // clang-format off
      {clRed, 0x0000FF},       {clWindow, 0xFFFFFF},        {clWindowText, 0x000000},
      {clBtnFace, 0xC8D0D4},   {clAppWorkSpace, 0x808080},  {cl3DDkShadow, 0x404040},
      {clHighlight, 0x6A240A}, {SystemColor(200), clBlack}, {clNone, clWhite},
      {clDefault, clBlack},    {0x0012345, 0x0012345},
      // clang-format on
  };
  for (const Case& c : cases) EXPECT_EQ(ColorToRGB(c.color), c.rgb) << std::hex << c.color;
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);

  // Slot 15 is the entry clBtnFace reads, as the check after it shows.
  SetSystemColor(15, RGB(10, 20, 30));
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(10, 20, 30));
  ResetSystemColors();
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4);
}

TEST(Font, DefaultsAndPointSize) {
  FontDesc font;
  EXPECT_EQ(font.name, "Arial");
  EXPECT_EQ(font.height, -11);
  EXPECT_EQ(font.charset, 1);
  EXPECT_EQ(font.color, clWindowText);
  EXPECT_EQ(font.SizeInPoints(), 8);
  // 10 pt at 96 pixels per inch is 10 x 96 / 72 = 13.3, stored as height -13; at 600 it is 83.3,
  // giving -83.
  font.SetSizeInPoints(10);
  EXPECT_EQ(font.height, -13);
  font.pixels_per_inch = 600;
  font.SetSizeInPoints(10);
  EXPECT_EQ(font.height, -83);
}

TEST(Geometry, MulDivAndRectangles) {
  // 96 x 4676 / 600 = 748.16 gives 748, while halves round away from zero (1.5 to 2, -1.5 to -2),
  // and a zero divisor gives -1.
  EXPECT_EQ(MulDiv(96, 4676, 600), 748);
  EXPECT_EQ(MulDiv(-11, 72, 96), -8);
  EXPECT_EQ(MulDiv(3, 1, 2), 2);
  EXPECT_EQ(MulDiv(-3, 1, 2), -2);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  // Results beyond 32 bits are -1; the 64-bit product itself never overflows.
  EXPECT_EQ(MulDiv(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX);
  EXPECT_EQ(MulDiv(INT32_MIN, INT32_MIN, INT32_MIN), INT32_MIN);
  EXPECT_EQ(MulDiv(INT32_MAX, 2, 1), -1);
  EXPECT_EQ(MulDiv(INT32_MIN, 1, -1), -1);
  EXPECT_EQ(MulDiv(INT32_MIN, INT32_MIN, 1), -1);
  EXPECT_EQ(MulDiv(INT32_MAX, INT32_MAX, 2), -1);
  Rect a{0, 0, 10, 10};
  Rect b{5, 5, 20, 20};
  EXPECT_EQ(IntersectRect(a, b), (Rect{5, 5, 10, 10}));
  // Rectangles that only touch at an edge give an empty Rect, since the right edge is excluded, as
  // Contains({10, 9}) also shows.
  EXPECT_EQ(IntersectRect(a, Rect{10, 0, 20, 10}), Rect{});
  EXPECT_EQ(UnionRect(a, b), (Rect{0, 0, 20, 20}));
  EXPECT_EQ(UnionRect(Rect{}, b), b);
  EXPECT_TRUE(a.Contains({9, 9}));
  EXPECT_FALSE(a.Contains({10, 9}));
  EXPECT_EQ(a.Inflated(-3, -3), (Rect{3, 3, 7, 7}));
}

}  // namespace
}  // namespace zqbase
