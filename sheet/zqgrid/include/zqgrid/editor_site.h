// The meeting point of a grid pane and the in-place editor host. The pane
// offers an ZQEditorSite (where the host lives, which cell it edits, where
// that cell is on screen); the host answers through ZQEditorHost. The grid
// makes its host through the factory installed with SetEditorHostFactory,
// so the grid library never links the editors and the editors never see the
// grid's insides. Without a factory the grid has no in-place editing.
#pragma once

#include <QRect>
#include <functional>
#include <memory>

#include "zqbase/graphics.h"
#include "zqgridport/action_grid.h"

class QInputMethodEvent;
class QKeyEvent;
class QWidget;

namespace zqengine {
class TZQCell;
class TZQSection;
class TZQSheet;
}  // namespace zqengine

namespace zqgrid {

// What the editor host needs of the pane that holds it.
class ZQEditorSite {
 public:
  virtual ~ZQEditorSite() = default;
  // The widget the host is a child of (the pane's viewport).
  virtual QWidget* EditorParent() = 0;
  virtual zqengine::TZQSheet* SiteSheet() = 0;
  virtual zqengine::TZQSection* SiteSection() = 0;
  // The current cell in the pane's section.
  virtual zqbase::Point SiteCurrent() const = 0;
  // The cell's (its merged area's) inner pixel rectangle in EditorParent
  // coordinates; empty when it is scrolled out of sight.
  virtual QRect SiteCellRect(zqbase::Point cell) const = 0;
  // The grid's zoom in percent (25..500).
  virtual int32_t SiteScale() const = 0;
  // Whether the cell may be edited (sheet, grid and cell not read-only).
  virtual bool SiteCanEdit(zqbase::Point cell) = 0;
  // A navigation key the editor does not use, handed back to the pane.
  // Returns whether the pane used it.
  virtual bool SiteKey(QKeyEvent* event) = 0;
  // The host's mode changed.
  virtual void SiteEditModeChanged(zqgridport::TZQEditMode mode) = 0;
};

// What the pane needs of its editor host.
class ZQEditorHost {
 public:
  virtual ~ZQEditorHost() = default;
  // Opens the editor on `cell` in `mode`; a null cell closes it, storing
  // the value first. Returns whether the store (if any)
  // succeeded.
  virtual bool EditCell(zqengine::TZQCell* cell, zqgridport::TZQEditMode mode) = 0;
  // Closes without storing (and tells the site when the mode changed).
  virtual void Cancel() = 0;
  virtual zqgridport::TZQEditMode EditMode() const = 0;
  // The cell being edited, or null.
  virtual zqengine::TZQCell* EditedCell() const = 0;
  // The cell rectangle moved (scrolling, resizing, zoom).
  virtual void UpdateBounds() = 0;
  // The cell's colour, font or layout changed: the editor follows, keeping
  // what is typed.
  virtual void UpdateLayout() = 0;
  // A typed key that starts editing (Enter mode); returns whether taken.
  virtual bool StartWithKey(QKeyEvent* event) = 0;
  // The same for an input-method event (composing on the cell).
  virtual bool StartWithInput(QInputMethodEvent* event) = 0;
  // A press on `cell` (sheet coordinates) of the pane while editing: true
  // when the editor took it as a cell reference (then the pane does
  // nothing more with it). Right and middle presses and double clicks are
  // never references.
  virtual bool CellClick(zqbase::Point cell, Qt::MouseButton button,
                         Qt::KeyboardModifiers modifiers, bool double_click) = 0;
};

using EditorHostFactory = std::function<std::unique_ptr<ZQEditorHost>(ZQEditorSite& site)>;
// Installs the host factory every grid made afterwards uses (null: none).
void SetEditorHostFactory(EditorHostFactory factory);
const EditorHostFactory& GetEditorHostFactory();

}  // namespace zqgrid
