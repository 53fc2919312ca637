// The sheet actions: switching design mode, hyperlink and formula cells,
// comments, pictures and the background picture, inserting, deleting,
// hiding, showing and fitting the selected rows and columns, clearing the
// selection, and recalculating the sheet. The selected lines are those of
// the selection's rectangle in sheet coordinates (title lines negative),
// left and top inclusive, right and bottom exclusive.
#pragma once

#include <QString>
#include <cstdint>

#include "zqactions/grid_action.h"
#include "zqengine/sheet.h"

namespace zqactions {

// The selection's rectangle in sheet coordinates; false without a selection.
bool SelectedSheetRect(zqgridport::ZQActionGrid* grid, zqbase::Rect& rect);

// ---- Structure ----

// An action on the selected lines of one axis; enabled only where the grid
// offers a selection.
template <class Base>
class TZQLinesAction : public Base {
 public:
  using Base::Base;
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override {
    zqbase::Rect rect;
    return Base::IsGridEnabled(grid) && SelectedSheetRect(grid, rect);
  }
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override {
    zqbase::Rect rect;
    if (grid->GridSheet() != nullptr && SelectedSheetRect(grid, rect))
      Apply(*grid->GridSheet(), rect);
  }

 protected:
  virtual void Apply(zqengine::TZQSheet& sheet, const zqbase::Rect& selected) = 0;
};

// As many columns as are selected (one at least), before the first.
class TZQInsertColumns : public TZQLinesAction<TZQLimitedAction> {
 public:
  using TZQLinesAction::TZQLinesAction;

 protected:
  void Apply(zqengine::TZQSheet& sheet, const zqbase::Rect& selected) override;
};
class TZQInsertRows : public TZQLinesAction<TZQLimitedAction> {
 public:
  using TZQLinesAction::TZQLinesAction;

 protected:
  void Apply(zqengine::TZQSheet& sheet, const zqbase::Rect& selected) override;
};
// Every selected column goes.
class TZQDeleteColumns : public TZQLinesAction<TZQLimitedAction> {
 public:
  using TZQLinesAction::TZQLinesAction;

 protected:
  void Apply(zqengine::TZQSheet& sheet, const zqbase::Rect& selected) override;
};
class TZQDeleteRows : public TZQLinesAction<TZQLimitedAction> {
 public:
  using TZQLinesAction::TZQLinesAction;

 protected:
  void Apply(zqengine::TZQSheet& sheet, const zqbase::Rect& selected) override;
};

// Hides, shows or fits each selected column or row.
class TZQLineVisibilityAction : public TZQLinesAction<TZQVisualAction> {
 public:
  TZQLineVisibilityAction(QObject* owner, zqengine::TZQAxis axis, bool visible)
      : TZQLinesAction(owner), axis_(axis), visible_(visible) {}

 protected:
  void Apply(zqengine::TZQSheet& sheet, const zqbase::Rect& selected) override;

 private:
  zqengine::TZQAxis axis_;
  bool visible_;
};
class TZQHideColumns : public TZQLineVisibilityAction {
 public:
  explicit TZQHideColumns(QObject* owner = nullptr)
      : TZQLineVisibilityAction(owner, zqengine::sCols, false) {}
};
class TZQShowColumns : public TZQLineVisibilityAction {
 public:
  explicit TZQShowColumns(QObject* owner = nullptr)
      : TZQLineVisibilityAction(owner, zqengine::sCols, true) {}
};
class TZQHideRows : public TZQLineVisibilityAction {
 public:
  explicit TZQHideRows(QObject* owner = nullptr)
      : TZQLineVisibilityAction(owner, zqengine::sRows, false) {}
};
class TZQShowRows : public TZQLineVisibilityAction {
 public:
  explicit TZQShowRows(QObject* owner = nullptr)
      : TZQLineVisibilityAction(owner, zqengine::sRows, true) {}
};

class TZQAutofitAction : public TZQLinesAction<TZQVisualAction> {
 public:
  TZQAutofitAction(QObject* owner, zqengine::TZQAxis axis) : TZQLinesAction(owner), axis_(axis) {}

 protected:
  void Apply(zqengine::TZQSheet& sheet, const zqbase::Rect& selected) override;

 private:
  zqengine::TZQAxis axis_;
};
class TZQAutofitColumns : public TZQAutofitAction {
 public:
  explicit TZQAutofitColumns(QObject* owner = nullptr) : TZQAutofitAction(owner, zqengine::sCols) {}
};
class TZQAutofitRows : public TZQAutofitAction {
 public:
  explicit TZQAutofitRows(QObject* owner = nullptr) : TZQAutofitAction(owner, zqengine::sRows) {}
};

// ---- Clearing ----

// Clears the selection: bit 0 contents, bit 1 formats, bit 2 comments.
class TZQCustomClearAction : public TZQLimitedAction {
 public:
  TZQCustomClearAction(QObject* owner, uint32_t what) : TZQLimitedAction(owner), what_(what) {}
  uint32_t What() const { return what_; }
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 private:
  uint32_t what_;
};
class TZQClearAll : public TZQCustomClearAction {
 public:
  explicit TZQClearAll(QObject* owner = nullptr) : TZQCustomClearAction(owner, 7) {}
};
class TZQClearContents : public TZQCustomClearAction {
 public:
  explicit TZQClearContents(QObject* owner = nullptr) : TZQCustomClearAction(owner, 1) {}
};
class TZQClearFormatting : public TZQCustomClearAction {
 public:
  explicit TZQClearFormatting(QObject* owner = nullptr) : TZQCustomClearAction(owner, 2) {}
};
// Comments are part of the look: the visual rule.
class TZQClearHints : public TZQCustomClearAction {
 public:
  explicit TZQClearHints(QObject* owner = nullptr) : TZQCustomClearAction(owner, 4) {
    SetMode(amVisual);
  }
};

// ---- Design mode: a toggle, checked while the grid is in design mode ----

class TZQDesignMode : public TZQFreeAction {
 public:
  using TZQFreeAction::TZQFreeAction;
  void UpdateTarget(QObject* target) override;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};

// ---- Hyperlinks ----

// The address the hyperlink action offers next: "http://" at start, then
// the last one accepted. Shared by every form for the whole run.
QString& LastUrl();

// Asks for an address and turns the current cell into a link to it;
// Cancel changes nothing.
class TZQInsertHyperlink : public TZQLimitedAction {
 public:
  using TZQLimitedAction::TZQLimitedAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};

// Turns the current cell into a formula cell holding "=" and opens its
// editor, so the user goes on typing the formula.
class TZQInsertFormula : public TZQLimitedAction {
 public:
  using TZQLimitedAction::TZQLimitedAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};

// ---- Comments ----

// Opens the comment editor on the current cell (closing any open one and
// leaving cell editing). Editing and inserting a comment are the same step.
class TZQEditHint : public TZQVisualAction {
 public:
  using TZQVisualAction::TZQVisualAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};
class TZQInsertHint : public TZQEditHint {
 public:
  using TZQEditHint::TZQEditHint;
};

// ---- Pictures ----

// Reads a picture file (bitmap, JPEG, icon, or any other format Qt reads,
// which is kept as a bitmap) into `picture`. Raises EZQGridError naming the
// file when it cannot be read or holds no picture; `picture` is then
// unchanged.
void LoadPictureFile(const QString& file_name, zqengine::TZQPicture& picture);

// Asks for a picture file and shows it in the selection, merged into one
// picture cell. The file is read before anything changes, so a file that
// cannot be read leaves the cells as they were.
class TZQInsertPicture : public TZQLimitedAction {
 public:
  using TZQLimitedAction::TZQLimitedAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};

// Loads a background picture for the sheet's body, or removes the one it
// has; the caption tells which ("Background..." or "Remove Background").
class TZQSheetBackground : public TZQVisualAction {
 public:
  using TZQVisualAction::TZQVisualAction;
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};

// ---- Calculation ----

class TZQSheetCalculate : public TZQFreeAction {
 public:
  using TZQFreeAction::TZQFreeAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};

}  // namespace zqactions
