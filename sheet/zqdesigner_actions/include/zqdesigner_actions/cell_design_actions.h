// The cell-design actions: each opens the cell designer on one object of the
// active grid's sheet - the selection, a base style or the sheet's title or
// client style - through the linked dialog component when there is one,
// else through the plain designer.
#pragma once

#include <QPointer>

#include "zqactions/grid_action.h"

namespace zqdesign {
class TZQCellDialog;
}

namespace zq {

class TZQPersistent;

class TZQCustomCellDesign : public TZQVisualAction {
 public:
  using TZQVisualAction::TZQVisualAction;

  // The dialog component that runs the designer; the link is dropped when
  // the component goes away.
  zqdesign::TZQCellDialog* Dialog() const;
  void SetDialog(zqdesign::TZQCellDialog* dialog);

  void ExecuteGrid(ZQActionGrid* grid) override;

  // What the designer edits; null when the grid offers nothing.
  virtual TZQPersistent* GetDesignObject(ZQActionGrid* grid) = 0;

 private:
  QPointer<zqdesign::TZQCellDialog> dialog_;
};

// The grid's selection.
class TZQFormatCells : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  TZQPersistent* GetDesignObject(ZQActionGrid* grid) override;
};

// The base style of the selection's sector: the client style in the body,
// the title style in the title sectors.
class TZQSheetBaseStyle : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  TZQPersistent* GetDesignObject(ZQActionGrid* grid) override;
};

class TZQSheetTitleStyle : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  TZQPersistent* GetDesignObject(ZQActionGrid* grid) override;
};

class TZQSheetClientStyle : public TZQCustomCellDesign {
 public:
  using TZQCustomCellDesign::TZQCustomCellDesign;
  TZQPersistent* GetDesignObject(ZQActionGrid* grid) override;
};

}  // namespace zq
