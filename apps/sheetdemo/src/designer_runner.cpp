/*
 * Runs the designer modally: a new sheet through ShowSheetDesigner, a sheet from a file through a
 * designer given the file name, freed on return.
 */
#include <memory>

#include "demo.h"
#include "zqsheetdesigner/sheet_designer.h"

namespace sheetdemo {

void RunSheetDesigner(zqengine::TZQSheet& sheet, const QString& file) {
  if (file.isEmpty()) {
    zqsheetdesigner::ShowSheetDesigner(&sheet);
    return;
  }
  std::unique_ptr<zqsheetdesigner::TZQSheetDesigner> designer(
      uikitcmds::TForm::Create<zqsheetdesigner::TZQSheetDesigner>());
  designer->SetSheet(&sheet);
  designer->SetFileName(file);
  designer->ShowModal();
}

}  // namespace sheetdemo
