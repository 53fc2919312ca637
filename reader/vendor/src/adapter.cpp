/*
 * Implements each reader operation on the maker's calls bound by BindVendor, around one
 * process-wide Reader whose handle and open flag Connect sets and Close clears. Every card
 * operation first checks that flag and otherwise fails through NotOpen. It then turns the maker's
 * nonzero results into the header's results, with Fail storing the code and GBK text as the last
 * error. Login selects the card itself; ReadBlock and WriteBlock only address block sector * 4 +
 * block and neither select nor log in.
 */
#include "adapter.h"

#include <climits>
#include <cstring>

#include "last_error.h"
#include "messages.h"
#include "notice.h"
#include "reader_model.h"
#include "vendor_library.h"

namespace reader_vendor {
namespace {

constexpr int kBlockSize = 16;
constexpr int kBlocksPerSector = 4;
// Sectors the block numbering sector * 4 + block reaches without landing in
// another sector's blocks (larger cards have sectors of 16 blocks above 31).
constexpr int kSectorCount = 32;
// On models with high_sectors_in_second_bank, sectors from here up log in through the second key
// bank.
constexpr int kFirstSecondBankSector = 16;
constexpr int kRequestAll = 1;
constexpr int kAnticollBits = 0;
constexpr int kKeyA = 0;
// Mode values given to load_key and the authentication calls: key_type 1 picks kKeyB, any other
// value kKeyA.
constexpr int kKeyB = 4;
// Used for both the beep after connect and Buzzer.
constexpr int kBeepTime = 10;

// The one reader of the process: handle is 0 whenever open is false.
struct Reader {
  long handle = 0;
  bool open = false;  // between a successful connect and close
};

Reader& TheReader() {
  static Reader reader;
  return reader;
}

const VendorCalls& Calls() { return *Vendor(); }
long Handle() { return TheReader().handle; }

// Stores `message` with `code` as the last error and gives `result` back.
int Fail(int result, int code, Message message) {
  // The text goes through "%s" so that a '%' in a message is never read as a format.
  StoreLastError(code, "%s", Gbk(message).c_str());
  return result;
}

// The failure of an operation that needs an open reader.
int NotOpen(int result) {
  // kNotOpen is itself the format: its %d gets the handle, which is 0 here because the handle is
  // nonzero only while open.
  StoreLastError(-1, Gbk(Message::kNotOpen).c_str(), static_cast<int>(Handle()));
  return result;
}

// Sector 31 block 3 gives block address 127, the last one this numbering reaches.
bool SectorValid(int sector) { return sector >= 0 && sector < kSectorCount; }
bool BlockValid(int sector, int block) {
  return SectorValid(sector) && block >= 0 && block < kBlocksPerSector;
}

// The card's serial number in the slot anticoll filled.
uint32_t LowWord(VendorSerial slot) { return static_cast<uint32_t>(slot & 0xFFFFFFFFu); }

// Request, anticollision and select of the card in the field. 0 or the
// operation's failure result.
int SelectCard() {
  const VendorCalls& v = Calls();
  unsigned int card_type = 0;
  int r = v.request(Handle(), kRequestAll, &card_type);
  // Request and anticollision failures both give -2 with the maker's result as the code; a select
  // failure returns the maker's result itself.
  if (r != 0) return Fail(-2, r, Message::kNoCard);
  VendorSerial serial = 0;
  r = v.anticoll(Handle(), kAnticollBits, &serial);
  if (r != 0) return Fail(-2, r, Message::kNoCard);
  unsigned char size = 0;
  r = v.select(Handle(), LowWord(serial), &size);
  if (r != 0) return Fail(r, r, Message::kSelectFailed);
  return 0;
}

// Only called with negative handles: values from INT_MIN to -1 convert as they are, anything lower
// becomes INT_MIN, so the result stays negative.
int ClampToInt(long value) { return value < INT_MIN ? INT_MIN : static_cast<int>(value); }

}  // namespace

int Connect(int port, int baud) {
  const ReaderModel& model = ThisReader();
  switch (BindVendor(model)) {
    case BindResult::kNotLoaded:
      Notify(Gbk(Message::kLibraryNotLoaded));
      return -1;
    case BindResult::kCallMissing:
      return -2;
    case BindResult::kBound:
      break;
  }
  // port - 1 wraps instead of overflowing for the smallest int.
  const int vendor_port = model.init_on_fixed_port
                              ? kFixedInitPort
                              : static_cast<int>(static_cast<unsigned>(port) - 1u);
  // For example, port 1 on QN_MH opens the maker's port 0; QN_D8 always opens port 100.
  const long handle = Calls().init(vendor_port, baud);
  // Only a negative handle is a failure; 0 or above is kept as the handle.
  if (handle < 0) {
    const int result = ClampToInt(handle);
    StoreLastError(-1, Gbk(Message::kOpenFailed).c_str(), result);
    return result;
  }
  // The state changes only after init succeeds.
  TheReader().handle = handle;
  TheReader().open = true;
  if (model.beep_after_connect) Calls().beep(handle, kBeepTime);
  return 0;
}

int Close() {
  Reader& reader = TheReader();
  if (!reader.open) return NotOpen(-2);
  const int r = Calls().exit(reader.handle);
  // On failure the handle and open flag are kept, so Close can be called again.
  if (r != 0) return Fail(-2, r, Message::kCloseFailed);
  // The maker's handle is dead now: nothing may use it again.
  reader.handle = 0;
  reader.open = false;
  return 0;
}

int ReadSeriesNo(uint32_t* serial) {
  if (!TheReader().open) return NotOpen(-2);
  const VendorCalls& v = Calls();
  unsigned int card_type = 0;
  // A request failure gives -2 and an anticollision failure the maker's result, neither storing a
  // last error; serial may be null.
  if (v.request(Handle(), kRequestAll, &card_type) != 0) return -2;
  VendorSerial value = 0;
  const int r = v.anticoll(Handle(), kAnticollBits, &value);
  if (r != 0) return r;
  if (serial) *serial = LowWord(value);
  return 0;
}

int RequestCardExist(uint32_t* serial, unsigned char* size) {
  if (!TheReader().open) return NotOpen(-2);
  uint32_t first = 0;
  // ReadSeriesNo already ran request and anticollision. Anticollision runs again here to get the
  // serial that select needs, but the serial reported is the first one. Outputs are written only
  // when every step succeeds.
  int r = ReadSeriesNo(&first);
  if (r != 0) return Fail(r, r, Message::kSerialFailed);
  const VendorCalls& v = Calls();
  VendorSerial again = 0;
  r = v.anticoll(Handle(), kAnticollBits, &again);
  if (r != 0) return Fail(-2, r, Message::kNoCard);
  unsigned char card_size = 0;
  r = v.select(Handle(), LowWord(again), &card_size);
  if (r != 0) return Fail(r, r, Message::kSelectFailed);
  if (serial) *serial = first;
  if (size) *size = card_size;
  return 0;
}

int Login(int sector, const unsigned char* key, int key_type) {
  if (!TheReader().open) return NotOpen(-2);
  // Sector and key are checked before the card is touched: an invalid sector or null key fails
  // with -3 and code -1, with no selection.
  if (!SectorValid(sector) || !key) return Fail(-3, -1, Message::kLoadKeyFailed);
  const int mode = key_type == 1 ? kKeyB : kKeyA;
  // A selection failure passes through with its own result and text.
  if (const int r = SelectCard(); r != 0) return r;
  const VendorCalls& v = Calls();
  int r = 0;
  if (ThisReader().high_sectors_in_second_bank && sector >= kFirstSecondBankSector) {
    // The second bank of keys: slot sector - 16, authenticated by the
    // sector's first block.
    const int slot = sector - kFirstSecondBankSector;
    r = v.load_key(Handle(), mode, slot, key);
    if (r != 0) return Fail(-3, r, Message::kLoadKeyFailed);
    r = v.authentication_2(Handle(), mode, slot, sector * kBlocksPerSector);
  } else {
    r = v.load_key(Handle(), mode, sector, key);
    if (r != 0) return Fail(-3, r, Message::kLoadKeyFailed);
    r = v.authentication(Handle(), mode, sector);
  }
  if (r != 0) return Fail(-4, r, Message::kKeyRefused);
  return 0;
}

int ReadBlock(int sector, int block, unsigned char* buf) {
  if (!TheReader().open) return NotOpen(-5);
  if (!BlockValid(sector, block) || !buf) return Fail(-5, -1, Message::kReadFailed);
  // The read goes into a local buffer, so buf is left untouched on failure.
  unsigned char data[kBlockSize] = {};
  const int r = Calls().read(Handle(), sector * kBlocksPerSector + block, data);
  if (r != 0) return Fail(-5, r, Message::kReadFailed);
  std::memcpy(buf, data, kBlockSize);
  return 0;
}

int WriteBlock(int sector, int block, const unsigned char* data) {
  if (!TheReader().open) return NotOpen(-6);
  // Every failure here returns -6 and leaves the last error as it was.
  if (!BlockValid(sector, block) || !data) return -6;
  unsigned char copy[kBlockSize];
  // The maker's write receives a local copy, not the caller's buffer.
  std::memcpy(copy, data, kBlockSize);
  if (Calls().write(Handle(), sector * kBlocksPerSector + block, copy) != 0) return -6;
  return 0;
}

int SleepCard() {
  if (!TheReader().open) return NotOpen(-7);
  const int r = Calls().halt(Handle());
  if (r == 0) return 0;
  // Only models with sleep_failure_reported store a text; the others return -7 alone.
  if (ThisReader().sleep_failure_reported) return Fail(-7, r, Message::kSleepFailed);
  return -7;
}

int Buzzer() {
  if (!TheReader().open) return NotOpen(-1);
  // The beep's result is ignored: once open, Buzzer always gives 0.
  Calls().beep(Handle(), kBeepTime);
  return 0;
}

}  // namespace reader_vendor
