/*
 * Answers each Prompter call from the scripted queues and callbacks declared in the header:
 * MessageBox records every message before popping the next answer, the input and file questions
 * pop their next text or name, and PrintDialog records the spec before asking on_print_dialog. An
 * empty queue or a missing callback gives the cancel answer, mrCancel or false, and PickColor and
 * PrinterSetup always decline.
 */
#include "scripted_prompter.h"

#include "uikitcmds/form.h"

namespace testkit {

int ScriptedPrompter::MessageBox(const QString& text, const QString& caption,
                                 uikitcmds::TMsgDlgButtons buttons, uikitcmds::TMsgDlgType type) {
  messages.push_back({text, caption, buttons, type});
  if (message_answers.empty()) return uikitcmds::mrCancel;
  const int answer = message_answers.front();
  message_answers.pop_front();
  return answer;
}

bool ScriptedPrompter::InputQuery(const QString&, const QString&, QString& value) {
  if (input_answers.empty()) return false;
  value = input_answers.front();
  input_answers.pop_front();
  return true;
}

bool ScriptedPrompter::OpenFile(uikitcmds::FileDialogSpec& spec) {
  if (file_answers.empty()) return false;
  spec.file_name = file_answers.front();
  file_answers.pop_front();
  return true;
}

// SaveFile, OpenFile and OpenPicture share file_answers, so one queue serves every file question
// in the order asked.
bool ScriptedPrompter::SaveFile(uikitcmds::FileDialogSpec& spec) { return OpenFile(spec); }

bool ScriptedPrompter::OpenPicture(const QString&, QString& file_name) {
  if (file_answers.empty()) return false;
  file_name = file_answers.front();
  file_answers.pop_front();
  return true;
}

bool ScriptedPrompter::PickColor(zqbase::TColor, zqbase::TColor&) { return false; }

bool ScriptedPrompter::PrintDialog(uikitcmds::PrintDialogSpec& spec) {
  print_dialogs.push_back(spec);
  return on_print_dialog ? on_print_dialog(spec) : false;
}

bool ScriptedPrompter::PrinterSetup(QPrinter*) { return false; }

int ScriptedPrompter::ShowModal(uikitcmds::TForm& form) {
  ++show_modal_count;
  return on_show_modal ? on_show_modal(form) : uikitcmds::mrCancel;
}

}  // namespace testkit
