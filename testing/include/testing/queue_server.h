// A queue server for tests of the queue service and the file transfer. It
// ends a slot link itself, acting as routing server and slot owner at once:
// after the client's hello and key exchange it answers the link request (25)
// with a link key enciphered for the client, switches to short frames under
// that key, and answers each command (the first word of a data message) with
// replies a test sets:
//   - most commands: one reply each (the next of its list; the last repeats);
//   - 36 (query): every reply of its list at once;
//   - 27 (next chunks): replies of its list until one says last chunk or ask
//     again (words 4 and 8);
//   - 25 (file chunk): a reply only when the chunk asks for one (word 16).
// Every message is recorded (see connection()).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_router.h"

namespace testing_support {

class FakeQueueServer {
 public:
  // `script` sets the cipher type and compression default of both the
  // connection and the link.
  explicit FakeQueueServer(SessionScript script = {});

  int port() const { return router_.port(); }
  // Replaces the replies to `command`.
  void SetReplies(uint32_t command, std::vector<std::string> replies);
  // The link's connection (the first accepted), waiting up to 2 s.
  std::shared_ptr<RouterConnection> connection();
  // The data messages of `command` received, once there are `count` of them
  // or timeout_ms has passed.
  std::vector<RouterFrame> Requests(uint32_t command, size_t count = 1, int timeout_ms = 2000);
  // Every data message received so far (control messages left out).
  std::vector<RouterFrame> AllRequests();

  // Little-endian words, and a text in a zero-filled field of `size` bytes.
  static std::string Words(std::initializer_list<int32_t> words);
  static std::string Field(std::string_view text, size_t size);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  FakeRouter router_;
};

}  // namespace testing_support
