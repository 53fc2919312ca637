/*
 * Provides the toolkit's modal prompts behind a replaceable Prompter: message boxes, text input,
 * file, picture, colour, print and page-setup dialogs. QtPrompter is the Qt-backed default
 * whenever no other prompter is installed. GetPrompter reads a process-wide slot that SetPrompter
 * swaps, handing back the previous value so it can be put back later. The exception barrier sends
 * messages from uikit's exception hook, and from exceptions escaping Qt event dispatch in
 * TApplication::notify, to an error message box titled with the application title. File dialogs
 * turn a pipe-separated filter string and a one-based filter index into Qt name filters and back.
 */
#include "uikitcmds/prompt.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QImageReader>
#include <QInputDialog>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <memory>

#include "uikitcmds/form.h"

using uikit::ExceptionHook;
using uikit::HandleException;
using uikit::SetExceptionHook;

namespace uikitcmds {

namespace {

// A function-local static gives one slot per process, created on first use. The returned reference
// lets SetPrompter assign through it; null means the Qt default is used.
Prompter*& Installed() {
  static Prompter* prompter = nullptr;
  return prompter;
}

// Built lazily on the first GetPrompter call that finds nothing installed, and kept until program
// exit.
QtPrompter& DefaultPrompter() {
  static QtPrompter prompter;
  return prompter;
}

// Unpacks the 0x00BBGGRR layout: 0x00336699 gives red 0x99, green 0x66 and blue 0x33. Bits above
// the low 24 are ignored.
QColor QColorOf(zqbase::TColor color) {
  // TColor keeps red in the low byte.
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// Inverse of QColorOf with alpha dropped: red 0x99, green 0x66 and blue 0x33 pack back to
// 0x00336699.
zqbase::TColor TColorOf(const QColor& color) {
  return static_cast<zqbase::TColor>(color.red() | (color.green() << 8) | (color.blue() << 16));
}

// Shows a Qt file dialog built from spec. Only when the user accepts with a file chosen does it
// write the first chosen path and the one-based index of the chosen filter back into spec. On
// cancel spec is left untouched and false is returned.
bool RunFileDialog(FileDialogSpec& spec, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(QApplication::activeWindow(), spec.title, spec.initial_dir);
  dialog.setAcceptMode(mode);
  const QStringList filters = NameFiltersOf(spec.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filter_index is one-based: 1 picks the first filter, while 0 or an index past the list
    // leaves Qt's default choice.
    const int index = spec.filter_index - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!spec.default_ext.isEmpty()) dialog.setDefaultSuffix(spec.default_ext);
  // Only an open dialog with file_must_exist demands an existing file; save dialogs always accept
  // new names.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen && spec.file_must_exist
                         ? QFileDialog::ExistingFile
                         : QFileDialog::AnyFile);
  // Negated because Qt's option suppresses the confirmation, while the spec field asks for it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !spec.overwrite_prompt);
  if (!spec.file_name.isEmpty()) dialog.selectFile(spec.file_name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  spec.file_name = dialog.selectedFiles().first();
  // indexOf gives -1 when the chosen filter is not in the list (for example when no filters were
  // set), so filter_index becomes 0; the first filter becomes 1.
  spec.filter_index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

}  // namespace

// Built only on the virtual InputQuery, so every prompter that implements it gets this too. A
// cancelled query returns default_text, the same result as accepting it unedited.
QString Prompter::InputBox(const QString& caption, const QString& prompt,
                           const QString& default_text) {
  QString value = default_text;
  if (!InputQuery(caption, prompt, value)) return default_text;
  return value;
}

Prompter& GetPrompter() {
  Prompter* installed = Installed();
  return installed != nullptr ? *installed : DefaultPrompter();
}

// Passing nullptr brings back the Qt default. The previous pointer, possibly null, is returned,
// and neither pointer is deleted here.
Prompter* SetPrompter(Prompter* prompter) {
  Prompter* previous = Installed();
  Installed() = prompter;
  return previous;
}

// Reads the string as alternating description|patterns pairs and turns ';' between patterns into
// the spaces Qt expects. For example "Text (*.txt)|*.txt;*.log|All|*" gives "Text (*.txt *.log)"
// and "All (*)". A trailing description without patterns is dropped by the i + 1 bound. An empty
// string yields an empty list.
QStringList NameFiltersOf(const QString& filter) {
  QStringList out;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    QString text = parts[i];
    // The stored text often repeats the patterns in brackets already.
    if (!text.contains(u'('))
      text += QStringLiteral(" (") + patterns + u')';
    else
      text = text.left(text.indexOf(u'(')).trimmed() + QStringLiteral(" (") + patterns + u')';
    out << text;
  }
  return out;
}

// Falls back to applicationName when no display name has been set.
QString ApplicationTitle() {
  const QString display = QGuiApplication::applicationDisplayName();
  return display.isEmpty() ? QCoreApplication::applicationName() : display;
}

// Runs from exception handlers. Anything the prompter throws is swallowed, because an exception
// leaving a noexcept function would terminate the program.
void ShowException(const QString& message) noexcept {
  try {
    GetPrompter().MessageBox(message, ApplicationTitle(), mbOK, TMsgDlgType::mtError);
  } catch (...) {
    // Nothing more can be shown.
  }
}

// Returns the hook that was installed before, for handing back to SetExceptionHook later. Hook
// messages are decoded as UTF-8.
ExceptionHook InstallExceptionBarrier() {
  return SetExceptionHook(
      [](const std::string& message) { ShowException(QString::fromUtf8(message)); });
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

// Catches exceptions thrown by any event handler and passes them to HandleException, using what()
// or a fixed text for non-standard throws. The event is then reported as not handled and dispatch
// goes on.
bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    HandleException(e.what());
  } catch (...) {
    HandleException("unknown exception");
  }
  return false;
}

// ---- QtPrompter ----

int QtPrompter::MessageBox(const QString& text, const QString& caption, TMsgDlgButtons buttons,
                           TMsgDlgType type) {
  // Parented to the active window, or parentless when no window is active.
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(caption);
  box.setText(text);
  switch (type) {
    case TMsgDlgType::mtWarning:
      box.setIcon(QMessageBox::Warning);
      break;
    case TMsgDlgType::mtError:
      box.setIcon(QMessageBox::Critical);
      break;
    case TMsgDlgType::mtInformation:
      box.setIcon(QMessageBox::Information);
      break;
    case TMsgDlgType::mtConfirmation:
      box.setIcon(QMessageBox::Question);
      break;
    case TMsgDlgType::mtCustom:
      box.setIcon(QMessageBox::NoIcon);
      break;
  }
  // Each row ties a button flag to its Qt button and result code. The same table builds the shown
  // button set and maps the pressed button back.
  struct Map {
    TMsgDlgButtons bit;
    QMessageBox::StandardButton button;
    int result;
  };
  static constexpr Map kMap[] = {// clang-format off
      {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
      {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
      {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
                                 // clang-format on
                                 {mbIgnore, QMessageBox::Ignore, mrIgnore}};
  QMessageBox::StandardButtons standard;
  for (const Map& m : kMap) {
    if (buttons & m.bit) standard |= m.button;
  }
  // A request with no known flags still gets an OK button, so the box can always be closed.
  box.setStandardButtons(standard == QMessageBox::NoButton ? QMessageBox::Ok : standard);
  const int pressed = box.exec();
  for (const Map& m : kMap) {
    if (pressed == m.button) return m.result;
  }
  // Any return value not found in the table is reported as mrCancel.
  return mrCancel;
}

// value is in/out: it seeds the line edit and is replaced only when the user presses OK.
bool QtPrompter::InputQuery(const QString& caption, const QString& prompt, QString& value) {
  bool ok = false;
  const QString text = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                             QLineEdit::Normal, value, &ok);
  if (ok) value = text;
  return ok;
}

bool QtPrompter::OpenFile(FileDialogSpec& spec) {
  return RunFileDialog(spec, QFileDialog::AcceptOpen);
}

bool QtPrompter::SaveFile(FileDialogSpec& spec) {
  return RunFileDialog(spec, QFileDialog::AcceptSave);
}

// The first filter holds one *.ext pattern for each format Qt's image reader supports, followed by
// an all-files filter. file_name seeds the dialog and is overwritten only on accept.
bool QtPrompter::OpenPicture(const QString& title, QString& file_name) {
  QStringList patterns;
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    patterns << QStringLiteral("*.") + QString::fromLatin1(format);
  }
  FileDialogSpec spec;
  spec.title = title;
  spec.filter = QStringLiteral("Pictures|") + patterns.join(u';') + QStringLiteral("|All files|*");
  spec.file_must_exist = true;
  spec.file_name = file_name;
  if (!OpenFile(spec)) return false;
  file_name = spec.file_name;
  return true;
}

// An invalid colour means the dialog was cancelled, and chosen is then left as it was.
bool QtPrompter::PickColor(zqbase::TColor initial, zqbase::TColor& chosen) {
  const QColor color = QColorDialog::getColor(QColorOf(initial), QApplication::activeWindow());
  if (!color.isValid()) return false;
  chosen = TColorOf(color);
  return true;
}

// Uses spec.printer, or a temporary printer that is destroyed on return. For that reason the copy
// count is read back before leaving. Page limits are applied only when max_page is positive, and
// the from/to range only when from_page is positive. After accept, any Qt range other than
// selection or page range is reported as prAllPages.
bool QtPrompter::PrintDialog(PrintDialogSpec& spec) {
  std::unique_ptr<QPrinter> own;
  QPrinter* printer = spec.printer;
  if (printer == nullptr) {
    own = std::make_unique<QPrinter>();
    printer = own.get();
  }
  QPrintDialog dialog(printer, QApplication::activeWindow());
  QAbstractPrintDialog::PrintDialogOptions options = dialog.options();
  options.setFlag(QAbstractPrintDialog::PrintPageRange, spec.allow_page_nums);
  options.setFlag(QAbstractPrintDialog::PrintSelection, spec.allow_selection);
  dialog.setOptions(options);
  if (spec.max_page > 0) dialog.setMinMax(spec.min_page, spec.max_page);
  if (spec.from_page > 0) dialog.setFromTo(spec.from_page, spec.to_page);
  switch (spec.range) {
    case TPrintRange::prAllPages:
      dialog.setPrintRange(QAbstractPrintDialog::AllPages);
      break;
    case TPrintRange::prSelection:
      dialog.setPrintRange(QAbstractPrintDialog::Selection);
      break;
    case TPrintRange::prPageNums:
      dialog.setPrintRange(QAbstractPrintDialog::PageRange);
      break;
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  switch (dialog.printRange()) {
    case QAbstractPrintDialog::Selection:
      spec.range = TPrintRange::prSelection;
      break;
    case QAbstractPrintDialog::PageRange:
      spec.range = TPrintRange::prPageNums;
      break;
    default:
      spec.range = TPrintRange::prAllPages;
      break;
  }
  spec.from_page = dialog.fromPage();
  spec.to_page = dialog.toPage();
  spec.copies = printer->copyCount();
  return true;
}

// With a null printer, a temporary printer is set up and then discarded, so only the accept/cancel
// result remains.
bool QtPrompter::PrinterSetup(QPrinter* printer) {
  std::unique_ptr<QPrinter> own;
  if (printer == nullptr) {
    own = std::make_unique<QPrinter>();
    printer = own.get();
  }
  QPageSetupDialog dialog(printer, QApplication::activeWindow());
  return dialog.exec() == QDialog::Accepted;
}

// Delegates to the form's own modal loop and returns its result.
int QtPrompter::ShowModal(TForm& form) { return form.RunModal(); }

}  // namespace uikitcmds
