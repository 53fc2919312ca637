// Communication server and collector commands: their state, main and port
// parameters, registration numbers, records collected through them, their
// subsidy lists, dial-up numbers and communication style, and resets. Each
// is one exchange unless said otherwise; ranges are checked before any I/O.
#include <cstring>

#include "command.h"
#include "pollex411sfj.h"

namespace {

using terminal::Command;
using terminal::CommandExchange;
using terminal::kAnyMachine;
using terminal::kBadLength;
using terminal::kBadReplyLength;
using terminal::kInnerCommand;
using terminal::kOutOfRange;
using terminal::kRegNoSize;
using terminal::kSerialSize;
using terminal::kStartTimeout;
using terminal::ReadInto;
using terminal::SendRegNoBlock;
using terminal::Target;

// The family's commands: {command byte, t1, t2, flags}.
constexpr Command kIniFwq{0x01, 200, 4000}, kResetTerminal{0x01, 200, 1000},
    kReadSerNo{0x01, 200, 1000}, kFwqState{0x02, 500, 1500}, kUpRecordOneByFwq{0x03, 200, 1000},
    kCollectData{0x03, 250, 1000}, kUpByFwqZD{0x03, 1000, 1000},
    kUpRecordOneByFwqZD{0x03, 200, 1000}, kEndUpRecordByFwq{0x04, 200, 1500, kInnerCommand},
    kConfirmData{0x04, 500, 1000}, kEndUpByFwqZD{0x04, 1000, 1000},
    kQueryFwqPortStat{0x05, 200, 1500}, kResetCommision{0x06, 200, 1000},
    kSearchFwqPort{0x07, 200, 1000}, kServerSearchPort{0x07, 200, 1000},
    kDownFWQBZVersion{0x0A, 200, 1000}, kUpFWQBZVersion{0x0B, 200, 1000}, kDownBZ{0x0C, 500, 1000},
    kPlxDownBZ{0x0C, 200, 1000}, kUpBZMD{0x0D, 200, 1000}, kUpBZBySerial{0x0E, 200, 1000},
    kGetMainPar{0x10, 200, 1000}, kSetRegNo{0x11, 200, 1000},
    kSetCommunicationStyle{0x15, 200, 1000}, kResumeFactorySetting{0x3D, 200, 1000},
    kSetPortRegNoAndMacNo{0x40, 200, 1000}, kClearPortStoreData{0x41, 200, 1000},
    kIniPortPar{0x42, 200, 1000}, kReadPortPar{0x43, 200, 1000}, kSetServerTotalNo{0x44, 50, 1000},
    kReadServerTotalNo{0x45, 250, 1000}, kSetDialPhoneNo{0x46, 200, 1000},
    kGetDialPhoneNo{0x47, 200, 1000}, kClearBZList{0x79, 1000, 5000}, kReset{0x80, 200, 1000},
    kDebugGetMainPar{0xF0, 200, 1000}, kClearData{0xF2, 200, 1000},
    kServerClearPortData{0xF3, 500, 1000}, kV23Beep{0x63, 1000, 5000};

// Device-style answers to arguments out of range, given without I/O.
constexpr int kRefused = 7;
// The answer to a collector total other than 8, 16 or 24.
constexpr int kBadTotal = 8;
// A telephone reply that is no dial command.
constexpr int kNoDialCommand = 10;
// The server's answer when it holds no record.
constexpr int kNoRecord = 255;

// Search_FwqPort accepts server ports 0 to 8.
constexpr int kMaxServerPort = 8;
// Dial numbers live in slots 0 to 3, each at most 25 digits.
constexpr int kMaxPhoneIndex = 3;
constexpr int kMaxPhoneDigits = 25;
// The dial request is padded with the filler to 35 bytes, counting regNo, index, "ATDT" and
// digits.
constexpr int kPhoneBlockSize = 35;
constexpr uint8_t kPhoneFiller = 0x0D;
constexpr char kDialCommand[] = "ATDT";
constexpr int kDialCommandSize = 4;
// ResetCommision's list holds entries of this size after its count byte.
constexpr int kCommissionEntrySize = 5;
constexpr int kBZVersionSize = 26;
constexpr int kBZEntrySize = 18;
constexpr int kShortBZEntrySize = 10;
constexpr int kBZEchoSize = 6;  // entry bytes a status-7 answer hands back
// PLX_ServerClearPortData clears ports 1 to 4, waiting this long after each.
constexpr int kServerClearPorts = 4;
constexpr int kServerClearWaitMs = 10000;
// Handed out as is by PLX_GetDllVer; no exchange is made.
constexpr uint8_t kDllVersion[6] = {0x03, 0x10, 0x1F, 0x11, 0x19, 0x00};

// The record confirmation: regNo, 20 D0 10, the 2-byte serial.
int ConfirmRecord(const Target& to, const Command& c, const unsigned char* regNo,
                  const unsigned char* serial) {
  if (!regNo || !serial) return kOutOfRange;
  CommandExchange e;
  // regNo, three fixed bytes, then the 2-byte serial; Pollex_UpDeviceRecord passes bytes 6-7 of
  // the collected record as that serial.
  e.Put(regNo, kRegNoSize).PutByte(0x20).PutByte(0xD0).PutByte(0x10).Put(serial, kSerialSize);
  return e.Run(to, c);
}

// A record collected through a server: status 255 (nothing held) is a
// missing reply; on status 0 the reply goes to `dst`.
int CollectedRecord(CommandExchange& e, int result, unsigned char* dst) {
  // Status 255 becomes kStartTimeout so callers see it like no reply; any other result goes to
  // ReplyTo.
  if (result == kNoRecord) return kStartTimeout;
  return e.ReplyTo(result, dst);
}

// regNo and one byte taken from `byte`.
int SendRegNoByte(const Target& to, const Command& c, const unsigned char* regNo,
                  const unsigned char* byte) {
  if (!byte) return kOutOfRange;
  // Only the byte pointer is checked here; regNo is left to SendRegNoBlock.
  return SendRegNoBlock(to, c, regNo, byte, 1);
}

// An exchange whose result is not used. Its answer is still awaited (within
// the command's limits), so that a late one is not taken for the answer to
// the next command.
void FireAndForget(const Target& to, const Command& c, int value) {
  CommandExchange e;
  // The value goes out as one byte and the result of Run is dropped.
  e.PutByte(value).Run(to, c);
}

}  // namespace

int Ini_Fwq(int port, int machine, const unsigned char* init, int value, int hops,
            const unsigned char* route) try {
  // The request is 7 init bytes and the value byte.
  if (!init) return kOutOfRange;
  CommandExchange e;
  e.Put(init, 7).PutByte(value);
  return e.Run({port, machine, hops, route}, kIniFwq);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ResetTerminal(int port, int machine, const unsigned char* regNo, int hops,
                      const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kResetTerminal, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ReadSerNo(int port, int, unsigned char* dst, int hops, const unsigned char* route) try {
  // The machine argument is ignored: the request goes to kAnyMachine with no request data.
  return ReadInto({port, kAnyMachine, hops, route}, kReadSerNo, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int Fwq_State(int port, int machine, unsigned char* dst, int hops, const unsigned char* route) try {
  return ReadInto({port, machine, hops, route}, kFwqState, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpRecordOneByFwq(int port, int machine, int a, int b, const unsigned char* regNo,
                     unsigned char* dst, int hops, const unsigned char* route) try {
  if (!regNo || !dst) return kOutOfRange;
  CommandExchange e;
  // Two selector bytes a and b, then the registration number.
  e.PutByte(a).PutByte(b).Put(regNo, kRegNoSize);
  return CollectedRecord(e, e.Run({port, machine, hops, route}, kUpRecordOneByFwq), dst);
} catch (...) {
  return terminal::kWriteFailed;
}

// The server named by the route's first pair is addressed; the pairs before
// the last one wrap the request (with one hop the server is on the line).
int UpRecordOneByFwqZD(int port, int a, const unsigned char* regNo, unsigned char* dst, int hops,
                       const unsigned char* route) try {
  if (hops < 1 || !route || !regNo || !dst) return kOutOfRange;
  CommandExchange e;
  // Example: with hops = 1 the request goes to machine route[0] with no wrapping (hops 0) and
  // starts with route[1].
  e.PutByte(route[1]).PutByte(a).Put(regNo, kRegNoSize);
  const int r = e.Run({port, route[0], hops - 1, route}, kUpRecordOneByFwqZD);
  return CollectedRecord(e, r, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_CollectData(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                    const unsigned char* route) try {
  if (!regNo || !dst) return kOutOfRange;
  CommandExchange e;
  e.Put(regNo, kRegNoSize);
  const int r = e.Run({port, machine, hops, route}, kCollectData);
  // Any device status brings its reply.
  if (r >= 0 && e.length() > 0) std::memcpy(dst, e.data(), static_cast<size_t>(e.length()));
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int UpByFwqZD(int port, int machine, unsigned char* dst) try {
  return ReadInto({port, machine}, kUpByFwqZD, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpRecordByFwq(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                     int hops, const unsigned char* route) try {
  return ConfirmRecord({port, machine, hops, route}, kEndUpRecordByFwq, regNo, serial);
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpRecordByFwqZD(int port, int machine, const unsigned char* regNo,
                       const unsigned char* serial, int hops, const unsigned char* route) {
  // The same exchange as EndUpRecordByFwq, whose handler catches any exception.
  return EndUpRecordByFwq(port, machine, regNo, serial, hops, route);
}

int PLX_ConfirmData(int port, int machine, const unsigned char* regNo, const unsigned char* serial,
                    int hops, const unsigned char* route) try {
  // The same request as EndUpRecordByFwq, but with kConfirmData's limits and without the
  // kInnerCommand flag.
  return ConfirmRecord({port, machine, hops, route}, kConfirmData, regNo, serial);
} catch (...) {
  return terminal::kWriteFailed;
}

int EndUpByFwqZD(int port, int machine, const unsigned char* block) try {
  // A 7-byte block sent straight to the machine, with no route.
  return terminal::SendBlock({port, machine}, kEndUpByFwqZD, block, 7);
} catch (...) {
  return terminal::kWriteFailed;
}

int QueryFwqPortStat(int port, int machine, unsigned char* dst, int hops,
                     const unsigned char* route) try {
  return ReadInto({port, machine, hops, route}, kQueryFwqPortStat, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int ResetCommision(int port, int machine, const unsigned char* list) try {
  if (!list) return kOutOfRange;
  // list: a count byte n, then n entries of 5 bytes. A request the frame
  // cannot carry is refused before anything is copied.
  const int size = 1 + kCommissionEntrySize * list[0];
  if (size > terminal::kMaxRequestData) return kBadLength;
  return terminal::SendBlock({port, machine}, kResetCommision, list, size);
} catch (...) {
  return terminal::kWriteFailed;
}

int Search_FwqPort(int port, int machine, int serverPort, int hops,
                   const unsigned char* route) try {
  // Ports outside 0 to 8 get 7 with no I/O.
  if (serverPort < 0 || serverPort > kMaxServerPort) return kRefused;
  return CommandExchange().PutByte(serverPort).Run({port, machine, hops, route}, kSearchFwqPort);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ServerSearchPort(int port, int machine, const unsigned char* regNo,
                         const unsigned char* serverPort, int hops,
                         const unsigned char* route) try {
  return SendRegNoByte({port, machine, hops, route}, kServerSearchPort, regNo, serverPort);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownFWQBZVersion(int port, int machine, const unsigned char* version) try {
  // The version block is always 26 bytes.
  return terminal::SendBlock({port, machine}, kDownFWQBZVersion, version, kBZVersionSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpFWQBZVersion(int port, int machine, unsigned char* dst) try {
  return ReadInto({port, machine}, kUpFWQBZVersion, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int DownBZ(int port, int machine, unsigned char* entry) try {
  if (!entry) return kOutOfRange;
  CommandExchange e;
  // `entry` must hold 18 bytes; it is sent whole.
  e.Put(entry, kBZEntrySize);
  const int r = e.Run({port, machine}, kDownBZ);
  // The server takes its time over the list before the next command.
  terminal::LinkClock().SleepMs(50);
  // Only status 7 changes the caller's entry; every other result, failures included, returns after
  // the 50 ms wait.
  if (r != kRefused) return r;
  // Refused: the answer names the entry the server holds.
  if (e.length() < kBZEchoSize) return kBadReplyLength;
  // The first 6 reply bytes overwrite the start of `entry`; its other 12 bytes stay as sent.
  std::memcpy(entry, e.data(), kBZEchoSize);
  return r;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_DownBZ(int port, int machine, const unsigned char* entry) try {
  // The short form sends 10 bytes where DownBZ sends 18, and neither waits nor reads the reply.
  return terminal::SendBlock({port, machine}, kPlxDownBZ, entry, kShortBZEntrySize);
} catch (...) {
  return terminal::kWriteFailed;
}

namespace {

// Sends io[n] and answers into it.
int ExchangeIo(const Target& to, const Command& c, unsigned char* io, int n) {
  if (!io) return kOutOfRange;
  CommandExchange e;
  e.Put(io, n);
  // io serves both ways: n bytes go out and ReplyWithin puts the answer into io with n as its
  // bound.
  return e.ReplyWithin(e.Run(to, c), io, n);
}

}  // namespace

int UpBZMD(int port, int machine, unsigned char* io) try {
  return ExchangeIo({port, machine}, kUpBZMD, io, 2);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_UpBZMD(int port, int machine, unsigned char* io) try {
  // The same command as UpBZMD with 3 bytes each way instead of 2.
  return ExchangeIo({port, machine}, kUpBZMD, io, 3);
} catch (...) {
  return terminal::kWriteFailed;
}

int UpBZBySerial(int port, int machine, unsigned char* io) try {
  return ExchangeIo({port, machine}, kUpBZBySerial, io, 2);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_GetMainPar(int port, int machine, const unsigned char* regNo, unsigned char* dst, int hops,
                   const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  // Only regNo is checked here; dst is left to ReadInto.
  return ReadInto({port, machine, hops, route}, kGetMainPar, regNo, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_SetRegNo(int port, int machine, const unsigned char* regNo, const unsigned char* newRegNo,
                 int hops, const unsigned char* route) try {
  if (!newRegNo) return kOutOfRange;
  // The new registration number follows the current one, kRegNoSize bytes each.
  return SendRegNoBlock({port, machine, hops, route}, kSetRegNo, regNo, newRegNo, kRegNoSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_SetCommunicationStyle(int port, int machine, const unsigned char* regNo,
                              const unsigned char* style, int hops,
                              const unsigned char* route) try {
  if (!style) return kOutOfRange;
  // Only styles 0, 2, 16 and 18 are sent; any other byte gets 7 without I/O.
  if (*style != 0 && *style != 2 && *style != 16 && *style != 18) return kRefused;
  return SendRegNoByte({port, machine, hops, route}, kSetCommunicationStyle, regNo, style);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ResumeFactorySetting(int port, int machine, const unsigned char* regNo, int hops,
                             const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kResumeFactorySetting, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_SetPortRegNoAndMacNo(int port, int machine, const unsigned char* regNo,
                             const unsigned char* portBlock, int hops,
                             const unsigned char* route) try {
  if (!portBlock) return kOutOfRange;
  // A 6-byte port block follows the registration number.
  return SendRegNoBlock({port, machine, hops, route}, kSetPortRegNoAndMacNo, regNo, portBlock, 6);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ClearPortStoreData(int port, int machine, const unsigned char* regNo,
                           const unsigned char* serverPort, int hops,
                           const unsigned char* route) try {
  return SendRegNoByte({port, machine, hops, route}, kClearPortStoreData, regNo, serverPort);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_IniPortPar(int port, int machine, const unsigned char* regNo,
                   const unsigned char* serverPort, int hops, const unsigned char* route) try {
  return SendRegNoByte({port, machine, hops, route}, kIniPortPar, regNo, serverPort);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ReadPortPar(int port, int machine, const unsigned char* regNo, unsigned char* io, int hops,
                    const unsigned char* route) try {
  if (!regNo || !io) return kOutOfRange;
  CommandExchange e;
  // io[0] goes out after the regNo and is overwritten by the reply.
  e.Put(regNo, kRegNoSize).Put(io, 1);
  return e.ReplyWithin(e.Run({port, machine, hops, route}, kReadPortPar), io, 1);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_SetServerTotalNo(int port, int machine, const unsigned char* regNo,
                         const unsigned char* total, int hops, const unsigned char* route) try {
  if (!total) return kOutOfRange;
  // Only 8, 16 and 24 are sent; any other value gets kBadTotal (8) without I/O.
  if (*total != 8 && *total != 16 && *total != 24) return kBadTotal;
  return SendRegNoByte({port, machine, hops, route}, kSetServerTotalNo, regNo, total);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ReadServerTotalNo(int port, int machine, const unsigned char* regNo, unsigned char* dst,
                          int hops, const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  return ReadInto({port, machine, hops, route}, kReadServerTotalNo, regNo, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_SetDialPhoneNo(int port, int machine, const unsigned char* regNo, int index, int length,
                       const char* number, int hops, const unsigned char* route) try {
  // Index and length are checked first and answered with 7, null pointers only after, so a bad
  // index with null pointers still gives 7.
  if (index < 0 || index > kMaxPhoneIndex) return kRefused;
  if (length <= 0 || length > kMaxPhoneDigits) return kRefused;
  if (!regNo || !number) return kOutOfRange;
  // A terminator ends the number, as in the dialling: what follows it is no
  // digit and may lie past the end of the caller's text. A number that ends
  // before its first digit is refused like a length of 0.
  const size_t digits = strnlen(number, static_cast<size_t>(length));
  if (digits == 0) return kRefused;
  CommandExchange e;
  e.Put(regNo, kRegNoSize).PutByte(index);
  e.Put(reinterpret_cast<const unsigned char*>(kDialCommand), kDialCommandSize);
  // Example: "123" with length 10 gives 3 digits: regNo, index, "ATDT", "123", then 0x0D filler up
  // to 35 bytes.
  e.Put(reinterpret_cast<const unsigned char*>(number), static_cast<int>(digits));
  while (e.length() < kPhoneBlockSize) e.PutByte(kPhoneFiller);
  return e.Run({port, machine, hops, route}, kSetDialPhoneNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_GetDialPhoneNo(int port, int machine, const unsigned char* regNo, int index,
                       unsigned char* buf, int hops, const unsigned char* route) try {
  if (index < 0 || index > kMaxPhoneIndex) return kRefused;
  if (!regNo || !buf) return kOutOfRange;
  CommandExchange e;
  e.Put(regNo, kRegNoSize).PutByte(index);
  const int r = e.Run({port, machine, hops, route}, kGetDialPhoneNo);
  if (r != 0) return r;
  // Only the first byte is checked to be 'A'; the next three are skipped as the rest of "ATDT"
  // without a look.
  if (e.length() < 1 || e.data()[0] != 'A') return kNoDialCommand;
  // The digits follow "ATDT" up to the filler or the reply's end; their
  // count goes to buf[0] only when the filler ends them.
  int digits = 0;
  // Example: reply "ATDT123" then 0x0D gives 3 digits, buf[1..3] = "123" and buf[0] = 3; without
  // the 0x0D the digits are copied but buf[0] keeps its old value.
  while (kDialCommandSize + digits < e.length() &&
         e.data()[kDialCommandSize + digits] != kPhoneFiller) {
    ++digits;
  }
  // More than 25 digits is refused before any byte reaches buf, which needs 26 bytes for a full
  // number.
  if (digits > kMaxPhoneDigits) return kBadReplyLength;
  if (digits > 0) std::memcpy(buf + 1, e.data() + kDialCommandSize, static_cast<size_t>(digits));
  if (kDialCommandSize + digits < e.length()) buf[0] = static_cast<unsigned char>(digits);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ClearBZList(int port, int machine, const unsigned char* regNo, int hops,
                    const unsigned char* route) try {
  return SendRegNoBlock({port, machine, hops, route}, kClearBZList, regNo);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_RESET(int port, int, unsigned char* dst, int hops, const unsigned char* route) try {
  // The machine argument is ignored, as in PLX_ReadSerNo.
  return ReadInto({port, kAnyMachine, hops, route}, kReset, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_DebugGetMainPar(int port, int machine, unsigned char* dst, int hops,
                        const unsigned char* route) try {
  return ReadInto({port, machine, hops, route}, kDebugGetMainPar, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ServerClearPortData(int port, int machine, int hops, const unsigned char* route) try {
  // Ports 1 to 4 in order, each answer awaited and dropped; with the waits a call takes at least
  // 40 s and returns 0 unless an exception occurs.
  for (int k = 1; k <= kServerClearPorts; ++k) {
    FireAndForget({port, machine, hops, route}, kServerClearPortData, k);
    // The server clears one port's store before it takes the next command.
    terminal::LinkClock().SleepMs(kServerClearWaitMs);
  }
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_ClearData(int port, int value) try {
  // The answer is awaited but unused; 0 comes back whatever it was.
  FireAndForget({port, kAnyMachine}, kClearData, value);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_V23Beep(int port, int value) try {
  // As PLX_ClearData, with its own command and limits.
  FireAndForget({port, kAnyMachine}, kV23Beep, value);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}

int PLX_GetDllVer(unsigned char* buf) try {
  if (!buf) return kOutOfRange;
  // buf must take 6 bytes; no terminator is added.
  std::memcpy(buf, kDllVersion, sizeof kDllVersion);
  return 0;
} catch (...) {
  return terminal::kWriteFailed;
}
