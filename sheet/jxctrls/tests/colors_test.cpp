/*
 * Checks the repeat schedule, the 56-entry TJXColors palette and the TJXColorBox grid. Palettes
 * start shared across the process, so every global palette sees and is notified of changes to the
 * shared entries. Tests that change shared entries put them back before they end. The box tests
 * check layout, hit-testing, the automatic band, mouse dragging, the colour dialog hook and
 * repaints after shared changes.
 */
#include "jxctrls/colors.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "widget_testing.h"
#include "zqqt/edges.h"

namespace {

using namespace zqbase;

using namespace jxctrls;
using zqbase::RGB;

// The ticks, counted from 1, at which RepeatDue reports a step, with the counter starting at start
// and checked once per tick.
std::vector<int> FiringTicks(int start, bool fast, int ticks) {
  std::vector<int> fired;
  int counter = start;
  for (int tick = 1; tick <= ticks; ++tick)
    if (RepeatDue(counter, fast)) fired.push_back(tick);
  return fired;
}

TEST(RepeatDue, SlowAndFastSchedules) {
  // From 0, slow: counts 5, 10, 15, then even counts 20..198, then every tick.
  std::vector<int> expected = {5, 10, 15};
  for (int c = 20; c < 200; c += 2) expected.push_back(c);
  for (int c = 200; c <= 210; ++c) expected.push_back(c);
  EXPECT_EQ(FiringTicks(0, false, 210), expected);
  // From -10, fast (the spin buttons): 250 ms after the press, every 250 ms,
  // every 100 ms from 1.5 s, every 50 ms from 3 s (a tick is 50 ms).
  const std::vector<int> fast = FiringTicks(-10, true, 64);
  // From -10, the first step comes at tick 5 (250 ms). Steps come every 5 ticks up to 30, every 2
  // ticks up to 60, then every tick.
  EXPECT_EQ(fast, (std::vector<int>{5,  10, 15, 20, 25, 30, 32, 34, 36, 38, 40, 42, 44,
                                    46, 48, 50, 52, 54, 56, 58, 60, 61, 62, 63, 64}));
  EXPECT_EQ(IMin(3, -2), -2);
  EXPECT_EQ(IMax(3, -2), 3);
}

TEST(JXColors, IndexColourAndRangeRules) {
  int changes = 0;
  TJXColors c([&] { ++changes; });
  EXPECT_EQ(c.Index(), -1);
  EXPECT_TRUE(c.Global());
  // Valid indices are 0 to 55; others read as clNone.
  EXPECT_EQ(c.Colors(56), zqbase::clNone);
  EXPECT_EQ(c.Colors(-1), zqbase::clNone);
  EXPECT_EQ(c.Colors(1), RGB(146, 48, 0));
  c.SetIndex(-5);  // ignored
  EXPECT_EQ(changes, 0);
  c.SetIndex(60);  // above 55: none, unchanged
  EXPECT_EQ(changes, 0);
  // Matching compares the resolved colour, so a system colour finds the white entry at 39.
  c.SetColor(zqbase::clWindow);  // a system colour equal to white
  EXPECT_EQ(c.Index(), 39);
  EXPECT_EQ(changes, 1);
  c.SetColor(RGB(1, 2, 3));
  EXPECT_EQ(c.Index(), -1);
  // RGB(0,0,127) is in the table more than once, and the lowest index, 5, is taken.
  c.SetColor(RGB(0, 0, 127));  // the first match wins
  EXPECT_EQ(c.Index(), 5);
  c.SetColor(zqbase::clNone);
  EXPECT_EQ(c.Index(), -1);
  c.SetColors(70, RGB(1, 1, 1));  // ignored
  // Four notifications: index 39, index -1, index 5 and index -1 again. The write to entry 70 is
  // out of range and fires none.
  EXPECT_EQ(changes, 4);
}

TEST(JXColors, GlobalPalettesShareTheirEntries) {
  int a_changes = 0, b_changes = 0, own_changes = 0;
  TJXColors a([&] { ++a_changes; });
  TJXColors b([&] { ++b_changes; });
  TJXColors own([&] { ++own_changes; });
  own.SetGlobal(false);
  // Leaving the shared palette notifies too, so the count is reset.
  own_changes = 0;
  a.SetColors(3, RGB(9, 9, 9));
  EXPECT_EQ(b.Colors(3), RGB(9, 9, 9));
  // Own entries are separate copies, so they keep the default table.
  EXPECT_EQ(own.Colors(3), RGB(0, 48, 0));
  EXPECT_EQ(a_changes, 1);
  EXPECT_EQ(b_changes, 1);
  EXPECT_EQ(own_changes, 0);
  own.SetColors(4, RGB(7, 7, 7));  // only its own entry
  EXPECT_EQ(a.Colors(4), RGB(0, 48, 96));
  {
    TJXColors fresh;
    EXPECT_EQ(fresh.Colors(3), RGB(9, 9, 9));  // joins with the shared colours
  }
  // The shared palette persists across tests, so the entry is put back.
  a.SetColors(3, RGB(0, 48, 0));  // restore the process-wide palette
  EXPECT_EQ(b.Colors(3), RGB(0, 48, 0));
}

TEST(JXColors, AssignAndTheDataProperty) {
  TJXColors own;
  own.SetGlobal(false);
  own.SetColors(1, RGB(0x11, 0x22, 0x33));
  own.SetIndex(7);
  TJXColors copy;
  // Assign copies the shared flag, the index and the entries.
  copy.Assign(&own);
  EXPECT_FALSE(copy.Global());
  EXPECT_EQ(copy.Index(), 7);
  EXPECT_EQ(copy.Colors(1), RGB(0x11, 0x22, 0x33));
  EXPECT_TRUE(copy.DataStored());
  const std::string data = copy.Data();
  // 224 bytes hold 56 entries of 4 bytes; entry n starts at byte 4n, red first, with a zero fourth
  // byte.
  ASSERT_EQ(data.size(), 224u);
  EXPECT_EQ(data.substr(4, 4), std::string("\x11\x22\x33\x00", 4));
  EXPECT_EQ(data.substr(8, 4), std::string("\x30\x30\x00\x00", 4));  // (48,48,0)
  TJXColors read;
  read.SetGlobal(false);
  // Short data is refused and leaves the entries as they were.
  EXPECT_FALSE(read.SetData(data.substr(0, 200)));
  EXPECT_EQ(read.Colors(1), RGB(146, 48, 0));
  EXPECT_TRUE(read.SetData(data));
  EXPECT_EQ(read.Colors(1), RGB(0x11, 0x22, 0x33));
  // Assigning null goes back to the shared defaults, with nothing to store.
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Global());
  EXPECT_FALSE(copy.DataStored());
  EXPECT_EQ(copy.Colors(1), RGB(146, 48, 0));
}

TEST(ColorBox, LayoutAndHitTest) {
  TJXColorBox box;
  // The cells are 18x18 pixels, 8 to a row.
  EXPECT_EQ(box.size(), QSize(144, 136));
  const ColorBoxLayout l = box.Layout();
  EXPECT_EQ(l.cell_width, 18);
  EXPECT_EQ(l.row_height, 18);
  widgettest::Press(&box, {20, 3});
  EXPECT_EQ(box.OwnColors().Index(), 1);
  struct Case {
    QPoint p;
    int hit;
  };
  const Case cases[] = {{{0, 0}, 0},   {{143, 0}, 7},  {{0, 89}, 32},    {{0, 91}, -2},
                        {{0, 99}, -2}, {{0, 100}, 40}, {{143, 135}, 55}, {{144, 5}, -2}};
  for (const auto& c : cases) EXPECT_EQ(l.HitTest(c.p), c.hit) << c.p.x() << "," << c.p.y();
}

TEST(ColorBox, AClickLandsOnTheCellPaintedUnderTheMouse) {
  // At this height the two row formulas of old differ by one pixel a row.
  TJXColorBox box;
  box.SetAutoSize(false);
  box.resize(144, 139);
  const ColorBoxLayout l = box.Layout();
  // At a height of 139, each row is 19 pixels.
  EXPECT_EQ(l.row_height, 19);
  // Row 4 at 19 pixels runs from y 76 to 94, so y 90 is both painted and hit as index 32.
  const QPoint p(9, 90);  // near the bottom of row 4: the old hit rows ended at 89
  const QImage image = widgettest::Grab(&box);
  EXPECT_EQ(image.pixel(p), zqqt::ToQColor(box.OwnColors().Colors(32)).rgb());
  widgettest::Press(&box, p);
  EXPECT_EQ(box.OwnColors().Index(), 32);
}

TEST(ColorBox, AutomaticBandMouseAndDialog) {
  TJXColorBox box;
  box.OwnColors().SetGlobal(false);
  int changes = 0;
  box.OnChange = [&](QWidget*) { ++changes; };
  box.SetAutoText("Automatic");
  const int band = box.BandHeight();
  EXPECT_GT(band, 16);
  // The automatic band adds its height above the grid.
  EXPECT_EQ(box.height(), 136 + band);
  box.OwnColors().SetIndex(3);
  widgettest::Press(&box, {70, 5});
  EXPECT_EQ(box.OwnColors().Index(), -1);
  // SetIndex(3) and the band click each fire OnChange.
  EXPECT_EQ(changes, 2);
  // The band shows sunken while the automatic entry is chosen.
  EXPECT_EQ(widgettest::Grab(&box).pixel(0, 0), zqqt::ToQColor(zqbase::clBtnShadow).rgb());

  // Dragging with the button held follows the mouse.
  widgettest::Press(&box, {1, band + 1});
  // The drag from index 0 to index 1 follows the mouse.
  widgettest::Move(&box, {20, band + 1}, Qt::LeftButton);
  EXPECT_EQ(box.OwnColors().Index(), 1);

  std::vector<TColor> asked;
  SetColorDialogHook([&](TColor initial, QWidget*) -> std::optional<TColor> {
    asked.push_back(initial);
    return RGB(1, 2, 3);
  });
  box.SetDialog(TJXColorDialog::cbdRightClick);
  widgettest::Press(&box, {40, band + 1}, Qt::RightButton);
  widgettest::Release(&box, {40, band + 1}, Qt::RightButton);
  EXPECT_EQ(box.OwnColors().Colors(2), RGB(1, 2, 3));
  box.SetDialog(TJXColorDialog::cbdDblClick);
  widgettest::DoubleClick(&box, {60, band + 1});
  EXPECT_EQ(box.OwnColors().Colors(3), RGB(1, 2, 3));
  EXPECT_EQ(box.OwnColors().Index(), 3);
  SetColorDialogHook({});
  // The dialog starts from each cell's current colour: entry 2 is (48,48,0) and entry 3 is
  // (0,48,0). The result replaces the entry, and the double click also selects it.
  EXPECT_EQ(asked, (std::vector<TColor>{RGB(48, 48, 0), RGB(0, 48, 0)}));
}

TEST(ColorBox, AGlobalChangeRepaintsEveryBoxAndFiresItsEvent) {
  TJXColorBox one, two;
  int two_changes = 0;
  two.OnChange = [&](QWidget*) { ++two_changes; };
  one.OwnColors().SetColors(3, RGB(5, 5, 5));
  // Box two shares the palette, so one's change fires two's OnChange.
  EXPECT_EQ(two_changes, 1);
  EXPECT_EQ(two.OwnColors().Colors(3), RGB(5, 5, 5));
  // Puts the shared entry back for later tests.
  one.OwnColors().SetColors(3, RGB(0, 48, 0));
}

}  // namespace
