// A package for the loader tests: registers one business function and one
// command module, installs a debug service, and leaves a stray definition and
// the service behind on purpose so the test can see the loader withdraw what
// a package forgot.
#include <memory>
#include <string>
#include <vector>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/factory.h"

namespace {

int g_marker = 0;
std::unique_ptr<qn::TCommandModule> g_module;

void* CreateNothing(void*) { return &g_marker; }

class ForgottenDebugSystem : public qn::IDebugSystem {
 public:
  void DebugDataSource(qn::TDataSource*, const std::string&) override {}
  void DebugDataset(qn::TJQDataset*, const std::string&) override {}
  void DebugWorkView(qn::TWorkView*, const std::string&) override {}
  void DebugUI(void*, const std::string&) override {}
  void DebugDatabase() override {}
  void ShowLog() override {}
  void GetDebugToolNames(std::vector<std::string>& names) override { names = {"遗留工具"}; }
  void ExecuteDebugTool(const qn::TDebugInstance&, const std::string&) override {}
  void InstallSubSystem(qn::IDebugSubSystem*) override {}
  void UnInstallSubSystem(qn::IDebugSubSystem*) override {}
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int QNPackageInitialize() {
  if (!qn::Context()) return 0;  // no framework: nothing to register
  qn::TUIStdClassFactory::Create("测试功能", "TfaTestForm", CreateNothing);
  g_module = std::make_unique<qn::TCommandModule>("TdmTestDef");
  g_module->Define({"测试命令", qn::WithReturnPair({qn::In("客户号")})});
  static int stray_owner = 0;
  qn::TCommandRegistry::Instance().AddDefinition(&stray_owner, {"遗留命令", {}});
  qn::Context()->SetDebugSystem(std::make_shared<ForgottenDebugSystem>());
  return 0;
}

extern "C" __attribute__((visibility("default"))) void QNPackageFinalize() { g_module.reset(); }
