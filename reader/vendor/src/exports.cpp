// The 13 exports of the card-reader API: each runs its operation behind the
// exception barrier.
#include <cstdarg>
#include <cstring>
#include <string>

#include "adapter.h"
#include "last_error.h"
#include "messages.h"
#include "platform/gbk.h"
#include "qn_reader.h"
#include "reader_model.h"

using namespace reader_vendor;

extern "C" {

// Each export wraps its operation in a function-try-block. Any exception becomes that export's
// usual failure result, with no last error stored for it.
int PLX_ConnectMF280(int port, int baud) noexcept try {
  return Connect(port, baud);
} catch (...) {
  return -1;
}

int PLX_CloseMF280(void) noexcept try {
  return Close();
} catch (...) {
  return -2;
}

int PLX_Login_With_UserKey(int sector, const unsigned char key[6], int keyType) noexcept try {
  return Login(sector, key, keyType);
} catch (...) {
  return -2;
}

int PLX_ReadBlock(int sector, int block, unsigned char buf[16]) noexcept try {
  return ReadBlock(sector, block, buf);
} catch (...) {
  return -5;
}

int PLX_WriteBlock(int sector, int block, unsigned char data[16]) noexcept try {
  return WriteBlock(sector, block, data);
} catch (...) {
  return -6;
}

int MF_ReadSeriesNo(uint32_t* serial) noexcept try {
  return ReadSeriesNo(serial);
} catch (...) {
  return -2;
}

int PLX_RequestCardExist(uint32_t* serial, unsigned char* size) noexcept try {
  return RequestCardExist(serial, size);
} catch (...) {
  return -2;
}

int PLX_SleepCard(void) noexcept try {
  return SleepCard();
} catch (...) {
  return -7;
}

int PLX_ControlBuzzer(void) noexcept try {
  return Buzzer();
} catch (...) {
  return -1;
}

// The version and description buffers must hold both texts with their terminating 0: 20 and 80
// bytes.
int PLX_GetDllVersion(char* version, char* description) noexcept try {
  const std::string text = platform::Utf8ToGbk(ThisReader().description);
  if (version) std::strcpy(version, kVersionText);
  if (description) std::memcpy(description, text.c_str(), text.size() + 1);
  // Returns -1 only when either text is empty; the buffers have already been written by then.
  return (kVersionText[0] == 0 || text.empty()) ? -1 : 0;
} catch (...) {
  return -1;
}

// There is no try block here, since CopyLastError only copies the code and text.
int PLX_GetLastErr(int* code, char* text) noexcept {
  CopyLastError(code, text);
  return 0;
}

int GetMFLastErr(void) noexcept { return 0; }

// Host text goes into the same record as the adapter's own failures and is cut to 1023 bytes.
void SetLastErrMsg(int code, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  StoreLastErrorV(code, format, args);
  va_end(args);
}

}  // extern "C"
