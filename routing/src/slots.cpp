// Slot links: VexaLinkSlot (the asking client), VexaGetSlotHandle (the slot's
// owner) and the short-frame data exports on a link.
#include "slots.h"

#include <algorithm>
#include <boost/thread/locks.hpp>
#include <cstring>
#include <string>

#include "cipher/cipher.h"
#include "coding.h"
#include "connect.h"
#include "errors.h"
#include "handshake.h"
#include "settings.h"
#include "threads.h"
#include "time_out.h"
#include "transport.h"
#include "vexalib.h"

namespace vexa {
namespace {

inline constexpr int kLinkSlotSize = 276;  // words, key length, key area, keepalive, interval
inline constexpr int kSlotRequestSize = 16;
inline constexpr int kSlotRefusedSize = 8;
inline constexpr int kMaxSlotBody = kMaxBody;  // a link carries what a long frame carries

// Where the fields of the link-slot body stand (byte offsets).
namespace link_slot {
inline constexpr int kWord1 = 0;
inline constexpr int kWord2 = 4;
inline constexpr int kKeyLength = 8;
inline constexpr int kPublicKey = 12;  // kPublicKeyArea bytes
inline constexpr int kKeepalive = 268;
inline constexpr int kPingInterval = 272;
}  // namespace link_slot
// A slot request carries four words; a refusal the first two.
inline constexpr int kWordSize = 4;

// A link-set-up message: priority 1 and no address words.
void FillLinkHeader(uint16_t type, int length, PacketHeader* header) {
  std::memset(header, 0, sizeof *header);
  header->type = type;
  header->priority = 1;
  header->length = length;
}

// Writes the changed fields of `record` back unless the handle was closed or
// reopened meanwhile. 1 / 0.
bool WriteBack(ConnectionRecord& record) {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord current = record;
  if (!RefreshRecord(&current)) return false;
  State().connections.StoreRecord(record);
  return true;
}

// The key of a new link by the cipher-type rule of the key exchange: the
// type-0 key text, 24 random bytes for type 3, 16 for the other types.
bool MakeLinkKey(int32_t cipher_type, uint8_t area[kKeyMaterialSize], int* key_length) {
  std::memset(area, 0, kKeyMaterialSize);
  if (cipher_type == 0) {
    const std::string key = Type0Key();
    *key_length = static_cast<int>(key.size());
    std::memcpy(area, key.data(), key.size());
    return true;
  }
  *key_length = cipher_type == 3 ? 24 : 16;
  return cipher::_cs_gen_key(area, *key_length) == 1;
}

// Enciphers `area` for the holder of the public key in a link-slot body.
// 0 when the body is too short or its key unusable; else the enciphered length.
int EncipherForClient(const uint8_t* body, int length, const uint8_t* area, int key_length,
                      uint8_t enciphered[kPublicKeyArea]) {
  if (length < kLinkSlotSize) return 0;
  const int32_t n = GetWord(body, link_slot::kKeyLength);
  if (n <= 0 || n > kPublicKeyArea) return 0;
  cipher::KeyHandle* client_key = cipher::_cs_get_pubkey(body + link_slot::kPublicKey, n);
  if (client_key == nullptr) return 0;
  std::memset(enciphered, 0, kPublicKeyArea);
  const int m = cipher::_cs_public_encrypt(key_length, area, enciphered, client_key);
  cipher::_cs_close_keyhandle(client_key);
  return m > 0 && m <= kPublicKeyArea ? m : 0;
}

enum class Offer { kLinked, kRefuse, kDropped };

// Steps 2 to 6 of serving one slot request: opens the link connection, sends
// the link request, answers the client's key with the link key. kLinked
// leaves the new id in *id.
Offer OfferLink(const ConnectionRecord& owner, const uint32_t request[4], int32_t* id, int* code,
                char* text) {
  ConnectionRecord link;
  if (!OpenConnection(owner.host, owner.port, &link, kFramingShort, false, code, text)) {
    return Offer::kRefuse;
  }
  auto drop = [&](Offer outcome) {
    CloseConnections(link.id, 0);
    return outcome;
  };
  Frame frame;
  FillLinkHeader(kSlotLinkRequest, kSlotRequestSize, &frame.header);
  for (int i = 0; i < 4; ++i) {
    PutWord(frame.body, kWordSize * i, static_cast<int32_t>(request[i]));
  }
  if (!SendFrame(link, &frame, code, text) ||
      !ReceiveFrame(link, &frame, code, text, LinkTimings().link_answer_ms)) {
    return drop(Offer::kRefuse);
  }
  // The answer is the client's link-slot message, passed on by the server.
  const int answer_length = frame.header.length;
  for (int i = 0; i < 3; ++i) link.address_words[i] = owner.address_words[i];
  link.address_words[3] = frame.header.dest[3];
  link.address_words[4] = frame.header.dest[4];
  link.cipher_type = owner.cipher_type;
  link.compression_default = owner.compression_default;
  const bool whole_answer = answer_length >= kLinkSlotSize;
  link.keepalive_required = whole_answer ? GetWord(frame.body, link_slot::kKeepalive) : 0;
  link.ping_interval = whole_answer ? GetWord(frame.body, link_slot::kPingInterval) : 0;

  uint8_t area[kKeyMaterialSize];
  int key_length = 0;
  uint8_t enciphered[kPublicKeyArea];
  const int m = MakeLinkKey(link.cipher_type, area, &key_length)
                    ? EncipherForClient(frame.body, answer_length, area, key_length, enciphered)
                    : 0;
  if (m == 0) {
    // A key that cannot be given to the client: refuse, so the server can
    // tell it, and wait for the next request.
    Fail(code, text, Message::kUnexpectedMessage, kLinkSlot);
    return drop(Offer::kRefuse);
  }
  FillLinkHeader(kKeyExchange, kKeyExchangeSize, &frame.header);
  frame.header.dest[4] = owner.peer_words[4];
  std::memset(frame.body, 0, kKeyExchangeSize);
  PutWord(frame.body, key_exchange::kEncipheredLength, m);
  PutWord(frame.body, key_exchange::kCipherType, link.cipher_type);
  std::memcpy(frame.body + key_exchange::kEncipheredKey, enciphered, kPublicKeyArea);
  PutWord(frame.body, key_exchange::kFlags, link.keepalive_required);
  PutWord(frame.body, key_exchange::kCompressionDefault, link.compression_default);
  PutWord(frame.body, key_exchange::kPingInterval, link.ping_interval);
  if (!SendFrame(link, &frame, code, text)) return drop(Offer::kDropped);

  std::memcpy(link.key_material, area, sizeof area);
  link.encryption_on = 1;
  if (!WriteBack(link)) {
    Fail(code, text, Message::kServerDisconnected);
    return drop(Offer::kDropped);
  }
  int ignored_code = 0;
  char ignored_text[kTextSize];
  if (link.keepalive_required) EnableKeepalive(link, &ignored_code, ignored_text);
  SendVersion(link, &ignored_code, ignored_text);
  *id = link.id;
  return Offer::kLinked;
}

}  // namespace

LinkWaits& LinkTimings() {
  static LinkWaits waits;
  return waits;
}

int RefuseSlot(ConnectionRecord& owner, uint32_t word1, uint32_t word2, int* code, char* text) {
  Frame frame;
  FillLinkHeader(kSlotRefused, kSlotRefusedSize, &frame.header);
  PutWord(frame.body, 0, static_cast<int32_t>(word1));
  PutWord(frame.body, kWordSize, static_cast<int32_t>(word2));
  return SendFrame(owner, &frame, code, text);
}

int ReceiveSlotRequest(ConnectionRecord& owner, uint32_t words[4], int64_t timeout_ms, int* code,
                       char* text) {
  Frame frame;
  if (!ReceiveFrame(owner, &frame, code, text, timeout_ms)) return 0;
  const PacketHeader& header = frame.header;
  if (header.type != kSlotRequest || header.length < kSlotRequestSize) {
    return Fail(code, text, Message::kUnexpectedData, header.type, header.length);
  }
  for (int i = 0; i < 4; ++i) {
    words[i] = static_cast<uint32_t>(GetWord(frame.body, kWordSize * i));
  }
  return 1;
}

}  // namespace vexa

using namespace vexa;

VEXA_API int VexaLinkSlot(const char* host, int port, int word1, int word2, int* code,
                          char* text) try {
  if (!IsInitialised()) {
    Fail(code, text, Message::kNotInitialised);
    return -1;
  }
  ConnectionRecord record;
  if (!OpenConnection(host, port, &record, kFramingShort, true, code, text)) return -1;
  auto give_up = [&]() {
    CloseConnections(record.id, 0);
    return -1;
  };

  Frame frame;
  FillLinkHeader(kLinkSlot, kLinkSlotSize, &frame.header);
  std::memset(frame.body, 0, kLinkSlotSize);
  PutWord(frame.body, link_slot::kWord1, word1);
  PutWord(frame.body, link_slot::kWord2, word2);
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    const LibraryState& s = State();
    PutWord(frame.body, link_slot::kKeyLength, s.public_key_length);
    std::memcpy(frame.body + link_slot::kPublicKey, s.public_key, kPublicKeyArea);
  }
  if (!SendFrame(record, &frame, code, text)) return give_up();
  // The answer carries its own key: the connection key is done with.
  record.encryption_on = 0;
  if (!WriteBack(record)) {
    Fail(code, text, Message::kServerDisconnected);
    return give_up();
  }
  if (!ReceiveFrame(record, &frame, code, text, LinkTimings().link_answer_ms)) return give_up();

  const PacketHeader& header = frame.header;
  if (header.type == kErrorReply) {
    // The server's refusal comes enciphered with the connection key.
    if (header.length > 0 && !DecipherBody(record, frame.body, header.length)) {
      Fail(code, text, Message::kCommunicationError, 0);
      return give_up();
    }
    FailWithServerText(code, text, frame.body, header.length);
    return give_up();
  }
  if (header.type != kKeyExchange) {
    Fail(code, text, Message::kUnexpectedData, header.type, header.length);
    return give_up();
  }
  if (!TakeKeyExchange(record, header.source, frame.body, header.length, code, text)) {
    return give_up();
  }
  record.encryption_on = 1;
  if (!WriteBack(record)) {
    Fail(code, text, Message::kServerDisconnected);
    return give_up();
  }
  int ignored_code = 0;
  char ignored_text[kTextSize];
  if (record.keepalive_required) {
    EnableKeepalive(record, &ignored_code, ignored_text);
    StartThreads();
  }
  SendVersion(record, &ignored_code, ignored_text);
  return record.id;
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaGetSlotHandle(int handle, int* code, char* text, int timeout_ms) try {
  if (!IsInitialised()) {
    Fail(code, text, Message::kNotInitialised);
    return -1;
  }
  ConnectionRecord owner;
  if (!CopyRecord(handle, &owner)) {
    Fail(code, text, Message::kInvalidId, handle);
    return -1;
  }
  // A refused request does not start the time-out again: the owner waits for
  // the next one only for what is left of it.
  const TimeOut time_out(timeout_ms);
  for (;;) {
    uint32_t request[4];
    if (!ReceiveSlotRequest(owner, request, time_out.LeftMs(), code, text)) return -1;
    int32_t id = -1;
    switch (OfferLink(owner, request, &id, code, text)) {
      case Offer::kLinked:
        return id;
      case Offer::kRefuse:
        if (!RefuseSlot(owner, request[0], request[1], code, text)) return -1;
        break;
      case Offer::kDropped:
        break;
    }
  }
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaSlotSendMessage(const void* body, int length, int* code, char* text, int handle,
                                 int compress) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  if (length < 0 || (body == nullptr && length > 0)) {
    return Fail(code, text, Message::kPacketTooSmall);
  }
  if (length > kMaxSlotBody) return Fail(code, text, Message::kPacketTooLarge);
  ConnectionRecord record;
  if (handle <= 0 || !CopyRecord(handle, &record)) {
    return Fail(code, text, Message::kInvalidId, handle);
  }
  ShortFrameBuffer frame;
  frame.header.length = static_cast<uint16_t>(length);
  if (length > 0) std::memcpy(frame.body, body, static_cast<size_t>(length));
  CompressShortFrameBody(&frame, compress, record);
  // Queue requests carry passwords: leave no copy on the stack. Compression
  // shortens the body in place, so the plain text may reach past what is sent.
  const size_t used = static_cast<size_t>(std::max<int>(length, frame.header.length));
  const int ok = SendShortFrame(record, &frame, code, text);
  explicit_bzero(frame.body, used);
  return ok;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaSlotReadMessage(void* buffer, int capacity, int* length, int handle, int* code,
                                 char* text, int timeout_ms) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
  ShortFrameBuffer frame;
  // Control messages the other end sends on the link (keepalive enable,
  // keepalives, version) are not data: they are skipped within the time-out.
  const TimeOut time_out(timeout_ms);
  for (;;) {
    if (!ReceiveShortFrame(record, &frame, code, text, time_out.LeftMs())) return 0;
    if (frame.header.type < kKeepaliveEnable || frame.header.type > kVersion) break;
  }
  const int received = frame.header.length;
  int produced = received;
  if (frame.header.type != 0) {
    if (!DecompressToCaller(frame.body, received, buffer, capacity < 0 ? 0 : capacity, &produced,
                            code, text)) {
      return 0;
    }
  } else {
    if (buffer == nullptr || received >= capacity) {
      return Fail(code, text, Message::kReceiveBufferTooSmall);
    }
    std::memcpy(buffer, frame.body, static_cast<size_t>(received));
  }
  if (length != nullptr) *length = produced;
  return 1;
} catch (...) {
  return FailOnException(code, text);
}
