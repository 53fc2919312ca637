// The in-place editor host: a small window over the cell being edited that
// carries the editor its cell class asks for and the button at its right.
// It opens, loads, lays out, stores and closes editors, and sends the
// navigation keys back to the pane.
//
// The pane that holds the current cell implements IZQEditPane:
//   PaneWidget()            the host's parent
//   CellRect(cell)          the cell (its merged area) in pane pixels, frame
//                           inset applied
//   PaneKeyDown/PaneKeyPress  the pane's own key handling (moving, Enter
//                           and Escape)
//   EditModeChanged()       fires the grid's edit-mode event
//   Edit3D()/PermEdit()     the grid's sunken-editor and always-Enter-mode
//                           options
//   GridTabStop/SetGridTabStop/FocusGrid  the grid's tab stop and focus
// An error while storing is reported through the application's exception
// hook and the cell keeps its value.
#pragma once

#include <QPointer>
#include <QWidget>

#include "zqeditors/button.h"
#include "zqeditors/editors.h"

namespace zqed {

class IZQEditPane {
 public:
  virtual ~IZQEditPane() = default;
  virtual QWidget* PaneWidget() = 0;
  virtual QRect CellRect(zq::TZQCell& cell) const = 0;
  virtual void PaneKeyDown(uikit::Word& key, uikit::TShiftState shift) = 0;
  virtual void PaneKeyPress(char16_t& key) = 0;
  virtual void EditModeChanged() {}
  virtual bool Edit3D() const { return true; }
  virtual bool PermEdit() const { return false; }
  virtual bool GridTabStop() const { return true; }
  virtual void SetGridTabStop(bool) {}
  virtual void FocusGrid() {}
};

class TZQEdit : public QWidget {
 public:
  explicit TZQEdit(IZQEditPane& pane);
  ~TZQEdit() override;

  bool Editing() const { return editor_ && cell_; }
  bool EnterMode() const { return enter_mode_; }
  void SetEnterMode(bool on);
  zq::TZQCell* Cell() const { return cell_; }
  TZQCellEditor* Editor() const { return editor_; }
  TZQButton& Button() { return *button_; }
  bool RefClicks() const { return ref_clicks_; }

  // Opens `cell` with its editor (null closes, storing).
  void EditCell(zq::TZQCell* cell);
  void SetCell(zq::TZQCell* cell, bool store);
  // Closes without storing.
  void Cancel() { SetCell(nullptr, false); }
  void SetEditorClass(zq::TZQClass editor_class);
  // Typing on a cell: Enter mode, everything selected, then the text typed.
  void StartWithText(const QString& text);
  // A click on a cell while editing; true when the editor took it as a
  // reference.
  bool CellClick(zq::Point cell, uikit::TShiftState shift);
  void UpdateBounds();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LoadFromCell();
  void ShowEditor();
  void AlignChildren();
  void EditorKeyDown(uikit::Word& key, uikit::TShiftState shift);
  void EditorKeyPress(char16_t& key);

  IZQEditPane& pane_;
  TZQCellEditor* editor_ = nullptr;
  zq::TZQClass editor_class_ = nullptr;
  TZQButton* button_;
  zq::TZQCell* cell_ = nullptr;
  bool enter_mode_ = false;
  zq::TZQVertAlign vert_align_ = zq::vaCenter;
  bool ref_clicks_ = false;
  zq::Point last_click_{INT32_MAX, 0};
  bool saved_tab_stop_ = true;
};

}  // namespace zqed
