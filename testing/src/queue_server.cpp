/*
 * Acts as a queue server behind a router. router_ hands every received frame to Shared::OnFrame,
 * which answers a long frame of type 25 with a key exchange and answers short data frames by the
 * command in their first word, drawing on per-command reply queues. Shared sits behind a
 * shared_ptr captured by the responder, so the handler never uses the FakeQueueServer's this
 * pointer. The constructor seeds default replies, SetReplies replaces one command's queue, and
 * Requests and AllRequests look back at the data frames the connection recorded.
 */
#include "testing/queue_server.h"

#include <cstring>
#include <deque>

#include "cipher/cipher.h"

namespace testing_support {
namespace {

// Data frames are short frames of type 0 or 1 with room for at least the command word.
bool IsData(const RouterFrame& frame) {
  return frame.is_short && (frame.short_type == 0 || frame.short_type == 1) &&
         frame.body.size() >= 4;
}

}  // namespace

struct FakeQueueServer::Shared {
  std::mutex mu;
  std::map<uint32_t, std::deque<std::string>> replies;

  // The next reply to `command` (the last one stays).
  std::string Next(uint32_t command) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = replies.find(command);
    // A command with no scripted replies is answered with the single word 1. With {A, B} queued,
    // successive calls give A, B, B and so on.
    if (it == replies.end() || it->second.empty()) return Words({1});
    std::string reply = it->second.front();
    if (it->second.size() > 1) it->second.pop_front();
    return reply;
  }
  std::vector<std::string> All(uint32_t command) {
    std::lock_guard<std::mutex> lock(mu);
    auto it = replies.find(command);
    if (it == replies.end()) return {};
    return {it->second.begin(), it->second.end()};
  }

  void OnFrame(RouterConnection& connection, const RouterFrame& frame);
  void AnswerLink(RouterConnection& connection, const RouterFrame& frame);
};

void FakeQueueServer::Shared::AnswerLink(RouterConnection& connection, const RouterFrame& frame) {
  const SessionScript& script = connection.script();
  const int32_t type = script.cipher_type;
  std::string area(30, '\0');
  // The key is 12 bytes for cipher type 0, 24 for type 3 and 16 for any other type, held in a
  // 30-byte area that starts zeroed.
  const int key_length = type == 0 ? 12 : (type == 3 ? 24 : 16);
  if (type == 0) {
    area.replace(0, 12, script.type0_key.substr(0, 12));
  } else {
    cipher::_cs_gen_key(reinterpret_cast<unsigned char*>(area.data()), key_length);
  }
  // The client's public key starts at body offset 12, and its length is the third word. The key is
  // read only when that length is 1 to 256 and the body holds at least 276 bytes.
  const int32_t public_length = frame.Word(8);
  cipher::KeyHandle* client_key =
      frame.body.size() >= 276 && public_length > 0 && public_length <= 256
          ? cipher::_cs_get_pubkey(reinterpret_cast<const unsigned char*>(frame.body.data()) + 12,
                                   public_length)
          : nullptr;
  unsigned char enciphered[256] = {};
  const int m = client_key == nullptr
                    ? -1
                    : cipher::_cs_public_encrypt(
                          key_length, reinterpret_cast<const unsigned char*>(area.data()),
                          enciphered, client_key);
  cipher::_cs_close_keyhandle(client_key);
  // If there is no usable client key or the encryption fails, the link is closed instead of
  // answered.
  if (m <= 0) {
    connection.Close();
    return;
  }
  // The answer body holds the enciphered length and the cipher type, then the 256-byte enciphered
  // key, then the words 0, compression_default and 0.
  std::string body = Words({m, type});
  body.append(reinterpret_cast<const char*>(enciphered), 256);
  body += Words({0, script.compression_default, 0});
  RawHeader header;
  header.type = 2;
  header.priority = 1;
  for (int i = 0; i < 5; ++i) header.source[i] = 41 + i;
  // The connection switches before the send; the answer itself still goes out as a long frame
  // through SendRaw.
  connection.SwitchToShortFrames(area, type);
  // The key answer goes plain: the client switched its connection key off.
  connection.SendRaw(PackHeader(header, body.size()) + body);
}

void FakeQueueServer::Shared::OnFrame(RouterConnection& connection, const RouterFrame& frame) {
  if (!frame.is_short) {
    if (frame.type() == 25) AnswerLink(connection, frame);
    return;
  }
  if (!IsData(frame)) return;
  const uint32_t command = static_cast<uint32_t>(frame.Word(0));
  switch (command) {
    case 36:
      // Every queued reply for 36 goes out at once, in order.
      for (const std::string& reply : All(36)) connection.SendShort(0, reply);
      return;
    case 27:
      for (;;) {
        std::string reply = Next(27);
        connection.SendShort(0, reply);
        RouterFrame sent;
        sent.body = reply;
        // Replies keep going while each is a 28 reply whose second and third words are not 1.
        // Since Next repeats the last reply, a script for 27 must end with one that stops the
        // loop: {28,0,0,0} followed by {28,0,1,0} sends two replies.
        if (sent.Word(0) != 28 || sent.Word(4) == 1 || sent.Word(8) == 1) return;
      }
    case 25:
      // Command 25 is answered only when its fifth word is 1.
      if (frame.Word(16) == 1) connection.SendShort(0, Next(25));
      return;
    default:
      connection.SendShort(0, Next(command));
      return;
  }
}

FakeQueueServer::FakeQueueServer(SessionScript script)
    : shared_(std::make_shared<Shared>()), router_(script) {
  SetReplies(33, {Words({34, 1, 1, 3})});
  SetReplies(2, {Words({3}) + "queue-1" + '\0'});
  SetReplies(31, {Words({32, 900})});
  SetReplies(29, {Words({30}) + "server-name" + '\0'});
  SetReplies(7, {Words({7, 0, 0, 0, 0})});
  SetReplies(27, {Words({28, 1, 0, 0})});
  SetReplies(36, {Words({36, 0})});
  std::shared_ptr<Shared> shared = shared_;
  router_.SetResponder([shared](RouterConnection& connection, const RouterFrame& frame) {
    shared->OnFrame(connection, frame);
  });
}

void FakeQueueServer::SetReplies(uint32_t command, std::vector<std::string> replies) {
  std::lock_guard<std::mutex> lock(shared_->mu);
  shared_->replies[command] = std::deque<std::string>(replies.begin(), replies.end());
}

std::shared_ptr<RouterConnection> FakeQueueServer::connection() {
  return router_.WaitConnection(0);
}

std::vector<RouterFrame> FakeQueueServer::Requests(uint32_t command, size_t count, int timeout_ms) {
  auto link = connection();
  if (!link) return {};
  return link->WaitCount(
      [command](const RouterFrame& frame) {
        return IsData(frame) && static_cast<uint32_t>(frame.Word(0)) == command;
      },
      count, timeout_ms);
}

std::vector<RouterFrame> FakeQueueServer::AllRequests() {
  auto link = connection();
  if (!link) return {};
  std::vector<RouterFrame> data;
  for (const RouterFrame& frame : link->Frames()) {
    if (IsData(frame)) data.push_back(frame);
  }
  return data;
}

// Each word becomes four little-endian bytes: Words({34, 1}) gives 22 00 00 00 01 00 00 00.
std::string FakeQueueServer::Words(std::initializer_list<int32_t> words) {
  std::string out;
  for (int32_t word : words) {
    for (int i = 0; i < 4; ++i) {
      out.push_back(static_cast<char>((static_cast<uint32_t>(word) >> (8 * i)) & 0xFF));
    }
  }
  return out;
}

std::string FakeQueueServer::Field(std::string_view text, size_t size) {
  std::string field(size, '\0');
  // Builds a fixed-width, NUL-padded field that is cut short when the text is too long:
  // Field("ab", 4) is "ab\0\0" and Field("abcdef", 4) is "abcd".
  field.replace(0, std::min(text.size(), size), text.substr(0, size));
  return field;
}

}  // namespace testing_support
