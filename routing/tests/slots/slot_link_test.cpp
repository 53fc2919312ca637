// Slot links through the relaying router, both ends in this process.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "slots_fixture.h"
#include "testing/fake_router.h"
#include "testing/signal_storm.h"
#include "testing/slot_relay.h"

namespace vexa {
namespace {

using testing_support::FakeRouter;
using testing_support::RouterFrame;
using testing_support::SessionScript;
using testing_support::SlotRelay;

constexpr int kSlot = 7;

class SlotLinkTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    SessionScript script;
    script.cipher_type = 1;
    router_.SetScript(SlotRelay::Script(script));
    router_.SetResponder(relay_.Responder());
    owner_ = VexaConnect("127.0.0.1", router_.port(), &code_, text_, -1);
    ASSERT_GT(owner_, 0);
    ASSERT_EQ(VexaAddSlot(kSlot, &code_, text_, owner_), 1);
    ASSERT_TRUE(router_.WaitConnection(0)->WaitType(24));
  }

  // Links a client to the slot while the owner serves one request. The owner
  // starts waiting once the request is on its way, so `owner_timeout_ms`
  // only bounds how long it waits after that.
  void Link(int owner_timeout_ms) {
    std::thread client([this] {
      client_id_ = VexaLinkSlot("127.0.0.1", router_.port(), kSlot, 0, &client_code_, client_text_);
    });
    auto asking = router_.WaitConnection(1, 5000);
    EXPECT_TRUE(asking && asking->WaitType(25, 5000));
    served_id_ = VexaGetSlotHandle(owner_, &code_, text_, owner_timeout_ms);
    client.join();
  }

  SlotRelay relay_;
  FakeRouter router_;
  int owner_ = 0;
  int client_id_ = 0;
  int served_id_ = 0;
  int client_code_ = 0;
  char client_text_[300] = {};
};

TEST_F(SlotLinkTest, DataFlowsBothWaysPlainAndCompressed) {
  Link(2000);
  ASSERT_GT(client_id_, 0) << client_code_ << " " << platform::GbkToUtf8(client_text_);
  ASSERT_GT(served_id_, 0) << code_ << " " << platform::GbkToUtf8(text_);

  // The client's link takes the address the router gives it; the owner's
  // link takes words 4 and 5 of the client's address.
  int w[5] = {};
  ASSERT_EQ(VexaGetHandleInfo(client_id_, &w[0], &w[1], &w[2], &w[3], &w[4]), 1);
  EXPECT_EQ(w[0], 21);
  EXPECT_EQ(w[4], 25);
  ASSERT_EQ(VexaGetHandleInfo(served_id_, &w[0], &w[1], &w[2], &w[3], &w[4]), 1);
  EXPECT_EQ(w[0], 11);
  EXPECT_EQ(w[3], 14);
  EXPECT_EQ(w[4], 15);

  // Each end first receives the other's version message, which a read skips.
  char buffer[8200];
  int length = 0;
  ASSERT_EQ(VexaSlotSendMessage("ping", 4, &code_, text_, client_id_, 0), 1);
  ASSERT_EQ(VexaSlotReadMessage(buffer, sizeof buffer, &length, served_id_, &code_, text_, 1000), 1)
      << platform::GbkToUtf8(text_);
  EXPECT_EQ(std::string(buffer, length), "ping");

  const std::string big(6000, 'q');
  ASSERT_EQ(VexaSlotSendMessage(big.data(), 6000, &code_, text_, served_id_, 1), 1);
  ASSERT_EQ(VexaSlotReadMessage(buffer, sizeof buffer, &length, client_id_, &code_, text_, 1000), 1)
      << platform::GbkToUtf8(text_);
  EXPECT_EQ(std::string(buffer, length), big);

  // A plain body needs a capacity above its length.
  ASSERT_EQ(VexaSlotSendMessage("12345", 5, &code_, text_, client_id_, 0), 1);
  EXPECT_EQ(VexaSlotReadMessage(buffer, 5, &length, served_id_, &code_, text_, 1000), 0);
  ExpectError(-104, "接收缓冲区不足");
  ASSERT_EQ(VexaSlotSendMessage("12345", 5, &code_, text_, client_id_, 0), 1);
  EXPECT_EQ(VexaSlotReadMessage(buffer, 6, &length, served_id_, &code_, text_, 1000), 1);
  EXPECT_EQ(length, 5);
}

TEST_F(SlotLinkTest, OwnerThatCannotOpenItsLinkRefusesAndKeepsWaiting) {
  relay_.DropNextLinks(1);
  relay_.SetRefusal(-7, testing_support::Gbk("槽忙"));
  Link(300);
  // The refusal reaches the client as an error reply enciphered with its
  // session key, which it deciphers.
  EXPECT_EQ(client_id_, -1);
  EXPECT_EQ(client_code_, -7);
  EXPECT_EQ(testing_support::Hex(client_text_), testing_support::Hex(testing_support::Gbk("槽忙")));
  // The owner refused with the request's first two words and waited on
  // until its time-out.
  EXPECT_EQ(served_id_, -1);
  ExpectError(100, "等待数据超时");
  auto refused = router_.WaitConnection(0)->WaitType(28);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Word(0), 100);
  EXPECT_EQ(refused->Word(4), 77);
  // Neither half-made connection is left.
  int a = 0;
  int b = 0;
  EXPECT_EQ(VexaGetLocation(owner_ + 1, &a, &b), 0);
  EXPECT_EQ(VexaGetLocation(owner_ + 2, &a, &b), 0);
}

TEST_F(SlotLinkTest, AnOwnerThatRefusesLateWaitsOnlyForWhatIsLeftOfItsTimeOut) {
  // The router passes a request late in the owner's wait; no client asked
  // for it, so the owner's link is closed, the owner refuses and waits on.
  // One slice covers the whole wait: a whole time-out again would show. The
  // host takes signals meanwhile.
  Timings().wait_slice_ms = 10000;
  constexpr int kTimeoutMs = 1500;
  auto owner_connection = router_.WaitConnection(0);
  {
    testing_support::SignalStorm storm({});
    owner_connection->SendAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(1200),
                             [](testing_support::RouterConnection& c) {
                               testing_support::RawHeader request;
                               request.type = 27;
                               request.priority = 1;
                               c.Send(request, std::string(16, '\x01'));
                             });
    EXPECT_EQ(VexaGetSlotHandle(owner_, &code_, text_, kTimeoutMs), -1);
    EXPECT_EQ(storm.LateOrEarly(kTimeoutMs), "");
  }
  ExpectError(100, "等待数据超时");
  EXPECT_TRUE(owner_connection->WaitType(28));
}

TEST_F(SlotLinkTest, OwnerEndsOnAnotherMessageThanARequest) {
  router_.WaitConnection(0)->Send([] {
    testing_support::RawHeader header;
    header.type = 20;
    header.priority = 1;
    return header;
  }());
  EXPECT_EQ(VexaGetSlotHandle(owner_, &code_, text_, 1000), -1);
  ExpectError(-105, "非预期的消息:20,0");
}

TEST_F(SlotLinkTest, SendChecksLengthAndHandle) {
  char body[8200] = {};
  struct Case {
    int length;
    int handle;
    int code;
    const char* text;
  } cases[] = {
      {8117, owner_, -107, "数据包太大"},
      {-1, owner_, -107, "数据包太小"},
      {4, 0, -109, "无效的ID:0"},
      {4, 99, -109, "无效的ID:99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    ResetError();
    EXPECT_EQ(VexaSlotSendMessage(body, c.length, &code_, text_, c.handle, 0), 0);
    ExpectError(c.code, c.text);
  }
  int length = 0;
  EXPECT_EQ(VexaSlotReadMessage(body, 10, &length, 99, &code_, text_, 0), 0);
  ExpectError(-109, "无效的ID:99");
}

}  // namespace
}  // namespace vexa
