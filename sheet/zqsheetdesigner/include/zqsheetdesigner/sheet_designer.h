// The sheet designer: the window in which a user edits one sheet. A design
// panel holds the menu bar, the standard and formatting tool bars and a grid
// in design mode; a preview panel holds the preview bar and the print
// preview that can take the grid's place. Almost every command is one of the
// grid actions in the form's action list; the form's own code covers the
// file commands, the preview, the row and column size and count dialogs, the
// about box and the status bar.
//
// The designer does not own its sheet: it follows the sheet's free
// notification and lets go of it when the sheet is freed elsewhere.
#pragma once

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "uikitcmds/action.h"
#include "uikitcmds/form.h"
#include "uikitcmds/images.h"
#include "uikitcmds/menus.h"
#include "uikitcmds/prompt.h"
#include "uikitcmds/toolbar.h"
#include "zqbase/graphics.h"
#include "zqgridport/action_grid.h"

namespace zqengine {
class TZQSheet;
}  // namespace zqengine
namespace zqgrid {
class TZQGrid;
}  // namespace zqgrid
namespace zqpreview {
class TZQPreview;
}
namespace jxctrls {
class TJXEdit;
class TJXFontBox;
class TJXFontSizeBox;
class TJXZoomBox;
class TJXColorToolButton;
}  // namespace jxctrls
namespace jxmenus {
class TJXMenuBar;
class TJXToolBar;
}  // namespace jxmenus

namespace zqsheetdesigner {

// The largest line size and line count the size and count dialogs accept:
// a line of 32767 pixels, a million lines on an axis. Larger values would
// make the grid's pixel sums overflow.
inline constexpr int kMaxLineSizeInput = 32767;
inline constexpr int kMaxLineCountInput = 1000000;

// The status bar with its fixed panels.
class TZQStatusBar : public QStatusBar {
 public:
  explicit TZQStatusBar(QWidget* parent = nullptr);
  int PanelCount() const { return static_cast<int>(panels_.size()); }
  QLabel* Panel(int index) const { return panels_.at(static_cast<size_t>(index)); }
  QString PanelText(int index) const { return Panel(index)->text(); }
  void SetPanelText(int index, const QString& text) { Panel(index)->setText(text); }

 private:
  std::vector<QLabel*> panels_;
};

class SheetWatcher;

class TZQSheetDesigner : public uikitcmds::TForm {
 public:
  explicit TZQSheetDesigner(QWidget* parent = nullptr);
  ~TZQSheetDesigner() override;

  zqengine::TZQSheet* Sheet() const { return sheet_; }
  // Binds `sheet` (nullptr: none) to the form and the grid.
  void SetSheet(zqengine::TZQSheet* sheet);

  // ---- components ----
  QWidget* DesignPanel() const { return design_panel_; }
  QWidget* PreviewPanel() const { return preview_panel_; }
  jxmenus::TJXMenuBar* MenuBar() const { return menu_bar_; }
  jxmenus::TJXToolBar* StandardBar() const { return standard_bar_; }
  jxmenus::TJXToolBar* FormattingBar() const { return formatting_bar_; }
  zqgrid::TZQGrid* Grid() const { return grid_; }
  // The preview bar (a menu bar used as a plain button bar).
  jxmenus::TJXMenuBar* PreviewBar() const { return preview_bar_; }
  zqpreview::TZQPreview* Preview() const { return preview_; }
  QWidget* NumberPanel() const { return number_panel_; }
  QLabel* NumberLabel() const { return number_label_; }
  jxctrls::TJXEdit* NumberEdit() const { return number_edit_; }
  TZQStatusBar* StatusBar() const { return status_bar_; }
  uikitcmds::TMainMenu* MainMenu() const { return main_menu_; }
  uikitcmds::TPopupMenu* SelectionMenu() const { return selection_menu_; }
  uikitcmds::TPopupMenu* PopupLines() const { return popup_lines_; }
  uikitcmds::TActionList* Actions() const { return actions_; }
  uikitcmds::TImageList* ToolImages() const { return tool_images_; }
  uikitcmds::FileDialogSpec& OpenDialog() { return open_dialog_; }
  uikitcmds::FileDialogSpec& SaveDialog() { return save_dialog_; }
  // The sheet file the sheet was read from or last saved to (empty for a
  // new sheet), kept by its absolute path: a name relative to the folder
  // the program started in still names that file when a dialog, which
  // resolves names against its own folder, proposes it. The open and save
  // dialogs propose it.
  QString FileName() const { return save_dialog_.file_name; }
  void SetFileName(const QString& file);
  // A component of the form by name: an action, a menu item, a tool button
  // or a control; nullptr when there is none.
  QObject* FindComponent(const QString& name) const;
  uikitcmds::TCustomAction* Action(const QString& name) const;

  // ---- mode ----
  bool PreviewMode() const;

  // ---- handlers ----
  void UpdateSelProps();
  void UpdateStatusBar();
  void GridCurChanged();
  void GridEditModeChanged();
  void GridColDblClick(zqbase::Point coord);
  void GridRowDblClick(zqbase::Point coord);
  void FocusGrid();
  void SelectionMenuPopup();

  // The number dialog: NumberPanel in a temporary dialog captioned
  // `caption`, asking `prompt`, limited to min..max. True with `value` set
  // on OK; false with `value` untouched otherwise.
  bool EditNumber(const QString& caption, const QString& prompt, int min, int max, int& value);
  // The entered number on OK, `value` on Cancel.
  int GetNumber(const QString& caption, const QString& prompt, int min, int max, int value);

  // Asks whether to save a modified sheet: true when the caller may go on
  // (saved, or not to be saved, or nothing to save); false on Cancel or
  // when saving failed.
  bool ConfirmDiscard();

  // The edit-mode names shown in the status bar, by the grid's edit mode.
  static QString EditModeName(zqgridport::TZQEditMode mode);

 protected:
  void Build() override;
  void FormCreate() override;
  bool CloseQuery() override;
  void DoClose(uikitcmds::TCloseAction& action) override;

 private:
  friend class SheetWatcher;
  friend struct DesignerCommands;
  void BuildDesignPanel();
  void BuildPreviewPanel();
  void BuildNumberPanel();
  void BuildDialogs();
  void BindHandlers();
  void SheetFreed();
  // The rows or columns of the selection, in sheet coordinates.
  bool SelectedLines(int axis, int32_t& first, int32_t& end) const;

  // Plain action handlers.
  void AFNewExecute();
  void AFOpenExecute();
  void AFSaveExecute();
  bool SaveSheet();
  void AFPrintPreviewExecute();
  void APCloseExecute();
  void APZoomExecute();
  void APPrevExecute();
  void APNextExecute();
  void APMarginsExecute();
  void AFExitExecute();
  void AHAboutExecute();
  void AFRowHeightExecute();
  void AFColWidthExecute();
  void AFRowDefHeightExecute();
  void AFColDefWidthExecute();
  void AFRowCountExecute();
  void AFColCountExecute();
  void LineSizeExecute(int axis);
  void CountExecute(int axis);

  zqengine::TZQSheet* sheet_ = nullptr;
  std::unique_ptr<SheetWatcher> watcher_;
  // What the bound sheet measures its cells on when it fits a line to them.
  struct MeasuringSurface;
  std::unique_ptr<MeasuringSurface> measuring_;

  QWidget* design_panel_ = nullptr;
  QWidget* preview_panel_ = nullptr;
  jxmenus::TJXMenuBar* menu_bar_ = nullptr;
  jxmenus::TJXToolBar* standard_bar_ = nullptr;
  jxmenus::TJXToolBar* formatting_bar_ = nullptr;
  zqgrid::TZQGrid* grid_ = nullptr;
  jxmenus::TJXMenuBar* preview_bar_ = nullptr;
  zqpreview::TZQPreview* preview_ = nullptr;
  QWidget* number_panel_ = nullptr;
  QLabel* number_label_ = nullptr;
  jxctrls::TJXEdit* number_edit_ = nullptr;
  QPushButton* number_ok_ = nullptr;
  QPushButton* number_cancel_ = nullptr;
  TZQStatusBar* status_bar_ = nullptr;
  uikitcmds::TMainMenu* main_menu_ = nullptr;
  uikitcmds::TPopupMenu* selection_menu_ = nullptr;
  uikitcmds::TPopupMenu* popup_lines_ = nullptr;
  uikitcmds::TActionList* actions_ = nullptr;
  uikitcmds::TImageList* tool_images_ = nullptr;
  uikitcmds::FileDialogSpec open_dialog_;
  uikitcmds::FileDialogSpec save_dialog_;
};

// Runs a designer on `sheet` modally and frees it when it returns (also
// when showing fails).
void ShowSheetDesigner(zqengine::TZQSheet* sheet);

}  // namespace zqsheetdesigner
