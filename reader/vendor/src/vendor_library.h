// The reader maker's library: loaded by file name at the first connect, every
// call it must have resolved at once, and kept loaded for the life of the
// process. The call shapes are the ones the adapter uses.
#pragma once

#include <cstdint>
#include <string>

#include "reader_model.h"

namespace reader_vendor {

// The makers' serial numbers are `unsigned long`: 4 bytes where their
// libraries were first built, 8 on 64-bit Linux. The adapter hands anticoll
// an 8-byte slot and select an 8-byte value, so a library of either width
// stays inside them; the serial is the slot's low 32 bits (its first 4
// bytes on this little-endian target, whichever width wrote them).
using VendorSerial = uint64_t;

struct VendorCalls {
  long (*init)(int port, long baud);  // device handle, negative on failure
  int (*exit)(long handle);
  int (*request)(long handle, int mode, unsigned int* card_type);
  int (*anticoll)(long handle, int bits, VendorSerial* serial);
  int (*select)(long handle, VendorSerial serial, unsigned char* size);
  int (*load_key)(long handle, int mode, int sector, const unsigned char* key);
  int (*authentication)(long handle, int mode, int sector);
  int (*authentication_2)(long handle, int mode, int key_number, int block);
  int (*read)(long handle, int block, unsigned char* data);
  int (*write)(long handle, int block, const unsigned char* data);
  int (*halt)(long handle);
  int (*beep)(long handle, int time);
};

enum class BindResult { kBound, kNotLoaded, kCallMissing };

// Loads and resolves the library of `model` unless that is done already.
BindResult BindVendor(const ReaderModel& model);
// The resolved calls; null until BindVendor succeeded.
const VendorCalls* Vendor();

}  // namespace reader_vendor
