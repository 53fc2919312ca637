// The queue service: login, users, queues and titles, putting and reading
// messages, commit and rollback, and queries, each a command on a slot link.
#include "queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <boost/thread/locks.hpp>
#include <cerrno>
#include <cstring>
#include <string>

#include "errors.h"
#include "slots.h"
#include "state.h"
#include "transport.h"
#include "vexalib.h"

namespace vexa {

// Reads the 4-byte word only when all four bytes lie inside the received length, otherwise 0. With
// length 10, offset 8 needs bytes 8 to 11, so it gives 0.
int32_t QueueReply::Word(int offset) const {
  if (offset < 0 || offset + 4 > length) return 0;
  return GetWord(body, offset);
}

// The text runs to the first NUL or to the end of the received bytes, whichever comes first, so an
// unterminated server text is never read past length.
std::string_view QueueReply::Text(int offset) const {
  // An empty text still points into the reply: callers copy from it.
  if (offset < 0 || offset >= length)
    return std::string_view(reinterpret_cast<const char*>(body), 0);
  const char* start = reinterpret_cast<const char*>(body) + offset;
  return std::string_view(start, strnlen(start, static_cast<size_t>(length - offset)));
}

// True only when a NUL lies between offset and the end of the received bytes, that is, when the
// text there arrived whole.
bool QueueReply::TextEnds(int offset) const {
  return offset >= 0 && offset < length &&
         std::memchr(body + offset, '\0', static_cast<size_t>(length - offset)) != nullptr;
}

// The field is zero-filled first, so shorter texts are NUL-padded and a null text leaves an empty
// field and succeeds. A text may have at most field_size - 1 characters so its NUL fits. One of
// field_size characters or more gives -315 and leaves the field zeroed.
int PutText(uint8_t* body, int offset, const char* text, int field_size, int* code,
            char* text_out) {
  std::memset(body + offset, 0, static_cast<size_t>(field_size));
  if (text == nullptr) return 1;
  const size_t length = strnlen(text, static_cast<size_t>(field_size));
  if (length >= static_cast<size_t>(field_size)) {
    return Fail(code, text_out, Message::kParameterError);
  }
  std::memcpy(body + offset, text, length);
  return 1;
}

// Logged in means the handle has a record and its logged_in flag is set; either missing gives
// -314. It checks a copy, so the state can change right afterwards.
int RequireLogin(int handle, int* code, char* text) {
  ConnectionRecord record;
  if (!CopyRecord(handle, &record) || record.logged_in == 0) {
    return Fail(code, text, Message::kNotLoggedIn);
  }
  return 1;
}

namespace {
// When set, SendRequest and ReadReply go through this link instead of the slot exports; the atomic
// lets it be set while other threads send.
std::atomic<QueueLinkStandIn*> link_stand_in{nullptr};
}  // namespace

void SetQueueLinkStandIn(QueueLinkStandIn* link) { link_stand_in.store(link); }

// Sends one request body as a slot message with compression per kCompressByDefault, or through the
// link set by SetQueueLinkStandIn, where a failed Send gives -103.
int SendRequest(int handle, const uint8_t* body, int length, int* code, char* text) {
  if (QueueLinkStandIn* link = link_stand_in.load()) {
    return link->Send(body, length) ? 1 : Fail(code, text, Message::kServerDisconnected);
  }
  return VexaSlotSendMessage(body, length, code, text, handle, kCompressByDefault);
}

// The length is cleared first, so after a failed read the reply is empty and its Word and Text
// give 0 and an empty text. The slot read waits up to LinkTimings().queue_reply_ms and takes at
// most kMaxBody bytes.
int ReadReply(int handle, QueueReply* reply, int* code, char* text) {
  reply->length = 0;
  if (QueueLinkStandIn* link = link_stand_in.load()) {
    return link->Read(reply) ? 1 : Fail(code, text, Message::kWaitDataTimeout);
  }
  int length = 0;
  if (!VexaSlotReadMessage(reply->body, kMaxBody, &length, handle, code, text,
                           static_cast<int>(LinkTimings().queue_reply_ms))) {
    return 0;
  }
  reply->length = length;
  return 1;
}

// The reply is read only after the send succeeded; on either failure 0 is returned with code and
// text already set.
int Exchange(int handle, const uint8_t* body, int length, QueueReply* reply, int* code,
             char* text) {
  return SendRequest(handle, body, length, code, text) && ReadReply(handle, reply, code, text);
}

// Hands the server text helper the bytes from the code field on. rest counts those bytes and is 0
// when the reply ends before the code, so a short reply is never read past its length.
int FailFromReply(const QueueReply& reply, int* code, char* text) {
  // The server text helper reads a code and then a text behind it.
  constexpr int kAfterCode = queue_error::kText - queue_error::kCode;
  const int rest = reply.length > queue_error::kCode ? reply.length - queue_error::kCode : 0;
  return FailWithServerText(code, text, reply.body + queue_error::kCode, rest, kAfterCode);
}

namespace {

// A query body is the 4-byte command, the 4-byte value, the text and its NUL: 8 + (kMaxBody - 9) +
// 1 is exactly kMaxBody.
inline constexpr int kMaxQueryText = kMaxBody - 9;  // the text's NUL goes too
inline constexpr int kLocationFileBytes = 99;

// Command words of requests and replies. kCreateQueueOk and kLoginOk are checked as success
// replies; every other success is recognised only by the reply not being kQueueError.
enum Command : int32_t {
  kCreateQueue = 2,
  kCreateQueueOk = 3,
  kDeleteQueue = 4,
  kSendToQueue = 5,
  kSendToTitle = 6,
  kReadQueue = 7,
  kCommit = 9,
  kRollback = 10,
  kCreateTitle = 12,
  kDeleteTitle = 13,
  kMapQueue = 14,
  kUnmapQueue = 15,
  kLogin = 33,
  kLoginOk = 34,
  kQuery = 36,
  kAddUser = 37,
  kDelUser = 38,
  kChangePassword = 39,
};
// Query result replies of this kind carry one row of text; a reply of any other kind ends
// VexaQueueQueryResult with 0.
inline constexpr int32_t kQueryResultRow = 7;

// Where the fields of the other bodies stand (byte offsets).
// Requests of one name: delete queue, delete title, delete user, read queue.
inline constexpr int kNameAt = 4;
// Login and add user; change password adds the new password.
namespace credentials {
inline constexpr int kUser = 4;
inline constexpr int kPassword = 84;  // the old one for a change
inline constexpr int kNewPassword = 164;
// Login and add user send the command, user and password, 164 bytes; change password adds the new
// password for 244.
inline constexpr int kSize = 164;
inline constexpr int kChangeSize = 244;
}  // namespace credentials
namespace login_reply {
inline constexpr int kWord1 = 4;
inline constexpr int kWord2 = 8;
inline constexpr int kWord3 = 12;
// The server-given file name read by LoginLocation. Words 1 and 2 are the numbers the file is
// compared with, and word 3 goes to VexaSetLocation.
inline constexpr int kFileName = 16;
}  // namespace login_reply
namespace create_queue {
inline constexpr int kWord1 = 4;
inline constexpr int kWord2 = 8;
inline constexpr int kName = 12;
// In a create-queue reply the assigned name starts right after the command word.
inline constexpr int kReplyText = 4;
}  // namespace create_queue
namespace create_title {
inline constexpr int kName = 4;
inline constexpr int kWord = 84;
}  // namespace create_title
// Map and unmap: the second text argument goes first.
namespace map_request {
inline constexpr int kSecond = 4;
inline constexpr int kFirst = 84;
}  // namespace map_request
namespace read_reply {
inline constexpr int kLength = 4;
inline constexpr int kWordA = 8;
inline constexpr int kWordB = 12;
inline constexpr int kWordC = 16;
// A read reply has the data length at 4, three words that go to a, b and c, and the data from 20.
inline constexpr int kData = 20;
}  // namespace read_reply
namespace query {
inline constexpr int kValue = 4;
inline constexpr int kText = 8;
}  // namespace query
namespace query_reply {
inline constexpr int kKind = 4;
inline constexpr int kText = 8;
}  // namespace query_reply

// Wipes a request that carried a password once it is sent.
class WipedBody {
 public:
  // explicit_bzero is not dropped by the optimiser the way a plain memset at the end of an
  // object's life may be. The destructor runs on every return, including a failed PutText or a
  // thrown exception.
  ~WipedBody() { explicit_bzero(bytes, sizeof bytes); }
  // Sized for the largest credential request, change password's 244 bytes.
  uint8_t bytes[credentials::kChangeSize];
};

// A request whose reply is 16 for an error and anything else for success.
int Simple(int handle, const uint8_t* body, int length, int* code, char* text) {
  QueueReply reply;
  if (!Exchange(handle, body, length, &reply, code, text)) return 0;
  // Any reply command other than kQueueError counts as success.
  if (reply.command() == kQueueError) return FailFromReply(reply, code, text);
  return 1;
}

// A request of one text field after the command (84 bytes).
int NameRequest(int handle, int32_t command, const char* name, int* code, char* text) {
  if (!RequireLogin(handle, code, text)) return 0;
  // Four bytes of command and one text field; PutText writes every byte of the field, so nothing
  // uninitialised is sent.
  uint8_t body[kNameAt + kQueueTextField];
  PutWord(body, kCommandAt, command);
  if (!PutText(body, kNameAt, name, kQueueTextField, code, text)) return 0;
  return Simple(handle, body, sizeof body, code, text);
}

// The number at the start of `piece` as decimal text (leading blanks and a
// sign allowed, stopping at the first other character); 0 when there is none.
int64_t ParseDecimal(std::string_view piece) {
  size_t i = 0;
  while (i < piece.size() && (piece[i] == ' ' || piece[i] == '\t' || piece[i] == '\n' ||
                              piece[i] == '\r' || piece[i] == '\v' || piece[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  // A sign right after the blanks is taken. "-12" gives -12, "+7" gives 7 and "x5" gives 0.
  if (i < piece.size() && (piece[i] == '-' || piece[i] == '+')) negative = piece[i++] == '-';
  int64_t value = 0;
  for (; i < piece.size() && piece[i] >= '0' && piece[i] <= '9'; ++i) {
    // Digits stop adding once the value reaches 2^40, so a long run of digits cannot overflow.
    // Such a value can equal no 32-bit reply word, so LoginLocation then gives 2.
    if (value < (int64_t{1} << 40)) value = value * 10 + (piece[i] - '0');
  }
  return negative ? -value : value;
}

// Location word 1 after a login: 1 when the local file the server names
// starts with the two numbers of its reply ("n,m"), so both sides share one
// file store; else 2. The name comes from the server, so only a regular file
// is read, and without waiting: a named pipe or a device gives 2 at once.
int32_t LoginLocation(const QueueReply& reply) {
  // The name must end with a NUL inside the reply, so a cut-off name is never used.
  if (!reply.TextEnds(login_reply::kFileName)) return 2;
  const std::string name(reply.Text(login_reply::kFileName));
  if (name.empty()) return 2;
  // Opening a device or a pipe may have effects of its own: the name is
  // looked at first, and only a regular file is opened (and checked again
  // once open, in case the name was changed in between).
  struct stat named {};
  // stat follows symbolic links, so a link to a regular file passes; a missing file or any other
  // kind gives 2.
  if (::stat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) return 2;
  // O_NONBLOCK keeps open from waiting if the name now names a pipe. O_NOCTTY keeps a terminal
  // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return 2;
  struct stat info {};
  char bytes[kLocationFileBytes];
  size_t got = 0;
  // The opened file must still be regular and have the device and inode stat saw; otherwise it is
  // closed and 2 returned.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == named.st_dev &&
      info.st_ino == named.st_ino) {
    // Reads until 99 bytes, end of file or an error; an interrupted read is retried.
    while (got < sizeof bytes) {
      const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  } else {
    ::close(fd);
    return 2;
  }
  ::close(fd);
  // The content ends at the first NUL or after the bytes read. Traced: a file "12,34" with reply
  // words 12 and 34 gives n 12 and m 34, so 1. A file "12" gives m 0, so 1 only when word 2 is
  // also 0.
  std::string_view content(bytes, strnlen(bytes, got));
  const size_t comma = content.find(',');
  const int64_t n = ParseDecimal(content.substr(0, comma));
  const int64_t m = comma == std::string_view::npos ? 0 : ParseDecimal(content.substr(comma + 1));
  return n == reply.Word(login_reply::kWord1) && m == reply.Word(login_reply::kWord2) ? 1 : 2;
}

// SendToQueue and SendToTitle.
int SendToTarget(int32_t command, int handle, int word, const char* name, int priority,
                 const void* data, int length, int* code, char* text) {
  if (!RequireLogin(handle, code, text)) return 0;
  // Priorities here run from 0 to 5, and all lengths are checked before anything is copied.
  if (priority < 0 || priority > 5) return Fail(code, text, Message::kParameterError);
  if (length < 0 || (data == nullptr && length > 0)) {
    return Fail(code, text, Message::kPacketTooSmall);
  }
  if (length > send_to::kMaxData) return Fail(code, text, Message::kPacketTooLarge);
  uint8_t body[kMaxBody];
  // Only the header up to the data is zeroed; the data bytes are all written below and nothing
  // past kData + length is sent.
  std::memset(body, 0, send_to::kData);
  PutWord(body, kCommandAt, command);
  PutWord(body, send_to::kWord, word);
  if (!PutText(body, send_to::kName, name, kQueueTextField, code, text)) return 0;
  PutWord(body, send_to::kPriority, priority);
  PutWord(body, send_to::kDataLength, length);
  if (length > 0) std::memcpy(body + send_to::kData, data, static_cast<size_t>(length));
  // The body is the header and exactly length data bytes: 100 data bytes make send_to::kData +
  // 100.
  return Simple(handle, body, send_to::kData + length, code, text);
}

// MapQueue2Title and UnMapQueue2Title: the second text goes first.
int MapRequest(int32_t command, int handle, const char* first, const char* second, int* code,
               char* text) {
  if (!RequireLogin(handle, code, text)) return 0;
  uint8_t body[map_request::kFirst + kQueueTextField];
  PutWord(body, kCommandAt, command);
  // The second text is written at 4 and the first at 84; a too-long text in either fails the call
  // before anything is sent.
  if (!PutText(body, map_request::kSecond, second, kQueueTextField, code, text) ||
      !PutText(body, map_request::kFirst, first, kQueueTextField, code, text)) {
    return 0;
  }
  return Simple(handle, body, sizeof body, code, text);
}

// Commit and rollback send a body of the command word alone.
int CommandOnly(int32_t command, int handle, int* code, char* text) {
  if (!RequireLogin(handle, code, text)) return 0;
  uint8_t body[4];
  PutWord(body, kCommandAt, command);
  return Simple(handle, body, sizeof body, code, text);
}

void CopyOut(char* out, const char* field) {
  // Copies up to kQueueTextSize - 1 characters and the byte after them, so out needs
  // kQueueTextSize bytes; a null out is skipped.
  if (out != nullptr) std::memcpy(out, field, strnlen(field, kQueueTextSize - 1) + 1);
}

}  // namespace
}  // namespace vexa

using namespace vexa;

VEXA_API int VexaQueueConnect(const char* host, int port, int* code, char* text, int reserved,
                              int queue_word) try {
  (void)reserved;
  // Opens the slot link with VexaLinkSlot; reserved is unused, and an escaping exception makes the
  // result -1.
  return VexaLinkSlot(host, port, queue_word, -3, code, text);
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaQueueLogin(int handle, const char* user, const char* password, int* code,
                            char* text) try {
  // Logging in again on a logged-in handle gives -308 before anything is sent.
  if (VexaIsLogined(handle)) return Fail(code, text, Message::kAlreadyLoggedIn);
  WipedBody request;
  uint8_t* body = request.bytes;
  PutWord(body, kCommandAt, kLogin);
  if (!PutText(body, credentials::kUser, user, kQueueTextField, code, text) ||
      !PutText(body, credentials::kPassword, password, kQueueTextField, code, text)) {
    return 0;
  }
  QueueReply reply;
  if (!Exchange(handle, body, credentials::kSize, &reply, code, text)) return 0;
  // Any reply but kLoginOk is treated as a server error, so code and text come from the reply.
  if (reply.command() != kLoginOk) return FailFromReply(reply, code, text);
  // The file is read before the library's lock is taken: a slow disk holds
  // up this caller only.
  const int32_t location = LoginLocation(reply);
  // The record is marked logged in with this user and password, then given the location from
  // LoginLocation and reply word 3.
  VexaSetLogined(handle, user, password);
  VexaSetLocation(handle, location, reply.Word(login_reply::kWord3));
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaQueueAddUser(int handle, const char* user, const char* password, int* code,
                              char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  WipedBody request;
  uint8_t* body = request.bytes;
  PutWord(body, kCommandAt, kAddUser);
  if (!PutText(body, credentials::kUser, user, kQueueTextField, code, text) ||
      !PutText(body, credentials::kPassword, password, kQueueTextField, code, text)) {
    return 0;
  }
  return Simple(handle, body, credentials::kSize, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaQueueDelUser(int handle, const char* user, int* code, char* text) try {
  return NameRequest(handle, kDelUser, user, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaQueueChangePwd(int handle, const char* user, const char* old_password,
                                const char* new_password, int* code, char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  WipedBody request;
  uint8_t* body = request.bytes;
  PutWord(body, kCommandAt, kChangePassword);
  if (!PutText(body, credentials::kUser, user, kQueueTextField, code, text) ||
      !PutText(body, credentials::kPassword, old_password, kQueueTextField, code, text) ||
      !PutText(body, credentials::kNewPassword, new_password, kQueueTextField, code, text)) {
    return 0;
  }
  return Simple(handle, body, credentials::kChangeSize, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaCreateQueue(int handle, const char* name, char* out_text, int word1, int word2,
                             int* code, char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  uint8_t body[create_queue::kName + kQueueTextField];
  PutWord(body, kCommandAt, kCreateQueue);
  // Every negative word is sent as -1.
  PutWord(body, create_queue::kWord1, word1 < 0 ? -1 : word1);
  PutWord(body, create_queue::kWord2, word2 < 0 ? -1 : word2);
  if (!PutText(body, create_queue::kName, name, kQueueTextField, code, text)) return 0;
  QueueReply reply;
  if (!Exchange(handle, body, sizeof body, &reply, code, text)) return 0;
  if (reply.command() != kCreateQueueOk) return FailFromReply(reply, code, text);
  if (out_text != nullptr) {
    // The assigned name is cut to kQueueTextField - 1 characters and NUL-terminated, so out_text
    // needs kQueueTextField bytes. A reply too short to hold a name gives an empty string.
    std::string_view given = reply.Text(create_queue::kReplyText).substr(0, kQueueTextField - 1);
    if (!given.empty()) std::memcpy(out_text, given.data(), given.size());
    out_text[given.size()] = '\0';
  }
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaDeleteQueue(int handle, const char* name, int* code, char* text) try {
  return NameRequest(handle, kDeleteQueue, name, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaCreateTitle(int handle, const char* name, int word, int* code, char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  uint8_t body[create_title::kWord + 4];
  PutWord(body, kCommandAt, kCreateTitle);
  if (!PutText(body, create_title::kName, name, kQueueTextField, code, text)) return 0;
  PutWord(body, create_title::kWord, word < 0 ? -1 : word);
  return Simple(handle, body, sizeof body, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaDeleteTitle(int handle, const char* name, int* code, char* text) try {
  return NameRequest(handle, kDeleteTitle, name, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaMapQueue2Title(int handle, const char* first, const char* second, int* code,
                                char* text) try {
  return MapRequest(kMapQueue, handle, first, second, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaUnMapQueue2Title(int handle, const char* first, const char* second, int* code,
                                  char* text) try {
  return MapRequest(kUnmapQueue, handle, first, second, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaSendToQueue(int handle, int word, const char* name, int priority, const void* data,
                             int length, int* code, char* text) try {
  return SendToTarget(kSendToQueue, handle, word, name, priority, data, length, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaSendToTitle(int handle, int word, const char* name, int priority, const void* data,
                             int length, int* code, char* text) try {
  return SendToTarget(kSendToTitle, handle, word, name, priority, data, length, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaReadQueue(int handle, const char* name, void* buffer, int capacity, int* a, int* b,
                           int* c, int* code, char* text) try {
  // Every failure gives -1; otherwise the result is the number of data bytes copied, which may be
  // 0.
  if (!RequireLogin(handle, code, text)) return -1;
  uint8_t body[kNameAt + kQueueTextField];
  PutWord(body, kCommandAt, kReadQueue);
  if (!PutText(body, kNameAt, name, kQueueTextField, code, text)) return -1;
  QueueReply reply;
  if (!Exchange(handle, body, sizeof body, &reply, code, text)) return -1;
  if (reply.command() == kQueueError) {
    FailFromReply(reply, code, text);
    return -1;
  }
  // The length field is the server's word: never copy more than arrived.
  int count = reply.Word(read_reply::kLength);
  // Traced: word 500, capacity 1000 and a 120-byte reply give min(500, 1000, 120 - 20) = 100 bytes
  // copied. A negative count or a null buffer gives 0.
  if (count > capacity) count = capacity;
  if (count > reply.length - read_reply::kData) count = reply.length - read_reply::kData;
  if (count < 0 || buffer == nullptr) count = 0;
  if (count > 0) std::memcpy(buffer, reply.body + read_reply::kData, static_cast<size_t>(count));
  // a, b and c are filled even when no data was copied; each may be null.
  if (a != nullptr) *a = reply.Word(read_reply::kWordA);
  if (b != nullptr) *b = reply.Word(read_reply::kWordB);
  if (c != nullptr) *c = reply.Word(read_reply::kWordC);
  return count;
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaCommit(int handle, int* code, char* text) try {
  return CommandOnly(kCommit, handle, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaRollback(int handle, int* code, char* text) try {
  return CommandOnly(kRollback, handle, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaQueueQueryRequest(int handle, int reserved, int value, const char* query,
                                   int* code, char* text) try {
  (void)reserved;
  if (!RequireLogin(handle, code, text)) return 0;
  // strnlen stops one past the limit, so a longer query counts as too long without being read to
  // its end. A null query sends an empty text.
  const size_t length = query != nullptr ? strnlen(query, kMaxQueryText + 1) : 0;
  if (length > static_cast<size_t>(kMaxQueryText)) {
    return Fail(code, text, Message::kPacketTooLarge);
  }
  uint8_t body[kMaxBody];
  PutWord(body, kCommandAt, kQuery);
  PutWord(body, query::kValue, value);
  if (length > 0) std::memcpy(body + query::kText, query, length);
  body[query::kText + length] = 0;
  // This only sends; each following VexaQueueQueryResult call reads one reply.
  return SendRequest(handle, body, static_cast<int>(query::kText + length + 1), code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaQueueQueryResult(int handle, char* out_text, int capacity, int* length, int* code,
                                  char* text) try {
  if (!RequireLogin(handle, code, text)) return -1;
  QueueReply reply;
  if (!ReadReply(handle, &reply, code, text)) return -1;
  // length gets the received length even when the reply is an error or not a row.
  if (length != nullptr) *length = reply.length;
  if (reply.command() == kQueueError) {
    FailFromReply(reply, code, text);
    return -1;
  }
  if (reply.Word(query_reply::kKind) != kQueryResultRow) return 0;
  const std::string_view row = reply.Text(query_reply::kText);
  // The row and its NUL must fit: a 3-character row needs capacity 4 and returns 4. A null
  // out_text gives -104.
  if (out_text == nullptr || static_cast<int64_t>(row.size()) + 1 > capacity) {
    Fail(code, text, Message::kReceiveBufferTooSmall);
    return -1;
  }
  if (!row.empty()) std::memcpy(out_text, row.data(), row.size());
  out_text[row.size()] = '\0';
  return static_cast<int>(row.size()) + 1;
} catch (...) {
  FailOnException(code, text);
  return -1;
}

VEXA_API int VexaIsLogined(int handle) try {
  ConnectionRecord record;
  // A handle without a record counts as not logged in.
  return CopyRecord(handle, &record) && record.logged_in != 0 ? 1 : 0;
} catch (...) {
  return 0;
}

VEXA_API void VexaSetLogined(int handle, const char* user, const char* password) try {
  // The find and the store both happen under the library mutex, so another thread's change to the
  // same record between them is not lost.
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord record;
  if (!State().connections.FindRecord(handle, &record)) return;
  // Old credentials are wiped first, so a shorter new user or password leaves no bytes of the old
  // one.
  record.WipeCredentials();
  record.logged_in = 1;
  // At most kQueueTextSize - 1 bytes are copied, so the last byte of each field keeps what
  // WipeCredentials left there.
  if (user != nullptr) std::strncpy(record.user, user, kQueueTextSize - 1);
  if (password != nullptr) std::strncpy(record.password, password, kQueueTextSize - 1);
  State().connections.StoreRecord(record);
} catch (...) {
}

VEXA_API int VexaGetUserPwd(int handle, char* user, char* password) try {
  ConnectionRecord record;
  // Works from a copy of the record. No record or not logged in gives 0 and leaves user and
  // password untouched.
  if (!CopyRecord(handle, &record) || record.logged_in == 0) return 0;
  CopyOut(user, record.user);
  CopyOut(password, record.password);
  return 1;
} catch (...) {
  return 0;
}
