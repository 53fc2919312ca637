#include "download.h"

#include <algorithm>
#include <memory>
#include <string>

#include "command.h"
#include "device_constants.h"
#include "platform/file_system.h"

namespace terminal {
namespace {

// Every exchange of a download runs in loader mode: t1 and t2 become the
// loader's long limits.
constexpr Command kRelayPassOn{0x08, 200, 10000, kLoaderMode};
constexpr Command kRelayPassOff{0x09, 200, 10000, kLoaderMode};
constexpr Command kLoaderEntry{0xE7, 200, 10000, kLoaderMode};
constexpr Command kLoaderStart{0x01, 200, 10000, kLoaderMode};
constexpr Command kFirstBlock{0x02, 200, 10000, kLoaderMode};
constexpr Command kNextBlock{0x03, 200, 10000, kLoaderMode};
constexpr Command kSumCheck{0x04, 200, 10000, kLoaderMode};

constexpr int kStepPauseMs = 100;
constexpr int kPassThroughSettleMs = 1000;

int SwitchRelay(int port, const Command& c, int pair, const uint8_t* route) {
  LinkClock().SleepMs(kStepPauseMs);
  CommandExchange e;
  e.PutByte(route[2 * pair + 1]);
  // Wrapped through the pairs before it, which already pass frames on.
  return e.Run({port, route[2 * pair], pair, route}, c);
}

int SendBlock(const Target& to, const Command& c, int block, const ProgramImage& image) {
  CommandExchange e;
  e.PutBe16(static_cast<uint32_t>(block * kImageBlockSize));
  e.Put(image.data() + block * kImageBlockSize, kImageBlockSize);
  return e.Run(to, c);
}

// The loader steps, from its entry to the sum check.
int RunLoader(const Target& to, const ProgramImage& image) {
  CommandExchange entry;
  int r = entry.Put(provisional::kLoaderGuardWord, 5).Run(to, kLoaderEntry);
  if (r != 0) return r;
  LinkClock().SleepMs(kStepPauseMs);
  CommandExchange start;
  r = start.Put(provisional::kLoaderStartBlock, 5).Run(to, kLoaderStart);
  if (r != 0) return r;
  LinkClock().SleepMs(kStepPauseMs);
  r = SendBlock(to, kFirstBlock, 0, image);
  if (r != 0) return r;
  LinkClock().SleepMs(kStepPauseMs);
  for (int block = 1; block < kImageBlocks; ++block) {
    r = SendBlock(to, kNextBlock, block, image);
    if (r != 0) return r;
  }
  LinkClock().SleepMs(kStepPauseMs);
  CommandExchange sum;
  return sum.PutBe16(ImageSum(image.data(), kImageSize)).Run(to, kSumCheck);
}

}  // namespace

void FillImagePattern(ProgramImage& image) {
  for (int i = 0; i < kImageSize; ++i) {
    image[i] = static_cast<uint8_t>(i % 3 != 0 ? i : i + 2);
  }
}

int LoadImageFile(const char* path, ProgramImage& image) {
  if (!path) return kOutOfRange;
  // Only a regular file of at most one image: a FIFO put in the image's
  // place cannot hang the call, nor a huge file fill memory.
  platform::WholeFileRequest request;
  request.max_size = kImageSize;
  std::string bytes;
  platform::FileError error;
  if (platform::ReadWholeFile(platform::CurrentFileSystem(), path, request, &bytes, &error) !=
      platform::WholeFileResult::kRead) {
    return kOutOfRange;
  }
  // An empty file is no program: the terminal would get the fill pattern.
  if (bytes.empty()) return kOutOfRange;
  std::copy(bytes.begin(), bytes.end(), image.begin());
  return 0;
}

uint16_t ImageSum(const uint8_t* bytes, int count) {
  uint32_t sum = 0;
  for (int i = 0; i < count; ++i) sum += bytes[i];
  return static_cast<uint16_t>(sum & 0xFFFF);
}

int RelayPassOn(int port, int hops, const uint8_t* route) {
  for (int pair = 0; pair < hops; ++pair) {
    const int r = SwitchRelay(port, kRelayPassOn, pair, route);
    if (r != 0) return r;
  }
  return 0;
}

int RelayPassOff(int port, int hops, const uint8_t* route) {
  for (int pair = hops - 1; pair >= 0; --pair) {
    const int r = SwitchRelay(port, kRelayPassOff, pair, route);
    if (r != 0) return r;
  }
  return 0;
}

int LoadProgram(int port, int machine, const char* path, int hops, const uint8_t* route) {
  if (hops < 0 || hops > kMaxHops || (hops > 0 && !route)) return kOutOfRange;
  if (machine < 0 || machine > 255) return kOutOfRange;
  // The image is read whole before the terminal is touched: a terminal is
  // never left in its loader for want of a file.
  auto image = std::make_unique<ProgramImage>();
  FillImagePattern(*image);
  int r = LoadImageFile(path, *image);
  if (r != 0) return r;

  if (hops > 0) {
    r = RelayPassOn(port, hops, route);
    if (r != 0) return r;
    LinkClock().SleepMs(kPassThroughSettleMs);
  }
  r = RunLoader({port, machine, hops, route}, *image);
  if (hops == 0) return r;
  // The relays go back whatever became of the download; their own failure
  // is the one reported.
  const int off = RelayPassOff(port, hops, route);
  return off != 0 ? off : r;
}

}  // namespace terminal
