#include <memory>

#include "demo.h"
#include "zqsheetdesigner/sheet_designer.h"

namespace sheetdemo {

void RunSheetDesigner(zq::TZQSheet& sheet, const QString& file) {
  if (file.isEmpty()) {
    zqdesign::ShowSheetDesigner(&sheet);
    return;
  }
  std::unique_ptr<zqdesign::TZQSheetDesigner> designer(
      uikit::TForm::Create<zqdesign::TZQSheetDesigner>());
  designer->SetSheet(&sheet);
  designer->OpenDialog().file_name = file;
  designer->SaveDialog().file_name = file;
  designer->ShowModal();
}

}  // namespace sheetdemo
