// Copy, cut and paste through the clipboard port: the formats put there,
// merged areas, values only, hidden and read-only destinations, pictures,
// foreign and damaged clipboard data, and a clipboard that fails.
#include "zqengine/clipboard.h"

#include <gtest/gtest.h>

#include "rich_sheet.h"
#include "zqbase/compstream.h"
#include "zqbase/ports.h"
#include "zqengine/errors.h"

using zqbase::Rect;
using zqbase::Variant;

namespace zqengine {
namespace {

using testing_sheet::Put;
using testing_sheet::TinyBitmap;

// A clipboard that cannot be reached.
class BrokenClipboard : public zqbase::ClipboardPort {
 public:
  // Every call that reads or writes data throws; only Clear succeeds.
  bool HasFormat(std::string_view) const override { throw zqbase::Exception("no clipboard"); }
  std::optional<std::string> GetData(std::string_view) const override {
    throw zqbase::Exception("no clipboard");
  }
  void SetData(const std::vector<std::pair<std::string, std::string>>&) override {
    throw zqbase::Exception("no clipboard");
  }
  void Clear() override {}
};

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    // SetPorts returns the ports it replaces. The in-memory clipboard goes in the second slot, and
    // TearDown puts the previous set back.
    previous_ = zqbase::SetPorts({nullptr, &clipboard_, nullptr, nullptr});
    source_ = std::make_unique<TZQSheet>();
    dest_ = std::make_unique<TZQSheet>();
  }
  void TearDown() override {
    // Both sheets are destroyed before the ports are restored and the manager is reset.
    source_.reset();
    dest_.reset();
    zqbase::SetPorts(previous_);
    ResetManagerForTesting();
  }
  TZQSection& Src() { return source_->Section(sClient); }
  TZQSection& Dst() { return dest_->Section(sClient); }

  zqbase::MemoryClipboard clipboard_;
  zqbase::Ports previous_;
  std::unique_ptr<TZQSheet> source_;
  std::unique_ptr<TZQSheet> dest_;
};

TEST_F(ClipboardTest, CopyAndPasteCarryCellsFormattingAndMergedAreas) {
  source_->SetText(1, 1, "a");
  source_->SetText(2, 1, "b");
  source_->SetValue(1, 2, Variant(int32_t{7}));
  source_->GetCell(2, 2)->SetColor(zqbase::clRed);
  // Rects are left, top, right, bottom with exclusive right and bottom. So {1,3,3,4} merges two
  // columns of one row, and the copied range is 2 x 3.
  Src().Merge({1, 3, 3, 4});  // 2 x 1
  source_->SetText(1, 3, "wide");
  TZQSectionRange copied(Src(), {1, 1, 3, 4});
  // Nothing has been copied yet, so the clipboard holds no format that can be pasted.
  EXPECT_FALSE(CanPaste(copied, 0));
  CopyToClipboard(copied);
  EXPECT_TRUE(CanPaste(copied, 0));
  // Rows are tab-separated and end in a newline, and the merged area's second column comes out
  // empty.
  EXPECT_EQ(clipboard_.GetData(kTextClipboardFormat), "a\tb\n7\t\nwide\t\n");
  zqbase::MemoryStream stream(*clipboard_.GetData(kSheetClipboardFormat));
  EXPECT_EQ(zqbase::PeekComponentClass(stream), "TZQSheet");

  TZQSectionRange target(Dst(), {0, 0, 1, 1});
  PasteFromClipboard(target, 0);
  // The one-cell target grows to the copied size, 2 x 3, from its own corner. The merged area
  // moves with the cells, from {1,3,3,4} to {0,2,2,3}.
  EXPECT_EQ(target.GetRect(), (Rect{0, 0, 2, 3}));
  EXPECT_EQ(dest_->FindCell(0, 0)->AsString(), "a");
  EXPECT_EQ(dest_->FindCell(1, 0)->AsString(), "b");
  EXPECT_EQ(dest_->FindCell(0, 1)->AsInteger(), 7);
  EXPECT_EQ(Dst().GetAttr(4, 1, 1), zqbase::clRed);
  ASSERT_EQ(Dst().Unions().size(), 1u);
  EXPECT_EQ(Dst().Unions()[0]->rect, (Rect{0, 2, 2, 3}));
  EXPECT_EQ(dest_->FindCell(1, 2)->AsString(), "wide");
}

TEST_F(ClipboardTest, CutClearsTheContentsAfterCopying) {
  source_->SetText(0, 0, "moved");
  TZQSectionRange range(Src(), {0, 0, 1, 1});
  CutToClipboard(range);
  EXPECT_EQ(source_->FindCell(0, 0), nullptr);
  TZQSectionRange target(Dst(), {3, 3, 4, 4});
  PasteFromClipboard(target, 0);
  EXPECT_EQ(dest_->FindCell(3, 3)->AsString(), "moved");
}

TEST_F(ClipboardTest, PasteOptionsValuesOnlyHiddenAndReadOnlyDestinations) {
  source_->SetText(0, 0, "x");
  source_->SetText(1, 0, "y");
  source_->GetCell(0, 0)->SetColor(zqbase::clRed);
  TZQSectionRange copied(Src(), {0, 0, 2, 1});
  CopyToClipboard(copied);

  // Values only: the colour stays behind.
  TZQSectionRange values(Dst(), {0, 0, 1, 1});
  // With the piFormatting bit set, only the text arrives; the red colour of (0,0) is not pasted.
  PasteFromClipboard(values, PasteBit(piFormatting));
  EXPECT_EQ(dest_->FindCell(0, 0)->AsString(), "x");
  EXPECT_NE(Dst().GetAttr(4, 0, 0), zqbase::clRed);

  // Over a hidden column: it is passed over.
  dest_->SetLineVisible(1, sCols, false);
  TZQSectionRange hidden(Dst(), {0, 1, 1, 2});
  // With piInvisible, hidden column 1 takes nothing, and the second copied cell lands in column 2.
  PasteFromClipboard(hidden, PasteBit(piInvisible));
  EXPECT_EQ(dest_->FindCell(0, 1)->AsString(), "x");
  EXPECT_EQ(dest_->FindCell(1, 1), nullptr);
  EXPECT_EQ(dest_->FindCell(2, 1)->AsString(), "y");

  // Read-only cells keep their value but take the formatting.
  dest_->SetText(0, 3, "kept");
  // A temporary range marks both destination cells of row 3 read-only.
  TZQSectionRange(Dst(), {0, 3, 2, 4}).SetStyles(CellStyleBit(csReadOnly));
  TZQSectionRange locked(Dst(), {0, 3, 1, 4});
  PasteFromClipboard(locked, 0);
  EXPECT_EQ(dest_->FindCell(0, 3)->AsString(), "kept");
  EXPECT_EQ(Dst().GetAttr(4, 0, 3), zqbase::clRed);
  // piReadOnly writes them anyway.
  PasteFromClipboard(locked, PasteBit(piReadOnly));
  EXPECT_EQ(dest_->FindCell(0, 3)->AsString(), "x");
}

TEST_F(ClipboardTest, APictureIsPastedIntoTheRangeMergedAsAWhole) {
  clipboard_.SetData({{std::string(kBitmapClipboardFormat), TinyBitmap()}});
  TZQSectionRange range(Dst(), {1, 1, 3, 3});
  // A bitmap alone can be pasted with default options but not with piGraphics set, and pasting
  // with it then leaves the range empty.
  EXPECT_TRUE(CanPaste(range, 0));
  EXPECT_FALSE(CanPaste(range, PasteBit(piGraphics)));
  PasteFromClipboard(range, PasteBit(piGraphics));  // no sheet: nothing
  EXPECT_EQ(dest_->FindCell(1, 1), nullptr);
  // Without options, the 2 x 2 range becomes one merged area, and the picture sits in its top-left
  // cell with width 2.
  PasteFromClipboard(range, 0);
  ASSERT_EQ(Dst().Unions().size(), 1u);
  EXPECT_EQ(Dst().Unions()[0]->rect, (Rect{1, 1, 3, 3}));
  TZQPicture* picture = dest_->GetPicture(1, 1);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GraphicClass(), "TBitmap");
  EXPECT_EQ(picture->Width(), 2);
}

TEST_F(ClipboardTest, ForeignAndDamagedDataChangeNothing) {
  dest_->SetText(0, 0, "safe");
  TZQSectionRange target(Dst(), {0, 0, 1, 1});
  TZQStyler styler;
  zqbase::MemoryStream foreign;
  // A valid stream of another component class, a TZQStyler, must be refused with its class name in
  // the message.
  zqbase::WriteComponent(foreign, styler, styler);
  clipboard_.SetData({{std::string(kSheetClipboardFormat), foreign.Bytes()}});
  try {
    PasteFromClipboard(target, 0);
    FAIL() << "pasted a styler";
  } catch (const EZQGridError& e) {
    EXPECT_STREQ(e.what(), "Cannot paste \"TZQStyler\" component class!");
  }
  // Each of the three damaged streams must raise EZQGridError.
  for (const std::string& junk : {std::string("TPF0"), std::string("not a stream"),
                                  std::string("TPF0\x08TZQSheet\x00\x06ZQData\x0A\xFF", 22)}) {
    clipboard_.SetData({{std::string(kSheetClipboardFormat), junk}});
    EXPECT_THROW(PasteFromClipboard(target, 0), EZQGridError);
  }
  // After all the refused pastes, the destination cell and the target range are as before.
  EXPECT_EQ(dest_->FindCell(0, 0)->AsString(), "safe");
  EXPECT_EQ(target.GetRect(), (Rect{0, 0, 1, 1}));
}

TEST_F(ClipboardTest, AHugePastedSheetCostsOnlyWhatLandsInTheSector) {
  // Builds a 1,000,000 x 1,000,000 sheet without title lines, with text only at its corner, and
  // saves it as clipboard data.
  TZQSheet big;
  big.SetTitleCols(0);
  big.SetTitleRows(0);
  big.SetColCount(1'000'000);
  big.SetRowCount(1'000'000);
  big.SetText(0, 0, "corner");
  zqbase::MemoryStream stream;
  big.SaveToStream(stream);
  clipboard_.SetData({{std::string(kSheetClipboardFormat), stream.Bytes()}});
  TZQSectionRange target(Dst(), {4, 4, 5, 5});
  // The corner lands at the target's top-left, both with default options and with piInvisible.
  PasteFromClipboard(target, 0);
  EXPECT_EQ(dest_->FindCell(4, 4)->AsString(), "corner");
  PasteFromClipboard(target, PasteBit(piInvisible));
  EXPECT_EQ(dest_->FindCell(4, 4)->AsString(), "corner");
}

TEST_F(ClipboardTest, AnUnreachableClipboardIsNotAnError) {
  BrokenClipboard broken;
  // Replaces the ports in the middle of the test; TearDown still restores the set saved in SetUp.
  zqbase::SetPorts({nullptr, &broken, nullptr, nullptr});
  source_->SetText(0, 0, "x");
  TZQSectionRange range(Src(), {0, 0, 1, 1});
  // Copy and cut swallow the clipboard's failure, and cut still clears the source cell.
  EXPECT_FALSE(CanPaste(range, 0));
  CopyToClipboard(range);
  CutToClipboard(range);
  EXPECT_EQ(source_->FindCell(0, 0), nullptr);
}

}  // namespace
}  // namespace zqengine
