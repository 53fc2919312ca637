// The message exports: send, post, forward, post to all, query, read, the
// check family and the small address helpers.
#include "message_ops.h"

#include <poll.h>

#include <algorithm>
#include <boost/thread/locks.hpp>
#include <cstring>
#include <vector>

#include "coding.h"
#include "errors.h"
#include "platform/deadline.h"
#include "settings.h"
#include "time_out.h"
#include "transport.h"
#include "vexalib.h"

namespace vexa {

// Returns 1 only when the library is initialised and the body length lies in 0 to kMaxBody
// inclusive; otherwise it returns Fail's result, so the exports can pass it straight back. Since
// SendData later copies `length` bytes into the frame body, every send path calls this before
// building a frame.
int CheckInitAndLength(int length, int* code, char* text) {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  if (length < 0) return Fail(code, text, Message::kPacketTooSmall);
  if (length > kMaxBody) return Fail(code, text, Message::kPacketTooLarge);
  return 1;
}

// Priority must lie in 1 to 5 inclusive: 0 or 6 gives kPriorityError.
int CheckPriority(int priority, int* code, char* text) {
  if (priority < 1 || priority > 5) return Fail(code, text, Message::kPriorityError);
  return 1;
}

// A positive handle wins over the address's id word. For example, handle 3 with address[0] = 7
// uses connection 3, while handle 0 or -2 with address[0] = 7 uses connection 7. An id of 0 or
// less fails with kInvalidId naming that id.
int AddressedRecord(const int32_t* address, int handle, ConnectionRecord* record, int* code,
                    char* text) {
  // The address is needed for its words, whatever handle is given.
  if (address == nullptr) return Fail(code, text, Message::kInvalidId, handle);
  const int id = handle > 0 ? handle : address[0];
  if (id <= 0 || !CopyRecord(id, record)) return Fail(code, text, Message::kInvalidId, id);
  return 1;
}

// The header is zeroed first, so fields not set here (length, hook, sequence, func_no) start at 0.
// Destination words 1 to 5 come from address[1] to address[5]; the id in address[0] and the
// priority in address[6] are not copied.
void FillAddressedHeader(const ConnectionRecord& record, uint16_t type, const int32_t* address,
                         int32_t priority, PacketHeader* header) {
  std::memset(header, 0, sizeof *header);
  header->type = type;
  header->priority = priority;
  for (int i = 0; i < 5; ++i) header->dest[i] = static_cast<uint32_t>(address[i + 1]);
  std::memcpy(header->source, record.address_words, sizeof header->source);
}

// A handle of 0 means "any connection": it takes the first record in the table's iteration order,
// read under the global mutex. It fails with kNoConnection when the table is empty. A negative
// handle is always invalid.
int PostingRecord(int handle, ConnectionRecord* record, int* code, char* text) {
  if (handle < 0) return Fail(code, text, Message::kInvalidId, handle);
  if (handle > 0) {
    if (!CopyRecord(handle, record)) return Fail(code, text, Message::kInvalidId, handle);
    return 1;
  }
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  const ConnectionTable& table = State().connections;
  if (table.size() == 0) return Fail(code, text, Message::kNoConnection);
  *record = table.begin()->second;
  return 1;
}

// Waits at most reply_wait_ms for one frame. An OK reply gives 1. An error reply with a body of at
// least 4 bytes and a nonzero server code gives the server's text. Any other frame, including an
// error reply whose code is 0, gives kUnexpectedMessage with the frame's type.
int WaitReply(ConnectionRecord& record, int* code, char* text) {
  Frame frame;
  if (!ReceiveFrame(record, &frame, code, text, Timings().reply_wait_ms)) return 0;
  if (frame.header.type == kOkReply) return 1;
  if (frame.header.type == kErrorReply && frame.header.length >= 4) {
    const int32_t server_code = GetWord(frame.body, error_reply::kCode);
    if (server_code != 0) return FailWithServerText(code, text, frame.body, frame.header.length);
  }
  return Fail(code, text, Message::kUnexpectedMessage, frame.header.type);
}

namespace {

// Fills the common part of a data header and the body, compresses it by the
// compress argument, sends it and, when asked, waits for the reply.
int SendData(ConnectionRecord& record, Frame* frame, const void* body, int length, int compress,
             bool wait_reply, int* code, char* text) {
  // The caller's length is set before compression, so CompressFrameBody works on the uncompressed
  // length. The caller has already checked that length is within 0 to kMaxBody.
  frame->header.length = length;
  if (length > 0) std::memcpy(frame->body, body, static_cast<size_t>(length));
  CompressFrameBody(frame, compress, record);
  if (!SendFrame(record, frame, code, text)) return 0;
  if (!wait_reply) return 1;
  return WaitReply(record, code, text);
}

// The counter is incremented under the global mutex, so two posting threads never get the same
// sequence. The returned value is also the one left stored.
int NextPostSequence() {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  return ++State().post_sequence;
}

// A body pointer may only be missing for an empty body.
int CheckBody(const void* body, int length, int* code, char* text) {
  if (body == nullptr && length > 0) return Fail(code, text, Message::kPacketTooSmall);
  return 1;
}

// Checks run in this order, so a bad length is reported before a bad priority, and a bad priority
// before a missing body.
int Post(uint16_t type, int priority, int dest_no, int func_no, const void* body, int length,
         int* code, char* text, int handle, int hook, int wait_reply, int compress) {
  if (!CheckInitAndLength(length, code, text) || !CheckPriority(priority, code, text) ||
      !CheckBody(body, length, code, text)) {
    return 0;
  }
  ConnectionRecord record;
  if (!PostingRecord(handle, &record, code, text)) return 0;
  Frame frame;
  std::memset(&frame.header, 0, sizeof frame.header);
  frame.header.type = type;
  frame.header.priority = priority;
  frame.header.func_no = func_no;
  frame.header.dest[0] = static_cast<uint32_t>(dest_no);
  // Only destination words 1 and 5 are set: the caller's dest_no and the peer's fifth word. Words
  // 2 to 4 stay 0 from the memset.
  frame.header.dest[4] = record.peer_words[4];
  std::memcpy(frame.header.source, record.address_words, sizeof frame.header.source);
  frame.header.hook = hook;
  frame.header.sequence = NextPostSequence();
  frame.header.reply_wanted = wait_reply;
  return SendData(record, &frame, body, length, compress, wait_reply != 0, code, text);
}

// Reads one message for VexaReadMessage and VexaReadMessageExt; `address`
// receives `words` words: id, source words 1 to 5, priority and, for the
// extended form, FuncNo.
int ReadMessage(void* buffer, int capacity, int* length, int handle, int32_t* address, int words,
                int* code, char* text, int timeout_ms) {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
  Frame frame;
  // When the receive fails but the connection is marked disconnected by then (for example by
  // keepalive supervision), kServerDisconnected replaces the receive's own code and text.
  if (!ReceiveFrame(record, &frame, code, text, timeout_ms)) {
    ConnectionRecord now;
    if (CopyRecord(handle, &now) && now.disconnected) {
      Fail(code, text, Message::kServerDisconnected);
    }
    return 0;
  }
  const PacketHeader& header = frame.header;
  switch (header.type) {
    case kData:
    case kPostedData:
    case kCertificationData:
      break;
    // An error reply fails the read with the server's text and stores the reply's hook in the live
    // record, where VexaGetHook finds it.
    case kErrorReply: {
      FailWithServerText(code, text, frame.body, header.length);
      boost::lock_guard<boost::mutex> lock(GlobalMutex());
      if (RefreshRecord(&record)) {
        record.hook = header.hook;
        State().connections.StoreRecord(record);
      }
      return 0;
    }
    default:
      return Fail(code, text, Message::kUnexpectedData, header.type, header.length);
  }
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // The record may have been closed or replaced while the receive ran without the mutex. In that
    // case the body is dropped and the read reports a disconnect.
    if (LiveRecordLocked(record) == nullptr) return Fail(code, text, Message::kServerDisconnected);
  }
  int produced = header.length;
  if (header.compressed) {
    // Negative capacity is passed on as 0, so decompression sees an empty buffer.
    if (!DecompressToCaller(frame.body, header.length, buffer, std::max(capacity, 0), &produced,
                            code, text)) {
      return 0;
    }
  } else {
    // An uncompressed body needs capacity strictly larger than its length. For example, capacity
    // 100 takes at most 99 bytes, and a 100-byte body gives kReceiveBufferTooSmall.
    if (buffer == nullptr || header.length >= capacity) {
      return Fail(code, text, Message::kReceiveBufferTooSmall);
    }
    std::memcpy(buffer, frame.body, static_cast<size_t>(header.length));
  }
  if (length != nullptr) *length = produced;
  if (address != nullptr) {
    address[0] = record.id;
    for (int i = 0; i < 5; ++i) address[i + 1] = static_cast<int32_t>(header.source[i]);
    address[6] = header.priority;
    // Only the extended read passes 8 words, so the 7-word form never has a FuncNo slot written.
    if (words > 7) address[7] = header.func_no;
  }
  // The sender's words and priority go straight into the table's record.
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  // These peer words and this priority are what VexaGetHandle later reports for the connection.
  if (ConnectionRecord* live = LiveRecordLocked(record)) {
    std::memcpy(live->peer_words, header.source, sizeof live->peer_words);
    live->peer_priority = header.priority;
  }
  return 1;
}

inline constexpr int kAnyFraming = -1;
// The maximum number of distinct descriptors put into one poll call.
inline constexpr size_t kMaxCheckSockets = 10240;

// A connection the check waits on. It holds the connection's socket, so the
// descriptor stays this connection's while the wait runs without the global
// mutex: a connection closed meanwhile shows as broken, never as another.
struct Candidate {
  int32_t id;
  SharedSocket socket;
  int framing;
  int fd() const { return FdOf(socket); }
};

// The check family: waits until one of the family's connections has data or
// is broken. `family` is a framing, or kAnyFraming.
int CheckMessages(int family, int* framing_out, int* code, char* text, int handle, int timeout_ms) {
  if (!IsInitialised()) {
    Fail(code, text, Message::kNotInitialised);
    return -1;
  }
  // -1 means every connection of the family. Any other value must be a positive handle.
  if (handle == 0 || handle < -1) {
    Fail(code, text, Message::kInvalidId, handle);
    return -1;
  }
  auto in_family = [family](const ConnectionRecord& r) {
    return family == kAnyFraming || r.framing == family;
  };
  // Counted on the clock: time a pass spends outside its wait (the global
  // mutex, the candidates) counts too. A negative time-out waits without end.
  TimeOut time_out(timeout_ms);
  std::vector<Candidate> candidates;
  std::vector<pollfd> fds;
  for (;;) {
    const int64_t slice = time_out.NextWaitMs();
    candidates.clear();
    {
      boost::lock_guard<boost::mutex> lock(GlobalMutex());
      const ConnectionTable& table = State().connections;
      if (handle == -1) {
        for (const auto& entry : table) {
          if (in_family(entry.second)) {
            candidates.push_back({entry.first, entry.second.socket, entry.second.framing});
          }
        }
      } else {
        ConnectionRecord record;
        if (!table.FindRecord(handle, &record)) {
          Fail(code, text, Message::kInvalidId, handle);
          return -1;
        }
        if (in_family(record)) candidates.push_back({record.id, record.socket, record.framing});
      }
      // Candidates are checked for breakage in table order, and the first broken one found is
      // returned, before any poll runs.
      for (const Candidate& c : candidates) {
        ConnectionRecord record;
        table.FindRecord(c.id, &record);
        // A broken connection is reported at once; the next read tells why.
        if (c.fd() < 0 || record.disconnected) {
          if (framing_out != nullptr) *framing_out = c.framing;
          return c.id;
        }
      }
    }
    // Bytes an earlier receive read ahead wait for the next read, though the
    // socket no longer shows them.
    for (const Candidate& c : candidates) {
      if (c.socket != nullptr && c.socket->read_ahead_size() > 0) {
        if (framing_out != nullptr) *framing_out = c.framing;
        return c.id;
      }
    }
    // There are no candidates when no connection has the family's framing, or when the given
    // handle has another framing. Both cases give kInvalidId rather than a time-out.
    if (candidates.empty()) {
      Fail(code, text, Message::kInvalidId, handle);
      return -1;
    }
    fds.clear();
    // Two candidates can share a descriptor. It is polled once, and the matching loop below
    // credits the first candidate that has it.
    for (const Candidate& c : candidates) {
      bool seen =
          std::any_of(fds.begin(), fds.end(), [&c](const pollfd& p) { return p.fd == c.fd(); });
      if (!seen && fds.size() < kMaxCheckSockets) fds.push_back(pollfd{c.fd(), POLLIN, 0});
    }
    int rc = 0;
    WaitObserver* observer = CurrentWaitObserver();
    // When an observer is present and BeforeWait returns true, no poll runs: rc stays 0 and the
    // slice counts as an empty wait. Only the first descriptor is shown to the observer.
    if (observer == nullptr || !observer->BeforeWait(fds.front().fd, slice)) {
      rc = platform::PollUntil(fds.data(), fds.size(), platform::Deadline(slice));
    }
    // A nonzero rc in which no candidate's descriptor shows input, hang-up or error (a poll error
    // included, since revents started at 0) ends in kWaitMessageTimeout.
    if (rc != 0) {
      for (const Candidate& c : candidates) {
        auto it =
            std::find_if(fds.begin(), fds.end(), [&c](const pollfd& p) { return p.fd == c.fd(); });
        if (it != fds.end() && (it->revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          if (framing_out != nullptr) *framing_out = c.framing;
          return c.id;
        }
      }
      Fail(code, text, Message::kWaitMessageTimeout);
      return -1;
    }
    // An empty slice is charged to the time-out. The loop ends once the whole time-out is used up,
    // and never ends when the time-out is negative.
    time_out.CountEmptyWait(slice);
    if (time_out.UsedUp()) {
      Fail(code, text, Message::kWaitMessageTimeout);
      return -1;
    }
  }
}

}  // namespace
}  // namespace vexa

using namespace vexa;

VEXA_API int VexaSendMessage(const void* body, int length, int* code, char* text,
                             ::RouteAddress* to, int handle, int hook, int wait_reply, int priority,
                             int compress) try {
  if (!CheckInitAndLength(length, code, text)) return 0;
  // Priority -1 takes the priority from address[6] without a range check. Any other value must lie
  // in 1 to 5.
  if (priority != -1 && !CheckPriority(priority, code, text)) return 0;
  if (!CheckBody(body, length, code, text)) return 0;
  ConnectionRecord record;
  const int32_t* address = to != nullptr ? to->words : nullptr;
  if (!AddressedRecord(address, handle, &record, code, text)) return 0;
  Frame frame;
  // address is known to be non-null here, because AddressedRecord has already failed for a null
  // address.
  FillAddressedHeader(record, kData, address, priority == -1 ? address[6] : priority,
                      &frame.header);
  frame.header.hook = hook;
  frame.header.reply_wanted = wait_reply;
  return SendData(record, &frame, body, length, compress, wait_reply != 0, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaPostMessage(int priority, int dest_no, int func_no, const void* body, int length,
                             int* code, char* text, int handle, int hook, int wait_reply,
                             int compress) try {
  return Post(kPostedData, priority, dest_no, func_no, body, length, code, text, handle, hook,
              wait_reply, compress);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaPostAllMessage(int priority, int dest_no, int func_no, const void* body,
                                int length, int* code, char* text, int handle, int hook,
                                int compress) try {
  return Post(kPostToAll, priority, dest_no, func_no, body, length, code, text, handle, hook, 0,
              compress);
} catch (...) {
  return FailOnException(code, text);
}

// This forwards a message. The source words are those of the given `from` address, not the
// connection's own address words, and destination words 2 to 5 stay 0.
VEXA_API int VexaTransMessage(int dest_no, int func_no, const void* body, int length, int* code,
                              char* text, ::RouteAddress* from, int handle, int hook,
                              int wait_reply, int priority, int compress) try {
  if (!CheckInitAndLength(length, code, text)) return 0;
  if (priority != -1 && !CheckPriority(priority, code, text)) return 0;
  if (!CheckBody(body, length, code, text)) return 0;
  ConnectionRecord record;
  const int32_t* address = from != nullptr ? from->words : nullptr;
  if (!AddressedRecord(address, handle, &record, code, text)) return 0;
  Frame frame;
  std::memset(&frame.header, 0, sizeof frame.header);
  frame.header.type = kPostedData;
  frame.header.priority = priority == -1 ? address[6] : priority;
  frame.header.func_no = func_no;
  frame.header.dest[0] = static_cast<uint32_t>(dest_no);
  for (int i = 0; i < 5; ++i) frame.header.source[i] = static_cast<uint32_t>(address[i + 1]);
  frame.header.hook = hook;
  frame.header.reply_wanted = wait_reply;
  return SendData(record, &frame, body, length, compress, wait_reply != 0, code, text);
} catch (...) {
  return FailOnException(code, text);
}

// Sends one query frame and returns without waiting. Rows are collected by VexaQueryResult on the
// same connection. The 4-byte body holds `value`, and destination word 1 is the peer's first word.
VEXA_API int VexaQueryRequest(int word2, int word3, int value, int* code, char* text,
                              int handle) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  if (!PostingRecord(handle, &record, code, text)) return 0;
  Frame frame;
  std::memset(&frame.header, 0, sizeof frame.header);
  frame.header.type = kQueryRequest;
  frame.header.priority = 1;
  frame.header.length = 4;
  frame.header.dest[0] = record.peer_words[0];
  frame.header.dest[1] = static_cast<uint32_t>(word2);
  frame.header.dest[2] = static_cast<uint32_t>(word3);
  std::memcpy(frame.header.source, record.address_words, sizeof frame.header.source);
  PutWord(frame.body, 0, value);
  return SendFrame(record, &frame, code, text);
} catch (...) {
  return FailOnException(code, text);
}

// Returns 1 per row, 0 at the end of the result and -1 on failure, so callers loop until the
// result is 0 or less.
VEXA_API int VexaQueryResult(void* buffer, int capacity, int* length, int* code, char* text,
                             int handle, int timeout_ms) try {
  if (!IsInitialised()) {
    Fail(code, text, Message::kNotInitialised);
    return -1;
  }
  ConnectionRecord record;
  if (!CopyRecord(handle, &record)) {
    Fail(code, text, Message::kInvalidId, handle);
    return -1;
  }
  Frame frame;
  if (!ReceiveFrame(record, &frame, code, text, timeout_ms)) return -1;
  const PacketHeader& header = frame.header;
  switch (header.type) {
    case kQueryRow:
      // A row is handed over as received, compressed or not.
      if (header.length > capacity || (buffer == nullptr && header.length > 0)) {
        Fail(code, text, Message::kReceiveBufferTooSmall);
        return -1;
      }
      if (header.length > 0) std::memcpy(buffer, frame.body, static_cast<size_t>(header.length));
      if (length != nullptr) *length = header.length;
      return 1;
    case kQueryEnd:
      return 0;
    case kErrorReply:
      FailWithServerText(code, text, frame.body, header.length);
      return -1;
    default:
      Fail(code, text, Message::kUnexpectedMessage, header.type);
      return -1;
  }
} catch (...) {
  FailOnException(code, text);
  return -1;
}

// The short form fills 7 address words: id, source words 1 to 5 and priority.
VEXA_API int VexaReadMessage(void* buffer, int capacity, int* length, int handle,
                             ::RouteAddress* from, int* code, char* text, int timeout_ms) try {
  return ReadMessage(buffer, capacity, length, handle, from != nullptr ? from->words : nullptr, 7,
                     code, text, timeout_ms);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaReadMessageExt(void* buffer, int capacity, int* length, int handle,
                                ::RouteAddressExt* from, int* code, char* text,
                                int timeout_ms) try {
  return ReadMessage(buffer, capacity, length, handle, from != nullptr ? from->words : nullptr, 8,
                     code, text, timeout_ms);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaCheckMessage(int* code, char* text, int handle, int timeout_ms) try {
  // Only long-framing connections take part in this check.
  return CheckMessages(kFramingLong, nullptr, code, text, handle, timeout_ms);
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaCheckAllMessage(int* framing, int* code, char* text, int handle,
                                 int timeout_ms) try {
  // Any framing takes part, and the ready connection's framing is written to *framing.
  return CheckMessages(kAnyFraming, framing, code, text, handle, timeout_ms);
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaCheckSlotMessage(int* code, char* text, int handle, int timeout_ms) try {
  // Only short-framing connections take part in this check.
  return CheckMessages(kFramingShort, nullptr, code, text, handle, timeout_ms);
} catch (...) {
  FailOnException(code, text);
  return -1;
}

// Sends nothing. It only reports whether the record is already marked disconnected, for example by
// keepalive supervision.
VEXA_API int VexaPing(int handle, int* code, char* text) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  if (handle <= 0 || !CopyRecord(handle, &record)) {
    return Fail(code, text, Message::kInvalidId, handle);
  }
  if (record.disconnected) return Fail(code, text, Message::kServerDisconnected);
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

// Uses the same word layout that VexaSendMessage reads: words 1 to 5 as the destination and word 6
// as the priority. A caller can therefore answer the last sender by passing this address with
// priority -1. Before any read, the words are whatever the record held.
VEXA_API int VexaGetHandle(int handle, ::RouteAddress* out, int* code, char* text) try {
  ConnectionRecord record;
  if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
  if (out != nullptr) {
    out->words[0] = record.id;
    for (int i = 0; i < 5; ++i) out->words[i + 1] = static_cast<int32_t>(record.peer_words[i]);
    out->words[6] = record.peer_priority;
  }
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

// The hook here is the one stored by ReadMessage on the last error reply.
VEXA_API int VexaGetHook(int handle, int* hook, int* code, char* text) try {
  ConnectionRecord record;
  if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
  if (hook != nullptr) *hook = record.hook;
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

// Reads only the caller's address, words 2 to 5, with no record lookup. Null outputs are skipped.
VEXA_API void VexaGetConnectInfo(const ::RouteAddress* address, int* w2, int* w3, int* w4,
                                 int* w5) try {
  if (address == nullptr) return;
  int* outs[4] = {w2, w3, w4, w5};
  for (int i = 0; i < 4; ++i) {
    if (outs[i] != nullptr) *outs[i] = address->words[i + 2];
  }
} catch (...) {
}

// Returns address word 4 as given, with no lookup. A null address gives 0.
VEXA_API int VexaPeerHandle(const ::RouteAddress* address) try {
  return address != nullptr ? address->words[4] : 0;
} catch (...) {
  return 0;
}
