/*
 * Linux helpers for tests that need a thread's kernel id and need to wait until that thread
 * sleeps, found by polling the state letter in its /proc stat entry.
 */
#include "testing/thread_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

// This kernel id matches the entries under /proc/self/task.
pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool WaitUntilAsleep(pid_t tid, int timeout_ms) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    std::ifstream stat(path);
    std::string line;
    std::getline(stat, line);
    // "tid (name) S ...": the state follows the name's closing parenthesis.
    const size_t close = line.rfind(')');
    // Searching from the right copes with names that contain ')': in "12 (a)b) S" the last ')' is
    // followed by a space and then 'S'. An unreadable file gives an empty line, which never
    // matches.
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S') {
      return true;
    }
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < give_up);
  return false;
}

}  // namespace testing_support
