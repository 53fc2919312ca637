// The 13 exports of the card-reader API.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "card.h"
#include "messages.h"
#include "pollex411dxq.h"
#include "reader_link.h"

namespace {

using namespace reader_serial;

constexpr size_t kBlockSize = 16;
constexpr size_t kKeySize = 6;
constexpr size_t kLastErrorCapacity = 1024;  // text of up to 1023 bytes and its 0

// Process-wide error record: code -1 and empty text until SetLastErrMsg first stores one.
struct LastErrorRecord {
  int code = -1;
  char text[kLastErrorCapacity] = {};
};

// A function-local static, built on first use and shared by every caller.
LastErrorRecord& LastError() {
  static LastErrorRecord record;
  return record;
}

// For commands with no request data whose reply data is not used: 0 or -1.
int SimpleCommand(uint8_t command) { return ReaderTransact(command, {}) == 0 ? 0 : -1; }

}  // namespace

extern "C" {

// Each export uses a function try block, so an exception becomes the export's failure result
// instead of leaving through noexcept.
int PLX_ConnectMF280(int port, int baud) noexcept try {
  return Connect(port, baud);
} catch (...) {
  return -1;
}

// Closing reports 0 even when an exception was caught.
int PLX_CloseMF280(void) noexcept try {
  CloseReaderPort();
  return 0;
} catch (...) {
  return 0;
}

int PLX_Login_With_UserKey(int sector, const unsigned char key[6], int keyType) noexcept try {
  if (!key) return -1;
  // Fourteen request bytes: the sector, a key-type byte, then the key at offset 2 for key A or
  // offset 8 for key B, with all other bytes zero. Sector 7 with key A gives 07 02 a1..a6 and then
  // six zero bytes.
  std::array<uint8_t, 14> request{};
  request[0] = static_cast<uint8_t>(sector);
  const bool key_b = keyType != 0;
  request[1] = key_b ? 0x42 : 0x02;
  std::memcpy(request.data() + (key_b ? 8 : 2), key, kKeySize);
  return ReaderTransact(kCmdLogin, request) == 0 ? 0 : -1;
} catch (...) {
  return -1;
}

int PLX_ReadBlock(int sector, int block, unsigned char buf[16]) noexcept try {
  const uint8_t request[2] = {static_cast<uint8_t>(sector), static_cast<uint8_t>(block)};
  if (ReaderTransact(kCmdReadBlock, request) != 0) return -1;
  std::span<const uint8_t> data = ReplyData();
  // The block reply must be exactly 16 bytes; with a null buf the read still happens and nothing
  // is copied.
  if (data.size() != kBlockSize) {
    SetFrameError(kErrShortReply);
    return -1;
  }
  if (buf) std::memcpy(buf, data.data(), kBlockSize);
  return 0;
} catch (...) {
  return -1;
}

int PLX_WriteBlock(int sector, int block, unsigned char data[16]) noexcept try {
  if (!data) return -1;
  std::array<uint8_t, 2 + kBlockSize> request;
  request[0] = static_cast<uint8_t>(sector);
  request[1] = static_cast<uint8_t>(block);
  std::memcpy(request.data() + 2, data, kBlockSize);
  if (ReaderTransact(kCmdWriteBlock, request) != 0) return -1;
  std::span<const uint8_t> reply = ReplyData();
  // Only the first 16 reply bytes are copied back; a shorter reply leaves the rest of data as it
  // was sent.
  std::memcpy(data, reply.data(), std::min(reply.size(), kBlockSize));
  return 0;
} catch (...) {
  return -1;
}

int MF_ReadSeriesNo(unsigned char* buf) noexcept try {
  return ReadSeriesNo(buf);
} catch (...) {
  return -1;
}

int PLX_RequestCardExist(uint32_t* serial, unsigned char* size) noexcept try {
  return RequestCardExist(serial, size);
} catch (...) {
  return -1;
}

int PLX_SleepCard(void) noexcept try {
  return SimpleCommand(kCmdHalt);
} catch (...) {
  return -1;
}

int PLX_ControlBuzzer(void) noexcept try {
  return SimpleCommand(kCmdBuzzer);
} catch (...) {
  return -1;
}

int PLX_GetDllVersion(char* version, char* description) noexcept try {
  const std::string& text = DescriptionText();
  if (version) std::strcpy(version, kVersionText);
  if (description) std::memcpy(description, text.c_str(), text.size() + 1);
  // Each text is copied when its pointer is set; the result is -1 only when one of the texts is
  // empty.
  return (kVersionText[0] == 0 || text.empty()) ? -1 : 0;
} catch (...) {
  return -1;
}

int PLX_GetLastErr(int* code, char* text) noexcept {
  const LastErrorRecord& record = LastError();
  if (code) *code = record.code;
  // Copies the text with its terminating 0; the result is always 0.
  if (text) std::memcpy(text, record.text, std::strlen(record.text) + 1);
  return 0;
}

int GetMFLastErr(void) noexcept { return FrameError(); }

void SetLastErrMsg(int code, const char* format, ...) noexcept {
  LastErrorRecord& record = LastError();
  record.code = code;
  // The text is cleared first, so a null format leaves an empty text with the new code.
  record.text[0] = 0;
  if (!format) return;
  va_list args;
  va_start(args, format);
  // vsnprintf stops at 1023 bytes and its 0, so a 3000-byte text is stored as its first 1023
  // bytes.
  std::vsnprintf(record.text, sizeof record.text, format, args);
  va_end(args);
}

}  // extern "C"
