// Commands of access and list controllers: white lists and their version,
// time segments and holidays, the mode-4 and mode-5 controller tables, identity
// lists, reader information, alarm states and the calculation unit. Each is
// one exchange; counts are checked before any I/O, and replies are copied
// only as far as the caller's output holds.
#include <cstring>

#include "command.h"
#include "pollex411sfj.h"

namespace {

using terminal::Command;
using terminal::CommandExchange;
using terminal::kBadLength;
using terminal::kBadReplyLength;
using terminal::kCardSize;
using terminal::kOutOfRange;
using terminal::kRegNoSize;
using terminal::kVersionSize;
using terminal::ReadInto;
using terminal::SendRegNoBlock;
using terminal::Target;

// The family's commands: {command byte, t1, t2}.
constexpr Command kDownWhiteCard{0xAB, 200, 1500}, kDownDelWhite{0xAC, 200, 1500},
    kDownDelWAll{0xAD, 200, 1000}, kDownWhiteVersion{0xAE, 200, 1000},
    kUpWhiteVersion{0xAF, 200, 1000}, kIsWhite{0xB0, 200, 1000}, kBroadcastWhite{0xB1, 200, 1000},
    kDownHoliday{0xB2, 200, 1500}, kDownJSBSJD{0xB3, 200, 1500}, kUpHoliday{0xB4, 200, 1500},
    kUpJSBSJD{0xB5, 200, 1500}, kDownMode4Ver{0xC7, 200, 1500}, kUpMode4Ver{0xC8, 200, 1500},
    kDownMode4OneWhiteList{0xC9, 200, 1500}, kUpMode4OneWhiteList{0xCA, 200, 1500},
    kDownMode4Holiday{0xCB, 200, 1500}, kUpMode4Holiday{0xCC, 200, 1500},
    kDownMode4TimeSegment{0xCD, 200, 1500}, kUpMode4TimeSegment{0xCE, 200, 1500},
    kIDDownList{0x90, 200, 1000}, kIDJudgeList{0x91, 200, 1500}, kIDDelList{0x92, 200, 1500},
    kIDBoardcastDownList{0x93, 200, 1500}, kIDBoardcastDelList{0x94, 200, 1500},
    kSetCalUnit{0x95, 200, 1500}, kSearchReaderInfo{0x96, 200, 1500},
    kSetReaderInfo{0x98, 200, 1500}, kAntiFire{0x9B, 200, 1500}, kAntiThief{0x9C, 200, 1500},
    kResumeNormal{0x9D, 200, 1500}, kGetCalUnit{0x9E, 200, 1500},
    kDownMode5OneWhiteList{0x80, 10000, 10000}, kDelMode5OneWhiteList{0x81, 2000, 3000},
    kQueryMode5OneWhiteList{0x82, 2000, 3000}, kDelAllMode5WhiteList{0x84, 2000, 3000},
    kDownMode5OneRoomNum{0x85, 2000, 3000}, kDelMode5OneRoomNum{0x86, 2000, 3000},
    kDelAllMode5RoomNumAndEquipNum{0x87, 2000, 3000}, kQueryMode5OneEquipStatus{0x88, 2000, 3000},
    kUpMode5LoanKeyAmount{0x89, 2000, 3000}, kEndUpRecordOne_Pass{0x04, 500, 1000};

// Limits of the family's counted lists and fixed blocks.
constexpr int kMode4VersionSize = 10;
// SendWhiteCards refuses more than this many cards before any I/O. At 3 bytes a card, that is at
// most 180 card bytes after the register block and the count byte.
constexpr int kMaxWhiteCards = 60;
// DownJSBSJD accepts 0..8 segments of kTimeSegmentSize bytes, so at most 64 segment bytes follow
// the value and count bytes.
constexpr int kMaxTimeSegments = 8;
constexpr int kTimeSegmentSize = 8;
// DownHoliday accepts 0..36 entries of kHolidaySize bytes each, at most 72 bytes after the count
// byte.
constexpr int kMaxHolidays = 36;
constexpr int kHolidaySize = 2;
// Size of each reader record in SetReaderInfo's `info` block, which follows its leading count
// byte.
constexpr int kReaderInfoSize = 5;

// Sends `size` bytes of `prefix` and of `tail`; the reply goes to `dst`,
// which holds `capacity` bytes (0: the 255 bytes of a reply buffer).
int Query(const Target& to, const Command& c, const unsigned char* prefix, int prefix_size,
          const unsigned char* tail, int tail_size, unsigned char* dst, int capacity = 0) {
  // A null destination is refused before any exchange is built, so nothing is sent to the
  // terminal.
  if (!dst) return kOutOfRange;
  CommandExchange e;
  // Put copies nothing when its count is 0, so callers can pass nullptr with size 0 for either
  // part, as UpJSBSJD does for the tail. The request bytes are copied here, before Run, so a
  // caller may pass the same buffer as prefix or tail and as `dst` and have the reply overwrite
  // it.
  e.Put(prefix, prefix_size).Put(tail, tail_size);
  const int r = e.Run(to, c);
  // A positive capacity limits the copy to what the caller's buffer holds. Capacity 0 takes the
  // ReplyTo path, for callers whose buffer is a full reply buffer.
  return capacity > 0 ? e.ReplyWithin(r, dst, capacity) : e.ReplyTo(r, dst);
}

// Loading or deleting white-listed cards: *count 0..60 cards of 3 bytes; on
// status 0 *count becomes the device's first reply byte.
int SendWhiteCards(const Target& to, const Command& c, const unsigned char* regNo, int* count,
                   const unsigned char* cards) {
  // Both the register block and the in/out count are required. The count is read once into `n`, so
  // the value checked is the value sent.
  if (!regNo || !count) return kOutOfRange;
  const int n = *count;
  // A null card array is accepted only for an empty list.
  if (n < 0 || n > kMaxWhiteCards || (n > 0 && !cards)) return kOutOfRange;
  CommandExchange e;
  // The frame is the register block, one count byte, then 3·n card bytes. For n = 2 that is
  // kRegNoSize + 1 + 6 bytes.
  e.Put(regNo, kRegNoSize).PutByte(n).Put(cards, kCardSize * n);
  const int r = e.ReplyAtLeast(e.Run(to, c), 1);
  // *count is rewritten only on status 0, so after a failure the caller still holds the count it
  // asked to send.
  if (r == 0) *count = e.data()[0];
  return r;
}

}  // namespace

int DownWhiteCard(int port, int machine, const unsigned char* regNo, int* count,
                  const unsigned char* cards, int hops, const unsigned char* route) try {
  return SendWhiteCards({port, machine, hops, route}, kDownWhiteCard, regNo, count, cards);
} catch (...) {
  // Any exception escaping the exchange becomes kWriteFailed, so none crosses the exported
  // function's boundary. Every export below follows the same pattern.
  return terminal::kWriteFailed;
}

int DownDelWhite(int port, int machine, const unsigned char* regNo, int* count,
                 const unsigned char* cards, int hops, const unsigned char* route) try {
  return SendWhiteCards({port, machine, hops, route}, kDownDelWhite, regNo, count, cards);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownDelWAll(int port, int machine, const unsigned char* regNo, int hops,
                const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kDownDelWAll, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownWhiteVersion(int port, int machine, const unsigned char* regNo,
                     const unsigned char* version, int hops, const unsigned char* route) try {
  // Only `version` is checked here. The register block goes straight to SendRegNoBlock with the
  // kVersionSize-byte version after it.
  if (!version) return kOutOfRange;
  return SendRegNoBlock({port, machine, hops, route}, kDownWhiteVersion, regNo, version,
                        kVersionSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpWhiteVersion(int port, int machine, unsigned char* version, int hops,
                   const unsigned char* route) try {
  // The reply goes to `version` through ReplyExact with kVersionSize as the expected size. The
  // exchange sends no request data.
  if (!version) return kOutOfRange;
  CommandExchange e;
  return e.ReplyExact(e.Run({port, machine, hops, route}, kUpWhiteVersion), version,
                      kVersionSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int IsWhite(int port, int machine, const unsigned char* card, int hops,
            const unsigned char* route) try {
  // The request is the card bytes alone, with no register block in front.
  if (!card) return kOutOfRange;
  return terminal::SendBlock({port, machine, hops, route}, kIsWhite, card, kCardSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int BroadcastWhite(int port, const unsigned char* card, const unsigned char* version, int hops,
                   const unsigned char* route) try {
  if (!card || !version) return kOutOfRange;
  CommandExchange e;
  e.Put(card, kCardSize).Put(version, kVersionSize);
  // The frame is the card and version bytes, sent to kBroadcastMachine instead of a chosen
  // terminal. The raw status passes through SentToAll before it is returned.
  const int r = e.Run({port, terminal::kBroadcastMachine, hops, route}, kBroadcastWhite);
  return terminal::SentToAll(r);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownJSBSJD(int port, int machine, const unsigned char* regNo, int value, int count,
               const unsigned char* segments, int hops, const unsigned char* route) try {
  // The count is checked against 0..8 before any I/O. Segments may be null only when the count is
  // 0.
  if (!regNo || count < 0 || count > kMaxTimeSegments || (count > 0 && !segments))
    return kOutOfRange;
  CommandExchange e;
  // Frame: register block, the value byte, the count byte, then 8·count segment bytes. With count
  // 3 that is kRegNoSize + 2 + 24 bytes.
  e.Put(regNo, kRegNoSize).PutByte(value).PutByte(count).Put(segments, kTimeSegmentSize * count);
  return e.Run({port, machine, hops, route}, kDownJSBSJD);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpJSBSJD(int port, int machine, int value, unsigned char* dst, int hops,
             const unsigned char* route) try {
  // Only the low byte of `value` is sent: 260 goes out as 4.
  const unsigned char byte = static_cast<unsigned char>(value);
  // No capacity is given, so the reply is copied by ReplyTo and `dst` must hold a whole reply.
  return Query({port, machine, hops, route}, kUpJSBSJD, &byte, 1, nullptr, 0, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownHoliday(int port, int machine, const unsigned char* regNo, int count,
                const unsigned char* days, int hops, const unsigned char* route) try {
  // The count limit is 36 holidays. A null `days` is accepted only when the count is 0.
  if (!regNo || count < 0 || count > kMaxHolidays || (count > 0 && !days)) return kOutOfRange;
  CommandExchange e;
  e.Put(regNo, kRegNoSize).PutByte(count).Put(days, kHolidaySize * count);
  return e.Run({port, machine, hops, route}, kDownHoliday);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpHoliday(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) try {
  // Passes nullptr where GetCalUnit passes its register block, so this query carries no register
  // bytes of its own.
  return ReadInto({port, machine, hops, route}, kUpHoliday, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownMode4Ver(int port, int machine, const unsigned char* regNo, const unsigned char* version,
                 int hops, const unsigned char* route) try {
  if (!regNo || !version) return kOutOfRange;
  CommandExchange e;
  // The CRC covers exactly these kRegNoSize + 10 bytes. It is computed from data() and length()
  // after both Puts, so anything put before it is included.
  e.Put(regNo, kRegNoSize).Put(version, kMode4VersionSize);
  // The terminal checks the block by its CRC, high byte first.
  const auto crc = terminal::PayloadCrc(e.data(), static_cast<size_t>(e.length()));
  e.Put(crc.data(), 2);
  return e.Run({port, machine, hops, route}, kDownMode4Ver);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpMode4Ver(int port, int machine, unsigned char* dst, int hops,
               const unsigned char* route) try {
  return ReadInto({port, machine, hops, route}, kUpMode4Ver, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownMode4OneWhiteList(int port, int machine, const unsigned char* regNo,
                          const unsigned char* entry, int hops, const unsigned char* route) try {
  if (!entry) return kOutOfRange;
  // The entry is a fixed 18-byte block after the register block.
  return SendRegNoBlock({port, machine, hops, route}, kDownMode4OneWhiteList, regNo, entry, 18);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpMode4OneWhiteList(int port, int machine, unsigned char* io, int hops,
                        const unsigned char* route) try {
  // The first 2 bytes of `io` are sent, and at most 2 reply bytes are written back over them.
  return Query({port, machine, hops, route}, kUpMode4OneWhiteList, io, 2, nullptr, 0, io, 2);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownMode4Holiday(int port, int machine, const unsigned char* regNo, const unsigned char* days,
                     int hops, const unsigned char* route) try {
  if (!days) return kOutOfRange;
  // The holiday block is a fixed 4 bytes.
  return SendRegNoBlock({port, machine, hops, route}, kDownMode4Holiday, regNo, days, 4);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpMode4Holiday(int port, int machine, unsigned char* io, int hops,
                   const unsigned char* route) try {
  // One byte of `io` is sent, and at most one reply byte replaces it.
  return Query({port, machine, hops, route}, kUpMode4Holiday, io, 1, nullptr, 0, io, 1);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownMode4TimeSegment(int port, int machine, const unsigned char* regNo,
                         const unsigned char* segments, int hops, const unsigned char* route) try {
  if (!segments) return kOutOfRange;
  // The time segment block is a fixed 32 bytes.
  return SendRegNoBlock({port, machine, hops, route}, kDownMode4TimeSegment, regNo, segments, 32);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpMode4TimeSegment(int port, int machine, unsigned char* io, int hops,
                       const unsigned char* route) try {
  return Query({port, machine, hops, route}, kUpMode4TimeSegment, io, 1, nullptr, 0, io, 1);
} catch (...) {
  return terminal::kWriteFailed;
}

namespace {

int SendId(const Target& to, const Command& c, const unsigned char* regNo,
           const unsigned char* id) {
  // Shared by the three ID list commands: a 4-byte id after the register block. A null id is
  // refused before any I/O.
  if (!id) return kOutOfRange;
  return SendRegNoBlock(to, c, regNo, id, 4);
}

}  // namespace

int IDDownList(int port, int machine, const unsigned char* regNo, const unsigned char* id, int hops,
               const unsigned char* route) try {
  return SendId({port, machine, hops, route}, kIDDownList, regNo, id);
} catch (...) {
  return terminal::kWriteFailed;
}

int IDJudgeList(int port, int machine, const unsigned char* regNo, const unsigned char* id,
                int hops, const unsigned char* route) try {
  return SendId({port, machine, hops, route}, kIDJudgeList, regNo, id);
} catch (...) {
  return terminal::kWriteFailed;
}

int IDDelList(int port, int machine, const unsigned char* regNo, const unsigned char* id, int hops,
              const unsigned char* route) try {
  return SendId({port, machine, hops, route}, kIDDelList, regNo, id);
} catch (...) {
  return terminal::kWriteFailed;
}

int IDBoardcastDownList(int port, int machine, const unsigned char* regNo, int hops,
                        const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kIDBoardcastDownList, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int IDBoardcastDelList(int port, int machine, const unsigned char* regNo, int hops,
                       const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kIDBoardcastDelList, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetCalUnit(int port, int machine, const unsigned char* regNo, const unsigned char* unit,
               int hops, const unsigned char* route) try {
  if (!unit) return kOutOfRange;
  return SendRegNoBlock({port, machine, hops, route}, kSetCalUnit, regNo, unit, 3);
} catch (...) {
  return terminal::kWriteFailed;
}

int SearchReaderInfo(int port, int machine, const unsigned char* regNo, int hops,
                     const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kSearchReaderInfo, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetReaderInfo(int port, int machine, const unsigned char* regNo, const unsigned char* info,
                  int hops, const unsigned char* route) try {
  if (!regNo || !info) return kOutOfRange;
  // info: a count byte n, then n readers of 5 bytes. A request the frame
  // cannot carry is refused before anything is copied.
  const int size = 1 + kReaderInfoSize * info[0];
  // The size comes from the caller's count byte, so each count adds 5 bytes. A count of 3 gives 16
  // bytes, checked with the register block against kMaxRequestData. A count of 255 gives 1276
  // bytes and returns kBadLength with nothing sent.
  if (kRegNoSize + size > terminal::kMaxRequestData) return kBadLength;
  return SendRegNoBlock({port, machine, hops, route}, kSetReaderInfo, regNo, info, size);
} catch (...) {
  return terminal::kWriteFailed;
}

int AntiFire(int port, int machine, const unsigned char* regNo, int hops,
             const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kAntiFire, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int AntiThief(int port, int machine, const unsigned char* regNo, int hops,
              const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kAntiThief, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int ResumeNormal(int port, int machine, const unsigned char* regNo, int hops,
                 const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kResumeNormal, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int GetCalUnit(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
               const unsigned char* route) try {
  // Here the register block is required before ReadInto is called, unlike UpHoliday and
  // UpMode4Ver, which pass none.
  if (!regNo) return kOutOfRange;
  return ReadInto({port, machine, hops, route}, kGetCalUnit, regNo, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownMode5OneWhiteList(int port, int machine, const unsigned char* regNo,
                          const unsigned char* entry, int hops, const unsigned char* route) try {
  if (!entry) return kOutOfRange;
  // The mode-5 entry is a fixed 26-byte block. Its command has the family's longest limits, 10000
  // for both t1 and t2.
  return SendRegNoBlock({port, machine, hops, route}, kDownMode5OneWhiteList, regNo, entry, 26);
} catch (...) {
  return terminal::kWriteFailed;
}

int DelMode5OneWhiteList(int port, int machine, const unsigned char* regNo,
                         const unsigned char* key, int hops, const unsigned char* route) try {
  if (!key) return kOutOfRange;
  // A 4-byte key follows the register block.
  return SendRegNoBlock({port, machine, hops, route}, kDelMode5OneWhiteList, regNo, key, 4);
} catch (...) {
  return terminal::kWriteFailed;
}

int QueryMode5OneWhiteList(int port, int machine, const unsigned char* regNo, unsigned char* io,
                           int hops, const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  // Sends the register block plus 4 bytes of `io`, then lets at most 4 reply bytes overwrite those
  // same 4 bytes.
  return Query({port, machine, hops, route}, kQueryMode5OneWhiteList, regNo, kRegNoSize, io, 4,
               io, 4);
} catch (...) {
  return terminal::kWriteFailed;
}

int DelAllMode5WhiteList(int port, int machine, const unsigned char* regNo, int hops,
                         const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kDelAllMode5WhiteList, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownMode5OneRoomNum(int port, int machine, const unsigned char* regNo,
                        const unsigned char* room, int hops, const unsigned char* route) try {
  if (!room) return kOutOfRange;
  // Loading a room sends 5 bytes, while deleting one (DelMode5OneRoomNum) sends only 3.
  return SendRegNoBlock({port, machine, hops, route}, kDownMode5OneRoomNum, regNo, room, 5);
} catch (...) {
  return terminal::kWriteFailed;
}

int DelMode5OneRoomNum(int port, int machine, const unsigned char* regNo, const unsigned char* room,
                       int hops, const unsigned char* route) try {
  if (!room) return kOutOfRange;
  return SendRegNoBlock({port, machine, hops, route}, kDelMode5OneRoomNum, regNo, room, 3);
} catch (...) {
  return terminal::kWriteFailed;
}

int DelAllMode5RoomNumAndEquipNum(int port, int machine, const unsigned char* regNo, int hops,
                                  const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kDelAllMode5RoomNumAndEquipNum, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int QueryMode5OneEquipStatus(int port, int machine, const unsigned char* regNo, unsigned char* io,
                             int hops, const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  // As in QueryMode5OneWhiteList, but with a 3-byte `io` used both ways.
  return Query({port, machine, hops, route}, kQueryMode5OneEquipStatus, regNo, kRegNoSize, io, 3,
               io, 3);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpMode5LoanKeyAmount(int port, int machine, const unsigned char* regNo, int* amount, int hops,
                         const unsigned char* route) try {
  if (!regNo || !amount) return kOutOfRange;
  CommandExchange e;
  e.Put(regNo, kRegNoSize);
  const int r = e.ReplyAtLeast(e.Run({port, machine, hops, route}, kUpMode5LoanKeyAmount), 2);
  // The first two reply bytes form a big-endian count: 0x01 0x2C gives 300. *amount is left
  // unchanged unless the status is 0.
  if (r == 0) *amount = e.data()[0] * 256 + e.data()[1];
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpRecordOne_Pass(int port, int machine, const unsigned char* regNo,
                        const unsigned char* serial, int hops, const unsigned char* route) try {
  if (!serial) return kOutOfRange;
  // The 4-byte serial follows the register block and uses the fast 500/1000 limits of this
  // command.
  return SendRegNoBlock({port, machine, hops, route}, kEndUpRecordOne_Pass, regNo, serial, 4);
} catch (...) {
  return terminal::kWriteFailed;
}
