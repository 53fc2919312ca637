// An AT-command modem as the far end of a serial line: it reads the commands
// the PC writes and answers them, "OK" by default and the scripted answer for
// a dial. Works behind a FakeLine or a TerminalSimulator as their responder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "testing/terminal_device.h"

namespace testing_support {

class ModemModel {
 public:
  using Timed = TerminalDevice::Timed;

  // The answer to a dial command (default: "\r\nCONNECT 9600\r\n" at once).
  void AnswerDial(std::vector<Timed> answer) { dial_answer_ = std::move(answer); }
  // The answer to the escape "+++" and to every other command (default "OK").
  void AnswerEscape(std::vector<Timed> answer) { escape_answer_ = std::move(answer); }
  void AnswerCommands(std::vector<Timed> answer) { command_answer_ = std::move(answer); }

  // Consumes written bytes; returns what the modem sends back.
  std::vector<Timed> Feed(std::string_view bytes);

  // The commands seen, without their line ends ("ATZ", "ATDT123", "+++").
  const std::vector<std::string>& commands() const { return commands_; }

 private:
  std::string pending_;
  std::vector<std::string> commands_;
  std::vector<Timed> dial_answer_ = {{0, "\r\nCONNECT 9600\r\n"}};
  std::vector<Timed> escape_answer_ = {{0, "\r\nOK\r\n"}};
  std::vector<Timed> command_answer_ = {{0, "\r\nOK\r\n"}};
};

}  // namespace testing_support
