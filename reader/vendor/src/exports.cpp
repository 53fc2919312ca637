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
#include "reader/export_barrier.h"
#include "reader_model.h"

using reader::Guarded;
using namespace reader_vendor;

extern "C" {

int PLX_ConnectMF280(int port, int baud) noexcept {
  return Guarded(-1, [&] { return Connect(port, baud); });
}

int PLX_CloseMF280(void) noexcept {
  return Guarded(-2, [] { return Close(); });
}

int PLX_Login_With_UserKey(int sector, const unsigned char key[6], int keyType) noexcept {
  return Guarded(-2, [&] { return Login(sector, key, keyType); });
}

int PLX_ReadBlock(int sector, int block, unsigned char buf[16]) noexcept {
  return Guarded(-5, [&] { return ReadBlock(sector, block, buf); });
}

int PLX_WriteBlock(int sector, int block, unsigned char data[16]) noexcept {
  return Guarded(-6, [&] { return WriteBlock(sector, block, data); });
}

int MF_ReadSeriesNo(uint32_t* serial) noexcept {
  return Guarded(-2, [&] { return ReadSeriesNo(serial); });
}

int PLX_RequestCardExist(uint32_t* serial, unsigned char* size) noexcept {
  return Guarded(-2, [&] { return RequestCardExist(serial, size); });
}

int PLX_SleepCard(void) noexcept {
  return Guarded(-7, [] { return SleepCard(); });
}

int PLX_ControlBuzzer(void) noexcept {
  return Guarded(-1, [] { return Buzzer(); });
}

int PLX_GetDllVersion(char* version, char* description) noexcept {
  return Guarded(-1, [&] {
    const std::string text = platform::Utf8ToGbk(ThisReader().description);
    if (version) std::strcpy(version, kVersionText);
    if (description) std::memcpy(description, text.c_str(), text.size() + 1);
    return (kVersionText[0] == 0 || text.empty()) ? -1 : 0;
  });
}

int PLX_GetLastErr(int* code, char* text) noexcept {
  CopyLastError(code, text);
  return 0;
}

int GetMFLastErr(void) noexcept { return 0; }

void SetLastErrMsg(int code, const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  StoreLastErrorV(code, format, args);
  va_end(args);
}

}  // extern "C"
