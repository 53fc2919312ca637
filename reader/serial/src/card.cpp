#include "card.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "reader_link.h"

namespace reader_serial {
namespace {

constexpr int64_t kPauseBetweenQueriesMs = 10;
constexpr uint8_t kReaderTypePrefix[2] = {0x04, 0x14};

// One identification query on its own open of the port, to address 255.
// The reply data's length, or -1.
int Query(int port, int baud, uint8_t command) {
  if (OpenReaderPort(port, kIdentifyAddress, baud) != 0) return -1;
  const int result = ReaderTransact(command, {});
  CloseReaderPort();
  return result == 0 ? static_cast<int>(ReplyData().size()) : -1;
}

}  // namespace

int Connect(int port, int baud) {
  CloseReaderPort();
  const int type_length = Query(port, baud, kCmdReaderType);
  if (type_length < 0) return -1;
  // A reply too short to carry the type is not the reader we serve.
  if (type_length < 2) {
    SetFrameError(kErrShortReply);
    return -1;
  }
  if (!std::equal(std::begin(kReaderTypePrefix), std::end(kReaderTypePrefix),
                  ReplyData().begin())) {
    return -1;
  }
  ReaderClock().SleepMs(kPauseBetweenQueriesMs);

  if (Query(port, baud, kCmdReaderAddress) < 0) return -1;
  // Address 0 would mean "send without reading a reply": every card command
  // would then succeed on nothing, so a reader without an address is refused.
  std::span<const uint8_t> address_data = ReplyData();
  if (address_data.empty() || address_data.back() == 0) {
    SetFrameError(kErrShortReply);
    return -1;
  }
  return OpenReaderPort(port, address_data.back(), baud);
}

int ReadSeriesNo(unsigned char* buf) {
  if (ReaderTransact(kCmdSerialNumber, {}) != 0) return -1;
  std::span<const uint8_t> data = ReplyData();
  if (data.empty()) return -1;
  // The caller's buffer holds the reply's layout and no more; a longer reply
  // is not one we understand, and copying it would overrun the buffer.
  if (data.size() > kSerialReplySize) {
    SetFrameError(kErrShortReply);
    return kErrReplyTooLong;
  }
  if (buf) std::memcpy(buf, data.data(), data.size());
  return static_cast<int>(data.size());
}

int RequestCardExist(uint32_t* serial, unsigned char* size) {
  unsigned char reply[8];
  if (ReaderTransact(kCmdSerialNumber, {}) != 0) return -1;
  std::span<const uint8_t> data = ReplyData();
  if (data.empty()) return -1;
  if (data.size() < 5) {
    SetFrameError(kErrShortReply);
    return -1;
  }
  std::memcpy(reply, data.data(), std::min(data.size(), sizeof reply));
  if (serial) std::memcpy(serial, reply, 4);
  if (size) *size = reply[4];
  return 0;
}

}  // namespace reader_serial
