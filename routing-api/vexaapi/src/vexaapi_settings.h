// Choices of this layer that are not call arguments.
#pragma once

namespace vexaapi {

// VEXACheckDataArrived asks the routing library with this time-out: one poll
// that does not wait, because a check must not block its caller.
inline constexpr int kCheckDataArrivedTimeoutMs = 0;

}  // namespace vexaapi
