// A Prompter for tests: records every message and question and answers from
// a script. Unscripted questions get Cancel; ShowModal runs `on_show_modal`
// (which may drive the form) and returns its result, mrCancel without one.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "uikitcmds/prompt.h"

namespace testkit {

struct ShownMessage {
  QString text;
  QString caption;
  uikitcmds::TMsgDlgButtons buttons = 0;
  uikitcmds::TMsgDlgType type = uikitcmds::TMsgDlgType::mtCustom;
};

class ScriptedPrompter : public uikitcmds::Prompter {
 public:
  std::vector<ShownMessage> messages;
  std::deque<int> message_answers;    // modal results, in order
  std::deque<QString> input_answers;  // each an OK with that text
  std::deque<QString> file_answers;   // each an OK with that name
  std::function<int(uikitcmds::TForm&)> on_show_modal;
  int show_modal_count = 0;
  std::vector<uikitcmds::PrintDialogSpec> print_dialogs;
  std::function<bool(uikitcmds::PrintDialogSpec&)> on_print_dialog;

  int MessageBox(const QString& text, const QString& caption, uikitcmds::TMsgDlgButtons buttons,
                 uikitcmds::TMsgDlgType type) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  bool OpenFile(uikitcmds::FileDialogSpec& spec) override;
  bool SaveFile(uikitcmds::FileDialogSpec& spec) override;
  bool OpenPicture(const QString& title, QString& file_name) override;
  bool PickColor(zqbase::TColor initial, zqbase::TColor& chosen) override;
  bool PrintDialog(uikitcmds::PrintDialogSpec& spec) override;
  bool PrinterSetup(QPrinter* printer) override;
  int ShowModal(uikitcmds::TForm& form) override;
};

}  // namespace testkit
