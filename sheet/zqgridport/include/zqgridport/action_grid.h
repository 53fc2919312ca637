// The narrow view of a grid that the grid actions work on, and how they find
// the active grid. It sits below both: the grid control implements
// ZQActionGrid and the actions call it, so neither library links the other.
#pragma once

#include <cstdint>
#include <functional>

class QObject;
class QWidget;

namespace zqbase {
class Component;
}

namespace zqengine {
class TZQProRange;
class TZQSheet;
}  // namespace zqengine

namespace zqgridport {

// Where the current cell moves after an entry (dNone: it stays).
enum TZQDirection : uint8_t { dNone, dRight, dDown, dLeft, dUp, dAuto };

// The grid's Options, a set of TZQOption bits.
enum TZQOption : uint8_t {
  oTitleCols,
  oTitleRows,
  oVertLines,
  oHorzLines,
  oColSizing,
  oRowSizing,
  oDrawFocus,
  oTitle3D,
  oEdit3D,
  oPermEdit,
  oPageBreak,
  oReadOnly,
  oRowSelect,
  oRangeSelect,
  oTabKeys,
  oWrapKeys,
  oFixScale
};
using TZQOptions = uint32_t;
constexpr TZQOptions OptionBit(TZQOption o) { return TZQOptions{1} << o; }

// The in-cell editor's state: closed, Enter mode (typing replaces the value
// and the arrow keys leave the cell) or Edit mode (the arrow keys move the
// caret).
enum class TZQEditMode : uint8_t { kClosed, kEnter, kEdit };

// What a grid action needs of a grid.
class ZQActionGrid {
 public:
  virtual ~ZQActionGrid() = default;
  // The grid's window.
  virtual QWidget* GridWidget() = 0;
  // The sheet shown, or null.
  virtual zqengine::TZQSheet* GridSheet() = 0;
  virtual bool GridDesignMode() const = 0;
  // Switches the grid's design mode; a grid that cannot leaves it as it is.
  virtual void SetGridDesignMode(bool /*on*/) {}
  // Whether the grid's Options hold oReadOnly.
  virtual bool GridReadOnlyOption() const = 0;
  // The grid's Selection (the range that follows its selected cells); null
  // when the grid has none to offer.
  virtual zqengine::TZQProRange* GridSelection() { return nullptr; }
  // Selects every cell of the sheet's body (the grid's SelectAll with true).
  virtual void GridSelectAll() {}
  // The current cell (the grid's Col and Row, in sheet coordinates); false
  // when the grid has none.
  virtual bool GridCurrentCell(int32_t& /*col*/, int32_t& /*row*/) { return false; }
  // Opens the in-cell editor on the current cell in `mode` (or closes it).
  virtual void GridSetEditMode(TZQEditMode /*mode*/) {}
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

}  // namespace zqgridport
