// What sets the two vendor adapters apart. The adapter is one source; each
// library is built with its own model (this_reader.cpp).
#pragma once

#include <span>

namespace reader_vendor {

struct ReaderModel {
  const char* call_prefix;                   // of every call in the maker's library
  const char* library_setting;               // environment variable naming the library
  const char* default_library;               // its file name when the setting is empty
  std::span<const char* const> extra_calls;  // bound, never called
  bool init_on_fixed_port;                   // the maker's port is always kFixedInitPort
  bool beep_after_connect;
  bool high_sectors_in_second_bank;  // sectors 16..31 log in through authentication_2
  bool sleep_failure_reported;
  const char* description;  // UTF-8; the library reports it in GBK
};

inline constexpr int kFixedInitPort = 100;

// The model this library was built with.
const ReaderModel& ThisReader();

}  // namespace reader_vendor
