// The package loader: registrations live while the package is loaded and are
// withdrawn (including what the package forgot) before the library is closed.
#include "qnframework/package.h"

#include <gtest/gtest.h>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/factory.h"

using namespace qn;

TEST(PackageLoader, LoadRegistersAndUnloadWithdrawsEverything) {
  TFrameworkContext context;
  SetContext(&context);
  TPackageLoader loader;
  std::string error;
  int id = loader.Load(QN_CORE_PACKAGE, error);
  ASSERT_GT(id, 0) << error;
  ASSERT_NE(TUIStdClassFactory::Find("测试功能"), nullptr);
  EXPECT_EQ(TUIStdClassFactory::Find("测试功能")->class_name, "TfaTestForm");
  EXPECT_NE(TUIStdClassFactory::Find("测试功能")->create(nullptr), nullptr);
  EXPECT_NE(TCommandRegistry::Instance().FindDefinition("测试命令"), nullptr);
  EXPECT_NE(TCommandRegistry::Instance().FindDefinition("遗留命令"), nullptr);
  ASSERT_NE(context.GetDebugSystem(), nullptr);
  std::vector<std::string> tools;
  context.GetDebugSystem()->GetDebugToolNames(tools);
  EXPECT_EQ(tools, std::vector<std::string>{"遗留工具"});
  // A second registration under a taken caption is refused.
  EXPECT_FALSE(
      TUIStdClassFactory::Create("测试功能", "TfaOther", [](void*) -> void* { return nullptr; }));

  EXPECT_TRUE(loader.Unload(id));
  EXPECT_EQ(TUIStdClassFactory::Find("测试功能"), nullptr);
  EXPECT_EQ(TCommandRegistry::Instance().FindDefinition("测试命令"), nullptr);
  EXPECT_EQ(TCommandRegistry::Instance().FindDefinition("遗留命令"), nullptr);
  EXPECT_EQ(context.GetDebugSystem(), nullptr);  // its code is gone with the library
  EXPECT_FALSE(loader.Unload(id));
  SetContext(nullptr);
}

TEST(PackageLoader, ServicesTheHostInstalledStayWhenAPackageGoes) {
  TFrameworkContext context;
  SetContext(&context);
  TPackageLoader loader;
  std::string error;
  int id = loader.Load(QN_CORE_PACKAGE, error);
  ASSERT_GT(id, 0) << error;
  // The host replaces the package's service with its own: unloading the
  // package must not take the host's away.
  class HostDebug : public IDebugSystem {
   public:
    void DebugDataSource(TDataSource*, const std::string&) override {}
    void DebugDataset(TJQDataset*, const std::string&) override {}
    void DebugWorkView(TWorkView*, const std::string&) override {}
    void DebugUI(void*, const std::string&) override {}
    void DebugDatabase() override {}
    void ShowLog() override {}
    void GetDebugToolNames(std::vector<std::string>&) override {}
    void ExecuteDebugTool(const TDebugInstance&, const std::string&) override {}
    void InstallSubSystem(IDebugSubSystem*) override {}
    void UnInstallSubSystem(IDebugSubSystem*) override {}
  };
  auto host = std::make_shared<HostDebug>();
  context.SetDebugSystem(host);
  loader.Unload(id);
  EXPECT_EQ(context.GetDebugSystem(), host.get());
  SetContext(nullptr);
}

TEST(PackageLoader, WithoutContextThePackageRegistersNothing) {
  SetContext(nullptr);
  TPackageLoader loader;
  std::string error;
  ASSERT_GT(loader.Load(QN_CORE_PACKAGE, error), 0) << error;
  EXPECT_TRUE(TUIStdClassFactory::Captions().empty());
}

TEST(PackageLoader, RefusesFilesThatAreNotPackages) {
  TPackageLoader loader;
  std::string error;
  EXPECT_EQ(loader.Load("/nonexistent/libnothing.so", error), 0);
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_EQ(loader.Load("libm.so.6", error), 0);  // a library without the entry points
  EXPECT_NE(error.find("QNPackageInitialize"), std::string::npos) << error;
  EXPECT_TRUE(loader.Loaded().empty());
}
