// The spreadsheet demo: one empty sheet with one styler, handed to the sheet
// designer as a modal window; the program ends when the designer closes.
// There is no main window and no application event loop: the designer's
// modal loop is the only one.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>

#include "zqbase/ports.h"

namespace zqengine {
class TZQSheet;
class TZQStyler;
}  // namespace zqengine

namespace sheetdemo {

// The designer's caption, used as the application's title too, so the task
// bar entry reads the same.
QString DemoTitle();

// The sheet engine's ports on Qt (the system printer, the clipboard, the
// desktop's URL handler, the screen), installed for the object's lifetime.
class QtEnginePorts {
 public:
  QtEnginePorts();
  ~QtEnginePorts();
  QtEnginePorts(const QtEnginePorts&) = delete;
  QtEnginePorts& operator=(const QtEnginePorts&) = delete;

 private:
  struct Owned;
  std::unique_ptr<Owned> owned_;
  zqbase::Ports previous_;
};

// The cell classes and the in-cell editor each class asks for, registered
// with the manager once (the sheet files name their cells' classes), and
// in-place editing for every grid made afterwards.
void RegisterSheetClasses();

// What the program does once the application object exists and before any
// window is made: the flat look for every control made later, then the
// application's title.
void PrepareApplication();

// The demo's sheet and styler: the sheet with its default settings, named
// "DemoSheet" and titled after its name, with the styler "DemoStyler"
// (no styles) attached. The sheet starts unmodified, so closing the designer
// at once asks nothing. The styler is freed before the sheet, also when
// making either fails.
class DemoDocument {
 public:
  DemoDocument();
  ~DemoDocument();
  DemoDocument(const DemoDocument&) = delete;
  DemoDocument& operator=(const DemoDocument&) = delete;

  zqengine::TZQSheet& Sheet() { return *sheet_; }
  zqengine::TZQStyler& Styler() { return *styler_; }

 private:
  std::unique_ptr<zqengine::TZQSheet> sheet_;  // made first, freed last
  std::unique_ptr<zqengine::TZQStyler> styler_;
};

// The command line: at most one sheet file to open.
struct DemoOptions {
  QString file;
  // Set by SHEETDEMO_TEST_SHOTS (for the screenshot script only): the folder
  // the program saves pictures of its windows into before closing itself.
  QString test_shots_dir;
};
// Reads the arguments after the program's name into `options.file`; a second
// file name or an option it does not know is an error (`error` says which).
bool ParseCommandLine(const QStringList& arguments, DemoOptions& options, QString& error);

// Runs the sheet designer on the sheet, modally, with `file` the sheet file
// it was opened from (empty for a new sheet); the designer keeps it by its
// absolute path.
using DesignerRunner = std::function<void(zqengine::TZQSheet& sheet, const QString& file)>;

// The sheet designer, run modally on `sheet` and freed when it closes; for a
// sheet read from `file`, its open and save dialogs propose that file.
void RunSheetDesigner(zqengine::TZQSheet& sheet, const QString& file);

// The program after PrepareApplication: makes the document, opens the file
// of `options` (a file that cannot be read is shown as an error and the
// empty sheet stays), runs the designer, frees the document. Returns the
// exit code.
int RunDemo(const DemoOptions& options, const DesignerRunner& designer);

}  // namespace sheetdemo
