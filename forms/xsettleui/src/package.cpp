// xsettleui: the foreign-market settlement forms. Each form unit registers its
// business function here, in a fixed order, when the package is initialised.
#include "qnframework/context.h"
#include "qnframeworkqt/frame.h"
#include "xsettle_forms.h"
#include "xsettleui.h"

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() try {
  if (qn::Context()) xsettle::RegisterForms();
  return 0;
} catch (...) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() {}
