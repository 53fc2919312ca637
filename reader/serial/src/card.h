// The reader's card commands and the connect sequence, as the exports call them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace reader_serial {

enum ReaderCommandCode : uint8_t {
  kCmdReaderType = 0xE4,
  kCmdReaderAddress = 0xE1,
  kCmdSerialNumber = 0x01,
  kCmdLogin = 0x10,
  kCmdReadBlock = 0x2C,
  kCmdWriteBlock = 0x2D,
  kCmdHalt = 0x08,
  kCmdBuzzer = 0x3B,
};

// The serial number reply: 4 serial bytes, then the card size byte.
inline constexpr size_t kSerialReplySize = 5;
// MF_ReadSeriesNo's result for a reply longer than that layout.
inline constexpr int kErrReplyTooLong = -8;

int Connect(int port, int baud);
int ReadSeriesNo(unsigned char* buf);
int RequestCardExist(uint32_t* serial, unsigned char* size);

}  // namespace reader_serial
