// sheetdemo: the spreadsheet component set at work. The sheet designer is
// the whole program: it runs modally on one new sheet (or the sheet file
// named on the command line), and the program ends when it closes.
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include "demo.h"
#include "platform/qt_translations.h"
#include "test_shots.h"
#include "uikitcmds/prompt.h"

namespace {
constexpr char kUsage[] = "usage: sheetdemo [file.zqf]\n";
}  // namespace

int main(int argc, char** argv) {
  // --help is answered before any window system is needed.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  // The application object delivers events through the exception barrier:
  // an error inside the designer is shown and the designer carries on.
  uikitcmds::TApplication app(argc, argv);
  platform::InstallQtChineseTranslations(app);
  sheetdemo::PrepareApplication();
  sheetdemo::DemoOptions options;
  QString error;
  if (!sheetdemo::ParseCommandLine(app.arguments().mid(1), options, error)) {
    std::fprintf(stderr, "sheetdemo: %s\n%s", qPrintable(error), kUsage);
    return 2;
  }
  // Before the first sheet, whose manager reads the printer at once.
  sheetdemo::QtEnginePorts ports;
  sheetdemo::RegisterSheetClasses();

  std::unique_ptr<sheetdemo::TestShots> shots;
  if (const QString folder = qEnvironmentVariable("SHEETDEMO_TEST_SHOTS"); !folder.isEmpty()) {
    shots = std::make_unique<sheetdemo::TestShots>(folder);
    shots->Start();
  }
  int code = 0;
  try {
    code = sheetdemo::RunDemo(options, sheetdemo::RunSheetDesigner);
  } catch (const std::exception& e) {
    // The document is freed by now, the styler before the sheet.
    std::fprintf(stderr, "sheetdemo: %s\n", e.what());
    return 1;
  }
  if (shots != nullptr && !shots->Succeeded()) return 3;
  return code;
}
