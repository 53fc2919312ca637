/*
 * Tests where a popup panel is placed and how it behaves while popped up. PopupPosition is checked
 * as a pure function against a fixed screen. The fixture builds a form with an anchor edit, an
 * outside button and a panel holding a child that records keys. Popup runs its own loop until the
 * panel closes and returns whether it closed accepted. Each test therefore queues its actions on a
 * zero-delay timer, which fires inside that loop.
 */
#include "jxctrls/popup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "widget_testing.h"
#include "zqqt/edges.h"

namespace {

using namespace jxctrls;

TEST(PopupPanel, PlacementUnderTheAnchorWithinTheScreen) {
  const QRect screen(0, 0, 800, 600);
  const QSize size(100, 50);
  struct Case {
    QRect anchor;
    TAlignment alignment;
    QPoint expected;
  };
  // For anchor (200,100,80,20) and a 100x50 popup: left-justified puts it at the anchor's left,
  // under the anchor's bottom at y 120. Right-justified gives 280-100 = 180, and centred gives
  // 200+(80-100)/2 = 190. At x 750 the popup's right edge, 850, would leave the screen, so the
  // popup aligns to the anchor's right edge: 790-100 = 690. At y 570 the popup's bottom, 640, is
  // past 600, so it sits above the anchor: 520.
  const Case cases[] = {
      {{200, 100, 80, 20}, TAlignment::taLeftJustify, {200, 120}},
      {{200, 100, 80, 20}, TAlignment::taRightJustify, {180, 120}},
      {{200, 100, 80, 20}, TAlignment::taCenter, {190, 120}},
      {{750, 100, 40, 20}, TAlignment::taLeftJustify, {690, 120}},  // right edge: anchor's right
      {{200, 570, 80, 20}, TAlignment::taLeftJustify, {200, 520}},  // bottom: above the anchor
      {{10, 100, 40, 20}, TAlignment::taRightJustify, {0, 120}},    // never left of the screen
      {{10, 20, 40, 590}, TAlignment::taLeftJustify, {10, 0}},      // nor above it
      // Coordinates near the int limit: the sums do not wrap round.
      {{2147483000, 2147483000, 600, 600}, TAlignment::taLeftJustify, {2147483000, 2147482950}},
  };
  for (const auto& c : cases) {
    // Past x 1000000 the screen is as large as int allows. There the anchor's bottom, 2147483600,
    // plus 50 would pass INT32_MAX, so the popup goes above the anchor, at 2147483000-50.
    const QRect on = c.anchor.x() > 1000000 ? QRect(0, 0, INT32_MAX, INT32_MAX) : screen;
    EXPECT_EQ(PopupPosition(c.anchor, size, c.alignment, on), c.expected)
        << c.anchor.x() << "," << c.anchor.y();
  }
}

// A child that records the keys it gets.
class KeyProbe : public uikit::TControlOf<QWidget> {
 public:
  using TControlOf::TControlOf;
  // The keys, in the order KeyDown saw them.
  std::vector<uikit::Word> keys;

 protected:
  void KeyDown(uikit::Word& key, uikit::TShiftState shift) override {
    keys.push_back(key);
    // Passes the key on, so the child's own handling still runs.
    TControlOf::KeyDown(key, shift);
  }
};

class PopupPanelTest : public testing::Test {
 protected:
  // The panel stays a child of the form until it pops up. The anchor holds the focus, so the tests
  // can check that the focus comes back to it.
  void SetUp() override {
    form.resize(400, 300);
    anchor = new QLineEdit(&form);
    anchor->setGeometry(10, 10, 100, 22);
    outside = new QPushButton("outside", &form);
    outside->setGeometry(200, 200, 80, 30);
    // Counts the clicks that reach the outside button, to show that a closing click is swallowed.
    QObject::connect(outside, &QPushButton::clicked, [this] { ++outside_clicks; });
    panel = new TJXPopupPanel(&form);
    child = new KeyProbe(panel);
    child->setGeometry(2, 2, 60, 40);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    anchor->setFocus();
  }

  QWidget form;
  QLineEdit* anchor = nullptr;
  QPushButton* outside = nullptr;
  TJXPopupPanel* panel = nullptr;
  KeyProbe* child = nullptr;
  int outside_clicks = 0;
};

TEST_F(PopupPanelTest, EscapeClosesUnacceptedAndEverythingReturns) {
  int popups = 0, closes = 0;
  panel->OnPopup = [&](QWidget*) { ++popups; };
  panel->OnClose = [&](QWidget*) { ++closes; };
  bool checked = false;
  // Runs inside Popup's loop: checks the popped-up state, then sends Down and Escape to the popup.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(panel->IsPopped());
    TJXPopup* popup = panel->PopupWindow();
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(child->parentWidget(), popup);
    EXPECT_EQ(popup->KeyboardChild(), child);
    // The popup sits under the anchor, with its right edge on the anchor's right edge.
    EXPECT_EQ(popup->geometry().topLeft(),
              anchor->mapToGlobal(QPoint(anchor->width() - popup->width(), anchor->height())));
    EXPECT_FALSE(panel->Popup(anchor));  // refused while popped up
    QTest::keyClick(popup, Qt::Key_Down);
    QTest::keyClick(popup, Qt::Key_Escape);
    checked = true;
  });
  // Returns only after Escape closed the panel; false means the close was not accepted.
  EXPECT_FALSE(panel->Popup(anchor));
  EXPECT_TRUE(checked);
  EXPECT_FALSE(panel->IsPopped());
  // Closing puts the child back on the panel at its old geometry.
  EXPECT_EQ(child->parentWidget(), panel);
  EXPECT_EQ(child->geometry(), QRect(2, 2, 60, 40));
  // The keys sent to the popup window reached the child as VK codes.
  EXPECT_EQ(child->keys, (std::vector<uikit::Word>{uikit::VK_DOWN, uikit::VK_ESCAPE}));
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(closes, 1);
  // Activation is the platform's: on a real X server it comes back after a
  // round trip, so wait for it rather than for one pass of the queue.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == anchor; }, 5000))
      << QApplication::focusWidget();
}

TEST_F(PopupPanelTest, CloseUpAccepts) {
  // CloseUp from inside the loop closes accepted, so Popup returns true.
  QTimer::singleShot(0, [&] { panel->CloseUp(); });
  EXPECT_TRUE(panel->Popup(anchor));
  // Activation is the platform's: on a real X server it comes back after a
  // round trip, so wait for it rather than for one pass of the queue.
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == anchor; }, 5000))
      << QApplication::focusWidget();
}

TEST_F(PopupPanelTest, AClickElsewhereClosesAndIsSwallowed) {
  // The click outside closes the panel unaccepted, and the button never hears the click.
  QTimer::singleShot(0, [&] { widgettest::WindowClick(outside, {10, 10}); });
  EXPECT_FALSE(panel->Popup(anchor));
  EXPECT_EQ(outside_clicks, 0);
  // A click inside the popup is the child's.
  int child_clicks = 0;
  child->OnClick = [&](QWidget*) {
    ++child_clicks;
    panel->CloseUp();
  };
  // In the second popup, the click lands on the child, whose handler closes the panel accepted.
  QTimer::singleShot(0, [&] { widgettest::WindowClick(child, {5, 5}); });
  EXPECT_TRUE(panel->Popup(anchor));
  EXPECT_EQ(child_clicks, 1);
}

TEST_F(PopupPanelTest, FreeingThePanelWhilePoppedUpClosesIt) {
  // Freeing the panel from inside the loop ends the loop with true.
  QTimer::singleShot(0, [&] { delete panel; });
  EXPECT_TRUE(panel->Popup(anchor));
  // The form no longer holds the panel, so the pointer is cleared.
  panel = nullptr;
}

TEST_F(PopupPanelTest, ColorToolButtonPicksIntoItsPalette) {
  auto* button = new TJXColorToolButton(&form);
  button->setGeometry(150, 10, 40, 24);
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::white);
  button->setIcon(QIcon(pixmap));
  button->show();
  // The button uses its own palette rather than the shared one.
  button->Colors().SetGlobal(false);
  button->SetAutoColor(zqbase::clRed);
  EXPECT_EQ(button->BarColor(), zqbase::clRed);
  int changes = 0, clicks = 0;
  button->OnChange = [&](QWidget*) { ++changes; };
  QObject::connect(button, &QToolButton::clicked, [&] { ++clicks; });
  button->SetAutoClick(true);
  // Runs inside the drop-down's loop: finds the colour box in the popup and clicks it at (20,3),
  // which picks colour 1.
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(button->OpenPanel());
    TJXPopup* popup = button->OpenPanel()->PopupWindow();
    ASSERT_TRUE(popup);
    auto* box = popup->findChild<TJXProColorBox*>();
    ASSERT_TRUE(box);
    widgettest::WindowClick(box, {20, 3});
  });
  // The press on the arrow opens the drop-down.
  widgettest::Press(button, {button->width() - 3, 12});
  EXPECT_EQ(button->Colors().Index(), 1);
  EXPECT_EQ(button->BarColor(), button->Colors().Colors(1));
  EXPECT_GE(changes, 1);
  // With SetAutoClick on, the pick also clicks the button once.
  EXPECT_EQ(clicks, 1);
  // The bar is drawn in the picked colour.
  EXPECT_EQ(widgettest::Grab(button).pixel(button->BarRect().center()),
            zqqt::ToQColor(button->Colors().Colors(1)).rgb());
  button->setEnabled(false);
  // A disabled button draws its bar in clBtnShadow.
  EXPECT_EQ(button->BarColor(), zqbase::clBtnShadow);
}

}  // namespace
