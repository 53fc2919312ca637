// The editor's button: widths by style, the spinner's press and repeat
// schedule on the test timer, the halves, plain clicks of the other styles,
// and a picture of each style.
#include "zqeditors/button.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "widget_testing.h"

namespace {

using namespace zqeditors;

// A new button has width 0 and height 17. Each visible style is the width of 'M' plus 6, and
// esNormal goes back to 0.
TEST(EditorButton, WidthsByStyle) {
  TZQButton button;
  EXPECT_EQ(button.width(), 0);
  EXPECT_EQ(button.height(), 17);
  const int m = QFontMetrics(button.font()).horizontalAdvance(u'M');
  for (TZQButtonStyle style : {esSpinner, esButton, esDropDown}) {
    button.SetStyle(style);
    EXPECT_EQ(button.width(), m + 6);
  }
  button.SetStyle(esNormal);
  EXPECT_EQ(button.width(), 0);
}

TEST(EditorButton, SpinnerRepeatsOnItsScheduleWhileHeld) {
  TZQButton button;
  button.SetStyle(esSpinner);
  button.resize(button.width(), 20);
  std::vector<int> clicks_ms;
  int now_ms = 0;
  button.OnClick = [&](QWidget*) { clicks_ms.push_back(now_ms); };
  widgettest::Press(&button, {3, 15});  // lower half
  EXPECT_TRUE(button.LowerHalf());
  // The simulated clock advances 50 ms before each Tick(0), so every click records the time at
  // which it fired, over 3 s of holding.
  for (now_ms = 50; now_ms <= 3000; now_ms += 50) button.Timer().Tick(0);
  widgettest::Release(&button, {3, 15});
  EXPECT_FALSE(button.Timer().IsActive(0));
  // One click on the press at 0, then 250 ms apart up to 750, 100 ms apart from 1000 to 2400, and
  // on every 50 ms tick from 2500 on.
  std::vector<int> expected = {0, 250, 500, 750};
  for (int t = 1000; t < 2500; t += 100) expected.push_back(t);
  for (int t = 2500; t <= 3000; t += 50) expected.push_back(t);
  EXPECT_EQ(clicks_ms, expected);  // no extra click on release
  // At y = 2 the press lands in the upper half.
  widgettest::Press(&button, {3, 2});
  EXPECT_FALSE(button.LowerHalf());
  widgettest::Release(&button, {3, 2});
}

// A drop-down press neither clicks nor starts the repeat timer; exactly one click comes on
// release.
TEST(EditorButton, OtherStylesClickOnceOnRelease) {
  TZQButton button;
  button.SetStyle(esDropDown);
  int clicks = 0;
  button.OnClick = [&](QWidget*) { ++clicks; };
  widgettest::Press(&button, {3, 3});
  EXPECT_TRUE(button.Pressed());
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(button.Timer().IsActive(0));
  widgettest::Release(&button, {3, 3});
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button.Pressed());
}

// The three styles stand side by side with 6 pixels between them, and the last one is flat. The
// centre of the drop-down's glyph must be drawn black.
TEST(EditorButton, PictureOfTheStyles) {
  QWidget host;
  host.resize(80, 24);
  int x = 2;
  std::vector<std::unique_ptr<TZQButton>> buttons;
  for (TZQButtonStyle style : {esSpinner, esButton, esDropDown}) {
    auto b = std::make_unique<TZQButton>(&host);
    b->SetStyle(style);
    b->setGeometry(x, 2, b->width(), 20);
    x += b->width() + 6;
    buttons.push_back(std::move(b));
  }
  buttons[2]->SetFlat(true);
  host.show();
  const QImage image = widgettest::Grab(&host);
  widgettest::SavePng(image, "editor_buttons");
  const QPoint glyph = buttons[2]->geometry().center();
  EXPECT_EQ(image.pixelColor(glyph), QColor(Qt::black));
}

}  // namespace
