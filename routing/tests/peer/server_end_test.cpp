// The accepting end (listen, accept, the server side of the key exchange)
// against a hand-made client and against the library itself, and the control
// requests against the scripted routing server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/thread/locks.hpp>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "../session/session_fixture.h"
#include "cipher/cipher.h"
#include "socket.h"
#include "state.h"
#include "testing/raw_frame_peer.h"

namespace vexa {
namespace {

using testing_support::PackHeader;
using testing_support::RawHeader;
using testing_support::RawLongFrame;
using testing_support::RouterConnection;
using testing_support::RouterFrame;

// Writes value as four little-endian bytes at offset; the string must already be long enough,
// since operator[] does not grow it.
void PutWord(std::string& out, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Each byte goes through uint8_t before widening, so bytes of 0x80 and above do not sign-extend
// into the higher bits.
uint32_t GetWord(const std::string& in, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= uint32_t{static_cast<uint8_t>(in[offset + i])} << (8 * i);
  return value;
}

// A client that speaks the long frame by hand over a plain socket.
class RawClient {
 public:
  // Connects to loopback on the given port; the result is kept so the test can ASSERT on
  // connected() rather than failing inside the constructor.
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { ::close(fd_); }
  bool connected() const { return connected_; }

  // Header and body go out in one send call; MSG_NOSIGNAL keeps a peer that has closed from
  // raising SIGPIPE, and a short send fails the test.
  void Send(const RawHeader& header, const std::string& body) {
    std::string wire = PackHeader(header, body.size()) + body;
    ASSERT_EQ(::send(fd_, wire.data(), wire.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(wire.size()));
  }
  // Reads the 76-byte header, records whether its CRC checked without giving up, then reads as
  // many body bytes as the header's length, or none when unpacking gave no length; either read
  // failing gives nullopt.
  std::optional<RawLongFrame> Receive() {
    RawLongFrame frame;
    auto header = ReceiveExact(76);
    if (!header) return std::nullopt;
    frame.crc_ok = testing_support::UnpackHeader(*header, &frame.header);
    auto body = ReceiveExact(static_cast<size_t>(frame.header.length.value_or(0)));
    if (!body) return std::nullopt;
    frame.body = *body;
    return frame;
  }

 private:
  // Loops until exactly n bytes arrive; each wait is at most 2000 ms, and a timeout, error or
  // closed peer gives nullopt. Each recv asks only for what is still missing, so bytes of the next
  // frame stay in the socket.
  std::optional<std::string> ReceiveExact(size_t n) {
    std::string out;
    char buffer[8192];
    while (out.size() < n) {
      pollfd entry{fd_, POLLIN, 0};
      if (::poll(&entry, 1, 2000) != 1) return std::nullopt;
      ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, n - out.size()), 0);
      if (got <= 0) return std::nullopt;
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }

  int fd_ = -1;
  bool connected_ = false;
};

class PeerTest : public SessionTest {
 protected:
  // Port 0 lets the system pick a free port; PortOf reads it back.
  int Listen() {
    int id = VexaListen(0, &code_, text_);
    EXPECT_GT(id, 0);
    return id;
  }
  // Looks the listener up under GlobalMutex and asks its socket for the local port it is bound to.
  int PortOf(int listen_id) {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ListenEntry entry;
    EXPECT_TRUE(State().listeners.Find(listen_id, &entry));
    Socket socket;
    socket.Attach(FdOf(entry.socket));
    return socket.LocalPort();
  }
  ConnectionRecord Record(int id) {
    ConnectionRecord record;
    EXPECT_TRUE(CopyRecord(id, &record));
    return record;
  }
  int ConnectionCount() {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    return State().connection_count;
  }
};

// Pairs a cipher type with the length the server end's enciphered key must decrypt to.
struct KeyCase {
  int32_t cipher_type;
  int key_length;
};

TEST_F(PeerTest, TheServerEndSendsAKeyOfTheCipherTypesLength) {
  const int listen_id = Listen();
  const int port = PortOf(listen_id);
  for (KeyCase c : {KeyCase{0, 12}, KeyCase{1, 16}, KeyCase{3, 24}, KeyCase{7, 16}}) {
    SCOPED_TRACE(c.cipher_type);
    RawClient client(port);
    ASSERT_TRUE(client.connected());
    // The accept returns once the TCP connection is in; the key exchange runs on another thread
    // because VexaCheckSSL waits for the hello this thread sends next.
    const int id = VexaAccept(listen_id, &code_, text_);
    ASSERT_GT(id, 0);
    int ssl_code = 0;
    char ssl_text[300] = {};
    auto server = std::async(std::launch::async,
                             [&] { return VexaCheckSSL(id, c.cipher_type, &ssl_code, ssl_text); });

    cipher::KeyHandle* key_pair = cipher::_cs_gen_keypair();
    unsigned char public_key[256] = {};
    const int public_length = cipher::_cs_put_pubkey(key_pair, public_key);
    // The 264-byte hello holds the public key's length in word 0 and the key bytes from offset 4,
    // zero-filled after them.
    std::string hello(264, '\0');
    PutWord(hello, 0, static_cast<uint32_t>(public_length));
    std::memcpy(hello.data() + 4, public_key, static_cast<size_t>(public_length));
    RawHeader hello_header;
    hello_header.type = 1;
    hello_header.priority = 1;
    const uint32_t address[5] = {21, 22, 23, 24, 25};
    // The client's five address words go in the hello's source; the reply echoes them and the
    // record keeps them.
    std::memcpy(hello_header.source, address, sizeof address);
    hello_header.dest[4] = 0;
    client.Send(hello_header, hello);

    auto exchange = client.Receive();
    ASSERT_TRUE(exchange);
    ASSERT_EQ(server.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(server.get(), 1) << ssl_code;
    EXPECT_TRUE(exchange->crc_ok);
    EXPECT_EQ(exchange->header.type, 2);
    EXPECT_EQ(exchange->header.priority, 1);
    // The 276-byte reply holds the enciphered key's length in word 0, the cipher type in word 4,
    // the enciphered key from offset 8, and three zero words at 264, 268 and 272.
    ASSERT_EQ(exchange->body.size(), 276u);
    EXPECT_EQ(GetWord(exchange->body, 4), static_cast<uint32_t>(c.cipher_type));
    EXPECT_EQ(GetWord(exchange->body, 264), 0u);  // flags
    EXPECT_EQ(GetWord(exchange->body, 268), 0u);  // compression default
    EXPECT_EQ(GetWord(exchange->body, 272), 0u);  // ping interval
    EXPECT_EQ(0, std::memcmp(exchange->header.source, address, sizeof address));

    // area starts zeroed and is compared with the record over all 30 bytes, so bytes past the
    // key's length must be zero in the record too.
    unsigned char area[30] = {};
    const int m = static_cast<int>(GetWord(exchange->body, 0));
    EXPECT_EQ(
        cipher::_cs_private_decrypt(
            m, reinterpret_cast<const unsigned char*>(exchange->body.data()) + 8, area, key_pair),
        c.key_length);
    cipher::_cs_close_keyhandle(key_pair);
    // Type 0 always yields the same 12-byte key, checked here byte for byte.
    if (c.cipher_type == 0) {
      EXPECT_EQ(0, std::memcmp(area, "brudelfompix", 12));
    }

    ConnectionRecord record = Record(id);
    EXPECT_EQ(record.cipher_type, c.cipher_type);
    EXPECT_EQ(record.encryption_on, 1);
    EXPECT_EQ(0, std::memcmp(record.key_material, area, sizeof area));
    EXPECT_EQ(0, std::memcmp(record.address_words, address, sizeof address));

    // A body the client enciphers (plain for type 0) reads back as sent.
    std::string body = "first message after the handshake";
    // The client enciphers with the received key, or sends plain for type 0; VexaReadMessage must
    // return the original text, so the server end deciphers with the same key.
    if (c.cipher_type != 0) {
      cipher::KeyBufferContext context;
      ASSERT_EQ(cipher::_cs_keybuff_set_cipher(&context, c.cipher_type, area), 1);
      auto* bytes = reinterpret_cast<unsigned char*>(body.data());
      cipher::_cs_keybuff_encrypt(&context, bytes, bytes, static_cast<int>(body.size()));
    }
    RawHeader data;
    data.type = 10;
    data.priority = 2;
    client.Send(data, body);
    char buffer[100] = {};
    int length = 0;
    ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, id, nullptr, &code_, text_, 2000), 1)
        << code_;
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)),
              "first message after the handshake");
    // Each case closes its connection, so the next case's accept on the same listener starts
    // fresh.
    VexaClose(id, 0);
  }
}

TEST_F(PeerTest, LibraryToLibraryWithEachCipherType) {
  const int listen_id = Listen();
  const int port = PortOf(listen_id);
  for (int32_t cipher_type : {0, 1, 3}) {
    SCOPED_TRACE(cipher_type);
    // Accept and key exchange run on another thread while this thread's VexaConnect handshakes; -1
    // stands for any failure so the main thread's ASSERT reports it.
    auto server = std::async(std::launch::async, [&] {
      int code = 0;
      char text[300] = {};
      int id = VexaAccept(listen_id, &code, text);
      return id > 0 && VexaCheckSSL(id, cipher_type, &code, text) == 1 ? id : -1;
    });
    const int client = VexaConnect("127.0.0.1", port, &code_, text_, -1);
    ASSERT_GT(client, 0) << code_;
    ASSERT_EQ(server.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const int accepted = server.get();
    ASSERT_GT(accepted, 0);
    EXPECT_EQ(Record(client).cipher_type, cipher_type);
    // Both ends of the same link must hold the same 30 bytes of key material.
    EXPECT_EQ(0, std::memcmp(Record(client).key_material, Record(accepted).key_material, 30));

    // Client to server: the first read passes over the client's version message.
    const std::string question = "how are you";
    RouteAddress to = {{client, 0, 0, 0, 0, 0, 1}};
    ASSERT_EQ(VexaSendMessage(question.data(), static_cast<int>(question.size()), &code_, text_,
                              &to, 0, 0, 0, 1, 0),
              1);
    char buffer[2048] = {};
    int length = 0;
    RouteAddress from = {};
    ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, accepted, &from, &code_, text_, 2000),
              1)
        << code_ << " " << platform::GbkToUtf8(text_);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), question);
    // The sender address comes back with word 0 set to the accepting connection's id, so it serves
    // as the reply address directly.
    EXPECT_EQ(from.words[0], accepted);

    // Server to client, compressed on the way.
    const std::string answer(1000, 'a');
    ASSERT_EQ(VexaSendMessage(answer.data(), static_cast<int>(answer.size()), &code_, text_, &from,
                              0, 0, 0, -1, 1),
              1);
    ASSERT_EQ(VexaReadMessage(buffer, sizeof buffer, &length, client, nullptr, &code_, text_, 2000),
              1)
        << code_ << " " << platform::GbkToUtf8(text_);
    // The client reads back the original 1000 bytes, so the receiving end decompressed the body.
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), answer);
    VexaClose(client, 0);
    VexaClose(accepted, 0);
  }
}

TEST_F(PeerTest, ListenAndAcceptFailuresAreReportedByTheResultAlone) {
  const int listen_id = Listen();
  const int connection = Connect();
  ResetError();
  // Neither a connection id that is not a listener nor an unknown id can be accepted; the failure
  // shows only as -1, and code and text stay untouched.
  EXPECT_EQ(VexaAccept(connection, &code_, text_), -1);
  EXPECT_EQ(VexaAccept(999, &code_, text_), -1);
  // Listening again on the port the first listener holds fails.
  EXPECT_EQ(VexaListen(PortOf(listen_id), &code_, text_), -1);  // the port is taken
  ExpectUntouched();

  // VexaCheckSSL, unlike accept, reports an unknown id through code -109 and its text.
  EXPECT_EQ(VexaCheckSSL(999, 1, &code_, text_), 0);
  ExpectError(-109, "无效的ID:999");
}

TEST_F(PeerTest, AFailedAcceptMakesNoRecord) {
  const int listen_id = Listen();
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    ListenEntry entry;
    ASSERT_TRUE(State().listeners.Find(listen_id, &entry));
    // The listen socket is shut down under the global mutex.
    entry.socket->Shutdown();  // accept on it now fails at once
  }
  const int count = ConnectionCount();
  EXPECT_EQ(VexaAccept(listen_id, &code_, text_), -1);
  // The count and the empty connection table show that a failed accept leaves no partly built
  // record behind.
  EXPECT_EQ(ConnectionCount(), count);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  EXPECT_EQ(State().connections.size(), 0u);
}

// The routing server's answers to control requests, set per request type.
class ControlTest : public PeerTest {
 protected:
  void SetUp() override {
    PeerTest::SetUp();
    // The reply for the request's type is copied out under mu_ and sent after the lock is
    // released; a type with no stored reply gets no answer, which the time-out case relies on.
    router_.SetResponder([this](RouterConnection& connection, const RouterFrame& frame) {
      std::optional<std::pair<RawHeader, std::string>> reply;
      {
        std::lock_guard<std::mutex> lock(mu_);
        auto it = replies_.find(frame.type());
        if (it != replies_.end()) reply = it->second;
      }
      if (reply) connection.Send(reply->first, reply->second);
    });
  }
  // Stores the reply for one request type; its source words are 31 to 35, and only type 13 gets a
  // body: the code word, then the text and a NUL.
  void Answer(uint16_t request, uint16_t type, int32_t code = 0, const std::string& text = "",
              int priority = 1) {
    RawHeader header;
    header.type = type;
    header.priority = priority;
    for (uint32_t i = 0; i < 5; ++i) header.source[i] = 31 + i;
    std::string body;
    if (type == 13) {
      body.assign(4, '\0');
      PutWord(body, 0, static_cast<uint32_t>(code));
      body += text + std::string(1, '\0');
    }
    std::lock_guard<std::mutex> lock(mu_);
    replies_[request] = {header, body};
  }

  std::mutex mu_;
  std::map<uint16_t, std::pair<RawHeader, std::string>> replies_;
};

TEST_F(ControlTest, SetBusySendsItsWordsToOneOrEveryConnection) {
  const int first = Connect();
  const int second = Connect();
  ResetError();
  // The frames show what went out for each call: -5, 0 arrives as 0, 1; 7, 3 as 7, 3; and 3, 4 as
  // 1, 4.
  EXPECT_EQ(VexaSetBusy(first, -5, 0, &code_, text_), 1);
  EXPECT_EQ(VexaSetBusy(first, 7, 3, &code_, text_), 1);
  // Id -1 sends to every connection: the first connection receives this as its third frame, the
  // second as its only one.
  EXPECT_EQ(VexaSetBusy(-1, 3, 4, &code_, text_), 1);
  ExpectUntouched();

  auto busy = [](const RouterFrame& f) { return f.type() == 37; };
  auto on_first = router_.WaitConnection(0)->WaitCount(busy, 3);
  auto on_second = router_.WaitConnection(1)->WaitCount(busy, 1);
  ASSERT_EQ(on_first.size(), 3u);
  ASSERT_EQ(on_second.size(), 1u);
  const std::pair<int32_t, int32_t> expected[] = {{0, 1}, {7, 3}, {1, 4}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(on_first[i].header.priority, 0);
    EXPECT_EQ(on_first[i].body.size(), 8u);
    EXPECT_EQ(on_first[i].header.source[0], 11u);
    EXPECT_EQ(on_first[i].Word(0), expected[i].first);
    EXPECT_EQ(on_first[i].Word(4), expected[i].second);
  }
  EXPECT_EQ(on_second[0].Word(0), 1);
  EXPECT_EQ(on_second[0].Word(4), 4);
  (void)second;

  // Ids 0, -2 and 999 each give 0 and code -109 with the id in the text.
  for (int bad : {0, -2, 999}) {
    EXPECT_EQ(VexaSetBusy(bad, 1, 1, &code_, text_), 0);
    ExpectError(-109, "无效的ID:" + std::to_string(bad));
  }
}

// The enumerator's value indexes types[]: busy-ext sends type 40, close 29, check 33.
enum class Request { kBusyExt, kClose, kCheck };

struct VerdictCase {
  const char* name;
  Request request;
  uint16_t reply_type;
  int32_t reply_code;
  int result;
  int code;
  const char* text;  // UTF-8
};

TEST_F(ControlTest, ConnectionRequestsReadTheServersVerdict) {
  const int id = Connect();
  // A type 13 reply with code 0 means accepted, result 1 with code and text untouched (12345 marks
  // that case); 13 with a non-zero code gives that code and the server's text; any other reply
  // type gives -105 naming that type.
  const VerdictCase cases[] = {
      {"close accepted", Request::kClose, 13, 0, 1, 12345, "untouched"},
      {"close answered by 20", Request::kClose, 20, 0, 0, -105, "非预期的消息:20"},
      {"check refused", Request::kCheck, 13, 77, 0, 77, "对方不在线"},
      {"busy accepted", Request::kBusyExt, 13, 0, 1, 12345, "untouched"},
      {"busy answered by 14", Request::kBusyExt, 14, 0, 0, -105, "非预期的消息:14"},
  };
  const uint16_t types[] = {40, 29, 33};
  // Counts requests per kind, so WaitCount waits until the newest request of that kind has
  // arrived.
  size_t sent[3] = {};
  for (const VerdictCase& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t type = types[static_cast<int>(c.request)];
    Answer(type, c.reply_type, c.reply_code, testing_support::Gbk("对方不在线"));
    ResetError();
    int result = 0;
    switch (c.request) {
      case Request::kBusyExt:
        result = VexaSetBusyExt(id, 2, 3, 4, 5, 9, 0, &code_, text_);
        break;
      case Request::kClose:
        result = VexaCloseConnect(id, 2, 3, 4, 5, &code_, text_);
        break;
      case Request::kCheck:
        result = VexaCheckConnect(id, 2, 3, 4, 5, &code_, text_);
        break;
    }
    EXPECT_EQ(result, c.result);
    if (c.code == 12345) {
      ExpectUntouched();
    } else {
      ExpectError(c.code, c.text);
    }
    ++sent[static_cast<int>(c.request)];
    auto requests = router_.WaitConnection(0)->WaitCount(
        [type](const RouterFrame& f) { return f.type() == type; },
        sent[static_cast<int>(c.request)]);
    ASSERT_EQ(requests.size(), sent[static_cast<int>(c.request)]);
    const RouterFrame& request = requests.back();
    EXPECT_EQ(request.header.priority, 0);
    // The request's dest is 0 followed by the call's arguments 2 to 5.
    EXPECT_EQ(request.header.dest[0], 0u);
    EXPECT_EQ(request.header.dest[1], 2u);
    EXPECT_EQ(request.header.dest[4], 5u);
    EXPECT_EQ(request.header.source[0], 11u);
    if (c.request == Request::kBusyExt) {
      ASSERT_EQ(request.body.size(), 8u);
      // The busy-ext body holds the argument 9 in word 0 and 1 in word 4, where the call passed 0.
      EXPECT_EQ(request.Word(0), 9);
      EXPECT_EQ(request.Word(4), 1);
    } else {
      EXPECT_EQ(request.body.size(), 0u);
    }
  }
  EXPECT_EQ(VexaCloseConnect(0, 2, 3, 4, 5, &code_, text_), 0);
  ExpectError(-109, "无效的ID:0");
}

TEST_F(ControlTest, AttachServerTakesTheServersAddress) {
  const int id = Connect();
  // A type 14 reply with priority 3 gives the address id, 31 to 35 from the reply's source, then
  // 3.
  Answer(12, 14, 0, "", 3);
  RouteAddress out = {};
  ASSERT_EQ(VexaAttachServer(600, 7001, id, &out, &code_, text_), 1) << code_;
  const RouteAddress expected = {{id, 31, 32, 33, 34, 35, 3}};
  EXPECT_EQ(0, std::memcmp(&out, &expected, sizeof out));
  RouteAddress kept = {};
  // VexaGetHandle returns the same address, so the connection keeps it after the attach.
  ASSERT_EQ(VexaGetHandle(id, &kept, &code_, text_), 1);
  EXPECT_EQ(0, std::memcmp(&kept, &expected, sizeof kept));

  // The next request carries the server's word 5.
  Answer(12, 13, 404, testing_support::Gbk("没有这个服务"));
  EXPECT_EQ(VexaAttachServer(601, 7002, id, &out, &code_, text_), 0);
  ExpectError(404, "没有这个服务");
  auto requests =
      router_.WaitConnection(0)->WaitCount([](const RouterFrame& f) { return f.type() == 12; }, 2);
  ASSERT_EQ(requests.size(), 2u);
  // The first request carries 7001 as func_no and 600 in dest[0]; the second carries 35 in
  // dest[4], the last source word of the first answer.
  EXPECT_EQ(requests[0].header.func_no, 7001);
  EXPECT_EQ(requests[0].header.dest[0], 600u);
  EXPECT_EQ(requests[0].header.dest[4], 0u);
  EXPECT_EQ(requests[0].header.priority, 1);
  EXPECT_EQ(requests[1].header.dest[4], 35u);

  {
    std::lock_guard<std::mutex> lock(mu_);
    replies_.clear();
  }
  // With no replies stored and a 100 ms reply wait, the attach times out with code 100.
  Timings().reply_wait_ms = 100;
  EXPECT_EQ(VexaAttachServer(602, 7003, id, &out, &code_, text_), 0);
  ExpectError(100, "等待数据超时");

  // An unknown connection id fails with -109 before any request is sent.
  EXPECT_EQ(VexaAttachServer(602, 7003, 999, &out, &code_, text_), 0);
  ExpectError(-109, "无效的ID:999");
}

}  // namespace
}  // namespace vexa
