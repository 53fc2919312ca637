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
//   Scale()                 the grid's zoom in percent (the editor's font
//                           follows it)
//   GridTabStop/SetGridTabStop/FocusGrid  the grid's tab stop and focus
//   PaneTab(backward)      Tab or Shift+Tab in the editor; true when the
//                          grid used it (it moves the current cell)
// An error while storing is reported through the application's exception
// hook and the cell keeps its value.
#pragma once

#include <QPointer>
#include <QWidget>

#include "zqeditors/button.h"
#include "zqeditors/editors.h"

namespace zqeditors {

// The host and editor messages of the classic window-message protocol.
// Here they are calls (TZQCellEditor's methods, deleteLater for the posted
// frees); the numbers are kept for reference only.
inline constexpr int ZQM_RELEASE = 0xB51;      // a comment editor frees itself
inline constexpr int ZQM_GETEDIT = 0xB52;      // TZQCellEditor::KeyTarget
inline constexpr int ZQM_LOADCELL = 0xB53;     // TZQCellEditor::LoadCell
inline constexpr int ZQM_STORECELL = 0xB54;    // TZQCellEditor::StoreCell
inline constexpr int ZQM_LAYOUT = 0xB55;       // TZQCellEditor::Layout
inline constexpr int ZQM_BUTTONCLICK = 0xB57;  // TZQCellEditor::ButtonClick
inline constexpr int ZQM_CELLCLICK = 0xB58;    // TZQCellEditor::CellClick

class IZQEditPane {
 public:
  virtual ~IZQEditPane() = default;
  virtual QWidget* PaneWidget() = 0;
  virtual QRect CellRect(zqengine::TZQCell& cell) const = 0;
  virtual void PaneKeyDown(uikit::Word& key, uikit::TShiftState shift) = 0;
  virtual void PaneKeyPress(char16_t& key) = 0;
  virtual void EditModeChanged() {}
  virtual bool Edit3D() const { return true; }
  virtual bool PermEdit() const { return false; }
  virtual int Scale() const { return 100; }
  virtual bool GridTabStop() const { return true; }
  virtual void SetGridTabStop(bool) {}
  virtual void FocusGrid() {}
  virtual bool PaneTab(bool /*backward*/) { return false; }
};

class TZQEdit : public QWidget {
 public:
  explicit TZQEdit(IZQEditPane& pane);
  ~TZQEdit() override;

  bool Editing() const { return editor_ && cell_; }
  bool EnterMode() const { return enter_mode_; }
  void SetEnterMode(bool on);
  zqengine::TZQCell* Cell() const { return cell_; }
  TZQCellEditor* Editor() const { return editor_; }
  TZQButton& Button() { return *button_; }
  bool RefClicks() const { return ref_clicks_; }

  // Opens `cell` with its editor (null closes, storing). False when the
  // value could not be stored (the error was reported).
  bool EditCell(zqengine::TZQCell* cell);
  bool SetCell(zqengine::TZQCell* cell, bool store);
  // Closes without storing.
  void Cancel() { SetCell(nullptr, false); }
  void SetEditorClass(zqengine::TZQClass editor_class);
  // Typing on a cell: Enter mode, everything selected, then the text typed.
  void StartWithText(const QString& text);
  // The same for an input-method event (a composition begun on the cell).
  void StartWithEvent(QEvent* event);
  // A click on a cell while editing; true when the editor took it as a
  // reference.
  bool CellClick(zqbase::Point cell, uikit::TShiftState shift);
  void UpdateBounds();
  // Colour, font (at the grid's zoom), indent and alignments from the cell
  // again, keeping what is typed.
  void UpdateLayout();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  // Keys reach the host only from its editor, which has served them.
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LoadFromCell();
  // Enter mode and the editor's text selected; the key target, or null.
  QWidget* SelectAllForTyping();
  void ShowEditor();
  void AlignChildren();
  void EditorKeyDown(uikit::Word& key, uikit::TShiftState shift);
  void EditorKeyPress(char16_t& key);

  IZQEditPane& pane_;
  TZQCellEditor* editor_ = nullptr;
  zqengine::TZQClass editor_class_ = nullptr;
  TZQButton* button_;
  zqengine::TZQCell* cell_ = nullptr;
  bool enter_mode_ = false;
  zqengine::TZQVertAlign vert_align_ = zqengine::vaCenter;
  bool ref_clicks_ = false;
  zqbase::Point last_click_{INT32_MAX, 0};
  bool saved_tab_stop_ = true;
};

}  // namespace zqeditors
