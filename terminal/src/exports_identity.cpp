// Commands every terminal family answers: identity and machine number, type,
// date and baud rate, the parameter block and clock, commission, records and
// their confirmations, the black list, the system password, card kind and
// work key. Each is one exchange; arguments are checked before any I/O.
#include <time.h>

#include <algorithm>
#include <cstring>

#include "build_traits.h"
#include "command_exchange.h"
#include "identity.h"
#include "link.h"
#include "link_state.h"
#include "pollex411sfj.h"

namespace {

using Exchange = terminal::CommandExchange;
using terminal::kBodyTimeoutLong;
using terminal::kBodyTimeoutShort;
using terminal::kOutOfRange;
using terminal::LinkState;
using terminal::ScopedLinkFlag;

constexpr int kRegNoSize = 4;
constexpr int kCardSize = 3;
constexpr int kVersionSize = 6;
constexpr int kSerialSize = 2;
constexpr int kMaxListedCards = 60;
constexpr int kMaxUploadedRecords = 8;
// What a terminal answers to a record count it cannot hold.
constexpr int kCountTooLarge = 7;
constexpr int kBaudCodes = 9;
constexpr int kBroadcastMachine = 0;
constexpr int kAnyMachine = 255;


// A command whose request is the registration number alone and whose answer
// is its status.
int RegNoCommand(int port, int machine, const unsigned char* regNo, int command, int t1, int t2,
                 int hops, const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  return Exchange().Put(regNo, kRegNoSize).Run(port, machine, command, t1, t2, hops, route);
}

// A command whose reply data goes to `dst` on status 0; `regNo` (when given)
// is its request.
int ReadInto(int port, int machine, const unsigned char* regNo, unsigned char* dst, int command,
             int t1, int t2, int hops, const unsigned char* route) {
  if (!dst) return kOutOfRange;
  Exchange e;
  if (regNo) e.Put(regNo, kRegNoSize);
  const int r = e.Run(port, machine, command, t1, t2, hops, route);
  if (r == 0) e.CopyTo(dst);
  return r;
}

// Loading or deleting black-listed cards: count 0..60, 3 bytes a card.
int SendCardList(int port, int machine, const unsigned char* regNo, int* count,
                 const unsigned char* cards, int command, int t1, int t2, int hops,
                 const unsigned char* route) {
  if (!regNo || !count) return kOutOfRange;
  const int n = *count;
  if (n < 0 || n > kMaxListedCards) return kOutOfRange;
  if (n > 0 && !cards) return kOutOfRange;
  Exchange e;
  e.Put(regNo, kRegNoSize).PutByte(n).Put(cards, kCardSize * n);
  const int r = e.Run(port, machine, command, t1, t2, hops, route);
  if (r == 0) *count = e.length() > 0 ? e.data()[0] : 0;
  return r;
}

// A counted upload: *count = reply byte 0, the bytes after it go to `buf`.
void TakeCountedReply(const Exchange& e, int* count, unsigned char* buf) {
  // An empty reply holds no count; the data buffer still holds the request.
  *count = e.length() > 0 ? e.data()[0] : 0;
  if (e.length() > 1) std::memcpy(buf, e.data() + 1, static_cast<size_t>(e.length() - 1));
}

// Day of the week of the PC's local time, Monday 1 .. Sunday 7.
int LocalWeekday() {
  const time_t now = static_cast<time_t>(terminal::LinkClock().CalendarSeconds());
  struct tm local {};
  tzset();
  localtime_r(&now, &local);
  return local.tm_wday == 0 ? 7 : local.tm_wday;
}

}  // namespace

int WriteId(int port, const unsigned char* regNo, int hops, const unsigned char* route) {
  return RegNoCommand(port, kAnyMachine, regNo, 0xE0, 200, kBodyTimeoutShort, hops, route);
}

int ReadId(int port, unsigned char* dst, int hops, const unsigned char* route) {
  if (!dst) return kOutOfRange;
  uint8_t reply[256];
  int length = 0;
  const int r = terminal::QueryIdentity(port, reply, &length, hops, route);
  if (r == 0 && length > 0) std::memcpy(dst, reply, static_cast<size_t>(length));
  return r;
}

int SearchId(int port, unsigned char* io, int hops, const unsigned char* route) {
  if (!io) return kOutOfRange;
  Exchange e;
  e.PutByte(io[0]);
  const int r = e.Run(port, kAnyMachine, 0xE2, 1000, 1000, hops, route);
  if (r == 0) e.CopyTo(io);
  return r;
}

int WriteJh(int port, const unsigned char* block, int hops, const unsigned char* route) {
  if (!block) return kOutOfRange;
  // The terminal may answer under its old or its new machine number.
  ScopedLinkFlag exempt(&LinkState::machine_check_exempt);
  return Exchange().Put(block, 5).Run(port, kAnyMachine, 0xE3, 1000, 1000, hops, route);
}

int ReadType(int port, short* type, int machine, int hops, const unsigned char* route) {
  if (!type) return kOutOfRange;
  Exchange e;
  const int r = e.Run(port, machine, 0xE4, 200, kBodyTimeoutShort, hops, route);
  if (r == 0) e.CopyPrefix(type, sizeof(short));
  return r;
}

int ReadDate(int port, int machine, int* date, int hops, const unsigned char* route) {
  if (!date) return kOutOfRange;
  Exchange e;
  const int r = e.Run(port, machine, 0xE5, 200, kBodyTimeoutShort, hops, route);
  if (r == 0) e.CopyPrefix(date, sizeof(int));
  return r;
}

int ChangeBaudRate(int port, int machine, int code, int hops, const unsigned char* route) {
  if (code < 0 || code >= kBaudCodes) return kOutOfRange;
  return Exchange().PutByte(code).Run(port, machine, 0xE6, 200, kBodyTimeoutShort, hops, route);
}

int DownParam(int port, int machine, const unsigned char* regNo, const unsigned char* params,
              int hops, const unsigned char* route) {
  if (!regNo || !params) return kOutOfRange;
  return Exchange()
      .Put(regNo, kRegNoSize)
      .Put(params, 28)
      .Run(port, machine, 0xB7, 400, kBodyTimeoutShort, hops, route);
}

int UpParam(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) {
  return ReadInto(port, machine, nullptr, dst, 0xB8, 1000, 1000, hops, route);
}

int UserUpParam(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  return ReadInto(port, machine, regNo, dst, 0xBF, 200, kBodyTimeoutShort, hops, route);
}

int DownClock(int port, int machine, const unsigned char* regNo, const unsigned char* clock,
              int hops, const unsigned char* route) {
  if (!regNo || !clock) return kOutOfRange;
  Exchange e;
  // The weekday is the PC's, whatever date the clock block carries.
  e.Put(regNo, kRegNoSize).Put(clock, 6).PutByte(LocalWeekday());
  return e.Run(port, machine, 0xA9, 1000, 1000, hops, route);
}

int UpClock(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) {
  return ReadInto(port, machine, nullptr, dst, 0xAA, 200, kBodyTimeoutShort, hops, route);
}

int SetCommision(int port, int machine, const unsigned char* regNo, const unsigned char* value,
                 int hops, const unsigned char* route) {
  if (!regNo || !value) return kOutOfRange;
  ScopedLinkFlag inner(&LinkState::inner_command_flag);
  return Exchange()
      .Put(regNo, kRegNoSize)
      .Put(value, 4)
      .Run(port, machine, 0xC4, 1000, 1000, hops, route);
}

int EmptyFlash(int port, int machine, const unsigned char* regNo, int hops,
               const unsigned char* route) {
  return RegNoCommand(port, machine, regNo, 0xC5, 1000, kBodyTimeoutLong, hops, route);
}

int DownSysPWD(int port, int machine, const unsigned char* regNo, const unsigned char* password,
               int hops, const unsigned char* route) {
  if (!regNo || !password) return kOutOfRange;
  return Exchange()
      .Put(regNo, kRegNoSize)
      .Put(password, 3)
      .Run(port, machine, 0xD6, 200, kBodyTimeoutShort, hops, route);
}

int UpRecordOne(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) {
  if (!regNo || !dst) return kOutOfRange;
  Exchange e;
  e.Put(regNo, kRegNoSize);
  const int r = e.Run(port, machine, 0x03, 150, kBodyTimeoutShort, hops, route);
  // Any device status brings its reply; after a link failure the buffer
  // still holds the request, which is no record.
  if (r >= 0) e.CopyTo(dst);
  return r;
}

int EndUpRecordOne(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                   int hops, const unsigned char* route) {
  if (!regNo || !serial) return kOutOfRange;
  Exchange e;
  e.Put(regNo, kRegNoSize).PutByte(0x20).PutByte(0xD0).PutByte(0x10).Put(serial, kSerialSize);
  return e.Run(port, machine, 0x04, 150, kBodyTimeoutShort, hops, route);
}

int UploadRecord(int port, int machine, const unsigned char* regNo, int value, int* count,
                 unsigned char* buf, int hops, const unsigned char* route) {
  if (!count) return kOutOfRange;
  // A negative count would go out as a large byte: the same answer as too many.
  if (*count < 0 || *count > kMaxUploadedRecords) return kCountTooLarge;
  if (!regNo || !buf) return kOutOfRange;
  Exchange e;
  e.Put(regNo, kRegNoSize).PutByte(value).PutByte(*count);
  const int r = e.Run(port, machine, 0xA0, 200, kBodyTimeoutLong, hops, route);
  if (r == 0) TakeCountedReply(e, count, buf);
  return r;
}

int EndUpRecord(int port, int machine, const unsigned char* regNo, int hops,
                const unsigned char* route) {
  return RegNoCommand(port, machine, regNo, 0xA1, 200, kBodyTimeoutLong, hops, route);
}

int UpHistory(int port, int machine, const unsigned char* regNo, int value, int* count,
              const unsigned char* date, unsigned char* buf, int hops, const unsigned char* route) {
  if (!regNo || !count || !date || !buf) return kOutOfRange;
  Exchange e;
  e.Put(regNo, kRegNoSize).PutByte(value).PutByte(*count).Put(date, 3);
  const int r = e.Run(port, machine, 0xA2, 200, kBodyTimeoutLong, hops, route);
  if (r == 0) TakeCountedReply(e, count, buf);
  return r;
}

int EndUpHistory(int port, int machine, const unsigned char* regNo, int hops,
                 const unsigned char* route) {
  return RegNoCommand(port, machine, regNo, 0xA3, 200, kBodyTimeoutLong, hops, route);
}

int UpHisBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                  unsigned char* dst, int hops, const unsigned char* route) {
  if (!regNo || !serial || !dst) return kOutOfRange;
  Exchange e;
  e.Put(regNo, kRegNoSize).Put(serial, kSerialSize);
  // Relays pass the record on slowly; a direct line answers fast.
  const int t1 = hops > 0 ? 2000 : 400;
  const int r = e.Run(port, machine, 0xBB, t1, 2000, hops, route);
  if (r == 0) e.CopyTo(dst);
  return r;
}

int DownBlackCard(int port, int machine, const unsigned char* regNo, int* count,
                  const unsigned char* cards, int hops, const unsigned char* route) {
  return SendCardList(port, machine, regNo, count, cards, 0xA4, 3000, 5000, hops, route);
}

int DownDelBlack(int port, int machine, const unsigned char* regNo, int* count,
                 const unsigned char* cards, int hops, const unsigned char* route) {
  return SendCardList(port, machine, regNo, count, cards, 0xA5, 1500, 2000, hops, route);
}

int DownDelBAll(int port, int machine, const unsigned char* regNo, int hops,
                const unsigned char* route) {
  return RegNoCommand(port, machine, regNo, 0xA6, 200, kBodyTimeoutShort, hops, route);
}

int DownBlackVersion(int port, int machine, const unsigned char* regNo,
                     const unsigned char* version, int hops, const unsigned char* route) {
  if (!regNo || !version) return kOutOfRange;
  return Exchange()
      .Put(regNo, kRegNoSize)
      .Put(version, kVersionSize)
      .Run(port, machine, 0xA7, 3000, 5000, hops, route);
}

int UpBlackVersion(int port, int machine, unsigned char* dst, int hops,
                   const unsigned char* route) {
  return ReadInto(port, machine, nullptr, dst, 0xA8, 3000, 5000, hops, route);
}

int IsBlack(int port, int machine, const unsigned char* card, int hops,
            const unsigned char* route) {
  if (!card) return kOutOfRange;
  return Exchange()
      .Put(card, kCardSize)
      .Run(port, machine, 0xBC, 200, kBodyTimeoutShort, hops, route);
}

int BroadcastBlack(int port, const unsigned char* card, const unsigned char* version, int hops,
                   const unsigned char* route) {
  if (!card || !version) return kOutOfRange;
  ScopedLinkFlag exempt(&LinkState::machine_check_exempt);
  return Exchange()
      .Put(card, kCardSize)
      .Put(version, kVersionSize)
      .Run(port, kBroadcastMachine, 0xBE, 1000, 2000, hops, route);
}

int SetCardKind(int port, int machine, const unsigned char* regNo, const unsigned char* kind,
                int hops, const unsigned char* route) {
  if (!regNo || !kind) return kOutOfRange;
  ScopedLinkFlag inner(&LinkState::inner_command_flag);
  return Exchange()
      .Put(regNo, kRegNoSize)
      .Put(kind, 30)
      .Run(port, machine, 0x67, 5000, 5000, hops, route);
}

int GetCardKind(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  ScopedLinkFlag inner(&LinkState::inner_command_flag);
  return ReadInto(port, machine, regNo, dst, 0x68, 1000, 1000, hops, route);
}

int SetWorkKey(int port, int machine, const unsigned char* regNo, const unsigned char* key,
               int hops, const unsigned char* route) {
  if (!regNo || !key) return kOutOfRange;
  ScopedLinkFlag inner(&LinkState::inner_command_flag);
  return Exchange()
      .Put(regNo, kRegNoSize)
      .Put(key, 8)
      .Run(port, machine, 0x8F, 1000, 1000, hops, route);
}
