/*
 * Keeps one process-wide registry of command definitions and work-view bindings, each keyed by
 * command ID, and lets command modules add to it. Every entry records two owners: the module that
 * added it and the package being loaded at that moment, as TUIStdClassFactory::CurrentOwner
 * reports. A module's destructor withdraws its own entries, and WithdrawPackage removes whatever a
 * package registered. For any ID, the first definition and the first binding win.
 */
#include "qnframework/command.h"

#include <algorithm>
#include <cstdio>

#include "qnframework/context.h"
#include "qnframework/factory.h"

namespace qn {

const TWVCommandParam* TWVCommandTypeInfo::Param(const std::string& name) const {
  for (const auto& p : params) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

// Function-local static, created on first use and shared by every module and package.
TCommandRegistry& TCommandRegistry::Instance() {
  static TCommandRegistry registry;
  return registry;
}

const TWVCommandTypeInfo* TCommandRegistry::FindDefinition(const std::string& id) const {
  auto it = definitions_.find(id);
  return it == definitions_.end() ? nullptr : &it->second.info;
}

const TJQWVBinding* TCommandRegistry::FindBinding(const std::string& id) const {
  auto it = bindings_.find(id);
  return it == bindings_.end() ? nullptr : &it->second.binding;
}

// An ID that is both defined and bound is listed once. Definitions {A, C} and bindings {B, C} give
// A, C, B, which sorting turns into A, B, C.
std::vector<std::string> TCommandRegistry::CommandIds() const {
  std::vector<std::string> ids;
  for (const auto& [id, e] : definitions_) ids.push_back(id);
  for (const auto& [id, e] : bindings_) {
    if (!definitions_.count(id)) ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// A duplicate ID is logged and refused, so the first registration stays in place.
bool TCommandRegistry::AddDefinition(const void* owner, TWVCommandTypeInfo info) {
  std::string id = info.id;
  if (definitions_.count(id)) {
    ProgramLog("command " + id + " is already defined; second definition ignored");
    return false;
  }
  // The package tag is null when nothing is being loaded.
  definitions_.emplace(id, DefEntry{owner, TUIStdClassFactory::CurrentOwner(), std::move(info)});
  return true;
}

bool TCommandRegistry::AddBinding(const void* owner, TJQWVBinding binding) {
  std::string id = binding.id;
  if (bindings_.count(id)) {
    ProgramLog("command " + id + " is already bound; second binding ignored");
    return false;
  }
  bindings_.emplace(id, BindEntry{owner, TUIStdClassFactory::CurrentOwner(), std::move(binding)});
  return true;
}

void TCommandRegistry::Withdraw(const void* owner) {
  std::erase_if(definitions_, [owner](const auto& e) { return e.second.owner == owner; });
  std::erase_if(bindings_, [owner](const auto& e) { return e.second.owner == owner; });
}

// A null package is ignored, so entries made outside any package load are never removed here.
void TCommandRegistry::WithdrawPackage(const void* package) {
  if (!package) return;
  std::erase_if(definitions_, [package](const auto& e) { return e.second.package == package; });
  std::erase_if(bindings_, [package](const auto& e) { return e.second.package == package; });
}

// Runs when the package's TPackageObjects destroys the module, so the registry keeps no entry
// pointing at it.
TCommandModule::~TCommandModule() { TCommandRegistry::Instance().Withdraw(this); }

bool TCommandModule::Define(TWVCommandTypeInfo info) {
  return TCommandRegistry::Instance().AddDefinition(this, std::move(info));
}

bool TCommandModule::Bind(TJQWVBinding binding) {
  return TCommandRegistry::Instance().AddBinding(this, std::move(binding));
}

TWVCommandParam In(std::string name, TWVDataType type) {
  return {std::move(name), TWVParamKind::Input, type};
}

TWVCommandParam Out(std::string name, TWVDataType type) {
  return {std::move(name), TWVParamKind::Output, type};
}

// Appends the two outputs a TWVRequest writes back when it binds them.
std::vector<TWVCommandParam> WithReturnPair(std::vector<TWVCommandParam> params) {
  params.push_back(Out("返回码", TWVDataType::Integer));
  params.push_back(Out("返回信息"));
  return params;
}

}  // namespace qn
