#include "demo.h"

#include <QApplication>
#include <exception>

#include "jxctrls/flatlook.h"
#include "uikitcmds/prompt.h"
#include "zqeditors/editors.h"
#include "zqengine/cells.h"
#include "zqengine/manager.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"
#include "zqgridedit/grid_editing.h"
#include "zqqt/qt_ports.h"
#include "zqqt/qt_printer.h"

namespace sheetdemo {

QString DemoTitle() { return QString::fromUtf8("表单设计器"); }

struct QtEnginePorts::Owned {
  std::unique_ptr<zqqt::QtPrinter> printer = zqqt::QtPrinter::ForDefaultPrinter();
  zqqt::QtClipboard clipboard;
  zqqt::QtShell shell;
  zqqt::QtScreenInfo screen;
};

QtEnginePorts::QtEnginePorts()
    : owned_(std::make_unique<Owned>()),
      previous_(zqbase::SetPorts(
          {owned_->printer.get(), &owned_->clipboard, &owned_->shell, &owned_->screen})) {}

QtEnginePorts::~QtEnginePorts() { zqbase::SetPorts(previous_); }

void RegisterSheetClasses() {
  zqengine::TZQManager& manager = zqengine::GetManager();
  if (manager.CellClassCount() == 0) zqengine::RegisterCellClasses(manager);
  zqeditors::RegisterZQEditors(manager);
  // Every grid made afterwards edits in place with those editors.
  zqgridedit::InstallGridEditing();
}

void PrepareApplication() {
  jxctrls::InstallFlatLook();
  // The application name, not the display name: Qt appends a display name
  // to every other window's caption, and the forms keep their own captions.
  QCoreApplication::setApplicationName(DemoTitle());
  // An error inside an event handler is shown, and the designer carries on.
  uikitcmds::InstallExceptionBarrier();
}

DemoDocument::DemoDocument() {
  sheet_ = std::make_unique<zqengine::TZQSheet>();
  styler_ = std::make_unique<zqengine::TZQStyler>();
  styler_->SetName("DemoStyler");
  sheet_->SetStyler(styler_.get());
  sheet_->SetName("DemoSheet");
  sheet_->SetTitle(sheet_->Name());
  // A new sheet counts as modified; nothing the user made is at stake yet.
  sheet_->SetModified(false);
}

DemoDocument::~DemoDocument() {
  styler_.reset();
  sheet_.reset();
}

bool ParseCommandLine(const QStringList& arguments, DemoOptions& options, QString& error) {
  options.file.clear();
  bool options_end = false;
  for (const QString& argument : arguments) {
    if (!options_end && argument == QStringLiteral("--")) {
      options_end = true;
      continue;
    }
    if (!options_end && argument.startsWith(QLatin1Char('-')) && argument != QStringLiteral("-")) {
      error = QStringLiteral("unknown option: %1").arg(argument);
      return false;
    }
    if (!options.file.isEmpty()) {
      error = QStringLiteral("one sheet file at most: %1").arg(argument);
      return false;
    }
    options.file = argument;
  }
  return true;
}

int RunDemo(const DemoOptions& options, const DesignerRunner& designer) {
  DemoDocument document;
  QString file = options.file;
  if (!file.isEmpty()) {
    try {
      document.Sheet().LoadFromFile(file.toStdString());
    } catch (const std::exception& e) {
      uikitcmds::ShowException(QStringLiteral("%1: %2").arg(file, QString::fromUtf8(e.what())));
      // What was read is gone with the error; the designer starts empty and
      // saving does not overwrite the file it could not read.
      document.Sheet().SetModified(false);
      file.clear();
    }
  }
  designer(document.Sheet(), file);
  return 0;
}

}  // namespace sheetdemo
