// A queue link to the fake queue server, for the queue and file tests.
#pragma once

#include <string>

#include "slots_fixture.h"
#include "testing/queue_server.h"

namespace vexa {

class QueueTest : public LinkTest {
 protected:
  static constexpr int kQueueWord = 55;

  void SetUp() override {
    LinkTest::SetUp();
    id_ = Connect();
    ASSERT_GT(id_, 0) << code_ << " " << platform::GbkToUtf8(text_);
  }

  static testing_support::SessionScript Script() {
    testing_support::SessionScript script;
    script.cipher_type = 1;
    return script;
  }
  int Connect() {
    return VexaQueueConnect("127.0.0.1", server_.port(), &code_, text_, 0, kQueueWord);
  }
  // Logs in with the server's reply `login_reply` (command 34 by default).
  void Login(std::string login_reply = Words({34, 1, 1, 3})) {
    server_.SetReplies(33, {login_reply});
    ASSERT_EQ(VexaQueueLogin(id_, "alice", "secret", &code_, text_), 1)
        << code_ << " " << platform::GbkToUtf8(text_);
  }

  static std::string Words(std::initializer_list<int32_t> words) {
    return testing_support::FakeQueueServer::Words(words);
  }
  // A server error reply {16, code, text}.
  static std::string ErrorReply(int32_t code, const std::string& utf8) {
    return Words({16, code}) + testing_support::Gbk(utf8) + '\0';
  }

  // The body of the first request of `command` the server got ("" if none).
  std::string FirstBody(uint32_t command) {
    auto requests = server_.Requests(command);
    return requests.empty() ? std::string() : requests[0].body;
  }

  testing_support::FakeQueueServer server_{Script()};
  int id_ = 0;
};

}  // namespace vexa
