// The cell classes the sheet targets read, registered once per process.
#pragma once

#include "zqengine/cells.h"
#include "zqengine/manager.h"

namespace fuzz {

inline void RegisterSheetCellClasses() {
  static const bool registered = [] {
    zqengine::RegisterCellClasses(zqengine::GetManager());
    return true;
  }();
  (void)registered;
}

}  // namespace fuzz
