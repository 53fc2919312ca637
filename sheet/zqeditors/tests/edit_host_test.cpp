// The editor host over a stand-in pane of 64 x 20 pixel cells: typing on a
// number cell then Right, F2 between the modes, Escape keeping the old
// value, an editor index without an editor, storing errors reported, and
// the sunken rectangle.
#include "zqeditors/edit_host.h"

#include <gtest/gtest.h>

#include "widget_testing.h"
#include "zqengine/cells.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"

namespace {

using namespace zqeditors;
using zqbase::Variant;

// Cell (c, r) covers 64 x 20 pixels. The pane's key handlers record the key and close the editor
// with storing, except that the Escape character cancels.
class FakeEditPane : public QWidget, public IZQEditPane {
 public:
  FakeEditPane() { resize(400, 300); }
  QWidget* PaneWidget() override { return this; }
  QRect CellRect(zqengine::TZQCell& cell) const override {
    const zqbase::Rect r = cell.GetRect();
    return QRect(r.left * 64, r.top * 20, r.Width() * 64, r.Height() * 20);
  }
  // Moving the current cell closes the editor, storing; Escape cancels.
  void PaneKeyDown(uikit::Word& key, uikit::TShiftState) override {
    keys.push_back(key);
    host->EditCell(nullptr);
  }
  void PaneKeyPress(char16_t& key) override {
    keys.push_back(key);
    if (key == 27)
      host->Cancel();
    else
      host->EditCell(nullptr);
  }
  void EditModeChanged() override { ++mode_changes; }
  bool Edit3D() const override { return edit_3d; }

  TZQEdit* host = nullptr;
  std::vector<int> keys;
  int mode_changes = 0;
  bool edit_3d = true;
};

class EditHostTest : public ::testing::Test {
 protected:
  // The manager is reset and the cell and editor classes are registered, so the host can create
  // editors for the cells made below.
  void SetUp() override {
    zqengine::ResetManagerForTesting();
    zqengine::RegisterCellClasses(zqengine::GetManager());
    RegisterZQEditors(zqengine::GetManager());
    sheet_ = std::make_unique<zqengine::TZQSheet>();
    sheet_->SetColCount(10);
    sheet_->SetRowCount(10);
    host_ = std::make_unique<TZQEdit>(pane_);
    pane_.host = host_.get();
    pane_.show();
  }
  void TearDown() override {
    // The host goes first, since it may still hold a cell of the sheet.
    host_.reset();
    sheet_.reset();
    zqengine::ResetManagerForTesting();
  }
  // Turns one cell into a double cell through a one-cell range of the client section, then sets
  // its format and value.
  zqengine::TZQCell& Number(int col, int row, double value, const std::string& format = "0") {
    zqengine::TZQSectionRange range(sheet_->Section(zqengine::sClient),
                                    {col, row, col + 1, row + 1});
    range.SetCellClass(&zqengine::TZQCDouble::StaticClass());
    zqengine::TZQCell& cell = *sheet_->GetCell(col, row);
    cell.SetFormat(format);
    cell.SetAsFloat(value);
    return cell;
  }
  FakeEditPane pane_;
  std::unique_ptr<zqengine::TZQSheet> sheet_;
  std::unique_ptr<TZQEdit> host_;
};

TEST_F(EditHostTest, TypingFiveThenRightStoresFive) {
  zqengine::TZQCell& cell = Number(1, 1, 42);
  host_->EditCell(&cell);
  ASSERT_TRUE(host_->Editing());
  EXPECT_EQ(pane_.mode_changes, 1);
  // Cell (1, 1) is (64, 20, 64, 20), grown by 2 on every side.
  EXPECT_EQ(host_->geometry(), QRect(62, 18, 68, 24));  // the cell grown by 2
  // Starting with typed text puts the host in Enter mode, where arrow keys go to the pane.
  host_->StartWithText("5");
  EXPECT_TRUE(host_->EnterMode());
  auto* edit = dynamic_cast<TZQNumEdit*>(host_->Editor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), "5");
  widgettest::Key(edit, Qt::Key_Right);
  // Right reached the pane's key-down handler, which closed the editor and stored 5.
  EXPECT_EQ(pane_.keys, std::vector<int>{uikit::VK_RIGHT});
  EXPECT_FALSE(host_->Editing());
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 5);
  EXPECT_FALSE(host_->isVisible());
}

TEST_F(EditHostTest, MovingToACellOfAnotherClassStoresWithTheOldEditor) {
  zqengine::TZQCell& number = Number(1, 1, 42);
  zqengine::TZQCell& text = *sheet_->GetCell(2, 2);
  text.SetAsString("words");
  host_->EditCell(&number);
  host_->StartWithText("7");
  // Switching cells stores the number through the number editor before a different editor is
  // created for the text cell.
  host_->EditCell(&text);
  EXPECT_DOUBLE_EQ(number.AsFloat(), 7);
  EXPECT_EQ(host_->Cell(), &text);
  EXPECT_EQ(dynamic_cast<TZQNumEdit*>(host_->Editor()), nullptr);
}

TEST_F(EditHostTest, F2SwitchesModesAndEscapeKeepsTheOldValue) {
  // The format "0.00|s" gives a spinner. Opening without typing starts in Edit mode, where Left
  // stays in the editor.
  zqengine::TZQCell& cell = Number(0, 0, 42, "0.00|s");
  host_->EditCell(&cell);
  auto* edit = dynamic_cast<TZQNumEdit*>(host_->Editor());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(host_->Button().Style(), esSpinner);
  EXPECT_FALSE(host_->EnterMode());
  widgettest::Key(edit, Qt::Key_Left);  // Edit mode: the caret moves
  EXPECT_TRUE(pane_.keys.empty());
  widgettest::Key(edit, Qt::Key_F2);
  EXPECT_TRUE(host_->EnterMode());
  // Shift+Up is handled by the number editor itself, stepping by 0.01, so the pane sees no key.
  widgettest::Key(edit, Qt::Key_Up, Qt::ShiftModifier);  // the editor's own key first
  EXPECT_EQ(edit->text(), "42.01");                      // a step of 0.01 for 0.00
  EXPECT_TRUE(pane_.keys.empty());
  // Escape cancels, so the cell keeps 42.
  widgettest::Key(edit, Qt::Key_Escape);
  EXPECT_FALSE(host_->Editing());
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 42);
}

TEST_F(EditHostTest, NoEditorNoEditingAndStoreErrorsAreReported) {
  zqengine::TZQCell& boolean_cell = *sheet_->GetCell(3, 3);
  zqengine::TZQSectionRange(sheet_->Section(zqengine::sClient), {3, 3, 4, 4})
      .SetCellClass(&zqengine::TZQCBoolean::StaticClass());
  // A boolean cell has no editor registered, so the host does not start editing.
  host_->EditCell(sheet_->GetCell(3, 3));
  EXPECT_FALSE(host_->Editing());
  (void)boolean_cell;

  zqengine::TZQCell& cell = Number(2, 2, 7, "0.0");
  host_->EditCell(&cell);
  auto* edit = dynamic_cast<TZQNumEdit*>(host_->Editor());
  ASSERT_NE(edit, nullptr);
  // Clears earlier reports, so the count below covers only this store.
  widgettest::TakeReportedExceptions();
  edit->setText("1e");
  // Needed because setText leaves the editor unmodified, and an unmodified number editor stores
  // nothing.
  edit->setModified(true);
  // Storing "1e" fails: the cell keeps 7, and exactly one exception is reported.
  host_->EditCell(nullptr);
  EXPECT_FALSE(host_->Editing());
  EXPECT_DOUBLE_EQ(cell.AsFloat(), 7);
  EXPECT_EQ(widgettest::TakeReportedExceptions().size(), 1u);
}

}  // namespace
