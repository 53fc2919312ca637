/*
 * Runs the process-wide receiver through Initialize, Start, Stop and Uninitialize, each returning
 * an ErrorCode when called out of order. Start gives its two threads a new Generation, and Stop
 * signals that Generation and either joins its threads or leaves them behind. Those threads call
 * back into AddMessage, AddPushes, Connect, CurrentIndex and CloseConnection, and connection_mu_
 * guards index_ and connected_ between them and the host's Stop.
 */
#include "recvpush/receiver.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/gbk.h"
#include "platform/winmsg.h"
#include "recvpush/settings.h"
#include "recvpush/threads.h"
#include "vexaappdll.h"

namespace recvpush {
namespace {

// What the receiver passes to App_Init: connect time-out in seconds, and two
// reserved arguments.
constexpr int kConnectTimeoutS = 20;

bool ValidMode(int mode) { return mode == RECVPUSH_NOTIFY || mode == RECVPUSH_NO_NOTIFY; }
// A maximum of 0 passes: Open then sets drop_count_ to 1 and every append first drops the oldest,
// so the queue holds only the newest record.
bool ValidMax(int max) { return max >= 0 && max <= RECVPUSH_MAX_QUEUE; }

void Notify(void* window, int mode, unsigned int message) {
  if (mode == RECVPUSH_NOTIFY && window != nullptr) platform::PostMessage(window, message, 0, 0);
}

}  // namespace

int Receiver::Initialize(int batch, const Notification& notify, int push_max, int notice_max) {
  if (initialized_) return kAlreadyInitialized;
  if (!ValidMode(notify.push_mode)) return kBadPushMode;
  if (!ValidMode(notify.notice_mode)) return kBadNoticeMode;
  // A queue's maximum is checked before anything is made, message queue
  // first: each bad maximum has its own code, and none can overflow a count.
  if (!ValidMax(notice_max)) return kBadNoticeMax;
  if (!ValidMax(push_max)) return kBadPushMax;
  if (ProcPush_InitRes() != 0) return kControlLockCreateFailed;

  notify_ = notify;
  rejected_ = 0;
  {
    std::lock_guard<std::mutex> lock(connection_mu_);
    connected_ = false;
    index_ = -1;
  }
  // The casts cannot wrap because ValidMax kept both maxima within 0..RECVPUSH_MAX_QUEUE; Open
  // also empties records from an earlier initialization.
  pushes_.Open(static_cast<uint32_t>(push_max));
  messages_.Open(static_cast<uint32_t>(notice_max));
  ProcPush_Init(batch);
  batch_ = batch;
  initialized_ = true;
  return kOk;
}

int Receiver::Start(const char* host, int port, int function_number) {
  if (!initialized_) return kNotInitialized;
  if (running_) return kAlreadyRunning;
  if (host == nullptr) return kConnectFailed;

  auto gen = std::make_shared<Generation>(host, port, function_number, batch_, notify_);
  switch (Connect(*gen)) {
    case ConnectResult::kInitFailed:
      return kClientInitFailed;
    case ConnectResult::kConnectFailed:
      return kConnectFailed;
    case ConnectResult::kConnected:
      break;
  }
  generation_ = gen;
  threads_.clear();
  for (int which = 0; which < 2; ++which) {
    // Counted before the thread exists so WaitThreadsEnded cannot see zero too early; a failed
    // emplace_back takes the count back.
    gen->ThreadStarting();
    try {
      threads_.emplace_back(which == 0 ? RunReceiveThread : RunProcessThread, std::ref(*this), gen);
    } catch (const std::system_error&) {
      gen->ThreadEnded();
      // When the process thread fails, the receive thread is already running; StopThreads signals
      // it and then joins it or leaves it behind.
      StopThreads();
      return which == 0 ? kReceiveThreadFailed : kProcessThreadFailed;
    }
  }
  // Cleared only after both threads run; Stop sets this signal first, waking host readers in
  // WaitTake, which still drain queued records before getting kStopped.
  pushes_.SetStopped(false);
  messages_.SetStopped(false);
  running_ = true;
  return kOk;
}

int Receiver::Stop() {
  if (!initialized_) return kNotInitialized;
  if (!running_) return kAlreadyStopped;
  pushes_.SetStopped(true);
  messages_.SetStopped(true);
  StopThreads();
  running_ = false;
  return kOk;
}

void Receiver::StopThreads() {
  std::shared_ptr<Generation> gen = std::move(generation_);
  if (gen) gen->SignalExit();
  // After the exit signal: a reconnect that is under way closes its own
  // connection instead of making it current (see Connect).
  CloseConnection();
  if (!gen) return;
  // Threads that end within StopWaitMs are joined; otherwise the Generation is abandoned so their
  // adds do nothing, and it is kept so Uninitialize can see when they finish.
  if (gen->WaitThreadsEnded(StopWaitMs())) {
    for (std::thread& t : threads_) t.join();
  } else {
    gen->Abandon();
    for (std::thread& t : threads_) t.detach();
    left_behind_.push_back(gen);
  }
  threads_.clear();
}

bool Receiver::LeftThreadsRunning() {
  std::erase_if(left_behind_,
                [](const std::shared_ptr<Generation>& g) { return g->Running() == 0; });
  return !left_behind_.empty();
}

int Receiver::Uninitialize() {
  if (!initialized_) return kNotInitialized;
  // Queues and ProcPush resources are released only when no thread of any start, joined or left
  // behind, still counts as running.
  if (running_ || LeftThreadsRunning()) return kNotStopped;
  pushes_.Close();
  messages_.Close();
  ProcPush_FreeRes();
  initialized_ = false;
  return kOk;
}

int Receiver::SetControlTypes(int count, const int* types) {
  if (!initialized_) return kNotInitialized;
  if (count < 0 || count > PROCPUSH_MAX_CONTROL_TYPES || (count > 0 && types == nullptr)) {
    return kBadControlCount;
  }
  if (ProcPush_SetControlReqTypes(count, types) != 0) return kControlLockFailed;
  return kOk;
}

bool Receiver::AddMessage(const Generation& gen, int type, const char* format, ...) {
  if (gen.Abandoned()) return false;
  char formatted[1024];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(formatted, sizeof formatted, format, args);
  va_end(args);
  MsgPack message{};
  message.type = type;
  // A text with a long outside text inside is cut at a character boundary.
  size_t length = n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof formatted - 1);
  platform::CopyGbkBounded(message.text, sizeof message.text, std::string_view(formatted, length));
  if (!messages_.Add(&message)) return false;
  Notify(gen.notify().window, gen.notify().notice_mode, gen.notify().notice_message);
  return true;
}

int Receiver::AddPushes(const Generation& gen, const std::shared_ptr<const RecordSource>& source,
                        int first, int count) {
  if (gen.Abandoned()) return 0;
  int added = pushes_.Add(source, first, count);
  for (int i = 0; i < added; ++i) {
    Notify(gen.notify().window, gen.notify().push_mode, gen.notify().push_message);
  }
  return added;
}

ConnectResult Receiver::Connect(const Generation& gen) {
  int index = App_Init(kConnectTimeoutS, 0, nullptr);
  if (index == -1) return ConnectResult::kInitFailed;
  std::string host = gen.host();
  int function_number = gen.function_number();
  if (!App_Connect(index, host.data(), static_cast<short>(gen.port()), 1, &function_number, 0)) {
    App_Close(index, nullptr);
    return ConnectResult::kConnectFailed;
  }
  {
    std::lock_guard<std::mutex> lock(connection_mu_);
    // StopThreads takes this lock in CloseConnection after SignalExit, so either the index is
    // published first and that close finds it, or the exit is seen here and the connection is
    // closed below.
    if (!gen.Exiting()) {
      index_ = index;
      connected_ = true;
      return ConnectResult::kConnected;
    }
  }
  App_Close(index, nullptr);  // a stop came while connecting
  return ConnectResult::kConnectFailed;
}

bool Receiver::CurrentIndex(int* index) {
  std::lock_guard<std::mutex> lock(connection_mu_);
  *index = index_;
  return connected_;
}

void Receiver::CloseConnection(int index) {
  int closing;
  {
    std::lock_guard<std::mutex> lock(connection_mu_);
    // -1 closes whatever is current; an index already replaced by a reconnect is left alone, e.g.
    // closing 3 while index_ is 5 does nothing.
    if (index_ == -1 || (index != -1 && index != index_)) return;
    closing = index_;
    index_ = -1;
    connected_ = false;
  }
  App_Close(closing, nullptr);
}

Receiver& TheReceiver() {
  // Never destroyed: a thread left behind by a stop may still hold it.
  static Receiver* receiver = new Receiver;
  return *receiver;
}

}  // namespace recvpush
