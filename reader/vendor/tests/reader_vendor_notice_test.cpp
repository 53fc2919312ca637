// A host that exports PLX_ReaderNotice receives the adapters' notices instead
// of standard error. This program exports it (it is linked with its symbols
// exported), as such a host would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_api.h"
#include "testing/gbk.h"
#include "testing/scoped_env.h"

namespace {
std::vector<std::string> g_notices;
}  // namespace

extern "C" __attribute__((visibility("default"))) void PLX_ReaderNotice(const char* text) {
  g_notices.push_back(text);
}

namespace {

TEST(ReaderNotice, AHostReceivesTheNotices) {
  for (const char* library : {QN_D8_PATH, QN_MH_PATH}) {
    SCOPED_TRACE(library);
    g_notices.clear();
    testing_support::ScopedEnv d8("PLX_DCRF32_LIB", "/nonexistent/libdcrf32.so");
    testing_support::ScopedEnv mh("PLX_MWRF32_LIB", "/nonexistent/libmwrf32.so");
    ReaderApi api(library);
    testing::internal::CaptureStderr();
    EXPECT_EQ(api.connect(1, 9600), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_notices, std::vector<std::string>{testing_support::Gbk("动态库加载失败!")});
  }
}

}  // namespace
