/*
 * Checks how TControlOf turns Qt mouse, key and wheel events into library-level calls, and in what
 * order. Probe records each call as a short string. widgettest helpers synthesise the input
 * events, and each test compares the recorded log against a list. Other tests check that KeyPress
 * edits reach a native QLineEdit, that exceptions thrown by handlers are reported instead of
 * escaping, and the Qt-to-virtual-key and modifier mappings.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <functional>
#include <string>
#include <vector>

#include "uikit/control.h"
#include "widget_testing.h"

namespace {

using namespace uikit;
using widgettest::DoubleClick;
using widgettest::Key;
using widgettest::Press;
using widgettest::Release;

// One letter per flag in the fixed order S, A, C, L, R, D, so logs compare as exact strings. Shift
// with the left button gives "SL".
std::string ShiftText(TShiftState s) {
  std::string out;
  if (s & ssShift) out += "S";
  if (s & ssAlt) out += "A";
  if (s & ssCtrl) out += "C";
  if (s & ssLeft) out += "L";
  if (s & ssRight) out += "R";
  if (s & ssDouble) out += "D";
  return out;
}

// Logs every library-level call it receives.
class Probe : public TControlOf<QWidget> {
 public:
  std::vector<std::string> log;
  bool clear_key_down = false;
  bool clear_key_press = false;

 protected:
  // Any button other than the right one is logged as L. For example, a left press at (5,6) logs
  // "DownL[L]5,6".
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    log.push_back("Down" + std::string(b == TMouseButton::mbRight ? "R" : "L") + "[" +
                  ShiftText(s) + "]" + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseUp(TMouseButton, TShiftState, int, int) override { log.push_back("Up"); }
  void Click() override { log.push_back("Click"); }
  void DblClick() override { log.push_back("DblClick"); }
  void KeyDown(Word& key, TShiftState s) override {
    log.push_back("KeyDown " + std::to_string(key) + "[" + ShiftText(s) + "]");
    // Zeroing the key is how the test checks that a cleared KeyDown suppresses KeyPress.
    if (clear_key_down) key = 0;
  }
  void KeyPress(char16_t& ch) override {
    log.push_back("KeyPress " + std::to_string(static_cast<int>(ch)));
    if (clear_key_press) ch = 0;
  }
};

TEST(EventOrder, MouseSequencesCallTheLibraryMethodsInItsOrder) {
  struct Case {
    const char* name;
    std::function<void(QWidget*)> act;
    std::vector<std::string> expected;
  };
  // Click comes between Down and Up. Releasing at x 500, outside the 50x50 probe, gives no Click.
  // In a double click, DblClick follows the first full click, and the second press carries
  // ssDouble, logged as 'D'.
  const std::vector<Case> cases = {
      // clang-format off
      {"click", [](QWidget* w) { Press(w, {5, 6}); Release(w, {5, 6}); },
       {"DownL[L]5,6", "Click", "Up"}},
      {"double click", [](QWidget* w) { DoubleClick(w, {3, 4}); },
       {"DownL[L]3,4", "Click", "Up", "DblClick", "DownL[LD]3,4", "Up"}},
      {"release outside", [](QWidget* w) { Press(w, {5, 5}); Release(w, {500, 5}); },
       {"DownL[L]5,5", "Up"}},
      {"right button", [](QWidget* w) { Press(w, {1, 1}, Qt::RightButton); Release(w, {1, 1}, Qt::RightButton); },
       {"DownR[R]1,1", "Up"}},
      {"shift click", [](QWidget* w) { Press(w, {2, 2}, Qt::LeftButton, Qt::ShiftModifier); },
       {"DownL[SL]2,2"}},
      // clang-format on
  };
  for (const auto& c : cases) {
    Probe probe;
    probe.resize(50, 50);
    c.act(&probe);
    EXPECT_EQ(probe.log, c.expected) << c.name;
  }
}

TEST(EventOrder, KeyDownComesBeforeKeyPressAndClearingStopsTheChain) {
  Probe probe;
  // KeyDown logs the virtual key ('A' is 65) with Shift, and KeyPress logs the character code,
  // also 65.
  Key(&probe, Qt::Key_A, Qt::ShiftModifier, "A");
  EXPECT_EQ(probe.log, (std::vector<std::string>{"KeyDown 65[S]", "KeyPress 65"}));

  probe.log.clear();
  probe.clear_key_down = true;
  // With KeyDown clearing the key, 'b' never reaches KeyPress.
  Key(&probe, Qt::Key_B, Qt::NoModifier, "b");
  EXPECT_EQ(probe.log, (std::vector<std::string>{"KeyDown 66[]"}));

  probe.log.clear();
  probe.clear_key_down = false;
  // The expected log shows Ctrl+Return giving virtual key 13 and then the character 10, not the
  // "\r" the event carries.
  Key(&probe, Qt::Key_Return, Qt::ControlModifier, "\r");
  EXPECT_EQ(probe.log, (std::vector<std::string>{"KeyDown 13[C]", "KeyPress 10"}));

  probe.log.clear();
  // A key with no text produces only KeyDown. 37 is VK_LEFT, as the mapping table below also
  // checks.
  Key(&probe, Qt::Key_Left);  // no character
  EXPECT_EQ(probe.log, (std::vector<std::string>{"KeyDown 37[]"}));
}

// An edit whose KeyPress turns digits into stars and swallows 'x'.
class FilterEdit : public TControlOf<QLineEdit> {
 protected:
  // Setting ch to 0 drops the character, and any other value replaces it.
  void KeyPress(char16_t& ch) override {
    if (ch == u'x')
      ch = 0;
    else if (ch >= u'0' && ch <= u'9')
      ch = u'*';
  }
};

TEST(EventOrder, ReplacedOrClearedCharactersReachTheNativeEditAsChanged) {
  FilterEdit edit;
  // a passes, 1 becomes '*', x is dropped, 2 becomes '*' and b passes, giving "a**b".
  widgettest::Type(&edit, "a1x2b");
  EXPECT_EQ(edit.text(), "a**b");
}

TEST(EventOrder, AnExceptionInAHandlerIsReportedAndDoesNotEscape) {
  // Drains any earlier reports, so the comparison below sees only this test's exception.
  widgettest::TakeReportedExceptions();
  TControlOf<QWidget> w;
  w.resize(20, 20);
  w.OnClick = [](QWidget*) { throw std::runtime_error("boom"); };
  Press(&w, {1, 1});
  Release(&w, {1, 1});
  EXPECT_EQ(widgettest::TakeReportedExceptions(), (std::vector<std::string>{"boom"}));
}

TEST(EventOrder, TheWheelAsksTheGeneralHandlerFirstThenTheDirectedOne) {
  TControlOf<QWidget> w;
  w.resize(40, 40);
  std::vector<std::string> log;
  bool use_general = false;
  // The general handler runs first. If it sets handled, the directed Up or Down handler is
  // skipped.
  w.OnMouseWheel = [&](QWidget*, TShiftState s, int delta, QPoint, bool& handled) {
    log.push_back("Wheel " + std::to_string(delta) + "[" + ShiftText(s) + "]");
    handled = use_general;
  };
  w.OnMouseWheelDown = [&](QWidget*, TShiftState, QPoint, bool& handled) {
    log.push_back("Down");
    handled = true;
  };
  w.OnMouseWheelUp = [&](QWidget*, TShiftState, QPoint, bool&) { log.push_back("Up"); };
  // -120 with Ctrl logs the general handler and then Down, and +240 logs the general handler and
  // then Up. Once use_general sets handled, the third wheel turn logs only the general handler.
  widgettest::Wheel(&w, {5, 5}, -120, Qt::ControlModifier);
  widgettest::Wheel(&w, {5, 5}, 240);
  use_general = true;
  widgettest::Wheel(&w, {5, 5}, -120);
  EXPECT_EQ(log, (std::vector<std::string>{"Wheel -120[C]", "Down", "Wheel 240[]", "Up",
                                           "Wheel -120[]"}));
}

TEST(KeyMapping, QtKeysMapToVirtualKeys) {
  struct Case {
    int qt;
    bool keypad;
    Word vk;
  };
  // The keypad flag picks numpad codes: Key_5 gives VK_NUMPAD0 + 5 and Minus gives VK_SUBTRACT
  // instead of VK_OEM_MINUS. Letters and digits map to their uppercase ASCII codes, Backtab maps
  // to VK_TAB and Key_unknown maps to 0.
  const Case cases[] = {
      // clang-format off
      {Qt::Key_A, false, 0x41},        {Qt::Key_Z, false, 0x5A},       {Qt::Key_5, false, 0x35},
      {Qt::Key_5, true, VK_NUMPAD0 + 5}, {Qt::Key_F1, false, VK_F1},   {Qt::Key_F12, false, VK_F12},
      {Qt::Key_Return, false, VK_RETURN}, {Qt::Key_Enter, true, VK_RETURN},
      {Qt::Key_Escape, false, VK_ESCAPE}, {Qt::Key_Backspace, false, VK_BACK},
      {Qt::Key_Tab, false, VK_TAB},    {Qt::Key_Backtab, false, VK_TAB},
      {Qt::Key_PageUp, false, VK_PRIOR}, {Qt::Key_PageDown, false, VK_NEXT},
      {Qt::Key_Home, false, VK_HOME},  {Qt::Key_End, false, VK_END},
      {Qt::Key_Left, false, VK_LEFT},  {Qt::Key_Up, false, VK_UP},
      {Qt::Key_Right, false, VK_RIGHT}, {Qt::Key_Down, false, VK_DOWN},
      {Qt::Key_Insert, false, VK_INSERT}, {Qt::Key_Delete, false, VK_DELETE},
      {Qt::Key_Space, false, VK_SPACE}, {Qt::Key_Shift, false, VK_SHIFT},
      {Qt::Key_Control, false, VK_CONTROL}, {Qt::Key_Alt, false, VK_MENU},
      {Qt::Key_Minus, false, VK_OEM_MINUS}, {Qt::Key_Minus, true, VK_SUBTRACT},
      {Qt::Key_Plus, true, VK_ADD},    {Qt::Key_Period, true, VK_DECIMAL},
      {Qt::Key_Comma, false, VK_OEM_COMMA}, {Qt::Key_Slash, false, VK_OEM_2},
      {Qt::Key_Menu, false, VK_APPS},  {Qt::Key_unknown, false, 0},
      // clang-format on
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeyFromQt(c.qt, c.keypad), c.vk) << std::hex << c.qt;
  }
  EXPECT_EQ(ShiftFromModifiers(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
            ssShift | ssCtrl | ssAlt);
  EXPECT_EQ(ShiftFromButtons(Qt::LeftButton | Qt::MiddleButton), ssLeft | ssMiddle);
}

}  // namespace
