// Slot links: a client asks the routing server for a numbered slot, the slot's
// owner opens a second connection that the server joins to the request, and
// the two ends then exchange short frames. The queue service and the file
// transfer run over such links.
#pragma once

#include <cstdint>

#include "state.h"

namespace vexa {

// Waits of the slot-link and queue protocols. They have no limit: a server
// may take as long as it likes to answer a link request or a queue command
// (a dead connection still ends them at the next slice check). Tests shorten
// them.
struct LinkWaits {
  int64_t link_answer_ms = -1;  // the server's answer to a link request (types 2, 13, 25)
  int64_t queue_reply_ms = -1;  // the reply to a queue or file-transfer command
};
LinkWaits& LinkTimings();

// Refuses a slot request on the owner's connection (type 28 with request
// words 1 and 2). Result: that of the send.
int RefuseSlot(ConnectionRecord& owner, uint32_t word1, uint32_t word2, int* code, char* text);

// Waits up to timeout_ms for a slot request (type 27) on the owner's
// connection and gives its four words. Another type gives -105
// "非预期的消息:%d,%d" (type, length). 1 / 0.
int ReceiveSlotRequest(ConnectionRecord& owner, uint32_t words[4], int64_t timeout_ms, int* code,
                       char* text);

}  // namespace vexa
