// The receiver as a host meets it: the real shared library, a window the host
// made through the window-message library, and a push server on loopback.
#include <gtest/gtest.h>

#include <vector>

#include "platform/winmsg.h"
#include "push_records.h"
#include "qnRecvPush.h"
#include "testing/push_server.h"

namespace {

// Message numbers the library posts to the host window. Record posts and notice posts are told
// apart only by this number.
constexpr unsigned kPushMessage = 0x0400 + 1;
constexpr unsigned kNoticeMessage = 0x0400 + 2;

TEST(RecvPushLibrary, HostWindowReceivesThePostsOfTheLoadedLibrary) {
  testing_support::PushServer server;
  platform::HWND window = platform::CreateMessageWindow();
  // Both modes are RECVPUSH_NOTIFY, so the library posts to the window for records and for
  // notices. Each queue holds at most 100.
  ASSERT_EQ(RecvPush_Initialize(1, window, kPushMessage, kNoticeMessage, RECVPUSH_NOTIFY,
                                RECVPUSH_NOTIFY, 100, 100),
            0);
  // The server must report 3101 as the only function in the connection's hello.
  ASSERT_EQ(RecvPush_Start("127.0.0.1", server.port(), 3101), 0);
  std::vector<int32_t> functions;
  ASSERT_TRUE(server.WaitForHello(&functions));
  EXPECT_EQ(functions, std::vector<int32_t>{3101});
  // SendPacket returns the tag of the packet it sent. Zero counts as a failed send here.
  ASSERT_NE(server.SendPacket(recvpush_test::Packet(recvpush_test::Record(700).Body("one"))), 0u);

  int notices = 0;
  platform::WindowMessage got{};
  // Window messages are read until the first one that is not a notice. The notices from the two
  // thread starts come before the record's post, and every post must carry a zero wparam and a
  // zero lparam.
  while (true) {
    ASSERT_EQ(platform::GetMessage(window, &got, 5000), platform::MessageWait::kMessage);
    EXPECT_EQ(got.wparam, 0u);
    EXPECT_EQ(got.lparam, 0);
    if (got.message != kNoticeMessage) break;
    ++notices;
  }
  EXPECT_EQ(got.message, kPushMessage);
  EXPECT_EQ(notices, 2) << "one per thread start";
  // The two queued messages are the threads' start messages.
  EXPECT_EQ(RecvPush_GetMsgQueLen(), 2);

  std::vector<char> buffer(PUSHPACK_SIZE * 2);
  // The buffer has room for two records but only one is queued, so the call returns 1.
  ASSERT_EQ(RecvPush_GetMultiPushPack(buffer.data(), static_cast<unsigned>(buffer.size()), 2), 1);
  EXPECT_EQ(recvpush_test::BodyOf(*reinterpret_cast<PushPack*>(buffer.data())), "one");
  EXPECT_EQ(RecvPush_Stop(), 0);
  EXPECT_EQ(RecvPush_Uninitialize(), 0);
  EXPECT_TRUE(server.WaitForOpenClients(0));
  platform::DestroyMessageWindow(window);
}

}  // namespace
