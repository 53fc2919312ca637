// Every export of a reader library runs its body through Guarded: a host
// written in C (or in another C++ run time) cannot catch our exceptions, so
// none may leave the library. An exception, std::bad_alloc included, becomes
// the export's failure result.
#pragma once

#include <type_traits>
#include <utility>

namespace reader {

template <typename Body>
auto Guarded(std::invoke_result_t<Body> on_failure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return on_failure;
  }
}

// For the exports that return nothing.
template <typename Body>
void GuardedVoid(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace reader
