// The library's background threads as the rest of the library sees them: the
// module mutex, the exit flag and the start hook. The supervision and
// keepalive threads themselves are started from StartThreads.
#pragma once

#include <boost/thread/mutex.hpp>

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

}  // namespace vexa
