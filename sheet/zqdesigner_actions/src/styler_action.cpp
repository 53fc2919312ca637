#include "zqdesigner_actions/styler_action.h"

#include "zqengine/sheet.h"

namespace zqdesign {

bool TZQSheetStyler::IsGridEnabled(zq::ZQActionGrid* grid) {
  return zq::TZQLimitedAction::IsGridEnabled(grid) && grid->GridSheet()->Styler() != nullptr;
}

void TZQSheetStyler::ExecuteGrid(zq::ZQActionGrid* grid) {
  zq::TZQSheet* sheet = grid->GridSheet();
  zq::TZQStyler* styler = sheet != nullptr ? sheet->Styler() : nullptr;
  if (styler == nullptr) return;
  if (dialog_ != nullptr)
    dialog_->Execute(styler);
  else
    ShowStylerDesigner(styler);
}

}  // namespace zqdesign
