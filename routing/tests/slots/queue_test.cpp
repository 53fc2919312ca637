// The queue service against the fake queue server.
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "queue_fixture.h"
#include "testing/temp_dir.h"

namespace vexa {
namespace {

using testing_support::FakeQueueServer;
using testing_support::RouterFrame;

// The link's first router frame of type 25 carries kQueueWord in its first word and -3 in its
// second.
TEST_F(QueueTest, LinkAsksForTheQueueSlot) {
  auto link = server_.connection()->WaitType(25);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->Word(0), kQueueWord);
  EXPECT_EQ(link->Word(4), -3);
}

TEST_F(QueueTest, EveryRequestBeforeLoginIsRefusedWithoutSending) {
  char buffer[100];
  int a = 0;
  int length = 0;
  // Each call is wrapped so that it gives 0 when refused. ReadQueue and QueueQueryResult return -1
  // on failure, so 1 is added to their results.
  const std::vector<std::function<int()>> calls = {
      [&] { return VexaQueueAddUser(id_, "u", "p", &code_, text_); },
      [&] { return VexaQueueDelUser(id_, "u", &code_, text_); },
      [&] { return VexaQueueChangePwd(id_, "u", "p", "q", &code_, text_); },
      [&] { return VexaCreateQueue(id_, "q", buffer, 1, 2, &code_, text_); },
      [&] { return VexaDeleteQueue(id_, "q", &code_, text_); },
      [&] { return VexaCreateTitle(id_, "t", 1, &code_, text_); },
      [&] { return VexaDeleteTitle(id_, "t", &code_, text_); },
      [&] { return VexaMapQueue2Title(id_, "q", "t", &code_, text_); },
      [&] { return VexaUnMapQueue2Title(id_, "q", "t", &code_, text_); },
      [&] { return VexaSendToQueue(id_, 1, "q", 1, "x", 1, &code_, text_); },
      [&] { return VexaSendToTitle(id_, 1, "t", 1, "x", 1, &code_, text_); },
      [&] { return VexaReadQueue(id_, "q", buffer, 10, &a, &a, &a, &code_, text_) + 1; },
      [&] { return VexaCommit(id_, &code_, text_); },
      [&] { return VexaRollback(id_, &code_, text_); },
      [&] { return VexaQueueQueryRequest(id_, 0, 1, "x", &code_, text_); },
      [&] { return VexaQueueQueryResult(id_, buffer, 100, &length, &code_, text_) + 1; },
      [&] { return VexaFileListInit(id_, &code_, text_); },
      [&] { return VexaFileListAdd(id_, "f", &code_, text_); },
      [&] { return VexaFileListSend(id_, 1, 1, "m", 1, 1, "q", &code_, text_); },
      [&] { return VexaGetFileName(id_, 1, 2, buffer, &code_, text_); },
      [&] { return VexaGetFile(id_, 1, 2, "/nonexistent/x", &code_, text_); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    // ResetError puts a marker in code_ and text_, so each call has to write its own -314 and text
    // for the check to pass.
    ResetError();
    EXPECT_EQ(calls[i](), 0);
    ExpectError(-314, "未登录");
  }
  char user[25] = "x";
  EXPECT_EQ(VexaIsLogined(id_), 0);
  // GetUserPwd fails before login and leaves the user buffer as it was.
  EXPECT_EQ(VexaGetUserPwd(id_, user, user), 0);
  EXPECT_STREQ(user, "x");
  // None of the refused calls reached the server.
  EXPECT_TRUE(server_.AllRequests().empty());

  Login();
  EXPECT_EQ(VexaIsLogined(id_), 1);
  // A second login on a logged-in link is refused locally with -308. Requests(33, 2, 100) waits up
  // to 100 ms for a second login request and finds only the first.
  EXPECT_EQ(VexaQueueLogin(id_, "alice", "secret", &code_, text_), 0);
  ExpectError(-308, "已登录");
  auto logins = server_.Requests(33, 2, 100);
  ASSERT_EQ(logins.size(), 1u);
  // The login body is 164 bytes: the command word, then the user and the password in 80-byte
  // fields.
  EXPECT_EQ(logins[0].body.size(), 164u);
  EXPECT_EQ(logins[0].body.substr(4, 80), FakeQueueServer::Field("alice", 80));
  EXPECT_EQ(logins[0].body.substr(84, 80), FakeQueueServer::Field("secret", 80));
  char password[25] = {};
  // After login the link keeps the user and password it logged in with.
  EXPECT_EQ(VexaGetUserPwd(id_, user, password), 1);
  EXPECT_STREQ(user, "alice");
  EXPECT_STREQ(password, "secret");
}

TEST_F(QueueTest, RefusedLoginGivesTheServerCodeAndText) {
  server_.SetReplies(33, {ErrorReply(-40, "口令错")});
  EXPECT_EQ(VexaQueueLogin(id_, "alice", "bad", &code_, text_), 0);
  ExpectError(-40, "口令错");
  // A refused login leaves the link logged out.
  EXPECT_EQ(VexaIsLogined(id_), 0);
  // A reply cut short gives code 0 and no text, never bytes of an older reply.
  server_.SetReplies(33, {Words({16})});
  EXPECT_EQ(VexaQueueLogin(id_, "alice", "bad", &code_, text_), 0);
  ExpectError(0, "");
}

TEST_F(QueueTest, LoginFileDecidesTheLocation) {
  testing_support::TempDir dir;
  const std::string shared = dir.WriteFile("shared", "12,7\n").string();
  const std::string first_only = dir.WriteFile("first", "12").string();
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The reply's fourth word, 3, becomes location word 2. Among these cases, location word 1 is 1
  // only for the file holding "12,7", the same numbers as the reply's second and third words; a
  // file with "12" alone, a pipe, a missing path and a directory give 2.
  struct Case {
    std::string file;
    int location;
  } cases[] = {
      {shared, 1},
      {first_only, 2},
      {fifo, 2},  // would block a plain open for ever
      {(dir / "missing").string(), 2},
      {dir.path().string(), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    int id = id_;
    // A link that is logged in refuses a second login, so each case after a successful one uses a
    // fresh link.
    if (VexaIsLogined(id)) {
      id = Connect();
      ASSERT_GT(id, 0);
    }
    server_.SetReplies(33, {Words({34, 12, 7, 3}) + c.file + '\0'});
    ASSERT_EQ(VexaQueueLogin(id, "alice", "secret", &code_, text_), 1);
    int word1 = 0;
    int word2 = 0;
    ASSERT_EQ(VexaGetLocation(id, &word1, &word2), 1);
    EXPECT_EQ(word1, c.location);
    EXPECT_EQ(word2, 3);
  }
}

TEST_F(QueueTest, TheLoginOpensOnlyARegularFile) {
  // A server may name a pipe or a device: opening one can have effects of
  // its own, so none is opened at all.
  testing_support::TempDir dir;
  const std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = (dir / "link").string();
  // The symbolic link leads to the same pipe, and logging in with its name must not open the pipe
  // either.
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  // The watch records any open of the pipe. It does not block, so when no event is queued, read
  // fails with -1.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
  for (const std::string& name : {fifo, link}) {
    int id = id_;
    if (VexaIsLogined(id)) {
      id = Connect();
      ASSERT_GT(id, 0);
    }
    server_.SetReplies(33, {Words({34, 12, 7, 3}) + name + '\0'});
    ASSERT_EQ(VexaQueueLogin(id, "alice", "secret", &code_, text_), 1);
    int word1 = 0;
    int word2 = 0;
    ASSERT_EQ(VexaGetLocation(id, &word1, &word2), 1);
    // Neither path is opened, and both give location word 1 a value of 2, as a missing file does.
    EXPECT_EQ(word1, 2);
  }
  char events[256];
  EXPECT_EQ(::read(watch, events, sizeof events), -1) << "the pipe was opened";
  ::close(watch);
}

TEST_F(QueueTest, RepliesThatEndAtTheirCommandWordGiveEmptyTexts) {
  Login();
  server_.SetReplies(2, {Words({3})});
  char out[100];
  // Filling the buffer with '#' makes a missing terminator show up as a wrong string.
  std::memset(out, '#', sizeof out);
  EXPECT_EQ(VexaCreateQueue(id_, "q", out, 1, 2, &code_, text_), 1);
  EXPECT_STREQ(out, "");

  server_.SetReplies(29, {Words({30})});
  std::memset(out, '#', sizeof out);
  // A command-30 reply with nothing after its word gives an empty name and success.
  EXPECT_EQ(VexaGetFileName(id_, 1, 2, out, &code_, text_), 1);
  EXPECT_STREQ(out, "");

  server_.SetReplies(36, {Words({36, 7})});
  ASSERT_EQ(VexaQueueQueryRequest(id_, 0, 42, "select", &code_, text_), 1);
  std::memset(out, '#', sizeof out);
  int length = 0;
  // The row has no text, so the call writes only a terminator and returns 1.
  EXPECT_EQ(VexaQueueQueryResult(id_, out, sizeof out, &length, &code_, text_), 1);
  EXPECT_STREQ(out, "");
}

TEST_F(QueueTest, NamesThatDoNotFitAreRefused) {
  Login();
  const std::string long_name(80, 'n');
  const std::string fits(79, 'n');
  // An 80-byte name leaves no room for a terminator in its 80-byte field and is refused with -315,
  // while 79 bytes fit.
  EXPECT_EQ(VexaDeleteQueue(id_, long_name.c_str(), &code_, text_), 0);
  ExpectError(-315, "参数错误");
  EXPECT_EQ(VexaMapQueue2Title(id_, "q", long_name.c_str(), &code_, text_), 0);
  ExpectError(-315, "参数错误");
  // Neither refused call sent a command-4 request.
  EXPECT_TRUE(server_.Requests(4, 1, 50).empty());
  EXPECT_EQ(VexaDeleteQueue(id_, fits.c_str(), &code_, text_), 1);
  // The delete request carries the name with its terminator, not padded to a field.
  EXPECT_EQ(FirstBody(4), FakeQueueServer::Words({4}) + fits + '\0');
}

TEST_F(QueueTest, CreateQueueSendsNegativeWordsAsMinusOne) {
  Login();
  char out[80] = {};
  // The negative argument -5 goes out as -1, the second word of the command-2 body. The fake
  // server's default reply gives "queue-1".
  ASSERT_EQ(VexaCreateQueue(id_, "orders", out, -5, 3, &code_, text_), 1);
  EXPECT_STREQ(out, "queue-1");
  auto sent = server_.Requests(2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].body, Words({2, -1, 3}) + FakeQueueServer::Field("orders", 80));

  // The handed-out text is cut to its 80-byte field.
  server_.SetReplies(2, {Words({3}) + std::string(200, 'x')});
  ASSERT_EQ(VexaCreateQueue(id_, "orders", out, 1, 1, &code_, text_), 1);
  // 200 bytes of reply text become 79 bytes plus a terminator in the 80-byte field.
  EXPECT_EQ(std::string(out), std::string(79, 'x'));
  // A command-8 reply carries an error code and text instead of the name.
  server_.SetReplies(2, {Words({8, -2}) + "exists" + '\0'});
  EXPECT_EQ(VexaCreateQueue(id_, "orders", out, 1, 1, &code_, text_), 0);
  ExpectError(-2, "exists");
}

TEST_F(QueueTest, SendToQueueChecksAndLaysOutTheMessage) {
  Login();
  char data[8100] = "payload";
  struct Case {
    int priority;
    int length;
    int code;
    const char* text;
  } cases[] = {
      {6, 7, -315, "参数错误"},
      {-1, 7, -315, "参数错误"},
      {1, 8009, -107, "数据包太大"},
      {1, -1, -107, "数据包太小"},
  };
  // Priorities 6 and -1 and lengths 8009 and -1 are refused. Requests(5, 1, 50) then waits 50 ms
  // and finds no command-5 request.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    EXPECT_EQ(VexaSendToQueue(id_, 9, "q", c.priority, data, c.length, &code_, text_), 0);
    ExpectError(c.code, c.text);
  }
  EXPECT_TRUE(server_.Requests(5, 1, 50).empty());

  ASSERT_EQ(VexaSendToTitle(id_, 9, "news", 5, data, 7, &code_, text_), 1);
  auto sent = server_.Requests(6);
  ASSERT_EQ(sent.size(), 1u);
  // The title body is the command word, word 9 and the 80-byte name field, then priority 5, three
  // zero words and the length 7, followed by the data.
  EXPECT_EQ(sent[0].body, Words({6, 9}) + FakeQueueServer::Field("news", 80) +
                              Words({5, 0, 0, 0, 7}) + "payload");
  server_.SetReplies(5, {ErrorReply(-9, "队列满")});
  EXPECT_EQ(VexaSendToQueue(id_, 9, "q", 0, data, 8008, &code_, text_), 0);
  ExpectError(-9, "队列满");
  // Length 8008 is accepted and sent. The body is 8 + 80 + 20 = 108 bytes of words and name, then
  // the data; the error comes from the server's reply.
  EXPECT_EQ(FirstBody(5).size(), 108u + 8008u);
}

TEST_F(QueueTest, MapPutsTheSecondTextFirst) {
  Login();
  ASSERT_EQ(VexaUnMapQueue2Title(id_, "first", "second", &code_, text_), 1);
  auto sent = server_.Requests(15);
  ASSERT_EQ(sent.size(), 1u);
  // In the command-15 body the second name's field comes first, then the first name's.
  EXPECT_EQ(sent[0].body, Words({15}) + FakeQueueServer::Field("second", 80) +
                              FakeQueueServer::Field("first", 80));
}

TEST_F(QueueTest, ReadQueueCopiesNoMoreThanCapacityOrReply) {
  Login();
  const std::string data(50, 'd');
  server_.SetReplies(7, {Words({7, 50, 1, 2, 3}) + data, Words({7, 5000, 4, 5, 6}) + data});
  char buffer[200] = {};
  int a = 0;
  int b = 0;
  int c = 0;
  // The capacity of 10 bounds the copy of the 50 bytes. The reply's three words after the length
  // land in a, b and c, checked here together as 1, 2 and 3.
  EXPECT_EQ(VexaReadQueue(id_, "q", buffer, 10, &a, &b, &c, &code_, text_), 10);
  EXPECT_EQ(std::string(buffer), std::string(10, 'd'));
  EXPECT_EQ(a * 100 + b * 10 + c, 123);
  // A length field larger than the reply is bounded by what arrived.
  EXPECT_EQ(VexaReadQueue(id_, "q", buffer, 200, &a, &b, &c, &code_, text_), 50);
  EXPECT_EQ(a * 100 + b * 10 + c, 456);
  server_.SetReplies(7, {ErrorReply(-3, "空")});
  // On a server error the call returns -1 rather than 0.
  EXPECT_EQ(VexaReadQueue(id_, "q", buffer, 200, &a, &b, &c, &code_, text_), -1);
  ExpectError(-3, "空");
}

TEST_F(QueueTest, QueryResultsEndOnAnotherKind) {
  Login();
  server_.SetReplies(36, {Words({36, 7}) + "row one" + '\0', Words({36, 7}) + "row two" + '\0',
                          Words({36, 7}) + "a row too long" + '\0', Words({36, 2})});
  ASSERT_EQ(VexaQueueQueryRequest(id_, 0, 42, "select", &code_, text_), 1);
  // The request body is the command word, the number 42, and the text with its terminator.
  EXPECT_EQ(FirstBody(36), Words({36, 42}) + "select" + '\0');
  char row[10] = {};
  int length = 0;
  // A row reply has second word 7. The call returns the row's size with its terminator (7 + 1 = 8)
  // and sets length to the reply's body size, 8 + 8 = 16.
  EXPECT_EQ(VexaQueueQueryResult(id_, row, sizeof row, &length, &code_, text_), 8);
  EXPECT_STREQ(row, "row one");
  EXPECT_EQ(length, 16);
  EXPECT_EQ(VexaQueueQueryResult(id_, row, sizeof row, &length, &code_, text_), 8);
  EXPECT_STREQ(row, "row two");
  // "a row too long" needs 15 bytes, more than the 10 that row holds, so the call fails with -104.
  // That reply is still used up, since the next call reads the end reply.
  EXPECT_EQ(VexaQueueQueryResult(id_, row, sizeof row, &length, &code_, text_), -1);
  ExpectError(-104, "接收缓冲区不足");
  // A reply with second word 2 ends the results and gives 0.
  EXPECT_EQ(VexaQueueQueryResult(id_, row, sizeof row, &length, &code_, text_), 0);

  const std::string too_long(8108, 's');
  EXPECT_EQ(VexaQueueQueryRequest(id_, 0, 1, too_long.c_str(), &code_, text_), 0);
  // A query text of 8108 bytes is refused as too large.
  ExpectError(-107, "数据包太大");
}

TEST_F(QueueTest, CloseForgetsTheLogin) {
  // The stored user name is cut to 24 bytes so that it fits the 25-byte buffer with its
  // terminator.
  VexaSetLogined(id_, "a-user-name-longer-than-24", "pw");
  char user[25] = {};
  char password[25] = {};
  ASSERT_EQ(VexaGetUserPwd(id_, user, password), 1);
  EXPECT_STREQ(user, "a-user-name-longer-than-");
  // Closing the link clears the login, so both calls after it fail.
  VexaClose(id_, 0);
  EXPECT_EQ(VexaIsLogined(id_), 0);
  EXPECT_EQ(VexaGetUserPwd(id_, user, password), 0);
}

}  // namespace
}  // namespace vexa
