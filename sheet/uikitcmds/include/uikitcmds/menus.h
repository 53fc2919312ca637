// Menus: a tree of items shown as Qt menus. An item is a QAction (for its
// place in a QMenu) that gets a QMenu of its own once it has children. An
// item linked to an action shows the action's state, and the caption, hint,
// shortcut text and image unless it stored its own. Clicking an item runs
// its OnClick, else its action's Execute.
//
// Item shortcuts are only shown ("caption<Tab>keys"), never registered: the
// action added to the form registers its shortcut once.
//
// Before a menu shows, the actions of its items are updated, then the
// parent item's OnClick (for a submenu) or the popup menu's OnPopup runs, so
// a handler sees up-to-date action states.
//
// Radio items with the same GroupIndex under one parent are drawn with radio
// marks; the check marks still come only from the items' (or actions')
// Checked. Menus are never merged.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "uikitcmds/action.h"
#include "uikitcmds/images.h"

class QActionGroup;

namespace uikitcmds {

class TMenu;

class TMenuItem : public QAction {
 public:
  explicit TMenuItem(QObject* owner = nullptr);
  ~TMenuItem() override;

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }

  // ---- the tree ----
  int Count() const { return static_cast<int>(items_.size()); }
  TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
  TMenuItem* Parent() const { return parent_; }
  int IndexOf(const TMenuItem* item) const;
  // Takes `item` (and ownership) at the end or at `index`.
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Gives `item` up without freeing it (the caller owns it again).
  void Remove(TMenuItem* item);
  // The menu the item belongs to (through its root), or null.
  TMenu* Menu() const;
  // The item's own Qt menu (created with its first child), or null.
  QMenu* SubMenu() const { return submenu_.get(); }
  // Creates the submenu even without children (a popup menu's root).
  QMenu* EnsureSubMenu();

  // ---- properties (own values; a linked action's win unless stored) ----
  QString Caption() const;
  void SetCaption(const QString& caption);
  bool IsSeparator() const { return Caption() == QStringLiteral("-"); }
  QString Hint() const;
  void SetHint(const QString& hint);
  QKeySequence ShortCut() const;
  void SetShortCut(const QKeySequence& shortcut);
  int ImageIndex() const;
  void SetImageIndex(int index);
  bool Checked() const;
  void SetChecked(bool checked);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  bool RadioItem() const { return radio_item_; }
  void SetRadioItem(bool radio);
  int GroupIndex() const { return group_index_; }
  void SetGroupIndex(int index);

  TBasicAction* Action() const { return link_.Action(); }
  void SetAction(TBasicAction* action) { link_.SetAction(action); }

  TNotifyEvent OnClick;
  // What a click does: OnClick, else the action's Execute.
  virtual void Click();
  // Updates the linked action (the idle update of one client).
  void InitiateAction() { link_.Update(); }
  // Updates the actions of the children, then runs this item's OnClick
  // when it has one (a submenu about to open).
  void PrepareSubMenu();

  // Re-applies the shown state (text, marks, icon) to the Qt action.
  void Refresh();

 private:
  friend class TMenu;
  void ChildrenChanged();
  void RefreshRadioGroups();
  void OnTriggered();

  ActionLink link_;
  TMenuItem* parent_ = nullptr;
  TMenu* root_of_ = nullptr;  // set on a menu's root item
  std::vector<TMenuItem*> items_;
  std::unique_ptr<QMenu> submenu_;
  std::vector<QActionGroup*> radio_groups_;

  QString caption_;
  QString hint_;
  QKeySequence shortcut_;
  int image_index_ = -1;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool radio_item_ = false;
  int group_index_ = 0;
  // Which own values override a linked action's.
  bool caption_stored_ = false;
  bool hint_stored_ = false;
  bool shortcut_stored_ = false;
  bool image_stored_ = false;
};

// A menu: a root item whose children are the menu's items.
class TMenu : public QObject {
 public:
  explicit TMenu(QObject* owner = nullptr);
  ~TMenu() override;

  TMenuItem* Items() const { return root_; }
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);

  // Told whenever the items under the root change (added, removed, freed).
  // Returns an id for Unsubscribe.
  int Subscribe(std::function<void()> on_change);
  void Unsubscribe(int id);
  void Changed();

 private:
  TMenuItem* root_;
  QPointer<TImageList> images_;
  std::vector<std::pair<int, std::function<void()>>> subscribers_;
  int next_id_ = 1;
};

class TMainMenu : public TMenu {
 public:
  using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(QObject* owner = nullptr);

  // The Qt menu shown.
  QMenu* Menu() const { return Items()->SubMenu(); }
  // Shows the menu at a screen position (does not wait).
  void Popup(int x, int y);
  // Runs before the menu shows, after its actions were updated.
  TNotifyEvent OnPopup;
  // The control the menu was last shown for.
  QWidget* PopupComponent() const { return popup_component_; }
  void SetPopupComponent(QWidget* widget) { popup_component_ = widget; }

 private:
  QPointer<QWidget> popup_component_;
};

}  // namespace uikitcmds
