// The view actions on the real grid control: its enter direction, options,
// comment display and zoom follow them, and the body stops drawing comment
// marks when comments are switched off. The background picture loaded by its
// action tiles the body.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "jxctrls/pickbox.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqactions/sheet_actions.h"
#include "zqactions/view_actions.h"
#include "zqengine/cells.h"
#include "zqgrid/grid.h"

namespace {

using namespace zqengine;

using namespace zqgridport;

using namespace zqgrid;

using namespace zqactions;

// A real grid on a shown, active form, with a zoom box beside it and the actions in the form's
// list.
class GridViewActionsTest : public testing::Test {
 protected:
  void SetUp() override {
    uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
    // Clears the manager and registers the cell classes, so the active grid and the classes do not
    // carry over from another test.
    ResetManagerForTesting();
    RegisterCellClasses(GetManager());
    sheet = std::make_unique<TZQSheet>();
    sheet->SetColCount(6);
    sheet->SetRowCount(6);
    form = std::make_unique<QWidget>();
    form->resize(400, 300);
    auto* layout = new QVBoxLayout(form.get());
    grid = new TZQGrid(form.get());
    grid->SetSheet(sheet.get());
    layout->addWidget(grid);
    zoom_box = new jxctrls::TJXZoomBox(form.get());
    layout->addWidget(zoom_box);
    list = new uikitcmds::TActionList(form.get());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    grid->setFocus();
    QApplication::processEvents();
    // The grid must be the active grid before any action is run.
    ASSERT_EQ(GetManager().ActiveGrid(), grid);
  }
  void TearDown() override {
    // The form goes first, and with it the grid, before the sheet that the grid points at. The
    // manager is reset last.
    form.reset();
    sheet.reset();
    ResetManagerForTesting();
  }

  template <class A>
  A* Add() {
    auto* action = new A();
    action->SetActionList(list);
    return action;
  }

  // Pure red pixels in the body (the comment marks).
  int RedPixels() {
    // Counts only exact pure red in the grabbed viewport, so anything else drawn in the body is
    // not counted.
    const QImage image = grid->Body()->viewport()->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == qRgb(255, 0, 0);
    }
    return count;
  }

  std::unique_ptr<TZQSheet> sheet;
  std::unique_ptr<QWidget> form;
  TZQGrid* grid = nullptr;
  jxctrls::TJXZoomBox* zoom_box = nullptr;
  uikitcmds::TActionList* list = nullptr;
};

TEST_F(GridViewActionsTest, TheGridFollowsTheViewActions) {
  auto* up = Add<TZQDirUp>();
  ASSERT_TRUE(up->Execute());
  EXPECT_EQ(grid->EnterDir(), dUp);
  up->Update();
  EXPECT_TRUE(up->Checked());

  ASSERT_TRUE(Add<TZQPageBreakView>()->Execute());
  EXPECT_TRUE(grid->HasOption(oPageBreak));
  auto* lines = Add<TZQOptionGridLines>();
  lines->Update();
  ASSERT_TRUE(lines->Checked()) << "grid lines are on by default";
  ASSERT_TRUE(lines->Execute());
  EXPECT_FALSE(grid->HasOption(oVertLines));
  EXPECT_FALSE(grid->HasOption(oHorzLines));

  auto* zoom = Add<TZQZoomAction>();
  zoom->SetZoomBox(zoom_box);
  zoom->Update();
  EXPECT_FLOAT_EQ(zoom_box->Zoom(), 100.0f);
  zoom_box->setFocus();  // where the user picks the zoom
  QApplication::processEvents();
  zoom_box->SetZoom(133.7f);
  ASSERT_TRUE(zoom->Execute());
  // 133.7 becomes a scale of 133; the fraction is dropped.
  EXPECT_EQ(grid->Scale(), 133);
  zoom_box->SetZoom(10.0f);  // below what the grid shows
  ASSERT_TRUE(zoom->Execute());
  // A zoom below what the grid shows is raised to kMinScale.
  EXPECT_EQ(grid->Scale(), kMinScale);
}

TEST_F(GridViewActionsTest, SwitchingCommentsOffHidesTheirMarks) {
  sheet->GetCell(1, 1)->SetHint("a comment");
  auto* hints = Add<TZQShowHints>();
  hints->Update();
  ASSERT_TRUE(hints->Checked()) << "a grid shows comments to start with";
  const int marked = RedPixels();
  EXPECT_GT(marked, 0);
  ASSERT_TRUE(hints->Execute());
  EXPECT_FALSE(grid->ShowHint());
  EXPECT_EQ(RedPixels(), 0);
  ASSERT_TRUE(hints->Execute());
  // Switching comments back on restores the same number of red pixels as before.
  EXPECT_EQ(RedPixels(), marked);
}

TEST_F(GridViewActionsTest, ALoadedBackgroundTilesTheBody) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // A 24 x 24 tile: yellow with a blue square in its corner.
  QImage tile(24, 24, QImage::Format_RGB32);
  tile.fill(QColor(255, 240, 160));
  // The square is 8 x 8, so each tile carries 64 blue pixels.
  QPainter(&tile).fillRect(0, 0, 8, 8, QColor(40, 60, 200));
  const QString path = dir.filePath("tile.png");
  ASSERT_TRUE(tile.save(path, "PNG"));

  testkit::ScriptedPrompter prompter;
  uikitcmds::PrompterScope scope(prompter);
  // The scripted prompter answers the background action's file question with the tile's path.
  prompter.file_answers.push_back(path);
  sheet->SetText(0, 0, "over the background");
  sheet->GetCell(1, 1)->SetHint("a comment");
  ASSERT_TRUE(Add<TZQSheetBackground>()->Execute());
  ASSERT_EQ(sheet->Background().Width(), 24);

  const QImage body = grid->Body()->viewport()->grab().toImage();
  widgettest::SavePng(grid->grab().toImage(), "actions_background_tiles");
  int blue = 0;
  for (int y = 0; y < body.height(); ++y) {
    for (int x = 0; x < body.width(); ++x) blue += body.pixel(x, y) == qRgb(40, 60, 200);
  }
  // Every tile shows its square, less what cells and lines cover.
  const int tiles = (body.width() / 24) * (body.height() / 24);
  // Needs more than a quarter of each tile's 64 blue pixels. For 50 tiles that means over 800,
  // which leaves room for cells, lines and partly shown tiles.
  EXPECT_GT(blue, tiles * 64 / 4) << tiles << " tiles";
}

}  // namespace
