// Exports of the card reader and purse commands.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "byte_tool.h"
#include "card.h"
#include "hex.h"
#include "link.h"
#include "link_state.h"
#include "pollex411sfj.h"

namespace {

using terminal::CardReply;
using terminal::CardTransact;
using terminal::kBadReplyLength;
using terminal::kCard;

// Reply lengths the decoders of the plain card replies need.
constexpr int kCardReplyLength = 26;  // 0xCC, 0x76
// Bytes 0..15 of the 0xCC info reply: 5 serial bytes, 3 card-number bytes, 4 id bytes, one byte
// and a 3-byte text.
constexpr int kInfoReplyLength = 16;  // 0x6C
// The first 8 reply bytes are the name. Anything after them is the further data copied to `dst`.
constexpr int kNameLength = 8;        // 0x6D, before the further data
// Reply lengths the decoders of the versioned card replies need.
constexpr int kRawCardLength = 38;         // up to the flag byte
// 38 bytes cover 3 number bytes, a 30-byte name, a 4-byte value and the flag at byte 37. Identity
// bytes from byte 38 are optional.
constexpr int kRawInfoLength = 12;         // up to the second 4-byte field
// Bytes 0..70 must all be present, because the decoder reads byte 70 directly.
constexpr int kPersonBasicLength = 71;     // up to byte 70
// Bytes 52..59 hold the identity, so a 60-byte reply is enough.
constexpr int kPersonIdentityLength = 60;  // up to the end of the identity bytes

// Writes 2·count characters and a terminator, so `out` needs 2·count + 1 bytes: 11 for a 5-byte
// serial.
void PutHex(const uint8_t* bytes, size_t count, char* out) {
  terminal::BytesToHex(bytes, out, count);
  out[2 * count] = '\0';
}

// Copies the bytes as received, including any zeros, then terminates. `out` needs count + 1 bytes.
void PutBytes(const uint8_t* bytes, size_t count, char* out) {
  std::memcpy(out, bytes, count);
  out[count] = '\0';
}

// A plain card reply: one exchange with no data, or `value` as one data byte.
int ReadPlainReply(int port, int command, int t2, const int* value, CardReply* reply) {
  // Only the low byte of *value is sent. When there is no value, the data count is 0 and the byte
  // is not sent.
  const uint8_t byte = value ? static_cast<uint8_t>(*value) : 0;
  return CardTransact(port, command, 1000, t2, &byte, value ? 1 : 0, reply);
}

int ReadWholeCard(int port, int command, int t2, const int* value, char* serialHex, char* cardNo,
                  char* password, char* id, char* name, int* balance) {
  CardReply reply;
  int r = ReadPlainReply(port, command, t2, value, &reply);
  // Only the exports without a value byte pass their status through RemapBusy. The M_ variants
  // return the raw status.
  if (!value) r = terminal::RemapBusy(r);
  if (r != 0) return r;
  // Bytes 0..25 are all decoded, so a shorter reply is refused before any output is written.
  if (reply.length < kCardReplyLength) return kBadReplyLength;
  char number[8];
  // The card number is formatted before any output is written, so a format failure leaves all of
  // the caller's buffers unchanged.
  if (terminal::FormatCardNumber(terminal::Be24(reply.data + 5), number) != 0) {
    return kBadReplyLength;
  }
  PutHex(reply.data, 5, serialHex);
  // Copies all 8 bytes of `number` as FormatCardNumber left them, so `cardNo` needs 8 bytes.
  std::memcpy(cardNo, number, sizeof number);
  PutHex(reply.data + 8, 3, password);
  PutBytes(reply.data + 11, 4, id);
  PutBytes(reply.data + 15, 8, name);
  *balance = static_cast<int>(terminal::Le24(reply.data + 23));
  return 0;
}

// A single field of the 0xCC reply: the status, or -8 when the reply does
// not reach the field's end.
int ReadCardField(int port, int field_end, CardReply* reply) {
  // Every single-field export reuses the full 0xCC read. `field_end` is the byte just past its
  // field: 5 for the serial, 23 for the name.
  const int r = ReadPlainReply(port, terminal::kCardRead, 1000, nullptr, reply);
  if (r != 0) return r;
  return reply->length < field_end ? kBadReplyLength : 0;
}

int ReadInfo(int port, const int* value, char* serialHex, char* cardNo, char* id, int* b12,
             char* b13) {
  CardReply reply;
  int r = ReadPlainReply(port, terminal::kCardReadInfo, 2000, value, &reply);
  // Same busy rule as ReadWholeCard: only the call without a value is remapped.
  if (!value) r = terminal::RemapBusy(r);
  if (r != 0) return r;
  if (reply.length < kInfoReplyLength) return kBadReplyLength;
  char number[8];
  if (terminal::FormatCardNumber(terminal::Be24(reply.data + 5), number) != 0) {
    return kBadReplyLength;
  }
  PutHex(reply.data, 5, serialHex);
  std::memcpy(cardNo, number, sizeof number);
  PutBytes(reply.data + 8, 4, id);
  *b12 = reply.data[12];
  PutBytes(reply.data + 13, 3, b13);
  return 0;
}

int ReadPerson(int port, const int* value, char* name, unsigned char* dst) {
  CardReply reply;
  int r = ReadPlainReply(port, terminal::kCardReadPerson, 2000, value, &reply);
  if (!value) r = terminal::RemapBusy(r);
  if (r != 0) return r;
  if (reply.length < kNameLength) return kBadReplyLength;
  PutBytes(reply.data, kNameLength, name);
  if (reply.length > kNameLength) {
    // Everything after the name goes to `dst`, which must hold the reply's length minus 8 bytes.
    std::memcpy(dst, reply.data + kNameLength, static_cast<size_t>(reply.length - kNameLength));
  }
  return 0;
}

int ReadToBuffer(int port, int command, const int* value, bool remap, unsigned char* dst) {
  CardReply reply;
  int r = ReadPlainReply(port, command, 2000, value, &reply);
  // The caller decides whether busy is remapped: ReadLiberyNum remaps, while its M_ variant and
  // ReadSenseInfo do not.
  if (remap) r = terminal::RemapBusy(r);
  // `dst` is written only on status 0 with a non-empty reply, and receives the whole reply length.
  if (r == 0 && reply.length > 0) std::memcpy(dst, reply.data, static_cast<size_t>(reply.length));
  return r;
}

// Accepts 0..kMax24Bit, so negative amounts are refused before they are packed.
bool FitsThreeBytes(int value) { return value >= 0 && value <= terminal::kMax24Bit; }

void PutLe24(int value, uint8_t* out) {
  // Low byte first: 300 becomes 0x2C 0x01 0x00.
  for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutBe32(int value, uint8_t* out) {
  const uint32_t v = static_cast<uint32_t>(value);
  // High byte first: 300 becomes 0x00 0x00 0x01 0x2C. A negative value is sent as its 32-bit two's
  // complement.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

int DebitWithSerial(int port, const char* serialHex, const uint8_t amount[3], const int* value) {
  uint8_t data[9];
  // Frame: 5 serial bytes decoded from hex, then the 3 amount bytes. When `value` is null only
  // these 8 bytes are sent.
  terminal::HexToBytes(serialHex, data, 5);
  std::memcpy(data + 5, amount, 3);
  CardReply reply;
  return CardTransact(port, terminal::kCardDebit, 1000, 1000, data, value ? 9 : 8, &reply);
}

// The raw reads behind the versioned card replies.
int ReadCardRaw(int port, CardReply* reply) {
  // Uses no data and a start limit from kCard, and is never remapped. The versioned decoders check
  // its length themselves.
  return CardTransact(port, terminal::kCardRead, kCard.raw_read_start, 1000, nullptr, 0, reply);
}
int ReadCardInfoRaw(int port, CardReply* reply) {
  return CardTransact(port, terminal::kCardReadInfo, kCard.raw_read_start, 1000, nullptr, 0, reply);
}

// Where the build retries: a status 8 asked again at once, a second 8 as 1.
template <typename Exchange>
int RetryBusyAtOnce(Exchange exchange) {
  int r = exchange();
  // The callable runs at most twice, and the second run replaces the result and the reply it
  // fills.
  if (kCard.layout_b_retries && r == 8) {
    r = exchange();
    if (r == 8) r = 1;
  }
  return r;
}

// Number of identity bytes from `start` before 0xFF, at most `limit`.
size_t IdentityLength(const CardReply& reply, int start, int limit) {
  size_t n = 0;
  // Stops at the limit, at the end of the reply, or at 0xFF, whichever comes first. With 12 34 FF
  // at byte 38 and limit 10, the length is 2.
  while (static_cast<int>(n) < limit && start + static_cast<int>(n) < reply.length &&
         reply.data[start + n] != 0xFF) {
    ++n;
  }
  return n;
}

// The card fields V02 and V03 share, once the reply has been checked.
int DecodeCardV02(const CardReply& card, char* idHex, unsigned char* name, unsigned char* isZero,
                  char* cardNo, int* value) {
  if (card.length < kRawCardLength) return kBadReplyLength;
  char number[8];
  // The number is formatted before any output is written, so a failure leaves every output
  // unchanged.
  if (terminal::FormatCardNumber(terminal::Be24(card.data), number) != 0) return kBadReplyLength;
  std::memcpy(cardNo, number, sizeof number);
  // Bytes 3..32 are copied raw, so the 30-byte name is not terminated.
  std::memcpy(name, card.data + 3, 30);
  *value = static_cast<int>(terminal::Be32(card.data + 33));
  *isZero = card.data[37] == 0 ? 1 : 0;
  // The identity is 0..10 bytes and may be empty when the reply is exactly 38 bytes long.
  terminal::BytesToHex(card.data + 38, idHex, IdentityLength(card, 38, 10));
  return 0;
}

// Versioned purse commands: the exchange, repeated after `retry_on` statuses
// (when the build retries) following a pause.
int PurseExchange(int port, int command, int t1, const uint8_t* data, int count,
                  std::initializer_list<int> retry_on) {
  CardReply reply;
  int r = CardTransact(port, command, t1, 1000, data, count, &reply);
  // Builds without retries return the first status. An empty `retry_on` never retries.
  if (!kCard.layout_b_retries) return r;
  for (int status : retry_on) {
    if (r == status) {
      terminal::LinkClock().SleepMs(terminal::kCardRetryWaitMs);
      // Only one retry. Its status is returned whatever it is.
      return CardTransact(port, command, t1, 1000, data, count, &reply);
    }
  }
  return r;
}

int TransferAndDebit(int port, const uint8_t card[3], int balance, int amount) {
  if (balance < 0 || amount < 0) return terminal::kOutOfRange;
  // A balance below the amount returns 9 before any I/O.
  if (balance < amount) return 9;
  uint8_t data[11];
  std::memcpy(data, card, 3);
  PutBe32(balance, data + 3);
  // Frame: 3 card bytes, the old balance, then the new balance, both big-endian. A balance of 1000
  // and an amount of 250 send 000003E8 then 000002EE.
  PutBe32(balance - amount, data + 7);
  int r = PurseExchange(port, terminal::kCardTransfer, kCard.transfer_start, data, 11, {3, 8});
  if (kCard.layout_b_retries && r == 8) r = 1;
  // A start timeout on a zero-amount transfer counts as success.
  if (r == terminal::kStartTimeout && amount == 0) r = 0;
  return r;
}

#ifdef POLLEX411SFJ_OLDER_BUILD
// A card given as text: a plain decimal number that fits 3 bytes, big-endian.
bool ParseCardText(const char* text, uint8_t out[3]) {
  if (!text || !*text) return false;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // Checked after each digit, so the value never grows past 24 bits.
    if (value > terminal::kMax24Bit) return false;
  }
  // "123456" is 0x01E240, stored as 01 E2 40.
  out[0] = static_cast<uint8_t>(value >> 16);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value);
  return true;
}
#endif

}  // namespace

int ReadCard(int port, char* serialHex, char* cardNo, char* password, char* id, char* name,
             int* balance) try {
  return ReadWholeCard(port, terminal::kCardRead, 1000, nullptr, serialHex, cardNo, password, id,
                       name, balance);
} catch (...) {
  return terminal::kWriteFailed;
}

int M_ReadCard(int port, int value, char* serialHex, char* cardNo, char* password, char* id,
               char* name, int* balance) try {
  // The value is sent as one data byte, and a busy status is returned as received.
  return ReadWholeCard(port, terminal::kCardRead, 1000, &value, serialHex, cardNo, password, id,
                       name, balance);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCardBeep(int port, char* serialHex, char* cardNo, char* password, char* id, char* name,
                 int* balance) try {
  // Uses the beep read command with a t2 of 2000 instead of 1000.
  return ReadWholeCard(port, terminal::kCardReadBeep, 2000, nullptr, serialHex, cardNo, password,
                       id, name, balance);
} catch (...) {
  return terminal::kWriteFailed;
}

int M_ReadCardBeep(int port, int value, char* serialHex, char* cardNo, char* password, char* id,
                   char* name, int* balance) try {
  return ReadWholeCard(port, terminal::kCardReadBeep, 2000, &value, serialHex, cardNo, password,
                       id, name, balance);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCardNum(int port, char* serialHex) try {
  CardReply reply;
  const int r = ReadCardField(port, 5, &reply);
  if (r == 0) PutHex(reply.data, 5, serialHex);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCardNum1(int port, char* cardNo) try {
  CardReply reply;
  const int r = ReadCardField(port, 8, &reply);
  if (r != 0) return r;
  // Returns FormatCardNumber's own result, which is therefore this export's status.
  return terminal::FormatCardNumber(terminal::Be24(reply.data + 5), cardNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCardPassword(int port, char* password) try {
  CardReply reply;
  const int r = ReadCardField(port, 11, &reply);
  if (r == 0) PutHex(reply.data + 8, 3, password);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCardID(int port, char* id) try {
  CardReply reply;
  const int r = ReadCardField(port, 15, &reply);
  if (r == 0) PutBytes(reply.data + 11, 4, id);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadName(int port, char* name) try {
  CardReply reply;
  const int r = ReadCardField(port, 23, &reply);
  if (r == 0) PutBytes(reply.data + 15, 8, name);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCardMoney(int port, int* balance) try {
  CardReply reply;
  // Needs the whole 26-byte reply, because the balance is its last 3 bytes.
  const int r = ReadCardField(port, kCardReplyLength, &reply);
  if (r == 0) *balance = static_cast<int>(terminal::Le24(reply.data + 23));
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCardInfo(int port, char* serialHex, char* cardNo, char* id, int* b12, char* b13) try {
  return ReadInfo(port, nullptr, serialHex, cardNo, id, b12, b13);
} catch (...) {
  return terminal::kWriteFailed;
}

int M_ReadCardInfo(int port, int value, char* serialHex, char* cardNo, char* id, int* b12,
                   char* b13) try {
  return ReadInfo(port, &value, serialHex, cardNo, id, b12, b13);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadPersonalInfo(int port, char* name, unsigned char* dst) try {
  return ReadPerson(port, nullptr, name, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int M_ReadPersonalInfo(int port, int value, char* name, unsigned char* dst) try {
  return ReadPerson(port, &value, name, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadLiberyNum(int port, unsigned char* dst) try {
  return ReadToBuffer(port, terminal::kCardReadLibrary, nullptr, true, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int M_ReadLiberyNum(int port, int value, unsigned char* dst) try {
  return ReadToBuffer(port, terminal::kCardReadLibrary, &value, false, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReSearchSense(int port) try {
  CardReply reply;
  // No data is sent, and the reply is discarded; only the status is returned.
  return CardTransact(port, terminal::kCardSearchSense, 1000, 2000, nullptr, 0, &reply);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadSenseInfo(int port, unsigned char* dst) try {
  return ReadToBuffer(port, terminal::kCardReadSense, nullptr, false, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int OpenChannel(int port, int channel) try {
  // The channel is truncated to one byte, and the second byte is always 0x01.
  const uint8_t data[2] = {static_cast<uint8_t>(channel), 0x01};
  CardReply reply;
  return CardTransact(port, terminal::kCardOpenChannel, 1000, 2000, data, 2, &reply);
} catch (...) {
  return terminal::kWriteFailed;
}

int Display(int port, const char* text, int value) try {
  uint8_t data[9];
  // Exactly 8 bytes of `text` are copied whatever its terminator, so the caller must supply 8
  // readable bytes.
  std::memcpy(data, text, 8);
  data[8] = static_cast<uint8_t>(value);
  CardReply reply;
  return CardTransact(port, terminal::kCardDisplayText, 1000, 1000, data, 9, &reply);
} catch (...) {
  return terminal::kWriteFailed;
}

int DisplayMoney(int port, int amount) try {
  uint8_t data[4];
  const uint32_t v = static_cast<uint32_t>(amount);
  // Little-endian, 4 bytes. The 7000 t2 is the longest limit among these card exports.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(v >> (8 * i));
  CardReply reply;
  return CardTransact(port, terminal::kCardDisplayAmount, 1000, 7000, data, 4, &reply);
} catch (...) {
  return terminal::kWriteFailed;
}

#ifdef POLLEX411SFJ_OLDER_BUILD
int DecCard(int port, const char* serialHex, const int* amount) try {
  // *amount is range-checked before any I/O, then packed little-endian.
  if (!FitsThreeBytes(*amount)) return terminal::kOutOfRange;
  uint8_t bytes[3];
  PutLe24(*amount, bytes);
  return terminal::RemapDebit(DebitWithSerial(port, serialHex, bytes, nullptr));
} catch (...) {
  return terminal::kWriteFailed;
}
#else
int DecCard(int port, const char* serialHex, const unsigned char* amount) try {
  const int r = terminal::RemapDebit(DebitWithSerial(port, serialHex, amount, nullptr));
  // Logs the already remapped status when the build has kCard.log_debits set.
  if (kCard.log_debits) terminal::LogDebit(amount, r);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}
#endif

int M_DecCard(int port, int value, const char* serialHex, const int* amount) try {
  if (!FitsThreeBytes(*amount)) return terminal::kOutOfRange;
  uint8_t bytes[4];
  PutLe24(*amount, bytes);
  // The fourth amount byte carries `value`, so 9 bytes are always sent.
  bytes[3] = static_cast<uint8_t>(value);
  uint8_t data[9];
  terminal::HexToBytes(serialHex, data, 5);
  std::memcpy(data + 5, bytes, 4);
  CardReply reply;
  const int r = CardTransact(port, terminal::kCardDebit, 1000, 1000, data, 9, &reply);
  // Not passed through RemapDebit: status 9 alone becomes 15, and every other status is returned
  // as it came.
  return r == 9 ? 15 : r;
} catch (...) {
  return terminal::kWriteFailed;
}

int CheckPassword(const char* expected, const unsigned char* key, const char* passwordHex) try {
  uint8_t bytes[3];
  terminal::HexToBytes(passwordHex, bytes, 3);
  // Each decoded password byte is XORed with the matching key byte. The result is re-encoded to 6
  // hex characters and compared with `expected`, which must use the same letter case BytesToHex
  // writes.
  for (int i = 0; i < 3; ++i) bytes[i] ^= key[i];
  char text[6];
  terminal::BytesToHex(bytes, text, 3);
  return std::memcmp(text, expected, 6) == 0 ? 0 : 1;
} catch (...) {
  return terminal::kWriteFailed;
}

// Returns 0 for any argument, with no exchange.
int VerifyUser(int) { return 0; }

#ifndef POLLEX411SFJ_OLDER_BUILD
int PLX_ReadCardInfo_v01(int port, char* idCount, char* idHex, char* b3Text, char* hexA, char* hexB,
                         int* flag, unsigned char* head, int* value) try {
  CardReply card;
  int r = RetryBusyAtOnce([&] { return ReadCardRaw(port, &card); });
  if (r != 0) return r;
  if (card.length < kRawCardLength) return kBadReplyLength;
  std::memcpy(head, card.data, 3);
  *value = static_cast<int>(terminal::Be32(card.data + 33));
  *flag = card.data[37];
  const size_t n = IdentityLength(card, 38, 10);
  // n is 0..10, so at most "10" and a terminator fit the 3 bytes.
  std::snprintf(idCount, 3, "%zu", n);
  terminal::BytesToHex(card.data + 38, idHex, n);
  // 250 ms pass between the card read and the info read.
  terminal::LinkClock().SleepMs(250);

  CardReply info;
  r = RetryBusyAtOnce([&] { return ReadCardInfoRaw(port, &info); });
  if (r != 0) return r;
  if (info.length < kRawInfoLength) return kBadReplyLength;
  // Only the new text and its terminator: the old content of the caller's
  // buffer is never read.
  std::snprintf(b3Text, 4, "%u", unsigned{info.data[3]});
  terminal::ByteTool().Trim(b3Text);
  terminal::BytesToHex(info.data + 4, hexA, 4);
  terminal::BytesToHex(info.data + 8, hexB, 4);
  terminal::LinkClock().SleepMs(50);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}
#endif

int PLX_ReadCardInfo_V02(int port, char* idHex, unsigned char* name, unsigned char* isZero,
                         char* cardNo, int* value) try {
  CardReply card;
  // One attempt only, with no busy retry.
  const int r = ReadCardRaw(port, &card);
  if (r != 0) return r;
  return DecodeCardV02(card, idHex, name, isZero, cardNo, value);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ReadCardInfo_V03(int port, char* idHex, unsigned char* name, unsigned char* isZero,
                         char* cardNo, int* /*unused*/, int* b3, int* value) try {
  CardReply card;
  int r = ReadCardRaw(port, &card);
  if (r != 0) return r;
  r = DecodeCardV02(card, idHex, name, isZero, cardNo, value);
  if (r != 0) return r;
  // 30 ms pass between the two reads. The second read needs only 4 bytes, for byte 3.
  terminal::LinkClock().SleepMs(30);
  CardReply info;
  r = ReadCardInfoRaw(port, &info);
  if (r != 0) return r;
  if (info.length < 4) return kBadReplyLength;
  *b3 = info.data[3];
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ReadPersonBasicInf_V01(int port, unsigned char* name, unsigned char* b30, int* b31,
                               unsigned char* b35, short* b36, char* hex48, short* b50, char* idHex,
                               unsigned char* b60, unsigned char* b70) try {
  CardReply reply;
  const int r = RetryBusyAtOnce([&] {
    return CardTransact(port, terminal::kCardReadPerson, kCard.person_start, 1000, nullptr, 0,
                        &reply);
  });
  if (r != 0) return r;
  if (reply.length < kPersonBasicLength) return kBadReplyLength;
  const uint8_t* d = reply.data;
  std::memcpy(name, d, 30);
  *b30 = d[30];
  // Bytes 31..34 are copied raw into the int, so its value follows host byte order. The same
  // applies to the shorts at 36 and 50.
  std::memcpy(b31, d + 31, 4);  // as received
  *b35 = d[35];
  std::memcpy(b36, d + 36, 2);
  terminal::BytesToHex(d + 48, hex48, 2);
  std::memcpy(b50, d + 50, 2);
  // At most 8 identity bytes, from byte 52, and they stop at 0xFF. Bytes 38..47 are never read.
  const size_t n = IdentityLength(reply, 52, 8);
  terminal::BytesToHex(d + 52, idHex, n);
  std::memcpy(b60, d + 60, 10);
  *b70 = d[70];
  if (kCard.trim_person_texts) {
    // Trimmed within the fixed fields: trailing blanks of the name, and the
    // unused rest of the 16-character identity text, become zero bytes.
    for (int i = 29; i >= 0 && name[i] == ' '; --i) name[i] = 0;
    // `idHex` must hold 16 characters. With 3 identity bytes, 6 hex characters are kept and 10
    // zeros follow.
    std::memset(idHex + 2 * n, 0, 16 - 2 * n);
  }
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ReadPersonBasicInf_V02(int port, char* hex16) try {
  CardReply reply;
  const int r = CardTransact(port, terminal::kCardReadPerson, 1000, 1000, nullptr, 0, &reply);
  if (r != 0) return r;
  if (reply.length < kPersonIdentityLength) return kBadReplyLength;
  // Always 8 bytes from byte 52, with no stop at 0xFF as in V01.
  terminal::BytesToHex(reply.data + 52, hex16, 8);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

#ifdef POLLEX411SFJ_OLDER_BUILD
int PLX_DelMoney_v01(int port, const char* card, int amount) try {
  uint8_t data[7];
  if (!ParseCardText(card, data)) return terminal::kOutOfRange;
  // The amount is not range-checked and goes out as 4 big-endian bytes.
  PutBe32(amount, data + 3);
  // The empty list means no retry, even in builds that retry.
  return PurseExchange(port, terminal::kCardDebit, kCard.debit_start, data, 7, {});
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_FreezePacket_v01(int port, const char* card) try {
  uint8_t data[3];
  if (!ParseCardText(card, data)) return terminal::kOutOfRange;
  return PurseExchange(port, terminal::kCardFreeze, kCard.freeze_start, data, 3, {});
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_TrawAndDelMoney_v01(int port, const char* card, int balance, int amount) try {
  uint8_t bytes[3];
  if (!ParseCardText(card, bytes)) return terminal::kOutOfRange;
  return TransferAndDebit(port, bytes, balance, amount);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ORLENBY_ReadMoney(int port, int* balance) try {
  CardReply reply;
  const int r =
      CardTransact(port, terminal::kCardReadMoneyOrlenby, 1000, 1000, nullptr, 0, &reply);
  if (r != 0) return r;
  if (reply.length < 3) return kBadReplyLength;
  *balance = static_cast<int>(terminal::Le24(reply.data));
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ORLENBY_DecCard(int port, int amount, int* result) try {
  if (!FitsThreeBytes(amount)) return terminal::kOutOfRange;
  uint8_t data[3];
  PutLe24(amount, data);
  CardReply reply;
  const int r = terminal::RemapDebit(
      CardTransact(port, terminal::kCardDebitOrlenby, 1000, 1000, data, 3, &reply));
  if (r != 0) return r;
  if (reply.length < 2) return kBadReplyLength;
  *result = reply.data[0] * 256 + reply.data[1];
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}
#else
int PLX_DelMoney_v01(int port, const unsigned char* card, int amount) try {
  uint8_t data[7];
  std::memcpy(data, card, 3);
  PutBe32(amount, data + 3);
  const int r = PurseExchange(port, terminal::kCardDebit, kCard.debit_start, data, 7, {8});
  // Whether or not the build retried, a final 8 is reported as 1.
  return r == 8 ? 1 : r;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_FreezePacket_v01(int port, const unsigned char* card) try {
  // Retries once on 8, but a final 8 is returned unchanged, unlike PLX_DelMoney_v01.
  return PurseExchange(port, terminal::kCardFreeze, kCard.freeze_start, card, 3, {8});
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_TrawAndDelMoney_v01(int port, const unsigned char* card, int balance, int amount) try {
  // The card comes as 3 raw bytes, with no text to parse.
  return TransferAndDebit(port, card, balance, amount);
} catch (...) {
  return terminal::kWriteFailed;
}
#endif
