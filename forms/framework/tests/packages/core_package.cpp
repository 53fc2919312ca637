// A package for the loader tests: registers one business function and one
// command module, and leaves a stray definition behind on purpose so the test
// can see the loader withdraw what a package forgot.
#include <memory>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/factory.h"

namespace {

int g_marker = 0;
std::unique_ptr<qn::TCommandModule> g_module;

void* CreateNothing(void*) { return &g_marker; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() {
  if (!qn::Context()) return 0;  // no framework: nothing to register
  qn::TUIStdClassFactory::Create("测试功能", "TfaTestForm", CreateNothing);
  g_module = std::make_unique<qn::TCommandModule>("TdmTestDef");
  g_module->Define({"测试命令", qn::WithReturnPair({qn::In("客户号")})});
  static int stray_owner = 0;
  qn::TCommandRegistry::Instance().AddDefinition(&stray_owner, {"遗留命令", {}});
  return 0;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() { g_module.reset(); }
