// The accepting end of connections from other library instances (listen,
// accept; the key exchange is VexaCheckSSL's), and the control requests to
// the routing server: attach, busy, close and check another connection.
#include <boost/thread/locks.hpp>
#include <cstring>
#include <vector>

#include "coding.h"
#include "errors.h"
#include "frame.h"
#include "settings.h"
#include "socket.h"
#include "state.h"
#include "transport.h"
#include "vexalib.h"

namespace vexa {
namespace {

// The busy body is two words: the busy value, then a count.
inline constexpr int kBusyBodySize = 8;
inline constexpr int kBusyWordAt = 0;
inline constexpr int kBusyCountAt = 4;

// A control request header: fields not named are 0, source words the
// connection address.
void FillRequestHeader(const ConnectionRecord& record, uint16_t type, int priority, int length,
                       PacketHeader* header) {
  // Zeroing first makes every field not set here, the destination words included, go out as 0.
  std::memset(header, 0, sizeof *header);
  header->type = type;
  header->priority = priority;
  header->length = length;
  std::memcpy(header->source, record.address_words, sizeof header->source);
}

void PutBusyBody(Frame* frame, int32_t busy_word, int count) {
  PutWord(frame->body, kBusyWordAt, busy_word);
  // A count below 2 goes out as 1: 0 or -3 send 1, and 5 sends 5.
  PutWord(frame->body, kBusyCountAt, count >= 2 ? count : 1);
}

int SendBusy(ConnectionRecord& record, int32_t busy_word, int count, int* code, char* text) {
  Frame frame;
  FillRequestHeader(record, kBusy, 0, kBusyBodySize, &frame.header);
  PutBusyBody(&frame, busy_word, count);
  return SendFrame(record, &frame, code, text);
}

// Sends a request about another connection (destination words 2 to 5) and
// reads the server's verdict: a type 13 with code 0 is success.
int ControlRequest(uint16_t type, int handle, const int32_t words[4], const int32_t* busy_body,
                   int* code, char* text) {
  ConnectionRecord record;
  // Only a positive id is accepted; -1 does not stand for every connection in these requests.
  if (handle <= 0 || !CopyRecord(handle, &record)) {
    return Fail(code, text, Message::kInvalidId, handle);
  }
  Frame frame;
  FillRequestHeader(record, type, 0, busy_body != nullptr ? kBusyBodySize : 0, &frame.header);
  // The four caller words fill dest[1] to dest[4]; dest[0] stays 0.
  for (int i = 0; i < 4; ++i) frame.header.dest[i + 1] = static_cast<uint32_t>(words[i]);
  if (busy_body != nullptr) PutBusyBody(&frame, busy_body[0], busy_body[1]);
  if (!SendFrame(record, &frame, code, text)) return 0;
  if (!ReceiveFrame(record, &frame, code, text, Timings().reply_wait_ms)) return 0;
  const int length = frame.header.length;
  // An error reply shorter than its 4-byte code falls through to the unexpected-message failure
  // below, as does any other type.
  if (frame.header.type == kErrorReply && length >= 4) {
    const int32_t server_code = GetWord(frame.body, error_reply::kCode);
    if (server_code == 0) return 1;
    return FailWithServerText(code, text, frame.body, length);
  }
  return Fail(code, text, Message::kUnexpectedMessage, frame.header.type);
}

}  // namespace
}  // namespace vexa

using namespace vexa;

VEXA_API int VexaListen(int port, int* code, char* text) try {
  // VexaInit is called before the check, and this export reports failure as -1 rather than 0.
  VexaInit(code, text);
  if (!IsInitialised()) {
    Fail(code, text, Message::kNotInitialised);
    return -1;
  }
  Socket socket;
  socket.Create();
  // Failures are reported by the result alone.
  if (socket.handle() < 0 || !socket.Listen(port)) return -1;
  socket.Release();
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  LibraryState& s = State();
  ListenEntry entry;
  // The listener takes its id under the global mutex and is counted in connection_count like a
  // connection.
  entry.id = AllocateIdLocked();
  entry.socket = std::make_shared<SocketHandle>(socket.handle());
  s.listeners.Insert(entry);
  ++s.connection_count;
  return entry.id;
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaAccept(int listen_id, int* code, char* text) try {
  VexaInit(code, text);
  if (!IsInitialised()) {
    Fail(code, text, Message::kNotInitialised);
    return -1;
  }
  ListenEntry entry;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // An unknown listener id returns -1 without setting code or text.
    if (!State().listeners.Find(listen_id, &entry)) return -1;
  }
  Socket listener;
  listener.Attach(FdOf(entry.socket));
  // The accept runs with the global mutex released, so a blocking accept leaves other calls free
  // to take it.
  const int fd = listener.Accept(nullptr, nullptr);
  // A failed accept makes no record: there is no connection to hand out.
  if (fd < 0) return -1;

  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  LibraryState& s = State();
  ConnectionRecord record;
  record.socket = std::make_shared<SocketHandle>(fd);
  // The accepted connection starts with no framing, a new serial, and both traffic times set to
  // now, so its idle time counts from the accept.
  record.framing = kFramingNone;
  record.serial = ++s.serial_counter;
  record.last_receive_time = record.last_send_time = Clock().CalendarSeconds();
  return AddRecordLocked(&record);
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaAttachServer(int dest_no, int func_no, int handle, ::RouteAddress* out, int* code,
                              char* text) try {
  if (!IsInitialised()) return Fail(code, text, Message::kNotInitialised);
  ConnectionRecord record;
  // Unlike the control requests, any handle CopyRecord finds is used here, with no positive-id
  // check.
  if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
  Frame frame;
  FillRequestHeader(record, kAttachServer, 1, 0, &frame.header);
  frame.header.func_no = func_no;
  // dest[0] carries the destination number, and dest[4] repeats the last word of the record's peer
  // address.
  frame.header.dest[0] = static_cast<uint32_t>(dest_no);
  frame.header.dest[4] = record.peer_words[4];
  if (!SendFrame(record, &frame, code, text)) return 0;
  // The request takes no time-out; a server that never answers must not hold
  // the caller for ever, so the reply wait of every request applies.
  if (!ReceiveFrame(record, &frame, code, text, Timings().reply_wait_ms)) return 0;
  const PacketHeader& reply = frame.header;
  if (reply.type == kErrorReply) return FailWithServerText(code, text, frame.body, reply.length);
  if (reply.type != kAttachReply) return Fail(code, text, Message::kUnexpectedMessage, reply.type);
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  // The reply was read on a copy; if the handle was closed or reopened meanwhile, nothing is
  // stored and the call fails.
  if (!RefreshRecord(&record)) return Fail(code, text, Message::kServerDisconnected);
  std::memcpy(record.peer_words, reply.source, sizeof record.peer_words);
  record.peer_priority = reply.priority;
  State().connections.StoreRecord(record);
  // out gets seven words: the connection id, the reply's five source words, then its priority.
  if (out != nullptr) {
    out->words[0] = record.id;
    for (int i = 0; i < 5; ++i) out->words[i + 1] = static_cast<int32_t>(reply.source[i]);
    out->words[6] = reply.priority;
  }
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaSetBusy(int handle, int busy, int count, int* code, char* text) try {
  if (handle == 0 || handle < -1) return Fail(code, text, Message::kInvalidId, handle);
  if (handle > 0) {
    ConnectionRecord record;
    if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
    // A single connection gets the busy value itself when it is positive and 0 otherwise, e.g. 3
    // stays 3 and -2 becomes 0.
    return SendBusy(record, busy > 0 ? busy : 0, count, code, text);
  }
  std::vector<ConnectionRecord> records;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    for (const auto& entry : State().connections) records.push_back(entry.second);
  }
  for (ConnectionRecord& record : records) {
    // For every connection, busy is reduced to 1 or 0 instead, so -2 sends 1 here; the loop stops
    // at the first failed send.
    if (!SendBusy(record, busy != 0 ? 1 : 0, count, code, text)) return 0;
  }
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaSetBusyExt(int handle, int w2, int w3, int w4, int w5, int busy, int count,
                            int* code, char* text) try {
  const int32_t words[4] = {w2, w3, w4, w5};
  // A negative busy goes out as 0; the count passes through PutBusyBody's floor of 1.
  const int32_t body[2] = {busy > 0 ? busy : 0, count};
  return ControlRequest(kBusyExt, handle, words, body, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaCloseConnect(int handle, int w2, int w3, int w4, int w5, int* code,
                              char* text) try {
  const int32_t words[4] = {w2, w3, w4, w5};
  // Close and check carry no body; success is the server's error reply with code 0.
  return ControlRequest(kCloseConnect, handle, words, nullptr, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaCheckConnect(int handle, int w2, int w3, int w4, int w5, int* code,
                              char* text) try {
  const int32_t words[4] = {w2, w3, w4, w5};
  return ControlRequest(kCheckConnect, handle, words, nullptr, code, text);
} catch (...) {
  return FailOnException(code, text);
}
