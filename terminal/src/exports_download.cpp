// Program download export.
#include "command.h"
#include "download.h"
#include "pollex411sfj.h"

// Forwards every argument to terminal::LoadProgram and returns its status; any exception it throws
// becomes kWriteFailed instead of reaching the caller.
int Pollex411_LoadP(int port, int machine, const char* imageFile, int hops,
                    const unsigned char* route) try {
  return terminal::LoadProgram(port, machine, imageFile, hops, route);
} catch (...) {
  return terminal::kWriteFailed;
}
