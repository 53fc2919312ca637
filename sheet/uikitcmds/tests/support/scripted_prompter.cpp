#include "scripted_prompter.h"

#include "uikitcmds/form.h"

namespace testkit {

int ScriptedPrompter::MessageBox(const QString& text, const QString& caption,
                                 uikit::TMsgDlgButtons buttons, uikit::TMsgDlgType type) {
  messages.push_back({text, caption, buttons, type});
  if (message_answers.empty()) return uikit::mrCancel;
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

bool ScriptedPrompter::OpenFile(uikit::FileDialogSpec& spec) {
  if (file_answers.empty()) return false;
  spec.file_name = file_answers.front();
  file_answers.pop_front();
  return true;
}

bool ScriptedPrompter::SaveFile(uikit::FileDialogSpec& spec) { return OpenFile(spec); }

bool ScriptedPrompter::OpenPicture(const QString&, QString& file_name) {
  if (file_answers.empty()) return false;
  file_name = file_answers.front();
  file_answers.pop_front();
  return true;
}

bool ScriptedPrompter::PickColor(zqbase::TColor, zqbase::TColor&) { return false; }

bool ScriptedPrompter::PrintDialog(uikit::PrintDialogSpec& spec) {
  print_dialogs.push_back(spec);
  return on_print_dialog ? on_print_dialog(spec) : false;
}

bool ScriptedPrompter::PrinterSetup(QPrinter*) { return false; }

int ScriptedPrompter::ShowModal(uikit::TForm& form) {
  ++show_modal_count;
  return on_show_modal ? on_show_modal(form) : uikit::mrCancel;
}

}  // namespace testkit
