// Settings of the library that are not call arguments, and the seams tests
// use to replace time: every wait and time-out of the library reads its
// length here, every rule that counts time reads the clock here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vexa {

struct Timing {
  int64_t wait_slice_ms = 10000;  // longest single wait of a frame receive
  int64_t body_wait_ms = 10000;   // wait for a body, a header's rest, a short type
  int64_t reply_wait_ms = 10000;  // wait for the reply to a request
  int64_t key_exchange_wait_ms = 10000;
  int64_t supervision_period_ms = 1000;
  int64_t exit_wait_ms = 2000;      // longest wait of VexaExit for the background threads
  int64_t ping_stall_limit_s = 10;  // a keepalive send blocked longer is a dead link
  int64_t idle_threshold_s = 4;     // seconds without traffic before a keepalive
};

// The process-wide timing settings; tests shorten them before they start.
Timing& Timings();

// The clock of the library (the system clock unless a test installs another).
platform::Clock& Clock();
// Installs `clock` (not owned); nullptr restores the system clock.
void SetClock(platform::Clock* clock);

// The cipher-type-0 key text: 12 lowercase letters, "brudelfompix" unless the
// environment variable VEXALIB_TYPE0_KEY gives another valid text.
inline constexpr const char* kType0KeyVariable = "VEXALIB_TYPE0_KEY";
inline constexpr const char* kDefaultType0Key = "brudelfompix";
std::string Type0Key();
// Re-reads the environment (VexaInit does this); an invalid value keeps the default.
void LoadSettingsFromEnvironment();
// Sets the key text directly; returns false (and changes nothing) when it is
// not 12 lowercase letters.
bool SetType0Key(const std::string& key);

// A test seam over every readiness wait of the socket layer.
class WaitObserver {
 public:
  virtual ~WaitObserver() = default;
  // Called before a wait of `timeout_ms` (-1 = no limit) on `fd`. Returning
  // true skips the real wait and reports a time-out, so a test can step a
  // ManualClock instead of sleeping.
  virtual bool BeforeWait(int fd, int64_t timeout_ms) = 0;
};
// Installs `observer` (not owned); nullptr removes it.
void SetWaitObserver(WaitObserver* observer);
WaitObserver* CurrentWaitObserver();

}  // namespace vexa
