// The reader's frame layer: one open serial line, the station address put into
// every request, and request/reply transactions with the reader's own error
// codes. Process-wide, like the library's API: one reader per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace reader_serial {

// Frame-layer error codes (GetMFLastErr); any other non-zero value is the
// status byte of a reply.
enum FrameErrorCode : int {
  kErrLength = 0x26,
  kErrCannotOpen = 0x28,
  kErrTimeout = 0x2A,
  kErrShortReply = 0x2B,
  kErrRead = 0x2C,
  kErrWrite = 0x2D,
  kErrBadFrame = 0x2E,
  kErrInUse = 0x30,
};

// The longest request data: the length byte and the CRC span are one byte wide.
inline constexpr int kMaxRequestData = 251;
inline constexpr int64_t kStartByteTimeoutMs = 600;
inline constexpr int64_t kBodyTimeoutMs = 1500;
inline constexpr uint8_t kIdentifyAddress = 255;

// How a COM number becomes an open line; tests put a fake line here.
using LineOpener = std::function<platform::SerialOpenResult(int com_number, int baud)>;
void SetLineOpener(LineOpener opener);  // empty: the tty through platform::OpenComPort
void SetClock(platform::Clock* clock);  // null: the system clock
platform::Clock& ReaderClock();

int FrameError();
void SetFrameError(int code);
uint8_t StationAddress();

// Opens COM `port` with `address` as the station address. 0 or -1.
int OpenReaderPort(int port, uint8_t address, int baud);
void CloseReaderPort();
bool ReaderPortOpen();

// Sends `command` with `data` to the station address and, unless that is 0,
// reads the reply. 0 or -1 with FrameError set.
int ReaderTransact(uint8_t command, std::span<const uint8_t> data);

// The data of the last reply.
std::span<const uint8_t> ReplyData();

}  // namespace reader_serial
