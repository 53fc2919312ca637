/*
 * Pairs a client asking for a numbered slot with the connection that registered that slot, then
 * splices the two so their bytes flow directly. A type 24 frame registers its sender as owner of
 * the slot in word 0. A type 25 frame from a client is either refused or parked under a fresh
 * request number and forwarded to the owner as type 27. The link that answers with type 26
 * receives the client's saved body, and its first type 2 frame is passed to the client before both
 * sides are spliced. All state lives in Shared under one mutex, and the Responder closure keeps
 * Shared alive.
 */
#include "testing/slot_relay.h"

#include <cstring>
#include <map>
#include <mutex>

namespace testing_support {
namespace {

// Packs each value as four bytes, low byte first, so Words({1}) gives 01 00 00 00.
std::string Words(std::initializer_list<int32_t> words) {
  std::string out;
  for (int32_t word : words) {
    for (int i = 0; i < 4; ++i)
      out.push_back(static_cast<char>((static_cast<uint32_t>(word) >> (8 * i)) & 0xFF));
  }
  return out;
}

RawHeader ControlHeader(uint16_t type) {
  RawHeader header;
  header.type = type;
  header.priority = 1;
  return header;
}

}  // namespace

struct SlotRelay::Shared {
  struct Pending {
    std::shared_ptr<RouterConnection> client;
    std::string request;  // the client's link-slot body, deciphered
    std::shared_ptr<RouterConnection> link;
  };
  std::mutex mu;
  std::map<int32_t, std::shared_ptr<RouterConnection>> owners;  // by slot number
  std::map<int32_t, Pending> pending;                           // by request word 1
  // Each forwarded request takes the next number, starting at 100, and numbers are not reused.
  int32_t next_request = 100;
  // Counts the upcoming type 26 frames to close instead of accept; DropNextLinks sets it.
  int drop_links = 0;
  int32_t refusal_code = 1;
  std::string refusal_text = "refused";

  void OnFrame(RouterConnection& connection, const RouterFrame& frame);
};

void SlotRelay::Shared::OnFrame(RouterConnection& connection, const RouterFrame& frame) {
  // Short frames are ignored before the lock is taken.
  if (frame.is_short) return;
  std::unique_lock<std::mutex> lock(mu);
  switch (frame.type()) {
    case 24:
      // A later registration of the same slot replaces the earlier owner.
      owners[frame.Word(0)] = connection.shared_from_this();
      return;
    case 25: {
      auto owner = owners.find(frame.Word(0));
      if (owner == owners.end()) {
        connection.Send(ControlHeader(13), Words({refusal_code}) + refusal_text + '\0');
        return;
      }
      // The request is parked before the owner hears of it, so an early type 26 or 28 can already
      // find it.
      const int32_t request = next_request++;
      pending[request] = Pending{connection.shared_from_this(), frame.body, nullptr};
      connection.Hold();  // its next bytes belong to the link
      owner->second->Send(ControlHeader(27), Words({request, 77, frame.Word(0), frame.Word(4)}));
      return;
    }
    case 26: {
      auto it = pending.find(frame.Word(0));
      // An unknown request also uses up one pending drop when any are left.
      if (it == pending.end() || drop_links > 0) {
        if (drop_links > 0) --drop_links;
        connection.Close();
        return;
      }
      it->second.link = connection.shared_from_this();
      RawHeader header = ControlHeader(25);
      // Only bytes 3 and 4 of the client's script address are copied into the destination.
      header.dest[3] = it->second.client->script().address[3];
      header.dest[4] = it->second.client->script().address[4];
      connection.Send(header, it->second.request);  // the link has no key: plain
      return;
    }
    case 2: {
      // A linear scan finds the pending entry whose link is this connection; type 2 frames from
      // any other connection are ignored.
      for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->second.link.get() != &connection) continue;
        std::shared_ptr<RouterConnection> client = it->second.client;
        pending.erase(it);
        // The mutex is released before any sending or splicing, so those calls run without it
        // held.
        lock.unlock();
        RawHeader header = frame.header;
        // The link's header is re-packed around its unchanged wire body, with the length cleared
        // and the source replaced by kLinkAddress.
        header.length.reset();
        std::memcpy(header.source, kLinkAddress, sizeof header.source);
        client->SendRaw(PackHeader(header, frame.wire_body.size()) + frame.wire_body);
        client->SpliceTo(connection.shared_from_this());
        connection.SpliceTo(client);
        return;
      }
      return;
    }
    case 28: {
      auto it = pending.find(frame.Word(0));
      if (it == pending.end()) return;
      std::shared_ptr<RouterConnection> client = it->second.client;
      pending.erase(it);
      client->Send(ControlHeader(13), Words({refusal_code}) + refusal_text + '\0');
      // Release undoes the Hold taken when the request was parked.
      client->Release();
      return;
    }
    default:
      return;
  }
}

SlotRelay::SlotRelay() : shared_(std::make_shared<Shared>()) {}

// Only accept_links is changed; every other field of the script is kept.
SessionScript SlotRelay::Script(SessionScript base) {
  base.accept_links = true;
  return base;
}

FakeRouter::Responder SlotRelay::Responder() const {
  // The closure holds its own reference to Shared, so it keeps working even after the SlotRelay is
  // destroyed.
  std::shared_ptr<Shared> shared = shared_;
  return [shared](RouterConnection& connection, const RouterFrame& frame) {
    shared->OnFrame(connection, frame);
  };
}

void SlotRelay::SetRefusal(int32_t code, std::string text) {
  std::lock_guard<std::mutex> lock(shared_->mu);
  shared_->refusal_code = code;
  shared_->refusal_text = std::move(text);
}

void SlotRelay::DropNextLinks(int count) {
  std::lock_guard<std::mutex> lock(shared_->mu);
  shared_->drop_links = count;
}

}  // namespace testing_support
