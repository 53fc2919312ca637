#include "vendor_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace reader_vendor {
namespace {

struct Binding {
  void* module = nullptr;
  VendorCalls calls{};
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

std::string LibraryName(const ReaderModel& model) {
  const char* setting = std::getenv(model.library_setting);
  return (setting && *setting) ? setting : model.default_library;
}

// Resolves prefix + name into `slot`; false when the library lacks it.
template <typename Function>
bool Resolve(void* module, const ReaderModel& model, const char* name, Function*& slot) {
  const std::string symbol = std::string(model.call_prefix) + name;
  slot = reinterpret_cast<Function*>(dlsym(module, symbol.c_str()));
  return slot != nullptr;
}

bool ResolveAll(void* module, const ReaderModel& model, VendorCalls& c) {
  bool ok = Resolve(module, model, "init", c.init) && Resolve(module, model, "exit", c.exit) &&
            Resolve(module, model, "request", c.request) &&
            Resolve(module, model, "anticoll", c.anticoll) &&
            Resolve(module, model, "select", c.select) &&
            Resolve(module, model, "load_key", c.load_key) &&
            Resolve(module, model, "authentication", c.authentication) &&
            Resolve(module, model, "authentication_2", c.authentication_2) &&
            Resolve(module, model, "read", c.read) && Resolve(module, model, "write", c.write) &&
            Resolve(module, model, "halt", c.halt) && Resolve(module, model, "beep", c.beep);
  // Calls the adapter never makes must be there too: a library without them
  // is not the one the adapter was written for.
  void (*unused)() = nullptr;
  ok = ok && Resolve(module, model, "card", unused);
  for (const char* name : model.extra_calls) ok = ok && Resolve(module, model, name, unused);
  return ok;
}

}  // namespace

BindResult BindVendor(const ReaderModel& model) {
  Binding& b = TheBinding();
  if (b.module) return BindResult::kBound;
  // RTLD_LOCAL: the makers' libraries may share call names with other
  // libraries of the host.
  void* module = dlopen(LibraryName(model).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return BindResult::kNotLoaded;
  VendorCalls calls{};
  if (!ResolveAll(module, model, calls)) {
    dlclose(module);
    return BindResult::kCallMissing;
  }
  b.module = module;
  b.calls = calls;
  return BindResult::kBound;
}

const VendorCalls* Vendor() {
  const Binding& b = TheBinding();
  return b.module ? &b.calls : nullptr;
}

}  // namespace reader_vendor
