// dayacctui: registers the five day-end forms and creates the command modules
// at load; the loader withdraws the forms at unload.
#include "dayacct_forms.h"
#include "qnframework/context.h"

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() try {
  if (qn::Context()) dayacct::Load();
  return 0;
} catch (...) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() try {
  dayacct::Unload();
} catch (...) {
}
