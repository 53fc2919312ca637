// Through the built library and the real client stand-in, against the push peer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qhvexaapp.h"
#include "testing/push_server.h"

namespace {

// A full round trip. The server sees a hello listing function 4040 and pushes a tagged record. The
// client takes the record, and the reply sent through the handle Pop filled carries the same tag
// back.
TEST(QhVexaAppClient, ReceivesAndAnswersAPacket) {
  testing_support::PushServer server;
  int index = QH_App_Init(20, 0, nullptr);
  ASSERT_GE(index, 0);
  int function = 4040;
  char host[] = "127.0.0.1";
  ASSERT_TRUE(QH_App_Connect(index, host, static_cast<short>(server.port()), 1, &function, 0));
  std::vector<int32_t> functions;
  ASSERT_TRUE(server.WaitForHello(&functions));
  EXPECT_EQ(functions, std::vector<int32_t>{4040});

  uint32_t tag = server.SendPacket("record");
  int taken = 0;
  // Polls at most 20 times until the client reports one packet taken.
  for (int i = 0; i < 20 && taken == 0; ++i) taken = iQH_App_Recv(index);
  ASSERT_EQ(taken, 1);
  APPHANDLE peer;
  char buffer[8000];
  // 6 is the length of record, and the handle it fills belongs to connection index.
  ASSERT_EQ(QH_App_Pop(&peer, buffer, sizeof buffer, 1000), 6);
  EXPECT_EQ(QH_App_GetConnectIndex(&peer), index);
  char reply[] = "ok";
  ASSERT_TRUE(QH_App_Send(&peer, reply, 2));
  testing_support::PushServer::Reply got;
  ASSERT_TRUE(server.WaitForReply(&got));
  EXPECT_EQ(got.tag, tag);
  EXPECT_EQ(got.body, "ok");

  // After the close, the connection reports APP_RECV_BROKEN and leaves a non-empty error text.
  QH_App_Close(index, nullptr);
  EXPECT_EQ(iQH_App_Recv(index), APP_RECV_BROKEN);
  char text[APP_ERROR_TEXT_SIZE] = "";
  QH_App_GetLastError(text);
  EXPECT_STRNE(text, "");
}

// Compares against the client's own App_GetVer, called directly.
TEST(QhVexaAppClient, VersionIsTheClients) { EXPECT_EQ(QH_App_GetVer(), App_GetVer()); }

}  // namespace
