// QNDebug50: installs the debug service in the framework context at load and
// takes it out again at unload, closing every window it opened first.
#include <memory>

#include "QNDebug50.h"
#include "debug_system.h"
#include "qnframework/context.h"

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() try {
  if (qn::TFrameworkContext* context = qn::Context()) {
    context->SetDebugSystem(std::make_shared<qndebug::TQNDebugSystem>());
  }
  return 0;
} catch (...) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() try {
  qndebug::CloseAllWindows();
  if (qn::TFrameworkContext* context = qn::Context()) context->SetDebugSystem(nullptr);
} catch (...) {
}
