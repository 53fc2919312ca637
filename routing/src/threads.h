// The library's background threads: a small thread-module framework, the
// counting semaphore and event they use, and the start hook. The work the
// two threads do (supervision and keepalive sending) is in keepalive.h.
#pragma once

#include <boost/thread/mutex.hpp>
#include <cstdint>

#include "platform/sync.h"

namespace vexa {

// Guards the thread-module count, the exit flag and local-time conversion.
boost::mutex& ModuleMutex();

// Starts the background threads once per process (connect calls it after a
// handshake that asked for keepalive). Its flag is never cleared, so threads
// that VexaExit ended are not started again.
void StartThreads();

// Whether StartThreads has run in this process (the flag is never cleared).
bool ThreadsStarted();

// Sets the exit flag that ends the background threads; it is never cleared.
void RequestThreadsExit();
bool ThreadsExitRequested();

// Waits `ms` milliseconds of real time, or less when the exit flag is set
// meanwhile. Returns false once the exit flag is set.
bool WaitPeriodOrExit(int64_t ms);

// Test seam: with `launch` false, StartThreads only sets its flag, so a test
// can drive supervision by hand (SuperviseOnce, PingOnce) without threads.
void SetThreadLaunch(bool launch);

// Modules alive in the process (each background thread owns one until it
// ends), and a wait until exactly `count` are alive. The wait returns whether
// that happened within `timeout_ms`.
int ModuleCount();
bool WaitForModuleCount(int count, int64_t timeout_ms);

// Base of the thread modules. A module is made before its thread starts and
// destroys itself in Exit when the thread ends.
class ThreadModule {
 public:
  explicit ThreadModule(const char* name);
  virtual ~ThreadModule();
  ThreadModule(const ThreadModule&) = delete;
  ThreadModule& operator=(const ThreadModule&) = delete;

  // 0 ends the thread before Run.
  virtual int Init() { return 1; }
  virtual int Run() { return 0; }
  // The thread's result; the default keeps the module.
  virtual int Exit() { return 1; }
  virtual const char* GetName() const { return name_; }
  // Destroys the module.
  virtual void Release() { delete this; }

  // Restarts the elapsed-time count at now.
  void Touch();
  // Adds the seconds since the last Touch to both totals.
  void AddElapsed();

 private:
  int64_t start_time_ = 0;  // calendar seconds
  char name_[32] = {};
  int32_t total1_ = 0;
  int32_t total2_ = 0;
};

// The thread body of a module: Init, Run, Exit. An exception that escapes
// prints "Uncaptured Exception\n" on standard output and ends it with 0.
int RunModuleThread(ThreadModule* module);

// A counting semaphore as the keepalive thread uses it.
class Semaphore {
 public:
  Semaphore(int32_t initial, int32_t maximum) : impl_(initial, maximum) {}
  // 1 when one unit was taken within `timeout_ms` (-1: no limit), else 0.
  int Wait(int64_t timeout_ms);
  // Adds n units; *old_count (when given) receives the count before. 1, or 0
  // when that would pass the maximum.
  int Release(int32_t n, int32_t* old_count = nullptr);
  int32_t Count() const { return static_cast<int32_t>(impl_.Count()); }

 private:
  platform::Semaphore impl_;
};

// An auto-reset event.
class Event {
 public:
  Event() : impl_(false, false) {}
  // 1 when set within `timeout_ms` (-1: no limit; the wait resets it), else 0.
  int Wait(int64_t timeout_ms);
  void Set() { impl_.Set(); }
  void Reset() { impl_.Reset(); }

 private:
  platform::Event impl_;
};

// The semaphore that carries one unit per queued keepalive.
inline constexpr int32_t kPingSemaphoreMaximum = 30000000;
Semaphore& PingSemaphore();

}  // namespace vexa
