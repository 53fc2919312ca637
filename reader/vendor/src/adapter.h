// The card-reader API over the maker's library: each operation as the export
// of the same name runs it, with the results and texts of the library header.
#pragma once

#include <cstdint>

namespace reader_vendor {

int Connect(int port, int baud);
int Close();
int ReadSeriesNo(uint32_t* serial);
int RequestCardExist(uint32_t* serial, unsigned char* size);
int Login(int sector, const unsigned char* key, int key_type);
int ReadBlock(int sector, int block, unsigned char* buf);
int WriteBlock(int sector, int block, const unsigned char* data);
int SleepCard();
int Buzzer();

}  // namespace reader_vendor
