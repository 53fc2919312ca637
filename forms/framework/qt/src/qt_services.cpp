/*
 * Implements the framework's dialog, message box and file dialog interfaces with QMessageBox,
 * QFileDialog and a floating QLabel. Every box is titled with the context's application title, or
 * with the Qt application name when there is no context, and is parented to the owner widget. The
 * file dialogs translate the framework's pipe-separated filter into Qt's filter syntax and return
 * an empty string when the user cancels.
 */
#include "qnframeworkqt/qt_services.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

#include "qnframeworkqt/frame.h"

namespace qn {
namespace {

QString Title() {
  return Context() ? Q(Context()->application_title) : QApplication::applicationName();
}

// "*.txt|*.txt|*.ini|*.ini" -> "*.txt (*.txt);;*.ini (*.ini)"
QString QtFilter(const std::string& filter) {
  QStringList parts = Q(filter).split('|');
  QStringList out;
  // Parts are read in pairs of text and pattern, and an unpaired trailing part is dropped.
  for (int i = 0; i + 1 < parts.size(); i += 2)
    out << QString("%1 (%2)").arg(parts[i], parts[i + 1]);
  return out.join(";;");
}

}  // namespace

QtDialogSystem::QtDialogSystem(QWidget* owner) : owner_(owner) {}
QtDialogSystem::~QtDialogSystem() = default;

// Whatever buttons are requested, the box always offers Yes and No, with No as both the default
// and the escape button.
TDialogResult QtDialogSystem::Confirm(const std::string& text, int, TDialogButtons) {
  QMessageBox box(QMessageBox::Question, Title(), Q(text), QMessageBox::Yes | QMessageBox::No,
                  owner_);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  // Closing the box reports the escape button: only an explicit Yes goes on.
  return box.exec() == QMessageBox::Yes ? TDialogResult::Yes : TDialogResult::No;
}

void QtDialogSystem::ShowMessage(const std::string& text, int) {
  QMessageBox::information(owner_, Title(), Q(text));
}
void QtDialogSystem::ShowError(const std::string& text, int) {
  QMessageBox::critical(owner_, Title(), Q(text));
}
void QtDialogSystem::ShowWarning(const std::string& text, int) {
  QMessageBox::warning(owner_, Title(), Q(text));
}
void QtDialogSystem::ShowInfo(const std::string& text) {
  QMessageBox::information(owner_, Title(), Q(text));
}

void QtDialogSystem::ShowWaiting(const std::string& text) {
  if (!wait_box_) {
    // The label has no parent, so it floats as a tool window above everything, and its lifetime is
    // owned by wait_box_.
    auto* label = new QLabel();
    label->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setFrameShape(QFrame::Box);
    label->setMargin(16);
    wait_box_.reset(label);
  }
  static_cast<QLabel*>(wait_box_.get())->setText(Q(text));
  wait_box_->show();
  // Lets the box paint before the caller goes on with work that may block the event loop.
  QApplication::processEvents();
}

void QtDialogSystem::CloseWaiting() {
  if (wait_box_) wait_box_->hide();
}

bool QtMessageBoxes::AskYesNo(const std::string& text) {
  return QMessageBox::question(owner_, Title(), Q(text), QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void QtMessageBoxes::ShowOk(const std::string& text) {
  QMessageBox::information(owner_, Title(), Q(text));
}

std::string QtFileDialogs::OpenFile(const FileDialogOptions& o) {
  QFileDialog dialog(owner_, Q(o.title), QString(), QtFilter(o.filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(o.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Strips the wildcard and the dot, so "*.txt" and ".txt" both become the suffix "txt".
  dialog.setDefaultSuffix(Q(o.default_extension).remove("*.").remove('.'));
  // Cancelling the dialog or accepting it with no selection both return an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return S(dialog.selectedFiles().front());
}

std::string QtFileDialogs::SaveFile(const FileDialogOptions& o) {
  QFileDialog dialog(owner_, Q(o.title), QString(), QtFilter(o.filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (!o.confirm_overwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(Q(o.default_extension).remove("*.").remove('.'));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return S(dialog.selectedFiles().front());
}

}  // namespace qn
