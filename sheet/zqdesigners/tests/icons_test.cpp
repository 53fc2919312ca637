// The icon factory: every image a command refers to exists, no two look
// alike, the colour images leave room for the colour bar, and a contact
// sheet of all of them goes to <build>/test-output/designer-icons.png.
#include "zqdesigners/icons.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QPainter>
#include <map>
#include <set>

#include "widget_testing.h"

namespace {

using namespace zqdesigners;

// The indexes the designer's actions and menu items refer to.
const std::set<int> kReferenced = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  13, 14, 15, 16, 17, 18,
                                   19, 20, 21, 22, 23, 24, 25, 29, 37, 38, 39, 40, 41, 42, 46, 47,
                                   48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63,
                                   64, 65, 66, 67, 70, 72, 76, 77, 78, 81, 82, 83, 84};

// Answers true at the first pixel with any alpha at all. A fully transparent image gives false,
// and so does one with no pixels. This catches an image that was made but never drawn on.
bool HasInk(const QImage& image) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) != 0) return true;
  return false;
}

// Converts the pixmap to ARGB32 first, so pixmaps that hold the same pixels in different internal
// formats give the same bytes. Equal SHA-1 digests then mean identical pixels.
QByteArray Digest(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  return QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()),
                                  QCryptographicHash::Sha1);
}

// Collects the images the actions and menus refer to, and checks each index at 16 and 32 pixels
// along with its icon.
TEST(IconFactory, ExactlyTheReferencedToolImagesAreDrawn) {
  const auto& used = UsedToolImages();
  EXPECT_EQ(std::set<int>(used.begin(), used.end()), kReferenced);
  // 61 is the number of entries in kReferenced. Checking the list's own size also catches
  // duplicate entries, which the set built on the line above would hide.
  EXPECT_EQ(used.size(), 61u);
  // Runs from -1 to kToolImageCount inclusive, so the index just outside each end is checked to
  // give a null pixmap, like the unreferenced ones inside the range.
  for (int i = -1; i <= kToolImageCount; ++i) {
    SCOPED_TRACE(i);
    const bool referenced = kReferenced.count(i) != 0;
    for (int size : {16, 32}) {
      const QPixmap pixmap = ToolImage(i, size);
      // The assert ends the test at the first mismatch, so the size and ink checks below never run
      // on a null pixmap.
      ASSERT_EQ(pixmap.isNull(), !referenced);
      if (!referenced) continue;
      EXPECT_EQ(pixmap.size(), QSize(size, size));
      EXPECT_TRUE(HasInk(pixmap.toImage()));
    }
    EXPECT_EQ(ToolIcon(i).isNull(), !referenced);
  }
  // A zero or negative size gives a null pixmap even for index 0, which is referenced.
  EXPECT_TRUE(ToolImage(0, 0).isNull());
  EXPECT_TRUE(ToolImage(0, -16).isNull());
}

TEST(IconFactory, LoadsTheImageListByIndex) {
  uikitcmds::TImageList list;
  LoadToolImages(list);
  // The list has a slot for every index, and the unreferenced slots hold null icons, so a slot's
  // position always equals the image index.
  ASSERT_EQ(list.Count(), kToolImageCount);
  for (int i = 0; i < kToolImageCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list.Icon(i).isNull(), kReferenced.count(i) == 0);
  }
  // The icon carries both sizes; a disabled form is derived from it.
  const QIcon copy = list.Icon(19);
  EXPECT_FALSE(copy.pixmap(32, 32).isNull());
  // The Normal and Disabled pixmaps at 16 pixels must hash differently, which shows the disabled
  // form is really drawn differently.
  EXPECT_NE(Digest(copy.pixmap(16, QIcon::Normal)), Digest(copy.pixmap(16, QIcon::Disabled)));
}

// Two images that look the same would leave the user guessing.
TEST(IconFactory, NoTwoImagesAreAlike) {
  // Keys each digest to the name of the first image that had it, so a clash can name both images.
  std::map<QByteArray, std::string> seen;
  auto check = [&](const QPixmap& pixmap, const std::string& name) {
    ASSERT_FALSE(pixmap.isNull()) << name;
    EXPECT_TRUE(HasInk(pixmap.toImage())) << name;
    // emplace keeps an existing entry and answers fresh false, with `it` at the earlier image that
    // has the same pixels.
    const auto [it, fresh] = seen.emplace(Digest(pixmap), name);
    EXPECT_TRUE(fresh) << name << " looks like " << it->second;
  };
  for (int i : UsedToolImages()) check(ToolImage(i), "tool " + std::to_string(i));
  for (int i = 0; i < kDesignerGlyphCount; ++i)
    check(DesignerGlyphImage(static_cast<DesignerGlyph>(i)), "glyph " + std::to_string(i));
  for (int i = 0; i < kFormIconCount; ++i)
    check(FormIconImage(static_cast<FormIcon>(i)), "form " + std::to_string(i));
  // The index one past the last glyph or form icon gives a null image, so the counts are the exact
  // bounds.
  EXPECT_TRUE(DesignerGlyphImage(static_cast<DesignerGlyph>(kDesignerGlyphCount)).isNull());
  EXPECT_TRUE(FormIconImage(static_cast<FormIcon>(kFormIconCount)).isNull());
  EXPECT_FALSE(FormIconOf(FormIcon::CellDesigner).isNull());
  EXPECT_FALSE(DesignerGlyphIcon(DesignerGlyph::FrameBevelDown).isNull());
}

// The colour tool button paints the current colour in the bottom four rows.
TEST(IconFactory, ColourImagesLeaveTheBottomRowsFree) {
  for (int index : {13, 14, 29}) {
    for (int size : {16, 32}) {
      const QImage image = ToolImage(index, size).toImage();
      // For size 16, free_from is 16 - 4 = 12, leaving rows 12 to 15. For size 32 it is 24,
      // leaving rows 24 to 31. Every pixel in those rows must be fully transparent.
      const int free_from = size - size / 4;
      for (int y = free_from; y < size; ++y)
        for (int x = 0; x < size; ++x)
          ASSERT_EQ(qAlpha(image.pixel(x, y)), 0) << index << " at " << x << "," << y;
    }
  }
}

TEST(IconFactory, SideGlyphsFollowTheSideOrder) {
  EXPECT_EQ(SideGlyph(zqengine::sLeft), DesignerGlyph::SideLeft);
  EXPECT_EQ(SideGlyph(zqengine::sBias2), DesignerGlyph::SideBias2);
  EXPECT_EQ(SideGlyph(zqengine::sVInside), DesignerGlyph::SideVInside);
}

// Every image at 32 and 16 pixels with its index, for a person to look at.
TEST(IconFactory, WritesAContactSheet) {
  const int cell = 56;
  const int per_row = 12;
  // Rounds up to whole rows: 85 images at 12 per row would take (85 + 11) / 12 = 8 rows.
  const int tool_rows = (kToolImageCount + per_row - 1) / per_row;
  const int extra = kDesignerGlyphCount + kFormIconCount;
  // The tool rows, then the rows for glyphs and form icons together, plus one blank row that
  // carries the caption.
  const int rows = tool_rows + (extra + per_row - 1) / per_row + 1;
  QImage sheet(per_row * cell, rows * cell, QImage::Format_RGB32);
  sheet.fill(QColor(212, 208, 200));
  QPainter p(&sheet);
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  auto place = [&](int slot, const QPixmap& big, const QPixmap& small, const QString& label) {
    // Turns a slot number into a cell's corner. Slot 13 lands in column 1 of row 1, at pixel (56,
    // 56).
    const QPoint at((slot % per_row) * cell, (slot / per_row) * cell);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(QRect(at, QSize(cell - 1, cell - 1)));
    p.setPen(Qt::black);
    p.drawText(at + QPoint(3, 11), label);
    // The 32-pixel image sits at x 3 and the 16-pixel one at x 38, both under the label. A null
    // image leaves its place empty, so an unreferenced tool index shows only its number.
    if (!big.isNull()) p.drawPixmap(at + QPoint(3, 16), big);
    if (!small.isNull()) p.drawPixmap(at + QPoint(38, 16), small);
  };
  for (int i = 0; i < kToolImageCount; ++i)
    place(i, ToolImage(i, 32), ToolImage(i, 16), QString::number(i));
  // Glyphs start one full row after the tool rows. The caption is drawn into that spare row, 30
  // pixels below its top.
  int slot = tool_rows * per_row + per_row;  // a blank row between the groups
  p.drawText(QPoint(3, tool_rows * cell + 30),
             "designer glyphs (sides, presets, lines, frames), form icons:");
  for (int i = 0; i < kDesignerGlyphCount; ++i, ++slot)
    place(slot, DesignerGlyphImage(static_cast<DesignerGlyph>(i), 32),
          DesignerGlyphImage(static_cast<DesignerGlyph>(i)), "g" + QString::number(i));
  for (int i = 0; i < kFormIconCount; ++i, ++slot)
    place(slot, FormIconImage(static_cast<FormIcon>(i), 32),
          FormIconImage(static_cast<FormIcon>(i)), "form" + QString::number(i));
  p.end();
  const std::string path = widgettest::SavePng(sheet, "designer-icons");
  // Loading the written file back shows it exists and reads as an image.
  EXPECT_FALSE(QImage(QString::fromStdString(path)).isNull());
}

}  // namespace
