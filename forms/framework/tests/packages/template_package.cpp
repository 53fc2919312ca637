// The template forms as a package for the host program.
#include "qnframework/context.h"
#include "template_forms.h"

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() {
  if (qn::Context()) testforms::RegisterTemplateForms();
  return 0;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() {}
