// Line speeds through termios2, which takes any rate in bits per second. Kept
// apart because the kernel's termios2 header and the C library's <termios.h>
// cannot meet in one source file.
#pragma once

namespace platform::internal {

// Sets input and output speed to `baud`; false when the driver refuses.
bool SetSpeedTermios2(int fd, int baud);
// The output speed in bits per second, 0 when it cannot be read.
int GetSpeedTermios2(int fd);

}  // namespace platform::internal
