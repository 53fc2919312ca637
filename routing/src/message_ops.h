// Shared pieces of the message exports: the checks every sending export makes
// and the two ways of choosing the connection.
#pragma once

#include <cstdint>

#include "frame.h"
#include "state.h"

namespace vexa {

// Initialisation and body length: -112 "未初始化", then -107 "数据包太小" for a
// negative length and -107 "数据包太大" above 8116. 1 / 0.
int CheckInitAndLength(int length, int* code, char* text);

// Data priorities are 1 to 5: -108 "优先级错误" outside. 1 / 0.
int CheckPriority(int priority, int* code, char* text);

// Send, trans and the certification replies: the handle argument when above
// 0, else word 0 of `address`. An id of 0 or less, a missing address or an id
// without record gives -109 "无效的ID:%d". 1 with *record filled, or 0.
int AddressedRecord(const int32_t* address, int handle, ConnectionRecord* record, int* code,
                    char* text);

// A header to the other end of `address` (words 1 to 5 become the
// destination words) from the record's connection address; every other field
// is 0.
void FillAddressedHeader(const ConnectionRecord& record, uint16_t type, const int32_t* address,
                         int32_t priority, PacketHeader* header);

// Post, post to all and query: a negative handle or an id without record
// gives -109, handle 0 the record with the lowest id or -110 "无连接". 1 / 0.
int PostingRecord(int handle, ConnectionRecord* record, int* code, char* text);

// The reply a sender asked for: 20 gives 1; 13 with a code other than 0 that
// code and text; anything else -105 "非预期的消息:%d". Waits Timings().reply_wait_ms.
int WaitReply(ConnectionRecord& record, int* code, char* text);

}  // namespace vexa
