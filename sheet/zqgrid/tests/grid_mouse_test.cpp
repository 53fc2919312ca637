// The grid's mouse: hit classes and trackers, selection drags with
// auto-scroll, line resizing in the title bands (live) and the body, the
// wheel and the zoom ladder, the right button and the click events.
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "grid_test_support.h"

namespace {

using gridtest::GridFixture;
using zqbase::Point;
using zqbase::Rect;

// A press, moves and a release with modifiers, as the mouse sends them.
void Send(QWidget* w, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // Release events carry no held buttons, while presses and moves hold the left button, so every
  // move sent through this helper is a left-button drag.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  // Only a press or a release names the button that changed; a move names none.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  // The global position is mapped from the widget, so a handler reading either coordinate sees the
  // same spot.
  QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, mods);
  QApplication::sendEvent(w, &e);
}

// Turns the wheel vertically by delta units at the fixed point (10, 10), with no pixel delta and
// no scroll phase; a negative delta scrolls down, as the wheel test below shows.
void Wheel(QWidget* w, int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QWheelEvent e(QPointF(10, 10), w->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
                Qt::NoButton, mods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

// Adds column and row sizing to the fixture's options so that title borders can be dragged, and
// records each cell click in the order it comes.
struct MouseTest : GridFixture {
  void SetUp() override {
    GridFixture::SetUp();
    grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oColSizing) |
                     zqgridport::OptionBit(zqgridport::oRowSizing));
    // Each clicked cell is appended, and the tests compare either the whole list or its last
    // entry.
    grid->OnCellClick = [this](QObject*, Point p) { clicks.push_back(p); };
  }
  zqgrid::TZQView* Band() { return grid->View(zqengine::sCols); }
  // The border right of body column `col` in the column band.
  QPoint BorderOf(int32_t col) {
    QRect px;
    // The rect {col, 0, col + 1, 1} has exclusive right and bottom edges, so it covers only title
    // row 0 of column col.
    EXPECT_TRUE(Band()->CellsToPixels({col, 0, col + 1, 1}, px, 0));
    // QRect::right() is the last pixel inside the cell, so right() + 1 is the first pixel of its
    // right border; y is the cell's vertical middle.
    return {px.right() + 1, px.center().y()};
  }
  QPoint CellCentre(zqgrid::TZQView* pane, int32_t x, int32_t y) {
    QRect px;
    // A cell's centre lies away from its borders, so a press there hits the cell rather than a
    // resize zone.
    EXPECT_TRUE(pane->CellsToPixels({x, y, x + 1, y + 1}, px, 0));
    return px.center();
  }
  std::vector<Point> clicks;
};

TEST_F(MouseTest, BordersWithinTwoPixelsResizeAndFartherOnesSelect) {
  const QPoint border = BorderOf(1);
  struct Case {
    int dx;
    zqgrid::TZQHit expected_class;
    int32_t line;
  } cases[] = {{-2, zqgrid::TZQHit::kColBorder, 1},
               {0, zqgrid::TZQHit::kColBorder, 1},
               {2, zqgrid::TZQHit::kColBorder, 1},
               {-3, zqgrid::TZQHit::kCell, 1},
               {3, zqgrid::TZQHit::kCell, 2}};
  for (const Case& c : cases) {
    Point cell;
    EXPECT_EQ(Band()->HitClass(border + QPoint(c.dx, 0), cell), c.expected_class) << c.dx;
    EXPECT_EQ(cell.x, c.line) << c.dx;
  }
  // MouseHitTest returns the cursor shape and also chooses the tracker for the next press, so the
  // cursor and the tracker are checked together.
  EXPECT_EQ(grid->MouseHitTest(Band(), border), Qt::SplitHCursor);
  EXPECT_EQ(grid->CurrentTracker(), zqgrid::TZQGrid::Tracker::kResize);
  // Three pixels past the border is outside the resize zone: the arrow cursor and the selection
  // tracker.
  EXPECT_EQ(grid->MouseHitTest(Band(), border + QPoint(3, 0)), Qt::ArrowCursor);
  EXPECT_EQ(grid->CurrentTracker(), zqgrid::TZQGrid::Tracker::kSelect);
  // In the body a border only selects (outside design mode).
  Point cell;
  QRect px;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 2, 4}, px, 0));
  // The same border in the body pane only hits column 1 as a cell.
  EXPECT_EQ(Body()->HitClass({px.right() + 1, px.center().y()}, cell), zqgrid::TZQHit::kCell);
  // After a hidden column the border resizes the visible one before it.
  const QPoint after_hidden = BorderOf(2);
  sheet.SetLineVisible(2, zqengine::sCols, false);
  // With column 2 hidden, the old border position is moved 80 pixels left, taken here as column
  // 2's width. The border found there reports column 1, the last visible column before the hidden
  // one.
  EXPECT_EQ(Band()->HitClass(after_hidden - QPoint(80, 0) + QPoint(0, 0), cell),
            zqgrid::TZQHit::kColBorder);
  EXPECT_EQ(cell.x, 1);
  // Column 2 is shown again so that the later cases see the first layout.
  sheet.SetLineVisible(2, zqengine::sCols, true);
  // A boundary inside a merged title area cannot be dragged.
  sheet.Section(zqengine::sCols).Merge({1, 0, 3, 1});
  EXPECT_EQ(Band()->HitClass(BorderOf(1), cell), zqgrid::TZQHit::kCell);
  // Without sizing options nothing resizes; a read-only sheet has no tracker.
  grid->SetOptions(grid->Options() & ~zqgridport::OptionBit(zqgridport::oColSizing));
  grid->MouseHitTest(Band(), BorderOf(3));
  EXPECT_EQ(grid->CurrentTracker(), zqgrid::TZQGrid::Tracker::kSelect);
  // A read-only sheet leaves no tracker at all, even over a body cell.
  sheet.SetReadOnly(true);
  grid->MouseHitTest(Body(), CellCentre(Body(), 2, 4));
  EXPECT_EQ(grid->CurrentTracker(), zqgrid::TZQGrid::Tracker::kNone);
}

TEST_F(MouseTest, ATitleDragResizesLiveAndTheBodyFollowsOnRelease) {
  QWidget* vp = Band()->viewport();
  const int32_t old = sheet.GetSize(1, zqengine::sCols);
  const int32_t body_extent = Body()->Extent().cx;
  const QRect body_geometry = Body()->geometry();
  const QPoint border = BorderOf(1);
  // The press on the border enters kPress; the first move switches to kMove.
  Send(vp, QEvent::MouseButtonPress, border);
  EXPECT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kPress);
  Send(vp, QEvent::MouseMove, border + QPoint(15, 0));
  EXPECT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kMove);
  // Both panes show the new width at once; the sheet waits for the
  // release and the panes are not realigned meanwhile.
  EXPECT_EQ(Band()->Extent().cx, body_extent + 15);
  // Both panes span the same columns, so each extent grows by the 15 dragged pixels while the drag
  // runs.
  EXPECT_EQ(Body()->Extent().cx, body_extent + 15);
  // The sheet keeps the old width, and the body keeps its geometry, until the release.
  EXPECT_EQ(sheet.GetSize(1, zqengine::sCols), old);
  EXPECT_EQ(Body()->geometry(), body_geometry);
  Send(vp, QEvent::MouseButtonRelease, border + QPoint(15, 0));
  EXPECT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kIdle);
  // On release the sheet takes the new width, and the body's extent stays at +15 without counting
  // the change twice.
  EXPECT_EQ(sheet.GetSize(1, zqengine::sCols), old + 15);
  EXPECT_EQ(Body()->Extent().cx, body_extent + 15);
  // A border drag is no click, so no cell click was reported.
  EXPECT_TRUE(clicks.empty());

  // Never narrower than 5 pixels.
  Send(vp, QEvent::MouseButtonPress, BorderOf(1));
  // Worked example: with width W = old + 15, moving left by W - 2 pixels would leave a width of 2;
  // the release clamps the column to 5.
  const QPoint narrow = BorderOf(1) - QPoint(old + 15 - 2, 0);
  Send(vp, QEvent::MouseMove, narrow);
  Send(vp, QEvent::MouseButtonRelease, narrow);
  EXPECT_EQ(sheet.GetSize(1, zqengine::sCols), 5);
}

TEST_F(MouseTest, AResizeReachesASecondGridOnTheSheetAndIsNotEchoed) {
  zqgrid::TZQGrid other;
  other.resize(300, 200);
  other.SetSheet(&sheet);
  // The second grid views the same sheet at scale 200.
  other.SetScale(200);
  other.show();
  // Lets the second grid lay out before its extent is read.
  QApplication::processEvents();
  const int32_t mine = Body()->Extent().cx;
  const int32_t theirs = other.Body()->Extent().cx;
  QWidget* vp = Band()->viewport();
  const QPoint border = BorderOf(1);
  Send(vp, QEvent::MouseButtonPress, border);
  Send(vp, QEvent::MouseMove, border + QPoint(10, 0));
  Send(vp, QEvent::MouseButtonRelease, border + QPoint(10, 0));
  // The dragging grid already showed the new width live, so the sheet's change notice must not add
  // another 10.
  EXPECT_EQ(Body()->Extent().cx, mine + 10);          // once, not twice
  // The other grid sees the change only through the sheet, and at its scale 200 it shows the 10
  // pixels as 20.
  EXPECT_EQ(other.Body()->Extent().cx, theirs + 20);  // at its own zoom
}

TEST_F(MouseTest, EscapeOrAReleaseOutsideTheGridRestoresTheSize) {
  QWidget* vp = Band()->viewport();
  const int32_t old = sheet.GetSize(1, zqengine::sCols);
  const int32_t extent = Band()->Extent().cx;
  // Escape while dragging: the old size and the band's content come back.
  Send(vp, QEvent::MouseButtonPress, BorderOf(1));
  Send(vp, QEvent::MouseMove, BorderOf(1) + QPoint(30, 0));
  ASSERT_EQ(Band()->Extent().cx, extent + 30);
  // Escape during a border drag returns to idle and restores the band's extent.
  widgettest::Key(grid.get(), Qt::Key_Escape);
  EXPECT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kIdle);
  EXPECT_EQ(Band()->Extent().cx, extent);
  // The release after Escape belongs to no drag and leaves the sheet size alone.
  Send(vp, QEvent::MouseButtonRelease, BorderOf(1) + QPoint(30, 0));
  EXPECT_EQ(sheet.GetSize(1, zqengine::sCols), old);
  // Released to the right of the grid: unchanged.
  Send(vp, QEvent::MouseButtonPress, BorderOf(1));
  Send(vp, QEvent::MouseMove, BorderOf(1) + QPoint(20, 0));
  // A point 50 pixels beyond the grid's right edge, at the height of the border.
  const QPoint outside(grid->width() + 50, BorderOf(1).y());
  Send(vp, QEvent::MouseMove, outside);
  // Releasing outside the grid cancels the drag: both the sheet size and the band extent stay as
  // they were.
  Send(vp, QEvent::MouseButtonRelease, outside);
  EXPECT_EQ(sheet.GetSize(1, zqengine::sCols), old);
  EXPECT_EQ(Band()->Extent().cx, extent);
  // A press and release without moving changes nothing.
  Send(vp, QEvent::MouseButtonPress, BorderOf(1));
  Send(vp, QEvent::MouseButtonRelease, BorderOf(1));
  EXPECT_EQ(sheet.GetSize(1, zqengine::sCols), old);
}

TEST_F(MouseTest, AltReleaseSizesEverySelectedTitleColumn) {
  // Without the heading merged over the first body row, whose origin would
  // take the body's current cell.
  sheet.Clear();
  // After the clear every column is 80 pixels wide, so columns 1 to 3 start out equal.
  sheet.SetColDefWidth(80);
  QWidget* vp = Band()->viewport();
  // Columns 1..3 selected through their titles.
  Send(vp, QEvent::MouseButtonPress, CellCentre(Band(), 1, 0));
  Send(vp, QEvent::MouseMove, CellCentre(Band(), 3, 0));
  Send(vp, QEvent::MouseButtonRelease, CellCentre(Band(), 3, 0));
  ASSERT_EQ(Band()->SelRect(), (Rect{1, 0, 4, 1}));
  const QPoint border = BorderOf(2);
  const int32_t width = sheet.GetSize(2, zqengine::sCols);
  Send(vp, QEvent::MouseButtonPress, border);
  // The move makes column 2 exactly 40 pixels wide; for a width of 80 it goes 40 pixels left.
  Send(vp, QEvent::MouseMove, border + QPoint(40 - width, 0));
  // Alt held at the release applies that width to every column in the band's selection, here 1, 2
  // and 3; column 0 lies outside it.
  Send(vp, QEvent::MouseButtonRelease, border + QPoint(40 - width, 0), Qt::AltModifier);
  for (int32_t c : {1, 2, 3}) EXPECT_EQ(sheet.GetSize(c, zqengine::sCols), 40) << c;
  EXPECT_NE(sheet.GetSize(0, zqengine::sCols), 40);
}

TEST_F(MouseTest, DoubleClicksOnBordersReportTheLineTitlesNegative) {
  std::vector<Point> cols, rows;
  grid->OnColDblClick = [&](QObject*, Point p) { cols.push_back(p); };
  grid->OnRowDblClick = [&](QObject*, Point p) { rows.push_back(p); };
  // A double click on column 2's right border reports column 2 at title row 0.
  widgettest::DoubleClick(Band()->viewport(), BorderOf(2));
  // The row band's one title column: its right border is title column -1.
  zqgrid::TZQView* row_band = grid->View(zqengine::sRows);
  // The right edge of the row band's single title column lies at Extent().cx - 1; y = 30 is inside
  // the band.
  widgettest::DoubleClick(row_band->viewport(), {row_band->Extent().cx - 1, 30});
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0], (Point{2, 0}));
  // That border comes through the column double-click event as column -1, and no row double click
  // is raised.
  EXPECT_EQ(cols[1], (Point{-1, 0}));
  EXPECT_TRUE(rows.empty());
  // The double clicks leave no drag behind.
  EXPECT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kIdle);
}

TEST_F(MouseTest, ClickDragAndEscapeInTheBody) {
  QWidget* vp = Body()->viewport();
  Send(vp, QEvent::MouseButtonPress, CellCentre(Body(), 1, 3));
  Send(vp, QEvent::MouseButtonRelease, CellCentre(Body(), 1, 3));
  // A press and release on one cell report that cell once.
  EXPECT_EQ(clicks, (std::vector<Point>{{1, 3}}));
  // A drag selects from the pressed cell; the click comes at the release.
  Send(vp, QEvent::MouseButtonPress, CellCentre(Body(), 1, 3));
  Send(vp, QEvent::MouseMove, CellCentre(Body(), 3, 5));
  Send(vp, QEvent::MouseButtonRelease, CellCentre(Body(), 3, 5));
  // The current cell stays where the press was, and the selection runs from it to the release
  // cell: {1, 3, 4, 6} covers columns 1 to 3 and rows 3 to 5.
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 4, 6}));
  // The click reports the cell under the release, not the pressed one.
  EXPECT_EQ(clicks.back(), (Point{3, 5}));
  // Escape ends a drag where it stands: no extension, no click.
  clicks.clear();
  Send(vp, QEvent::MouseButtonPress, CellCentre(Body(), 1, 3));
  Send(vp, QEvent::MouseMove, CellCentre(Body(), 2, 4));
  // Escape after the move to (2, 4) ends the drag with the selection {1, 3, 3, 5}. The move and
  // release that follow change nothing, and no click comes.
  widgettest::Key(grid.get(), Qt::Key_Escape);
  EXPECT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kIdle);
  Send(vp, QEvent::MouseMove, CellCentre(Body(), 4, 6));
  Send(vp, QEvent::MouseButtonRelease, CellCentre(Body(), 4, 6));
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 3, 5}));
  EXPECT_TRUE(clicks.empty());
  // Shift with a press extends from the current cell.
  Send(vp, QEvent::MouseButtonPress, CellCentre(Body(), 3, 8), Qt::ShiftModifier);
  Send(vp, QEvent::MouseButtonRelease, CellCentre(Body(), 3, 8), Qt::ShiftModifier);
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 4, 9}));
  // A read-only sheet: the mouse neither moves the current cell nor sizes.
  sheet.SetReadOnly(true);
  Send(vp, QEvent::MouseButtonPress, CellCentre(Body(), 4, 8));
  Send(vp, QEvent::MouseButtonRelease, CellCentre(Body(), 4, 8));
  // The press on a read-only sheet leaves the current cell at (1, 3).
  EXPECT_EQ(Body()->Current(), (Point{1, 3}));
}

TEST_F(MouseTest, DraggingPastTheBottomScrollsOnEachTick) {
  sheet.SetRowCount(300);
  QWidget* vp = Body()->viewport();
  Send(vp, QEvent::MouseButtonPress, CellCentre(Body(), 1, 3));
  // A point 30 pixels below the viewport, under column 1.
  const QPoint below(CellCentre(Body(), 1, 3).x(), vp->height() + 30);
  Send(vp, QEvent::MouseMove, below);
  // Dragging past the edge makes the body the pane that auto-scroll works on.
  EXPECT_EQ(grid->ScrollView(), Body());
  const int32_t bottom = Body()->SelRect().bottom;
  // Each tick scrolls one row. After two ticks the offset equals the heights of rows 0 and 1
  // together, and the selection has followed downward.
  grid->AutoScrollTick();
  grid->AutoScrollTick();
  EXPECT_EQ(Body()->Offset().y,
            sheet.GetSize(0, zqengine::sRows) + sheet.GetSize(1, zqengine::sRows));
  EXPECT_GT(Body()->SelRect().bottom, bottom);
  Send(vp, QEvent::MouseButtonRelease, below);
  // The release stops auto-scroll by clearing the scroll pane.
  EXPECT_EQ(grid->ScrollView(), nullptr);
  const Point offset = Body()->Offset();
  grid->AutoScrollTick();  // a late tick does nothing
  EXPECT_EQ(Body()->Offset(), offset);
}

TEST_F(MouseTest, MouseEventsComeFromThePaneInGridCoordinates) {
  std::vector<std::pair<QObject*, QPoint>> downs, ups, moves;
  grid->OnMouseDown = [&](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, QPoint p) {
    downs.emplace_back(s, p);
  };
  grid->OnMouseMove = [&](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, QPoint p) {
    moves.emplace_back(s, p);
  };
  grid->OnMouseUp = [&](QObject* s, Qt::MouseButton, Qt::KeyboardModifiers, QPoint p) {
    ups.emplace_back(s, p);
  };
  QWidget* vp = Body()->viewport();
  const QPoint at(12, 7);
  Send(vp, QEvent::MouseButtonPress, at);
  Send(vp, QEvent::MouseMove, at + QPoint(1, 1));
  Send(vp, QEvent::MouseButtonRelease, at + QPoint(1, 1));
  const QPoint origin = Body()->geometry().topLeft();
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].first, Body());
  // Positions reach the handlers in grid coordinates: the viewport point plus the body's top-left
  // in the grid, with the body as sender.
  EXPECT_EQ(downs[0].second, origin + at);
  // The single move raises exactly one move event.
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].second, origin + at + QPoint(1, 1));
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].second, origin + at + QPoint(1, 1));
}

TEST_F(MouseTest, PaneClicksAndDoubleClicksAreTheGridsOwnAndComeFirst) {
  std::vector<std::string> log;
  // Maps a sender to a short name so that the log shows which pane raised each event.
  auto name = [this](QObject* s) {
    return std::string(s == Body() ? "body" : s == Band() ? "band" : "?");
  };
  grid->OnClick = [&](QObject* s) { log.push_back("click " + name(s)); };
  grid->OnDblClick = [&](QObject* s) { log.push_back("dblclick " + name(s)); };
  grid->OnCellClick = [&](QObject*, Point) { log.push_back("cell click"); };
  grid->OnCellDblClick = [&](QObject*, Point) { log.push_back("cell dblclick"); };
  grid->OnMouseDown = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    log.push_back("down");
  };
  grid->OnMouseUp = [&](QObject*, Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    log.push_back("up");
  };
  widgettest::DoubleClick(Body()->viewport(), CellCentre(Body(), 1, 3));
  // The pane click and the cell click come before the mouse-up. The second press of the double
  // click raises the double-click events before its own down event.
  EXPECT_EQ(log, (std::vector<std::string>{"down", "click body", "cell click", "up",
                                           "dblclick body", "cell dblclick", "down", "up"}));
  // A title pane is the sender of its own clicks.
  log.clear();
  QWidget* vp = Band()->viewport();
  Send(vp, QEvent::MouseButtonPress, CellCentre(Band(), 2, 0));
  Send(vp, QEvent::MouseButtonRelease, CellCentre(Band(), 2, 0));
  // A press and release on a title cell log one click, with the band as sender.
  EXPECT_EQ(std::count(log.begin(), log.end(), "click band"), 1);
  // A release outside the pane, and the right button, are no clicks.
  log.clear();
  Send(vp, QEvent::MouseButtonPress, CellCentre(Band(), 2, 0));
  // The release lands 20 pixels below the band's viewport, outside the pane.
  Send(vp, QEvent::MouseButtonRelease, {CellCentre(Band(), 2, 0).x(), vp->height() + 20});
  widgettest::Press(Body()->viewport(), CellCentre(Body(), 2, 4), Qt::RightButton);
  widgettest::Release(Body()->viewport(), CellCentre(Body(), 2, 4), Qt::RightButton);
  // Neither the outside release nor the right-button press and release logs any pane click.
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& e) { return e.rfind("click ", 0) == 0; }),
            0);
}

TEST_F(MouseTest, ATitleBandFollowsItsDraggedTitleLineAtOnce) {
  // The row band widens with a dragged title column, the column band heightens
  // with a dragged title row; the corner does both; the body waits for the
  // release.
  struct Case {
    zqengine::TZQSector band;
    bool cols;
  } cases[] = {{zqengine::sRows, true}, {zqengine::sCols, false}};
  for (const Case& c : cases) {
    zqgrid::TZQView* band = grid->View(c.band);
    zqgrid::TZQView* corner = grid->View(zqengine::sTitle);
    auto side = [&](QWidget* w) { return c.cols ? w->width() : w->height(); };
    const int old = side(band);
    const QRect body_geometry = Body()->geometry();
    // One pixel inside the band's far edge is the border of its one title line; 30 is a point
    // along that edge.
    const QPoint border =
        c.cols ? QPoint(band->Extent().cx - 1, 30) : QPoint(30, band->Extent().cy - 1);
    const QPoint step = c.cols ? QPoint(20, 0) : QPoint(0, 20);
    QWidget* vp = band->viewport();
    Send(vp, QEvent::MouseButtonPress, border);
    // ASSERT stops the test early if the border press did not start a resize.
    ASSERT_EQ(grid->CurrentTracker(), zqgrid::TZQGrid::Tracker::kResize) << c.cols;
    // The band's one title line ends under the mouse.
    const int wide = (c.cols ? border.x() : border.y()) + 20;
    Send(vp, QEvent::MouseMove, border + step);
    EXPECT_EQ(side(band), wide) << c.cols;
    // The corner follows the band at once, while the body's geometry waits for the release.
    EXPECT_EQ(side(corner), wide) << c.cols;
    EXPECT_EQ(Body()->geometry(), body_geometry) << c.cols;
    // Moving back by half the step shrinks the band by 10, so the line follows the mouse both
    // ways.
    Send(vp, QEvent::MouseMove, border + step / 2);
    EXPECT_EQ(side(band), wide - 10) << c.cols;
    Send(vp, QEvent::MouseButtonRelease, border + step / 2);
    EXPECT_EQ(side(band), wide - 10) << c.cols;
    EXPECT_EQ(side(corner), wide - 10) << c.cols;
    // After the release the body shifts by the band's growth: the new side minus the old one.
    EXPECT_EQ(c.cols ? Body()->x() : Body()->y(),
              (c.cols ? body_geometry.x() : body_geometry.y()) + wide - 10 - old)
        << c.cols;
  }
}

TEST_F(MouseTest, DragsOverAndDropsOnAPaneAreTheGridsInGridCoordinates) {
  struct Seen {
    QObject* sender;
    QPoint pos;
    int state;  // -1 for the drop
    QString text;
  };
  std::vector<Seen> seen;
  QWidget* vp = Body()->viewport();
  const QPoint origin = Body()->geometry().topLeft();
  QMimeData data;
  data.setText("A1");
  auto enter = [&](QPoint at) {
    QDragEnterEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
    // An enter counts as taken only when the event is accepted with an action other than
    // IgnoreAction.
    return e.isAccepted() && e.dropAction() != Qt::IgnoreAction;
  };
  auto move = [&](QPoint at) {
    QDragMoveEvent e(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
    return e.isAccepted();
  };
  auto drop = [&](QPoint at) {
    QDropEvent e(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &e);
    return e.isAccepted();
  };
  // Without a handler nothing is taken.
  EXPECT_FALSE(enter({5, 5}));
  // A drop is taken only right of x = 100 in the grid.
  grid->OnDragOver = [&](QObject* s, const QMimeData* d, QPoint p, zqgrid::TZQDragState st) {
    // Every drag event is logged with its state; missing data is logged as "-".
    seen.push_back({s, p, st, d != nullptr ? d->text() : QString("-")});
    // p is in grid coordinates, so the x > 100 test includes the body's offset within the grid.
    return p.x() > 100;
  };
  grid->OnDragDrop = [&](QObject* s, const QMimeData* d, QPoint p) {
    seen.push_back({s, p, -1, d->text()});
  };
  // Refused on entering, the moves are still asked.
  EXPECT_FALSE(enter({5, 5}));
  // Each move is decided afresh: x = 150 is taken, and x = 7 is refused.
  EXPECT_TRUE(move({150, 6}));
  EXPECT_FALSE(move({7, 7}));
  EXPECT_TRUE(move({150, 8}));
  // The accepted drop is logged with -1 as its state.
  EXPECT_TRUE(drop({150, 8}));
  EXPECT_TRUE(enter({150, 9}));
  {
    // A leave event carries no position and no data.
    QDragLeaveEvent e;
    QApplication::sendEvent(vp, &e);
  }
  const Seen expected[] = {{Body(), origin + QPoint(5, 5), zqgrid::dsDragEnter, "A1"},
                           {Body(), origin + QPoint(150, 6), zqgrid::dsDragMove, "A1"},
                           {Body(), origin + QPoint(7, 7), zqgrid::dsDragMove, "A1"},
                           {Body(), origin + QPoint(150, 8), zqgrid::dsDragMove, "A1"},
                           {Body(), origin + QPoint(150, 8), -1, "A1"},
                           {Body(), origin + QPoint(150, 9), zqgrid::dsDragEnter, "A1"},
                           {Body(), QPoint(0, 0), zqgrid::dsDragLeave, "-"}};
  // The log must match exactly. The refused enter at (5, 5) is still logged, and the leave arrives
  // with point (0, 0) and no data.
  ASSERT_EQ(seen.size(), std::size(expected));
  for (size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].sender, expected[i].sender) << i;
    EXPECT_EQ(seen[i].pos, expected[i].pos) << i;
    EXPECT_EQ(seen[i].state, expected[i].state) << i;
    EXPECT_EQ(seen[i].text, expected[i].text) << i;
  }
}

TEST_F(MouseTest, ASheetTakenAwayDuringADragEndsIt) {
  QWidget* vp = Band()->viewport();
  const QPoint border = BorderOf(1);
  Send(vp, QEvent::MouseButtonPress, border);
  Send(vp, QEvent::MouseMove, border + QPoint(10, 0));
  // Removing the sheet mid-drag ends the drag, so the move and release that follow find nothing to
  // act on.
  grid->SetSheet(nullptr);
  Send(vp, QEvent::MouseMove, border + QPoint(20, 0));
  Send(vp, QEvent::MouseButtonRelease, border + QPoint(20, 0));
  EXPECT_EQ(grid->MouseMode(), zqgrid::TZQMouseStage::kIdle);
  // Auto-scroll is cleared along with the drag.
  EXPECT_EQ(grid->ScrollView(), nullptr);
}

TEST_F(MouseTest, RightClickKeepsASelectionItHitsAndSelectsOutsideIt) {
  // Selects columns 1 and 2 and rows 3 and 4 without moving the current cell.
  Body()->SetSelection({1, 3, 3, 5}, Body()->Current(), nullptr);
  widgettest::Press(Body()->viewport(), CellCentre(Body(), 2, 4), Qt::RightButton);
  // A right press inside the selection keeps it whole.
  EXPECT_EQ(Body()->SelRect(), (Rect{1, 3, 3, 5}));
  widgettest::Press(Body()->viewport(), CellCentre(Body(), 4, 8), Qt::RightButton);
  // Outside the selection, a right press selects the hit cell alone and makes it current.
  EXPECT_EQ(Body()->SelRect(), (Rect{4, 8, 5, 9}));
  EXPECT_EQ(Body()->Current(), (Point{4, 8}));
}

TEST_F(MouseTest, WheelScrollsByDefaultRowsAndCtrlWheelClimbsTheZoomLadder) {
  sheet.SetRowCount(400);
  sheet.SetRowDefHeight(15);
  grid->SetScale(100);
  QWidget* vp = Body()->viewport();
  Wheel(vp, -120);  // (60 div 15) + 1 lines
  // Five rows of 15 pixels have scrolled by, so the offset is 75.
  EXPECT_EQ(Body()->Offset().y, 5 * 15);
  Wheel(vp, 10);  // a small turn is still one line
  // The 10-unit turn up moves back one row, to 60.
  EXPECT_EQ(Body()->Offset().y, 4 * 15);
  Wheel(vp, -10);
  EXPECT_EQ(Body()->Offset().y, 5 * 15);
  sheet.SetRowDefHeight(0);  // no division by zero
  // With a row height of 0 the scroll only has to finish; its offset is not checked.
  Wheel(vp, 120);
  std::vector<int32_t> scales;
  // Five Ctrl turns up and then ten down record the scale after each turn.
  for (int i = 0; i < 5; ++i) {
    Wheel(vp, 120, Qt::ControlModifier);
    scales.push_back(grid->Scale());
  }
  for (int i = 0; i < 10; ++i) {
    Wheel(vp, -120, Qt::ControlModifier);
    scales.push_back(grid->Scale());
  }
  // The ladder climbs in steps of 25 from 100 to a top of 200, falls from 100 in steps of 15 to a
  // floor of 25, and stays put at either end.
  EXPECT_EQ(scales, (std::vector<int32_t>{125, 150, 175, 200, 200, 175, 150, 125, 100, 85, 70, 55,
                                          40, 25, 25}));
  // oFixScale locks the zoom, so a Ctrl turn leaves the scale at 25.
  grid->SetOptions(grid->Options() | zqgridport::OptionBit(zqgridport::oFixScale));
  Wheel(vp, 120, Qt::ControlModifier);
  EXPECT_EQ(grid->Scale(), 25);
}

TEST_F(MouseTest, InDesignModeWithoutTitlesTheBodyResizesLikeATitleBand) {
  grid->SetOptions(grid->Options() & ~zqgridport::OptionBit(zqgridport::oTitleCols));
  // Design mode lets a body border act as a resize target.
  grid->SetDesignMode(true);
  QApplication::processEvents();
  // The column band has no height, so the only border to drag lies in the body.
  ASSERT_EQ(Band()->height(), 0);
  QWidget* vp = Body()->viewport();
  QRect px;
  ASSERT_TRUE(Body()->CellsToPixels({1, 3, 2, 4}, px, 0));
  const QPoint border(px.right() + 1, px.center().y());
  const int32_t old = sheet.GetSize(1, zqengine::sCols);
  Send(vp, QEvent::MouseButtonPress, border);
  // Unlike outside design mode, a press on a body border starts a resize.
  ASSERT_EQ(grid->CurrentTracker(), zqgrid::TZQGrid::Tracker::kResize);
  Send(vp, QEvent::MouseMove, border + QPoint(25, 0));
  // The body shows a size line at the new end.
  EXPECT_EQ(Body()->Extent().cx, Band()->Extent().cx);
  QImage during = widgettest::Grab(vp);
  widgettest::SavePng(during, "sheet-grid-body-size-line");
  // The dotted line: its column differs from its neighbour in many rows.
  int differing = 0;
  for (int y = 0; y < during.height(); ++y) {
    differing += during.pixel(border.x() + 25, y) != during.pixel(border.x() + 28, y);
  }
  EXPECT_GT(differing, during.height() / 4);
  Send(vp, QEvent::MouseButtonRelease, border + QPoint(25, 0));
  // The release commits the 25-pixel growth to the sheet, and the panes agree again.
  EXPECT_EQ(sheet.GetSize(1, zqengine::sCols), old + 25);
  EXPECT_EQ(Body()->Extent().cx, Band()->Extent().cx);
}

}  // namespace
