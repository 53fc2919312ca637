/*
 * Reads and sets a line's speed through termios2: fetch the current settings, mark both directions
 * BOTHER and store the rate itself.
 */
#include "serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace platform::internal {

bool SetSpeedTermios2(int fd, int baud) {
  struct termios2 tio {};
  if (baud <= 0 || ioctl(fd, TCGETS2, &tio) != 0) return false;
  // Clears the output baud bits and their input copy shifted by IBSHIFT, so BOTHER replaces both.
  tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  tio.c_ispeed = static_cast<speed_t>(baud);
  tio.c_ospeed = static_cast<speed_t>(baud);
  return ioctl(fd, TCSETS2, &tio) == 0;
}

int GetSpeedTermios2(int fd) {
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) return 0;
  return static_cast<int>(tio.c_ospeed);
}

}  // namespace platform::internal
