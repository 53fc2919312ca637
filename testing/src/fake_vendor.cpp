/*
 * Loads the fake vendor shared library at run time and binds four of its C entry points, so tests
 * can reset it, script a result per call name, set the card and read back the log of calls it
 * received. The constructor resets the library, so each instance starts from a clean state. The
 * destructor unloads the library, and the bound pointers must not be used after that.
 */
#include "testing/fake_vendor.h"

#include <dlfcn.h>

#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

template <typename Function>
Function Find(void* library, const char* name) {
  void* address = dlsym(library, name);
  // A missing symbol throws, so a constructed FakeVendor has all four pointers set.
  if (!address) throw std::runtime_error(std::string("fake vendor library lacks ") + name);
  return reinterpret_cast<Function>(address);
}

}  // namespace

FakeVendor::FakeVendor(const std::string& library_path)
    : library_(dlopen(library_path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (!library_) throw std::runtime_error("cannot load " + library_path + ": " + dlerror());
  reset_ = Find<void (*)()>(library_, "fake_vendor_reset");
  set_result_ = Find<void (*)(const char*, long)>(library_, "fake_vendor_set_result");
  calls_ = Find<const char* (*)()>(library_, "fake_vendor_calls");
  set_card_ = Find<void (*)(uint32_t, unsigned char)>(library_, "fake_vendor_set_card");
  reset_();
}

FakeVendor::~FakeVendor() { dlclose(library_); }

void FakeVendor::Reset() { reset_(); }

void FakeVendor::SetResult(const std::string& call, long result) {
  set_result_(call.c_str(), result);
}

void FakeVendor::SetCard(uint32_t serial, unsigned char size) { set_card_(serial, size); }

std::vector<std::string> FakeVendor::Calls() const {
  std::vector<std::string> lines;
  // The library reports its calls as one newline-separated string, and each line becomes one
  // entry: "a\nb\n" gives two entries and no trailing empty one.
  std::istringstream log(calls_());
  for (std::string line; std::getline(log, line);) lines.push_back(line);
  return lines;
}

}  // namespace testing_support
