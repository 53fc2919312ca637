// The card reader on its own line: exchanges with machine 255, the two reply
// layouts' field helpers, the build differences of the reader commands, and
// the debit log.
#pragma once

#include <cstdint>
#include <string>

#include "build_traits.h"
#include "command.h"

namespace terminal {

enum CardCommand : uint8_t {
  kCardRead = 0xCC,
  kCardReadBeep = 0x76,
  kCardReadInfo = 0x6C,
  kCardReadPerson = 0x6D,
  kCardReadLibrary = 0x6B,
  kCardDebit = 0xCD,
  kCardFreeze = 0x92,
  kCardTransfer = 0x93,
  kCardDisplayText = 0xCF,
  kCardDisplayAmount = 0x75,
  kCardSearchSense = 0x96,
  kCardReadSense = 0x97,
  kCardOpenChannel = 0x99,
  kCardReadMoneyOrlenby = 0x7B,
  kCardDebitOrlenby = 0x7C,
};

// Where the builds' reader commands differ; read in one place.
struct CardTraits {
  int raw_read_start;      // ReadCardRaw / ReadCardInfoRaw t1
  int person_start;        // PLX_ReadPersonBasicInf_V01 t1
  int debit_start;         // PLX_DelMoney_v01 t1
  int freeze_start;        // PLX_FreezePacket_v01 t1
  int transfer_start;      // PLX_TrawAndDelMoney_v01 t1
  bool layout_b_retries;   // status 8 (and 3) asked again
  bool trim_person_texts;  // PLX_ReadPersonBasicInf_V01 trims
  bool log_debits;         // DecCard writes "log.txt"
};

inline constexpr CardTraits kNewerCard = {1000, 1500, 5000, 5000, 5000, true, true, true};
inline constexpr CardTraits kOlderCard = {500, 1000, 2000, 800, 2000, false, false, false};
inline constexpr const CardTraits& kCard = kIsOlderBuild ? kOlderCard : kNewerCard;

// The largest value the 3 bytes of an amount or card number carry.
inline constexpr int kMax24Bit = 0xFFFFFF;
// Pause between the retried purse commands, ms.
inline constexpr int kCardRetryWaitMs = 1000;

// One reply from the reader.
struct CardReply {
  uint8_t data[256] = {};
  int length = 0;
};

// One exchange with machine 255, no relays: the reader's status or a link code.
int CardTransact(int port, int command, int t1, int t2, const uint8_t* request, int count,
                 CardReply* reply);

// "%07d" of a 24-bit card number into cardNo[8]; -8 (nothing written) when
// it needs more than 7 digits.
int FormatCardNumber(uint32_t number, char* out);
// Status remaps of the reader commands.
inline int RemapBusy(int status) { return status == 2 ? 1 : status; }
inline int RemapDebit(int status) { return status == 9 ? 15 : RemapBusy(status); }

// Appends one line for a DecCard call to "log.txt" in the working directory:
// the local time, the 3 amount bytes as a little-endian number, the result,
// and the amount bytes in hexadecimal. Skipped silently when the file cannot
// be opened, or is not a regular file (a link is never followed).
void LogDebit(const uint8_t amount[3], int result);
// The line LogDebit writes, GBK.
std::string DebitLogLine(const char* time_text, const uint8_t amount[3], int result);

}  // namespace terminal
