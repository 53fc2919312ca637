/*
 * Implements the cell-design actions. ExecuteGrid asks the subclass for the object to edit and
 * stops if there is none. Otherwise it opens the linked cell dialog, or the standalone designer
 * when no dialog is linked. Each subclass only picks the object: the selection, the sheet's title
 * or client base style, or the base style that matches the selection's sector.
 */
#include "zqdesigner_actions/cell_design_actions.h"

#include "zqdesigners/cell_dialog.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

using zqengine::sClient;
using zqengine::TZQPersistent;
using zqengine::TZQProRange;
using zqengine::TZQSection;
using zqengine::TZQSheet;
using zqgridport::ZQActionGrid;

namespace zqdesigner_actions {

zqdesigners::TZQCellDialog* TZQCustomCellDesign::Dialog() const { return dialog_; }

void TZQCustomCellDesign::SetDialog(zqdesigners::TZQCellDialog* dialog) { dialog_ = dialog; }

void TZQCustomCellDesign::ExecuteGrid(ZQActionGrid* grid) {
  TZQPersistent* object = GetDesignObject(grid);
  if (object == nullptr) return;
  // dialog_ is a QPointer, so a dialog that has been deleted reads as null here, and the
  // standalone designer runs instead.
  if (dialog_ != nullptr) {
    dialog_->Execute(object);
  } else {
    zqdesigners::ShowCellDesigner(object);
  }
}

TZQPersistent* TZQFormatCells::GetDesignObject(ZQActionGrid* grid) { return grid->GridSelection(); }

TZQPersistent* TZQSheetBaseStyle::GetDesignObject(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  TZQProRange* selection = grid->GridSelection();
  if (sheet == nullptr) return nullptr;
  TZQSection* section = selection != nullptr ? selection->GetSection() : nullptr;
  // With no selection or no section, the client style is used, just as for a body selection; any
  // other sector kind gets the title style.
  const bool client = section == nullptr || section->Kind() == sClient;
  return client ? &sheet->BaseClientStyle() : &sheet->BaseTitleStyle();
}

TZQPersistent* TZQSheetTitleStyle::GetDesignObject(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  return sheet != nullptr ? &sheet->BaseTitleStyle() : nullptr;
}

TZQPersistent* TZQSheetClientStyle::GetDesignObject(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  return sheet != nullptr ? &sheet->BaseClientStyle() : nullptr;
}

}  // namespace zqdesigner_actions
