// A stand-in for a reader maker's card-reader library, built once per maker
// (FAKE_VENDOR_PREFIX dc or rf, FAKE_VENDOR_EXTRA_CALLS for the maker whose
// library has three calls more) from the call list the vendor adapters use.
// It plays one card on one reader: every call is written to a log, every
// result can be set by the test, and blocks remember what was written.
// FAKE_VENDOR_INCOMPLETE leaves out the card call, which the adapters bind
// but never call, to show that binding needs every name.
// FAKE_VENDOR_WIDE_SERIAL takes the serial number as an `unsigned long` of
// this platform (8 bytes), as a maker's library built for 64-bit Linux from
// the maker's own declarations would; without it the serial has 4 bytes.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#ifndef FAKE_VENDOR_PREFIX
#error "FAKE_VENDOR_PREFIX must be dc or rf"
#endif

#define FAKE_JOIN2(a, b) a##_##b
#define FAKE_JOIN(a, b) FAKE_JOIN2(a, b)
#define VENDOR(name) FAKE_JOIN(FAKE_VENDOR_PREFIX, name)
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

#ifdef FAKE_VENDOR_WIDE_SERIAL
using MakerSerial = unsigned long;
#else
using MakerSerial = uint32_t;
#endif

namespace {

constexpr long kDefaultHandle = 7;
constexpr int kBlocks = 256;
constexpr int kBlockSize = 16;

struct Reader {
  std::string log;
  std::map<std::string, long> results;
  std::map<std::string, int> counts;
  uint32_t serial = 0x12345678;
  unsigned char size = 8;
  unsigned char blocks[kBlocks][kBlockSize];

  Reader() { Reset(); }
  void Reset() {
    log.clear();
    results.clear();
    counts.clear();
    serial = 0x12345678;
    size = 8;
    for (int b = 0; b < kBlocks; ++b) std::memset(blocks[b], b, kBlockSize);
  }
  // The result set for this call's n-th time ("anticoll#2"), else the one
  // set for every time ("anticoll"), else `otherwise`.
  long ResultOf(const char* call, long otherwise = 0) {
    const int n = ++counts[call];
    auto it = results.find(std::string(call) + "#" + std::to_string(n));
    if (it == results.end()) it = results.find(call);
    return it == results.end() ? otherwise : it->second;
  }
  void Log(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log += line;
    log += '\n';
  }
};

Reader& TheReader() {
  static Reader reader;
  return reader;
}

std::string HexOf(const unsigned char* bytes, int count) {
  std::string hex;
  char two[3];
  for (int i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, "%02x", bytes[i]);
    hex += two;
  }
  return hex;
}

}  // namespace

// The calls of the reader maker's library.

FAKE_EXPORT long VENDOR(init)(int port, long baud) {
  TheReader().Log("init %d %ld", port, baud);
  return TheReader().ResultOf("init", kDefaultHandle);
}

FAKE_EXPORT int VENDOR(exit)(long handle) {
  TheReader().Log("exit %ld", handle);
  return static_cast<int>(TheReader().ResultOf("exit"));
}

FAKE_EXPORT int VENDOR(request)(long handle, int mode, unsigned int* card_type) {
  TheReader().Log("request %ld %d", handle, mode);
  const int result = static_cast<int>(TheReader().ResultOf("request"));
  if (result == 0) *card_type = 4;
  return result;
}

FAKE_EXPORT int VENDOR(anticoll)(long handle, int bits, MakerSerial* serial) {
  TheReader().Log("anticoll %ld %d", handle, bits);
  const int result = static_cast<int>(TheReader().ResultOf("anticoll"));
  if (result == 0) *serial = TheReader().serial;
  return result;
}

FAKE_EXPORT int VENDOR(select)(long handle, MakerSerial serial, unsigned char* size) {
  TheReader().Log("select %ld %08lx", handle, static_cast<unsigned long>(serial));
  const int result = static_cast<int>(TheReader().ResultOf("select"));
  if (result == 0) *size = TheReader().size;
  return result;
}

FAKE_EXPORT int VENDOR(load_key)(long handle, int mode, int sector, const unsigned char* key) {
  TheReader().Log("load_key %ld %d %d %s", handle, mode, sector, HexOf(key, 6).c_str());
  return static_cast<int>(TheReader().ResultOf("load_key"));
}

FAKE_EXPORT int VENDOR(authentication)(long handle, int mode, int sector) {
  TheReader().Log("authentication %ld %d %d", handle, mode, sector);
  return static_cast<int>(TheReader().ResultOf("authentication"));
}

FAKE_EXPORT int VENDOR(authentication_2)(long handle, int mode, int key_number, int block) {
  TheReader().Log("authentication_2 %ld %d %d %d", handle, mode, key_number, block);
  return static_cast<int>(TheReader().ResultOf("authentication_2"));
}

FAKE_EXPORT int VENDOR(read)(long handle, int block, unsigned char* data) {
  TheReader().Log("read %ld %d", handle, block);
  const int result = static_cast<int>(TheReader().ResultOf("read"));
  if (result == 0) std::memcpy(data, TheReader().blocks[block & 0xFF], kBlockSize);
  return result;
}

FAKE_EXPORT int VENDOR(write)(long handle, int block, const unsigned char* data) {
  TheReader().Log("write %ld %d %s", handle, block, HexOf(data, kBlockSize).c_str());
  const int result = static_cast<int>(TheReader().ResultOf("write"));
  if (result == 0) std::memcpy(TheReader().blocks[block & 0xFF], data, kBlockSize);
  return result;
}

FAKE_EXPORT int VENDOR(halt)(long handle) {
  TheReader().Log("halt %ld", handle);
  return static_cast<int>(TheReader().ResultOf("halt"));
}

FAKE_EXPORT int VENDOR(beep)(long handle, int time) {
  TheReader().Log("beep %ld %d", handle, time);
  return static_cast<int>(TheReader().ResultOf("beep"));
}

#ifndef FAKE_VENDOR_INCOMPLETE
FAKE_EXPORT int VENDOR(card)(long handle, int mode, MakerSerial* serial) {
  TheReader().Log("card %ld %d", handle, mode);
  *serial = TheReader().serial;
  return 0;
}
#endif

#ifdef FAKE_VENDOR_EXTRA_CALLS
// Calls only one maker's library has; the adapters bind them, never call them.
FAKE_EXPORT int dc_check_write(long handle) {
  TheReader().Log("check_write %ld", handle);
  return 0;
}
FAKE_EXPORT int dc_initval(long handle) {
  TheReader().Log("initval %ld", handle);
  return 0;
}
FAKE_EXPORT int dc_authentication_pass(long handle) {
  TheReader().Log("authentication_pass %ld", handle);
  return 0;
}
#endif

// The test's handle on the fake (see testing/fake_vendor.h).

FAKE_EXPORT void fake_vendor_reset() { TheReader().Reset(); }

FAKE_EXPORT void fake_vendor_set_result(const char* call, long result) {
  TheReader().results[call] = result;
}

FAKE_EXPORT const char* fake_vendor_calls() { return TheReader().log.c_str(); }

FAKE_EXPORT void fake_vendor_set_card(uint32_t serial, unsigned char size) {
  TheReader().serial = serial;
  TheReader().size = size;
}
