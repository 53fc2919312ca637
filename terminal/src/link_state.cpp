#include "link_state.h"

namespace terminal {
namespace {
platform::Clock* g_clock = nullptr;
}  // namespace

LinkState& Link() {
  static LinkState state;
  return state;
}

platform::Clock& LinkClock() { return g_clock ? *g_clock : platform::SystemClock(); }

void SetLinkClock(platform::Clock* clock) { g_clock = clock; }

}  // namespace terminal
