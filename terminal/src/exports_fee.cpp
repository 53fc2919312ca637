// Fee terminal commands: meal segments, quick keys and consumption numbers,
// records by serial, the black list with its version, limits, flash, counting
// records, authorization, subsidies, totals, tickets and the recharging
// machines behind a controller. Each table command is one exchange;
// arguments are checked before any I/O, and outputs are written only on
// status 0 with a reply long enough for what is read from it.
#include <cstring>

#include "command_exchange.h"
#include "fee.h"
#include "link.h"
#include "link_state.h"
#include "pollex411sfj.h"

namespace {

using FeeExchange = terminal::CommandExchange;
using terminal::kBadLength;
using terminal::kBadReplyLength;
using terminal::kOutOfRange;

constexpr int kRegNoSize = 4;
constexpr int kCardSize = 3;
constexpr int kVersionSize = 6;
constexpr int kSerialSize = 2;
constexpr int kNumberSize = 3;  // quick-key and consumption numbers
constexpr int kSegmentSize = 10;
constexpr int kMaxSegments = 16;
constexpr int kMaxQuickKeys = 10;
constexpr int kMaxConsumptionNumbers = 70;
constexpr int kFlashBlockSize = 128;
constexpr int kMaxFlashBlock = 4095;
constexpr int kMaxSector = 15;
constexpr int kMaxTicket = 9;
constexpr int kTotalSize = 28;
constexpr int kSubsidyEntrySize = 6;
constexpr int kHisRecordSize = 26;  // record bytes sent by DownHisRecord
constexpr int kStationStateSize = 15;
constexpr int kStationBlockSize = 44;
constexpr int kBroadcastMachine = 0;
constexpr int kControllerMachine = 255;
constexpr int kStationQueryGapMs = 10;
constexpr int kStationCopyWaitMs = 15000;


struct Target {
  int port, machine, hops;
  const unsigned char* route;
  int Run(FeeExchange& e, int command, int t1, int t2) const {
    return e.Run(port, machine, command, t1, t2, hops, route);
  }
};

// A command whose request is the registration number followed by `count`
// caller bytes, answered by its status.
int SendBlock(const Target& t, const unsigned char* regNo, const unsigned char* block, int count,
              int command, int t1, int t2) {
  if (!regNo || (count > 0 && !block)) return kOutOfRange;
  FeeExchange e;
  return t.Run(e.Put(regNo, kRegNoSize).Put(block, count), command, t1, t2);
}

// A command whose request is `count` caller bytes alone.
int SendBytes(const Target& t, const unsigned char* bytes, int count, int command, int t1, int t2) {
  if (!bytes) return kOutOfRange;
  FeeExchange e;
  return t.Run(e.Put(bytes, count), command, t1, t2);
}

// A command whose whole reply goes to `dst` on status 0; `regNo` and `extra`
// bytes (when given) make its request.
int ReadInto(const Target& t, const unsigned char* regNo, const unsigned char* extra,
             int extra_count, unsigned char* dst, int command, int t1, int t2) {
  if (!dst) return kOutOfRange;
  FeeExchange e;
  if (regNo) e.Put(regNo, kRegNoSize);
  if (extra) e.Put(extra, extra_count);
  const int r = t.Run(e, command, t1, t2);
  if (r == 0) e.CopyTo(dst);
  return r;
}

// A command whose reply must be exactly `size` bytes, copied to `dst`.
int ReadExact(const Target& t, FeeExchange& e, void* dst, int size, int command, int t1, int t2) {
  const int r = t.Run(e, command, t1, t2);
  if (r != 0) return r;
  if (e.length() != size) return kBadReplyLength;
  std::memcpy(dst, e.data(), static_cast<size_t>(size));
  return 0;
}

// A command whose first reply byte is read: -8 when the reply is empty.
int ReadFirstByte(const Target& t, FeeExchange& e, int* out, int command, int t1, int t2) {
  const int r = t.Run(e, command, t1, t2);
  if (r != 0) return r;
  if (e.length() < 1) return kBadReplyLength;
  *out = e.data()[0];
  return 0;
}

// A counted list: the registration number, optional value byte, the count
// byte and `size` bytes an entry.
int SendList(const Target& t, const unsigned char* regNo, const int* value, int count,
             const unsigned char* entries, int size, int max, int command, int t1, int t2,
             int* answer) {
  if (!regNo || count < 0 || count > max || (count > 0 && !entries)) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  if (value) e.PutByte(*value);
  e.PutByte(count).Put(entries, size * count);
  if (!answer) return t.Run(e, command, t1, t2);
  return ReadFirstByte(t, e, answer, command, t1, t2);
}

// A counted upload: reply byte 0 is the count and exactly `size` bytes an
// entry follow it.
int ReadCounted(const Target& t, FeeExchange& e, int* count, unsigned char* buf, int size,
                int command) {
  const int r = t.Run(e, command, 200, terminal::kBodyTimeoutLong);
  if (r != 0) return r;
  if (e.length() < 1 || e.length() != size * e.data()[0] + 1) return kBadReplyLength;
  *count = e.data()[0];
  std::memcpy(buf, e.data() + 1, static_cast<size_t>(e.length() - 1));
  return 0;
}

// The black-list version broadcasts: a terminal's status counts as success
// only when the command went to every machine, which answers nothing; one
// addressed machine's refusal is handed back.
int BlackVersionResult(int machine, int r) {
  return machine == kBroadcastMachine && r >= 0 ? 0 : r;
}

}  // namespace

using terminal::kBodyTimeoutLong;
using terminal::kBodyTimeoutShort;

// ---- Lists and records ----

int SCJSwitch(int port, int machine, const unsigned char* regNo, int s1, int s2, int s3, int s4) {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutSwitch(s1).PutSwitch(s2).PutSwitch(s3).PutSwitch(s4);
  return Target{port, machine, 0, nullptr}.Run(e, 0x40, 200, 4000);
}

int DownSJD(int port, int machine, const unsigned char* regNo, int count, int value,
            const unsigned char* segments, int hops, const unsigned char* route) {
  if (!regNo || count < 0 || count > kMaxSegments || (count > 0 && !segments)) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(count).PutByte(value).Put(segments, kSegmentSize * count);
  return Target{port, machine, hops, route}.Run(e, 0xAB, 200, kBodyTimeoutLong);
}

int UpSJD(int port, int machine, int* count, unsigned char* buf, int hops,
          const unsigned char* route) {
  if (!count || !buf) return kOutOfRange;
  FeeExchange e;
  return ReadCounted(Target{port, machine, hops, route}, e, count, buf, kSegmentSize, 0xAC);
}

int DownQuickBH(int port, int machine, const unsigned char* regNo, int count,
                const unsigned char* numbers, int hops, const unsigned char* route) {
  return SendList(Target{port, machine, hops, route}, regNo, nullptr, count, numbers, kNumberSize,
                  kMaxQuickKeys, 0xAD, 200, kBodyTimeoutLong, nullptr);
}

int UpQuickBH(int port, int machine, int* io, unsigned char* buf, int hops,
              const unsigned char* route) {
  if (!io || !buf) return kOutOfRange;
  FeeExchange e;
  e.PutByte(*io);
  return ReadCounted(Target{port, machine, hops, route}, e, io, buf, kNumberSize, 0xAE);
}

int DownXFBH(int port, int machine, const unsigned char* regNo, int value, int count,
             const unsigned char* numbers, int hops, const unsigned char* route) {
  return SendList(Target{port, machine, hops, route}, regNo, &value, count, numbers, kNumberSize,
                  kMaxConsumptionNumbers, 0xB3, 200, kBodyTimeoutShort, nullptr);
}

int DownDelXFBH(int port, int machine, const unsigned char* regNo, int* count,
                const unsigned char* numbers, int hops, const unsigned char* route) {
  if (!count) return kOutOfRange;
  return SendList(Target{port, machine, hops, route}, regNo, nullptr, *count, numbers, kNumberSize,
                  kMaxConsumptionNumbers, 0xB4, 200, kBodyTimeoutShort, count);
}

int DownXFBHVersion(int port, int machine, const unsigned char* regNo, const unsigned char* version,
                    int hops, const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, version, kVersionSize, 0xB5, 200,
                   kBodyTimeoutShort);
}

int UpXFBHVersion(int port, int machine, unsigned char* version, int hops,
                  const unsigned char* route) {
  if (!version) return kOutOfRange;
  FeeExchange e;
  return ReadExact(Target{port, machine, hops, route}, e, version, kVersionSize, 0xB6, 200,
                   kBodyTimeoutShort);
}

int UpStatus(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) {
  return ReadInto(Target{port, machine, hops, route}, nullptr, nullptr, 0, dst, 0xBD, 200,
                  kBodyTimeoutShort);
}

int DownBlackAndVersion(int port, int machine, const unsigned char* card,
                        const unsigned char* version, int hops, const unsigned char* route) {
  if (!card || !version) return kOutOfRange;
  FeeExchange e;
  e.Put(card, kCardSize).Put(version, kVersionSize);
  return BlackVersionResult(machine, Target{port, machine, hops, route}.Run(e, 0xBE, 3000, 5000));
}

int DownOrDelBlackAndVersion(int port, int machine, const unsigned char* card,
                             const unsigned char* version, int add, int hops,
                             const unsigned char* route) {
  if (!card || !version) return kOutOfRange;
  FeeExchange e;
  e.Put(card, kCardSize).Put(version, kVersionSize).PutSwitch(add & 0xFF);
  const int r = Target{port, machine, hops, route}.Run(e, 0xBE, 200, kBodyTimeoutShort);
  return BlackVersionResult(machine, r);
}

int DownLimitPWD(int port, int machine, const unsigned char* block, int hops,
                 const unsigned char* route) {
  return SendBytes(Target{port, machine, hops, route}, block, 7, 0xCA, 200, kBodyTimeoutShort);
}

int UpLimitPWD(int port, int machine, unsigned char* out, int hops, const unsigned char* route) {
  if (!out) return kOutOfRange;
  FeeExchange e;
  const int r = Target{port, machine, hops, route}.Run(e, 0xCB, 200, kBodyTimeoutShort);
  if (r != 0) return r;
  if (e.length() < 3) return kBadReplyLength;
  std::memcpy(out, e.data(), 3);
  return 0;
}

int DownHisBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                    const unsigned char* record, int hops, const unsigned char* route) {
  if (!regNo || !serial || !record) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(serial, kSerialSize).Put(record, 28);
  return Target{port, machine, hops, route}.Run(e, 0xCE, 200, kBodyTimeoutLong);
}

// The record's serial (its bytes 6-7), its first 26 bytes, and the frame
// CRC of those 26 bytes, high byte first.
int DownHisRecord(int port, int machine, const unsigned char* regNo, const unsigned char* record,
                  int hops, const unsigned char* route) {
  if (!regNo || !record) return kOutOfRange;
  terminal::CalcCrc16(kHisRecordSize, record);
  const uint8_t* crc = terminal::Link().last_crc;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(record + 6, kSerialSize).Put(record, kHisRecordSize);
  e.PutByte(crc[0]).PutByte(crc[1]);
  return Target{port, machine, hops, route}.Run(e, 0xCE, 200, kBodyTimeoutLong);
}

int DownCompanyPWD(int port, int machine, const unsigned char* regNo, int password, int hops,
                   const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(password).PutByte(password >> 8);
  return Target{port, machine, hops, route}.Run(e, 0xD5, 200, kBodyTimeoutShort);
}

int UpFlash(int port, int machine, const unsigned char* regNo, int block, unsigned char* dst,
            int hops, const unsigned char* route) {
  if (!regNo || !dst || block < 0 || block > kMaxFlashBlock) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(block >> 8).PutByte(block);
  return ReadExact(Target{port, machine, hops, route}, e, dst, kFlashBlockSize, 0xD9, 200,
                   kBodyTimeoutShort);
}

int DownSectorNo(int port, int machine, const unsigned char* regNo, int sector, int hops,
                 const unsigned char* route) {
  if (!regNo || sector < 0 || sector > kMaxSector) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(sector);
  return Target{port, machine, hops, route}.Run(e, 0xDA, 200, kBodyTimeoutShort);
}

int CaculateBlack(int port, int machine, const unsigned char* regNo, int hops,
                  const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, nullptr, 0, 0xDB, 200,
                   kBodyTimeoutShort);
}

int UpBlackNo(int port, int machine, const unsigned char* regNo, int* count, int hops,
              const unsigned char* route) {
  if (!regNo || !count) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  const int r = Target{port, machine, hops, route}.Run(e, 0xDC, 200, kBodyTimeoutShort);
  if (r != 0) return r;
  if (e.length() < 4) return kBadReplyLength;
  const uint8_t* d = e.data();
  *count = static_cast<int>((uint32_t{d[0]} << 24) | (uint32_t{d[1]} << 16) |
                            (uint32_t{d[2]} << 8) | d[3]);
  return 0;
}

int UpSectorNo(int port, int machine, const unsigned char* regNo, int* sector, int hops,
               const unsigned char* route) {
  if (!regNo || !sector) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  return ReadFirstByte(Target{port, machine, hops, route}, e, sector, 0xDD, 200, kBodyTimeoutShort);
}

int UpBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
               unsigned char* dst, int hops, const unsigned char* route) {
  if (!regNo || !serial) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, serial, kSerialSize, dst, 0xDE, 1000,
                  kBodyTimeoutLong);
}

int DownBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                 const unsigned char* record, int hops, const unsigned char* route) {
  if (!regNo || !serial || !record) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(serial, kSerialSize).Put(record, 32);
  return Target{port, machine, hops, route}.Run(e, 0xDF, 200, kBodyTimeoutLong);
}

int StartUse(int port, int machine, const unsigned char* regNo, int on, int hops,
             const unsigned char* route) {
  if (!regNo || (on != 0 && on != 1)) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(on);
  return Target{port, machine, hops, route}.Run(e, 0x9F, 200, kBodyTimeoutLong);
}

int UpBlackExpire(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                  const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, nullptr, 0, dst, 0x8D, 3000, 5000);
}

int DownBlackExpire(int port, int machine, const unsigned char* regNo, const unsigned char* date,
                    int hops, const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, date, 6, 0x8E, 3000, 5000);
}

int UpCountOne(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
               const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, nullptr, 0, dst, 0x8C, 200,
                  kBodyTimeoutLong);
}

int EndUpCountOne(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                  int hops, const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, serial, kSerialSize, 0x8B, 200,
                   kBodyTimeoutLong);
}

int UpCountBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                    unsigned char* dst, int hops, const unsigned char* route) {
  if (!regNo || !serial) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, serial, kSerialSize, dst, 0x8A, 500,
                  kBodyTimeoutLong);
}

int Count(int port, int machine, const unsigned char* regNo, int hops, const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, nullptr, 0, 0x89, 200,
                   kBodyTimeoutLong);
}

int DownCountBySerial(int port, int machine, const unsigned char* head, const unsigned char* record,
                      int hops, const unsigned char* route) {
  if (!head || !record) return kOutOfRange;
  FeeExchange e;
  e.Put(head, kRegNoSize + kSerialSize).Put(record, 38);
  return Target{port, machine, hops, route}.Run(e, 0x88, 200, kBodyTimeoutLong);
}

int DownCountAgain(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                   int hops, const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, serial, kSerialSize, 0x87, 200,
                   kBodyTimeoutLong);
}

int UpCountAgain(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                 unsigned char* dst, int hops, const unsigned char* route) {
  if (!regNo || !serial) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, serial, kSerialSize, dst, 0x86, 200,
                  kBodyTimeoutLong);
}

int DownCountTime(int port, int machine, const unsigned char* regNo, const unsigned char* times,
                  int hops, const unsigned char* route) {
  if (!regNo || !times) return kOutOfRange;
  const int n = times[0];
  // Checked before copying: the request must fit the frame's data.
  if (kRegNoSize + 1 + 2 * n > terminal::kMaxRequestData) return kBadLength;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(times, 1 + 2 * n);
  return Target{port, machine, hops, route}.Run(e, 0x85, 200, kBodyTimeoutLong);
}

int UpCountTime(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) {
  if (!regNo || !dst) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  const int r = Target{port, machine, hops, route}.Run(e, 0x84, 200, kBodyTimeoutLong);
  if (r != 0) return r;
  if (e.length() < 1 || e.length() != 2 * e.data()[0] + 1) return kBadReplyLength;
  e.CopyTo(dst);
  return 0;
}

// ---- Authorization, subsidies and totals ----

namespace {

int SendAuthinfo(int command, int port, int machine, const unsigned char* regNo,
                 const unsigned char* auth, int key, int hops, const unsigned char* route) {
  if (!regNo || !auth) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(auth, terminal::kAuthBlockSize).PutByte(key);
  return Target{port, machine, hops, route}.Run(e, command, 200, kBodyTimeoutLong);
}

}  // namespace

int DownAuthinfo(int port, int machine, const unsigned char* regNo, const unsigned char* auth,
                 int key, int hops, const unsigned char* route) {
  return SendAuthinfo(0x83, port, machine, regNo, auth, key, hops, route);
}

#ifndef POLLEX411SFJ_OLDER_BUILD
int PLX_ORLENBY_DownAuthinfo(int port, int machine, const unsigned char* regNo,
                             const unsigned char* auth, int key, int hops,
                             const unsigned char* route) {
  return SendAuthinfo(0x8F, port, machine, regNo, auth, key, hops, route);
}
#endif

int DownAuthinfo1(int port, int machine, const unsigned char* regNo, const unsigned char* auth,
                  int a, int b, int hops, const unsigned char* route) {
  if (!regNo || !auth) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(auth, 8).PutByte(b).PutByte(a);
  return Target{port, machine, hops, route}.Run(e, 0x7B, 200, kBodyTimeoutLong);
}

int SetSignTime(int port, int machine, const unsigned char* regNo, int on,
                const unsigned char* time, int hops, const unsigned char* route) {
  if (!regNo || !time) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutSwitch(on & 0xFF).Put(time, 2);
  return Target{port, machine, hops, route}.Run(e, 0x82, 200, kBodyTimeoutLong);
}

int ClearBZ(int port, int machine, const unsigned char* regNo, int hops,
            const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, nullptr, 0, 0x7E, 200,
                   kBodyTimeoutLong);
}

int UpBZBVersion(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) {
  return ReadInto(Target{port, machine, hops, route}, nullptr, nullptr, 0, dst, 0x7D, 200,
                  kBodyTimeoutShort);
}

int DownBZBVersion(int port, int machine, const unsigned char* regNo, const unsigned char* version,
                   int number, int hops, const unsigned char* route) {
  if (!regNo || !version) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(version, kVersionSize).PutByte(number >> 8).PutByte(number);
  return Target{port, machine, hops, route}.Run(e, 0x7F, 200, kBodyTimeoutShort);
}

int DownBZB(int port, int machine, const unsigned char* regNo, const unsigned char* entry, int hops,
            const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, entry, 9, 0x80, 200,
                   kBodyTimeoutLong);
}

// io holds 2 bytes: the reply fills at most those.
int UpBZB(int port, int machine, const unsigned char* regNo, unsigned char* io, int hops,
          const unsigned char* route) {
  if (!regNo || !io) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(io, 2);
  const int r = Target{port, machine, hops, route}.Run(e, 0x81, 200, kBodyTimeoutLong);
  if (r == 0 && e.length() > 0) std::memcpy(io, e.data(), e.length() < 2 ? 1u : 2u);
  return r;
}

int DownDelBZB(int port, int machine, const unsigned char* regNo, unsigned* count,
               const unsigned char* entries, int hops, const unsigned char* route) {
  if (!regNo || !count) return kOutOfRange;
  const unsigned n = *count;
  // Checked before copying: the request must fit the frame's data.
  constexpr unsigned kMaxEntries = (terminal::kMaxRequestData - kRegNoSize - 1) / kSubsidyEntrySize;
  if (n > kMaxEntries) return kBadLength;
  if (n > 0 && !entries) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(static_cast<int>(n));
  e.Put(entries, kSubsidyEntrySize * static_cast<int>(n));
  int answer = 0;
  const int r =
      ReadFirstByte(Target{port, machine, hops, route}, e, &answer, 0xB0, 200, kBodyTimeoutLong);
  if (r == 0) *count = static_cast<unsigned>(answer);
  return r;
}

int RestartCount(int port, int machine, const unsigned char* regNo, int hops,
                 const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  int first = 0;
  const int r =
      ReadFirstByte(Target{port, machine, hops, route}, e, &first, 0x7C, 200, kBodyTimeoutShort);
  return r == 0 ? first : r;
}

int BuZhuSwitch(int port, int machine, const unsigned char* regNo, int on, int hops,
                const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutSwitch(on);
  return Target{port, machine, hops, route}.Run(e, 0x78, 200, kBodyTimeoutLong);
}

int IsBuZhuSwitch(int port, int machine, int* on, int hops, const unsigned char* route) {
  if (!on) return kOutOfRange;
  FeeExchange e;
  int first = 0;
  const int r =
      ReadFirstByte(Target{port, machine, hops, route}, e, &first, 0x77, 200, kBodyTimeoutLong);
  if (r == 0) *on = first == 0 ? 1 : 0;
  return r;
}

int UpTotal(int port, int machine, const unsigned char* regNo, int which, unsigned char* dst,
            int hops, const unsigned char* route) {
  if (!regNo || !dst) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(which);
  return ReadExact(Target{port, machine, hops, route}, e, dst, kTotalSize, 0xD0, 200,
                   kBodyTimeoutShort);
}

int EndUpTotal(int port, int machine, const unsigned char* regNo, const unsigned char* stamp,
               int hops, const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, stamp, 6, 0xD1, 200,
                   kBodyTimeoutShort);
}

int SetTotal(int port, int machine, const unsigned char* regNo, int which, int hops,
             const unsigned char* route) {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(which);
  return Target{port, machine, hops, route}.Run(e, 0xD2, 200, kBodyTimeoutShort);
}

int SetCountTime(int port, int machine, const unsigned char* block, int hops,
                 const unsigned char* route) {
  return SendBytes(Target{port, machine, hops, route}, block, 6, 0xC6, 200, kBodyTimeoutLong);
}

int GetCountTime(int port, int machine, short* out, int hops, const unsigned char* route) {
  if (!out) return kOutOfRange;
  FeeExchange e;
  return ReadExact(Target{port, machine, hops, route}, e, out, 2, 0xC7, 200, kBodyTimeoutLong);
}

int ConfirmLost(int port, int machine, const unsigned char* regNo, const unsigned char* card,
                int hops, const unsigned char* route) {
  return SendBlock(Target{port, machine, hops, route}, regNo, card, kCardSize, 0xC8, 200,
                   kBodyTimeoutShort);
}

int SetTicket(int port, int machine, const unsigned char* regNo, int n, int hops,
              const unsigned char* route) {
  if (!regNo || n < 0 || n > kMaxTicket) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(n);
  return Target{port, machine, hops, route}.Run(e, 0xD3, 200, kBodyTimeoutShort);
}

int GetTicket(int port, int machine, int* n, int hops, const unsigned char* route) {
  if (!n) return kOutOfRange;
  FeeExchange e;
  return ReadFirstByte(Target{port, machine, hops, route}, e, n, 0xD4, 200, kBodyTimeoutShort);
}

int DQSBKZQ_Time(int port, int machine, int value, int hops, const unsigned char* route) {
  FeeExchange e;
  e.PutByte(value >> 8).PutByte(value);
  return Target{port, machine, hops, route}.Run(e, 0x01, 200, kBodyTimeoutShort);
}

int PollexEncrypt(int key, const unsigned char* id, unsigned char* data) {
  if (!id || !data) return kOutOfRange;
  terminal::ScrambleAuthBlock(key, id, data);
  return 0;
}

// ---- Recharging machines behind a controller ----

int ReadCZJState(int port, int* count, unsigned char* records) {
  if (!count || !records) return kOutOfRange;
  const Target controller{port, kControllerMachine, 0, nullptr};
  FeeExchange e;
  int machines = 0;
  const int r = ReadFirstByte(controller, e, &machines, 0x98, 200, kBodyTimeoutShort);
  if (r != 0) return r;
  *count = machines;
  for (int i = 1; i <= machines; ++i) {
    terminal::LinkClock().SleepMs(kStationQueryGapMs);
    FeeExchange query;
    query.PutByte(i);
    const int q = controller.Run(query, 0x99, 200, kBodyTimeoutShort);
    if (q != 0) return q;
    if (query.length() < kStationStateSize) return kBadReplyLength;
    std::memcpy(records + (i - 1) * kStationStateSize, query.data(), kStationStateSize);
  }
  return 0;
}

int CopyCZJ(int port, int count, const unsigned char* blocks) {
  if (count > 0 && !blocks) return kOutOfRange;
  const Target controller{port, kControllerMachine, 0, nullptr};
  for (int i = 0; i < count; ++i) {
    FeeExchange e;
    e.Put(blocks + static_cast<size_t>(i) * kStationBlockSize, kStationBlockSize);
    const int r = controller.Run(e, 0x9A, 200, kBodyTimeoutShort);
    if (r != 0) return r;
    terminal::LinkClock().SleepMs(kStationCopyWaitMs);
  }
  return 0;
}
