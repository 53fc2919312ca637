/*
 * Implements the qnRecvPush exports over the receiver from TheReceiver(): each one records a code
 * for the calling thread through Result or SetLastError, and an exception escaping the receiver
 * becomes -1. The reads share templates that check buffer size, then null buffer, then time-out,
 * before any queue access. The lifecycle exports pass the receiver's code through Result.
 */
#include <cstdint>
#include <cstring>

#include "qnRecvPush.h"
#include "recvpush/last_error.h"
#include "recvpush/receiver.h"
#include "recvpush/texts.h"

namespace {

using recvpush::SetLastError;
using recvpush::TakeResult;
using recvpush::TheReceiver;

// Leaves `code` for the calling thread; returns 0 on success, else `failure`.
int Result(int code, int failure = -1) {
  SetLastError(code);
  return code == recvpush::kOk ? 0 : failure;
}

template <typename Queue>
int BlockingRead(Queue& queue, void* buffer, unsigned int size, unsigned int record_size,
                 int timeout_ms) {
  // Checked in this order, so a short null buffer reports the size code.
  if (size < record_size) return Result(recvpush::kBufferTooSmall);
  if (buffer == nullptr) return Result(recvpush::kNullBuffer);
  if (timeout_ms != 0 && timeout_ms < RECVPUSH_MIN_TIMEOUT_MS) {
    return Result(recvpush::kTimeoutTooShort);
  }
  // Cleared first, so the not-open and time-out cases return 0 with code 0.
  SetLastError(recvpush::kOk);
  // Not initialised: nothing can arrive, as before the first initialisation.
  if (!queue.IsOpen()) return 0;
  // 0, which the header defines as no limit, is passed as -1.
  switch (queue.WaitTake(buffer, timeout_ms == 0 ? -1 : timeout_ms)) {
    case TakeResult::kRecord:
      return 1;
    case TakeResult::kStopped:
    // Both a stop and a closed queue end the read with the stop code.
    case TakeResult::kClosed:
      return Result(recvpush::kStopSignal);
    case TakeResult::kTimeout:
      break;
  }
  return 0;
}

template <typename Queue>
int BatchRead(Queue& queue, char* buffer, unsigned int size, unsigned int record_size,
              int max_count) {
  if (size < record_size) return Result(recvpush::kBufferTooSmall);
  if (buffer == nullptr) return Result(recvpush::kNullBuffer);
  SetLastError(recvpush::kOk);
  int copied = 0;
  // A record is taken only when it fits whole: with 260-byte message records and size 600, two are
  // copied and a third would need 780. A max_count of 0 or less copies none.
  while (copied < max_count &&
         (static_cast<uint64_t>(copied) + 1) * record_size <= static_cast<uint64_t>(size)) {
    // Stops at the first empty take, without waiting.
    if (!queue.TryTake(buffer + static_cast<size_t>(copied) * record_size)) break;
    ++copied;
  }
  return copied;
}

template <typename Queue>
int QueueLength(Queue& queue, int lock_code) {
  int64_t length = queue.Length();
  // A negative length stands for a failed lock, reported with the caller's code.
  if (length < 0) return Result(lock_code);
  SetLastError(recvpush::kOk);
  return length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
}

}  // namespace

extern "C" {

int RecvPush_Initialize(int batch, void* window, unsigned int push_message,
                        unsigned int notice_message, int push_mode, int notice_mode, int push_max,
                        int notice_max) try {
  recvpush::Notification notify{window, push_message, notice_message, push_mode, notice_mode};
  return Result(TheReceiver().Initialize(batch, notify, push_max, notice_max));
} catch (...) {
  return -1;
}

int RecvPush_Start(const char* host, int port, int func_no) try {
  return Result(TheReceiver().Start(host, port, func_no));
} catch (...) {
  return -1;
}

int RecvPush_Stop(void) try { return Result(TheReceiver().Stop()); } catch (...) {
  return -1;
}

int RecvPush_Uninitialize(void) try { return Result(TheReceiver().Uninitialize()); } catch (...) {
  return -1;
}

int RecvPush_GetLastError(int* code, char* text) try {
  int last = recvpush::LastError();
  if (code != nullptr) *code = last;
  // The code is read, not replaced, so repeated calls give the same answer.
  if (text != nullptr) std::strcpy(text, recvpush::ErrorText(last));
  return 0;
} catch (...) {
  return -1;
}

int RecvPush_RecvPushPack(PushPack* buffer, unsigned int size, int timeout_ms) try {
  return BlockingRead(TheReceiver().pushes(), buffer, size, PUSHPACK_SIZE, timeout_ms);
} catch (...) {
  return -1;
}

int RecvPush_RecvMsgPack(MsgPack* buffer, unsigned int size, int timeout_ms) try {
  return BlockingRead(TheReceiver().messages(), buffer, size, MSGPACK_SIZE, timeout_ms);
} catch (...) {
  return -1;
}

int RecvPush_GetMultiPushPack(char* buffer, unsigned int size, int max_count) try {
  return BatchRead(TheReceiver().pushes(), buffer, size, PUSHPACK_SIZE, max_count);
} catch (...) {
  return -1;
}

int RecvPush_GetMultiMsgPack(char* buffer, unsigned int size, int max_count) try {
  return BatchRead(TheReceiver().messages(), buffer, size, MSGPACK_SIZE, max_count);
} catch (...) {
  return -1;
}

int RecvPush_GetPushQueLen(void) try {
  return QueueLength(TheReceiver().pushes(), recvpush::kPushLockFailed);
} catch (...) {
  return -1;
}

int RecvPush_GetMsgQueLen(void) try {
  return QueueLength(TheReceiver().messages(), recvpush::kMsgLockFailed);
} catch (...) {
  return -1;
}

// Sets no code, so the thread's last code stays as it was.
int RecvPush_GetThrowPackCount(void) try { return TheReceiver().RejectedCount(); } catch (...) {
  return -1;
}

int RecvPush_SetControlReqTypes(int count, const int* types) try {
  int code = TheReceiver().SetControlTypes(count, types);
  // Success falls to the default, where Result still returns 0 because the code is kOk; any other
  // receiver code gives -3.
  switch (code) {
    case recvpush::kNotInitialized:
      return Result(code, -1);
    case recvpush::kBadControlCount:
      return Result(code, -2);
    default:
      return Result(code, -3);
  }
} catch (...) {
  return -1;
}

}  // extern "C"
