// Preloaded into an installed dllprobe by the installed-tree test: once the
// selector's dialog is up, prints the entries of its library list, one a
// line, and cancels the dialog, which ends the program as Cancel does.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <cstdio>

namespace {

void PrintEntriesAndCancel() {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(top);
    if (!dialog || !dialog->isVisible()) continue;
    for (const QComboBox* box : dialog->findChildren<QComboBox*>()) {
      for (int i = 0; i < box->count(); ++i) std::printf("%s\n", qPrintable(box->itemText(i)));
    }
    std::fflush(stdout);
    dialog->reject();
    return;
  }
  // The dialog is not shown yet: look again once the events queued are done.
  QTimer::singleShot(0, PrintEntriesAndCancel);
}

void LookOnceTheLoopRuns() { QTimer::singleShot(0, PrintEntriesAndCancel); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(LookOnceTheLoopRuns)
