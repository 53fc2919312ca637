// Program download: the image as the loader receives it, and the relays on
// the way switched into pass-through and back.
#pragma once

#include <array>
#include <cstdint>

namespace terminal {

inline constexpr int kImageBlockSize = 128;
inline constexpr int kImageBlocks = 480;
inline constexpr int kImageSize = kImageBlockSize * kImageBlocks;  // 61,440 bytes

using ProgramImage = std::array<uint8_t, kImageSize>;

// Byte i of an image before its file is read over it: (i mod 3 != 0 ? i :
// i + 2) mod 256, so a short file keeps this pattern after its end.
void FillImagePattern(ProgramImage& image);

// Reads the regular file `path` over the pattern. 0, or -10 when there is no
// such regular file, it is empty, it cannot be read whole, or it is larger
// than an image (nothing is read past the image).
int LoadImageFile(const char* path, ProgramImage& image);

// The low 16 bits of the sum of `count` bytes.
uint16_t ImageSum(const uint8_t* bytes, int count);

// Switches the relays of the route into pass-through (pair 0 first), each
// 100 ms after the last, through the pairs before it. 0 or the first other
// result.
int RelayPassOn(int port, int hops, const uint8_t* route);
// Switches them back, from the pair next to the device to pair 0.
int RelayPassOff(int port, int hops, const uint8_t* route);

// Loads the image file into the terminal `machine` behind `route`.
int LoadProgram(int port, int machine, const char* path, int hops, const uint8_t* route);

}  // namespace terminal
