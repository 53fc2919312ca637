/*
 * Builds menu trees on QAction and QMenu. Each TMenuItem is a QAction that owns its children; its
 * QMenu submenu is made on the first insert and attached through setMenu only while the item has a
 * parent and children. An item's state comes from its linked action unless stored on the item, and
 * Refresh copies it onto the QAction. Changes to children go up through ChildrenChanged to the
 * TMenu, which tells its subscribers; TPopupMenu creates its root's submenu up front.
 */
#include "uikitcmds/menus.h"

#include <QActionGroup>
#include <algorithm>
#include <map>

#include "uikit/guard.h"

using uikit::Guarded;
using uikit::LongHint;
using uikit::ShortHint;

namespace uikitcmds {

// ---- TMenuItem ----

TMenuItem::TMenuItem(QObject* owner) : QAction(owner), link_([this] { Refresh(); }) {
  // triggered goes through OnTriggered, which restores the marks before clicking.
  connect(this, &QAction::triggered, this, [this] { Guarded([this] { OnTriggered(); }); });
}

TMenuItem::~TMenuItem() {
  // Children first, while this item can still take their goodbyes.
  while (!items_.empty()) delete items_.back();
  if (parent_ != nullptr) {
    TMenuItem* parent = parent_;
    parent->items_.erase(std::remove(parent->items_.begin(), parent->items_.end(), this),
                         parent->items_.end());
    if (parent->submenu_) parent->submenu_->removeAction(this);
    parent_ = nullptr;
    // The parent rebuilds its radio groups and tells its menu.
    parent->ChildrenChanged();
  }
}

int TMenuItem::IndexOf(const TMenuItem* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  // Null and self are ignored; an item that already has a parent is moved here.
  if (item == nullptr || item == this) return;
  if (item->parent_ != nullptr) item->parent_->Remove(item);
  // Example: Insert(10, x) with three children appends at index 3; a negative index puts x first.
  index = std::clamp(index, 0, Count());
  // Taken before inserting: the QAction now at that position, so the QMenu order matches items_.
  QAction* before = index < Count() ? items_[static_cast<size_t>(index)] : nullptr;
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  item->setParent(this);
  EnsureSubMenu()->insertAction(before, item);
  item->Refresh();
  ChildrenChanged();
}

void TMenuItem::Remove(TMenuItem* item) {
  const int index = IndexOf(item);
  if (index < 0) return;
  items_.erase(items_.begin() + index);
  if (submenu_) submenu_->removeAction(item);
  item->parent_ = nullptr;
  // The removed item loses its QObject parent; the caller now owns it.
  item->setParent(nullptr);
  ChildrenChanged();
}

TMenu* TMenuItem::Menu() const {
  const TMenuItem* item = this;
  while (item->parent_ != nullptr) item = item->parent_;
  // Null for an item not under any menu's root.
  return item->root_of_;
}

QMenu* TMenuItem::EnsureSubMenu() {
  if (!submenu_) {
    // Owned through the unique_ptr, not through QObject parenting.
    submenu_ = std::make_unique<QMenu>();
    submenu_->setTitle(Caption());
    connect(submenu_.get(), &QMenu::aboutToShow, this,
            [this] { Guarded([this] { PrepareSubMenu(); }); });
    Refresh();
  }
  return submenu_.get();
}

void TMenuItem::ChildrenChanged() {
  RefreshRadioGroups();
  Refresh();
  if (TMenu* menu = Menu()) menu->Changed();
}

void TMenuItem::RefreshRadioGroups() {
  for (QActionGroup* group : radio_groups_) {
    for (QAction* a : group->actions()) group->removeAction(a);
    delete group;
  }
  radio_groups_.clear();
  // Groups are rebuilt from scratch, one per group index among the radio items; ExclusiveOptional
  // lets a whole group be unchecked.
  std::map<int, QActionGroup*> by_index;
  for (TMenuItem* item : items_) {
    if (!item->radio_item_) continue;
    QActionGroup*& group = by_index[item->group_index_];
    if (group == nullptr) {
      group = new QActionGroup(this);
      group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
      radio_groups_.push_back(group);
    }
    group->addAction(item);
  }
  // Joining a group may have changed marks; the items' own state holds.
  for (TMenuItem* item : items_) item->Refresh();
}

QString TMenuItem::Caption() const {
  const TCustomAction* action = link_.Custom();
  // A stored caption beats the action's; any SetCaption call, even with the same text, sets
  // caption_stored_ for good. Hint, shortcut and image index follow the same rule.
  return action != nullptr && !caption_stored_ ? action->Caption() : caption_;
}

void TMenuItem::SetCaption(const QString& caption) {
  caption_ = caption;
  caption_stored_ = true;
  Refresh();
}

QString TMenuItem::Hint() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr && !hint_stored_ ? action->Hint() : hint_;
}

void TMenuItem::SetHint(const QString& hint) {
  hint_ = hint;
  hint_stored_ = true;
  Refresh();
}

QKeySequence TMenuItem::ShortCut() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr && !shortcut_stored_ ? action->ShortCut() : shortcut_;
}

void TMenuItem::SetShortCut(const QKeySequence& shortcut) {
  shortcut_ = shortcut;
  shortcut_stored_ = true;
  Refresh();
}

int TMenuItem::ImageIndex() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr && !image_stored_ ? action->ImageIndex() : image_index_;
}

void TMenuItem::SetImageIndex(int index) {
  image_index_ = index;
  image_stored_ = true;
  Refresh();
}

bool TMenuItem::Checked() const {
  const TCustomAction* action = link_.Custom();
  // Checked, Enabled and Visible ignore the item's own values whenever a TCustomAction is linked.
  return action != nullptr ? action->Checked() : checked_;
}

void TMenuItem::SetChecked(bool checked) {
  // Stored, but hidden behind a linked action's value.
  checked_ = checked;
  Refresh();
}

bool TMenuItem::Enabled() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr ? action->Enabled() : enabled_;
}

void TMenuItem::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Refresh();
}

bool TMenuItem::Visible() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr ? action->Visible() : visible_;
}

void TMenuItem::SetVisible(bool visible) {
  visible_ = visible;
  Refresh();
}

void TMenuItem::SetRadioItem(bool radio) {
  radio_item_ = radio;
  // Membership changed, so the parent rebuilds its groups.
  if (parent_ != nullptr) parent_->RefreshRadioGroups();
  Refresh();
}

void TMenuItem::SetGroupIndex(int index) {
  group_index_ = index;
  if (parent_ != nullptr) parent_->RefreshRadioGroups();
}

void TMenuItem::Refresh() {
  const QString caption = Caption();
  // A caption of a single dash makes the item a separator, and its text is then left unchanged.
  const bool separator = caption == QStringLiteral("-");
  setSeparator(separator);
  if (!separator) setText(MenuText(caption, ShortCut()));
  const QString hint = Hint();
  setToolTip(ShortHint(hint));
  setStatusTip(LongHint(hint));
  TMenu* owner_menu = Menu();
  TImageList* images = owner_menu != nullptr ? owner_menu->Images() : nullptr;
  setIcon(images != nullptr ? images->Icon(ImageIndex()) : QIcon());
  const bool checked = Checked();
  // Checkable only while checked or a radio item.
  setCheckable(checked || radio_item_);
  setChecked(checked);
  QAction::setEnabled(Enabled());
  QAction::setVisible(Visible());
  if (submenu_) {
    submenu_->setTitle(caption);
    // The root has no parent, so its submenu is never attached to it; a submenu with no children
    // is detached.
    if (parent_ != nullptr && !items_.empty()) {
      setMenu(submenu_.get());
    } else if (menu() != nullptr) {
      setMenu(static_cast<QMenu*>(nullptr));
    }
  }
}

void TMenuItem::OnTriggered() {
  // Qt toggled a checkable item on its own: put back the marks the items
  // (or their actions) hold before anything runs.
  if (parent_ != nullptr) {
    // All siblings, since Qt's radio exclusion may have unchecked another one.
    for (TMenuItem* sibling : parent_->items_) sibling->Refresh();
  } else {
    Refresh();
  }
  Click();
}

void TMenuItem::Click() {
  if (OnClick) {
    OnClick(this);
  } else if (Action() != nullptr) {
    link_.Execute();
  }
}

void TMenuItem::PrepareSubMenu() {
  const std::vector<TMenuItem*> items = items_;
  // Before the submenu shows, each child brings its action's state up to date.
  for (TMenuItem* item : items) item->InitiateAction();
  if (root_of_ != nullptr) {
    // For a root the popup's OnPopup runs; for an inner item its own OnClick runs when the submenu
    // opens.
    if (auto* popup = dynamic_cast<TPopupMenu*>(root_of_); popup != nullptr && popup->OnPopup) {
      popup->OnPopup(popup);
    }
  } else if (OnClick) {
    OnClick(this);
  }
}

// ---- TMenu ----

TMenu::TMenu(QObject* owner) : QObject(owner), root_(new TMenuItem(this)) {
  root_->root_of_ = this;
}

TMenu::~TMenu() {
  // With subscribers and root_of_ cleared, deleting the items reaches no menu and sends no
  // notices.
  subscribers_.clear();
  root_->root_of_ = nullptr;
  delete root_;
}

void TMenu::SetImages(TImageList* images) {
  images_ = images;
  std::vector<TMenuItem*> stack{root_};
  while (!stack.empty()) {
    TMenuItem* item = stack.back();
    stack.pop_back();
    item->Refresh();
    // Walks the whole tree so every icon is taken from the new list.
    for (int i = 0; i < item->Count(); ++i) stack.push_back(item->Items(i));
  }
}

int TMenu::Subscribe(std::function<void()> on_change) {
  subscribers_.emplace_back(next_id_, std::move(on_change));
  // Each call returns a new id, one higher than the last; pass it to Unsubscribe.
  return next_id_++;
}

void TMenu::Unsubscribe(int id) {
  subscribers_.erase(std::remove_if(subscribers_.begin(), subscribers_.end(),
                                    [id](const auto& s) { return s.first == id; }),
                     subscribers_.end());
}

void TMenu::Changed() {
  const auto subscribers = subscribers_;
  for (const auto& [id, callback] : subscribers) {
    // A callback may unsubscribe others; those are skipped.
    const bool still = std::any_of(subscribers_.begin(), subscribers_.end(),
                                   [id = id](const auto& s) { return s.first == id; });
    if (still && callback) callback();
  }
}

// ---- TPopupMenu ----

TPopupMenu::TPopupMenu(QObject* owner) : TMenu(owner) { Items()->EnsureSubMenu(); }

void TPopupMenu::Popup(int x, int y) { Menu()->popup(QPoint(x, y)); }

}  // namespace uikitcmds
