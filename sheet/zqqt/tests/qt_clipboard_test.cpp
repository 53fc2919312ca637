// Copy and paste of sheet ranges through the system clipboard (offscreen).
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "zqengine/clipboard.h"
#include "zqengine/sheet.h"
#include "zqqt/qt_ports.h"

using zqbase::Rect;
using zqengine::CanPaste;
using zqengine::CopyToClipboard;
using zqengine::GetManager;
using zqengine::kSheetClipboardFormat;
using zqengine::PasteBit;
using zqengine::PasteFromClipboard;
using zqengine::piGraphics;
using zqengine::RegisterCellClasses;
using zqengine::ResetManagerForTesting;
using zqengine::sClient;
using zqengine::TZQPicture;
using zqengine::TZQSectionRange;
using zqengine::TZQSheet;

namespace zqqt {
namespace {

// Each test starts from a fresh manager with the cell classes registered. A QtClipboard is
// installed as the only clipboard port, and SetPorts hands back the ports it replaced so TearDown
// can put them back.
class QtClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    previous_ = zqbase::SetPorts({nullptr, &clipboard_, nullptr, nullptr});
    // Emptying the system clipboard means nothing left there by an earlier test or program can be
    // pasted.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    // The saved ports come back and the manager is reset again, so the next test sees the same
    // starting state.
    zqbase::SetPorts(previous_);
    ResetManagerForTesting();
  }
  zqqt::QtClipboard clipboard_;
  zqbase::Ports previous_;
};

TEST_F(QtClipboardTest, ARangeTravelsThroughTheSystemClipboard) {
  TZQSheet source;
  source.SetText(0, 0, "行高");
  source.SetText(1, 0, "b");
  // Ranges are left, top, right, bottom with the right and bottom exclusive: this merge joins
  // columns 0 and 1 of row 1.
  source.Section(sClient).Merge({0, 1, 2, 2});
  source.SetText(0, 1, "wide");
  TZQSectionRange copied(source.Section(sClient), {0, 0, 2, 2});
  CopyToClipboard(copied);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The private sheet format and a plain-text form are both offered.
  EXPECT_TRUE(data->hasFormat(QString::fromUtf8(kSheetClipboardFormat.data())));
  // Columns are separated by a tab and every row ends in a newline. The cell covered by the merge
  // comes out empty, giving "wide\t".
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "行高\tb\nwide\t\n");

  TZQSheet dest;
  TZQSectionRange target(dest.Section(sClient), {2, 2, 3, 3});
  EXPECT_TRUE(CanPaste(target, 0));
  PasteFromClipboard(target, 0);
  // Pasted cells and the merge move by the target's top-left (2, 2), so the union {0, 1, 2, 2}
  // becomes {2, 3, 4, 4}.
  EXPECT_EQ(dest.FindCell(2, 2)->AsString(), "行高");
  EXPECT_EQ(dest.FindCell(3, 2)->AsString(), "b");
  ASSERT_EQ(dest.Section(sClient).Unions().size(), 1u);
  EXPECT_EQ(dest.Section(sClient).Unions()[0]->rect, (Rect{2, 3, 4, 4}));
}

TEST_F(QtClipboardTest, AnotherProgramsImagePastesAsABitmapPicture) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(Qt::red);
  QGuiApplication::clipboard()->setImage(image);
  TZQSheet dest;
  TZQSectionRange target(dest.Section(sClient), {1, 1, 2, 2});
  // With no paste bits the image is accepted. With the piGraphics bit set, CanPaste reports false
  // for it.
  EXPECT_TRUE(CanPaste(target, 0));
  EXPECT_FALSE(CanPaste(target, PasteBit(piGraphics)));
  PasteFromClipboard(target, 0);
  TZQPicture* picture = dest.GetPicture(1, 1);
  ASSERT_NE(picture, nullptr);
  // The picture takes the image's class name and its 3 x 2 size.
  EXPECT_EQ(picture->GraphicClass(), "TBitmap");
  EXPECT_EQ(picture->Width(), 3);
  EXPECT_EQ(picture->Height(), 2);
}

}  // namespace
}  // namespace zqqt
