// dllprobe: the operator chooses the card-reader library that card
// applications load. It takes no arguments.
#include <QApplication>

#include "platform/qt_translations.h"
#include "probe_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::InstallQtChineseTranslations(app);
  return dllprobe::CProbeApp().Run();
}
