#include "uikit/guard.h"

#include <QtGlobal>

namespace uikit {
namespace {

ExceptionHook& Hook() {
  static ExceptionHook hook;
  return hook;
}

}  // namespace

ExceptionHook SetExceptionHook(ExceptionHook hook) {
  ExceptionHook previous = std::move(Hook());
  Hook() = std::move(hook);
  return previous;
}

void HandleException(const std::string& message) noexcept {
  try {
    if (Hook()) {
      Hook()(message);
    } else {
      qWarning("unhandled exception in an event handler: %s", message.c_str());
    }
  } catch (...) {
    // The hook itself failed: nothing more can be reported.
  }
}

}  // namespace uikit
