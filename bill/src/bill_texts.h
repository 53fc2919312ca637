// The library's error texts. They are kept readable here as UTF-8 and handed
// to callers in GBK.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace bill {

enum class BillText {
  kCreateTargetFailed,  // target directory
  kSourceMissing,
  kChangeDirectoryFailed,  // directory
  kDeleteTargetFailed,     // file path
  kClearTargetFailed,
  kCopyFailed,  // source path, target path
  kNoSourceFile,
  kFileMissing,   // path
  kDateMismatch,  // path
  kTimeMismatch,  // path
  kOpenFailed,    // path
  kLineTooLong,   // line length
};

// The GBK text of `id` with its "%s" / "%d" places filled by `args` in order.
// Arguments are inserted as the bytes given (paths are already GBK).
std::string FormatBillText(BillText id, std::initializer_list<std::string_view> args = {});

}  // namespace bill
