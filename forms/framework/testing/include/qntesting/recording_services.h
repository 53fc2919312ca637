// Services that record what a form shows and answer from a queue, so forms
// run headless: the dialog service, plain message boxes, file dialogs and a
// dictionary held in memory.
#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qnframework/services.h"

namespace qntesting {

struct DialogEvent {
  std::string kind;  // confirm, message, error, warning, info, waiting, close-waiting, ask, ok
  std::string text;
  bool operator==(const DialogEvent&) const = default;
};

class RecordingDialogs : public qn::IDialogSystem {
 public:
  // Answers for the next Confirm calls; nullopt stands for a box closed
  // without an answer. A Confirm with no answer queued counts as unexpected
  // and answers No.
  void Answer(std::optional<qn::TDialogResult> answer) { answers_.push_back(answer); }

  qn::TDialogResult Confirm(const std::string& text, int, qn::TDialogButtons) override;
  void ShowMessage(const std::string& text, int) override { Log("message", text); }
  void ShowError(const std::string& text, int) override { Log("error", text); }
  void ShowWarning(const std::string& text, int) override { Log("warning", text); }
  void ShowInfo(const std::string& text) override { Log("info", text); }
  void ShowWaiting(const std::string& text) override;
  void CloseWaiting() override;

  const std::vector<DialogEvent>& Events() const { return events_; }
  std::vector<std::string> Texts(const std::string& kind) const;
  void Clear() { events_.clear(); }
  bool Waiting() const { return waiting_ > 0; }
  int Unexpected() const { return unexpected_; }

 private:
  void Log(const std::string& kind, const std::string& text) { events_.push_back({kind, text}); }
  std::deque<std::optional<qn::TDialogResult>> answers_;
  std::vector<DialogEvent> events_;
  int waiting_ = 0;
  int unexpected_ = 0;
};

class RecordingMessageBoxes : public qn::IMessageBoxes {
 public:
  void Answer(bool yes) { answers_.push_back(yes); }
  bool AskYesNo(const std::string& text) override;
  void ShowOk(const std::string& text) override { events_.push_back({"ok", text}); }
  const std::vector<DialogEvent>& Events() const { return events_; }
  int Unexpected() const { return unexpected_; }

 private:
  std::deque<bool> answers_;
  std::vector<DialogEvent> events_;
  int unexpected_ = 0;
};

class ScriptedFileDialogs : public qn::IFileDialogs {
 public:
  // Paths chosen by the next dialogs; an empty path is a cancel.
  void Choose(std::string path) { paths_.push_back(std::move(path)); }
  std::string OpenFile(const qn::FileDialogOptions& options) override;
  std::string SaveFile(const qn::FileDialogOptions& options) override;
  const std::vector<qn::FileDialogOptions>& Asked() const { return asked_; }

 private:
  std::string Next(const qn::FileDialogOptions& options);
  std::deque<std::string> paths_;
  std::vector<qn::FileDialogOptions> asked_;
};

class MapDictionary : public qn::IDictionaryProvider {
 public:
  void Set(int entry, std::vector<qn::TDictItem> items) { entries_[entry] = std::move(items); }
  std::vector<qn::TDictItem> LoadEntry(int entry) override;

 private:
  std::map<int, std::vector<qn::TDictItem>> entries_;
};

}  // namespace qntesting
