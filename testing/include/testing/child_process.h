// Runs a piece of a test in a forked child, for what must not touch the test
// process: a file-size limit, dropped privileges, a signal that would end it.
#pragma once

#include <functional>
#include <string>

namespace testing_support {

struct ChildResult {
  bool exited = false;  // ended by returning, not by a signal
  int signal = 0;       // the signal that ended it, when one did
  std::string output;   // what `body` returned
};

ChildResult RunInChild(const std::function<std::string()>& body);

// In a child: gives up the rights to pass over file permissions, so a
// process running as root meets a read-only folder as any user does.
void DropFilePermissionOverride();

}  // namespace testing_support
