/*
 * Keeps one process-wide list of form classes keyed by caption, each tagged with the owner that
 * was current when it was registered. SetCurrentOwner sets the tag that later Create calls record,
 * and Withdraw removes every entry carrying a given tag. This lets everything one owner registered
 * be dropped at once.
 */
#include "qnframework/factory.h"

#include <algorithm>
#include <cstdio>

#include "qnframework/context.h"

namespace qn {
namespace {

struct FactoryState {
  std::vector<TFormClass> classes;
  const void* current_owner = nullptr;
};

FactoryState& State() {
  // A function-local static, built on first use by any of the factory's methods.
  static FactoryState state;
  return state;
}

}  // namespace

bool TUIStdClassFactory::Create(const std::string& caption, const std::string& class_name,
                                std::function<void*(void*)> create) {
  auto& s = State();
  // The first registration of a caption wins. A later one with the same caption is logged and
  // refused with false.
  if (Find(caption)) {
    ProgramLog("business function " + caption + " is already registered; " + class_name +
               " ignored");
    return false;
  }
  s.classes.push_back({caption, class_name, std::move(create), s.current_owner});
  return true;
}

const TFormClass* TUIStdClassFactory::Find(const std::string& caption) {
  for (const auto& c : State().classes) {
    // The pointer refers into the vector, so a later Create that grows it, or a Withdraw or Clear,
    // leaves the pointer dangling.
    if (c.caption == caption) return &c;
  }
  return nullptr;
}

std::vector<std::string> TUIStdClassFactory::Captions() {
  std::vector<std::string> captions;
  for (const auto& c : State().classes) captions.push_back(c.caption);
  return captions;
}

void TUIStdClassFactory::Withdraw(const void* owner) {
  // Passing null removes every entry that was registered while no owner was set.
  std::erase_if(State().classes, [owner](const TFormClass& c) { return c.owner == owner; });
}

void TUIStdClassFactory::Clear() { State().classes.clear(); }

const void* TUIStdClassFactory::CurrentOwner() { return State().current_owner; }
void TUIStdClassFactory::SetCurrentOwner(const void* owner) { State().current_owner = owner; }

}  // namespace qn
