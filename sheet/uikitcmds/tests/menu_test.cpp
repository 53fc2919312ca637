// Menus: the tree, the order of updates before a menu shows, radio items,
// separators and the picture of a menu with marks and keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>

#include "uikitcmds/action.h"
#include "uikitcmds/menus.h"
#include "widget_testing.h"

namespace {

using namespace uikit;

using namespace uikitcmds;

// Sets a caption only when one is given, so an item linked to an action shows the action's
// caption, as the Merge item is expected to.
TMenuItem* NewItem(TMenuItem* parent, const QString& caption, TBasicAction* action = nullptr) {
  auto* item = new TMenuItem();
  if (!caption.isEmpty()) item->SetCaption(caption);
  if (action != nullptr) item->SetAction(action);
  parent->Add(item);
  return item;
}

TEST(Menus, TreeChangesAreReportedAndFreedItemsLeave) {
  TMainMenu menu;
  int changes = 0;
  // Counts tree changes: three adds, then the Remove of edit and the delete of open, which takes
  // it out of file, make five; deleting edit after its Remove is not counted, nor anything after
  // Unsubscribe.
  const int id = menu.Subscribe([&] { ++changes; });
  TMenuItem* file = NewItem(menu.Items(), "&File");
  TMenuItem* edit = NewItem(menu.Items(), "&Edit");
  TMenuItem* open = NewItem(file, "&Open");
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(menu.Items()->Count(), 2);
  EXPECT_EQ(open->Menu(), &menu);
  // An item with children returns its SubMenu from menu(); a childless item returns null.
  EXPECT_EQ(file->menu(), file->SubMenu());
  EXPECT_EQ(edit->menu(), nullptr);  // no children, no submenu

  menu.Items()->Remove(edit);
  EXPECT_EQ(menu.Items()->Count(), 1);
  EXPECT_EQ(edit->Menu(), nullptr);
  delete edit;
  delete open;
  EXPECT_EQ(file->Count(), 0);
  EXPECT_EQ(changes, 5);
  menu.Unsubscribe(id);
  NewItem(menu.Items(), "&View");
  EXPECT_EQ(changes, 5);
}

// G7: the actions are brought up to date before OnPopup looks at them.
TEST(Menus, ActionsAreUpdatedBeforeThePopupHandlerRuns) {
  QWidget form;
  TActionList list(&form);
  auto* merge = new TAction();
  merge->SetActionList(&list);
  merge->SetCaption("Merge");
  merge->SetEnabled(false);
  bool can_merge = true;
  std::vector<std::string> log;
  merge->OnUpdate = [&](QObject*) {
    log.push_back("update");
    merge->SetEnabled(can_merge);
  };
  TPopupMenu popup;
  TMenuItem* item = NewItem(popup.Items(), QString(), merge);
  // merge starts disabled, so OnPopup seeing it enabled shows that OnUpdate ran first.
  popup.OnPopup = [&](QObject*) {
    log.push_back(merge->Enabled() ? "popup sees enabled" : "popup sees disabled");
    // What the designer's selection menu does: show merge items only when
    // they can run.
    item->SetVisible(merge->Enabled());
  };

  // Emitting aboutToShow directly runs the pre-show sequence without putting the menu on screen.
  emit popup.Menu()->aboutToShow();
  EXPECT_EQ(log, (std::vector<std::string>{"update", "popup sees enabled"}));
  EXPECT_TRUE(item->isVisible());
  EXPECT_EQ(item->text(), QString("Merge"));

  // A submenu runs its parent item's OnClick after the same update.
  TMainMenu main;
  TMenuItem* format = NewItem(main.Items(), "F&ormat");
  NewItem(format, QString(), merge);
  log.clear();
  can_merge = false;
  format->OnClick = [&](QObject*) {
    log.push_back(merge->Enabled() ? "click sees enabled" : "click sees disabled");
  };
  // The same action now sits in two menus; with can_merge false, the update disables it before the
  // parent item's OnClick reads it.
  emit format->SubMenu()->aboutToShow();
  EXPECT_EQ(log, (std::vector<std::string>{"update", "click sees disabled"}));
}

TEST(Menus, RadioItemsShowTheirActionsMarksOnly) {
  QWidget form;
  TActionList list(&form);
  auto* normal = new TAction();
  auto* page = new TAction();
  normal->SetActionList(&list);
  page->SetActionList(&list);
  normal->SetChecked(true);
  TMainMenu menu;
  TMenuItem* view = NewItem(menu.Items(), "&View");
  TMenuItem* a = NewItem(view, QString::fromUtf8("标准视图"), normal);
  TMenuItem* b = NewItem(view, QString::fromUtf8("分页视图"), page);
  for (TMenuItem* item : {a, b}) {
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
  }
  // Radio items with the same group index share one action group, and their marks start from the
  // actions' Checked: normal is checked, page is not.
  ASSERT_NE(a->actionGroup(), nullptr);
  EXPECT_EQ(a->actionGroup(), b->actionGroup());
  EXPECT_TRUE(a->isChecked());
  EXPECT_FALSE(b->isChecked());

  // Triggering an item whose action does nothing keeps the marks as they were.
  b->trigger();
  // page has no OnExecute, so its Checked stays false and both marks are expected unchanged: the
  // marks follow the actions, not the click.
  EXPECT_TRUE(a->isChecked());
  EXPECT_FALSE(b->isChecked());

  page->OnExecute = [&](QObject*) {
    page->SetChecked(true);
    normal->SetChecked(false);
  };
  // Now the handler flips both actions' checks, and the items' marks are expected to follow.
  b->trigger();
  EXPECT_FALSE(a->isChecked());
  EXPECT_TRUE(b->isChecked());
}

TEST(Menus, ItemsWithoutActionRunTheirOnClickOrNothing) {
  TPopupMenu popup;
  int clicks = 0;
  TMenuItem* with_click = NewItem(popup.Items(), "Print");
  with_click->OnClick = [&](QObject*) { ++clicks; };
  TMenuItem* dead = NewItem(popup.Items(), "Page Setup");
  dead->SetShortCut(QKeySequence("Ctrl+P"));
  TMenuItem* separator = NewItem(popup.Items(), "-");
  // The item with an OnClick counts once; the item with neither action nor OnClick does nothing
  // when triggered.
  with_click->trigger();
  dead->trigger();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(separator->isSeparator());
  // The shortcut appears only as text after a tab, while the item's own shortcut stays empty.
  EXPECT_EQ(dead->text(), QString("Page Setup\tCtrl+P"));
  EXPECT_TRUE(dead->shortcut().isEmpty());
}

TEST(Menus, PictureOfAMenuWithMarksKeysAndIcons) {
  QWidget form;
  TActionList list(&form);
  TImageList images;
  QPixmap glyph(16, 16);
  // A transparent background leaves only the drawn letter; the painter's scope ends before the
  // pixmap becomes an icon.
  glyph.fill(Qt::transparent);
  {
    QPainter p(&glyph);
    p.setPen(Qt::black);
    p.drawText(glyph.rect(), Qt::AlignCenter, "B");
  }
  images.Add(QIcon(glyph));
  auto* bold = new TAction();
  bold->SetActionList(&list);
  bold->SetCaption("&Bold");
  bold->SetShortCut(QKeySequence("Ctrl+B"));
  // Index 0 refers to the image list that SetImages gives the popup further down.
  bold->SetImageIndex(0);
  bold->SetChecked(true);
  auto* disabled = new TAction();
  disabled->SetActionList(&list);
  disabled->SetCaption("&Unmerge");
  disabled->SetEnabled(false);

  TPopupMenu popup;
  popup.SetImages(&images);
  NewItem(popup.Items(), QString::fromUtf8("粗体(&B)"), bold);
  NewItem(popup.Items(), "-");
  TMenuItem* r1 = NewItem(popup.Items(), QString::fromUtf8("标准视图"));
  TMenuItem* r2 = NewItem(popup.Items(), QString::fromUtf8("分页视图"));
  r1->SetRadioItem(true);
  r2->SetRadioItem(true);
  r1->SetChecked(true);
  NewItem(popup.Items(), QString(), disabled);
  TMenuItem* sub = NewItem(popup.Items(), "&More");
  NewItem(sub, "Inner");

  QMenu* menu = popup.Menu();
  // popup() followed by processEvents lets the menu lay out and paint before the grab; the size
  // bounds only check that something of menu size was captured.
  menu->popup(QPoint(20, 20));
  QApplication::processEvents();
  const QImage shot = widgettest::Grab(menu);
  widgettest::SavePng(shot, "commands_popup_menu");
  menu->hide();
  EXPECT_GT(shot.width(), 60);
  EXPECT_GT(shot.height(), 80);
}

}  // namespace
