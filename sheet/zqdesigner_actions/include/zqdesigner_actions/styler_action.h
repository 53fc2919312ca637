// The styler command of the grid actions: runs the styler designer on the
// styler of the active grid's sheet, through a linked styler dialog when
// there is one. It is available only when the sheet has a styler.
#pragma once

#include <QPointer>

#include "zqactions/grid_action.h"
#include "zqdesigners/styler_designer.h"

namespace zqdesign {

class TZQSheetStyler : public zq::TZQLimitedAction {
 public:
  using zq::TZQLimitedAction::TZQLimitedAction;

  // The dialog that runs the designer; removing the dialog clears the link.
  TZQStylerDialog* Dialog() const { return dialog_; }
  void SetDialog(TZQStylerDialog* dialog) { dialog_ = dialog; }

  bool IsGridEnabled(zq::ZQActionGrid* grid) override;
  void ExecuteGrid(zq::ZQActionGrid* grid) override;

 private:
  QPointer<TZQStylerDialog> dialog_;
};

}  // namespace zqdesign
