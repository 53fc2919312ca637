/*
 * Plays the command side of a modem. Input is buffered in pending_ across Feed calls, and each
 * complete "+++" escape or carriage-return-ended command is logged to commands_ and answered with
 * its scripted timed replies.
 */
#include "testing/modem_model.h"

namespace testing_support {

std::vector<ModemModel::Timed> ModemModel::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::vector<Timed> out;
  auto answer = [&out](const std::vector<Timed>& with) {
    out.insert(out.end(), with.begin(), with.end());
  };
  for (;;) {
    if (pending_.starts_with("+++")) {
      pending_.erase(0, 3);
      commands_.push_back("+++");
      answer(escape_answer_);
      continue;
    }
    // A command line ends with its carriage return; line feeds are blanks.
    size_t end = pending_.find('\r');
    if (end == std::string::npos) break;
    std::string command;
    for (char c : pending_.substr(0, end)) {
      if (c != '\n') command += c;
    }
    pending_.erase(0, end + 1);
    commands_.push_back(command);
    // Feeding "AT\r\nATD1" answers AT now and keeps "\nATD1" pending; a later "\r" yields ATD1,
    // which is answered with dial_answer_.
    answer(command.starts_with("ATD") ? dial_answer_ : command_answer_);
  }
  return out;
}

}  // namespace testing_support
