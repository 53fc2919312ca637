// The menu bar: one button per top-level item kept in step with the menu,
// loading, stored controls, how its buttons look as menus open and close,
// and the MDI child's icon and buttons.
#include "jxmenus/menubar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "uikitcmds/action.h"
#include "widget_testing.h"

namespace {

using namespace jxmenus;
using uikitcmds::TMainMenu;
using uikitcmds::TMenuItem;

// Builds an item with the given caption and hands it to parent through Add. It returns the new
// item so callers can nest more items under it, as FillMenu does for each top-level entry.
TMenuItem* NewItem(TMenuItem* parent, const QString& caption) {
  auto* item = new TMenuItem();
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// Reads each menu button's text in the bar's own order, so a test can compare the whole row
// against an expected list in one check.
QStringList Captions(const TJXMenuBar& bar) {
  QStringList out;
  for (auto* b : bar.MenuButtons()) out << b->text();
  return out;
}

// The designer's top-level items.
void FillMenu(TMainMenu& menu) {
  // Each of the six top-level items gets two children, so every top-level item has a submenu for
  // its button to open. The first and fifth captions both use F as their accelerator.
  for (const char* caption :
       {"文件(&F)", "编辑(&E)", "视图(&V)", "插入(&I)", "格式(&F)", "帮助(&H)"}) {
    TMenuItem* top = NewItem(menu.Items(), QString::fromUtf8(caption));
    NewItem(top, "One");
    NewItem(top, "Two");
  }
}

// A shown form 460 wide with the designer's menu on a bar across its top.
struct ShownMenuBar {
  // The menu is set before the bar is sized, so sizeHint is taken with its buttons present. Only
  // the height varies between tests; the bar always spans the full 460 width at the form's top.
  explicit ShownMenuBar(int form_height) {
    form.resize(460, form_height);
    FillMenu(menu);
    bar.SetMainMenu(&menu);
    bar.setGeometry(0, 0, 460, bar.sizeHint().height());
    form.show();
  }
  // Members are destroyed in reverse order, so bar goes first and detaches from form, and form
  // never deletes it a second time. menu also outlives bar.
  QWidget form;
  TMainMenu menu;
  TJXMenuBar bar{&form};
};

// Checks a fresh bar's defaults. It then contrasts the border width: SetBorderWidth(5) leaves a
// TJXToolBar's layout margins unchanged but grows a plain TToolBar's left margin by exactly 5.
TEST(MenuBar, StartsFlatListingCaptionsWithAllEdges) {
  TJXMenuBar bar;
  EXPECT_TRUE(bar.Flat());
  EXPECT_TRUE(bar.List());
  EXPECT_TRUE(bar.AutoSize());
  EXPECT_TRUE(bar.ShowCaptions());
  EXPECT_EQ(bar.EdgeBorders(),
            uikitcmds::ebLeft | uikitcmds::ebTop | uikitcmds::ebRight | uikitcmds::ebBottom);
  EXPECT_EQ(bar.EdgeOuter(), uikitcmds::TEdgeStyle::esNone);
  // The border width does not shrink the client area of these bars.
  TJXToolBar plain;
  const QMargins before = plain.layout()->contentsMargins();
  plain.SetBorderWidth(5);
  EXPECT_EQ(plain.layout()->contentsMargins(), before);
  uikitcmds::TToolBar ordinary;
  const QMargins ordinary_before = ordinary.layout()->contentsMargins();
  ordinary.SetBorderWidth(5);
  EXPECT_EQ(ordinary.layout()->contentsMargins().left(), ordinary_before.left() + 5);
}

TEST(MenuBar, OneButtonPerTopLevelItemKeptInStepWithTheMenu) {
  TMainMenu menu;
  FillMenu(menu);
  TJXMenuBar bar;
  bar.SetMainMenu(&menu);
  // Six buttons, one for each top-level item FillMenu made.
  ASSERT_EQ(bar.MenuButtons().size(), 6u);
  EXPECT_EQ(Captions(bar).first(), QString::fromUtf8("文件(&F)"));
  TJXToolButton* first = bar.MenuButtons()[0];
  EXPECT_TRUE(first->Grouped());
  EXPECT_TRUE(first->AllowAllUp());
  // Compares pointers: the button opens the item's own submenu object.
  EXPECT_EQ(first->menu(), menu.Items()->Items(0)->SubMenu());
  // InstantPopup opens the menu on press, with no separate arrow to click.
  EXPECT_EQ(first->popupMode(), QToolButton::InstantPopup);

  // A freed item takes its button with it; a removed one too.
  delete menu.Items()->Items(5);
  // Deleting item 5 removed its button, leaving five without any call on the bar.
  EXPECT_EQ(bar.MenuButtons().size(), 5u);
  TMenuItem* view = menu.Items()->Items(2);
  // Remove detaches the item without freeing it, so it can be inserted again below. The remaining
  // captions keep their relative order.
  menu.Items()->Remove(view);
  EXPECT_EQ(Captions(bar),
            (QStringList{QString::fromUtf8("文件(&F)"), QString::fromUtf8("编辑(&E)"),
                         QString::fromUtf8("插入(&I)"), QString::fromUtf8("格式(&F)")}));
  // Put back at its place, it gets a button there.
  menu.Items()->Insert(2, view);
  // Inserting at index 2 puts the button back at index 2, not at the end.
  EXPECT_EQ(Captions(bar)[2], QString::fromUtf8("视图(&V)"));

  // Setting the same menu changes nothing; a new menu rebuilds.
  TJXToolButton* kept = bar.MenuButtons()[0];
  bar.SetMainMenu(&menu);
  // The same pointer at index 0 shows that no rebuild happened.
  EXPECT_EQ(bar.MenuButtons()[0], kept);
  TMainMenu other;
  NewItem(other.Items(), "&Window");
  bar.SetMainMenu(&other);
  EXPECT_EQ(Captions(bar), QStringList{"&Window"});
  // The old menu's changes no longer reach the bar.
  NewItem(menu.Items(), "&Late");
  EXPECT_EQ(Captions(bar), QStringList{"&Window"});
}

// The bar learns of the menu's deletion by itself: after delete, MainMenu is null and the button
// list is empty.
TEST(MenuBar, AFreedMenuLeavesTheBarEmpty) {
  TJXMenuBar bar;
  auto* menu = new TMainMenu();
  FillMenu(*menu);
  bar.SetMainMenu(menu);
  delete menu;
  EXPECT_EQ(bar.MainMenu(), nullptr);
  EXPECT_TRUE(bar.MenuButtons().empty());
}

// Between BeginLoading and Loaded, SetMainMenu builds no buttons, and Loaded then builds all six.
// StoredControls lists only the hand-placed button, so generated buttons are not stored.
TEST(MenuBar, LoadingBuildsOnlyOnceLoadedAndGeneratedButtonsAreNotStored) {
  TMainMenu menu;
  FillMenu(menu);
  TJXMenuBar bar;
  auto* own = new uikitcmds::TToolButton(&bar);  // a button placed on the bar by hand
  bar.BeginLoading();
  bar.SetMainMenu(&menu);
  EXPECT_TRUE(bar.MenuButtons().empty());
  bar.Loaded();
  EXPECT_EQ(bar.MenuButtons().size(), 6u);
  EXPECT_EQ(bar.StoredControls(), std::vector<QWidget*>{own});
  // The buttons joined the end of the row.
  EXPECT_EQ(bar.Controls(0), own);
  EXPECT_EQ(bar.Controls(1), bar.MenuButtons()[0]);
}

// The paste action starts disabled, and its OnUpdate enables it. Emitting aboutToShow on the
// button's menu runs that update before the menu appears.
TEST(MenuBar, OpeningAButtonsMenuUpdatesItsActionsFirst) {
  QWidget form;
  uikitcmds::TActionList list(&form);
  auto* paste = new uikitcmds::TAction();
  paste->SetActionList(&list);
  paste->SetCaption("&Paste");
  paste->SetEnabled(false);
  paste->OnUpdate = [paste](QObject*) { paste->SetEnabled(true); };
  TMainMenu menu;
  TMenuItem* edit = NewItem(menu.Items(), "&Edit");
  auto* item = new TMenuItem();
  item->SetAction(paste);
  edit->Add(item);
  TJXMenuBar bar(&form);
  bar.SetMainMenu(&menu);
  // Setting the menu alone has not run the update, so the item is still disabled here.
  EXPECT_FALSE(item->isEnabled());
  emit bar.MenuButtons()[0]->menu()->aboutToShow();
  EXPECT_TRUE(item->isEnabled());
}

// "文件(&F)" and "格式(&F)" share Alt+F: the key opens the first of them.
TEST(MenuBar, ASharedAcceleratorOpensTheFirstItsMenu) {
  ShownMenuBar shown(80);
  QWidget& form = shown.form;
  TMainMenu& menu = shown.menu;
  TJXMenuBar& bar = shown.bar;
  // keyClick goes to the form's window, so the form must be active for Alt keys to reach the bar.
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // ButtonForAccel returns the first match: Alt+F gives button 0 although button 4 also carries
  // &F.
  EXPECT_EQ(bar.ButtonForAccel(QKeySequence(Qt::ALT | Qt::Key_F)), bar.MenuButtons()[0]);
  EXPECT_EQ(bar.ButtonForAccel(QKeySequence(Qt::ALT | Qt::Key_V)), bar.MenuButtons()[2]);

  std::vector<QMenu*> opened;
  // Alt+F is pressed twice. The second press again opens menu 0 and does not move on to button 4;
  // Alt+E then opens menu 1.
  for (const int key : {Qt::Key_F, Qt::Key_F, Qt::Key_E}) {
    bool seen = false;
    // The watcher fires repeatedly from the event loop. The first time a QMenu is the active
    // popup, it is recorded and closed, which lets the key press finish.
    auto close_popup = [&] {
      if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        opened.push_back(popup);
        popup->close();
        seen = true;
      }
    };
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, close_popup);
    watcher.start(0);
    QTest::keyClick(form.windowHandle(), key, Qt::AltModifier);
    // The menu opens from the event loop; wait until it was seen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 2000));
    // Closing the popup can leave the form inactive, so it is activated again before the next key.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
  // Pointer comparison: each opened popup is the item's own submenu.
  EXPECT_EQ(opened, (std::vector<QMenu*>{menu.Items()->Items(0)->SubMenu(),
                                         menu.Items()->Items(0)->SubMenu(),
                                         menu.Items()->Items(1)->SubMenu()}));
}

// Whether a menu button is drawn raised or down: a flat button at rest
// shows no edge, only the bar's face.
bool DrawnWithAnEdge(TJXToolButton* button) {
  // Row 1 at the horizontal centre is taken as the face colour. Any pixel in the leftmost or
  // rightmost column that differs from it counts as an edge, so a raised or sunken button returns
  // true.
  const QImage image = widgettest::Grab(button);
  const QRgb face = image.pixel(image.width() / 2, 1);
  for (int y = 0; y < image.height(); ++y) {
    if (image.pixel(0, y) != face || image.pixel(image.width() - 1, y) != face) return true;
  }
  return false;
}

// Joins the indices of edged buttons, e.g. "2" when only the third is drawn down and "" when none
// is, so one string comparison checks the whole row.
QString EdgedButtons(const TJXMenuBar& bar) {
  QString out;
  const auto buttons = bar.MenuButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    if (DrawnWithAnEdge(buttons[i])) out += QString::number(i);
  }
  return out;
}

// Menus opened by clicks and closed with the pointer elsewhere, as a person
// uses them: only the open menu's button is drawn down, none once closed.
TEST(MenuBar, OnlyTheOpenMenusButtonIsDrawnDown) {
  ShownMenuBar shown(200);
  QWidget& form = shown.form;
  TJXMenuBar& bar = shown.bar;
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  // The pointer itself moves (as a person's does), and the window hears it.
  const QPoint away(300, 150);
  // Moves the global cursor and also sends a move event to the form's window, so the pointer is at
  // the same place both ways.
  auto point_at = [&](QPoint at) {
    QCursor::setPos(form.mapToGlobal(at));
    QTest::mouseMove(form.windowHandle(), at);
  };
  point_at(away);
  QApplication::processEvents();
  // Before any menu opens, with the pointer away from the bar, no button shows an edge.
  ASSERT_EQ(EdgedButtons(bar), "");
  // The order 0, 2, 1 returns to a button lying between earlier ones, checking that each button
  // loses its down look once its menu closes.
  for (const int index : {0, 2, 1}) {
    TJXToolButton* button = bar.MenuButtons()[index];
    QString while_open;
    bool seen = false;
    QTimer watcher;
    // seen limits this to the first sighting. The edged buttons are captured while the popup is
    // still open, before the pointer moves onto it and it closes.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (popup == nullptr || seen) return;
      seen = true;
      while_open = EdgedButtons(bar);
      // The pointer leaves over the open menu, which then closes.
      QCursor::setPos(popup->mapToGlobal(QPoint(5, 5)));
      QTest::mouseMove(popup->windowHandle(), QPoint(5, 5));
      popup->close();
    });
    watcher.start(0);
    // The centre is mapped into form coordinates because the press is sent to the form's window,
    // not to the button.
    const QPoint centre = button->mapTo(&form, button->rect().center());
    point_at(centre);
    QTest::mousePress(form.windowHandle(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen; }, 2000));
    // Stopped so that no further timeouts run during the processEvents below.
    watcher.stop();
    // Moving the pointer away before checking keeps hover at the click point from counting as an
    // edge.
    point_at(away);
    QApplication::processEvents();
    // For example, with index 2 the only edged button while open must be "2".
    EXPECT_EQ(while_open, QString::number(index)) << "menu " << index << " open";
    EXPECT_EQ(EdgedButtons(bar), "") << "menu " << index << " closed";
  }
  widgettest::SavePng(widgettest::Grab(&bar), "menus_menu_bar_after_menus");
}

// Lays the bar above an MDI area with zero margins and spacing. The bar is created and given its
// menu before the area exists; the first test shows it then finds the area as MDIClient by itself.
class MdiTest : public testing::Test {
 protected:
  void SetUp() override {
    form.resize(520, 320);
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar = new TJXMenuBar(&form);
    FillMenu(menu);
    bar->SetMainMenu(&menu);
    area = new QMdiArea(&form);
    layout->addWidget(bar);
    layout->addWidget(area);
  }

  // Each child wraps a text edit titled with the given string and is sized 200 x 120. Empty flags
  // leave the choice to addSubWindow.
  QMdiSubWindow* AddChild(const QString& title, Qt::WindowFlags flags = {}) {
    auto* child = area->addSubWindow(new QPlainTextEdit(title), flags);
    child->setWindowTitle(title);
    child->resize(200, 120);
    child->show();
    return child;
  }

  void Show() {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  QWidget form;
  TMainMenu menu;
  TJXMenuBar* bar = nullptr;
  QMdiArea* area = nullptr;
};

TEST_F(MdiTest, AMaximisedChildShowsItsIconAndButtonsOnTheBar) {
  Show();
  ASSERT_EQ(bar->MDIClient(), area);
  QMdiSubWindow* child = AddChild("Child");
  area->setActiveSubWindow(child);
  QApplication::processEvents();
  // The panel already exists but stays hidden, as does the icon, while no child is maximised.
  ASSERT_NE(bar->IconsPanel(), nullptr);
  EXPECT_FALSE(bar->IconsPanel()->isVisible());
  EXPECT_FALSE(bar->SystemIcon()->isVisible());

  child->showMaximized();
  QApplication::processEvents();
  EXPECT_TRUE(bar->IconsPanel()->isVisible());
  EXPECT_TRUE(bar->SystemIcon()->isVisible());
  EXPECT_TRUE(bar->IconsPanel()->MinimizeButton()->isEnabled());
  EXPECT_TRUE(bar->IconsPanel()->RestoreButton()->isEnabled());
  // The icon stands before the menu's buttons, the panel at the far right.
  EXPECT_LT(bar->SystemIcon()->x(), bar->MenuButtons()[0]->x());
  // The panel's right() plus one plus the layout's right margin equals the bar width, so it sits
  // flush right. With a 520-wide bar and a margin of 2, right() would be 517.
  EXPECT_EQ(bar->IconsPanel()->geometry().right() + 1 + bar->layout()->contentsMargins().right(),
            bar->width());
  // The bar holds the child's controls: the child draws no title bar.
  EXPECT_LT(child->widget()->geometry().top(),
            child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child));
  widgettest::SavePng(widgettest::Grab(&form), "menus_mdi_maximised");

  // Restore through the panel: the controls go.
  bar->IconsPanel()->RestoreButton()->click();
  QApplication::processEvents();
  EXPECT_FALSE(child->isMaximized());
  EXPECT_FALSE(bar->IconsPanel()->isVisible());
  EXPECT_GE(child->widget()->geometry().top(),
            child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child))
      << "a restored child has its title bar again";
}

// The flags omit WindowMinimizeButtonHint. The panel then disables its minimise button but keeps
// restore enabled.
TEST_F(MdiTest, AChildWithoutAMinimiseBoxShowsADisabledMinimiseButton) {
  Show();
  QMdiSubWindow* child =
      AddChild("Fixed", Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  area->setActiveSubWindow(child);
  child->showMaximized();
  QApplication::processEvents();
  ASSERT_TRUE(bar->IconsPanel()->isVisible());
  EXPECT_FALSE(bar->IconsPanel()->MinimizeButton()->isEnabled());
  EXPECT_TRUE(bar->IconsPanel()->RestoreButton()->isEnabled());
}

TEST_F(MdiTest, IconClickOpensTheSystemMenuAndADoubleClickClosesTheChild) {
  Show();
  std::vector<QPoint> menus_at;
  // The runner records the position instead of showing a blocking menu. It is set through a
  // static, so it is cleared at the end of the test.
  TJXMDISystemIcon::SetMenuRunner([&](QMenu*, QPoint pos) { menus_at.push_back(pos); });
  QPointer<QMdiSubWindow> child = AddChild("Closing");
  area->setActiveSubWindow(child);
  child->showMaximized();
  QApplication::processEvents();
  TJXMDISystemIcon* icon = bar->SystemIcon();
  ASSERT_TRUE(icon->isVisible());

  // Each press carries an explicit timestamp, so double-click detection depends on these values,
  // not on the clock.
  auto press = [&](quint64 at) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(5, 5), icon->mapToGlobal(QPointF(5, 5)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    e.setTimestamp(at);
    QApplication::sendEvent(icon, &e);
  };
  const auto interval = static_cast<quint64>(QApplication::doubleClickInterval());
  press(10000);
  ASSERT_EQ(menus_at.size(), 1u);
  // The menu is placed at the icon's bottom-left, in global coordinates.
  EXPECT_EQ(menus_at[0], icon->mapToGlobal(QPoint(0, icon->height())));
  // 2 × interval after the first press is beyond the double-click interval, so it counts as a new
  // click.
  press(10000 + 2 * interval);  // a separate click: the menu again
  EXPECT_EQ(menus_at.size(), 2u);
  // Only interval / 2 after the previous press, so it completes a double click: no menu, and the
  // child closes.
  press(10000 + 2 * interval + interval / 2);  // the second press of a double click
  EXPECT_EQ(menus_at.size(), 2u);
  QApplication::processEvents();
  // The QPointer is null if the child was deleted; otherwise it must at least be hidden.
  EXPECT_TRUE(child == nullptr || !child->isVisible());
  TJXMDISystemIcon::SetMenuRunner(nullptr);
}

TEST_F(MdiTest, TheRealSystemMenuOpensBelowTheIconAndItsCommandsReachTheChild) {
  Show();
  QPointer<QMdiSubWindow> child = AddChild("Menu");
  area->setActiveSubWindow(child);
  child->showMaximized();
  QApplication::processEvents();
  TJXMDISystemIcon* icon = bar->SystemIcon();
  ASSERT_TRUE(icon->isVisible());
  QPoint shown_at;
  bool was_system_menu = false;
  // Inside the menu's own loop: note where it is, then pick "Restore".
  QTimer::singleShot(0, [&] {
    auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (popup == nullptr) return;
    // Compared against the child's own systemMenu, so the icon opens that menu itself.
    was_system_menu = child != nullptr && popup == child->systemMenu();
    shown_at = popup->pos();
    widgettest::SavePng(widgettest::Grab(popup), "menus_mdi_system_menu");
    for (QAction* a : popup->actions()) {
      if (a->text().contains("Restore")) {
        popup->setActiveAction(a);
        break;
      }
    }
    QTest::keyClick(popup, Qt::Key_Return);
  });
  QTest::mouseClick(icon, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(was_system_menu);
  EXPECT_EQ(shown_at, icon->mapToGlobal(QPoint(0, icon->height())));
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->isMaximized());
}

TEST_F(MdiTest, NoScrollBarsEvenWithChildrenOutsideTheArea) {
  // Set before Show. ssNone turns both policies off, so a child moved to 2000, 2000, far outside
  // the 520 x 320 form, brings no scroll bars.
  bar->SetScrollBars(TScrollStyle::ssNone);
  Show();
  QMdiSubWindow* child = AddChild("Far away");
  child->move(2000, 2000);
  QApplication::processEvents();
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());

  bar->SetScrollBars(TScrollStyle::ssBoth);
  QApplication::processEvents();
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
  // ssVertical turns the horizontal bar off and lets the vertical one appear as needed.
  bar->SetScrollBars(TScrollStyle::ssVertical);
  EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

// ClientEdge is set before the child exists. The child's widget, a QFrame, gets a sunken WinPanel
// frame.
TEST_F(MdiTest, ClientEdgeSinksNewChildren) {
  bar->SetClientEdge(true);
  Show();
  QMdiSubWindow* child = AddChild("Edged");
  QApplication::processEvents();
  auto* frame = qobject_cast<QFrame*>(child->widget());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(frame->frameShape(), QFrame::WinPanel);
}

// Deleting the area also deletes the panel and the icon (their QPointers go null) and clears
// MDIClient.
TEST_F(MdiTest, TheIconAndPanelGoWithTheArea) {
  Show();
  QMdiSubWindow* child = AddChild("Child");
  child->showMaximized();
  QApplication::processEvents();
  QPointer<TJXMDIIcons> panel = bar->IconsPanel();
  QPointer<TJXMDISystemIcon> icon = bar->SystemIcon();
  ASSERT_NE(panel, nullptr);
  delete area;
  EXPECT_EQ(panel, nullptr);
  EXPECT_EQ(icon, nullptr);
  EXPECT_EQ(bar->MDIClient(), nullptr);
}

TEST(MenuBarPicture, TheDesignersMenuAsButtons) {
  ShownMenuBar shown(60);
  TJXMenuBar& bar = shown.bar;
  QApplication::processEvents();
  const QImage shot = widgettest::Grab(&bar);
  widgettest::SavePng(shot, "menus_menu_bar");
  EXPECT_GE(shot.height(), bar.ButtonHeight());
  // Buttons sized to their captions, one after the other.
  const auto buttons = bar.MenuButtons();
  for (size_t i = 1; i < buttons.size(); ++i) {
    // right() is x + width − 1, so each button starts exactly one pixel past the previous one. A
    // button at x = 0 that is 60 wide has right() 59, and the next starts at 60.
    EXPECT_EQ(buttons[i]->x(), buttons[i - 1]->geometry().right() + 1);
  }
}

// The designer's top: the menu bar over a standard bar, in a form's layout.
TEST(MenuBarPicture, AMenuBarOverAToolBarInAForm) {
  QWidget form;
  form.resize(460, 120);
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  TMainMenu menu;
  FillMenu(menu);
  auto* bar = new TJXMenuBar(&form);
  bar->SetMainMenu(&menu);
  auto* tools = new TJXToolBar(&form);
  tools->SetAutoSize(true);
  // Only a top edge, which separates the tool bar from the menu bar above it.
  tools->SetEdgeBorders(uikitcmds::ebTop);
  uikitcmds::TImageList images;
  const QStyle::StandardPixmap glyphs[] = {QStyle::SP_FileIcon, QStyle::SP_DialogOpenButton,
                                           QStyle::SP_DialogSaveButton};
  // Three standard style icons fill the list, and the three buttons below take indices 0 to 2.
  for (auto glyph : glyphs) images.Add(form.style()->standardIcon(glyph));
  tools->SetImages(&images);
  for (int i = 0; i < 3; ++i) (new uikitcmds::TToolButton(tools))->SetImageIndex(i);
  layout->addWidget(bar);
  layout->addWidget(tools);
  layout->addStretch(1);
  form.show();
  QApplication::processEvents();
  widgettest::SavePng(widgettest::Grab(&form), "menus_menu_and_tool_bar");
  // The bar keeps its hint height, the tool bar starts on the next pixel row, and each tool button
  // is exactly ButtonWidth × ButtonHeight.
  EXPECT_EQ(bar->height(), bar->sizeHint().height());
  EXPECT_EQ(tools->y(), bar->geometry().bottom() + 1);
  EXPECT_EQ(tools->Buttons(0)->size(), QSize(tools->ButtonWidth(), tools->ButtonHeight()));
}

}  // namespace
