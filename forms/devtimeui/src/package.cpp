// devtimeui: registers the two equipment time segment forms and creates the
// command modules at load; the loader withdraws the forms at unload.
#include "devtime_forms.h"
#include "qnframework/context.h"

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() try {
  if (qn::Context()) devtime::Load();
  return 0;
} catch (...) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() try {
  devtime::Unload();
} catch (...) {
}
