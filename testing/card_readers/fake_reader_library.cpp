// Reader libraries that go wrong in the ways the selector must survive, built
// once per way: FAKE_READER_NO_VERSION has no PLX_GetDllVersion;
// FAKE_READER_VERSION_RESULT makes it return that value; FAKE_READER_LONG_TEXTS
// writes texts longer than the 20 and 80 bytes it promises.
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

FAKE_EXPORT int PLX_ConnectMF280(int, int) { return -1; }

#ifndef FAKE_READER_NO_VERSION
FAKE_EXPORT int PLX_GetDllVersion(char* version, char* description) {
#ifdef FAKE_READER_LONG_TEXTS
  // 40 ASCII bytes; then 100 two-byte GBK characters, so byte 79 is the
  // first half of a character.
  std::memset(version, 'v', 40);
  version[40] = 0;
  for (int i = 0; i < 100; ++i) {
    description[2 * i] = '\xB6';  // GBK "动"
    description[2 * i + 1] = '\xAF';
  }
  description[200] = 0;
  return 0;
#else
  std::strcpy(version, "v9.9");
  std::strcpy(description, "fake");
  return FAKE_READER_VERSION_RESULT;
#endif
}
#endif
