// The grid actions' common machinery. Every grid action works on the active
// grid: the grid that last had the keyboard focus, which the grid registers
// as the manager's ActiveGrid. The target an action is asked about only
// decides whether the action applies, never which grid it works on.
//
// The actions reach a grid through ZQActionGrid (zqgridport/action_grid.h),
// the narrow view of a grid they need; the grid control provides it
// (directly, or through the resolver installed with SetActionGridResolver).
//
// Enabling modes (the grid must have a sheet in every mode):
//   amReadOnly  always
//   amFree      the sheet is not read-only
//   amLimited   the sheet is not read-only, and the grid is in design mode
//               or lacks oReadOnly
//   amVisual    as amLimited
//
// An action whose active grid is not visible declines every target: what
// it would change could not be seen (a grid hidden behind a print preview).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

#include "uikitcmds/action.h"
#include "zqgridport/action_grid.h"

namespace zqactions {

enum TZQActionMode : uint8_t { amLimited, amVisual, amFree, amReadOnly };

// Called before an action's built-in execution; clearing `ADefault` skips it.
using TZQActionEvent =
    std::function<void(QObject* sender, zqgridport::ZQActionGrid* target, bool& ADefault)>;

class TZQCustomAction : public uikitcmds::TAction {
 public:
  explicit TZQCustomAction(QObject* owner = nullptr);

  TZQActionMode Mode() const { return mode_; }
  void SetMode(TZQActionMode mode) { mode_ = mode; }
  TZQActionEvent OnGridExecute;

  // False without an active (visible) grid; true for any grid, and for a
  // window that is the active grid's window or one of its ancestors.
  bool HandlesTarget(QObject* target) override;
  // Enabled := IsGridEnabled(the active grid).
  void UpdateTarget(QObject* target) override;
  // Runs DoGridExecute.
  void ExecuteTarget(QObject* target) override;

  // The enabling rule of the action's mode.
  virtual bool IsGridEnabled(zqgridport::ZQActionGrid* grid);
  // The built-in execution on the active grid; empty here.
  virtual void ExecuteGrid(zqgridport::ZQActionGrid* grid);
  // OnGridExecute, then ExecuteGrid unless the handler cleared ADefault.
  // Returns whether a handler was assigned (whatever it did with ADefault).
  // Nothing runs without an active grid.
  bool DoGridExecute();

 private:
  TZQActionMode mode_ = amLimited;
};

// A bare grid action, used for its enabling rule only.
class TZQAction : public TZQCustomAction {
 public:
  using TZQCustomAction::TZQCustomAction;
};

class TZQReadOnlyAction : public TZQCustomAction {
 public:
  explicit TZQReadOnlyAction(QObject* owner = nullptr) : TZQCustomAction(owner) {
    SetMode(amReadOnly);
  }
};

class TZQVisualAction : public TZQCustomAction {
 public:
  explicit TZQVisualAction(QObject* owner = nullptr) : TZQCustomAction(owner) { SetMode(amVisual); }
};

class TZQLimitedAction : public TZQCustomAction {
 public:
  using TZQCustomAction::TZQCustomAction;
};

class TZQFreeAction : public TZQCustomAction {
 public:
  explicit TZQFreeAction(QObject* owner = nullptr) : TZQCustomAction(owner) { SetMode(amFree); }
};

}  // namespace zqactions
