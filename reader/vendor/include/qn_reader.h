// QN_D8.so and QN_MH.so: the card-reader API over a reader maker's own
// library, which the adapter loads by file name at its first connect and keeps
// for the life of the process:
//   QN_D8.so loads libdcrf32.so (setting PLX_DCRF32_LIB),
//   QN_MH.so loads libmwrf32.so (setting PLX_MWRF32_LIB);
// the setting, an environment variable, names another file or a path.
//
// Failures return the result given below and store a code and a GBK text as
// the last error (PLX_GetLastErr); "code" below is that stored code, "vendor"
// the value the maker's library returned. A function that needs the reader,
// called before a connect or after the close, fails with its result, code -1
// and "串口%d未打开" filled with 0. Sectors are 0..31 and blocks 0..3: other
// values fail with the function's result, without a call to the reader.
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

// Loads the maker's library (first call only) and opens the reader: QN_D8 on
// the maker's port 100 whatever `port` says, then one beep; QN_MH on the
// maker's port `port` - 1. 0 on success; -1 when the library cannot be loaded
// (after the notice "动态库加载失败!", see PLX_ReaderNotice); -2 when it lacks
// a call the adapter needs; the maker's negative result when the reader does
// not open (code -1, "打开串口%d失败" with that result).
PLX_READER_API int PLX_ConnectMF280(int port, int baud) PLX_READER_NOEXCEPT;
// Closes the reader. 0, or -2 (code vendor, "关闭串口失败").
PLX_READER_API int PLX_CloseMF280(void) PLX_READER_NOEXCEPT;
// Selects the card in the field and logs in to `sector` with the 6-byte key:
// key B when keyType is 1, key A for any other value. 0; -2 no card (code
// vendor, "读卡器感应区没有卡"); vendor when the card cannot be selected
// ("选卡失败!"); -3 the key cannot be loaded, or the sector or key is not
// valid ("装载密码失败!"); -4 the key is refused ("验证密钥失败!").
PLX_READER_API int PLX_Login_With_UserKey(int sector, const unsigned char key[6],
                                          int keyType) PLX_READER_NOEXCEPT;
// buf (16 bytes) receives the block only on success. 0, or -5 (code vendor,
// "读卡内数据错!").
PLX_READER_API int PLX_ReadBlock(int sector, int block, unsigned char buf[16]) PLX_READER_NOEXCEPT;
// Writes the 16 bytes of data. 0, or -6 (no text of its own).
PLX_READER_API int PLX_WriteBlock(int sector, int block,
                                  unsigned char data[16]) PLX_READER_NOEXCEPT;
// serial (one 32-bit value) receives the card's serial number. 0; -2 no card;
// vendor when the serial number cannot be read. No text of its own.
PLX_READER_API int MF_ReadSeriesNo(uint32_t* serial) PLX_READER_NOEXCEPT;
// serial (32 bits) and size (1 byte) receive the card's serial number and
// size. 0; the result of MF_ReadSeriesNo ("读取卡序列号失败"); -2 no card
// ("读卡器感应区没有卡"); vendor when the card cannot be selected ("选卡失败!").
PLX_READER_API int PLX_RequestCardExist(uint32_t* serial, unsigned char* size) PLX_READER_NOEXCEPT;
// Halts the card. 0, or -7 (QN_D8: code vendor, "休眠卡失败!").
PLX_READER_API int PLX_SleepCard(void) PLX_READER_NOEXCEPT;
// Beeps. 0, or -1 before a connect (code -1, "串口%d未打开").
PLX_READER_API int PLX_ControlBuzzer(void) PLX_READER_NOEXCEPT;
// version (give 20 bytes): "v1.0.0.0"; description (give 80 bytes): the GBK
// text "D8U读卡器动态库" (QN_D8) or "明华读卡器动态库" (QN_MH).
PLX_READER_API int PLX_GetDllVersion(char* version, char* description) PLX_READER_NOEXCEPT;
// The last error (code -1 and "" until the first): code is one int; text
// (give 1024 bytes) receives up to 1024 bytes with its terminating 0.
PLX_READER_API int PLX_GetLastErr(int* code, char* text) PLX_READER_NOEXCEPT;
// Always 0: these libraries have no frame layer.
PLX_READER_API int GetMFLastErr(void) PLX_READER_NOEXCEPT;
// Stores code and the printf-style text (at most 1023 bytes) as the last error.
PLX_READER_API void SetLastErrMsg(int code, const char* format, ...) PLX_READER_NOEXCEPT;

// Not exported: a host that defines and exports this function (an executable
// linked with -rdynamic, or a library loaded with RTLD_GLOBAL) receives the
// adapter's notices, GBK text, instead of standard error.
void PLX_ReaderNotice(const char* text);

#ifdef __cplusplus
}
#endif
