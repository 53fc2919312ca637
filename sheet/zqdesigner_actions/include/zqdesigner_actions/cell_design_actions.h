// The cell-design actions: each opens the cell designer on one object of the
// active grid's sheet - the selection, a base style or the sheet's title or
// client style - through the linked dialog component when there is one,
// else through the plain designer.
#pragma once

#include <QPointer>

#include "zqactions/grid_action.h"

namespace zqdesigners {
class TZQCellDialog;
}

namespace zqengine {
class TZQPersistent;
}  // namespace zqengine

namespace zqdesigner_actions {

class TZQCustomCellDesign : public zqactions::TZQVisualAction {
 public:
  using zqactions::TZQVisualAction::TZQVisualAction;

  // The dialog component that runs the designer; the link is dropped when
  // the component goes away.
  zqdesigners::TZQCellDialog* Dialog() const;
  void SetDialog(zqdesigners::TZQCellDialog* dialog);

  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

  // What the designer edits; null when the grid offers nothing.
  virtual zqengine::TZQPersistent* GetDesignObject(zqgridport::ZQActionGrid* grid) = 0;

 private:
  QPointer<zqdesigners::TZQCellDialog> dialog_;
};

// The grid's selection.
class TZQFormatCells : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  zqengine::TZQPersistent* GetDesignObject(zqgridport::ZQActionGrid* grid) override;
};

// The base style of the selection's sector: the client style in the body,
// the title style in the title sectors.
class TZQSheetBaseStyle : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  zqengine::TZQPersistent* GetDesignObject(zqgridport::ZQActionGrid* grid) override;
};

class TZQSheetTitleStyle : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  zqengine::TZQPersistent* GetDesignObject(zqgridport::ZQActionGrid* grid) override;
};

class TZQSheetClientStyle : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  zqengine::TZQPersistent* GetDesignObject(zqgridport::ZQActionGrid* grid) override;
};

}  // namespace zqdesigner_actions
