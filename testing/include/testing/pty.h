// A pseudo-terminal pair for tests: code under test opens the slave path as
// its serial device, the test (or a simulated device) talks on the master.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

class PseudoTerminal {
 public:
  // Opens a pair with the slave in raw mode. A slave descriptor stays open
  // for the pair's life so the master never sees a hang-up between opens.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  const std::string& slave_path() const { return slave_path_; }
  int master_fd() const { return master_; }

  // Writes bytes to the device side of the line.
  void Write(std::string_view bytes);
  // Reads what arrives within `timeout_ms`, returning once `want` bytes are
  // in (or the time is up).
  std::string Read(size_t want, int timeout_ms);
  // Drops what the slave side has written so far.
  void Drain();

 private:
  int master_ = -1;
  int slave_keeper_ = -1;
  std::string slave_path_;
};

}  // namespace testing_support
