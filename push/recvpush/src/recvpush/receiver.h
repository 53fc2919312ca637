// The receiver of the process: its settings, its two queues, the connection
// and the threads of the current start. Lifecycle calls come from the host;
// the threads (threads.cpp) add to the queues and keep the connection up.
#pragma once

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "qnRecvPush.h"
#include "recvpush/generation.h"
#include "recvpush/record_queue.h"

namespace recvpush {

using PushQueue = RecordQueue<PUSHPACK_SIZE>;
using MsgQueue = RecordQueue<MSGPACK_SIZE>;

// Last-error codes the lifecycle calls give.
enum ErrorCode {
  kOk = 0,
  kAlreadyInitialized = 1003,
  kNotInitialized = 1004,
  kAlreadyRunning = 1005,
  kAlreadyStopped = 1006,
  kNotStopped = 1007,
  kClientInitFailed = 1008,
  kConnectFailed = 1010,
  kReceiveThreadFailed = 1011,
  kProcessThreadFailed = 1012,
  kBadPushMode = 1013,
  kBadNoticeMode = 1014,
  kBufferTooSmall = 1015,
  kTimeoutTooShort = 1016,
  kStopSignal = 1017,
  kNullBuffer = 1018,
  kMsgLockFailed = 1019,
  kPushLockFailed = 1020,
  kControlLockCreateFailed = 1021,
  kBadControlCount = 1022,
  kControlLockFailed = 1023,
  kBadNoticeMax = 1024,
  kBadPushMax = 1025,
};

enum class ConnectResult { kConnected, kInitFailed, kConnectFailed };

class Receiver {
 public:
  int Initialize(int batch, const Notification& notify, int push_max, int notice_max);
  int Start(const char* host, int port, int function_number);
  int Stop();
  int Uninitialize();
  // 0, or the code of a refused call: kNotInitialized, kBadControlCount, kControlLockFailed.
  int SetControlTypes(int count, const int* types);

  PushQueue& pushes() { return pushes_; }
  MsgQueue& messages() { return messages_; }
  int RejectedCount() const { return rejected_; }
  bool initialized() const { return initialized_; }

  // Used by the threads of `gen`; false (nothing added) once `gen` was abandoned.
  bool AddMessage(const Generation& gen, int type, const char* format, ...);
  // Adds records `first` to `first + count - 1` of `source`, which writes
  // each when the host takes it, and then posts a push message for each;
  // gives how many were added.
  int AddPushes(const Generation& gen, const std::shared_ptr<const RecordSource>& source, int first,
                int count);
  void CountRejected() { ++rejected_; }

  // Opens a connection for `gen` and makes it the current one.
  ConnectResult Connect(const Generation& gen);
  // The current connection index; false when not connected.
  bool CurrentIndex(int* index);
  // Closes the current connection when it is `index` (any index: -1).
  void CloseConnection(int index = -1);

 private:
  // Signals the exit, closes the connection and waits for the threads of the
  // current start; those still running after the stop wait are left behind.
  void StopThreads();
  bool LeftThreadsRunning();

  std::atomic<bool> initialized_{false};
  std::atomic<bool> running_{false};
  std::atomic<int> rejected_{0};
  int batch_ = 0;
  Notification notify_;

  PushQueue pushes_;
  MsgQueue messages_;

  std::mutex connection_mu_;  // never held while calling the client
  int index_ = -1;
  bool connected_ = false;

  std::shared_ptr<Generation> generation_;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<Generation>> left_behind_;
};

Receiver& TheReceiver();

}  // namespace recvpush
