// QNTraderCmdDef: creates its three command modules at load (when a framework
// runs) and withdraws them at unload.
#include "qnframework/context.h"
#include "trader_commands.h"

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() try {
  if (qn::Context()) trader::CreateModules();
  return 0;
} catch (...) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() try {
  trader::DestroyModules();
} catch (...) {
}
