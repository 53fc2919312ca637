// Values fixed by the devices' firmware that the library must send but has
// not been given. PROVISIONAL, every one of them: each is a placeholder
// until the device owner supplies the real value, and a device that checks
// it will refuse what is sent with these. They are kept here, together, so
// that supplying them touches one file.
#pragma once

#include <cstdint>

namespace terminal::provisional {

// Per-position addends of the authorization block scrambler (9 positions).
inline constexpr uint8_t kAuthAddends[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

// The terminal loader's guard word: 5 ASCII bytes, the data of the loader
// entry command.
inline constexpr uint8_t kLoaderGuardWord[5] = {'L', 'O', 'A', 'D', 'P'};

// The terminal loader's start block: 5 bytes, the data of its start command.
inline constexpr uint8_t kLoaderStartBlock[5] = {0x00, 0x00, 0x00, 0x00, 0x00};

// Fee terminal provisioning: the addends of the first four authorization
// bytes in the check byte, and the one-byte key of the scrambled block.
inline constexpr uint8_t kPosCheckAddends[4] = {0, 0, 0, 0};
inline constexpr uint8_t kPosAuthKey = 0x00;

}  // namespace terminal::provisional
