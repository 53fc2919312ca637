// Commands every terminal family answers: identity and machine number, type,
// date and baud rate, the parameter block and clock, commission, records and
// their confirmations, the black list, the system password, card kind and
// work key. Each is one exchange; arguments are checked before any I/O.
#include <time.h>

#include <cstring>

#include "build_traits.h"
#include "command.h"
#include "identity.h"
#include "pollex411sfj.h"

namespace {

using terminal::Command;
using terminal::CommandExchange;
using terminal::kAnyMachine;
using terminal::kBadReplyLength;
using terminal::kCardSize;
using terminal::kInnerCommand;
using terminal::kMachineCheckExempt;
using terminal::kOutOfRange;
using terminal::kRegNoSize;
using terminal::kSerialSize;
using terminal::kVersionSize;
using terminal::ReadInto;
using terminal::SendRegNoBlock;
using terminal::Target;

// The family's commands: {command byte, t1, t2, flags}. ReadId's row is in
// identity.cpp, which the other families share.
constexpr Command kWriteId{0xE0, 200, 1000}, kSearchId{0xE2, 1000, 1000},
    kWriteJh{0xE3, 1000, 1000, kMachineCheckExempt}, kReadType{0xE4, 200, 1000},
    kReadDate{0xE5, 200, 1000}, kChangeBaudRate{0xE6, 200, 1000}, kDownParam{0xB7, 400, 1000},
    kUpParam{0xB8, 1000, 1000}, kUserUpParam{0xBF, 200, 1000}, kDownClock{0xA9, 1000, 1000},
    kUpClock{0xAA, 200, 1000}, kSetCommision{0xC4, 1000, 1000, kInnerCommand},
    kEmptyFlash{0xC5, 1000, 1500}, kDownSysPWD{0xD6, 200, 1000}, kUpRecordOne{0x03, 150, 1000},
    kEndUpRecordOne{0x04, 150, 1000}, kUploadRecord{0xA0, 200, 1500}, kEndUpRecord{0xA1, 200, 1500},
    kUpHistory{0xA2, 200, 1500}, kEndUpHistory{0xA3, 200, 1500},
    kUpHisBySerialRelayed{0xBB, 2000, 2000}, kUpHisBySerialDirect{0xBB, 400, 2000},
    kDownBlackCard{0xA4, 3000, 5000}, kDownDelBlack{0xA5, 1500, 2000},
    kDownDelBAll{0xA6, 200, 1000}, kDownBlackVersion{0xA7, 3000, 5000},
    kUpBlackVersion{0xA8, 3000, 5000}, kIsBlack{0xBC, 200, 1000},
    kBroadcastBlack{0xBE, 1000, 2000, kMachineCheckExempt},
    kSetCardKind{0x67, 5000, 5000, kInnerCommand}, kGetCardKind{0x68, 1000, 1000, kInnerCommand},
    kSetWorkKey{0x8F, 1000, 1000, kInnerCommand};

// Upper bound of the card count SendCardList accepts; at 3 bytes a card a full list is 180 bytes
// of card data.
constexpr int kMaxListedCards = 60;
// Largest *count UploadRecord sends; anything above it, or below 0, is answered with
// kCountTooLarge before any I/O.
constexpr int kMaxUploadedRecords = 8;
// What a terminal answers to a record count it cannot hold.
constexpr int kCountTooLarge = 7;
// ChangeBaudRate takes codes 0 to 8; 9 and up are rejected.
constexpr int kBaudCodes = 9;

// Loading or deleting black-listed cards: count 0..60, 3 bytes a card; on
// status 0 *count becomes the first reply byte.
int SendCardList(const Target& to, const Command& c, const unsigned char* regNo, int* count,
                 const unsigned char* cards) {
  if (!regNo || !count) return kOutOfRange;
  const int n = *count;
  // cards may be null only for an empty list: n = 0 sends the registration number and a zero count
  // byte with nothing after it.
  if (n < 0 || n > kMaxListedCards || (n > 0 && !cards)) return kOutOfRange;
  CommandExchange e;
  // n is at most 60 here, so PutByte carries it without loss, and kCardSize * n bytes follow.
  e.Put(regNo, kRegNoSize).PutByte(n).Put(cards, kCardSize * n);
  // A reply without its count byte leaves the caller's count alone.
  const int r = e.ReplyAtLeast(e.Run(to, c), 1);
  if (r == 0) *count = e.data()[0];
  return r;
}

// A counted upload: *count = reply byte 0, the bytes after it go to `buf`.
int TakeCountedReply(const CommandExchange& e, int result, int* count, unsigned char* buf) {
  const int r = e.ReplyAtLeast(result, 1);
  // Any status other than 0 returns before *count or buf is touched.
  if (r != 0) return r;
  *count = e.data()[0];
  // A reply of 1 + N bytes gives N bytes to buf; a one-byte reply sets only *count and leaves buf
  // untouched. buf needs room for every byte after the first.
  if (e.length() > 1) std::memcpy(buf, e.data() + 1, static_cast<size_t>(e.length() - 1));
  return 0;
}

// Day of the week of the PC's local time, Monday 1 .. Sunday 7.
int LocalWeekday() {
  // Seconds come from terminal::LinkClock and are only cast to time_t before conversion.
  const time_t now = static_cast<time_t>(terminal::LinkClock().CalendarSeconds());
  struct tm local {};
  // localtime_r is not required to read the TZ setting itself, so tzset is called first to pick up
  // the current zone.
  tzset();
  localtime_r(&now, &local);
  // tm_wday counts Sunday as 0; that one case becomes 7, and Monday to Saturday keep 1 to 6.
  return local.tm_wday == 0 ? 7 : local.tm_wday;
}

}  // namespace

int WriteId(int port, const unsigned char* regNo, int hops, const unsigned char* route) try {
  // Addressed to kAnyMachine, since WriteId takes no machine number; the payload is the
  // registration number alone.
  return SendRegNoBlock({port, kAnyMachine, hops, route}, kWriteId, regNo);
} catch (...) {
  // As in every export here, any exception turns into kWriteFailed instead of leaving the
  // function.
  return terminal::kWriteFailed;
}

int ReadId(int port, unsigned char* dst, int hops, const unsigned char* route) try {
  if (!dst) return kOutOfRange;
  // The identity is gathered in a 256-byte local buffer and copied to dst only on status 0 with a
  // positive length, so dst has to hold as many bytes as the terminal returned.
  uint8_t reply[256];
  int length = 0;
  const int r = terminal::QueryIdentity(port, reply, &length, hops, route);
  if (r == 0 && length > 0) std::memcpy(dst, reply, static_cast<size_t>(length));
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int SearchId(int port, unsigned char* io, int hops, const unsigned char* route) try {
  if (!io) return kOutOfRange;
  CommandExchange e;
  // Only io[0] is sent, and ReplyWithin is given a capacity of 1, so at most that same byte is
  // replaced by the answer.
  e.PutByte(io[0]);
  return e.ReplyWithin(e.Run({port, kAnyMachine, hops, route}, kSearchId), io, 1);
} catch (...) {
  return terminal::kWriteFailed;
}

// Sent to kAnyMachine with a 5-byte block; kWriteJh's row carries kMachineCheckExempt, as
// kBroadcastBlack's does.
int WriteJh(int port, const unsigned char* block, int hops, const unsigned char* route) try {
  // The terminal may answer under its old or its new machine number.
  return terminal::SendBlock({port, kAnyMachine, hops, route}, kWriteJh, block, 5);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadType(int port, short* type, int machine, int hops, const unsigned char* route) try {
  if (!type) return kOutOfRange;
  CommandExchange e;
  // A reply shorter than 2 bytes fails ReplyAtLeast and type is left untouched.
  const int r = e.ReplyAtLeast(e.Run({port, machine, hops, route}, kReadType), 2);
  // The bytes are copied raw, so the short takes the host's byte order.
  if (r == 0) std::memcpy(type, e.data(), sizeof(short));
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadDate(int port, int machine, int* date, int hops, const unsigned char* route) try {
  if (!date) return kOutOfRange;
  CommandExchange e;
  // Same shape as ReadType with 4 bytes: the date is copied raw into the int on status 0 only.
  const int r = e.ReplyAtLeast(e.Run({port, machine, hops, route}, kReadDate), 4);
  if (r == 0) std::memcpy(date, e.data(), sizeof(int));
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int ChangeBaudRate(int port, int machine, int code, int hops, const unsigned char* route) try {
  if (code < 0 || code >= kBaudCodes) return kOutOfRange;
  // The checked code fits in the single byte it is sent as.
  return CommandExchange().PutByte(code).Run({port, machine, hops, route}, kChangeBaudRate);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownParam(int port, int machine, const unsigned char* regNo, const unsigned char* params,
              int hops, const unsigned char* route) try {
  if (!params) return kOutOfRange;
  // The parameter block is 28 bytes; UpParam reads parameters back without any registration
  // number.
  return SendRegNoBlock({port, machine, hops, route}, kDownParam, regNo, params, 28);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpParam(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) try {
  return ReadInto({port, machine, hops, route}, kUpParam, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int UserUpParam(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  // The registration number is checked here, unlike UpParam, which passes nullptr.
  return ReadInto({port, machine, hops, route}, kUserUpParam, regNo, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownClock(int port, int machine, const unsigned char* regNo, const unsigned char* clock,
              int hops, const unsigned char* route) try {
  if (!regNo || !clock) return kOutOfRange;
  // After the registration number come 6 clock bytes and the weekday byte, 7 in all; on a Sunday
  // in the PC's zone that last byte is 7.
  CommandExchange e;
  // The weekday is the PC's, whatever date the clock block carries.
  e.Put(regNo, kRegNoSize).Put(clock, 6).PutByte(LocalWeekday());
  return e.Run({port, machine, hops, route}, kDownClock);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpClock(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) try {
  return ReadInto({port, machine, hops, route}, kUpClock, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetCommision(int port, int machine, const unsigned char* regNo, const unsigned char* value,
                 int hops, const unsigned char* route) try {
  if (!value) return kOutOfRange;
  // The commission value is 4 bytes; kSetCommision carries kInnerCommand, like the card kind and
  // work key rows.
  return SendRegNoBlock({port, machine, hops, route}, kSetCommision, regNo, value, 4);
} catch (...) {
  return terminal::kWriteFailed;
}

int EmptyFlash(int port, int machine, const unsigned char* regNo, int hops,
               const unsigned char* route) try {
  // Only the registration number is sent; the row allows a t2 of 1500.
  return SendRegNoBlock({port, machine, hops, route}, kEmptyFlash, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownSysPWD(int port, int machine, const unsigned char* regNo, const unsigned char* password,
               int hops, const unsigned char* route) try {
  if (!password) return kOutOfRange;
  // The system password is 3 bytes.
  return SendRegNoBlock({port, machine, hops, route}, kDownSysPWD, regNo, password, 3);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpRecordOne(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) try {
  if (!regNo || !dst) return kOutOfRange;
  CommandExchange e;
  e.Put(regNo, kRegNoSize);
  const int r = e.Run({port, machine, hops, route}, kUpRecordOne);
  // Any device status brings its reply; after a link failure the buffer
  // still holds the request, which is no record.
  if (r >= 0 && e.length() > 0) std::memcpy(dst, e.data(), static_cast<size_t>(e.length()));
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpRecordOne(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                   int hops, const unsigned char* route) try {
  if (!regNo || !serial) return kOutOfRange;
  CommandExchange e;
  // The frame matches the long confirmation in exports_fee2.cpp, with kSerialSize serial bytes in
  // place of its 9- or 3-byte block.
  e.Put(regNo, kRegNoSize).PutByte(0x20).PutByte(0xD0).PutByte(0x10).Put(serial, kSerialSize);
  return e.Run({port, machine, hops, route}, kEndUpRecordOne);
} catch (...) {
  return terminal::kWriteFailed;
}

int UploadRecord(int port, int machine, const unsigned char* regNo, int value, int* count,
                 unsigned char* buf, int hops, const unsigned char* route) try {
  if (!count) return kOutOfRange;
  // A negative count would go out as a large byte: the same answer as too many.
  if (*count < 0 || *count > kMaxUploadedRecords) return kCountTooLarge;
  // regNo and buf are checked after the count, so *count = 9 with a null regNo still gives 7, not
  // kOutOfRange.
  if (!regNo || !buf) return kOutOfRange;
  CommandExchange e;
  e.Put(regNo, kRegNoSize).PutByte(value).PutByte(*count);
  // On success *count is overwritten by reply byte 0, so the value sent and the value returned can
  // differ.
  return TakeCountedReply(e, e.Run({port, machine, hops, route}, kUploadRecord), count, buf);
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpRecord(int port, int machine, const unsigned char* regNo, int hops,
                const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kEndUpRecord, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpHistory(int port, int machine, const unsigned char* regNo, int value, int* count,
              const unsigned char* date, unsigned char* buf, int hops,
              const unsigned char* route) try {
  if (!regNo || !count || !date || !buf) return kOutOfRange;
  CommandExchange e;
  // After the registration number come value, the *count byte and the 3-byte date.
  e.Put(regNo, kRegNoSize).PutByte(value).PutByte(*count).Put(date, 3);
  return TakeCountedReply(e, e.Run({port, machine, hops, route}, kUpHistory), count, buf);
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpHistory(int port, int machine, const unsigned char* regNo, int hops,
                 const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kEndUpHistory, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpHisBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                  unsigned char* dst, int hops, const unsigned char* route) try {
  if (!regNo || !serial || !dst) return kOutOfRange;
  CommandExchange e;
  e.Put(regNo, kRegNoSize).Put(serial, kSerialSize);
  // Relays pass the record on slowly; a direct line answers fast.
  const Command& c = hops > 0 ? kUpHisBySerialRelayed : kUpHisBySerialDirect;
  // Both rows share byte 0xBB and a t2 of 2000; only t1 differs, 2000 when hops > 0 and 400 when
  // hops is 0 or below.
  return e.ReplyTo(e.Run({port, machine, hops, route}, c), dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBlackCard(int port, int machine, const unsigned char* regNo, int* count,
                  const unsigned char* cards, int hops, const unsigned char* route) try {
  // Loading and deleting (DownDelBlack below) share SendCardList and differ only in command byte
  // and timings: 3000/5000 here, 1500/2000 there.
  return SendCardList({port, machine, hops, route}, kDownBlackCard, regNo, count, cards);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownDelBlack(int port, int machine, const unsigned char* regNo, int* count,
                 const unsigned char* cards, int hops, const unsigned char* route) try {
  return SendCardList({port, machine, hops, route}, kDownDelBlack, regNo, count, cards);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownDelBAll(int port, int machine, const unsigned char* regNo, int hops,
                const unsigned char* route) try {
  // Only the registration number is sent; no count or cards.
  return SendRegNoBlock({port, machine, hops, route}, kDownDelBAll, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBlackVersion(int port, int machine, const unsigned char* regNo,
                     const unsigned char* version, int hops, const unsigned char* route) try {
  if (!version) return kOutOfRange;
  // The version is kVersionSize bytes, the same length BroadcastBlack sends after its card.
  return SendRegNoBlock({port, machine, hops, route}, kDownBlackVersion, regNo, version,
                        kVersionSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpBlackVersion(int port, int machine, unsigned char* dst, int hops,
                   const unsigned char* route) try {
  return ReadInto({port, machine, hops, route}, kUpBlackVersion, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int IsBlack(int port, int machine, const unsigned char* card, int hops,
            const unsigned char* route) try {
  if (!card) return kOutOfRange;
  // A single card number is sent with no registration number in front.
  return terminal::SendBlock({port, machine, hops, route}, kIsBlack, card, kCardSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int BroadcastBlack(int port, const unsigned char* card, const unsigned char* version, int hops,
                   const unsigned char* route) try {
  if (!card || !version) return kOutOfRange;
  CommandExchange e;
  e.Put(card, kCardSize).Put(version, kVersionSize);
  // Addressed to kBroadcastMachine, and the row carries kMachineCheckExempt; the status from Run
  // goes through SentToAll before it is returned.
  const int r = e.Run({port, terminal::kBroadcastMachine, hops, route}, kBroadcastBlack);
  return terminal::SentToAll(r);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetCardKind(int port, int machine, const unsigned char* regNo, const unsigned char* kind,
                int hops, const unsigned char* route) try {
  if (!kind) return kOutOfRange;
  // The card kind block is 30 bytes, sent with t1 and t2 both 5000, the largest pair in the table.
  return SendRegNoBlock({port, machine, hops, route}, kSetCardKind, regNo, kind, 30);
} catch (...) {
  return terminal::kWriteFailed;
}

int GetCardKind(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  return ReadInto({port, machine, hops, route}, kGetCardKind, regNo, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetWorkKey(int port, int machine, const unsigned char* regNo, const unsigned char* key,
               int hops, const unsigned char* route) try {
  if (!key) return kOutOfRange;
  // The work key is 8 bytes.
  return SendRegNoBlock({port, machine, hops, route}, kSetWorkKey, regNo, key, 8);
} catch (...) {
  return terminal::kWriteFailed;
}
