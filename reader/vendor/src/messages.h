// The adapter's texts. Kept readable (UTF-8) here; hosts receive them in GBK.
#pragma once

#include <string>

namespace reader_vendor {

enum class Message {
  kLibraryNotLoaded,  // the notice when the maker's library cannot be loaded
  kOpenFailed,        // format: the maker's result
  kCloseFailed,
  kSerialFailed,
  kNoCard,
  kSelectFailed,
  kLoadKeyFailed,
  kKeyRefused,
  kReadFailed,
  kSleepFailed,
  kNotOpen,  // format: the device handle
};

// The GBK bytes of a message; the formats keep their "%d".
const std::string& Gbk(Message message);

extern const char kVersionText[];

}  // namespace reader_vendor
