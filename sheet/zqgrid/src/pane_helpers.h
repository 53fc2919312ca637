// Small helpers the pane's source files share.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>

#include "zqengine/slist.h"

namespace zqgrid::pane {

inline int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The line containing `pixel` in `sizes` (content coordinates).
inline int32_t LineAt(const zqengine::TZeroSList& sizes, int64_t pixel) {
  int64_t p = pixel;
  return sizes.Locate(p);
}

}  // namespace zqgrid::pane
