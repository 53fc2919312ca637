// The routing server's part in slot links, for a FakeRouter: connections
// that register a slot (type 24) own it; a client's link request (25) is
// passed to the owner as a slot request (27); the owner's link connection
// (26, opened without a handshake) gets the client's request body, its key
// answer (2) goes back to the client, and from then on the router passes the
// two connections' bytes through unchanged. An owner's refusal (28) reaches
// the client as an error reply (13) enciphered with the client's session key.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "testing/fake_router.h"

namespace testing_support {

class SlotRelay {
 public:
  SlotRelay();

  // The script every connection of the router needs (a link connection comes
  // without a hello); fields of `base` are kept.
  static SessionScript Script(SessionScript base = {});
  // The responder to install with FakeRouter::SetResponder. It stays valid
  // after the relay is gone.
  FakeRouter::Responder Responder() const;

  // The code and GBK text of the error reply a refused client gets.
  void SetRefusal(int32_t code, std::string text);
  // Closes the next `count` link connections as soon as they ask (so the
  // owner cannot open its link).
  void DropNextLinks(int count);
  // The connection address the router gives link clients.
  static constexpr uint32_t kLinkAddress[5] = {21, 22, 23, 24, 25};

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace testing_support
