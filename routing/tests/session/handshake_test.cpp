/*
 * Tests the handshake that a connect runs against the scripted fake router: the hello frame, the
 * address the router assigns, the keepalive and version frames, refused or malformed key
 * exchanges, and certification through the two certify handler slots. Each case scripts the
 * router's answers with a SessionScript and checks failures by the -1 result plus the error code
 * and text. TearDown clears both handler slots and the parent process id source before the base
 * teardown, so they do not carry into other tests.
 */
#include "handshake.h"

#include <unistd.h>

#include <boost/thread/locks.hpp>

#include "session_fixture.h"
#include "state.h"
#include "threads.h"

namespace vexa {
namespace {

using testing_support::FakeRouter;
using testing_support::Gbk;
using testing_support::HelloAnswer;
using testing_support::RouterFrame;
using testing_support::SessionScript;
using testing_support::Verdict;

class HandshakeTest : public SessionTest {
 protected:
  void TearDown() override {
    VexaSetCertifyHandle(1, nullptr);
    VexaSetCertifyHandle(2, nullptr);
    SetParentProcessIdSource(nullptr);
    SessionTest::TearDown();
  }
  // Sets the script, then connects with -1 as the last argument and returns the raw result.
  // Callers can then check a failure without Connect()'s own expectations.
  int TryConnect(const SessionScript& script) {
    router_.SetScript(script);
    return VexaConnect("127.0.0.1", router_.port(), &code_, text_, -1);
  }
};

TEST_F(HandshakeTest, HelloCarriesKeyAndParentAndAddressIsTakenOver) {
  int id = Connect();
  auto connection = router_.WaitConnection(0);
  ASSERT_TRUE(connection);
  auto hello = connection->WaitType(1);
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->header.priority, 1);
  // The hello body is 264 bytes, with the key length in word 0 and the parent process id in word
  // 260, its last four bytes. Its source words are still zero; the address 11 to 15 read back from
  // VexaGetHandleInfo shows as the source of every later frame.
  EXPECT_EQ(hello->body.size(), 264u);
  EXPECT_EQ(hello->Word(0), 32);  // the stand-in's public key length
  EXPECT_EQ(hello->Word(260), static_cast<int32_t>(getppid()));
  for (uint32_t word : hello->header.source) EXPECT_EQ(word, 0u);

  int w[5];
  ASSERT_EQ(VexaGetHandleInfo(id, &w[0], &w[1], &w[2], &w[3], &w[4]), 1);
  EXPECT_EQ(std::vector<int>(w, w + 5), (std::vector<int>{11, 12, 13, 14, 15}));
  // Every later frame carries the address as its source words.
  auto version = connection->WaitType(39);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->header.source[0], 11u);
  EXPECT_EQ(version->header.source[4], 15u);
  // The version body is the seven-character version text padded with 13 zero bytes, 20 bytes in
  // all.
  EXPECT_EQ(version->body, std::string("4.5.0.2") + std::string(13, '\0'));
}

TEST_F(HandshakeTest, ParentProcessIdFallsBackToMinusOne) {
  // A source returning -1 makes word 260 carry -1.
  SetParentProcessIdSource([]() -> int32_t { return -1; });
  Connect();
  auto hello = router_.WaitConnection(0)->WaitType(1);
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->Word(260), -1);
}

// With the keepalive flag, a type 34 frame comes between hello and the type 39 frame, and the
// record takes the script's ping interval of 10.
TEST_F(HandshakeTest, KeepaliveFlagSendsEnableBeforeVersionAndStartsThreads) {
  SessionScript script;
  script.flags = kFlagKeepalive;
  script.ping_interval = 10;
  router_.SetScript(script);
  int id = Connect();
  auto connection = router_.WaitConnection(0);
  ASSERT_TRUE(connection->WaitType(39));
  std::vector<uint16_t> types;
  for (const RouterFrame& f : connection->Frames()) types.push_back(f.type());
  EXPECT_EQ(types, (std::vector<uint16_t>{1, 34, 39}));
  ConnectionRecord record;
  ASSERT_TRUE(CopyRecord(id, &record));
  EXPECT_EQ(record.keepalive_active, 1);
  EXPECT_EQ(record.ping_interval, 10);
  EXPECT_TRUE(ThreadsStarted());
}

TEST_F(HandshakeTest, NoKeepaliveFlagSendsOnlyVersion) {
  Connect();
  auto connection = router_.WaitConnection(0);
  ASSERT_TRUE(connection->WaitType(39));
  // Only hello and the type 39 frame are sent, and no background threads start.
  EXPECT_EQ(connection->Frames().size(), 2u);
  EXPECT_FALSE(ThreadsStarted());
}

struct RefusedHello {
  const char* name;
  HelloAnswer answer;
  uint16_t other_type;
  int code;
  std::string utf8;
};

// Each case answers the hello differently. A server error passes its own code 77 and text through,
// while another frame type or a close maps to a library code. No failed attempt leaves a record or
// a count behind.
TEST_F(HandshakeTest, HelloAnswersOtherThanKeyExchangeFailTheConnect) {
  const RefusedHello cases[] = {
      {"server error", HelloAnswer::kErrorReply, 0, 77, "服务器拒绝"},
      {"type 5", HelloAnswer::kOtherType, 5, -105, "非预期的消息:5"},
      {"closed", HelloAnswer::kClose, 0, -103, "通讯错误:0"},
  };
  for (const RefusedHello& c : cases) {
    SCOPED_TRACE(c.name);
    SessionScript script;
    script.hello_answer = c.answer;
    script.other_type = c.other_type;
    script.error_code = 77;
    script.error_text = Gbk("服务器拒绝");
    EXPECT_EQ(TryConnect(script), -1);
    ExpectError(c.code, c.utf8);
  }
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  EXPECT_EQ(State().connections.size(), 0u);
  EXPECT_EQ(State().connection_count, 0);
}

TEST_F(HandshakeTest, SilentServerTimesOutTheKeyExchange) {
  // A silent router and a 100 ms key exchange wait give code 100.
  Timings().key_exchange_wait_ms = 100;
  SessionScript script;
  script.hello_answer = HelloAnswer::kSilence;
  EXPECT_EQ(TryConnect(script), -1);
  ExpectError(100, "等待数据超时");
}

// Lengths of 300, 0 and -8, a garbled key and a 100-byte body all fail with the same -105 error
// text.
TEST_F(HandshakeTest, MalformedKeyExchangesAreRefused) {
  struct Case {
    const char* name;
    std::function<void(SessionScript&)> spoil;
  };
  const Case cases[] = {
      {"key length above 256", [](SessionScript& s) { s.key_length_field = 300; }},
      {"key length 0", [](SessionScript& s) { s.key_length_field = 0; }},
      {"key length negative", [](SessionScript& s) { s.key_length_field = -8; }},
      {"damaged key", [](SessionScript& s) { s.garble_key = true; }},
      {"short body", [](SessionScript& s) { s.body_length = 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionScript script;
    script.cipher_type = 3;
    c.spoil(script);
    EXPECT_EQ(TryConnect(script), -1);
    ExpectError(-105, "非预期的消息:2");
  }
}

int CertifyData(void* body, int* length) {
  std::memcpy(body, "I am me", 7);
  *length = 7;
  return 1;
}
int NoCertifyData(void*, int*) { return 0; }
int NegativeLength(void*, int* length) {
  *length = -1;
  return 1;
}
// 8117 is also refused by VexaCertifyOk as too large, so it is over the limit for one frame.
int OversizeLength(void*, int* length) {
  *length = 8117;
  return 1;
}
int RejectVerdict(void*, int*) { return 0; }
// AcceptVerdict fills this with the verdict body the check handler receives, for the test to
// compare.
std::string seen_verdict;
int AcceptVerdict(void* body, int* length) {
  seen_verdict.assign(static_cast<const char*>(body), static_cast<size_t>(*length));
  return 1;
}

struct CertificationCase {
  const char* name;
  VexaCertifyHandler data;
  VexaCertifyHandler check;
  Verdict verdict;
  int code;
  std::string utf8;
};

// Slot 1 holds the data handler and slot 2 the local check. Missing or declining data, bad
// lengths, a server refusal or error reply (passing 4242 and its text through) and a rejecting
// check each fail the connect. kOk verdicts carry a plain body, the others GBK text.
TEST_F(HandshakeTest, CertificationFailures) {
  const CertificationCase cases[] = {
      {"no data handler", nullptr, nullptr, Verdict::kOk, -103, "不支持认证"},
      {"data handler declines", NoCertifyData, nullptr, Verdict::kOk, -103, "不支持认证"},
      {"negative length", NegativeLength, nullptr, Verdict::kOk, -103, "认证数据不合法"},
      {"length above a frame", OversizeLength, nullptr, Verdict::kOk, -103, "认证数据不合法"},
      {"server refuses", CertifyData, nullptr, Verdict::kFail, 4242, "证书过期"},
      {"server error", CertifyData, nullptr, Verdict::kErrorReply, 4242, "证书过期"},
      {"local check rejects", CertifyData, RejectVerdict, Verdict::kOk, -103, "本地认证未通过"},
  };
  for (const CertificationCase& c : cases) {
    SCOPED_TRACE(c.name);
    VexaSetCertifyHandle(1, c.data);
    VexaSetCertifyHandle(2, c.check);
    SessionScript script;
    script.cipher_type = 1;
    script.flags = kFlagCertification;
    script.verdict = c.verdict;
    script.verdict_code = 4242;
    script.verdict_body = c.verdict == Verdict::kOk ? "welcome" : Gbk("证书过期");
    EXPECT_EQ(TryConnect(script), -1);
    ExpectError(c.code, c.utf8);
  }
}

// VexaSetCertifyHandle returns the slot number, even for slot 7. The router decodes the data to
// the handler's bytes while the wire bytes differ. The data frame comes from address 11 with
// func_no 0, and the check handler sees the verdict body.
TEST_F(HandshakeTest, CertificationSendsDataEncipheredAndPassesVerdictToCheck) {
  VexaSetCertifyHandle(1, CertifyData);
  EXPECT_EQ(VexaSetCertifyHandle(2, AcceptVerdict), 2);
  EXPECT_EQ(VexaSetCertifyHandle(7, RejectVerdict), 7);  // changes nothing
  SessionScript script;
  script.cipher_type = 3;
  script.flags = kFlagCertification;
  script.verdict_body = "welcome aboard";
  router_.SetScript(script);
  Connect();
  auto data = router_.WaitConnection(0)->WaitType(41);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->body, "I am me");
  EXPECT_NE(data->wire_body, "I am me");  // enciphered with the new key
  EXPECT_EQ(data->header.source[0], 11u);
  EXPECT_EQ(data->header.func_no, 0);
  EXPECT_EQ(seen_verdict, "welcome aboard");
}

TEST_F(HandshakeTest, CertifyRepliesGoToTheAddress) {
  int id = Connect();
  auto connection = router_.WaitConnection(0);
  ::RouteAddress to{{id, 21, 22, 23, 24, 25, 4}};
  ResetError();
  // The first word of `to` names the connection, the next five become dest and the last the
  // priority. With success the output code and text stay untouched.
  ASSERT_EQ(VexaCertifyOk("granted", 7, &code_, text_, &to, 0), 1);
  std::string long_text(400, 'x');
  ASSERT_EQ(VexaCertifyFail(9, long_text.c_str(), &code_, text_, &to, 0), 1);
  ExpectUntouched();

  auto ok = connection->WaitType(43);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "granted");
  EXPECT_EQ(ok->header.priority, 4);
  EXPECT_EQ(ok->header.dest[0], 21u);
  EXPECT_EQ(ok->header.dest[4], 25u);
  EXPECT_EQ(ok->header.source[0], 11u);
  auto fail = connection->WaitType(42);
  ASSERT_TRUE(fail);
  // The 400-character fail text is cut to 299 characters plus a zero after the 4-byte code: 4 +
  // 300 = 304 bytes, sent uncompressed.
  EXPECT_EQ(fail->body.size(), 304u);
  EXPECT_EQ(fail->Word(0), 9);
  EXPECT_EQ(fail->body.substr(4), std::string(299, 'x') + '\0');
  EXPECT_EQ(fail->header.compressed, 0);

  // A length of 8117 is refused as too large, a zero first word as an invalid id, and a null
  // address with the id passed separately also reports that id as invalid.
  EXPECT_EQ(VexaCertifyOk("x", 8117, &code_, text_, &to, 0), 0);
  ExpectError(-107, "数据包太大");
  to.words[0] = 0;
  EXPECT_EQ(VexaCertifyFail(1, "no", &code_, text_, &to, 0), 0);
  ExpectError(-109, "无效的ID:0");
  EXPECT_EQ(VexaCertifyFail(1, "no", &code_, text_, nullptr, id), 0);
  ExpectError(-109, "无效的ID:" + std::to_string(id));
}

// The version text is copied with its terminator over the 'z' filler, and a null buffer is
// accepted.
TEST(VersionTest, GetVersionCopiesTheText) {
  char out[16];
  std::memset(out, 'z', sizeof out);
  VexaGetVersion(out);
  EXPECT_STREQ(out, "4.5.0.2");
  VexaGetVersion(nullptr);
}

}  // namespace
}  // namespace vexa
