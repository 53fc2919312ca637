// Copying every bill file of one extension from a source directory into a
// target directory.
#pragma once

#include <string>
#include <string_view>

#include "file_system.h"

namespace bill {

inline constexpr int kClearTargetMode = 2;

struct CopyRequest {
  int mode = 0;  // kClearTargetMode empties the target's files first
  std::string_view extension;
  std::string_view sub_directory;
  std::string_view source_directory;
  std::string_view target_root;
};

// Returns 0 or a negative code (see CopyFileToDest); on a code other than -1
// `error_text` receives the GBK text.
int CopyBillFiles(FileSystem& fs, const CopyRequest& request, std::string* error_text);

}  // namespace bill
