// Fee terminal commands: meal segments, quick keys and consumption numbers,
// records by serial, the black list with its version, limits, flash, counting
// records, authorization, subsidies, totals, tickets and the recharging
// machines behind a controller. Each table command is one exchange;
// arguments are checked before any I/O, and outputs are written only on
// status 0 with a reply of the length the output holds.
#include <cstring>

#include "command.h"
#include "fee.h"
#include "pollex411sfj.h"

namespace {

using FeeExchange = terminal::CommandExchange;
using terminal::Command;
using terminal::kBadLength;
using terminal::kBadReplyLength;
using terminal::kCardSize;
using terminal::kOutOfRange;
using terminal::kRegNoSize;
using terminal::kSerialSize;
using terminal::kVersionSize;
using terminal::SendRegNoBlock;
using terminal::Target;

// The family's commands: {command byte, t1, t2}.
constexpr Command kSCJSwitch{0x40, 200, 4000}, kUpSJD{0xAC, 200, 1500}, kDownSJD{0xAB, 200, 1500},
    kDownQuickBH{0xAD, 200, 1500}, kUpQuickBH{0xAE, 200, 1500}, kDownXFBH{0xB3, 200, 1000},
    kDownDelXFBH{0xB4, 200, 1000}, kDownXFBHVersion{0xB5, 200, 1000},
    kUpXFBHVersion{0xB6, 200, 1000}, kUpStatus{0xBD, 200, 1000},
    kDownBlackAndVersion{0xBE, 3000, 5000}, kDownOrDelBlackAndVersion{0xBE, 200, 1000},
    kDownLimitPWD{0xCA, 200, 1000}, kUpLimitPWD{0xCB, 200, 1000}, kDownHisBySerial{0xCE, 200, 1500},
    kDownHisRecord{0xCE, 200, 1500}, kDownCompanyPWD{0xD5, 200, 1000}, kUpFlash{0xD9, 200, 1000},
    kDownSectorNo{0xDA, 200, 1000}, kCaculateBlack{0xDB, 200, 1000}, kUpBlackNo{0xDC, 200, 1000},
    kUpSectorNo{0xDD, 200, 1000}, kUpBySerial{0xDE, 1000, 1500}, kDownBySerial{0xDF, 200, 1500},
    kStartUse{0x9F, 200, 1500}, kUpBlackExpire{0x8D, 3000, 5000},
    kDownBlackExpire{0x8E, 3000, 5000}, kUpCountOne{0x8C, 200, 1500},
    kEndUpCountOne{0x8B, 200, 1500}, kUpCountBySerial{0x8A, 500, 1500}, kCount{0x89, 200, 1500},
    kDownCountBySerial{0x88, 200, 1500}, kDownCountAgain{0x87, 200, 1500},
    kUpCountAgain{0x86, 200, 1500}, kDownCountTime{0x85, 200, 1500}, kUpCountTime{0x84, 200, 1500},
    kDownAuthinfo1{0x7B, 200, 1500}, kSetSignTime{0x82, 200, 1500}, kClearBZ{0x7E, 200, 1500},
    kUpBZBVersion{0x7D, 200, 1000}, kDownBZBVersion{0x7F, 200, 1000}, kDownBZB{0x80, 200, 1500},
    kUpBZB{0x81, 200, 1500}, kDownDelBZB{0xB0, 200, 1500}, kRestartCount{0x7C, 200, 1000},
    kBuZhuSwitch{0x78, 200, 1500}, kIsBuZhuSwitch{0x77, 200, 1500}, kUpTotal{0xD0, 200, 1000},
    kEndUpTotal{0xD1, 200, 1000}, kSetTotal{0xD2, 200, 1000}, kSetCountTime{0xC6, 200, 1500},
    kGetCountTime{0xC7, 200, 1500}, kConfirmLost{0xC8, 200, 1000}, kSetTicket{0xD3, 200, 1000},
    kGetTicket{0xD4, 200, 1000}, kDQSBKZQ_Time{0x01, 200, 1000}, kReadCZJState{0x98, 200, 1000},
    kReadCZJStateQuery{0x99, 200, 1000}, kCopyCZJ{0x9A, 200, 1000}, kDownAuthinfo{0x83, 200, 1500},
    kOrlenbyDownAuthinfo{0x8F, 200, 1500};

constexpr int kNumberSize = 3;  // quick-key and consumption numbers
// Each meal segment is 10 bytes, and a list holds at most 16 of them, so DownSJD and UpSJD carry
// up to 160 segment bytes.
constexpr int kSegmentSize = 10;
constexpr int kMaxSegments = 16;
// Quick-key lists hold up to 10 three-byte numbers (30 bytes) and consumption-number lists up to
// 70 (210 bytes); these caps bound both SendList and ReadCounted.
constexpr int kMaxQuickKeys = 10;
constexpr int kMaxConsumptionNumbers = 70;
// UpFlash reads one 128-byte block, and block numbers run from 0 to 4095, so the two-byte block
// number never has a high byte above 0x0F.
constexpr int kFlashBlockSize = 128;
constexpr int kMaxFlashBlock = 4095;
// DownSectorNo accepts sectors 0 to 15 and SetTicket accepts 0 to 9; anything outside these ranges
// is refused before any I/O.
constexpr int kMaxSector = 15;
constexpr int kMaxTicket = 9;
// UpTotal accepts only a reply of exactly 28 bytes.
constexpr int kTotalSize = 28;
// DownDelBZB entries are 6 bytes each; this size also sets how many entries fit in one request.
constexpr int kSubsidyEntrySize = 6;
constexpr int kHisRecordSize = 26;  // record bytes sent by DownHisRecord
// ReadCZJState stores 15 bytes for each machine, and CopyCZJ sends 44-byte blocks one exchange at
// a time.
constexpr int kStationStateSize = 15;
constexpr int kStationBlockSize = 44;
// These are pauses in milliseconds: 10 ms before each per-machine state query and 15 s after each
// copied block.
constexpr int kStationQueryGapMs = 10;
constexpr int kStationCopyWaitMs = 15000;

// A command whose whole reply goes to `dst` on status 0; `regNo` and `extra`
// bytes (when given) make its request.
int ReadInto(const Target& t, const unsigned char* regNo, const unsigned char* extra,
             int extra_count, unsigned char* dst, const Command& c) {
  // A null destination is refused before the exchange is built, so nothing is sent.
  if (!dst) return kOutOfRange;
  FeeExchange e;
  // Both parts are optional and go in this order. UpStatus passes neither, so its request is
  // empty, while UpBySerial sends regNo followed by the serial.
  if (regNo) e.Put(regNo, kRegNoSize);
  if (extra) e.Put(extra, extra_count);
  return e.ReplyTo(e.Run(t, c), dst);
}

// A command whose reply must be exactly `size` bytes, copied to `dst`.
int ReadExact(const Target& t, FeeExchange& e, void* dst, int size, const Command& c) {
  // The caller has already put the request bytes into `e`; this helper only runs the exchange and
  // checks the reply length.
  return e.ReplyExact(e.Run(t, c), dst, size);
}

// A command whose first reply byte is read: -8 when the reply is empty.
int ReadFirstByte(const Target& t, FeeExchange& e, int* out, const Command& c) {
  const int r = e.ReplyAtLeast(e.Run(t, c), 1);
  // `out` is written only on success, so a caller's value stays as it was when the exchange fails
  // or the reply is empty.
  if (r == 0) *out = e.data()[0];
  return r;
}

// A counted list: the registration number, optional value byte, the count
// byte and `size` bytes an entry.
int SendList(const Target& t, const unsigned char* regNo, const int* value, int count,
             const unsigned char* entries, int size, int max, const Command& c, int* answer) {
  // A null entry pointer is allowed only for an empty list. Because max is at most 70, the count
  // always fits the single count byte.
  if (!regNo || count < 0 || count > max || (count > 0 && !entries)) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  // The optional value byte comes before the count. For example, DownXFBH with two numbers sends
  // regNo, value, 2 and then 6 number bytes.
  if (value) e.PutByte(*value);
  e.PutByte(count).Put(entries, size * count);
  // In both branches the exchange runs exactly once: either here, or inside ReadFirstByte with the
  // same request.
  if (!answer) return e.Run(t, c);
  return ReadFirstByte(t, e, answer, c);
}

// A counted upload: reply byte 0 is the count and exactly `size` bytes an
// entry follow it. `buf` holds `max` entries: a larger count is refused
// before anything is copied, whatever the device claims.
int ReadCounted(const Target& t, FeeExchange& e, int* count, unsigned char* buf, int size, int max,
                const Command& c) {
  const int r = e.ReplyAtLeast(e.Run(t, c), 1);
  if (r != 0) return r;
  const int n = e.data()[0];
  // For example, three segments need a reply of 31 bytes (3*10+1), and a claimed count of 17 is
  // refused. On refusal, `count` and `buf` are left untouched.
  if (n > max || e.length() != size * n + 1) return kBadReplyLength;
  *count = n;
  // Only the n entries that arrived are copied, so the rest of `buf` past n*size keeps its old
  // contents.
  std::memcpy(buf, e.data() + 1, static_cast<size_t>(size * n));
  return 0;
}

}  // namespace

// ---- Lists and records ----

int SCJSwitch(int port, int machine, const unsigned char* regNo, int s1, int s2, int s3,
              int s4) try {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  // The four switches are sent in argument order, s1 to s4, right after the registration number.
  e.Put(regNo, kRegNoSize).PutSwitch(s1).PutSwitch(s2).PutSwitch(s3).PutSwitch(s4);
  // Unlike the other commands, this one is always sent with zero hops and no route.
  return e.Run({port, machine, 0, nullptr}, kSCJSwitch);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownSJD(int port, int machine, const unsigned char* regNo, int count, int value,
            const unsigned char* segments, int hops, const unsigned char* route) try {
  // SendList is not reused here because the value byte follows the count instead of preceding it.
  // For example, two segments send regNo, 2, value and then 20 segment bytes.
  if (!regNo || count < 0 || count > kMaxSegments || (count > 0 && !segments)) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(count).PutByte(value).Put(segments, kSegmentSize * count);
  return e.Run({port, machine, hops, route}, kDownSJD);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpSJD(int port, int machine, int* count, unsigned char* buf, int hops,
          const unsigned char* route) try {
  // The request is empty, and on success `buf` must have room for 16 segments, which is 160 bytes.
  if (!count || !buf) return kOutOfRange;
  FeeExchange e;
  return ReadCounted(Target{port, machine, hops, route}, e, count, buf, kSegmentSize, kMaxSegments,
                     kUpSJD);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownQuickBH(int port, int machine, const unsigned char* regNo, int count,
                const unsigned char* numbers, int hops, const unsigned char* route) try {
  return SendList(Target{port, machine, hops, route}, regNo, nullptr, count, numbers, kNumberSize,
                  kMaxQuickKeys, kDownQuickBH, nullptr);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpQuickBH(int port, int machine, int* io, unsigned char* buf, int hops,
              const unsigned char* route) try {
  if (!io || !buf) return kOutOfRange;
  FeeExchange e;
  // `*io` goes out as the single request byte. On success it is replaced by the returned count; on
  // failure it keeps the value that was sent.
  e.PutByte(*io);
  return ReadCounted(Target{port, machine, hops, route}, e, io, buf, kNumberSize, kMaxQuickKeys,
                     kUpQuickBH);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownXFBH(int port, int machine, const unsigned char* regNo, int value, int count,
             const unsigned char* numbers, int hops, const unsigned char* route) try {
  // The value byte sits between the registration number and the count, which is why `&value` is
  // passed to SendList.
  return SendList(Target{port, machine, hops, route}, regNo, &value, count, numbers, kNumberSize,
                  kMaxConsumptionNumbers, kDownXFBH, nullptr);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownDelXFBH(int port, int machine, const unsigned char* regNo, int* count,
                const unsigned char* numbers, int hops, const unsigned char* route) try {
  if (!count) return kOutOfRange;
  // `*count` is the number of numbers sent. On success ReadFirstByte overwrites it with reply byte
  // 0; on failure it keeps the number sent.
  return SendList(Target{port, machine, hops, route}, regNo, nullptr, *count, numbers,
                  kNumberSize, kMaxConsumptionNumbers, kDownDelXFBH, count);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownXFBHVersion(int port, int machine, const unsigned char* regNo, const unsigned char* version,
                    int hops, const unsigned char* route) try {
  return SendRegNoBlock(Target{port, machine, hops, route}, kDownXFBHVersion, regNo, version,
                        kVersionSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpXFBHVersion(int port, int machine, unsigned char* version, int hops,
                  const unsigned char* route) try {
  // The reply must be exactly kVersionSize bytes long before anything is written to `version`.
  if (!version) return kOutOfRange;
  FeeExchange e;
  return ReadExact(Target{port, machine, hops, route}, e, version, kVersionSize, kUpXFBHVersion);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpStatus(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) try {
  // The request is empty, and `dst` must be large enough for the whole reply, whatever its length.
  return ReadInto(Target{port, machine, hops, route}, nullptr, nullptr, 0, dst, kUpStatus);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBlackAndVersion(int port, int machine, const unsigned char* card,
                        const unsigned char* version, int hops, const unsigned char* route) try {
  if (!card || !version) return kOutOfRange;
  FeeExchange e;
  // The request is the card bytes followed by the version bytes. This command uses the same byte
  // 0xBE as DownOrDelBlackAndVersion, but with longer timings.
  e.Put(card, kCardSize).Put(version, kVersionSize);
  const int r = e.Run({port, machine, hops, route}, kDownBlackAndVersion);
  // Only for the broadcast machine number is the status from Run passed through SentToAll; every
  // other machine gets Run's status unchanged.
  return machine == terminal::kBroadcastMachine ? terminal::SentToAll(r) : r;
} catch (...) {
  return terminal::kWriteFailed;
}

int DownOrDelBlackAndVersion(int port, int machine, const unsigned char* card,
                             const unsigned char* version, int add, int hops,
                             const unsigned char* route) try {
  if (!card || !version) return kOutOfRange;
  FeeExchange e;
  // `add` is masked to its low byte before PutSwitch. That trailing byte is what separates this
  // request layout from DownBlackAndVersion's.
  e.Put(card, kCardSize).Put(version, kVersionSize).PutSwitch(add & 0xFF);
  const int r = e.Run({port, machine, hops, route}, kDownOrDelBlackAndVersion);
  return machine == terminal::kBroadcastMachine ? terminal::SentToAll(r) : r;
} catch (...) {
  return terminal::kWriteFailed;
}

int DownLimitPWD(int port, int machine, const unsigned char* block, int hops,
                 const unsigned char* route) try {
  // SendBlock sends the caller's 7-byte block as the whole request.
  return terminal::SendBlock(Target{port, machine, hops, route}, kDownLimitPWD, block, 7);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpLimitPWD(int port, int machine, unsigned char* out, int hops,
               const unsigned char* route) try {
  if (!out) return kOutOfRange;
  FeeExchange e;
  const int r = e.Run({port, machine, hops, route}, kUpLimitPWD);
  if (r != 0) return r;
  // Unlike ReadExact, a longer reply is accepted here, and only its first 3 bytes are copied.
  if (e.length() < 3) return kBadReplyLength;
  std::memcpy(out, e.data(), 3);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int DownHisBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                    const unsigned char* record, int hops, const unsigned char* route) try {
  if (!regNo || !serial || !record) return kOutOfRange;
  FeeExchange e;
  // The record goes out as 28 bytes. DownHisRecord shares this command byte and builds the same
  // layout of regNo, serial and 28 bytes from a record.
  e.Put(regNo, kRegNoSize).Put(serial, kSerialSize).Put(record, 28);
  return e.Run({port, machine, hops, route}, kDownHisBySerial);
} catch (...) {
  return terminal::kWriteFailed;
}

// The record's serial (its bytes 6-7), its first 26 bytes, and the frame
// CRC of those 26 bytes, high byte first.
int DownHisRecord(int port, int machine, const unsigned char* regNo, const unsigned char* record,
                  int hops, const unsigned char* route) try {
  if (!regNo || !record) return kOutOfRange;
  // The CRC is taken over the 26 record bytes that are sent, and its two bytes complete the
  // 28-byte field that DownHisBySerial sends verbatim.
  const auto crc = terminal::PayloadCrc(record, kHisRecordSize);
  FeeExchange e;
  // The serial is read out of the record itself rather than passed as a separate argument.
  e.Put(regNo, kRegNoSize).Put(record + 6, kSerialSize).Put(record, kHisRecordSize);
  e.PutByte(crc[0]).PutByte(crc[1]);
  return e.Run({port, machine, hops, route}, kDownHisRecord);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownCompanyPWD(int port, int machine, const unsigned char* regNo, int password, int hops,
                   const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  // The password goes low byte first, so 0x1234 is sent as 0x34 and then 0x12.
  e.Put(regNo, kRegNoSize).PutByte(password).PutByte(password >> 8);
  return e.Run({port, machine, hops, route}, kDownCompanyPWD);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpFlash(int port, int machine, const unsigned char* regNo, int block, unsigned char* dst,
            int hops, const unsigned char* route) try {
  if (!regNo || !dst || block < 0 || block > kMaxFlashBlock) return kOutOfRange;
  FeeExchange e;
  // The block number goes high byte first, so block 300 (0x012C) is sent as 0x01 and then 0x2C.
  e.Put(regNo, kRegNoSize).PutByte(block >> 8).PutByte(block);
  return ReadExact(Target{port, machine, hops, route}, e, dst, kFlashBlockSize, kUpFlash);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownSectorNo(int port, int machine, const unsigned char* regNo, int sector, int hops,
                 const unsigned char* route) try {
  if (!regNo || sector < 0 || sector > kMaxSector) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(sector);
  return e.Run({port, machine, hops, route}, kDownSectorNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int CaculateBlack(int port, int machine, const unsigned char* regNo, int hops,
                  const unsigned char* route) try {
  // With a null block of length zero, the request is just the registration number; Count and
  // ClearBZ build their requests the same way.
  return SendRegNoBlock(Target{port, machine, hops, route}, kCaculateBlack, regNo, nullptr, 0);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpBlackNo(int port, int machine, const unsigned char* regNo, int* count, int hops,
              const unsigned char* route) try {
  if (!regNo || !count) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  const int r = e.Run({port, machine, hops, route}, kUpBlackNo);
  if (r != 0) return r;
  // The first 4 reply bytes are read big-endian and any bytes after them are ignored. For example,
  // 00 00 01 02 gives 258.
  if (e.length() < 4) return kBadReplyLength;
  const uint8_t* d = e.data();
  *count = static_cast<int>((uint32_t{d[0]} << 24) | (uint32_t{d[1]} << 16) |
                            (uint32_t{d[2]} << 8) | d[3]);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int UpSectorNo(int port, int machine, const unsigned char* regNo, int* sector, int hops,
               const unsigned char* route) try {
  if (!regNo || !sector) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  // `*sector` is written only on success; it receives reply byte 0, a value from 0 to 255.
  return ReadFirstByte(Target{port, machine, hops, route}, e, sector, kUpSectorNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
               unsigned char* dst, int hops, const unsigned char* route) try {
  if (!regNo || !serial) return kOutOfRange;
  // ReadInto refuses a null `dst`, so that pointer is not checked here. The request is regNo
  // followed by the serial.
  return ReadInto(Target{port, machine, hops, route}, regNo, serial, kSerialSize, dst,
                  kUpBySerial);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                 const unsigned char* record, int hops, const unsigned char* route) try {
  if (!regNo || !serial || !record) return kOutOfRange;
  FeeExchange e;
  // The record goes out as 32 bytes after the registration number and the serial.
  e.Put(regNo, kRegNoSize).Put(serial, kSerialSize).Put(record, 32);
  return e.Run({port, machine, hops, route}, kDownBySerial);
} catch (...) {
  return terminal::kWriteFailed;
}

int StartUse(int port, int machine, const unsigned char* regNo, int on, int hops,
             const unsigned char* route) try {
  // Only 0 or 1 is accepted, and it is sent as a plain byte. BuZhuSwitch, by contrast, passes its
  // unchecked value through PutSwitch.
  if (!regNo || (on != 0 && on != 1)) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(on);
  return e.Run({port, machine, hops, route}, kStartUse);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpBlackExpire(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                  const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  // The request is only the registration number; ReadInto performs the null check on `dst`.
  return ReadInto(Target{port, machine, hops, route}, regNo, nullptr, 0, dst, kUpBlackExpire);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBlackExpire(int port, int machine, const unsigned char* regNo, const unsigned char* date,
                    int hops, const unsigned char* route) try {
  // The date block goes out as 6 bytes after the registration number.
  return SendRegNoBlock(Target{port, machine, hops, route}, kDownBlackExpire, regNo, date, 6);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpCountOne(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
               const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, nullptr, 0, dst, kUpCountOne);
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpCountOne(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                  int hops, const unsigned char* route) try {
  return SendRegNoBlock(Target{port, machine, hops, route}, kEndUpCountOne, regNo, serial,
                        kSerialSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpCountBySerial(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                    unsigned char* dst, int hops, const unsigned char* route) try {
  if (!regNo || !serial) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, serial, kSerialSize, dst,
                  kUpCountBySerial);
} catch (...) {
  return terminal::kWriteFailed;
}

int Count(int port, int machine, const unsigned char* regNo, int hops,
          const unsigned char* route) try {
  return SendRegNoBlock(Target{port, machine, hops, route}, kCount, regNo, nullptr, 0);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownCountBySerial(int port, int machine, const unsigned char* head, const unsigned char* record,
                      int hops, const unsigned char* route) try {
  if (!head || !record) return kOutOfRange;
  FeeExchange e;
  // `head` must hold the registration number and the serial back to back, because they are sent as
  // one contiguous block before the 38-byte record.
  e.Put(head, kRegNoSize + kSerialSize).Put(record, 38);
  return e.Run({port, machine, hops, route}, kDownCountBySerial);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownCountAgain(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                   int hops, const unsigned char* route) try {
  return SendRegNoBlock(Target{port, machine, hops, route}, kDownCountAgain, regNo, serial,
                        kSerialSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpCountAgain(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                 unsigned char* dst, int hops, const unsigned char* route) try {
  if (!regNo || !serial) return kOutOfRange;
  return ReadInto(Target{port, machine, hops, route}, regNo, serial, kSerialSize, dst,
                  kUpCountAgain);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownCountTime(int port, int machine, const unsigned char* regNo, const unsigned char* times,
                  int hops, const unsigned char* route) try {
  if (!regNo || !times) return kOutOfRange;
  // times[0] is the count n of 2-byte entries that follow it, and the count byte is sent too. For
  // example, n = 3 sends 7 bytes from `times`.
  const int n = times[0];
  // Checked before copying: the request must fit the frame's data.
  if (kRegNoSize + 1 + 2 * n > terminal::kMaxRequestData) return kBadLength;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(times, 1 + 2 * n);
  return e.Run({port, machine, hops, route}, kDownCountTime);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpCountTime(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                const unsigned char* route) try {
  if (!regNo || !dst) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  const int r = e.Run({port, machine, hops, route}, kUpCountTime);
  if (r != 0) return r;
  // The length is checked to be at least 1 before byte 0 is read. The reply must then be exactly
  // 2n+1 bytes for a count byte of n.
  if (e.length() < 1 || e.length() != 2 * e.data()[0] + 1) return kBadReplyLength;
  // The whole reply, count byte included, is copied, so `dst` may need up to 511 bytes (a count of
  // 255).
  std::memcpy(dst, e.data(), static_cast<size_t>(e.length()));
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

// ---- Authorization, subsidies and totals ----

namespace {

// This helper is shared by DownAuthinfo and PLX_ORLENBY_DownAuthinfo, which differ only in the
// command sent (0x83 versus 0x8F). The request is regNo, the authorization block and then the key
// byte.
int SendAuthinfo(const Command& c, int port, int machine, const unsigned char* regNo,
                 const unsigned char* auth, int key, int hops, const unsigned char* route) {
  if (!regNo || !auth) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).Put(auth, terminal::kAuthBlockSize).PutByte(key);
  return e.Run({port, machine, hops, route}, c);
}

}  // namespace

int DownAuthinfo(int port, int machine, const unsigned char* regNo, const unsigned char* auth,
                 int key, int hops, const unsigned char* route) try {
  return SendAuthinfo(kDownAuthinfo, port, machine, regNo, auth, key, hops, route);
} catch (...) {
  return terminal::kWriteFailed;
}

#ifndef POLLEX411SFJ_OLDER_BUILD
// This export exists only when POLLEX411SFJ_OLDER_BUILD is not defined.
int PLX_ORLENBY_DownAuthinfo(int port, int machine, const unsigned char* regNo,
                             const unsigned char* auth, int key, int hops,
                             const unsigned char* route) try {
  return SendAuthinfo(kOrlenbyDownAuthinfo, port, machine, regNo, auth, key, hops, route);
} catch (...) {
  return terminal::kWriteFailed;
}
#endif

int DownAuthinfo1(int port, int machine, const unsigned char* regNo, const unsigned char* auth,
                  int a, int b, int hops, const unsigned char* route) try {
  if (!regNo || !auth) return kOutOfRange;
  FeeExchange e;
  // `b` is sent before `a`, the reverse of the parameter order, after an 8-byte authorization
  // block.
  e.Put(regNo, kRegNoSize).Put(auth, 8).PutByte(b).PutByte(a);
  return e.Run({port, machine, hops, route}, kDownAuthinfo1);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetSignTime(int port, int machine, const unsigned char* regNo, int on,
                const unsigned char* time, int hops, const unsigned char* route) try {
  if (!regNo || !time) return kOutOfRange;
  FeeExchange e;
  // `on` is masked to its low byte before PutSwitch, and exactly 2 time bytes follow it.
  e.Put(regNo, kRegNoSize).PutSwitch(on & 0xFF).Put(time, 2);
  return e.Run({port, machine, hops, route}, kSetSignTime);
} catch (...) {
  return terminal::kWriteFailed;
}

int ClearBZ(int port, int machine, const unsigned char* regNo, int hops,
            const unsigned char* route) try {
  return SendRegNoBlock(Target{port, machine, hops, route}, kClearBZ, regNo, nullptr, 0);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpBZBVersion(int port, int machine, unsigned char* dst, int hops,
                 const unsigned char* route) try {
  // The request is empty; `dst` is checked for null and receives the whole reply.
  return ReadInto(Target{port, machine, hops, route}, nullptr, nullptr, 0, dst, kUpBZBVersion);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBZBVersion(int port, int machine, const unsigned char* regNo, const unsigned char* version,
                   int number, int hops, const unsigned char* route) try {
  if (!regNo || !version) return kOutOfRange;
  FeeExchange e;
  // The number goes high byte first after the version, so 1000 is sent as 0x03 and then 0xE8.
  e.Put(regNo, kRegNoSize).Put(version, kVersionSize).PutByte(number >> 8).PutByte(number);
  return e.Run({port, machine, hops, route}, kDownBZBVersion);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBZB(int port, int machine, const unsigned char* regNo, const unsigned char* entry, int hops,
            const unsigned char* route) try {
  // The subsidy entry goes out as 9 bytes after the registration number.
  return SendRegNoBlock(Target{port, machine, hops, route}, kDownBZB, regNo, entry, 9);
} catch (...) {
  return terminal::kWriteFailed;
}

// io holds 2 bytes: a longer reply is refused.
int UpBZB(int port, int machine, const unsigned char* regNo, unsigned char* io, int hops,
          const unsigned char* route) try {
  if (!regNo || !io) return kOutOfRange;
  FeeExchange e;
  // The two request bytes are taken from `io` before the exchange runs, and the reply then
  // overwrites that same buffer.
  e.Put(regNo, kRegNoSize).Put(io, 2);
  return e.ReplyWithin(e.Run({port, machine, hops, route}, kUpBZB), io, 2);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownDelBZB(int port, int machine, const unsigned char* regNo, unsigned* count,
               const unsigned char* entries, int hops, const unsigned char* route) try {
  if (!regNo || !count) return kOutOfRange;
  const unsigned n = *count;
  // Checked before copying: the request must fit the frame's data.
  constexpr unsigned kMaxEntries =
      (terminal::kMaxRequestData - kRegNoSize - 1) / kSubsidyEntrySize;
  if (n > kMaxEntries) return kBadLength;
  // A null entry pointer is allowed only when no entries are sent. Because `n` is unsigned, a
  // negative count cannot occur.
  if (n > 0 && !entries) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(static_cast<int>(n));
  e.Put(entries, kSubsidyEntrySize * static_cast<int>(n));
  int answer = 0;
  const int r = ReadFirstByte(Target{port, machine, hops, route}, e, &answer, kDownDelBZB);
  // On success `*count` is replaced by reply byte 0; on failure it keeps the number of entries
  // sent.
  if (r == 0) *count = static_cast<unsigned>(answer);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int RestartCount(int port, int machine, const unsigned char* regNo, int hops,
                 const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize);
  int first = 0;
  const int r = ReadFirstByte(Target{port, machine, hops, route}, e, &first, kRestartCount);
  // On success the result is the reply's first byte (0 to 255) rather than 0; a failed exchange
  // returns its own status.
  return r == 0 ? first : r;
} catch (...) {
  return terminal::kWriteFailed;
}

int BuZhuSwitch(int port, int machine, const unsigned char* regNo, int on, int hops,
                const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  // `on` is passed to PutSwitch as given, with no range check or masking.
  e.Put(regNo, kRegNoSize).PutSwitch(on);
  return e.Run({port, machine, hops, route}, kBuZhuSwitch);
} catch (...) {
  return terminal::kWriteFailed;
}

int IsBuZhuSwitch(int port, int machine, int* on, int hops, const unsigned char* route) try {
  if (!on) return kOutOfRange;
  FeeExchange e;
  int first = 0;
  const int r = ReadFirstByte(Target{port, machine, hops, route}, e, &first, kIsBuZhuSwitch);
  // The reply byte is inverted: 0 gives `*on` = 1, and any other value gives 0.
  if (r == 0) *on = first == 0 ? 1 : 0;
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int UpTotal(int port, int machine, const unsigned char* regNo, int which, unsigned char* dst,
            int hops, const unsigned char* route) try {
  if (!regNo || !dst) return kOutOfRange;
  FeeExchange e;
  // The `which` byte follows the registration number, and the reply must be exactly 28 bytes.
  e.Put(regNo, kRegNoSize).PutByte(which);
  return ReadExact(Target{port, machine, hops, route}, e, dst, kTotalSize, kUpTotal);
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpTotal(int port, int machine, const unsigned char* regNo, const unsigned char* stamp,
               int hops, const unsigned char* route) try {
  // The stamp goes out as 6 bytes after the registration number.
  return SendRegNoBlock(Target{port, machine, hops, route}, kEndUpTotal, regNo, stamp, 6);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetTotal(int port, int machine, const unsigned char* regNo, int which, int hops,
             const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(which);
  return e.Run({port, machine, hops, route}, kSetTotal);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetCountTime(int port, int machine, const unsigned char* block, int hops,
                 const unsigned char* route) try {
  // SendBlock sends the caller's 6-byte block as the whole request.
  return terminal::SendBlock(Target{port, machine, hops, route}, kSetCountTime, block, 6);
} catch (...) {
  return terminal::kWriteFailed;
}

int GetCountTime(int port, int machine, short* out, int hops, const unsigned char* route) try {
  if (!out) return kOutOfRange;
  FeeExchange e;
  // The two reply bytes are copied into the short as they arrive, so the value depends on host
  // byte order.
  return ReadExact(Target{port, machine, hops, route}, e, out, 2, kGetCountTime);
} catch (...) {
  return terminal::kWriteFailed;
}

int ConfirmLost(int port, int machine, const unsigned char* regNo, const unsigned char* card,
                int hops, const unsigned char* route) try {
  return SendRegNoBlock(Target{port, machine, hops, route}, kConfirmLost, regNo, card, kCardSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetTicket(int port, int machine, const unsigned char* regNo, int n, int hops,
              const unsigned char* route) try {
  // Only tickets 0 to 9 are accepted.
  if (!regNo || n < 0 || n > kMaxTicket) return kOutOfRange;
  FeeExchange e;
  e.Put(regNo, kRegNoSize).PutByte(n);
  return e.Run({port, machine, hops, route}, kSetTicket);
} catch (...) {
  return terminal::kWriteFailed;
}

int GetTicket(int port, int machine, int* n, int hops, const unsigned char* route) try {
  if (!n) return kOutOfRange;
  FeeExchange e;
  // `*n` is written only on success and receives reply byte 0.
  return ReadFirstByte(Target{port, machine, hops, route}, e, n, kGetTicket);
} catch (...) {
  return terminal::kWriteFailed;
}

int DQSBKZQ_Time(int port, int machine, int value, int hops, const unsigned char* route) try {
  FeeExchange e;
  // No registration number is sent, only the value with its high byte first, so 1000 is sent as
  // 0x03 and then 0xE8.
  e.PutByte(value >> 8).PutByte(value);
  return e.Run({port, machine, hops, route}, kDQSBKZQ_Time);
} catch (...) {
  return terminal::kWriteFailed;
}

int PollexEncrypt(int key, const unsigned char* id, unsigned char* data) try {
  if (!id || !data) return kOutOfRange;
  // No exchange takes place; ScrambleAuthBlock works on `data` in place using `key` and `id`, and
  // the result is 0 unless a pointer is null.
  terminal::ScrambleAuthBlock(key, id, data);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

// ---- Recharging machines behind a controller ----

int ReadCZJState(int port, int* count, unsigned char* records) try {
  if (!count || !records) return kOutOfRange;
  // The controller is addressed with kAnyMachine rather than a machine number supplied by the
  // caller.
  const Target controller{port, terminal::kAnyMachine};
  FeeExchange e;
  int machines = 0;
  const int r = ReadFirstByte(controller, e, &machines, kReadCZJState);
  if (r != 0) return r;
  *count = machines;
  // Machines are numbered from 1, and machine i's state lands at offset (i-1)*15; for example,
  // machine 3 starts at byte 30. `records` may need up to 255*15 = 3825 bytes.
  for (int i = 1; i <= machines; ++i) {
    // The 10 ms pause comes before every query, including the first.
    terminal::LinkClock().SleepMs(kStationQueryGapMs);
    FeeExchange query;
    query.PutByte(i);
    // Each machine's state is exactly 15 bytes: records holds 15 a machine.
    const int q = query.ReplyExact(query.Run(controller, kReadCZJStateQuery),
                                   records + (i - 1) * kStationStateSize, kStationStateSize);
    if (q != 0) return q;
  }
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int CopyCZJ(int port, int count, const unsigned char* blocks) try {
  // A count of zero or less sends nothing and returns 0, whatever `blocks` is.
  if (count > 0 && !blocks) return kOutOfRange;
  const Target controller{port, terminal::kAnyMachine};
  for (int i = 0; i < count; ++i) {
    FeeExchange e;
    // Block i starts at byte i*44; the index is widened to size_t before multiplying.
    e.Put(blocks + static_cast<size_t>(i) * kStationBlockSize, kStationBlockSize);
    const int r = e.Run(controller, kCopyCZJ);
    if (r != 0) return r;
    // The 15-second wait follows every successful send, including the last, so copying 3 blocks
    // takes at least 45 s. A failure returns at once, with no wait.
    terminal::LinkClock().SleepMs(kStationCopyWaitMs);
  }
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}
