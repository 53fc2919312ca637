// The prompt and dialog seam: every question, message and standard dialog the
// forms and actions show goes through one Prompter, so tests install a
// scripted one and drive modal forms without a person. The default Prompter
// shows Qt's dialogs.
//
// The exception barrier sits on the same seam: an exception that reaches an
// event handler is shown as an error message with the application's title as
// caption, and the program carries on.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "uikit/guard.h"
#include "zqbase/graphics.h"

class QPrinter;

namespace uikitcmds {

class TForm;

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// Message-box buttons as a bit set.
using TMsgDlgButtons = uint16_t;
inline constexpr TMsgDlgButtons mbYes = 0x01;
inline constexpr TMsgDlgButtons mbNo = 0x02;
inline constexpr TMsgDlgButtons mbOK = 0x04;
inline constexpr TMsgDlgButtons mbCancel = 0x08;
inline constexpr TMsgDlgButtons mbAbort = 0x10;
inline constexpr TMsgDlgButtons mbRetry = 0x20;
inline constexpr TMsgDlgButtons mbIgnore = 0x40;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;

// An open or save dialog: what to show, and the file chosen.
struct FileDialogSpec {
  QString title;
  // "Sheet files (*.zqf)|*.zqf|All files (*.*)|*.*" pairs, as the forms store
  // them; the default Prompter turns them into Qt name filters.
  QString filter;
  int filter_index = 1;  // 1-based, as stored
  QString default_ext;   // without the dot
  QString initial_dir;
  QString file_name;  // in: proposed name; out: the chosen one
  bool file_must_exist = false;
  bool overwrite_prompt = false;
};

// The print dialog's options and answer.
enum class TPrintRange { prAllPages, prSelection, prPageNums };
struct PrintDialogSpec {
  bool allow_page_nums = false;  // poPageNums
  bool allow_selection = false;  // poSelection
  int min_page = 0;
  int max_page = 0;
  int from_page = 0;                            // in and out
  int to_page = 0;                              // in and out
  int copies = 1;                               // out
  TPrintRange range = TPrintRange::prAllPages;  // in: preselected; out: chosen
  QPrinter* printer = nullptr;                  // the printer the dialog sets up (may be null)
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Shows a message; returns the modal result of the button pressed (mrOk,
  // mrYes, ...), mrCancel when closed otherwise.
  virtual int MessageBox(const QString& text, const QString& caption, TMsgDlgButtons buttons,
                         TMsgDlgType type) = 0;
  // Asks for a line of text; true with `value` changed on OK, false with
  // `value` untouched on Cancel.
  virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
  virtual bool OpenFile(FileDialogSpec& spec) = 0;
  virtual bool SaveFile(FileDialogSpec& spec) = 0;
  // A picture file to open; true with `file_name` set.
  virtual bool OpenPicture(const QString& title, QString& file_name) = 0;
  virtual bool PickColor(zqbase::TColor initial, zqbase::TColor& chosen) = 0;
  virtual bool PrintDialog(PrintDialogSpec& spec) = 0;
  virtual bool PrinterSetup(QPrinter* printer) = 0;
  // Runs a form modally and returns its modal result. The default runs the
  // form's own loop (TForm::RunModal).
  virtual int ShowModal(TForm& form) = 0;

  // The text an input box returns: `default_text` on Cancel.
  QString InputBox(const QString& caption, const QString& prompt, const QString& default_text);
};

// The Prompter in force (the Qt one unless another was installed).
Prompter& GetPrompter();
// Installs `prompter` (not owned; null restores the Qt one); returns the
// previous one.
Prompter* SetPrompter(Prompter* prompter);

// Installs a Prompter for a scope (tests).
class PrompterScope {
 public:
  explicit PrompterScope(Prompter& prompter) : previous_(SetPrompter(&prompter)) {}
  ~PrompterScope() { SetPrompter(previous_); }
  PrompterScope(const PrompterScope&) = delete;
  PrompterScope& operator=(const PrompterScope&) = delete;

 private:
  Prompter* previous_;
};

// The Qt implementation.
class QtPrompter : public Prompter {
 public:
  int MessageBox(const QString& text, const QString& caption, TMsgDlgButtons buttons,
                 TMsgDlgType type) override;
  bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
  bool OpenFile(FileDialogSpec& spec) override;
  bool SaveFile(FileDialogSpec& spec) override;
  bool OpenPicture(const QString& title, QString& file_name) override;
  bool PickColor(zqbase::TColor initial, zqbase::TColor& chosen) override;
  bool PrintDialog(PrintDialogSpec& spec) override;
  bool PrinterSetup(QPrinter* printer) override;
  int ShowModal(TForm& form) override;
};

// Qt name filters from a stored "text|patterns|text|patterns" filter.
QStringList NameFiltersOf(const QString& filter);

// The application's title: the display name, else the application name.
QString ApplicationTitle();

// Shows `message` as an error through the Prompter, with the application's
// title as caption. Never throws.
void ShowException(const QString& message) noexcept;

// Routes exceptions caught by the event guard to ShowException. Returns the
// hook it replaced (restore it with uikit::SetExceptionHook).
uikit::ExceptionHook InstallExceptionBarrier();

// An application whose event delivery is the last barrier: an exception
// that escapes a receiver is shown (ShowException) instead of unwinding
// through Qt.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace uikitcmds
