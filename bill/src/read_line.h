// Reading one line of a bill file into four parts of 252 bytes.
#pragma once

#include <string>
#include <string_view>

#include "file_system.h"

namespace bill {

inline constexpr int kPartCount = 4;
inline constexpr size_t kPartBytes = 252;                   // bytes of the line per part
inline constexpr size_t kPartBufferBytes = kPartBytes + 1;  // with its NUL
inline constexpr size_t kMaxLineBytes = kPartBytes * kPartCount;

struct LineRequest {
  std::string_view extension;
  std::string_view base_name;
  std::string_view sub_directory;
  std::string_view root_directory;
};

// The caller's in-out values; every pointer is valid.
struct LineCursor {
  int* line_number;
  int* stamp_low;
  int* stamp_high;
  int* at_end;
  char* parts[kPartCount];
  int* counts[kPartCount];
};

// Returns 0 or a negative code (see ReadOneLineFromFile); on a code other than
// -1 `error_text` receives the GBK text.
int ReadBillLine(FileSystem& fs, const LineRequest& request, const LineCursor& cursor,
                 std::string* error_text);

}  // namespace bill
