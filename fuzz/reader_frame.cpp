// The card reader's frame layer over what a reader answers: start byte,
// station address, status, length, CRC and end byte, read in parts with
// time-outs. A line stand-in answers every request with the next piece of the
// input. Input: in turn a command byte, a request-data piece (one-byte
// length, bytes) and the piece that answers it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input_cursor.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "reader_link.h"
#include "testing/fake_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static platform::ManualClock clock;
  fuzz::InputCursor input(data, size);
  reader_serial::SetClock(&clock);
  reader_serial::SetLineOpener([&input](int, int) {
    auto line = std::make_unique<testing_support::FakeLine>(clock);
    line->AttachResponder([&input](std::string_view) {
      return std::vector<testing_support::TerminalDevice::Timed>{{0, input.Piece()}};
    });
    platform::SerialOpenResult result;
    result.line = std::move(line);
    return result;
  });
  if (reader_serial::OpenReaderPort(1, 7, 9600) != 0) return 0;
  while (!input.done()) {
    const uint8_t command = input.Byte();
    const std::string request = input.Piece();
    const std::vector<uint8_t> bytes(request.begin(), request.end());
    if (reader_serial::ReaderTransact(command, bytes) == 0) {
      // Every byte of the reply data is read, as the commands do.
      volatile uint8_t sum = 0;
      for (uint8_t b : reader_serial::ReplyData()) sum = static_cast<uint8_t>(sum + b);
    }
  }
  reader_serial::CloseReaderPort();
  reader_serial::SetLineOpener({});
  return 0;
}
