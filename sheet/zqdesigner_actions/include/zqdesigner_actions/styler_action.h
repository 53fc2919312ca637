// The styler command of the grid actions: runs the styler designer on the
// styler of the active grid's sheet, through a linked styler dialog when
// there is one. It is available only when the sheet has a styler.
#pragma once

#include <QPointer>

#include "zqactions/grid_action.h"
#include "zqdesigners/styler_designer.h"

namespace zqdesigner_actions {

class TZQSheetStyler : public zqactions::TZQLimitedAction {
 public:
  using zqactions::TZQLimitedAction::TZQLimitedAction;

  // The dialog that runs the designer; removing the dialog clears the link.
  zqdesigners::TZQStylerDialog* Dialog() const { return dialog_; }
  void SetDialog(zqdesigners::TZQStylerDialog* dialog) { dialog_ = dialog; }

  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 private:
  QPointer<zqdesigners::TZQStylerDialog> dialog_;
};

}  // namespace zqdesigner_actions
