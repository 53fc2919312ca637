// dllprobe: the operator chooses the card-reader library that card
// applications load. It takes no arguments but --help.
#include <QApplication>
#include <cstdio>
#include <cstring>

#include "platform/qt_translations.h"
#include "probe_dialog.h"

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: dllprobe\n"
               "Lists the card-reader libraries beside the program and records the one chosen in CardDll.ini.\n",
               stdout);
    return 0;
  }
  QApplication app(argc, argv);
  platform::InstallQtChineseTranslations(app);
  return dllprobe::CProbeApp().Run();
}
