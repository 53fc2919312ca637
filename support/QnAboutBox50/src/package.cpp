// QnAboutBox50: at load, creates the image data module and, when a framework
// runs, installs the about service; at unload, takes the service out again
// and frees the module.
#include <memory>

#include "about_box.h"
#include "qnframework/context.h"

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() try {
  qnabout::Load();
  if (qn::TFrameworkContext* context = qn::Context()) {
    context->SetAboutSystem(std::make_shared<qnabout::TQNCopyRight>());
  }
  return 0;
} catch (...) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() try {
  if (qn::TFrameworkContext* context = qn::Context()) context->SetAboutSystem(nullptr);
  qnabout::Unload();
} catch (...) {
}
