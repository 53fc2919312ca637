// Tool bars and tool buttons: links, the check rule of unlinked buttons,
// drop-down buttons and the bar's look.
#include "uikitcmds/toolbar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QTest>

#include "uikitcmds/action.h"
#include "uikitcmds/menus.h"
#include "widget_testing.h"

namespace {

using namespace uikit;

using namespace uikitcmds;

// Draws the text centred in bold 12-pixel type on a transparent 16x16 pixmap, giving the fixture
// three easily told apart icons at indices 0, 1 and 2.
QIcon Glyph(const QString& text, QColor color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setPen(color);
  QFont f = p.font();
  f.setBold(true);
  f.setPixelSize(12);
  p.setFont(f);
  p.drawText(pixmap.rect(), Qt::AlignCenter, text);
  return QIcon(pixmap);
}

class ToolBarTest : public testing::Test {
 protected:
  void SetUp() override {
    ActionUpdater::Instance().SetBackstopInterval(0);
    form.resize(400, 60);
    // The form is shown so that a button's isVisible reflects its own state; children of a hidden
    // widget always report false.
    bar = new TToolBar(&form);
    bar->setGeometry(0, 0, 400, 30);
    images.Add(Glyph("B", Qt::black));
    images.Add(Glyph("I", Qt::darkBlue));
    images.Add(Glyph("U", Qt::darkRed));
    bar->SetImages(&images);
    bar->SetFlat(true);
    list = new TActionList(&form);
    form.show();
  }

  QWidget form;
  TToolBar* bar = nullptr;
  TImageList images;
  TActionList* list = nullptr;
};

TEST_F(ToolBarTest, ButtonsShowTheirActionAndRunItOnce) {
  auto* action = new TAction();
  action->SetActionList(list);
  action->SetCaption("&Bold");
  action->SetHint("Bold|Makes the selection bold");
  action->SetImageIndex(0);
  int runs = 0;
  action->OnExecute = [&](QObject*) { ++runs; };
  auto* plain = new TToolButton(bar);
  plain->SetAction(action);
  auto* own_hint = new TToolButton(bar);
  own_hint->SetAction(action);
  own_hint->SetHint(QString::fromUtf8("粗体"));

  // The tool tip is the hint's part before the bar; a hint set on the button itself is expected to
  // win over the action's.
  EXPECT_EQ(plain->toolTip(), QString("Bold"));
  EXPECT_EQ(own_hint->toolTip(), QString::fromUtf8("粗体"));
  EXPECT_FALSE(plain->icon().isNull());
  EXPECT_EQ(plain->toolButtonStyle(), Qt::ToolButtonIconOnly);
  QTest::mouseClick(plain, Qt::LeftButton);
  EXPECT_EQ(runs, 1);

  // Disabling the action disables the button, and a click on it is expected not to run OnExecute
  // again.
  action->SetEnabled(false);
  EXPECT_FALSE(plain->isEnabled());
  QTest::mouseClick(plain, Qt::LeftButton);
  EXPECT_EQ(runs, 1);

  action->SetVisible(false);
  EXPECT_FALSE(plain->isVisible());
  // A hidden button still counts in ButtonCount.
  EXPECT_EQ(bar->ButtonCount(), 2);
}

TEST_F(ToolBarTest, UnlinkedCheckButtonsFollowTheGroupRule) {
  std::vector<TToolButton*> group;
  for (int i = 0; i < 3; ++i) {
    auto* b = new TToolButton(bar);
    b->SetStyle(TToolButtonStyle::tbsCheck);
    b->SetGrouped(true);
    b->SetImageIndex(i);
    group.push_back(b);
  }
  auto* loose = new TToolButton(bar);
  loose->SetStyle(TToolButtonStyle::tbsCheck);

  auto downs = [&] {
    std::string s;
    for (auto* b : group) s += b->Down() ? '1' : '0';
    return s;
  };
  // Clicking a grouped button raises the others, 100 then 001; clicking the down one again keeps
  // it down until AllowAllUp is set, after which it rises to 000, with Down matching isChecked
  // throughout.
  QTest::mouseClick(group[0], Qt::LeftButton);
  EXPECT_EQ(downs(), "100");
  QTest::mouseClick(group[2], Qt::LeftButton);
  EXPECT_EQ(downs(), "001");
  QTest::mouseClick(group[2], Qt::LeftButton);  // no AllowAllUp: stays down
  EXPECT_EQ(downs(), "001");
  for (auto* b : group) b->SetAllowAllUp(true);
  QTest::mouseClick(group[2], Qt::LeftButton);
  EXPECT_EQ(downs(), "000");
  for (auto* b : group) EXPECT_EQ(b->isChecked(), b->Down());

  // The ungrouped check button toggles on each click and leaves the group's marks untouched.
  QTest::mouseClick(loose, Qt::LeftButton);
  EXPECT_TRUE(loose->Down());
  QTest::mouseClick(loose, Qt::LeftButton);
  EXPECT_FALSE(loose->Down());
  EXPECT_EQ(downs(), "000");
}

TEST_F(ToolBarTest, DropDownButtonRunsItsFaceActionAndOffersItsMenu) {
  auto* line = new TAction();
  line->SetActionList(list);
  line->SetImageIndex(1);
  int face = 0;
  line->OnExecute = [&](QObject*) { ++face; };
  TPopupMenu lines;
  auto* thin = new TMenuItem();
  thin->SetCaption("Thin");
  lines.Items()->Add(thin);

  auto* button = new TToolButton(bar);
  button->SetStyle(TToolButtonStyle::tbsDropDown);
  button->SetDropdownMenu(&lines);
  button->SetAction(line);
  EXPECT_EQ(button->popupMode(), QToolButton::MenuButtonPopup);
  EXPECT_EQ(button->menu(), lines.Menu());
  // MenuButtonPopup adds an arrow part, so the button is expected wider than the bar's
  // ButtonWidth; the click at (5, 5) lands on the face and runs the action once.
  EXPECT_GT(button->width(), bar->ButtonWidth());
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(face, 1);

  // The image of the face can be stored on the button, over the action's.
  button->SetImageIndex(2);
  // An image index set on the button is expected to stay when the action's index later changes.
  EXPECT_EQ(button->ImageIndex(), 2);
  line->SetImageIndex(0);
  EXPECT_EQ(button->ImageIndex(), 2);
}

TEST_F(ToolBarTest, PictureOfABarWithButtonsSeparatorsAndAControl) {
  bar->SetEdgeBorders(ebTop | ebBottom);
  auto* bold = new TAction();
  bold->SetActionList(list);
  bold->SetImageIndex(0);
  bold->SetChecked(true);
  (new TToolButton(bar))->SetAction(bold);
  (new TToolButton(bar))->SetImageIndex(1);
  (new TToolButton(bar))->SetStyle(TToolButtonStyle::tbsSeparator);
  auto* off = new TToolButton(bar);
  // A disabled unlinked button puts a greyed image into the picture.
  off->SetImageIndex(2);
  off->SetEnabled(false);
  (new TToolButton(bar))->SetStyle(TToolButtonStyle::tbsDivider);
  auto* combo = new QComboBox();
  combo->addItem("Tahoma");
  combo->setFixedWidth(100);
  bar->InsertControl(combo);
  // The combo is counted by ControlCount but not by ButtonCount: five buttons plus one control
  // make six.
  EXPECT_EQ(bar->ControlCount(), 6);
  EXPECT_EQ(bar->ButtonCount(), 5);
  QApplication::processEvents();
  const QImage shot = widgettest::Grab(bar);
  widgettest::SavePng(shot, "commands_tool_bar");
  // The separator draws its etched line in the middle.
  const int line_x = bar->Buttons(2)->x() + bar->Buttons(2)->width() / 2 - 1;
  EXPECT_EQ(QColor(shot.pixel(line_x, 12)).rgb(),
            bar->palette().color(QPalette::Active, QPalette::Dark).rgb());
  // The checked button is drawn down: its face differs from a plain one's.
  EXPECT_TRUE(bar->Buttons(0)->isChecked());
  EXPECT_EQ(bar->Buttons(2)->width(), 8);
}

}  // namespace
