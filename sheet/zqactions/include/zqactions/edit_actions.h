// The editing actions: copy, cut, paste, delete and select all. They work on
// the active grid's selection, and also on an ordinary text control that has
// the focus - a line edit, a plain or rich text edit, or a combo box whose
// text can be edited - so one Edit menu serves the grid and a form's edit
// boxes alike.
//
// On a grid, an assigned OnGridExecute handler replaces the built-in
// clipboard operation whatever it does with ADefault: a form that hooks
// pasting gets pasting its own way without having to clear the flag.
#pragma once

#include "zqactions/grid_action.h"
#include "zqengine/range.h"

namespace zqactions {

class TZQEditAction : public TZQCustomAction {
 public:
  // What the last target test found.
  enum Kind : int { kNone = 0, kEdit = 1, kCombo = 2, kGrid = 3 };

  using TZQCustomAction::TZQCustomAction;

  Kind TargetKind() const { return kind_; }

  // A grid the base test accepts gives kGrid; else a focused edit control
  // kEdit, a focused editable combo box kCombo.
  bool HandlesTarget(QObject* target) override;
  // kGrid: IsGridEnabled of the active grid; edit controls: EditEnabled.
  void UpdateTarget(QObject* target) override;
  // kGrid: DoGridExecute, then GridOperation when no handler is assigned;
  // edit controls: EditOperation.
  void ExecuteTarget(QObject* target) override;

  // Whether an edit control (or an editable combo box) has selected text.
  virtual bool HasSelection(QWidget* control);

 protected:
  // Whether the action is enabled on a focused edit control.
  virtual bool EditEnabled(QWidget* /*control*/) { return true; }
  virtual void EditOperation(QWidget* control) = 0;
  virtual void GridOperation(zqgridport::ZQActionGrid* grid) = 0;

  // The control's selected text (an editable combo's edit line's).
  static QString SelectedText(QWidget* control);
  // Whether the control's text cannot be changed.
  static bool IsReadOnly(QWidget* control);

 private:
  Kind kind_ = kNone;
};

class TZQEditCopy : public TZQEditAction {
 public:
  explicit TZQEditCopy(QObject* owner = nullptr);

 protected:
  bool EditEnabled(QWidget* control) override;
  void EditOperation(QWidget* control) override;
  void GridOperation(zqgridport::ZQActionGrid* grid) override;
};

class TZQEditCut : public TZQEditCopy {
 public:
  explicit TZQEditCut(QObject* owner = nullptr);
  // The limited rule, and moreover an editable sheet and no oReadOnly:
  // design mode does not open a read-only grid to cutting.
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;

 protected:
  void EditOperation(QWidget* control) override;
  void GridOperation(zqgridport::ZQActionGrid* grid) override;
};

class TZQEditPaste : public TZQEditCut {
 public:
  using TZQEditCut::TZQEditCut;
  // What pasting into a grid leaves alone; a non-empty set (paste values)
  // makes the action grid-only.
  zqengine::TZQPasteIgnore Ignore() const { return ignore_; }
  void SetIgnore(zqengine::TZQPasteIgnore ignore) { ignore_ = ignore; }
  // Cut's rule, and the clipboard holds a sheet or a picture.
  bool IsGridEnabled(zqgridport::ZQActionGrid* grid) override;

 protected:
  bool EditEnabled(QWidget* control) override;
  void EditOperation(QWidget* control) override;
  void GridOperation(zqgridport::ZQActionGrid* grid) override;

 private:
  zqengine::TZQPasteIgnore ignore_ = 0;
};

class TZQEditDelete : public TZQEditCut {
 public:
  using TZQEditCut::TZQEditCut;

 protected:
  void EditOperation(QWidget* control) override;
  void GridOperation(zqgridport::ZQActionGrid* grid) override;
};

class TZQEditSelectAll : public TZQEditAction {
 public:
  explicit TZQEditSelectAll(QObject* owner = nullptr);

 protected:
  void EditOperation(QWidget* control) override;
  void GridOperation(zqgridport::ZQActionGrid* grid) override;
};

}  // namespace zqactions
