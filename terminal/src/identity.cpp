/*
 * Reads a terminal's identity through one link exchange addressed to machine 255.
 */
#include "identity.h"

#include "build_traits.h"
#include "link.h"
#include "link_state.h"

namespace terminal {

int QueryIdentity(int port, uint8_t* reply, int* length, int hops, const uint8_t* route) {
  *length = 0;
  // The request carries no data: *length is zeroed first since TermTransact takes it as the
  // request count.
  return TermTransact(port, 255, kCommandReadIdentity, kBuild.identity_start_timeout,
                      kBodyTimeoutShort, length, reply, hops, route);
}

}  // namespace terminal
