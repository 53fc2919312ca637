// The terminal library's handling of what a device answers: the reply frame
// (start, machine, status, length, CRC, end), the unwrapping of relayed
// replies, and the commands that read data out of a reply. A line stand-in
// answers every request with the next piece of the input. Input: in turn a
// byte picking the command (its top bits the relay hops) and the pieces
// (one-byte length, bytes) that answer its requests.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input_cursor.h"
#include "link.h"
#include "link_state.h"
#include "platform/clock.h"
#include "pollex411sfj.h"
#include "ports.h"
#include "testing/fake_line.h"

namespace {

constexpr int kPort = 3;
constexpr int kMachine = 9;
const unsigned char kRoute[] = {4, 1, 5, 2};
const unsigned char kRegNo[] = {1, 2, 3, 4};

void Call(uint8_t choice, int hops) {
  unsigned char out[1024];
  std::memset(out, 0xA5, sizeof out);
  short type = 0;
  int value = 0;
  int count = 0;
  switch (choice % 12) {
    case 0: {
      uint8_t data[256] = {1, 2, 3};
      int length = 3;
      terminal::TermTransact(kPort, kMachine, 0x30, 200, 200, &length, data, hops, kRoute);
      break;
    }
    case 1:
      ReadId(kPort, out, hops, kRoute);
      break;
    case 2:
      ReadType(kPort, &type, kMachine, hops, kRoute);
      break;
    case 3:
      ReadDate(kPort, kMachine, &value, hops, kRoute);
      break;
    case 4:
      UpParam(kPort, kMachine, out, hops, kRoute);
      break;
    case 5:
      UpClock(kPort, kMachine, out, hops, kRoute);
      break;
    case 6:
      UpRecordOne(kPort, kMachine, kRegNo, out, hops, kRoute);
      break;
    case 7:
      count = 8;
      UploadRecord(kPort, kMachine, kRegNo, 0, &count, out, hops, kRoute);
      break;
    case 8:
      UpSJD(kPort, kMachine, &count, out, hops, kRoute);
      break;
    case 9:
      count = 10;
      UpQuickBH(kPort, kMachine, &count, out, hops, kRoute);
      break;
    case 10:
      GetCardKind(kPort, kMachine, kRegNo, out, hops, kRoute);
      break;
    default:
      UpBlackVersion(kPort, kMachine, out, hops, kRoute);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ManualClock clock;
  fuzz::InputCursor input(data, size);
  auto line = std::make_unique<testing_support::FakeLine>(clock);
  line->AttachResponder([&input](std::string_view) {
    return std::vector<testing_support::TerminalDevice::Timed>{{0, input.Piece()}};
  });
  terminal::InstallComLine(kPort, std::move(line));
  terminal::SetLinkClock(&clock);
  while (!input.done()) {
    const uint8_t choice = input.Byte();
    Call(choice & 0x3F, (choice >> 6) % 3);
  }
  terminal::InstallComLine(kPort, nullptr);
  return 0;
}
