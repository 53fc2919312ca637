// The grid's side of the in-place editor: a recording host stands in for
// the real one.
#include <QApplication>
#include <QKeyEvent>
#include <optional>
#include <string>

#include "grid_test_support.h"
#include "zqengine/cell.h"
#include "zqengine/cells.h"
#include "zqengine/manager.h"

namespace {

// What the recording host saw, kept by the fixture so tests can read it after keys and clicks.
struct Calls {
  // Holds the mode of the most recent opening; stays empty until the editor is first opened.
  std::optional<zqgridport::TZQEditMode> opened_mode;  // none: never opened
  zqengine::TZQCell* cell = nullptr;
  // Counts closes through EditCell(nullptr) from an open state only. Cancel does not add to it, so
  // a test can tell storing from cancelling.
  int closes = 0;
  int bounds_updates = 0;
  std::string typed;
};

// Opening records the cell and mode and reports the mode back through the site. Closing with a
// null cell does not report to the site. Cancel reports kClosed only when the editor was open.
class RecordingHost : public zqgrid::ZQEditorHost {
 public:
  RecordingHost(zqgrid::ZQEditorSite& site, Calls& calls) : site_(site), calls_(calls) {}
  bool EditCell(zqengine::TZQCell* cell, zqgridport::TZQEditMode mode) override {
    if (cell == nullptr) {
      if (mode_ != zqgridport::TZQEditMode::kClosed) ++calls_.closes;
      mode_ = zqgridport::TZQEditMode::kClosed;
      cell_ = nullptr;
      return true;
    }
    calls_.cell = cell_ = cell;
    calls_.opened_mode = mode_ = mode;
    site_.SiteEditModeChanged(mode);
    return true;
  }
  void Cancel() override {
    if (mode_ != zqgridport::TZQEditMode::kClosed)
      site_.SiteEditModeChanged(zqgridport::TZQEditMode::kClosed);
    mode_ = zqgridport::TZQEditMode::kClosed;
    cell_ = nullptr;
  }
  zqgridport::TZQEditMode EditMode() const override { return mode_; }
  zqengine::TZQCell* EditedCell() const override { return cell_; }
  // Clicks and input-method events are never taken. StartWithKey takes every key and appends its
  // text to typed.
  bool CellClick(zqbase::Point, Qt::MouseButton, Qt::KeyboardModifiers, bool) override {
    return false;
  }
  bool StartWithInput(QInputMethodEvent*) override { return false; }
  void UpdateLayout() override {}
  void UpdateBounds() override { ++calls_.bounds_updates; }
  bool StartWithKey(QKeyEvent* event) override {
    calls_.typed += event->text().toStdString();
    return true;
  }

 private:
  zqgrid::ZQEditorSite& site_;
  Calls& calls_;
  zqgridport::TZQEditMode mode_ = zqgridport::TZQEditMode::kClosed;
  zqengine::TZQCell* cell_ = nullptr;
};

// Stands for the editors the editor library binds to the text, number and
// date cells.
const zqbase::ClassInfo kTestEditor{"TTestEditor", &zqbase::Component::StaticClass()};

// The editors and the host factory are installed before GridFixture::SetUp, so the grid made there
// already gets a RecordingHost and site_ points at its body. TearDown clears the factory only
// after the grid is gone.
class EditorSiteTest : public gridtest::GridFixture {
 protected:
  void SetUp() override {
    zqengine::GetManager().RegisterEditors(
        {&zqengine::TZQCString::StaticClass(), &zqengine::TZQCDouble::StaticClass(),
         &zqengine::TZQCDateTime::StaticClass()},
        {&kTestEditor});
    zqgrid::SetEditorHostFactory([this](zqgrid::ZQEditorSite& site) {
      site_ = &site;
      return std::make_unique<RecordingHost>(site, calls_);
    });
    GridFixture::SetUp();
  }
  void TearDown() override {
    GridFixture::TearDown();
    zqgrid::SetEditorHostFactory(nullptr);
  }
  Calls calls_;
  zqgrid::ZQEditorSite* site_ = nullptr;
};

// F2 opens the current cell in Edit mode, and Down closes it with one counted close. A typed
// character then reaches StartWithKey. Escape from Enter mode cancels, so closes stays at 1.
TEST_F(EditorSiteTest, TheBodyOffersItsCellAndOpensOnF2) {
  ASSERT_EQ(site_, static_cast<zqgrid::ZQEditorSite*>(Body()));
  Body()->SetCurrent({1, 3}, true, false);
  EXPECT_EQ(site_->SiteCurrent(), (zqbase::Point{1, 3}));
  EXPECT_EQ(site_->EditorParent(), Body()->viewport());
  EXPECT_EQ(site_->SiteSheet(), &sheet);
  QRect px;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 2, 4}, px, 1));
  EXPECT_EQ(site_->SiteCellRect({1, 3}), px);
  widgettest::Key(grid.get(), Qt::Key_F2);
  EXPECT_EQ(calls_.opened_mode, zqgridport::TZQEditMode::kEdit);
  EXPECT_EQ(calls_.cell, sheet.FindCell(1, 3));
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  // Moving on closes the editor (storing).
  widgettest::Key(grid.get(), Qt::Key_Down);
  EXPECT_EQ(calls_.closes, 1);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  // A typed character goes to the host; Escape closes without storing.
  widgettest::Key(grid.get(), Qt::Key_5, Qt::NoModifier, "5");
  EXPECT_EQ(calls_.typed, "5");
  grid->SetEditMode(zqgridport::TZQEditMode::kEnter);
  widgettest::Key(grid.get(), Qt::Key_Escape);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  EXPECT_EQ(calls_.closes, 1);  // a cancel is no store
  // The actions open the editor in Enter mode through the grid.
  static_cast<zqgridport::ZQActionGrid&>(*grid).GridSetEditMode(zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(calls_.opened_mode, zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
}

TEST_F(EditorSiteTest, ReadOnlyNeverOpensTheEditorNorCreatesCells) {
  ASSERT_EQ(sheet.FindCell(3, 9), nullptr);
  QRect px;
  ASSERT_TRUE(Body()->CellsToPixels({3, 9, 4, 10}, px, 0));
  struct Case {
    bool sheet_read_only;
    bool grid_read_only;
  } cases[] = {{true, false}, {false, true}};
  // Two cases, read-only sheet and oReadOnly grid. F2, a double click and a typed key on the empty
  // cell 3,9 must neither open the host, nor send it text, nor create a cell.
  for (const Case& c : cases) {
    sheet.SetReadOnly(c.sheet_read_only);
    grid->SetOptions(c.grid_read_only
                         ? grid->Options() | zqgridport::OptionBit(zqgridport::oReadOnly)
                         : grid->Options() & ~zqgridport::OptionBit(zqgridport::oReadOnly));
    Body()->SetCurrent({3, 9}, true, false);
    widgettest::Key(grid.get(), Qt::Key_F2);
    widgettest::DoubleClick(Body()->viewport(), px.center());
    widgettest::Key(grid.get(), Qt::Key_5, Qt::NoModifier, "5");
    EXPECT_EQ(calls_.opened_mode, std::nullopt);
    EXPECT_EQ(calls_.typed, "");
    EXPECT_EQ(sheet.FindCell(3, 9), nullptr);
  }
}

// The boolean cell has no registered editor, so CanEdit is false while CanChange is true. Space
// toggles it through the cell. Once oReadOnly is set, a second Space must not toggle it back, so
// the value still differs from before.
TEST_F(EditorSiteTest, SpaceTogglesACheckBoxOnlyWhereItMayChange) {
  // The sample's "settled" column holds check boxes: no editor, but Space.
  auto checked = [&] {
    return static_cast<zqengine::TZQCBoolean*>(sheet.FindCell(3, 2))->AsBoolean();
  };
  const bool before = checked();
  Body()->SetCurrent({3, 2}, true, false);
  EXPECT_FALSE(Body()->CanEdit({3, 2}));
  EXPECT_TRUE(Body()->CanChange({3, 2}));
  widgettest::Key(grid.get(), Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_NE(checked(), before);
  EXPECT_EQ(calls_.typed, "");  // taken by the cell, not the editor
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oReadOnly));
  widgettest::Key(grid.get(), Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_NE(checked(), before);
}

// Hiding column 2 leaves the editor at 1,3 open. Hiding the edited column 1 closes it with one
// counted close.
TEST_F(EditorSiteTest, HidingTheEditedColumnClosesTheEditorAndOthersDoNot) {
  Body()->SetCurrent({1, 3}, true, false);
  grid->SetEditMode(zqgridport::TZQEditMode::kEdit);
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  sheet.SetLineVisible(2, zqengine::sCols, false);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEdit);
  sheet.SetLineVisible(1, zqengine::sCols, false);
  EXPECT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kClosed);
  EXPECT_EQ(calls_.closes, 1);  // stored on the way out
}

// The cell at 1,3 has a value and opens in Edit mode; the cell at 2,8 has none, opens in Enter
// mode and becomes current. The click handler fires once for the whole double click.
TEST_F(EditorSiteTest, ADoubleClickEditsAValueAndEntersAnEmptyCell) {
  int clicks = 0;
  grid->OnCellClick = [&](QObject*, zqbase::Point) { ++clicks; };
  QRect filled, empty;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 2, 4}, filled, 0));
  ASSERT_TRUE(Body()->CellsToPixels({2, 8, 3, 9}, empty, 0));
  ASSERT_NE(sheet.FindCell(1, 3), nullptr);
  ASSERT_EQ(sheet.FindCell(2, 8), nullptr);
  widgettest::DoubleClick(Body()->viewport(), filled.center());
  EXPECT_EQ(clicks, 1);  // the first click only
  EXPECT_EQ(calls_.opened_mode, zqgridport::TZQEditMode::kEdit);
  grid->SetEditMode(zqgridport::TZQEditMode::kClosed);
  widgettest::DoubleClick(Body()->viewport(), empty.center());
  EXPECT_EQ(calls_.opened_mode, zqgridport::TZQEditMode::kEnter);
  EXPECT_EQ(Body()->Current(), (zqbase::Point{2, 8}));
}

// Scrolling with the editor open must call UpdateBounds at least once.
TEST_F(EditorSiteTest, ScrollingMovesAnOpenEditor) {
  sheet.SetRowCount(200);
  Body()->SetCurrent({0, 1}, true, false);
  grid->SetEditMode(zqgridport::TZQEditMode::kEnter);
  ASSERT_EQ(grid->EditMode(), zqgridport::TZQEditMode::kEnter);
  Body()->ScrollTo({0, 40});
  EXPECT_GE(calls_.bounds_updates, 1);
}

}  // namespace
