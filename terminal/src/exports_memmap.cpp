// Newer devices' memory map (device id, list table, record table, black list,
// collector id) read and written directly, the provisioning of a fee
// terminal in one call, and the small device API. Texts in and out are
// decimal or hexadecimal. Newer build only.
#include "pollex411sfj.h"

#ifndef POLLEX411SFJ_OLDER_BUILD

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "byte_tool.h"
#include "command.h"
#include "device_constants.h"
#include "fee.h"
#include "identity.h"

namespace {

using terminal::ByteTool;
using terminal::Command;
using terminal::CommandExchange;
using terminal::kAnyMachine;
using terminal::kBadReplyLength;
using terminal::kOutOfRange;
using terminal::kRegNoSize;
using terminal::Target;

// The family's commands: {command byte, t1, t2}. The parameter block and the
// collection are the identity and server families' commands, read here for
// their reply lengths.
constexpr Command kReadMemory{0x03, 200, 1500}, kWriteMemory{0x04, 200, 1500},
    kSetPosParamBlock{0x72, 200, 1000}, kReadPosParamBlock{0x73, 200, 1000},
    kUserUpParam{0xBF, 200, 1000}, kCollectData{0x03, 250, 1000};

// The memory map.
constexpr uint32_t kDeviceIdAddress = 0x070200;
// The device id and each table head are read or written whole; entry n of a table lies at its base
// plus n times the entry size.
constexpr int kDeviceIdSize = 6;
constexpr uint32_t kRecordHeadAddress = 0x070100;
constexpr int kRecordHeadSize = 6;
constexpr int kRecordSize = 32;
constexpr uint32_t kListHeadAddress = 0x050000;
constexpr int kListHeadSize = 6;
// Entry 1 of the list lies at 0x0500FA + 6 = 0x050100, 256 bytes past the list head; entry 1 of
// the black list likewise at 0x0600FC + 4 = 0x060100.
constexpr uint32_t kListEntryBase = 0x0500FA;
constexpr int kListEntrySize = 6;
constexpr uint32_t kBlackHeadAddress = 0x060000;
constexpr int kBlackHeadSize = 8;
constexpr uint32_t kBlackEntryBase = 0x0600FC;
constexpr int kBlackEntrySize = 4;
constexpr uint32_t kCollectorIdAddress = 0x07F000;
constexpr int kCollectorIdSize = 7;
// SetCJQ_ID writes these bytes after the 4 id bytes, making up the 7-byte collector id.
constexpr uint8_t kCollectorIdTail[3] = {0x01, 0x53, 0x01};
// The highest entry numbers whose entries end before the next table.
constexpr long kMaxRecord = 10240;      // record 10240 ends at the list head
constexpr long kMaxListEntry = 10880;   // entry 10880 ends at the black list head
constexpr long kMaxBlackEntry = 16384;  // entry 16384 ends at the record head

// Answers of the device API and memory exports, device style.
constexpr int kIdMismatch = 7;
// Answers share values: kIdMismatch and kShortIdText are both 7, and kBeyondCount and kRecordGone
// are both 10, so only the export that returned one tells them apart.
constexpr int kShortIdText = 7;
constexpr int kBeyondCount = 10;
constexpr int kConfirmRefused = 5;
constexpr int kRecordGone = 10;
constexpr int kRecordType = 30;  // the constant of a collected record

// The registration number of four 0xFF bytes, sent by the device API in place of a terminal's own.
constexpr uint8_t kUniversalRegNo[kRegNoSize] = {0xFF, 0xFF, 0xFF, 0xFF};
constexpr int kIdentitySize = 5;  // terminal id, machine number
constexpr int kTerminalIdSize = 4;
// ReadParams demands this many reply bytes because SetPosParam copies the 28-byte block from
// offset 5: 5 + 28 = 33.
constexpr int kParamReplySize = 33;  // regNo, a byte, the 28-byte block
constexpr int kParamBlockOffset = 5;
constexpr int kParamBlockSize = 28;
// The largest value three bytes hold, 16777215; Fits24 bounds the 24-bit fields with it.
constexpr int kMax24 = 0xFFFFFF;

// Waits of the provisioning steps, ms.
constexpr int kFlashEraseWaitMs = 15000;
constexpr int kSettleWaitMs = 500;
constexpr int kStepWaitMs = 100;
constexpr int kParamWaitMs = 5000;
// These waits are fixed, so one full SetPosParam call sleeps 100 + 100 + 5000 + 2000 + 500 = 7700
// ms.
constexpr int kLimitWaitMs = 2000;

// A decimal text as the usual string-to-long conversion reads it; false for
// no text.
bool ParseLong(const char* text, long* out) {
  // No error is detected: "12ab" gives 12, a text without digits gives 0, and an out-of-range text
  // clamps to LONG_MIN or LONG_MAX, which the range checks after it refuse.
  if (!text) return false;
  *out = std::strtol(text, nullptr, 10);
  return true;
}

// An entry number: 0 is taken as 1; negative numbers, and numbers whose
// entry would reach into the next table, are refused.
bool ParseEntry(const char* text, long max, long* n) {
  if (!ParseLong(text, n) || *n < 0 || *n > max) return false;
  return true;
}

// Entries 0 and 1 share an address: both map to 0x050100, while entry 2 is at 0x050106.
uint32_t ListEntryAddress(long n) { return kListEntryBase + kListEntrySize * (n == 0 ? 1 : n); }
uint32_t BlackEntryAddress(long n) { return kBlackEntryBase + kBlackEntrySize * (n == 0 ? 1 : n); }
// Records count from 1 and 0 maps to address 0 like record 1; record 3 is at 64.
uint32_t RecordAddress(long n) { return n == 0 ? 0 : static_cast<uint32_t>(n - 1) * kRecordSize; }

// Reads `length` bytes at `address` of the one device on the line; the
// reply must carry exactly them.
int ReadMemory(int port, uint32_t address, int length, uint8_t* out) {
  // The request is the 24-bit big-endian address then one length byte; every caller here asks for
  // at most 32 bytes.
  CommandExchange e;
  e.PutBe24(address).PutByte(length);
  return e.ReplyExact(e.Run({port, kAnyMachine}, kReadMemory), out, length);
}

int WriteMemory(int port, uint32_t address, const uint8_t* bytes, int length) {
  CommandExchange e;
  // The write request is address, length byte, then the bytes; only the result of Run is returned.
  e.PutBe24(address).PutByte(length).Put(bytes, length);
  return e.Run({port, kAnyMachine}, kWriteMemory);
}

// Writes `bytes` to `address` once the device's id equals `id`.
int WriteIfDevice(int port, const uint8_t* id, uint32_t address, const uint8_t* bytes, int length) {
  uint8_t current[kDeviceIdSize];
  // The id is read before anything is written, so a device with another id is left unchanged and
  // gets kIdMismatch (7); a failed read returns its own code.
  const int r = ReadMemory(port, kDeviceIdAddress, kDeviceIdSize, current);
  if (r != 0) return r;
  if (std::memcmp(current, id, kDeviceIdSize) != 0) return kIdMismatch;
  return WriteMemory(port, address, bytes, length);
}

// The values passed here come from at most 4 bytes, so at most 10 digits and a terminator are
// written.
void PutDecimal(unsigned long value, char* out) { std::sprintf(out, "%lu", value); }

void PutHex(const uint8_t* bytes, int count, char* out) {
  ByteTool().BytesToHexText(bytes, count, out);
}

// The terminal identity of the one terminal on the line: its 4-byte id and
// machine number.
int ReadIdentity(int port, uint8_t identity[kIdentitySize]) {
  uint8_t reply[256];
  int length = 0;
  const int r = terminal::QueryIdentity(port, reply, &length, 0, nullptr);
  if (r != 0) return r;
  // A reply shorter than 5 bytes is refused as kBadReplyLength even though the query itself
  // answered 0.
  if (length < kIdentitySize) return kBadReplyLength;
  std::memcpy(identity, reply, kIdentitySize);
  return 0;
}

// The parameter reply of the terminal whose id is `regNo`.
int ReadParams(int port, const uint8_t* regNo, int need, CommandExchange* e) {
  // The request is the registration number alone; the reply stays in `e`, from which the caller
  // reads the block, and ReplyAtLeast refuses a shorter one.
  e->Put(regNo, kRegNoSize);
  return e->ReplyAtLeast(e->Run({port, kAnyMachine}, kUserUpParam), need);
}

// The device API addresses one device by its machine number: neither the
// broadcast 0 nor a number a byte cannot hold (-5 without I/O).
bool IsOneDevice(int machine) { return machine >= 1 && machine <= 255; }

// A negative text, which strtol accepts, is refused here as well as one above the width.
bool Fits24(long v) { return v >= 0 && v <= kMax24; }
bool Fits32(long v) { return v >= 0 && v <= 0xFFFFFFFFL; }

}  // namespace

// ---- Memory map ----

int InitialBox(int port, const unsigned char* id) try {
  if (!id) return kOutOfRange;
  // The 6 id bytes are written with no check of what the device held, unlike the list and record
  // table heads.
  return WriteMemory(port, kDeviceIdAddress, id, kDeviceIdSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownloadListTable(int port, const unsigned char* id, const char* headHex,
                      const char* countText) try {
  long count;
  // headHex needs at least 8 characters; strnlen looks at no more than 8.
  if (!id || !headHex || strnlen(headHex, 8) < 8 || !ParseLong(countText, &count) ||
      !Fits32(count)) {
    return kOutOfRange;
  }
  uint8_t head[4];
  // All 8 characters become 4 bytes but only the first two enter the head, followed by the count
  // as 32-bit big-endian: a count of 300 gives 00 00 01 2C.
  ByteTool().HexTextToBytes(headHex, 8, head);
  CommandExchange block;
  block.Put(head, 2).PutBe32(static_cast<uint32_t>(count));
  return WriteIfDevice(port, id, kListHeadAddress, block.data(), kListHeadSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpListTable(int port, unsigned char* id, char* head, char* countText) try {
  if (!id || !head || !countText) return kOutOfRange;
  uint8_t device[kDeviceIdSize], table[kListHeadSize];
  int r = ReadMemory(port, kDeviceIdAddress, kDeviceIdSize, device);
  if (r != 0) return r;
  // The id is handed out as soon as it is read, so it is already in `id` if the table read then
  // fails.
  std::memcpy(id, device, kDeviceIdSize);
  r = ReadMemory(port, kListHeadAddress, kListHeadSize, table);
  if (r != 0) return r;
  // The head goes back as hex for its 2 bytes and the count in decimal.
  PutHex(table, 2, head);
  PutDecimal(terminal::Be32(table + 2), countText);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int DownloadOneList(int port, const char* nText, const char* aText, const char* bText) try {
  long n, a, b;
  if (!ParseEntry(nText, kMaxListEntry, &n) || !ParseLong(aText, &a) || !ParseLong(bText, &b) ||
      !Fits24(a) || !Fits24(b)) {
    return kOutOfRange;
  }
  CommandExchange entry;
  // The first value is written big-endian, the second little-endian: a = b = 0x010203 gives 01 02
  // 03 03 02 01.
  entry.PutBe24(static_cast<uint32_t>(a)).PutLe24(static_cast<uint32_t>(b));
  return WriteMemory(port, ListEntryAddress(n), entry.data(), kListEntrySize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpOneList(int port, const char* nText, char* aText, char* bText) try {
  long n;
  if (!ParseEntry(nText, kMaxListEntry, &n) || !aText || !bText) return kOutOfRange;
  uint8_t entry[kListEntrySize];
  const int r = ReadMemory(port, ListEntryAddress(n), kListEntrySize, entry);
  if (r != 0) return r;
  // Decoded in the same mixed order DownloadOneList writes.
  PutDecimal(terminal::Be24(entry), aText);
  PutDecimal(terminal::Le24(entry + 3), bText);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int UploadRecordTable(int port, unsigned char* id, char* headText, char* countText) try {
  if (!id || !headText || !countText) return kOutOfRange;
  uint8_t table[kRecordHeadSize];
  const int r = ReadMemory(port, kRecordHeadAddress, kRecordHeadSize, table);
  if (r != 0) return r;
  // Each head byte becomes a decimal field of at least two digits: bytes 7 and 12 give "0712"; a
  // byte above 99 widens its field.
  std::sprintf(headText, "%02ld%02ld", static_cast<long>(table[0]), static_cast<long>(table[1]));
  PutDecimal(terminal::Be32(table + 2), countText);
  uint8_t device[kDeviceIdSize];
  const int d = ReadMemory(port, kDeviceIdAddress, kDeviceIdSize, device);
  // The id is written only if its read succeeds; headText and countText are filled either way.
  if (d == 0) std::memcpy(id, device, kDeviceIdSize);
  return d;
} catch (...) {
  return terminal::kWriteFailed;
}

int DownRecordTable(int port, const unsigned char* id, const unsigned char* head,
                    const char* countText) try {
  long count;
  // Here `head` is 2 raw bytes, not hex text as in DownloadListTable.
  if (!id || !head || !ParseLong(countText, &count) || !Fits32(count)) return kOutOfRange;
  CommandExchange block;
  block.Put(head, 2).PutBe32(static_cast<uint32_t>(count));
  return WriteIfDevice(port, id, kRecordHeadAddress, block.data(), kRecordHeadSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UploadRecordList(int port, const char* nText, char* idHex, unsigned char* id, char* serialText,
                     char* cardText, char* beforeText, char* afterText, char* valueText,
                     char* timeText, char* typeText) try {
  long n;
  if (!ParseEntry(nText, kMaxRecord, &n) || !idHex || !id || !serialText || !cardText ||
      !beforeText || !afterText || !valueText || !timeText || !typeText) {
    return kOutOfRange;
  }
  uint8_t device[kDeviceIdSize];
  char head[16], count_text[16];
  // The count is read first so that a record number beyond it gets kBeyondCount (10) without the
  // record being read; n = 0 always passes.
  int r = UploadRecordTable(port, device, head, count_text);
  if (r != 0) return r;
  if (n > std::strtol(count_text, nullptr, 10)) return kBeyondCount;
  r = ReadMemory(port, kDeviceIdAddress, kDeviceIdSize, device);
  if (r != 0) return r;
  uint8_t record[kRecordSize];
  // Record layout used below: bytes 0-3 id, 6-7 serial, 8-10 card, 11-16 time, 17-18 value, 19-21
  // and 22-24 before and after in little-endian, 25 type.
  r = ReadMemory(port, RecordAddress(n), kRecordSize, record);
  if (r != 0) return r;
  // `id` is written only once both reads have succeeded.
  std::memcpy(id, device, kDeviceIdSize);
  PutHex(record, 4, idHex);
  PutDecimal(terminal::Be16(record + 6), serialText);
  PutDecimal(terminal::Be24(record + 8), cardText);
  PutDecimal(terminal::Le24(record + 19), beforeText);
  PutDecimal(terminal::Le24(record + 22), afterText);
  PutDecimal(terminal::Be16(record + 17), valueText);
  // Six fields of two digits, unless a byte holds more than 99: exactly
  // twelve characters are handed out, never more.
  char time[32];
  std::snprintf(time, sizeof time, "%02ld%02ld%02ld%02ld%02ld%02ld",
                static_cast<long>(record[11]), static_cast<long>(record[12]),
                static_cast<long>(record[13]), static_cast<long>(record[14]),
                static_cast<long>(record[15]), static_cast<long>(record[16]));
  std::memcpy(timeText, time, 12);
  std::sprintf(typeText, "%02X", record[25]);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int DownLoadBlackVersion(int port, const char* versionText, const char* countText) try {
  long version, count;
  if (!ParseLong(versionText, &version) || !ParseLong(countText, &count) || !Fits32(version) ||
      !Fits32(count)) {
    return kOutOfRange;
  }
  CommandExchange head;
  // Version then count, each 32-bit big-endian, fill the 8-byte head; no device-id check is made.
  head.PutBe32(static_cast<uint32_t>(version)).PutBe32(static_cast<uint32_t>(count));
  return WriteMemory(port, kBlackHeadAddress, head.data(), kBlackHeadSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpLoadBlackVersion(int port, char* versionText, char* countText) try {
  if (!versionText || !countText) return kOutOfRange;
  uint8_t head[kBlackHeadSize];
  const int r = ReadMemory(port, kBlackHeadAddress, kBlackHeadSize, head);
  if (r != 0) return r;
  PutDecimal(terminal::Be32(head), versionText);
  PutDecimal(terminal::Be32(head + 4), countText);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int DownOneBlack(int port, const char* nText, const char* cardText, int flag) try {
  long n, card;
  if (!ParseEntry(nText, kMaxBlackEntry, &n) || !ParseLong(cardText, &card) || !Fits24(card)) {
    return kOutOfRange;
  }
  CommandExchange entry;
  // The card's 3 bytes big-endian, then the flag byte: 4 bytes per entry.
  entry.PutBe24(static_cast<uint32_t>(card)).PutByte(flag);
  return WriteMemory(port, BlackEntryAddress(n), entry.data(), kBlackEntrySize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpOneBlack(int port, const char* nText, char* cardText) try {
  long n;
  if (!ParseEntry(nText, kMaxBlackEntry, &n) || !cardText) return kOutOfRange;
  uint8_t entry[kBlackEntrySize];
  const int r = ReadMemory(port, BlackEntryAddress(n), kBlackEntrySize, entry);
  if (r != 0) return r;
  // Only the card number is handed back; the flag byte is read but not returned.
  PutDecimal(terminal::Be24(entry), cardText);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadMacId(int port, char* idHex) try {
  if (!idHex) return kOutOfRange;
  uint8_t identity[kIdentitySize];
  const int r = ReadIdentity(port, identity);
  // Only the 4-byte terminal id is handed out; the machine number in byte 4 is dropped.
  if (r == 0) PutHex(identity, kTerminalIdSize, idHex);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int SetCJQ_ID(int port, const char* idHex) try {
  if (!idHex) return kOutOfRange;
  // A text under 8 characters gets kShortIdText (7), not kOutOfRange; only its first 8 characters
  // are used.
  if (strnlen(idHex, 8) < 8) return kShortIdText;
  uint8_t id[kCollectorIdSize];
  ByteTool().HexTextToBytes(idHex, 8, id);
  // Bytes 4 to 6 always get the fixed tail, so only the first 4 depend on the caller; ReadCJQ_ID
  // hands back only those 4.
  std::memcpy(id + 4, kCollectorIdTail, sizeof kCollectorIdTail);
  return WriteMemory(port, kCollectorIdAddress, id, kCollectorIdSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadCJQ_ID(int port, char* idHex) try {
  if (!idHex) return kOutOfRange;
  uint8_t id[kCollectorIdSize];
  const int r = ReadMemory(port, kCollectorIdAddress, kCollectorIdSize, id);
  if (r == 0) PutHex(id, 4, idHex);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

// ---- Fee terminal provisioning ----

int InitialPos(int port, const unsigned char* auth, int) try {
  // The steps run in order and stop at the first failure: identity, flash erase, authentication
  // download, clock download, each followed by a wait, 16000 ms in all. The last argument is
  // ignored.
  if (!auth) return kOutOfRange;
  namespace provisional = terminal::provisional;
  uint8_t block[terminal::kAuthBlockSize];
  // `auth` must hold kAuthBlockSize bytes; byte 8 of the copy is then replaced by the check.
  std::memcpy(block, auth, sizeof block);
  uint8_t check = 0;
  // The check is the XOR of the first 8 auth bytes, each of the first 4 raised by its addend with
  // 8-bit wraparound.
  for (int i = 0; i < 8; ++i) {
    check ^= static_cast<uint8_t>(auth[i] + (i < 4 ? provisional::kPosCheckAddends[i] : 0));
  }
  block[8] = check;

  uint8_t identity[kIdentitySize];
  int r = ReadIdentity(port, identity);
  if (r != 0) return r;
  const uint8_t* regNo = identity;  // the terminal id serves as registration number
  r = EmptyFlash(port, kAnyMachine, regNo, 0, nullptr);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kFlashEraseWaitMs);

  // The check is computed from the caller's bytes before ScrambleAuthBlock gets the block.
  terminal::ScrambleAuthBlock(provisional::kPosAuthKey, identity, block);
  r = DownAuthinfo(port, kAnyMachine, regNo, block, provisional::kPosAuthKey, 0, nullptr);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kSettleWaitMs);

  const time_t now = static_cast<time_t>(terminal::LinkClock().CalendarSeconds());
  struct tm local {};
  // tzset makes localtime_r follow the current TZ; the clock bytes are binary: tm_year % 100,
  // month 1 to 12, day, hour, minute, second.
  tzset();
  localtime_r(&now, &local);
  const uint8_t clock[6] = {
      static_cast<uint8_t>(local.tm_year % 100), static_cast<uint8_t>(local.tm_mon + 1),
      static_cast<uint8_t>(local.tm_mday),       static_cast<uint8_t>(local.tm_hour),
      static_cast<uint8_t>(local.tm_min),        static_cast<uint8_t>(local.tm_sec)};
  r = DownClock(port, kAnyMachine, regNo, clock, 0, nullptr);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kSettleWaitMs);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int SetPosParam(int port, const char* name, const char* fieldHex, const char* amountText,
                const char* limitText, const char* passwordHex) try {
  long amount, limit;
  // All texts and ranges are checked before the first exchange: fieldHex needs 4 characters,
  // passwordHex 6, amount and limit 24 bits.
  if (!name || !fieldHex || strnlen(fieldHex, 4) < 4 || !passwordHex ||
      strnlen(passwordHex, 6) < 6 || !ParseLong(amountText, &amount) ||
      !ParseLong(limitText, &limit) || !Fits24(amount) || !Fits24(limit)) {
    return kOutOfRange;
  }
  uint8_t identity[kIdentitySize];
  int r = ReadIdentity(port, identity);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kStepWaitMs);
  CommandExchange params;
  // The current block is read and written back with only the field and amount changed, so its
  // other bytes keep the device's values.
  r = ReadParams(port, identity, kParamReplySize, &params);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kStepWaitMs);

  uint8_t block[kParamBlockSize];
  std::memcpy(block, params.data() + kParamBlockOffset, kParamBlockSize);
  // Block offsets are reply offsets minus 5: block[4..5] is reply byte 9, where ReadPosParam reads
  // the field, and block[9..11] is reply byte 14, where it reads the amount.
  ByteTool().HexTextToBytes(fieldHex, 4, block + 4);
  // Little-endian: amount 0x012345 gives 45 23 01.
  block[9] = static_cast<uint8_t>(amount);
  block[10] = static_cast<uint8_t>(amount >> 8);
  block[11] = static_cast<uint8_t>(amount >> 16);
  r = DownParam(port, kAnyMachine, identity, block, 0, nullptr);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kParamWaitMs);

  CommandExchange limit_block;
  limit_block.Put(identity, kRegNoSize).PutLe24(static_cast<uint32_t>(limit));
  r = DownLimitPWD(port, kAnyMachine, limit_block.data(), 0, nullptr);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kLimitWaitMs);

  uint8_t password[3];
  // 6 hex characters become the 3 password bytes.
  ByteTool().HexTextToBytes(passwordHex, 6, password);
  r = DownSysPWD(port, kAnyMachine, identity, password, 0, nullptr);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kSettleWaitMs);

  CommandExchange name_block;
  // At most 6 name bytes are sent, fewer if the name ends sooner; nothing pads it, and this last
  // exchange's result is the call's.
  name_block.Put(reinterpret_cast<const uint8_t*>(name), static_cast<int>(strnlen(name, 6)));
  return name_block.Run({port, kAnyMachine}, kSetPosParamBlock);
} catch (...) {
  return terminal::kWriteFailed;
}

int ReadPosParam(int port, char* regHex, unsigned char* nameBlock, char* fieldHex, char* amountText,
                 char* limitText, int) try {
  if (!regHex || !nameBlock || !fieldHex || !amountText || !limitText) return kOutOfRange;
  uint8_t identity[kIdentitySize];
  int r = ReadIdentity(port, identity);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kStepWaitMs);
  CommandExchange params;
  // 17 bytes reach the regNo at 0, the field at 9 and the amount at 14 to 16.
  r = ReadParams(port, identity, 17, &params);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kStepWaitMs);
  const uint8_t* p = params.data();
  PutHex(p, 4, regHex);
  PutHex(p + 9, 2, fieldHex);
  PutDecimal(terminal::Le24(p + 14), amountText);

  CommandExchange name;
  r = name.ReplyTo(name.Run({port, kAnyMachine}, kReadPosParamBlock), nameBlock);
  if (r != 0) return r;
  terminal::LinkClock().SleepMs(kStepWaitMs);
  uint8_t limit[3];
  // The limit comes back as 3 bytes, little-endian as SetPosParam writes it.
  r = UpLimitPWD(port, kAnyMachine, limit, 0, nullptr);
  if (r != 0) return r;
  PutDecimal(terminal::Le24(limit), limitText);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

// ---- Device API ----

int Pollex_GetDeviceMac(int port, int* machine, char* idHex) try {
  if (!machine || !idHex) return kOutOfRange;
  uint8_t identity[kIdentitySize];
  const int r = ReadIdentity(port, identity);
  if (r != 0) return r;
  // The terminal id goes out as hex and byte 4, the machine number, as an int.
  PutHex(identity, kTerminalIdSize, idHex);
  *machine = identity[4];
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int Pollex_SetDeviceMac(int port, int machine) try {
  if (!IsOneDevice(machine)) return terminal::kWrongMachine;
  uint8_t identity[kIdentitySize];
  const int r = ReadIdentity(port, identity);
  if (r != 0) return r;
  // Only the machine number changes; the terminal id just read is written back with it, and a
  // failed read writes nothing.
  identity[4] = static_cast<uint8_t>(machine);
  return WriteJh(port, identity, 0, nullptr);
} catch (...) {
  return terminal::kWriteFailed;
}

int Pollex_LoadBlackNo(int port, int machine, int add, int card) try {
  // The machine number is checked before the card, both before any I/O.
  if (!IsOneDevice(machine)) return terminal::kWrongMachine;
  if (!Fits24(card)) return kOutOfRange;
  // The card goes big-endian, 0x0A0B0C as 0A 0B 0C; count 1 says one card follows.
  const uint8_t cards[3] = {static_cast<uint8_t>(card >> 16), static_cast<uint8_t>(card >> 8),
                            static_cast<uint8_t>(card)};
  int count = 1;
  // Any non-zero `add` adds the card and 0 deletes it; both are sent with kUniversalRegNo.
  return add != 0 ? DownBlackCard(port, machine, kUniversalRegNo, &count, cards, 0, nullptr)
                  : DownDelBlack(port, machine, kUniversalRegNo, &count, cards, 0, nullptr);
} catch (...) {
  return terminal::kWriteFailed;
}

int Pollex_UpDeviceRecord(int port, int machine, int* record) try {
  if (!IsOneDevice(machine)) return terminal::kWrongMachine;
  if (!record) return kOutOfRange;
  CommandExchange e;
  e.Put(kUniversalRegNo, kRegNoSize);
  const int r = e.Run({port, machine}, kCollectData);
  // A negative result ends the call; a positive device status still lets a whole record through.
  if (r < 0) return r;
  // Only a whole record is taken and confirmed: the device drops what is
  // confirmed, so a record that did not arrive must stay on it.
  if (e.length() < kRecordSize) return r != 0 ? r : kBadReplyLength;
  const uint8_t* d = e.data();
  // The second field is before minus after: before 1000 and after 750 give 250.
  const int before = static_cast<int>(terminal::Le24(d + 19));
  const int after = static_cast<int>(terminal::Le24(d + 22));
  // The 15 ints are card, difference, after, serial, the type 30, the six time bytes, three zeros
  // and the machine; `record` must hold 15 ints.
  const int fields[15] = {static_cast<int>(terminal::Be24(d + 8)),
                          before - after,
                          after,
                          static_cast<int>(terminal::Be16(d + 6)),
                          kRecordType,
                          d[11],
                          d[12],
                          d[13],
                          d[14],
                          d[15],
                          d[16],
                          0,
                          0,
                          0,
                          machine};
  std::memcpy(record, fields, sizeof fields);
  // The record's serial, bytes 6-7, confirms it; a refusal (5) is reported as kRecordGone (10),
  // other results pass through.
  const int confirmed = PLX_ConfirmData(port, machine, kUniversalRegNo, d + 6, 0, nullptr);
  return confirmed == kConfirmRefused ? kRecordGone : confirmed;
} catch (...) {
  return terminal::kWriteFailed;
}

#endif  // POLLEX411SFJ_OLDER_BUILD
