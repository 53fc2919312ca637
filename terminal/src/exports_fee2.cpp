// The second fee terminal family: long record confirmations, user password
// entry, card freezing and thawing, shower settings, transfer lists by card
// number, counting unit and money, control delay and working mode. Each is
// one exchange; io outputs take at most what they hold.
#include "command.h"
#include "pollex411sfj.h"

namespace {

using terminal::Command;
using terminal::CommandExchange;
using terminal::kCardSize;
using terminal::kOutOfRange;
using terminal::kRegNoSize;
using terminal::ReadInto;
using terminal::SendRegNoBlock;
using terminal::Target;

// The family's commands: {command byte, t1, t2}. The bytes mean something
// else to the other families.
constexpr Command kEndUpRecordOne_V02{0x04, 150, 1000}, kEndUpRecordOne_V03{0x04, 150, 1000},
    kUserInputPassword{0x90, 150, 1000}, kGetUserInputPassword{0x91, 150, 1000},
    kFreezeCard{0x92, 1000, 1000}, kThawCard{0x93, 1000, 1000},
    kSetShowerPacketAndPassword{0x94, 150, 1000}, kGetShowerPacketAndPassword{0x95, 150, 1000},
    kSetCountUnitAndMoney{0x95, 150, 1000}, kSetVirementTotalListNo{0x9A, 150, 1000},
    kControlDelay{0x9A, 500, 1000}, kGetVirementTotalListNo{0x9B, 150, 1000},
    kSetWorkingMode{0x9B, 500, 1000}, kGetVirementListByDealCardNo{0x9C, 150, 1000},
    kClearVirementListByDealCardNo{0x9D, 150, 1000}, kGetCountUnitAndMoney{0x9E, 150, 1000};

// The long record confirmation: regNo, 20 D0 10, then `count` caller bytes.
int ConfirmLong(const Target& to, const Command& c, const unsigned char* regNo,
                const unsigned char* block, int count) {
  // Both pointers are checked before any exchange is built; `count` is not, and the two callers
  // pass the fixed lengths 9 and 3.
  if (!regNo || !block) return kOutOfRange;
  CommandExchange e;
  // The request is kRegNoSize bytes of registration number, the three fixed bytes, then the block;
  // with count 9 it is kRegNoSize + 12 bytes long.
  e.Put(regNo, kRegNoSize).PutByte(0x20).PutByte(0xD0).PutByte(0x10).Put(block, count);
  // Run's status is returned as is; no reply bytes are read back.
  return e.Run(to, c);
}

// regNo and `count` bytes sent; the reply (at most `count` bytes) into io.
int RegNoIo(const Target& to, const Command& c, const unsigned char* regNo, unsigned char* io,
            int sent, int capacity) {
  if (!regNo || !io) return kOutOfRange;
  CommandExchange e;
  // The first `sent` bytes of io go into the request here, before Run; only afterwards does
  // ReplyWithin write the reply into io, so one buffer serves as both input and output.
  e.Put(regNo, kRegNoSize).Put(io, sent);
  return e.ReplyWithin(e.Run(to, c), io, capacity);
}

}  // namespace

int EndUpRecordOne_V02(int port, int machine, const unsigned char* regNo,
                       const unsigned char* block, int hops, const unsigned char* route) try {
  // V02 sends a 9-byte block; V03 below sends 3 bytes under the same command byte and timings, so
  // the length is all that tells them apart.
  return ConfirmLong({port, machine, hops, route}, kEndUpRecordOne_V02, regNo, block, 9);
} catch (...) {
  // Any exception from the exchange becomes kWriteFailed, so none leaves this exported function;
  // every export in the file ends the same way.
  return terminal::kWriteFailed;
}

int EndUpRecordOne_V03(int port, int machine, const unsigned char* regNo,
                       const unsigned char* block, int hops, const unsigned char* route) try {
  return ConfirmLong({port, machine, hops, route}, kEndUpRecordOne_V03, regNo, block, 3);
} catch (...) {
  return terminal::kWriteFailed;
}

int UserInputPassword(int port, int machine) try {
  // No registration number and no payload: only the command itself goes out.
  return CommandExchange().Run({port, machine}, kUserInputPassword);
} catch (...) {
  return terminal::kWriteFailed;
}

int GetUserInputPassword(int port, int machine, unsigned char* dst) try {
  // A nullptr is passed where the other readers pass a registration number.
  return ReadInto({port, machine}, kGetUserInputPassword, nullptr, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int FreezeCard(int port, int machine, const unsigned char* card) try {
  // One card number of kCardSize bytes is the whole payload.
  return terminal::SendBlock({port, machine}, kFreezeCard, card, kCardSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int ThawCard(int port, int machine, const unsigned char* card1, const unsigned char* card2,
             const unsigned char* card3) try {
  CommandExchange e;
  // The three card numbers go out back to back, 3 × kCardSize bytes, with no registration number
  // in front.
  e.Put(card1, kCardSize).Put(card2, kCardSize).Put(card3, kCardSize);
  return e.Run({port, machine}, kThawCard);
} catch (...) {
  return terminal::kWriteFailed;
}

int Set_Shower_PacketAndPassword(int port, int machine, const unsigned char* regNo,
                                 const unsigned char* block, int hops,
                                 const unsigned char* route) try {
  // Only the block is checked here; regNo is handed to SendRegNoBlock as it is.
  if (!block) return kOutOfRange;
  return SendRegNoBlock({port, machine, hops, route}, kSetShowerPacketAndPassword, regNo, block,
                        3);
} catch (...) {
  return terminal::kWriteFailed;
}

int Get_Shower_PacketAndPassword(int port, int machine, const unsigned char* regNo,
                                 unsigned char* dst, int hops, const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  return ReadInto({port, machine, hops, route}, kGetShowerPacketAndPassword, regNo, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetCountUnitAndMoney(int port, int machine, const unsigned char* regNo,
                         const unsigned char* value) try {
  if (!value) return kOutOfRange;
  // Command byte 0x95 is shared with Get_Shower_PacketAndPassword; here it carries the
  // registration number and a 4-byte value.
  return SendRegNoBlock({port, machine}, kSetCountUnitAndMoney, regNo, value, 4);
} catch (...) {
  return terminal::kWriteFailed;
}

int Set_Virement_TotalListNo(int port, int machine, const unsigned char* regNo,
                             const unsigned char* count, int hops, const unsigned char* route) try {
  if (!count) return kOutOfRange;
  // The list count goes out as 2 bytes after the registration number.
  return SendRegNoBlock({port, machine, hops, route}, kSetVirementTotalListNo, regNo, count, 2);
} catch (...) {
  return terminal::kWriteFailed;
}

int ControlDelay(int port, int machine, const unsigned char* regNo, const unsigned char* delay,
                 int hops, const unsigned char* route) try {
  if (!delay) return kOutOfRange;
  // 0x9A is also Set_Virement_TotalListNo's byte; this command differs in t1, 500 against 150, and
  // in sending 1 byte instead of 2.
  return SendRegNoBlock({port, machine, hops, route}, kControlDelay, regNo, delay, 1);
} catch (...) {
  return terminal::kWriteFailed;
}

int Get_Virement_TotalListNo(int port, int machine, const unsigned char* regNo, unsigned char* dst,
                             int hops, const unsigned char* route) try {
  if (!regNo) return kOutOfRange;
  // 0x9B here reads; SetWorkingMode below sends a 1-byte mode under the same byte with a t1 of
  // 500.
  return ReadInto({port, machine, hops, route}, kGetVirementTotalListNo, regNo, dst);
} catch (...) {
  return terminal::kWriteFailed;
}

int SetWorkingMode(int port, int machine, const unsigned char* regNo, const unsigned char* mode,
                   int hops, const unsigned char* route) try {
  if (!mode) return kOutOfRange;
  return SendRegNoBlock({port, machine, hops, route}, kSetWorkingMode, regNo, mode, 1);
} catch (...) {
  return terminal::kWriteFailed;
}

int Get_Virement_ListByDealCardNo(int port, int machine, const unsigned char* regNo,
                                  unsigned char* io, int hops, const unsigned char* route) try {
  // The card number in io (kCardSize bytes) is sent and the reply, at most kCardSize bytes,
  // overwrites it, so io has to hold a full card number on entry.
  return RegNoIo({port, machine, hops, route}, kGetVirementListByDealCardNo, regNo, io, kCardSize,
                 kCardSize);
} catch (...) {
  return terminal::kWriteFailed;
}

int Clear_Virement_ListByDealCardNo(int port, int machine, const unsigned char* regNo,
                                    const unsigned char* card, int hops,
                                    const unsigned char* route) try {
  if (!card) return kOutOfRange;
  return SendRegNoBlock({port, machine, hops, route}, kClearVirementListByDealCardNo, regNo, card,
                        kCardSize);
} catch (...) {
  return terminal::kWriteFailed;
}

// Sends the registration number alone, whatever io holds.
int GetCountUnitAndMoney(int port, int machine, const unsigned char* regNo, unsigned char* io) try {
  // With sent at 0 nothing is read from io; the reply may fill up to 4 bytes of it.
  return RegNoIo({port, machine}, kGetCountUnitAndMoney, regNo, io, 0, 4);
} catch (...) {
  return terminal::kWriteFailed;
}
