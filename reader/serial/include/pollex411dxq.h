// libpollex411dxq.so: the card-reader API over a serial reader.
//
// Connect to the reader on COM `port` (see PLX_COM_MAP for where a COM number
// lives), log in to a sector with key A or B, read and write 16-byte blocks,
// read the card serial number, halt the card and beep. Failures return -1 and
// leave the reason in GetMFLastErr():
//   0x26 request too long, 0x28 port cannot be opened, 0x30 port in use or
//   access denied, 0x2A time-out, 0x2B reply too short or of the wrong size,
//   0x2C read failure, 0x2D write failure (also: no reader connected),
//   0x2E bad end byte or CRC, any other value: the reader's status byte.
// One reader per process; the functions are not thread-safe.
#pragma once

#include <stdint.h>

#define PLX_READER_API __attribute__((visibility("default")))

// No C++ exception leaves the library.
#ifdef __cplusplus
#define PLX_READER_NOEXCEPT noexcept
#else
#define PLX_READER_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Identifies the reader at `baud` bits per second (any rate) and keeps the
// port open. 0 or -1.
PLX_READER_API int PLX_ConnectMF280(int port, int baud) PLX_READER_NOEXCEPT;
// Closes the port. Always 0.
PLX_READER_API int PLX_CloseMF280(void) PLX_READER_NOEXCEPT;
// key: 6 bytes. keyType 0: key A, any other value: key B. 0 or -1.
PLX_READER_API int PLX_Login_With_UserKey(int sector, const unsigned char key[6],
                                          int keyType) PLX_READER_NOEXCEPT;
// buf (16 bytes) receives the 16 block bytes. 0 or -1.
PLX_READER_API int PLX_ReadBlock(int sector, int block, unsigned char buf[16]) PLX_READER_NOEXCEPT;
// Writes the 16 bytes of data; data (16 bytes) is overwritten with the
// reader's reply (at most 16 bytes). 0 or -1.
PLX_READER_API int PLX_WriteBlock(int sector, int block,
                                  unsigned char data[16]) PLX_READER_NOEXCEPT;
// Copies the reply (4 serial bytes, then 1 size byte) into buf (give 5
// bytes) and returns its length; -1 when the reply is empty or on failure;
// -8, with buf untouched and GetMFLastErr() 0x2B, when the reply is longer
// than 5 bytes.
PLX_READER_API int MF_ReadSeriesNo(unsigned char* buf) PLX_READER_NOEXCEPT;
// serial (one 32-bit value on every platform): the first four reply bytes in
// memory order; size (1 byte): the fifth. 0 or -1.
PLX_READER_API int PLX_RequestCardExist(uint32_t* serial, unsigned char* size) PLX_READER_NOEXCEPT;
PLX_READER_API int PLX_SleepCard(void) PLX_READER_NOEXCEPT;
PLX_READER_API int PLX_ControlBuzzer(void) PLX_READER_NOEXCEPT;
// version: "v1.0.0.0" (give 20 bytes); description: GBK text (give 80 bytes).
PLX_READER_API int PLX_GetDllVersion(char* version, char* description) PLX_READER_NOEXCEPT;
// The record stored by SetLastErrMsg (code -1 and "" until then); code is one
// int; text (give 1024 bytes) receives up to 1024 bytes with its terminating 0.
PLX_READER_API int PLX_GetLastErr(int* code, char* text) PLX_READER_NOEXCEPT;
// The frame-layer error of the last failure; 0 after a successful connect.
PLX_READER_API int GetMFLastErr(void) PLX_READER_NOEXCEPT;
// Stores code and the printf-style text (at most 1023 bytes) as the last error.
PLX_READER_API void SetLastErrMsg(int code, const char* format, ...) PLX_READER_NOEXCEPT;

#ifdef __cplusplus
}
#endif
