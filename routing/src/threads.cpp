/*
 * Runs the library's two background threads, each as a heap-allocated module that a detached
 * thread drives through Init, Run and Exit. A module's constructor and destructor raise and lower
 * the module count under the module mutex and signal ModuleChanged, so WaitForModuleCount can wait
 * for the threads to be made or to end. The exit flag shares that mutex and signal, which wakes
 * WaitPeriodOrExit sleepers at once. StartThreads and the launch switch sit under the global mutex
 * instead.
 */
#include "threads.h"

#include <boost/chrono.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/thread.hpp>
#include <cstdio>
#include <cstring>

#include "keepalive.h"
#include "settings.h"
#include "state.h"

namespace vexa {
namespace {

// Set even when launch_threads is false, so a later launch switch never starts threads in a
// process that already passed StartThreads.
bool threads_started = false;  // guarded by the global mutex
bool launch_threads = true;    // guarded by the global mutex
bool exit_requested = false;   // guarded by the module mutex
int module_count = 0;          // guarded by the module mutex

// Signals a change of the module count or of the exit flag.
boost::condition_variable& ModuleChanged() {
  // Never destroyed, so detached threads still waiting on it at process exit find it alive.
  static auto* cv = new boost::condition_variable;
  return *cv;
}

class ManageModule final : public ThreadModule {
 public:
  ManageModule() : ThreadModule("MANAGEMODULE") {}
  // RunModuleThread ignores Run's value; the thread's result is Exit's.
  int Run() override {
    SuperviseLoop();
    return -1;
  }
  // Release deletes this module; its destructor lowers the module count and wakes count waiters,
  // so nothing may touch the module afterwards.
  int Exit() override {
    Release();
    return 1;
  }
};

class PingModule final : public ThreadModule {
 public:
  PingModule() : ThreadModule("PINGMODULE") {}
  int Run() override {
    PingLoop();
    return -1;
  }
  int Exit() override {
    Release();
    return 1;
  }
};

void Launch(ThreadModule* module) {
  // A thread the system cannot create leaves connections without keepalive;
  // the exception must not cross the library's C exports.
  try {
    // The detached thread becomes the module's only owner.
    boost::thread thread([module] { RunModuleThread(module); });
    thread.detach();
  } catch (const std::exception&) {
    // No thread owns the module here, so it is released now, which also takes it back off the
    // module count.
    module->Release();
  }
}

}  // namespace

boost::mutex& ModuleMutex() {
  static auto* mu = new boost::mutex;
  return *mu;
}

void StartThreads() {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  if (threads_started) return;
  threads_started = true;
  if (!launch_threads) return;
  Launch(new ManageModule);
  Launch(new PingModule);
}

bool ThreadsStarted() {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  return threads_started;
}

void SetThreadLaunch(bool launch) {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  launch_threads = launch;
}

void RequestThreadsExit() {
  {
    boost::lock_guard<boost::mutex> lock(ModuleMutex());
    exit_requested = true;
  }
  // Waiters test the flag under the mutex in their predicate, so a notify after unlocking loses no
  // wakeup.
  ModuleChanged().notify_all();
}

bool ThreadsExitRequested() {
  boost::lock_guard<boost::mutex> lock(ModuleMutex());
  return exit_requested;
}

bool WaitPeriodOrExit(int64_t ms) {
  boost::unique_lock<boost::mutex> lock(ModuleMutex());
  if (ms > 0 && !exit_requested) {
    // With ms 0 or the flag already set, this returns at once without waiting.
    ModuleChanged().wait_for(lock, boost::chrono::milliseconds(ms), [] { return exit_requested; });
  }
  return !exit_requested;
}

int ModuleCount() {
  boost::lock_guard<boost::mutex> lock(ModuleMutex());
  return module_count;
}

bool WaitForModuleCount(int count, int64_t timeout_ms) {
  boost::unique_lock<boost::mutex> lock(ModuleMutex());
  return ModuleChanged().wait_for(lock, boost::chrono::milliseconds(timeout_ms),
                                  [count] { return module_count == count; });
}

ThreadModule::ThreadModule(const char* name) {
  boost::lock_guard<boost::mutex> lock(ModuleMutex());
  // Copies at most 31 bytes; the zeroed last byte keeps a longer name NUL-terminated.
  std::strncpy(name_, name, sizeof name_ - 1);
  ++module_count;
  start_time_ = Clock().CalendarSeconds();
  ModuleChanged().notify_all();
}

ThreadModule::~ThreadModule() {
  boost::lock_guard<boost::mutex> lock(ModuleMutex());
  --module_count;
  ModuleChanged().notify_all();
}

void ThreadModule::Touch() { start_time_ = Clock().CalendarSeconds(); }

void ThreadModule::AddElapsed() {
  const auto elapsed = static_cast<int32_t>(Clock().CalendarSeconds() - start_time_);
  total1_ += elapsed;
  total2_ += elapsed;
}

int RunModuleThread(ThreadModule* module) {
  try {
    // An Init of 0 ends the thread with 0, skipping Run and Exit.
    if (module->Init() == 0) return 0;
    module->Run();
    return module->Exit();
  } catch (...) {
    std::fputs("Uncaptured Exception\n", stdout);
    std::fflush(stdout);
    return 0;
  }
}

int Semaphore::Wait(int64_t timeout_ms) {
  try {
    return impl_.Wait(timeout_ms) == platform::WaitResult::kSignaled ? 1 : 0;
  } catch (...) {
    std::fputs("error\n", stdout);
    std::fflush(stdout);
    return 0;
  }
}

int Semaphore::Release(int32_t n, int32_t* old_count) {
  if (old_count != nullptr) *old_count = Count();
  return impl_.Release(n) ? 1 : 0;
}

int Event::Wait(int64_t timeout_ms) {
  return impl_.Wait(timeout_ms) == platform::WaitResult::kSignaled ? 1 : 0;
}

Semaphore& PingSemaphore() {
  // Starts with no units, so a Wait blocks until a keepalive is queued.
  static auto* semaphore = new Semaphore(0, kPingSemaphoreMaximum);
  return *semaphore;
}

}  // namespace vexa
