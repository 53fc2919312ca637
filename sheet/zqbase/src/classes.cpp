/*
 * Implements the runtime class chain, Persistent's assignment protocol, Component's ownership tree
 * with two-way removal notices, and a registry that finds class info by name without regard to
 * case. A component joins its owner at construction after a check that its name is free, and the
 * owner deletes its children when destroyed. FreeNotification links two components on both sides,
 * so whichever goes first tells the other through Notification with Operation::kRemove, which also
 * drops the link. An owner passes each Notification down to its children.
 */
#include "zqbase/classes.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "zqbase/exceptions.h"
#include "zqbase/text.h"

namespace zqbase {

// Walks the parent chain starting at this class, so a class inherits from itself. Classes match by
// address, not by name.
bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c != nullptr; c = c->parent) {
    if (c == &other) return true;
  }
  return false;
}

const ClassInfo& Persistent::StaticClass() {
  static const ClassInfo info{"TPersistent", nullptr, nullptr};
  return info;
}

// The work goes to the source's AssignTo, and the base AssignTo raises, so a copy succeeds only
// where a subclass overrides Assign or AssignTo. A null source raises with the name "nil".
void Persistent::Assign(const Persistent* source) {
  if (source != nullptr) {
    source->AssignTo(this);
  } else {
    AssignError(nullptr);
  }
}

void Persistent::AssignTo(Persistent* dest) const { dest->AssignError(this); }

void Persistent::AssignError(const Persistent* source) const {
  std::string source_name = source ? std::string(source->ClassName()) : "nil";
  throw EConvertError(Format(messages::kAssignError, {source_name, ClassName()}));
}

const ClassInfo& Component::StaticClass() {
  static const ClassInfo info{"TComponent", &Persistent::StaticClass(), nullptr};
  return info;
}

Component::Component(Component* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

// The order matters. Destroying first marks this component and every descendant, then linked
// components are told and unlinked, then owned children are deleted, and only last does the owner
// learn of the removal.
Component::~Component() {
  Destroying();
  // Tell everyone who asked; each drops its reference to us.
  while (!free_notifies_.empty()) {
    Component* other = free_notifies_.back();
    // The link is removed on both sides before the other is notified. Its RemoveFreeNotification
    // then finds nothing left here, and the list shrinks by one each turn.
    free_notifies_.pop_back();
    auto& back = other->free_notifies_;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
    other->Notification(this, Operation::kRemove);
  }
  DestroyComponents();
  if (owner_ != nullptr) owner_->RemoveComponent(this);
}

void Component::Destroying() {
  if (HasState(ComponentState::kDestroying)) return;
  SetState(ComponentState::kDestroying, true);
  for (Component* c : components_) c->Destroying();
}

void Component::DestroyComponents() {
  while (!components_.empty()) {
    Component* last = components_.back();
    // Remove clears the child's owner_ before delete, so the child's destructor does not call
    // RemoveComponent back on this owner.
    Remove(last);
    delete last;
  }
}

Component* Component::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    throw EListError(Format(messages::kListIndexError, {int64_t{index}}));
  }
  return components_[index];
}

Component* Component::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (Component* c : components_) {
    if (SameText(c->name_, name)) return c;
  }
  return nullptr;
}

void Component::InsertComponent(Component* component) {
  // The name is checked before insertion, so a clash raises and leaves the owner's list unchanged.
  ValidateRename(component, "", component->name_);
  Insert(component);
  Notification(component, Operation::kInsert);
}

void Component::RemoveComponent(Component* component) {
  Notification(component, Operation::kRemove);
  Remove(component);
}

void Component::Insert(Component* component) {
  // A component moves to a new owner without the old owner being notified.
  if (component->owner_ != nullptr) component->owner_->Remove(component);
  components_.push_back(component);
  component->owner_ = this;
}

void Component::Remove(Component* component) {
  components_.erase(std::remove(components_.begin(), components_.end(), component),
                    components_.end());
  component->owner_ = nullptr;
}

void Component::Notification(Component* component, Operation operation) {
  if (operation == Operation::kRemove) {
    // Forget a component that goes away while we hold a notification link,
    // on both sides: a link kept on its side would call us after we are gone.
    RemoveFreeNotification(component);
  }
  for (Component* c : components_) {
    if (c != component) c->Notification(component, operation);
  }
}

namespace {
bool IsIdentifier(const std::string& name) {
  // An empty name counts as valid, so components may stay unnamed. Letters and digits are tested
  // with the C library's isalnum.
  if (name.empty()) return true;
  if (std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
  });
}
}  // namespace

void Component::ValidateRename(Component* component, const std::string& old_name,
                               const std::string& new_name) const {
  // Unnamed components never clash, and a change of letter case alone passes because names compare
  // case-insensitively. Finding the component itself is not a clash.
  if (new_name.empty() || SameText(old_name, new_name)) return;
  Component* found = FindComponent(new_name);
  if (found != nullptr && found != component) {
    throw EComponentError(Format(messages::kDuplicateName, {new_name}));
  }
}

void Component::SetName(const std::string& name) {
  // The comparison here is exact, so a case-only change still goes through the checks and is
  // stored.
  if (name == name_) return;
  if (!IsIdentifier(name)) throw EComponentError(Format(messages::kInvalidName, {name}));
  if (owner_ != nullptr) owner_->ValidateRename(this, name_, name);
  name_ = name;
}

void Component::SetState(ComponentState state, bool on) {
  if (on) {
    state_ |= static_cast<uint32_t>(state);
  } else {
    state_ &= ~static_cast<uint32_t>(state);
  }
}

void Component::FreeNotification(Component* other) {
  if (other == nullptr || other == this) return;
  if (std::find(free_notifies_.begin(), free_notifies_.end(), other) == free_notifies_.end()) {
    free_notifies_.push_back(other);
  }
  auto& back = other->free_notifies_;
  if (std::find(back.begin(), back.end(), this) == back.end()) back.push_back(this);
}

void Component::RemoveFreeNotification(Component* other) {
  if (other == nullptr) return;
  free_notifies_.erase(std::remove(free_notifies_.begin(), free_notifies_.end(), other),
                       free_notifies_.end());
  auto& back = other->free_notifies_;
  back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

namespace {
std::map<std::string, const ClassInfo*>& Registry() {
  static std::map<std::string, const ClassInfo*> registry;
  return registry;
}
}  // namespace

// Keys are upper-cased names, so lookups ignore case. Registering a second class of the same name
// replaces the first.
void RegisterClass(const ClassInfo& info) { Registry()[UpperCase(info.name)] = &info; }

void UnregisterClass(const ClassInfo& info) {
  auto it = Registry().find(UpperCase(info.name));
  // The entry is removed only while it still points to this info, so unregistering a replaced
  // class leaves its replacement in place.
  if (it != Registry().end() && it->second == &info) Registry().erase(it);
}

const ClassInfo* GetClass(std::string_view name) {
  auto it = Registry().find(UpperCase(name));
  return it == Registry().end() ? nullptr : it->second;
}

const ClassInfo& FindClass(std::string_view name) {
  const ClassInfo* info = GetClass(name);
  if (info == nullptr) throw EClassNotFound(Format(messages::kClassNotFound, {name}));
  return *info;
}

}  // namespace zqbase
