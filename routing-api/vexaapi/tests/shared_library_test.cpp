// libvexaapi.so as a host loads it, bound to libvexalib.so: a refused connect
// and a post reach the real libraries. (Nothing here stops the routing
// library: its exit wait is not reachable from outside.)
#include <gtest/gtest.h>

#include <string>

#include "testing/fake_router.h"
#include "testing/gbk.h"
#include "testing/refused_port.h"
#include "vexaapi.h"

namespace {

using testing_support::FakeRouter;
using testing_support::Gbk;

TEST(VexaApiSharedLibraryTest, RefusedConnectThenPostThroughTheLoadedLibraries) {
  testing_support::RefusedPort refused;
  EXPECT_EQ(VEXAConnect("127.0.0.1", refused.port(), 0), 0);
  char text[VEXAAPI_TEXT_SIZE] = {};
  VEXAGetLastError(0, text, 0);
  EXPECT_EQ(text, Gbk("通讯错误:10061"));

  FakeRouter router;
  int handle = VEXAConnect("127.0.0.1", router.port(), 0);
  ASSERT_GT(handle, 0);
  ASSERT_EQ(VEXASend(handle, 7, 8, "body", 4, 2, 0), 1);
  auto side = router.WaitConnection(0);
  ASSERT_TRUE(side);
  auto frame = side->WaitType(11);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->body, "body");
  EXPECT_EQ(VEXAClose(handle), 1);
  EXPECT_TRUE(side->WaitClosed());
}

}  // namespace
