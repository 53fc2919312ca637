// The command protocol of the queue service, spoken over a slot link: every
// request is one slot message that starts with a 4-byte command, and most are
// answered by one slot message. Shared by the queue exports and the file
// transfer.
#pragma once

#include <cstdint>
#include <string_view>

#include "coding.h"
#include "frame.h"

namespace vexa {

inline constexpr int kQueueTextField = 80;  // 79 characters and a NUL
inline constexpr int kFileNameField = 300;  // 299 characters and a NUL
inline constexpr uint32_t kQueueError = 16;

// Where the fields of the queue bodies stand (byte offsets). Every request
// and reply starts with its command word.
inline constexpr int kCommandAt = 0;
// An error reply (16), and the failure of a request that expects one answer:
// {command, code, text}.
namespace queue_error {
inline constexpr int kCode = 4;
inline constexpr int kText = 8;
}  // namespace queue_error
// Sending to a queue or a title (5, 6), with or without files.
namespace send_to {
inline constexpr int kWord = 4;
inline constexpr int kName = 8;  // kQueueTextField bytes
inline constexpr int kPriority = 88;
inline constexpr int kFilesAttached = 92;
inline constexpr int kTransaction = 96;
inline constexpr int kFileCount = 100;
inline constexpr int kDataLength = 104;
inline constexpr int kData = 108;
// The most data one message carries.
inline constexpr int kMaxData = kMaxBody - kData;  // 8008
}  // namespace send_to

// One reply as read from the link. Reads past what was received give 0 or an
// empty text, never stale bytes.
struct QueueReply {
  uint8_t body[kMaxBody];
  int length = 0;

  int32_t Word(int offset) const;
  uint32_t command() const { return static_cast<uint32_t>(Word(kCommandAt)); }
  // The text at `offset`, ending at its NUL or at the end of the reply.
  std::string_view Text(int offset) const;
  // Whether a NUL ends the text at `offset` within the reply.
  bool TextEnds(int offset) const;
};

// Copies `text` (nullptr counts as empty) into a field of `field_size` bytes.
// A text that does not leave room for its NUL gives -315 "参数错误" and 0:
// the server would otherwise get another name than the caller gave.
int PutText(uint8_t* body, int offset, const char* text, int field_size, int* code, char* text_out);

// -314 "未登录" and 0 unless the handle's record is logged in.
int RequireLogin(int handle, int* code, char* text);

// A stand-in for the slot link under the queue and file-transfer requests:
// while one is installed, requests go to `send` and replies come from `read`
// (each returns 1, or 0 for a failed link). For tests and fuzzing of the
// reply handling without a server.
struct QueueLinkStandIn {
  virtual ~QueueLinkStandIn() = default;
  virtual int Send(const uint8_t* body, int length) = 0;
  virtual int Read(QueueReply* reply) = 0;
};
// Installs `link` (not owned); nullptr goes back to the slot link.
void SetQueueLinkStandIn(QueueLinkStandIn* link);

// Sends a request on the link (compression by the connection's default).
int SendRequest(int handle, const uint8_t* body, int length, int* code, char* text);
// Reads one reply (waiting LinkTimings().queue_reply_ms).
int ReadReply(int handle, QueueReply* reply, int* code, char* text);
// Both in turn.
int Exchange(int handle, const uint8_t* body, int length, QueueReply* reply, int* code, char* text);

// Hands out a reply's code and text (queue_error). Returns 0.
int FailFromReply(const QueueReply& reply, int* code, char* text);

}  // namespace vexa
