#include "threads.h"

#include <boost/thread/locks.hpp>

#include "state.h"

namespace vexa {
namespace {

bool threads_started = false;  // guarded by the global mutex
bool exit_requested = false;   // guarded by the module mutex

// Starts the supervision and keepalive threads. Connection supervision is not
// part of the library yet, so there is nothing to run.
void LaunchBackgroundThreads() {}

}  // namespace

boost::mutex& ModuleMutex() {
  static auto* mu = new boost::mutex;
  return *mu;
}

void StartThreads() {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  if (threads_started) return;
  threads_started = true;
  LaunchBackgroundThreads();
}

bool ThreadsStarted() {
  boost::lock_guard<boost::mutex> lock(GlobalMutex());
  return threads_started;
}

void RequestThreadsExit() {
  boost::lock_guard<boost::mutex> lock(ModuleMutex());
  exit_requested = true;
}

bool ThreadsExitRequested() {
  boost::lock_guard<boost::mutex> lock(ModuleMutex());
  return exit_requested;
}

}  // namespace vexa
