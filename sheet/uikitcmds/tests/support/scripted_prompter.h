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
  uikit::TMsgDlgButtons buttons = 0;
  uikit::TMsgDlgType type = uikit::TMsgDlgType::mtCustom;
};

class ScriptedPrompter : public uikit::Prompter {
 public:
  std::vector<ShownMessage> messages;
  std::deque<int> message_answers;    // modal results, in order
  std::deque<QString> input_answers;  // each an OK with that text
  std::deque<QString> file_answers;   // each an OK with that name
  std::function<int(uikit::TForm&)> on_show_modal;
  int show_modal_count = 0;
  std::vector<uikit::PrintDialogSpec> print_dialogs;
  std::function<bool(uikit::PrintDialogSpec&)> on_print_dialog;

  int MessageBox(const QString& text, const QString& caption, uikit::TMsgDlgButtons buttons,
                 uikit::TMsgDlgType type) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  bool OpenFile(uikit::FileDialogSpec& spec) override;
  bool SaveFile(uikit::FileDialogSpec& spec) override;
  bool OpenPicture(const QString& title, QString& file_name) override;
  bool PickColor(zqbase::TColor initial, zqbase::TColor& chosen) override;
  bool PrintDialog(uikit::PrintDialogSpec& spec) override;
  bool PrinterSetup(QPrinter* printer) override;
  int ShowModal(uikit::TForm& form) override;
};

}  // namespace testkit
