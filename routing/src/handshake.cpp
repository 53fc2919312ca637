/*
 * Runs the connection setup messages. A hello offers this process's public key and parent process
 * id. The server side answers a hello with a session key enciphered under that key. The client
 * side deciphers the key, takes over the server's settings and, when flagged, runs certification
 * through registered handlers. Keepalive-enable and version messages go out in short or long
 * framing according to the record. Functions work on a caller's copy of a connection record;
 * exports do network I/O without the global mutex, then merge changed fields back under it with
 * RefreshRecord and StoreRecord.
 */
#include "handshake.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/thread/locks.hpp>
#include <cstring>
#include <string>

#include "cipher/cipher.h"
#include "coding.h"
#include "errors.h"
#include "message_ops.h"
#include "settings.h"
#include "transport.h"
#include "vexalib.h"

namespace vexa {
namespace {

// When set, GetParentProcessId reports this function's value instead of getppid. Being atomic, it
// can be changed by SetParentProcessIdSource while another thread reads it.
std::atomic<int32_t (*)()> parent_pid_source{nullptr};

// Runs the certification after a key exchange that asked for it: the data
// handler's bytes go out as type 41 and the verdict (42 or 43) comes back.
int Certify(ConnectionRecord& record, Frame* frame, int* code, char* text) {
  // The data handler may fill up to kMaxBody bytes of the body and reports its count through
  // length. A missing handler or a zero return means certification is not supported.
  int length = kMaxBody;
  {
    // The handlers run under the global mutex: one that calls back into the
    // library deadlocks (documented in the public header).
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    CertifyHandler handler = State().certify_data_handler;
    if (handler == nullptr || handler(frame->body, &length) == 0) {
      return Fail(code, text, Message::kCertificationUnsupported);
    }
  }
  // The handler's count is checked because it decides how many body bytes go out.
  if (length < 0 || length > kMaxBody) {
    return Fail(code, text, Message::kCertificationDataInvalid);
  }
  FillControlHeader(record, kCertificationData, length, &frame->header);
  if (!SendFrame(record, frame, code, text)) return 0;
  // Waiting for the verdict has no time limit.
  if (!ReceiveFrame(record, frame, code, text, kNoTimeLimit)) return 0;

  const int reply_length = frame->header.length;
  switch (frame->header.type) {
    case kCertificationFailed:
      return FailWithServerText(code, text, frame->body, reply_length);
    case kCertificationOk: {
      uint8_t plain[kMaxBody];
      const uint8_t* body = frame->body;
      int body_length = reply_length;
      // A compressed verdict is expanded into a local buffer and copied back into the frame body,
      // because the check handler receives frame->body.
      if (frame->header.compressed) {
        if (!DecompressToCaller(frame->body, reply_length, plain, sizeof plain, &body_length, code,
                                text)) {
          return 0;
        }
        body = plain;
      }
      boost::lock_guard<boost::mutex> lock(GlobalMutex());
      CertifyHandler check = State().certify_check_handler;
      // Without a check handler, the server's OK alone is enough.
      if (check == nullptr) return 1;
      std::memcpy(frame->body, body, static_cast<size_t>(body_length));
      if (check(frame->body, &body_length) != 0) return 1;
      return Fail(code, text, Message::kLocalCertificationFailed);
    }
    case kErrorReply:
      return FailWithServerText(code, text, frame->body, reply_length);
    default:
      return Fail(code, text, Message::kUnexpectedMessage, frame->header.type);
  }
}

}  // namespace

void FillControlHeader(const ConnectionRecord& record, uint16_t type, int length,
                       PacketHeader* header) {
  // Zeroing leaves every field not set here at 0, including the CRC and the compressed flag. Of
  // the destination words, only the fifth is filled, from peer_words.
  std::memset(header, 0, sizeof *header);
  header->type = type;
  header->priority = 1;
  header->length = length;
  header->dest[4] = record.peer_words[4];
  std::memcpy(header->source, record.address_words, sizeof header->source);
}

int32_t GetParentProcessId() {
  if (auto source = parent_pid_source.load()) return source();
  return static_cast<int32_t>(::getppid());
}

void SetParentProcessIdSource(int32_t (*source)()) { parent_pid_source.store(source); }

int SendHello(ConnectionRecord& record, int* code, char* text) {
  Frame frame;
  FillControlHeader(record, kHello, kHelloSize, &frame.header);
  // The hello goes out with destination word 5 cleared, unlike the other control frames.
  frame.header.dest[4] = 0;
  std::memset(frame.body, 0, kHelloSize);
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    const LibraryState& s = State();
    // The key length and key are read under the mutex because they sit in shared library state.
    // The copied key is clipped to kPublicKeyArea bytes.
    PutWord(frame.body, hello::kKeyLength, s.public_key_length);
    std::memcpy(frame.body + hello::kPublicKey, s.public_key, std::min<int>(s.public_key_length, kPublicKeyArea));
  }
  PutWord(frame.body, hello::kParentPid, GetParentProcessId());
  return SendFrame(record, &frame, code, text);
}

int TakeKeyExchange(ConnectionRecord& record, const uint32_t source[5], const uint8_t* body,
                    int length, int* code, char* text) {
  // A short body, or an enciphered length outside 1 to kPublicKeyArea, is rejected before any
  // deciphering.
  if (length < kKeyExchangeSize) return Fail(code, text, Message::kUnexpectedMessage, kKeyExchange);
  const int32_t enciphered_length = GetWord(body, key_exchange::kEncipheredLength);
  if (enciphered_length <= 0 || enciphered_length > kPublicKeyArea) {
    return Fail(code, text, Message::kUnexpectedMessage, kKeyExchange);
  }
  uint8_t area[kKeyMaterialSize] = {};
  int deciphered;
  {
    // The key pair lives only while the library does: it is used under the
    // lock that VexaExit takes to free it. Without it the library has ended
    // while this connection was being opened, which is what the caller hears.
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    cipher::KeyHandle* key_pair = State().key_pair;
    if (key_pair == nullptr) return Fail(code, text, Message::kNotInitialised);
    deciphered = cipher::_cs_private_decrypt(enciphered_length, body + key_exchange::kEncipheredKey, area, key_pair);
  }
  if (deciphered <= 0) return Fail(code, text, Message::kUnexpectedMessage, kKeyExchange);
  // The whole zero-initialised area is stored, so any bytes past the deciphered key are 0.
  std::memcpy(record.key_material, area, sizeof area);
  record.cipher_type = GetWord(body, key_exchange::kCipherType);
  // The frame's source words become this record's address_words. FillControlHeader then uses them
  // as the source of every later control frame.
  std::memcpy(record.address_words, source, sizeof record.address_words);
  const int32_t flags = GetWord(body, key_exchange::kFlags);
  record.keepalive_required = (flags & kFlagKeepalive) != 0;
  record.compression_default = GetWord(body, key_exchange::kCompressionDefault);
  record.ping_interval = GetWord(body, key_exchange::kPingInterval);
  return 1;
}

int MakeConnectionKey(int32_t cipher_type, uint8_t area[kKeyMaterialSize]) {
  std::memset(area, 0, kKeyMaterialSize);
  // Type 0 takes its key from Type0Key. Type 3 gets a 24-byte generated key, and any other type a
  // 16-byte one. The return is the key length, or 0 when generation fails.
  if (cipher_type == 0) {
    const std::string key = Type0Key();
    std::memcpy(area, key.data(), key.size());
    return static_cast<int>(key.size());
  }
  const int length = cipher_type == 3 ? 24 : 16;
  return cipher::_cs_gen_key(area, length) == 1 ? length : 0;
}

int ServerKeyExchange(ConnectionRecord& record, int32_t cipher_type, int* code, char* text) {
  Frame frame;
  if (!ReceiveFrame(record, &frame, code, text, kNoTimeLimit)) return 0;
  std::memcpy(record.address_words, frame.header.source, sizeof record.address_words);
  // A body shorter than kHelloSize counts as a key length of 0 and is refused.
  const int32_t public_length = frame.header.length >= kHelloSize ? GetWord(frame.body, hello::kKeyLength) : 0;
  if (public_length <= 0 || public_length > kPublicKeyArea) {
    return Fail(code, text, Message::kUnexpectedMessage, kHello);
  }
  uint8_t area[kKeyMaterialSize];
  const int key_length = MakeConnectionKey(cipher_type, area);
  cipher::KeyHandle* peer_key = cipher::_cs_get_pubkey(frame.body + hello::kPublicKey, public_length);
  uint8_t enciphered[kPublicKeyArea] = {};
  const int enciphered_length =
      peer_key == nullptr || key_length == 0
          ? -1
          : cipher::_cs_public_encrypt(key_length, area, enciphered, peer_key);
  // The parsed peer key is closed on every path before the encipher result is checked.
  cipher::_cs_close_keyhandle(peer_key);
  if (enciphered_length <= 0 || enciphered_length > kPublicKeyArea) {
    return Fail(code, text, Message::kUnexpectedMessage, kHello);
  }
  // The record keeps the new key, but encryption_on is not set here. VexaCheckSSL sets it only
  // after this reply has been sent.
  record.cipher_type = cipher_type;
  std::memcpy(record.key_material, area, sizeof area);

  FillControlHeader(record, kKeyExchange, kKeyExchangeSize, &frame.header);
  std::memset(frame.body, 0, kKeyExchangeSize);
  PutWord(frame.body, key_exchange::kEncipheredLength, enciphered_length);
  PutWord(frame.body, key_exchange::kCipherType, cipher_type);
  std::memcpy(frame.body + key_exchange::kEncipheredKey, enciphered, static_cast<size_t>(enciphered_length));
  return SendFrame(record, &frame, code, text);
}

int ClientKeyExchange(ConnectionRecord& record, int* code, char* text) {
  Frame frame;
  if (!ReceiveFrame(record, &frame, code, text, Timings().key_exchange_wait_ms)) return 0;
  // Encryption is switched on as soon as a frame arrives, before its type is checked. Any
  // certification exchange that follows on this record therefore runs with it on.
  record.encryption_on = 1;
  const PacketHeader& header = frame.header;
  if (header.type == kErrorReply) {
    return FailWithServerText(code, text, frame.body, header.length);
  }
  if (header.type != kKeyExchange) {
    return Fail(code, text, Message::kUnexpectedMessage, header.type);
  }
  if (!TakeKeyExchange(record, header.source, frame.body, header.length, code, text)) return 0;
  // Certification runs only when the server set the certification flag; otherwise the exchange
  // ends here.
  if ((GetWord(frame.body, key_exchange::kFlags) & kFlagCertification) == 0) return 1;
  return Certify(record, &frame, code, text);
}

int EnableKeepalive(ConnectionRecord& record, int* code, char* text) {
  int sent;
  // Short framing sends only the 4-byte header, with length 0.
  if (record.framing == kFramingShort) {
    ShortFrameBuffer frame;
    frame.header.length = 0;
    frame.header.type = kKeepaliveEnable;
    sent = SendShortFrame(record, &frame, code, text);
  } else {
    Frame frame;
    FillControlHeader(record, kKeepaliveEnable, 0, &frame.header);
    sent = SendFrame(record, &frame, code, text);
  }
  // keepalive_active is set even when the send failed, and the send's result is what gets
  // returned.
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  record.keepalive_active = 1;
  ConnectionRecord current = record;
  // The flag is written back only for a positive id that is still in the table. The caller's
  // record is then replaced by the refreshed one, which picks up changes made meanwhile.
  if (record.id > 0 && RefreshRecord(&current)) {
    current.keepalive_active = 1;
    State().connections.StoreRecord(current);
    record = current;
  }
  return sent;
}

int SendVersion(ConnectionRecord& record, int* code, char* text) {
  if (record.framing == kFramingShort) {
    ShortFrameBuffer frame;
    frame.header.length = kVersionSize;
    frame.header.type = kVersion;
    std::memset(frame.body, 0, kVersionSize);
    // sizeof includes the terminator, and the rest of the kVersionSize body stays zero.
    std::memcpy(frame.body, kVersionText, sizeof kVersionText);
    return SendShortFrame(record, &frame, code, text);
  }
  Frame frame;
  FillControlHeader(record, kVersion, kVersionSize, &frame.header);
  std::memset(frame.body, 0, kVersionSize);
  std::memcpy(frame.body, kVersionText, sizeof kVersionText);
  return SendFrame(record, &frame, code, text);
}

}  // namespace vexa

using namespace vexa;

VEXA_API int VexaCheckSSL(int id, int cipher_type, int* code, char* text) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  if (!CopyRecord(id, &record)) return Fail(code, text, Message::kInvalidId, id);
  // The exchange runs on a copy without holding the mutex; only its result is merged under the
  // mutex.
  if (!ServerKeyExchange(record, cipher_type, code, text)) return 0;
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord current = record;
  // A handle closed or reopened meanwhile is not brought back.
  if (!RefreshRecord(&current)) return Fail(code, text, Message::kServerDisconnected);
  // Only the key fields, the address words and the encryption flag are copied over. Other fields
  // that other threads changed meanwhile are kept.
  current.cipher_type = record.cipher_type;
  std::memcpy(current.key_material, record.key_material, sizeof current.key_material);
  std::memcpy(current.address_words, record.address_words, sizeof current.address_words);
  current.encryption_on = 1;
  State().connections.StoreRecord(current);
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaSetCertifyHandle(int which, VexaCertifyHandler handler) try {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  // 1 sets the data handler and 2 the check handler. Other values change nothing, and which is
  // returned either way, so passing 0 returns the same as a caught exception.
  if (which == 1) State().certify_data_handler = handler;
  if (which == 2) State().certify_check_handler = handler;
  return which;
} catch (...) {
  return 0;
}

VEXA_API int VexaCertifyOk(const void* body, int length, int* code, char* text, ::RouteAddress* to,
                           int handle) try {
  if (!CheckInitAndLength(length, code, text)) return 0;
  ConnectionRecord record;
  const int32_t* address = to != nullptr ? to->words : nullptr;
  if (!AddressedRecord(address, handle, &record, code, text)) return 0;
  if (body == nullptr && length > 0) return Fail(code, text, Message::kPacketTooSmall);
  Frame frame;
  // The priority comes from word 6 of the address block.
  FillAddressedHeader(record, kCertificationOk, address, address[6], &frame.header);
  frame.header.length = length;
  if (length > 0) std::memcpy(frame.body, body, static_cast<size_t>(length));
  CompressFrameBody(&frame, kCompressByDefault, record);
  return SendFrame(record, &frame, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaCertifyFail(int failure_code, const char* failure_text, int* code, char* text,
                             ::RouteAddress* to, int handle) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  const int32_t* address = to != nullptr ? to->words : nullptr;
  if (!AddressedRecord(address, handle, &record, code, text)) return 0;
  Frame frame;
  FillAddressedHeader(record, kCertificationFailed, address, address[6], &frame.header);
  // The failure body has a fixed size. The text is clipped to kTextSize - 1 bytes so the zeroed
  // body keeps a terminator.
  frame.header.length = kCertifyFailSize;
  std::memset(frame.body, 0, kCertifyFailSize);
  PutWord(frame.body, certify_fail::kCode, failure_code);
  if (failure_text != nullptr) {
    std::memcpy(frame.body + certify_fail::kText, failure_text, strnlen(failure_text, kTextSize - 1));
  }
  return SendFrame(record, &frame, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API void VexaGetVersion(char* out) try {
  // The terminator is copied too, so out must hold sizeof kVersionText bytes.
  if (out != nullptr) std::memcpy(out, kVersionText, sizeof kVersionText);
} catch (...) {
}
