// File transfer over a logged-in queue link: files attached to a message for
// a queue or a title, and files fetched from the queue server. When login
// found a shared file store (location word 1 = 1), only names travel.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/thread/locks.hpp>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "errors.h"
#include "queue.h"
#include "state.h"
#include "vexalib.h"

namespace vexa {
namespace {

inline constexpr int kMaxChunk = 7900;

// Where the fields of the transfer bodies stand (byte offsets).
namespace file_header {
// The file size is split into a low and a high word so that sizes of 4 GiB and more still fit. For
// example, a 5,000,000,000-byte file gives high word 1 and low word 705,032,704.
inline constexpr int kWord = 4;
inline constexpr int kTransaction = 8;
inline constexpr int kIndex = 12;
inline constexpr int kLocation = 16;
inline constexpr int kSizeLow = 20;
inline constexpr int kSizeHigh = 24;
inline constexpr int kTarget = 28;                        // kQueueTextField bytes
inline constexpr int kFileName = 108;                     // kFileNameField bytes
inline constexpr int kSize = kFileName + kFileNameField;  // 408
}  // namespace file_header
namespace chunk_request {
// A chunk message has five words after the command word, and its data starts at offset 24.
inline constexpr int kTransaction = 4;
inline constexpr int kIndex = 8;
inline constexpr int kLast = 12;
inline constexpr int kReplyWanted = 16;
inline constexpr int kLength = 20;
inline constexpr int kData = 24;
}  // namespace chunk_request
// A transfer id reply, a file name reply.
inline constexpr int kReplyFieldAt = 4;
// Asking for a file's name, for a file, or for its next chunks.
namespace file_request {
inline constexpr int kWord1 = 4;
inline constexpr int kWord2 = 8;
// kSize ends after the two request words. It is the whole body both for the name request and for
// the next-chunks request. The local-path form reuses offset 12 to append a path field.
inline constexpr int kSize = 12;
inline constexpr int kLocalPath = 12;                          // kFileNameField bytes
inline constexpr int kHereSize = kLocalPath + kFileNameField;  // 312
}  // namespace file_request
namespace chunk_reply {
inline constexpr int kLast = 4;
inline constexpr int kAskAgain = 8;
inline constexpr int kLength = 12;
// The data follows three words. VexaGetFile checks the stated length against what the reply really
// holds past this offset.
inline constexpr int kData = 16;
}  // namespace chunk_reply

// These are the values of the command word at kCommandAt. Each request accepts one reply:
// kStartTransfer expects kTransferId, kFileName expects kFileNameReply, and kNextChunks expects
// kChunkReply. Any other reply goes to FailFromReply.
enum Command : int32_t {
  kSendToQueue = 5,
  kSendToTitle = 6,
  kFileHeader = 23,
  kChunk = 25,
  kNextChunks = 27,
  kChunkReply = 28,
  kFileName = 29,
  kFileNameReply = 30,
  kStartTransfer = 31,
  kTransferId = 32,
  kGetFileHere = 35,
};

// Closes its descriptor on every path out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Resetting to -1 makes a second Close do nothing, including the destructor's call after an
  // early Close. SendOneFile relies on this when it closes the file early for a shared store.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Reads exactly n bytes unless the file ends first; the count read.
int64_t ReadFully(int fd, uint8_t* out, int64_t n) {
  int64_t got = 0;
  // End of file (a zero return) or any error other than EINTR ends the loop with a short count.
  // Callers compare the result with n rather than checking errno.
  while (got < n) {
    const ssize_t r = ::read(fd, out + got, static_cast<size_t>(n - got));
    if (r > 0) {
      got += r;
    } else if (r < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return got;
}

// Retries short writes and EINTR. Any other error, or a write of zero bytes, returns false, and
// part of the data may already be written by then.
bool WriteFully(int fd, const uint8_t* in, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, in + done, static_cast<size_t>(n - done));
    if (w > 0) {
      done += w;
    } else if (w < 0 && errno == EINTR) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

// The record of a logged-in handle, for the exports that need its fields.
int LoggedInRecord(int handle, ConnectionRecord* record, int* code, char* text) {
  // On failure, RequireLogin or Fail has already filled code and text, so callers only return 0.
  if (!RequireLogin(handle, code, text)) return 0;
  if (!CopyRecord(handle, record)) return Fail(code, text, Message::kInvalidId, handle);
  return 1;
}

// A request whose reply is 16 for an error and anything else for going on.
int ExchangeExpectingNoError(int handle, const uint8_t* body, int length, int* code, char* text) {
  QueueReply reply;
  if (!Exchange(handle, body, length, &reply, code, text)) return 0;
  if (reply.command() == kQueueError) return FailFromReply(reply, code, text);
  return 1;
}

// Sends one file of a transfer: its header (23) and, unless the store is
// shared, its content in chunks with a reply after every `batch` chunks and
// after the last.
int SendOneFile(int handle, const std::string& name, int word, int32_t transaction, int index,
                const ConnectionRecord& record, const uint8_t* target_field, int* code,
                char* text) {
  // The size comes from fstat on the open descriptor, so it is fixed before the header goes out.
  // The chunk loop then reads exactly that many bytes; if the file has shrunk, the read comes up
  // short and the call fails with kReadFileFailed.
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
    return Fail(code, text, Message::kOpenFileFailed, name.c_str());
  }
  const int64_t size = info.st_size;
  const bool shared_store = record.location_word1 == 1;
  // With a shared store only the name and size travel, so the descriptor is not needed after
  // fstat.
  if (shared_store) file.Close();

  uint8_t header[file_header::kSize] = {};
  PutWord(header, kCommandAt, kFileHeader);
  PutWord(header, file_header::kWord, word);
  PutWord(header, file_header::kTransaction, transaction);
  PutWord(header, file_header::kIndex, index);
  PutWord(header, file_header::kLocation, record.location_word1);
  PutWord(header, file_header::kSizeLow, static_cast<int32_t>(size & 0xFFFFFFFF));
  PutWord(header, file_header::kSizeHigh, static_cast<int32_t>(size >> 32));
  std::memcpy(header + file_header::kTarget, target_field, kQueueTextField);
  // The header always waits for a reply, so a refused file stops the transfer before any content
  // is sent.
  if (!PutText(header, file_header::kFileName, name.c_str(), kFileNameField, code, text) ||
      !ExchangeExpectingNoError(handle, header, sizeof header, code, text)) {
    return 0;
  }
  if (shared_store) return 1;

  // One buffer serves every chunk. The head words are rewritten on each pass, and the data is read
  // straight to offset kData.
  uint8_t chunk[kMaxBody];
  int64_t remaining = size;
  int since_reply = 0;
  // A zero-byte file sends no chunks at all, only its header.
  while (remaining > 0) {
    const int n = static_cast<int>(std::min<int64_t>(remaining, kMaxChunk));
    if (ReadFully(file.get(), chunk + chunk_request::kData, n) != n) {
      return Fail(code, text, Message::kReadFileFailed, name.c_str());
    }
    remaining -= n;
    const bool last = remaining == 0;
    // location_word2 is the batch size. Example: 20,000 bytes with a batch of 2 go as 7900, 7900
    // and 4200 bytes, with replies after the second chunk (the count reaches 2) and after the
    // third (the last). A batch of 0 or less never matches, so only the last chunk gets a reply.
    const bool reply_wanted = ++since_reply == record.location_word2 || last;
    PutWord(chunk, kCommandAt, kChunk);
    PutWord(chunk, chunk_request::kTransaction, transaction);
    PutWord(chunk, chunk_request::kIndex, index);
    PutWord(chunk, chunk_request::kLast, last ? 1 : 0);
    PutWord(chunk, chunk_request::kReplyWanted, reply_wanted ? 1 : 0);
    PutWord(chunk, chunk_request::kLength, n);
    chunk[chunk_request::kData + n] = 0;
    // The message is one byte longer than its data: servers count it so.
    if (!SendRequest(handle, chunk, chunk_request::kData + n + 1, code, text)) return 0;
    if (reply_wanted) {
      QueueReply reply;
      if (!ReadReply(handle, &reply, code, text)) return 0;
      if (reply.command() == kQueueError) return FailFromReply(reply, code, text);
      // The count restarts only after a reply, so each batch is counted from the last answered
      // chunk.
      since_reply = 0;
    }
  }
  return 1;
}

}  // namespace
}  // namespace vexa

using namespace vexa;

VEXA_API int VexaFileListInit(int handle, int* code, char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord record;
  // The record is looked up again under the global mutex, and the list is reached through its
  // files pointer. A record without a list is left as it is, and the call still returns 1.
  if (!State().connections.FindRecord(handle, &record)) {
    return Fail(code, text, Message::kInvalidId, handle);
  }
  if (record.files) record.files->clear();
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaFileListAdd(int handle, const char* name, int* code, char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  // The name travels in a 300-byte field: a longer one would reach the
  // server as another name.
  if (name == nullptr || strnlen(name, kFileNameField) >= static_cast<size_t>(kFileNameField)) {
    return Fail(code, text, Message::kParameterError);
  }
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  ConnectionRecord record;
  if (!State().connections.FindRecord(handle, &record)) {
    return Fail(code, text, Message::kInvalidId, handle);
  }
  if (record.files) record.files->push_back(name);
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaFileListSend(int handle, int word, int priority, const void* message,
                              int message_length, int kind, const char* target, int* code,
                              char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  // kind 1 sends to a queue and kind 2 to a title. priority must be 0 to 5.
  if ((kind != 1 && kind != 2) || priority < 0 || priority > 5) {
    return Fail(code, text, Message::kParameterError);
  }
  ConnectionRecord record;
  if (!CopyRecord(handle, &record)) return Fail(code, text, Message::kInvalidId, handle);
  // A location word 1 of 0 is treated as no completed login, even though RequireLogin passed.
  if (record.location_word1 == 0) return Fail(code, text, Message::kNotLoggedIn);
  if (message_length > send_to::kMaxData) return Fail(code, text, Message::kPacketTooLarge);
  if (message_length < 0 || (message == nullptr && message_length > 0)) {
    return Fail(code, text, Message::kPacketTooSmall);
  }
  uint8_t target_field[kQueueTextField];
  if (!PutText(target_field, 0, target, kQueueTextField, code, text)) return 0;

  // The start request is the command word alone. The transaction id in its reply ties every
  // header, every chunk and the final message together.
  uint8_t start[4];
  PutWord(start, kCommandAt, kStartTransfer);
  QueueReply reply;
  if (!Exchange(handle, start, sizeof start, &reply, code, text)) return 0;
  if (reply.command() != kTransferId) return FailFromReply(reply, code, text);
  const int32_t transaction = reply.Word(kReplyFieldAt);

  std::vector<std::string> files;
  {
    boost::lock_guard<boost::mutex> lock(GlobalMutex());
    // The list is copied under the mutex so the files are sent without holding it. Names added or
    // cleared during the send do not change this transfer.
    if (record.files) files = *record.files;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    // File indices start at 1 and follow the list order.
    if (!SendOneFile(handle, files[i], word, transaction, static_cast<int>(i + 1), record,
                     target_field, code, text)) {
      return 0;
    }
  }

  uint8_t body[kMaxBody];
  // Only the fixed part before the data is zeroed. The data part is filled from message, and the
  // body sent ends right after it.
  std::memset(body, 0, send_to::kData);
  PutWord(body, kCommandAt, kind == 1 ? kSendToQueue : kSendToTitle);
  PutWord(body, send_to::kWord, word);
  std::memcpy(body + send_to::kName, target_field, kQueueTextField);
  PutWord(body, send_to::kPriority, priority);
  // The attached flag is 1 even for an empty list. In that case the count is 0 and only the
  // message is sent.
  PutWord(body, send_to::kFilesAttached, 1);
  PutWord(body, send_to::kTransaction, transaction);
  PutWord(body, send_to::kFileCount, static_cast<int32_t>(files.size()));
  PutWord(body, send_to::kDataLength, message_length);
  if (message_length > 0) {
    std::memcpy(body + send_to::kData, message, static_cast<size_t>(message_length));
  }
  return ExchangeExpectingNoError(handle, body, send_to::kData + message_length, code, text);
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaGetFileName(int handle, int word1, int word2, char* out_name, int* code,
                             char* text) try {
  if (!RequireLogin(handle, code, text)) return 0;
  uint8_t body[file_request::kSize];
  PutWord(body, kCommandAt, kFileName);
  PutWord(body, file_request::kWord1, word1);
  PutWord(body, file_request::kWord2, word2);
  QueueReply reply;
  if (!Exchange(handle, body, sizeof body, &reply, code, text)) return 0;
  if (reply.command() != kFileNameReply) return FailFromReply(reply, code, text);
  if (out_name != nullptr) {
    // The name is clipped to 299 bytes so that, with its terminator, it fits a 300-byte out_name.
    // A null out_name still makes the request and drops the name.
    const std::string_view name = reply.Text(kReplyFieldAt).substr(0, kFileNameField - 1);
    if (!name.empty()) std::memcpy(out_name, name.data(), name.size());
    out_name[name.size()] = '\0';
  }
  return 1;
} catch (...) {
  return FailOnException(code, text);
}

VEXA_API int VexaGetFile(int handle, int word1, int word2, const char* local_path, int* code,
                         char* text) try {
  ConnectionRecord record;
  if (!LoggedInRecord(handle, &record, code, text)) return 0;
  if (record.location_word1 == 0) return Fail(code, text, Message::kNotLoggedIn);
  if (local_path == nullptr) return Fail(code, text, Message::kParameterError);

  // With a shared store only the local path is sent and no file data crosses the link; the reply
  // alone decides success.
  if (record.location_word1 == 1) {
    uint8_t body[file_request::kHereSize];
    PutWord(body, kCommandAt, kGetFileHere);
    PutWord(body, file_request::kWord1, word1);
    PutWord(body, file_request::kWord2, word2);
    if (!PutText(body, file_request::kLocalPath, local_path, kFileNameField, code, text)) return 0;
    return ExchangeExpectingNoError(handle, body, sizeof body, code, text);
  }

  // The local file is created or truncated before any data is requested. Mode 0666 is still
  // reduced by the process umask.
  FileDescriptor file(::open(local_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return Fail(code, text, Message::kCreateFileFailed, local_path);
  uint8_t ask[file_request::kSize];
  PutWord(ask, kCommandAt, kNextChunks);
  PutWord(ask, file_request::kWord1, word1);
  PutWord(ask, file_request::kWord2, word2);
  // The first pass always sends the request. After that, the ask-again word in each reply decides
  // whether the next reply needs a fresh request or is read without one.
  bool ask_due = true;
  for (;;) {
    if (ask_due && !SendRequest(handle, ask, sizeof ask, code, text)) return 0;
    QueueReply reply;
    if (!ReadReply(handle, &reply, code, text)) return 0;
    if (reply.command() != kChunkReply) return FailFromReply(reply, code, text);
    const int32_t n = reply.Word(chunk_reply::kLength);
    // The count is the server's word: it must stay within what arrived.
    if (n < 0 || n > reply.length - chunk_reply::kData) {
      return Fail(code, text, Message::kUnexpectedData, kChunkReply, reply.length);
    }
    if (!WriteFully(file.get(), reply.body + chunk_reply::kData, n)) {
      return Fail(code, text, Message::kWriteFileFailed, local_path);
    }
    // The last flag is checked only after the data is written, so the data in the final reply is
    // kept.
    if (reply.Word(chunk_reply::kLast) == 1) return 1;
    ask_due = reply.Word(chunk_reply::kAskAgain) == 1;
  }
} catch (...) {
  return FailOnException(code, text);
}
