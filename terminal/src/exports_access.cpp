// Commands of access and list controllers: white lists and their version,
// time segments and holidays, the mode-4 and mode-5 controller tables, identity
// lists, reader information, alarm states and the calculation unit. Each is
// one exchange; counts are checked before any I/O.
#include <cstring>

#include "command_exchange.h"
#include "link.h"
#include "link_state.h"
#include "pollex411sfj.h"

namespace {

using terminal::kBadLength;
using terminal::kBadReplyLength;
using terminal::kOutOfRange;

constexpr int kRegNoSize = 4;
constexpr int kCardSize = 3;
constexpr int kVersionSize = 6;
constexpr int kMode4VersionSize = 10;
constexpr int kMaxWhiteCards = 60;
constexpr int kMaxTimeSegments = 8;
constexpr int kTimeSegmentSize = 8;
constexpr int kMaxHolidays = 36;
constexpr int kHolidaySize = 2;
constexpr int kReaderInfoSize = 5;
constexpr int kBroadcastMachine = 0;

// Time limits (start of reply / rest of reply) of the command families.
struct Limits {
  int t1, t2;
};
constexpr Limits kShort{200, 1000};
constexpr Limits kList{200, 1500};
constexpr Limits kMode5Load{10000, 10000};
constexpr Limits kMode5{2000, 3000};
constexpr Limits kPass{500, 1000};

// A command exchange run with one family's time limits.
class Request : public terminal::CommandExchange {
 public:
  Request& Put(const unsigned char* bytes, int count) {
    CommandExchange::Put(bytes, count);
    return *this;
  }
  Request& PutByte(int value) {
    CommandExchange::PutByte(value);
    return *this;
  }
  int Run(int port, int machine, int command, Limits limits, int hops, const unsigned char* route) {
    return CommandExchange::Run(port, machine, command, limits.t1, limits.t2, hops, route);
  }
};

// regNo followed by `size` bytes of `block`; the answer is the status.
int SendBlock(int port, int machine, const unsigned char* regNo, const unsigned char* block,
              int size, int command, Limits limits, int hops, const unsigned char* route) {
  if (!regNo || (size > 0 && !block)) return kOutOfRange;
  return Request()
      .Put(regNo, kRegNoSize)
      .Put(block, size)
      .Run(port, machine, command, limits, hops, route);
}

int SendRegNo(int port, int machine, const unsigned char* regNo, int command, Limits limits,
              int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, nullptr, 0, command, limits, hops, route);
}

// Sends `size` bytes of `prefix` (regNo or part of `io`) and copies the reply
// data to `dst` on status 0.
int Query(int port, int machine, const unsigned char* prefix, int prefix_size,
          const unsigned char* tail, int tail_size, unsigned char* dst, int command, Limits limits,
          int hops, const unsigned char* route) {
  if (!dst || (prefix_size > 0 && !prefix) || (tail_size > 0 && !tail)) return kOutOfRange;
  Request r;
  r.Put(prefix, prefix_size).Put(tail, tail_size);
  return r.CopyOnSuccess(r.Run(port, machine, command, limits, hops, route), dst);
}

// Loading or deleting white-listed cards: *count 0..60 cards of 3 bytes; on
// status 0 *count becomes the device's first reply byte.
int SendWhiteCards(int port, int machine, const unsigned char* regNo, int* count,
                   const unsigned char* cards, int command, int hops, const unsigned char* route) {
  if (!regNo || !count) return kOutOfRange;
  const int n = *count;
  if (n < 0 || n > kMaxWhiteCards || (n > 0 && !cards)) return kOutOfRange;
  Request r;
  r.Put(regNo, kRegNoSize).PutByte(n).Put(cards, kCardSize * n);
  const int result = r.Run(port, machine, command, kList, hops, route);
  if (result != 0) return result;
  // A reply without its count byte leaves the caller's count alone.
  if (r.length() < 1) return kBadReplyLength;
  *count = r.data()[0];
  return result;
}

}  // namespace

int DownWhiteCard(int port, int machine, const unsigned char* regNo, int* count,
                  const unsigned char* cards, int hops, const unsigned char* route) {
  return SendWhiteCards(port, machine, regNo, count, cards, 0xAB, hops, route);
}

int DownDelWhite(int port, int machine, const unsigned char* regNo, int* count,
                 const unsigned char* cards, int hops, const unsigned char* route) {
  return SendWhiteCards(port, machine, regNo, count, cards, 0xAC, hops, route);
}

int DownDelWAll(int port, int machine, const unsigned char* regNo, int hops,
                const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0xAD, kShort, hops, route);
}

int DownWhiteVersion(int port, int machine, const unsigned char* regNo,
                     const unsigned char* version, int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, version, kVersionSize, 0xAE, kShort, hops, route);
}

int UpWhiteVersion(int port, int machine, unsigned char* version, int hops,
                   const unsigned char* route) {
  if (!version) return kOutOfRange;
  Request r;
  const int result = r.Run(port, machine, 0xAF, kShort, hops, route);
  if (result == 0 && r.length() != kVersionSize) return kBadReplyLength;
  return r.CopyOnSuccess(result, version);
}

int IsWhite(int port, int machine, const unsigned char* card, int hops,
            const unsigned char* route) {
  if (!card) return kOutOfRange;
  return Request().Put(card, kCardSize).Run(port, machine, 0xB0, kShort, hops, route);
}

int BroadcastWhite(int port, const unsigned char* card, const unsigned char* version, int hops,
                   const unsigned char* route) {
  if (!card || !version) return kOutOfRange;
  const int result = Request()
                         .Put(card, kCardSize)
                         .Put(version, kVersionSize)
                         .Run(port, kBroadcastMachine, 0xB1, kShort, hops, route);
  return result < 0 ? result : 0;
}

int DownJSBSJD(int port, int machine, const unsigned char* regNo, int value, int count,
               const unsigned char* segments, int hops, const unsigned char* route) {
  if (!regNo || count < 0 || count > kMaxTimeSegments || (count > 0 && !segments))
    return kOutOfRange;
  return Request()
      .Put(regNo, kRegNoSize)
      .PutByte(value)
      .PutByte(count)
      .Put(segments, kTimeSegmentSize * count)
      .Run(port, machine, 0xB3, kList, hops, route);
}

int UpJSBSJD(int port, int machine, int value, unsigned char* dst, int hops,
             const unsigned char* route) {
  const unsigned char byte = static_cast<unsigned char>(value);
  return Query(port, machine, &byte, 1, nullptr, 0, dst, 0xB5, kList, hops, route);
}

int DownHoliday(int port, int machine, const unsigned char* regNo, int count,
                const unsigned char* days, int hops, const unsigned char* route) {
  if (!regNo || count < 0 || count > kMaxHolidays || (count > 0 && !days)) return kOutOfRange;
  return Request()
      .Put(regNo, kRegNoSize)
      .PutByte(count)
      .Put(days, kHolidaySize * count)
      .Run(port, machine, 0xB2, kList, hops, route);
}

int UpHoliday(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) {
  return Query(port, machine, nullptr, 0, nullptr, 0, dst, 0xB4, kList, hops, route);
}

int DownMode4Ver(int port, int machine, const unsigned char* regNo, const unsigned char* version,
                 int hops, const unsigned char* route) {
  if (!regNo || !version) return kOutOfRange;
  Request r;
  r.Put(regNo, kRegNoSize).Put(version, kMode4VersionSize);
  // The terminal checks the block by its CRC, high byte first.
  terminal::CrcOver(r.data(), static_cast<size_t>(r.length()));
  r.Put(terminal::Link().last_crc, 2);
  return r.Run(port, machine, 0xC7, kList, hops, route);
}

int UpMode4Ver(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) {
  return Query(port, machine, nullptr, 0, nullptr, 0, dst, 0xC8, kList, hops, route);
}

int DownMode4OneWhiteList(int port, int machine, const unsigned char* regNo,
                          const unsigned char* entry, int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, entry, 18, 0xC9, kList, hops, route);
}

int UpMode4OneWhiteList(int port, int machine, unsigned char* io, int hops,
                        const unsigned char* route) {
  return Query(port, machine, io, 2, nullptr, 0, io, 0xCA, kList, hops, route);
}

int DownMode4Holiday(int port, int machine, const unsigned char* regNo, const unsigned char* days,
                     int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, days, 4, 0xCB, kList, hops, route);
}

int UpMode4Holiday(int port, int machine, unsigned char* io, int hops, const unsigned char* route) {
  return Query(port, machine, io, 1, nullptr, 0, io, 0xCC, kList, hops, route);
}

int DownMode4TimeSegment(int port, int machine, const unsigned char* regNo,
                         const unsigned char* segments, int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, segments, 32, 0xCD, kList, hops, route);
}

int UpMode4TimeSegment(int port, int machine, unsigned char* io, int hops,
                       const unsigned char* route) {
  return Query(port, machine, io, 1, nullptr, 0, io, 0xCE, kList, hops, route);
}

int IDDownList(int port, int machine, const unsigned char* regNo, const unsigned char* id, int hops,
               const unsigned char* route) {
  return SendBlock(port, machine, regNo, id, 4, 0x90, kShort, hops, route);
}

int IDJudgeList(int port, int machine, const unsigned char* regNo, const unsigned char* id,
                int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, id, 4, 0x91, kList, hops, route);
}

int IDDelList(int port, int machine, const unsigned char* regNo, const unsigned char* id, int hops,
              const unsigned char* route) {
  return SendBlock(port, machine, regNo, id, 4, 0x92, kList, hops, route);
}

int IDBoardcastDownList(int port, int machine, const unsigned char* regNo, int hops,
                        const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x93, kList, hops, route);
}

int IDBoardcastDelList(int port, int machine, const unsigned char* regNo, int hops,
                       const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x94, kList, hops, route);
}

int SetCalUnit(int port, int machine, const unsigned char* regNo, const unsigned char* unit,
               int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, unit, 3, 0x95, kList, hops, route);
}

int SearchReaderInfo(int port, int machine, const unsigned char* regNo, int hops,
                     const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x96, kList, hops, route);
}

int SetReaderInfo(int port, int machine, const unsigned char* regNo, const unsigned char* info,
                  int hops, const unsigned char* route) {
  if (!regNo || !info) return kOutOfRange;
  // info: a count byte n, then n readers of 5 bytes. A request the frame
  // cannot carry is refused before anything is copied.
  const int size = 1 + kReaderInfoSize * info[0];
  if (kRegNoSize + size > terminal::kMaxRequestData) return kBadLength;
  return SendBlock(port, machine, regNo, info, size, 0x98, kList, hops, route);
}

int AntiFire(int port, int machine, const unsigned char* regNo, int hops,
             const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x9B, kList, hops, route);
}

int AntiThief(int port, int machine, const unsigned char* regNo, int hops,
              const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x9C, kList, hops, route);
}

int ResumeNormal(int port, int machine, const unsigned char* regNo, int hops,
                 const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x9D, kList, hops, route);
}

int GetCalUnit(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
               const unsigned char* route) {
  return Query(port, machine, regNo, kRegNoSize, nullptr, 0, dst, 0x9E, kList, hops, route);
}

int DownMode5OneWhiteList(int port, int machine, const unsigned char* regNo,
                          const unsigned char* entry, int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, entry, 26, 0x80, kMode5Load, hops, route);
}

int DelMode5OneWhiteList(int port, int machine, const unsigned char* regNo,
                         const unsigned char* key, int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, key, 4, 0x81, kMode5, hops, route);
}

int QueryMode5OneWhiteList(int port, int machine, const unsigned char* regNo, unsigned char* io,
                           int hops, const unsigned char* route) {
  return Query(port, machine, regNo, kRegNoSize, io, 4, io, 0x82, kMode5, hops, route);
}

int DelAllMode5WhiteList(int port, int machine, const unsigned char* regNo, int hops,
                         const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x84, kMode5, hops, route);
}

int DownMode5OneRoomNum(int port, int machine, const unsigned char* regNo,
                        const unsigned char* room, int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, room, 5, 0x85, kMode5, hops, route);
}

int DelMode5OneRoomNum(int port, int machine, const unsigned char* regNo, const unsigned char* room,
                       int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, room, 3, 0x86, kMode5, hops, route);
}

int DelAllMode5RoomNumAndEquipNum(int port, int machine, const unsigned char* regNo, int hops,
                                  const unsigned char* route) {
  return SendRegNo(port, machine, regNo, 0x87, kMode5, hops, route);
}

int QueryMode5OneEquipStatus(int port, int machine, const unsigned char* regNo, unsigned char* io,
                             int hops, const unsigned char* route) {
  return Query(port, machine, regNo, kRegNoSize, io, 3, io, 0x88, kMode5, hops, route);
}

int UpMode5LoanKeyAmount(int port, int machine, const unsigned char* regNo, int* amount, int hops,
                         const unsigned char* route) {
  if (!regNo || !amount) return kOutOfRange;
  Request r;
  const int result = r.Put(regNo, kRegNoSize).Run(port, machine, 0x89, kMode5, hops, route);
  if (result != 0) return result;
  if (r.length() < 2) return kBadReplyLength;
  *amount = r.data()[0] * 256 + r.data()[1];
  return result;
}

int EndUpRecordOne_Pass(int port, int machine, const unsigned char* regNo,
                        const unsigned char* serial, int hops, const unsigned char* route) {
  return SendBlock(port, machine, regNo, serial, 4, 0x04, kPass, hops, route);
}
