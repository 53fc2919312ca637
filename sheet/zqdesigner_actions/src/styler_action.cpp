/*
 * The styler action is enabled only when the base checks pass and the sheet has a styler. Running
 * it opens the linked dialog, or the standalone designer, on that styler.
 */
#include "zqdesigner_actions/styler_action.h"

#include "zqengine/sheet.h"

using zqdesigners::ShowStylerDesigner;

namespace zqdesigner_actions {

bool TZQSheetStyler::IsGridEnabled(zqgridport::ZQActionGrid* grid) {
  return zqactions::TZQLimitedAction::IsGridEnabled(grid) && grid->GridSheet()->Styler() != nullptr;
}

void TZQSheetStyler::ExecuteGrid(zqgridport::ZQActionGrid* grid) {
  zqengine::TZQSheet* sheet = grid->GridSheet();
  zqengine::TZQStyler* styler = sheet != nullptr ? sheet->Styler() : nullptr;
  if (styler == nullptr) return;
  if (dialog_ != nullptr)
    dialog_->Execute(styler);
  else
    ShowStylerDesigner(styler);
}

}  // namespace zqdesigner_actions
