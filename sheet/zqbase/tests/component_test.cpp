#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqbase/classes.h"
#include "zqbase/exceptions.h"

namespace zqbase {
namespace {

// A component that logs its notifications and its destruction.
class Probe : public Component {
  ZQ_CREATABLE_CLASS(Probe, Component)
 public:
  explicit Probe(Component* owner, std::vector<std::string>* log = nullptr)
      : Component(owner), log_(log) {}
  ~Probe() override {
    if (log_) log_->push_back("destroy " + Name());
  }
  Component* watched = nullptr;

 protected:
  void Notification(Component* component, Operation operation) override {
    Component::Notification(component, operation);
    if (operation == Operation::kRemove && component == watched) watched = nullptr;
    if (log_) {
      log_->push_back(Name() + (operation == Operation::kInsert ? " insert " : " remove ") +
                      component->Name());
    }
  }

 private:
  std::vector<std::string>* log_;
};

TEST(Component, OwnerDestroysOwnedComponentsAndTellsTheOwner) {
  std::vector<std::string> log;
  auto* owner = new Probe(nullptr, &log);
  owner->SetName("Owner");
  auto* a = new Probe(owner, &log);
  a->SetName("A");
  auto* b = new Probe(owner, &log);
  b->SetName("B");
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->FindComponent("b"), b);

  log.clear();
  delete a;  // leaves its owner; the owner and its other components are told
  EXPECT_EQ(log, (std::vector<std::string>{"destroy A", "B remove A", "Owner remove A"}));
  EXPECT_EQ(owner->ComponentCount(), 1);
  EXPECT_EQ(owner->Components(0), b);
  log.clear();
  delete owner;  // takes b with it
  EXPECT_EQ(log, (std::vector<std::string>{"destroy Owner", "destroy B"}));
}

using Log = std::vector<std::string>;

TEST(Component, FreeNotificationDropsReferencesBothWays) {
  Log log;
  Probe holder(nullptr, &log);
  holder.SetName("Holder");
  auto* target = new Probe(nullptr, &log);
  target->SetName("Target");
  holder.watched = target;
  holder.FreeNotification(target);
  log.clear();
  delete target;
  EXPECT_EQ(holder.watched, nullptr);
  EXPECT_EQ(log, (Log{"destroy Target", "Holder remove Target"}));

  // The link goes away when the holder is destroyed first: the target hears
  // of it once, and its own end later calls no one.
  {
    Probe target2(nullptr, &log);
    target2.SetName("Target2");
    auto* holder2 = new Probe(nullptr, &log);
    holder2->SetName("Holder2");
    holder2->FreeNotification(&target2);
    log.clear();
    delete holder2;
    EXPECT_EQ(log, (Log{"destroy Holder2", "Target2 remove Holder2"}));
    log.clear();
  }
  EXPECT_EQ(log, (Log{"destroy Target2"}));
}

TEST(Component, ALinkDroppedOnRemovalIsDroppedOnBothSides) {
  // The owner watches its child; the child then leaves the owner (the owner is
  // told and forgets it). The child must forget the owner too, or destroying
  // the child later would call the owner after it is gone.
  Log log;
  auto* owner = new Probe(nullptr, &log);
  owner->SetName("Owner");
  auto* child = new Probe(owner, &log);
  child->SetName("Child");
  owner->FreeNotification(child);
  log.clear();
  owner->RemoveComponent(child);
  EXPECT_EQ(log, (Log{"Owner remove Child"}));
  log.clear();
  delete owner;
  delete child;
  EXPECT_EQ(log, (Log{"destroy Owner", "destroy Child"}));

  // The same through a sibling that hears of the removal.
  Component parent;
  auto* watcher = new Probe(&parent, &log);
  watcher->SetName("Watcher");
  auto* watched = new Probe(&parent, &log);
  watched->SetName("Watched");
  watcher->FreeNotification(watched);
  log.clear();
  parent.RemoveComponent(watched);
  EXPECT_EQ(log, (Log{"Watcher remove Watched"}));
  log.clear();
  delete watcher;
  delete watched;
  EXPECT_EQ(log, (Log{"destroy Watcher", "destroy Watched"}));
}

TEST(Component, NamesMustBeIdentifiersAndUniqueInTheirOwner) {
  Component owner;
  auto* a = new Component(&owner);
  auto* b = new Component(&owner);
  a->SetName("Sheet1");
  EXPECT_THROW(b->SetName("SHEET1"), EComponentError);
  EXPECT_THROW(b->SetName("1abc"), EComponentError);
  EXPECT_THROW(b->SetName("a b"), EComponentError);
  b->SetName("Sheet2");
  a->SetName("sheet1");  // its own name in another case is fine
  EXPECT_EQ(a->Name(), "sheet1");
  try {
    b->SetName("Sheet1");
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_STREQ(e.what(), "A component named Sheet1 already exists");
  }
}

TEST(Component, StatesAndLoaded) {
  Component owner;
  auto* child = new Component(&owner);
  child->BeginLoading();
  EXPECT_TRUE(child->HasState(ComponentState::kLoading));
  child->Loaded();
  EXPECT_FALSE(child->HasState(ComponentState::kLoading));
  owner.Destroying();
  EXPECT_TRUE(child->HasState(ComponentState::kDestroying));
}

TEST(Persistent, AssignWithoutSupportRaisesTheAssignError) {
  Component a;
  Probe b(nullptr);
  try {
    a.Assign(&b);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a Probe to a TComponent");
  }
  try {
    a.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a nil to a TComponent");
  }
}

TEST(ClassRegistry, FindsRegisteredClassesByNameAndCreatesThem) {
  EXPECT_TRUE(Probe::StaticClass().InheritsFrom(Component::StaticClass()));
  EXPECT_FALSE(Component::StaticClass().InheritsFrom(Probe::StaticClass()));
  EXPECT_EQ(GetClass("Probe"), nullptr);
  RegisterClass(Probe::StaticClass());
  const ClassInfo& info = FindClass("PROBE");
  EXPECT_EQ(&info, &Probe::StaticClass());
  Component owner;
  Persistent* made = info.create(&owner);
  EXPECT_EQ(made->ClassName(), "Probe");
  EXPECT_EQ(owner.ComponentCount(), 1);
  UnregisterClass(Probe::StaticClass());
  try {
    FindClass("Probe");
    FAIL();
  } catch (const EClassNotFound& e) {
    EXPECT_STREQ(e.what(), "Class Probe not found");
  }
}

}  // namespace
}  // namespace zqbase
