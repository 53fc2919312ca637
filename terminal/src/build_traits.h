// The two builds of the library come from one source. The compile definition
// PLX_TERMINAL_VARIANT picks one (1: older, 2: newer); every value in which
// the builds differ is read from the table below, and `#if` appears only
// where an export exists in one build alone or changes its signature.
#pragma once

#include "platform/serial_line.h"

#if !defined(PLX_TERMINAL_VARIANT) || (PLX_TERMINAL_VARIANT != 1 && PLX_TERMINAL_VARIANT != 2)
#error "PLX_TERMINAL_VARIANT must be 1 (older build) or 2 (newer build)"
#endif

namespace terminal {

struct BuildTraits {
  const char* name;
  // Purge requests made before every write, one call each.
  unsigned write_purges[2];
  // Whether a reply to machine 255 must come from machine 255 too.
  bool check_reply_machine_255;
  // How long the terminal identity query waits for its reply to start, ms.
  int identity_start_timeout;
};

inline constexpr BuildTraits kNewerBuild = {
    "newer",
    {platform::kPurgeTxClear, platform::kPurgeRxClear},
    false,
    200,
};

inline constexpr BuildTraits kOlderBuild = {
    "older",
    {platform::kPurgeTxAbort | platform::kPurgeTxClear,
     platform::kPurgeRxAbort | platform::kPurgeRxClear},
    true,
    1000,
};

inline constexpr bool kIsOlderBuild = PLX_TERMINAL_VARIANT == 1;
inline constexpr const BuildTraits& kBuild = kIsOlderBuild ? kOlderBuild : kNewerBuild;

}  // namespace terminal
