/*
 * Tests ControlProps through TControlOf widgets, using Counting to count how often each change
 * hook fires. It covers colour passed down to children and grandchildren, colour roles chosen by
 * widget class, and palettes lent by plain Qt parents. It also covers adopting values on
 * reparenting, Ctl3D and ShowHint inheritance, Qt font inheritance with ParentFont and tab stops,
 * and the deferred deletion done by ReleaseLater.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QPointer>

#include "uikit/control.h"
#include "uikit/release.h"
#include "widget_testing.h"
#include "zqqt/edges.h"

namespace {

using namespace uikit;
using zqbase::RGB;

// A control that counts its change hooks.
template <class QtBase>
class Counting : public TControlOf<QtBase> {
 public:
  using TControlOf<QtBase>::TControlOf;
  int colors = 0, ctl3ds = 0, fonts = 0;

 protected:
  void ColorChanged() override { ++colors; }
  void Ctl3DChanged() override { ++ctl3ds; }
  void FontChanged() override { ++fonts; }
};

TEST(ControlProps, ColorPaintsTheRoleOfTheWidgetClassAndChildrenFollowTheirParent) {
  Counting<QFrame> panel;
  auto* edit = new Counting<QLineEdit>(&panel);
  auto* label = new Counting<QFrame>(&panel);
  auto* grandchild = new Counting<QFrame>(label);
  // The colour role follows the Qt class: a QFrame paints Window and a QLineEdit paints Base.
  EXPECT_EQ(panel.ColorRole(), QPalette::Window);
  EXPECT_EQ(edit->ColorRole(), QPalette::Base);

  // Only the label and the grandchild follow their parents here. The edit does not, so its colour
  // stays its own below.
  label->SetParentColor(true);
  grandchild->SetParentColor(true);
  // The grandchild may already have fired when it took the label's colour, so its count is
  // measured from this point.
  const int before = grandchild->colors;
  panel.SetColor(zqbase::clBtnFace);  // a system colour, resolved for the palette
  EXPECT_EQ(panel.Color(), zqbase::clBtnFace);
  EXPECT_EQ(panel.palette().color(QPalette::Window), zqqt::ToQColor(zqbase::clBtnFace));
  EXPECT_EQ(label->Color(), zqbase::clBtnFace);
  EXPECT_EQ(grandchild->palette().color(QPalette::Window), zqqt::ToQColor(zqbase::clBtnFace));
  EXPECT_EQ(panel.colors, 1);
  EXPECT_EQ(grandchild->colors, before + 1);
  // The edit keeps its own colour, and its own role.
  EXPECT_NE(edit->Color(), zqbase::clBtnFace);

  // Setting a child's colour ends its following; asking again takes the
  // parent's at once.
  label->SetColor(RGB(1, 2, 3));
  EXPECT_FALSE(label->ParentColor());
  panel.SetColor(RGB(9, 9, 9));
  EXPECT_EQ(label->Color(), RGB(1, 2, 3));
  // The grandchild follows the label, which stopped following the panel, so the panel's new colour
  // stops at the label.
  EXPECT_EQ(grandchild->Color(), RGB(1, 2, 3));
  // Turning following on pulls the parent's colour at once, and it goes into the edit's own Base
  // role.
  edit->SetParentColor(true);
  EXPECT_EQ(edit->Color(), RGB(9, 9, 9));
  EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(9, 9, 9));

  // A control moved under another parent takes that parent's colour.
  Counting<QFrame> other;
  other.SetColor(RGB(200, 0, 0));
  // setParent produces a ParentChange, which makes the edit take the new parent's colour.
  edit->setParent(&other);
  EXPECT_EQ(edit->Color(), RGB(200, 0, 0));
  delete edit;
}

TEST(ControlProps, APlainQtParentLendsItsPalette) {
  QWidget plain;
  QPalette pal = plain.palette();
  pal.setColor(QPalette::Window, QColor(10, 20, 30));
  plain.setPalette(pal);
  auto* child = new Counting<QFrame>(&plain);
  child->SetParentColor(true);
  // The colour comes from the plain parent's background role, which here is its Window colour.
  EXPECT_EQ(child->Color(), RGB(10, 20, 30));
  QWidget other;
  pal.setColor(QPalette::Window, QColor(40, 50, 60));
  other.setPalette(pal);
  // Moving to another plain widget pulls that widget's palette in the same way.
  child->setParent(&other);
  EXPECT_EQ(child->Color(), RGB(40, 50, 60));
}

TEST(ControlProps, Ctl3DAndShowHintPassDownWhileTheParentFlagsAreSet) {
  Counting<QFrame> panel;
  auto* child = new Counting<QFrame>(&panel);
  auto* own = new Counting<QFrame>(&panel);
  EXPECT_TRUE(child->Ctl3D());
  EXPECT_TRUE(child->ParentCtl3D());
  // Ctl3D is already on, so this only clears the follow flag. The unchanged value fires no hook,
  // leaving own->ctl3ds at 0.
  own->SetCtl3D(true);
  panel.SetCtl3D(false);
  EXPECT_FALSE(child->Ctl3D());
  EXPECT_EQ(child->ctl3ds, 1);
  EXPECT_TRUE(own->Ctl3D());
  EXPECT_EQ(own->ctl3ds, 0);

  child->SetHint("Short|Long text");
  EXPECT_TRUE(child->toolTip().isEmpty());  // hints are off until asked for
  panel.SetShowHint(true);
  // The panel's ShowHint reaches the following child, whose tooltip shows only the part before
  // '|'.
  EXPECT_EQ(child->toolTip(), "Short");
  EXPECT_EQ(LongHint(child->Hint()), "Long text");
  child->SetShowHint(false);
  EXPECT_TRUE(child->toolTip().isEmpty());
  // Setting the child's own value ends its following.
  EXPECT_FALSE(child->ParentShowHint());
}

TEST(ControlProps, ParentFontAndTabStop) {
  Counting<QFrame> panel;
  QFont big = panel.font();
  big.setPointSize(20);
  auto* child = new Counting<QLineEdit>(&panel);
  EXPECT_TRUE(child->ParentFont());
  panel.SetFont(big);
  EXPECT_EQ(child->Font().pointSize(), 20);
  // EXPECT_GE rather than an exact count, since Qt may deliver more than one FontChange.
  EXPECT_GE(child->fonts, 1);
  QFont small = big;
  small.setPointSize(7);
  child->SetFont(small);
  EXPECT_FALSE(child->ParentFont());
  // Going back to following drops the child's own font, so the panel's 20-point font returns.
  child->SetParentFont(true);
  EXPECT_TRUE(child->ParentFont());
  EXPECT_EQ(child->Font().pointSize(), 20);

  // A QLineEdit's default focus policy includes tab focus.
  EXPECT_TRUE(child->TabStop());
  child->SetTabStop(false);
  EXPECT_EQ(child->focusPolicy(), Qt::ClickFocus);  // a click still focuses it
  child->SetTabStop(true);
  EXPECT_TRUE(child->TabStop());
}

TEST(ReleaseLater, TheObjectHidesAtOnceAndGoesAfterTheCurrentEvent) {
  QWidget top;
  QPointer<QWidget> w = new QWidget(&top);
  top.show();
  // ReleaseLater hides the widget at once, and it still exists until the deferred-delete events
  // are processed.
  ReleaseLater(w);
  ASSERT_TRUE(w);
  EXPECT_FALSE(w->isVisible());
  // Delivering the posted DeferredDelete events deletes the widget, so the QPointer reads null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(w);
  // A null argument is accepted.
  ReleaseLater(nullptr);
}

}  // namespace
