/*
 * Implements the recording test doubles: dialogs and message boxes log every call as an event and
 * answer from a queue of prepared answers, counting any call that finds the queue empty; file
 * dialogs keep each options object they are shown and hand out queued paths; the dictionary
 * returns stored item lists by entry number.
 */
#include "qntesting/recording_services.h"

namespace qntesting {

qn::TDialogResult RecordingDialogs::Confirm(const std::string& text, int, qn::TDialogButtons) {
  // Logged before the queue is read, so an unexpected confirm still shows in Events().
  Log("confirm", text);
  if (answers_.empty()) {
    ++unexpected_;
    return qn::TDialogResult::No;
  }
  auto answer = answers_.front();
  answers_.pop_front();
  return answer.value_or(qn::TDialogResult::No);  // closed without an answer
}

void RecordingDialogs::ShowWaiting(const std::string& text) {
  ++waiting_;
  Log("waiting", text);
}

void RecordingDialogs::CloseWaiting() {
  // Held at zero so a surplus CloseWaiting leaves Waiting() false; the close is logged either way.
  if (waiting_ > 0) --waiting_;
  Log("close-waiting", {});
}

std::vector<std::string> RecordingDialogs::Texts(const std::string& kind) const {
  std::vector<std::string> out;
  for (const auto& e : events_) {
    if (e.kind == kind) out.push_back(e.text);
  }
  return out;
}

bool RecordingMessageBoxes::AskYesNo(const std::string& text) {
  events_.push_back({"ask", text});
  if (answers_.empty()) {
    ++unexpected_;
    return false;
  }
  bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

std::string ScriptedFileDialogs::Next(const qn::FileDialogOptions& options) {
  asked_.push_back(options);
  // With no path queued the dialog answers as a cancel, and the options are still recorded in
  // asked_.
  if (paths_.empty()) return {};
  std::string path = paths_.front();
  paths_.pop_front();
  return path;
}

std::string ScriptedFileDialogs::OpenFile(const qn::FileDialogOptions& options) {
  return Next(options);
}
std::string ScriptedFileDialogs::SaveFile(const qn::FileDialogOptions& options) {
  return Next(options);
}

std::vector<qn::TDictItem> MapDictionary::LoadEntry(int entry) {
  auto it = entries_.find(entry);
  // An entry never Set yields an empty list.
  return it == entries_.end() ? std::vector<qn::TDictItem>{} : it->second;
}

}  // namespace qntesting
