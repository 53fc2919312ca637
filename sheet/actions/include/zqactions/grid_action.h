// The grid actions' common machinery. Every grid action works on the active
// grid: the grid that last had the keyboard focus, which the grid registers
// as the manager's ActiveGrid. The target an action is asked about only
// decides whether the action applies, never which grid it works on.
//
// The actions reach a grid through ZQActionGrid, the narrow view of a grid
// they need; the grid control provides it (directly, or through the
// resolver installed with SetActionGridResolver).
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

#include "commands/action.h"

namespace zqbase {
class Component;
}

namespace zq {

class TZQSheet;
class TZQProRange;

// Where the current cell moves after an entry (dNone: it stays).
enum TZQDirection : uint8_t { dNone, dRight, dDown, dLeft, dUp, dAuto };

// The grid's Options, a set of TZQOption bits.
enum TZQOption : uint8_t {
  oTitleCols, oTitleRows, oVertLines, oHorzLines, oColSizing, oRowSizing, oDrawFocus,
  oTitle3D, oEdit3D, oPermEdit, oPageBreak, oReadOnly, oRowSelect, oRangeSelect,
  oTabKeys, oWrapKeys, oFixScale
};
using TZQOptions = uint32_t;
constexpr TZQOptions OptionBit(TZQOption o) { return TZQOptions{1} << o; }

// What a grid action needs of a grid.
class ZQActionGrid {
 public:
  virtual ~ZQActionGrid() = default;
  // The grid's window.
  virtual QWidget* GridWidget() = 0;
  // The sheet shown, or null.
  virtual TZQSheet* GridSheet() = 0;
  virtual bool GridDesignMode() const = 0;
  // Switches the grid's design mode; a grid that cannot leaves it as it is.
  virtual void SetGridDesignMode(bool /*on*/) {}
  // Whether the grid's Options hold oReadOnly.
  virtual bool GridReadOnlyOption() const = 0;
  // The grid's Selection (the range that follows its selected cells); null
  // when the grid has none to offer.
  virtual TZQProRange* GridSelection() { return nullptr; }
  // Selects every cell of the sheet's body (the grid's SelectAll with true).
  virtual void GridSelectAll() {}
  // The current cell (the grid's Col and Row, in sheet coordinates); false
  // when the grid has none.
  virtual bool GridCurrentCell(int32_t& /*col*/, int32_t& /*row*/) { return false; }
  // Opens the in-cell editor on the current cell in `mode` (1: Enter mode).
  virtual void GridSetEditMode(int /*mode*/) {}
  // The grid's EnterDir.
  virtual TZQDirection GridEnterDir() const { return dNone; }
  virtual void SetGridEnterDir(TZQDirection /*dir*/) {}
  // The grid's Options.
  virtual TZQOptions GridOptions() const { return 0; }
  virtual void SetGridOptions(TZQOptions /*options*/) {}
  // Whether the grid shows comments (marks and tips).
  virtual bool GridShowHint() const { return false; }
  virtual void SetGridShowHint(bool /*on*/) {}
  // The zoom in percent.
  virtual int32_t GridScale() const { return 100; }
  virtual void SetGridScale(int32_t /*scale*/) {}
  // Closes an open comment editor; with `edit`, leaves cell editing and
  // opens the comment editor on the current cell.
  virtual void GridEditHint(bool /*edit*/) {}
};

// How a registered grid component and a target widget become action grids.
// The default is a cast: a grid class that derives from ZQActionGrid needs
// no resolver.
using ComponentGridResolver = std::function<ZQActionGrid*(zqbase::Component*)>;
using WidgetGridResolver = std::function<ZQActionGrid*(QObject*)>;
void SetActionGridResolver(ComponentGridResolver from_component, WidgetGridResolver from_widget);
ZQActionGrid* ActionGridOf(zqbase::Component* grid);
ZQActionGrid* ActionGridOf(QObject* target);

// The manager's ActiveGrid as an action grid; null when there is none.
ZQActionGrid* GetGrid();

enum TZQActionMode : uint8_t { amLimited, amVisual, amFree, amReadOnly };

// Called before an action's built-in execution; clearing `ADefault` skips it.
using TZQActionEvent = std::function<void(QObject* sender, ZQActionGrid* target, bool& ADefault)>;

class TZQCustomAction : public uikit::TAction {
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
  virtual bool IsGridEnabled(ZQActionGrid* grid);
  // The built-in execution on the active grid; empty here.
  virtual void ExecuteGrid(ZQActionGrid* grid);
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

}  // namespace zq
