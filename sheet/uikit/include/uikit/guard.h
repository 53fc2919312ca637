// The exception guard: no C++ exception may pass through Qt's event loop.
// Every event override runs its body through Guarded, which hands an escaping
// exception to the application's exception hook (a message in a program, a
// record in tests) and carries on.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

namespace uikit {

using ExceptionHook = std::function<void(const std::string& message)>;

// Replaces the hook; an empty hook restores the default (a warning on the
// log). Returns the previous hook.
ExceptionHook SetExceptionHook(ExceptionHook hook);
// Reports an exception through the hook; never throws.
void HandleException(const std::string& message) noexcept;

template <class Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (const std::exception& e) {
    HandleException(e.what());
  } catch (...) {
    HandleException("unknown exception");
  }
}

}  // namespace uikit
