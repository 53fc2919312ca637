/*
 * Checks the flat look, which keeps a state word per widget: class flags in the bits masked by
 * 0xFFF00000 and hot reasons (focus, mouse in client or on frame, forced, hot child) in the low 16
 * bits. ComputeFlatChange is tested as a pure function from the current word plus the reason bits
 * added and removed and the application's activity. It returns the new word and which repaints,
 * list joins or leaves and parent notices follow. The fixture installs the look globally and marks
 * the application active; the tests then feed real widgets focus, hover and forced states and read
 * the word, the hot flag, the window count and frame pixels.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "jxctrls/flatlook.h"
#include "widget_testing.h"
#include "zqqt/edges.h"

namespace {

using namespace zqbase;

using namespace jxctrls;

// Converts a TColor to the QRgb that QImage::pixel returns, so expected colours compare directly.
QRgb Rgb(zqbase::TColor c) { return zqqt::ToQColor(c).rgb(); }

void Send(QWidget* w, QEvent::Type type) {
  QFocusEvent e(type, Qt::OtherFocusReason);
  QApplication::sendEvent(w, &e);
}

// The previous position (-1, -1) is passed as the old point of the hover event.
void Hover(QWidget* w, QEvent::Type type, QPoint p) {
  QHoverEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), QPointF(-1, -1));
  QApplication::sendEvent(w, &e);
}

// Every TEST_F starts with the look installed and the application active, and removes the look
// afterwards so no global state carries into the next test.
class FlatLook : public testing::Test {
 protected:
  void SetUp() override {
    InstallFlatLook();
    SetFlatAppActive(true);
  }
  void TearDown() override { RemoveFlatLook(); }
};

// Here ComputeFlatChange takes the current word, the reason bits to set, the reason bits to clear
// and whether the application is active. The first checks show a focused edit joining the list
// while the application is inactive, without becoming hot; activation then makes it hot and
// repaints only its frame.
TEST(FlatLookWord, ChangesFollowTheClassFlags) {
  const uint32_t edit = FlatClassFlags(FlatClass::kEdit) | kFlatInitialised;
  // Focused while the application is inactive: not hot; activation makes it hot
  // and repaints the frame only.
  FlatChange c = ComputeFlatChange(edit, kFlatFocused, 0, false);
  EXPECT_EQ(c.new_word, edit | kFlatFocused);
  EXPECT_TRUE(c.joins_list);
  EXPECT_FALSE(c.repaint_frame);
  c = ComputeFlatChange(c.new_word, 0, 0, true);
  EXPECT_EQ(c.new_word, edit | kFlatFocused | kFlatHot);
  EXPECT_TRUE(c.repaint_frame);
  EXPECT_FALSE(c.repaint_client);
  EXPECT_FALSE(c.joins_list);

  // Client to frame: the reasons swap, the window stays hot, nothing repaints.
  c = ComputeFlatChange(edit | kFlatMouseInClient | kFlatHot, kFlatMouseOnFrame, kFlatMouseInClient,
                        true);
  EXPECT_EQ(c.new_word, edit | kFlatMouseOnFrame | kFlatHot);
  EXPECT_TRUE(c.track_frame_leave);
  EXPECT_FALSE(c.repaint_frame || c.repaint_client || c.repaint_ring);
  EXPECT_TRUE(c.notify_parent);

  // Which part repaints on becoming hot depends on the class: the frame for edits, the ring for
  // push buttons, the client for combo boxes, and nothing for other buttons.
  struct Case {
    FlatClass cls;
    bool frame, client, ring;
  };
  const Case cases[] = {
      {FlatClass::kEdit, true, false, false},
      {FlatClass::kPushButton, false, false, true},
      {FlatClass::kOtherButton, false, false, false},  // check boxes never repaint
      {FlatClass::kComboBox, false, true, false},
  };
  for (const auto& k : cases) {
    const uint32_t word = FlatClassFlags(k.cls) | kFlatInitialised;
    c = ComputeFlatChange(word, kFlatForcedHot, 0, true);
    EXPECT_EQ(c.repaint_frame, k.frame) << static_cast<int>(k.cls);
    EXPECT_EQ(c.repaint_client, k.client) << static_cast<int>(k.cls);
    EXPECT_EQ(c.repaint_ring, k.ring) << static_cast<int>(k.cls);
    // Clearing the only reason drops the hot bit and takes the widget off the list.
    c = ComputeFlatChange(c.new_word, 0, kFlatForcedHot, true);
    EXPECT_TRUE(c.leaves_list);
    EXPECT_FALSE(c.new_word & kFlatHot);
  }
  // No parent notice with its class flag, and none without a change.
  EXPECT_FALSE(ComputeFlatChange(kFlatNoParentNotice, kFlatFocused, 0, true).notify_parent);
  EXPECT_FALSE(ComputeFlatChange(kFlatFocused, kFlatFocused, 0, false).notify_parent);
}

TEST(FlatLookWord, DropButtonWidths) {
  // Two sample widths: 17 gives 14 and 12 stays 12.
  EXPECT_EQ(FlatDropButtonWidth(17), 14);
  EXPECT_EQ(FlatDropButtonWidth(12), 12);
  // DropButtonWidth follows the system width until the look is installed and the flat width while
  // it is.
  int system = 0, flat = 0;
  DropButtonWidths(system, flat);
  EXPECT_EQ(DropButtonWidth(), system);
  InstallFlatLook();
  EXPECT_EQ(DropButtonWidth(), flat);
  RemoveFlatLook();
  EXPECT_FALSE(FlatLookInstalled());
}

// FlatWindowCount counts the widgets on the list: 1 while the edit has focus, and 0 once focus
// leaves.
TEST_F(FlatLook, FocusAndApplicationActivityMakeAnEditHot) {
  QLineEdit edit;
  edit.ensurePolished();
  EXPECT_EQ(FlatState(&edit), FlatClassFlags(FlatClass::kEdit) | kFlatInitialised);
  SetFlatAppActive(false);
  Send(&edit, QEvent::FocusIn);
  EXPECT_TRUE(FlatState(&edit) & kFlatFocused);
  EXPECT_FALSE(IsFlatHot(&edit));
  SetFlatAppActive(true);
  EXPECT_TRUE(IsFlatHot(&edit));
  EXPECT_EQ(FlatWindowCount(), 1);
  Send(&edit, QEvent::FocusOut);
  EXPECT_FALSE(IsFlatHot(&edit));
  EXPECT_EQ(FlatWindowCount(), 0);
}

// x = 0 lies on the frame, so the move swaps the client reason for the frame reason and the edit
// stays hot; only the leave clears it.
TEST_F(FlatLook, MouseFromClientOntoFrameKeepsTheEditHot) {
  QLineEdit edit;
  edit.resize(80, 22);
  edit.ensurePolished();
  Hover(&edit, QEvent::HoverEnter, {20, 10});
  EXPECT_EQ(FlatState(&edit) & 0xFFFF, kFlatMouseInClient);
  Hover(&edit, QEvent::HoverMove, {0, 10});
  EXPECT_EQ(FlatState(&edit) & 0xFFFF, kFlatMouseOnFrame);
  EXPECT_TRUE(IsFlatHot(&edit));
  Hover(&edit, QEvent::HoverLeave, {-1, -1});
  EXPECT_FALSE(IsFlatHot(&edit));
}

// SetFlatForcedHot returns the previous forced state, false when setting and true when clearing.
// Forcing the combo's edit marks the combo with kFlatChildHot and makes it hot without forcing it.
TEST_F(FlatLook, AHotChildMakesTheComboHotAndForcingAnswersThePreviousState) {
  QComboBox combo;
  combo.setEditable(true);
  combo.show();
  QLineEdit* child = combo.lineEdit();
  child->ensurePolished();
  EXPECT_FALSE(SetFlatForcedHot(child, true));
  EXPECT_TRUE(FlatForcedHot(child));
  EXPECT_FALSE(FlatForcedHot(&combo));
  EXPECT_TRUE(FlatState(&combo) & kFlatChildHot);
  EXPECT_TRUE(IsFlatHot(&combo));
  EXPECT_TRUE(SetFlatForcedHot(child, false));
  EXPECT_FALSE(IsFlatHot(&combo));
  // Check boxes keep a word too.
  QCheckBox box;
  box.ensurePolished();
  EXPECT_EQ(FlatState(&box) & 0xFFF00000, FlatClassFlags(FlatClass::kOtherButton));
  // List boxes keep none.
  QListWidget list;
  list.ensurePolished();
  EXPECT_EQ(FlatState(&list), 0u);
}

TEST_F(FlatLook, FocusInAComboBoxsEditMakesTheComboHot) {
  QWidget window;
  auto* combo = new QComboBox(&window);
  combo->setEditable(true);
  combo->move(10, 10);
  auto* other = new QLineEdit(&window);
  other->move(10, 50);
  // The cursor is moved far off the window so no hover reason can make a widget hot.
  QCursor::setPos(2000, 2000);  // no hover reasons: only the focus counts
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  combo->lineEdit()->setFocus();
  EXPECT_TRUE(IsFlatHot(combo));
  // The focus lands on the combo box itself (its edit's focus proxy).
  EXPECT_EQ(FlatState(combo) & 0xFFFF, kFlatFocused);
  other->setFocus();
  EXPECT_FALSE(IsFlatHot(combo));
  EXPECT_TRUE(IsFlatHot(other));
}

// Not hot, the left edge is button face. Hot, the frame is sunken: shadow on the left and
// highlight on the right.
TEST_F(FlatLook, FramesShowTheStateInPixels) {
  QLineEdit edit;
  edit.resize(80, 22);
  edit.ensurePolished();
  EXPECT_EQ(widgettest::Grab(&edit).pixel(0, 10), Rgb(zqbase::clBtnFace));  // flat
  SetFlatForcedHot(&edit, true);
  const QImage hot = widgettest::Grab(&edit);
  EXPECT_EQ(hot.pixel(0, 10), Rgb(zqbase::clBtnShadow));  // sunken outer
  EXPECT_EQ(hot.pixel(79, 10), Rgb(zqbase::clBtnHighlight));
  SetFlatForcedHot(&edit, false);
  // Created disabled: the disabled frame and the button face inside at once.
  QLineEdit disabled;
  disabled.setEnabled(false);
  disabled.resize(80, 22);
  disabled.ensurePolished();
  const QImage d = widgettest::Grab(&disabled);
  EXPECT_EQ(d.pixel(1, 10), Rgb(zqbase::clWindow));
  EXPECT_EQ(d.pixel(40, 3), Rgb(zqbase::clBtnFace));
}

// Builds the edit, button, combo and list in one state, for the picture.
QWidget* StateRow(const QString& title, int state) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->addWidget(new QLabel(title));
  auto* edit = new QLineEdit(u8"编辑 edit");
  auto* button = new QPushButton("Button");
  auto* combo = new QComboBox;
  combo->addItems({"Combo", "Two"});
  auto* list = new QListWidget;
  list->addItems({"List", u8"列表"});
  list->setFixedHeight(40);
  for (QWidget* w : std::initializer_list<QWidget*>{edit, button, combo, list}) {
    layout->addWidget(w);
    w->ensurePolished();
    if (state == 2) w->setEnabled(false);
    if (state == 1) SetFlatForcedHot(w, true);
  }
  return row;
}

// Only the saving of the picture is checked; its pixels are for a person to look at.
TEST_F(FlatLook, PictureOfTheStates) {
  QWidget sheet;
  auto* layout = new QVBoxLayout(&sheet);
  layout->addWidget(StateRow("not hot", 0));
  layout->addWidget(StateRow("hot", 1));
  layout->addWidget(StateRow("disabled", 2));
  sheet.resize(560, 200);
  const std::string path = widgettest::SavePng(widgettest::Grab(&sheet), "flat-look");
  EXPECT_FALSE(path.empty());
}

}  // namespace
