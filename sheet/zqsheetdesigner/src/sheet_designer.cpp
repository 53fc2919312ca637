/*
 * Builds and runs the sheet designer form. Build creates the image list, the action list from its
 * table and the three menus from theirs, then the two panels, the status bar, the number panel and
 * the file dialogs, and binds the form's own handlers to its plain actions by name last. Callbacks
 * set in BindHandlers tie the grid and the preview to the status bar, so changes of selection,
 * current cell, edit mode and preview page refresh its panels. The bound sheet is the shared
 * state: SetSheet hooks up the grid, the measuring canvas and a free notification through
 * SheetWatcher, and SheetFreed and the destructor undo these so that nothing calls into a dead
 * sheet. SetSheet uses grid_, preview_ and watcher_ without checking them, so the form must be
 * built first.
 */
#include "zqsheetdesigner/sheet_designer.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QHBoxLayout>
#include <QImage>
#include <QKeySequence>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <map>
#include <utility>

#include "jxctrls/colors.h"
#include "jxctrls/edits.h"
#include "jxctrls/pickbox.h"
#include "jxctrls/popup.h"
#include "jxmenus/menubar.h"
#include "zqactions/format_actions.h"
#include "zqactions/grid_action.h"
#include "zqactions/view_actions.h"
#include "zqbase/ports.h"
#include "zqbase/stream.h"
#include "zqdesigners/icons.h"
#include "zqeditors/editors.h"
#include "zqengine/cells.h"
#include "zqengine/helpers.h"
#include "zqengine/manager.h"
#include "zqengine/range.h"
#include "zqengine/sector.h"
#include "zqengine/sheet.h"
#include "zqgrid/grid.h"
#include "zqgridedit/grid_editing.h"
#include "zqpreview/preview.h"
#include "zqqt/qt_canvas.h"
#include "zqsheetdesigner/sheet_commands.h"

using zqdesigners::FormIcon;
using zqdesigners::FormIconOf;
using zqdesigners::LoadToolImages;

namespace zqsheetdesigner {

using uikitcmds::TCustomAction;
using uikitcmds::TMenuItem;
using uikitcmds::TToolButton;
using zqbase::Point;
using zqbase::Rect;

// ---- helpers ----

// Tells the designer when its sheet is freed elsewhere.
class SheetWatcher : public zqbase::Component {
 public:
  // Holds a reference, so the watcher must not outlive its designer. As a unique_ptr member of the
  // designer, it goes with it.
  explicit SheetWatcher(TZQSheetDesigner& designer) : designer_(designer) {}

 protected:
  // The base is told first. Only the removal of the sheet currently bound reaches SheetFreed, and
  // only pointers are compared, so the dying sheet is never touched.
  void Notification(zqbase::Component* component, zqbase::Operation operation) override {
    zqbase::Component::Notification(component, operation);
    if (operation == zqbase::Operation::kRemove && component == designer_.sheet_)
      designer_.SheetFreed();
  }

 private:
  TZQSheetDesigner& designer_;
};

namespace {

// The preview with its zoom toggle (a click) offered to the preview bar.
class DesignerPreview : public zqpreview::TZQPreview {
 public:
  using TZQPreview::TZQPreview;
  // Click is reached through this subclass. APZoomExecute casts preview_ down to it, which holds
  // because BuildPreviewPanel creates preview_ as a DesignerPreview.
  void PerformClick() { Click(); }
};

// A nullptr text gives an empty key sequence, that is, no shortcut.
QKeySequence KeyOf(const char* text) {
  return text != nullptr
             ? QKeySequence::fromString(QString::fromLatin1(text), QKeySequence::PortableText)
             : QKeySequence();
}

// The selection's rectangle in sheet coordinates, and whether it is one
// cell or exactly one merged area.
bool SelectionRect(zqgrid::TZQGrid& grid, Rect& rect, bool& single) {
  // Without a bound sheet the selection is not consulted. With no selection or no section the
  // result is false and `rect` and `single` keep what the caller put in them. The rectangle is
  // half-open: SelectedLines loops up to `right`/`bottom` exclusive, and UpdateStatusBar subtracts
  // one to name the last cell.
  zqengine::TZQProRange* selection = grid.Sheet() != nullptr ? grid.GridSelection() : nullptr;
  if (selection == nullptr || selection->GetSection() == nullptr) return false;
  rect = selection->GetSection()->ToSheetRect(selection->GetRect());
  single = selection->IsSingle();
  return true;
}

// The face the form and its grid are drawn in.
QFont DesignerFont() {
  QFont font(QStringLiteral("Tahoma"));
  // The size is fixed in pixels, not points, so the face keeps the same size at any screen
  // resolution.
  font.setPixelSize(11);
  return font;
}

QString CellNameOf(Point cell) { return QString::fromStdString(zqengine::CellName(cell)); }

// Builds a menu's items under `root` from its table.
void BuildMenu(TMenuItem* root, const std::vector<MenuSpec>& table,
               uikitcmds::TActionList& actions) {
  // `parents[d]` is the item that takes items of depth d. Resizing to depth + 1 drops deeper
  // parents, and pushing the new item lets a following item of depth + 1 nest under it. Trace for
  // depths 0, 1, 1, 0: the first item goes to root, giving [root, A]; the second goes to A, giving
  // [root, A, B]; the third is resized to [root, A] and goes to A; the last is resized to [root]
  // and goes to root. A depth may be at most one more than the previous item's.
  std::vector<TMenuItem*> parents{root};
  for (const MenuSpec& spec : table) {
    parents.resize(static_cast<size_t>(spec.depth) + 1);
    auto* item = new TMenuItem();
    item->SetName(QString::fromLatin1(spec.name));
    // The action is linked before the item's own fields are set, so a non-null caption, shortcut,
    // image or hint from the table overrides the action's; null fields keep the action's values.
    if (spec.action != nullptr)
      item->SetAction(actions.FindAction(QString::fromLatin1(spec.action)));
    if (spec.caption != nullptr) item->SetCaption(QString::fromUtf8(spec.caption));
    if (spec.shortcut != nullptr) item->SetShortCut(KeyOf(spec.shortcut));
    if (spec.image >= 0) item->SetImageIndex(spec.image);
    if (spec.hint != nullptr) item->SetHint(QString::fromUtf8(spec.hint));
    item->SetGroupIndex(spec.group);
    item->SetRadioItem(spec.radio);
    parents.back()->Add(item);
    parents.push_back(item);
  }
}

}  // namespace

// ---- status bar ----

TZQStatusBar::TZQStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("StatusBar");
  setSizeGripEnabled(false);
  // Four fixed panels, by the uses below: 0 holds the cell class and name path, or the preview
  // page; 1 the current cell's name; 2 the range of a multi-cell selection; 3 the grid's edit
  // mode.
  const std::pair<int, Qt::Alignment> panels[] = {
      {200, Qt::AlignLeft}, {50, Qt::AlignHCenter}, {80, Qt::AlignHCenter}, {50, Qt::AlignLeft}};
  for (const auto& [width, align] : panels) {
    auto* label = new QLabel(this);
    label->setFixedWidth(width);
    label->setAlignment(align | Qt::AlignVCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    addWidget(label);
    panels_.push_back(label);
  }
}

// ---- the form ----

// A sheet fits a line (a double-clicked title, the autofit commands, a font
// picked with AutoHeight) to its cells as measured on its measuring canvas;
// without one it measures with fixed metrics that know no font. While the
// designer edits a sheet it measures on a canvas at the screen's resolution,
// with the fonts the grid shows.
struct TZQSheetDesigner::MeasuringSurface {
  static int32_t ScreenPixelsPerInch() {
    const zqbase::ScreenInfo* screen = zqbase::CurrentPorts().screen;
    // The canvas falls back to 96 pixels per inch when no screen information is available.
    return screen != nullptr ? screen->PixelsPerInch() : 96;
  }
  // The order of these members matters: they are built in declaration order and destroyed in
  // reverse. The painter paints on the image, and the canvas wraps the painter. So the canvas goes
  // before the painter, and the painter ends before its image goes. The 1×1 image is only a
  // surface to measure text on.
  QImage image{1, 1, QImage::Format_RGB32};
  QPainter painter{&image};
  zqqt::QtCanvas canvas{painter, ScreenPixelsPerInch()};
};

TZQSheetDesigner::TZQSheetDesigner(QWidget* parent)
    : uikitcmds::TForm(parent), measuring_(std::make_unique<MeasuringSurface>()) {}

TZQSheetDesigner::~TZQSheetDesigner() {
  // Let go of the sheet before the widgets go, so nothing calls back.
  if (preview_ != nullptr) preview_->SetSheet(nullptr);
  if (grid_ != nullptr) grid_->SetSheet(nullptr);
  if (sheet_ != nullptr) sheet_->SetMeasuringCanvas(nullptr);
  if (sheet_ != nullptr && watcher_ != nullptr) watcher_->RemoveFreeNotification(sheet_);
  sheet_ = nullptr;
  // The handlers are this form's methods: the actions, and the widgets whose
  // events call them, go while the form is still whole.
  delete actions_;
  actions_ = nullptr;
  delete design_panel_;
  delete preview_panel_;
  grid_ = nullptr;
  preview_ = nullptr;
}

// kClosed gives an empty string, which blanks status panel 3.
QString TZQSheetDesigner::EditModeName(zqgridport::TZQEditMode mode) {
  switch (mode) {
    case zqgridport::TZQEditMode::kEnter:
      return QStringLiteral("Enter");
    case zqgridport::TZQEditMode::kEdit:
      return QStringLiteral("Edit");
    case zqgridport::TZQEditMode::kClosed:
      break;
  }
  return QString();
}

void TZQSheetDesigner::Build() {
  // The order of steps matters. The actions come before the menus and bars, which find actions by
  // name. The menus come before the design panel, whose menu bar takes main_menu_ and whose
  // standard bar takes popup_lines_ for its drop-down. BindHandlers comes last, as it needs the
  // actions, the grid, the preview and the selection menu.
  uikitcmds::TForm::Build();
  SetName("ZQSheetDesigner");
  SetCaption(QString::fromUtf8("表单设计器"));
  setFont(DesignerFont());
  setWindowIcon(FormIconOf(FormIcon::SheetDesigner));
  // The initial size only; FormCreate maximizes the window afterwards.
  resize(887, 413);
  // The watcher must exist before any SetSheet, which uses it without a check.
  watcher_ = std::make_unique<SheetWatcher>(*this);
  // Opening a sheet file needs the cell classes; a program that registered
  // none gets the standard ones.
  if (zqengine::GetManager().CellClassCount() == 0)
    zqengine::RegisterCellClasses(zqengine::GetManager());
  // Its grid edits cells in place; a program that set up no in-place
  // editing gets the standard editors.
  if (!zqgrid::GetEditorHostFactory()) {
    zqeditors::RegisterZQEditors(zqengine::GetManager());
    zqgridedit::InstallGridEditing();
  }

  tool_images_ = new uikitcmds::TImageList(this);
  tool_images_->setObjectName("ToolImages");
  LoadToolImages(*tool_images_);
  actions_ = new uikitcmds::TActionList(this);
  actions_->setObjectName("Actions");
  actions_->SetImages(tool_images_);
  BuildSheetActions(*actions_);

  main_menu_ = new uikitcmds::TMainMenu(this);
  main_menu_->setObjectName("MainMenu");
  main_menu_->SetImages(tool_images_);
  BuildMenu(main_menu_->Items(), MainMenuTable(), *actions_);
  selection_menu_ = new uikitcmds::TPopupMenu(this);
  selection_menu_->setObjectName("SelectionMenu");
  selection_menu_->SetImages(tool_images_);
  BuildMenu(selection_menu_->Items(), SelectionMenuTable(), *actions_);
  popup_lines_ = new uikitcmds::TPopupMenu(this);
  popup_lines_->setObjectName("PopupLines");
  popup_lines_->SetImages(tool_images_);
  BuildMenu(popup_lines_->Items(), PopupLinesTable(), *actions_);

  // Both panels get stretch 1, and only one is shown at a time. The preview panel is hidden when
  // built and swapped in by AFPrintPreviewExecute.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildDesignPanel();
  BuildPreviewPanel();
  layout->addWidget(design_panel_, 1);
  layout->addWidget(preview_panel_, 1);
  status_bar_ = new TZQStatusBar(this);
  layout->addWidget(status_bar_);
  BuildNumberPanel();
  BuildDialogs();
  BindHandlers();
}

namespace {

// Fills a bar from its table. Glyph buttons store their hint; preview-bar
// buttons (`captions`) their caption. Returns the controls by name.
std::map<QString, QWidget*> FillBar(jxmenus::TJXToolBar* bar, const std::vector<BarSpec>& table,
                                    uikitcmds::TActionList& actions,
                                    uikitcmds::TPopupMenu* dropdown, bool captions) {
  // Controls are keyed by object name; a later row with the same name replaces the earlier one in
  // the map. BuildDesignPanel looks up names with at(), which throws std::out_of_range for a name
  // missing from the table.
  std::map<QString, QWidget*> made;
  for (const BarSpec& spec : table) {
    const QString name = QString::fromLatin1(spec.name);
    const QString text = spec.text != nullptr ? QString::fromUtf8(spec.text) : QString();
    // Rows without an action name, such as separators, get a null action.
    uikitcmds::TBasicAction* action =
        spec.action != nullptr ? actions.FindAction(QString::fromLatin1(spec.action)) : nullptr;
    QWidget* control = nullptr;
    switch (spec.kind) {
      case BarItemKind::Button:
      case BarItemKind::CheckButton:
      case BarItemKind::DropDown:
      // These four kinds share one TToolButton and differ only in style. A separator takes none of
      // the action, group or text settings.
      case BarItemKind::Separator: {
        auto* button = new TToolButton(bar);
        button->SetName(name);
        if (spec.kind == BarItemKind::Separator) {
          button->SetStyle(uikitcmds::TToolButtonStyle::tbsSeparator);
        } else {
          if (spec.kind == BarItemKind::CheckButton)
            button->SetStyle(uikitcmds::TToolButtonStyle::tbsCheck);
          if (spec.kind == BarItemKind::DropDown) {
            button->SetStyle(uikitcmds::TToolButtonStyle::tbsDropDown);
            button->SetDropdownMenu(dropdown);
          }
          button->SetGrouped(spec.grouped);
          button->SetAllowAllUp(spec.allow_all_up);
          button->SetAction(action);
          // A null `text` leaves the hint or caption to the linked action.
          if (spec.text != nullptr) {
            if (captions)
              button->SetCaption(text);
            else
              button->SetHint(text);
          }
        }
        control = button;
        break;
      }
      case BarItemKind::ColorButton: {
        auto* button = new jxctrls::TJXColorToolButton(bar);
        button->setObjectName(name);
        button->SetAutoClick(true);
        button->setToolTip(text);
        // The icon is taken from the action's image index in the action list's images. An action
        // that is not a TCustomAction, or a list without images, leaves the icon empty.
        if (auto* custom = dynamic_cast<uikitcmds::TCustomAction*>(action))
          button->setIcon(actions.Images() != nullptr ? actions.Images()->Icon(custom->ImageIndex())
                                                      : QIcon());
        auto* link = new uikitcmds::ControlActionLink(button, action);
        // `link` is the connection's context object, so Qt drops the connection when the link is
        // destroyed and the lambda never runs on a dead link.
        QObject::connect(button, &QToolButton::clicked, link, [link] { link->Trigger(); });
        bar->InsertControl(button);
        control = button;
        break;
      }
      case BarItemKind::FontBox:
      case BarItemKind::FontSizeBox:
      case BarItemKind::ZoomBox: {
        jxctrls::TJXProPickBox* box = nullptr;
        if (spec.kind == BarItemKind::FontBox) {
          auto* font_box = new jxctrls::TJXFontBox(bar);
          font_box->SetSorted(true);
          font_box->SetTTOnly(true);
          // The starting values (Arial, size 8, 100%) match the ZQFontFace caption "Arial", the
          // ZQZoom caption "100%" and the SetSelFont(Arial, 8) in BuildDesignPanel.
          font_box->setCurrentText(QStringLiteral("Arial"));
          box = font_box;
        } else if (spec.kind == BarItemKind::FontSizeBox) {
          auto* size_box = new jxctrls::TJXFontSizeBox(bar);
          size_box->SetFontSize(8);
          box = size_box;
        } else {
          auto* zoom_box = new jxctrls::TJXZoomBox(bar);
          zoom_box->SetZoom(100);
          box = zoom_box;
        }
        box->setObjectName(name);
        box->setToolTip(text);
        if (spec.width > 0) box->setFixedWidth(spec.width);
        auto* link = new uikitcmds::ControlActionLink(box, action);
        // Picking a value in the box triggers its action through the link, just as clicking the
        // colour buttons does.
        box->OnClick = [link](QWidget*) { link->Trigger(); };
        bar->InsertControl(box);
        control = box;
        break;
      }
    }
    made[name] = control;
  }
  return made;
}

}  // namespace

void TZQSheetDesigner::BuildDesignPanel() {
  design_panel_ = new QWidget(this);
  design_panel_->setObjectName("DesignPanel");
  auto* column = new QVBoxLayout(design_panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  menu_bar_ = new jxmenus::TJXMenuBar(design_panel_);
  menu_bar_->SetName("MenuBar");
  // The menu bar's item buttons are 57×19 pixels, inside a bar fixed at 23 pixels high.
  menu_bar_->SetButtonSize(57, 19);
  menu_bar_->setFixedHeight(23);
  menu_bar_->SetMainMenu(main_menu_);
  column->addWidget(menu_bar_);

  standard_bar_ = new jxmenus::TJXToolBar(design_panel_);
  standard_bar_->SetName("StandardBar");
  standard_bar_->SetFlat(true);
  standard_bar_->SetAutoSize(true);
  standard_bar_->SetEdgeBorders(uikitcmds::ebLeft | uikitcmds::ebTop | uikitcmds::ebRight |
                                uikitcmds::ebBottom);
  standard_bar_->SetImages(tool_images_);
  // The standard bar is handed popup_lines_, so its drop-down buttons open the line-style popup.
  // The formatting bar gets none.
  const auto standard = FillBar(standard_bar_, StandardBarTable(), *actions_, popup_lines_, false);
  column->addWidget(standard_bar_);

  formatting_bar_ = new jxmenus::TJXToolBar(design_panel_);
  formatting_bar_->SetName("FormattingBar");
  formatting_bar_->SetFlat(true);
  formatting_bar_->SetAutoSize(true);
  formatting_bar_->SetEdgeBorders(uikitcmds::ebLeft | uikitcmds::ebTop | uikitcmds::ebRight);
  formatting_bar_->SetImages(tool_images_);
  const auto formatting = FillBar(formatting_bar_, FormattingBarTable(), *actions_, nullptr, false);
  column->addWidget(formatting_bar_);

  grid_ = new zqgrid::TZQGrid(design_panel_);
  grid_->setObjectName("Grid");
  // Titles, both sets of grid lines, row and column sizing, a focus mark and range selection.
  grid_->SetOptions(zqgridport::OptionBit(zqgridport::oTitleCols) |
                    zqgridport::OptionBit(zqgridport::oTitleRows) |
                    zqgridport::OptionBit(zqgridport::oVertLines) |
                    zqgridport::OptionBit(zqgridport::oHorzLines) |
                    zqgridport::OptionBit(zqgridport::oColSizing) |
                    zqgridport::OptionBit(zqgridport::oRowSizing) |
                    zqgridport::OptionBit(zqgridport::oDrawFocus) |
                    zqgridport::OptionBit(zqgridport::oRangeSelect));
  grid_->SetEnterDir(zqgridport::dDown);
  grid_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  grid_->setFont(DesignerFont());
  // With a custom context-menu policy, a right click emits customContextMenuRequested;
  // BindHandlers answers that with the selection menu.
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  column->addWidget(grid_, 1);

  // The linked controls of the colour, font and zoom actions.
  auto* font_box = static_cast<jxctrls::TJXFontBox*>(formatting.at("CFFontSelect"));
  // These static_casts rely on the table kinds behind the names: CFFontSelect must be a FontBox
  // row and CFFontSize a FontSizeBox row. The same holds for CVZoom and the colour buttons below.
  auto* size_box = static_cast<jxctrls::TJXFontSizeBox*>(formatting.at("CFFontSize"));
  font_box->SetSizeBox(size_box);
  font_box->SetSelFont(QFont(QStringLiteral("Arial"), 8));
  if (auto* face = dynamic_cast<zqactions::TZQFontFace*>(Action("ZQFontFace")))
    face->SetFontBox(font_box);
  if (auto* zoom = dynamic_cast<zqactions::TZQZoomAction*>(Action("ZQZoom")))
    zoom->SetZoomBox(static_cast<jxctrls::TJXZoomBox*>(standard.at("CVZoom")));
  // Each colour action is tied to the button that shows and picks its colour. An action of another
  // type is skipped by the dynamic_cast.
  const std::pair<const char*, jxctrls::TJXColorToolButton*> colors[] = {
      {"ZQBorderColor", static_cast<jxctrls::TJXColorToolButton*>(standard.at("BFBorderColor"))},
      {"ZQFontColor", static_cast<jxctrls::TJXColorToolButton*>(formatting.at("BFFontColor"))},
      {"ZQFillColor", static_cast<jxctrls::TJXColorToolButton*>(formatting.at("BFFillColor"))},
  };
  for (const auto& [name, button] : colors) {
    if (auto* action = dynamic_cast<zqactions::TZQCustomColorAction*>(Action(name)))
      action->SetColorButton(button);
  }
  for (const char* name : {"BFFontColor", "BFFillColor"})
    static_cast<jxctrls::TJXColorToolButton*>(formatting.at(name))
        ->SetAutoText(QStringLiteral("Automatic"));
  // The automatic fill colour is the window colour, so "Automatic" on the fill button means no
  // visible fill.
  static_cast<jxctrls::TJXColorToolButton*>(formatting.at("BFFillColor"))
      ->SetAutoColor(zqbase::clWindow);
  for (QWidget* box :
       {formatting.at("CFFontSelect"), formatting.at("CFFontSize"), standard.at("CVZoom")}) {
    // After any of these drop-down lists closes, focus returns to the grid, so typing goes to the
    // cells. FocusGrid does nothing while the grid is hidden.
    static_cast<jxctrls::TJXPickList*>(box)->OnCloseUp = [this](QWidget*) { FocusGrid(); };
  }
}

void TZQSheetDesigner::BuildPreviewPanel() {
  preview_panel_ = new QWidget(this);
  preview_panel_->setObjectName("PreviewPanel");
  auto* column = new QVBoxLayout(preview_panel_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  preview_bar_ = new jxmenus::TJXMenuBar(preview_panel_);
  preview_bar_->SetName("JXMenuBar1");
  preview_bar_->setWindowTitle(QStringLiteral("PreviewBar"));
  preview_bar_->SetButtonSize(58, 19);
  preview_bar_->setFixedHeight(22);
  preview_bar_->SetEdgeBorders(uikitcmds::ebLeft | uikitcmds::ebTop | uikitcmds::ebRight);
  // `captions` is true here, so each preview-bar row's text becomes the button's caption instead
  // of its hint.
  FillBar(preview_bar_, PreviewBarTable(), *actions_, nullptr, true);
  column->addWidget(preview_bar_);

  preview_ = new DesignerPreview(preview_panel_);
  preview_->setObjectName("Preview");
  // Auto-scale stays off until AFPrintPreviewExecute turns it on, just before it gives the preview
  // a sheet.
  preview_->SetAutoScale(false);
  preview_->SetColor(zqbase::clAppWorkSpace);
  preview_->setCursor(zqpreview::TZQPreview::ZoomInCursor());
  column->addWidget(preview_, 1);
  // PreviewMode and UpdateStatusBar look at whether the preview holds a sheet; SheetFreed looks at
  // whether this panel is shown.
  preview_panel_->hide();
}

void TZQSheetDesigner::BuildNumberPanel() {
  // Built once and kept hidden. EditNumber moves it into each temporary dialog and gives it back
  // afterwards.
  number_panel_ = new QWidget(this);
  number_panel_->setObjectName("NumberPanel");
  number_panel_->setFixedSize(244, 49);
  number_label_ = new QLabel(number_panel_);
  number_label_->setObjectName("NumberLabel");
  number_label_->move(0, 3);
  number_label_->resize(165, 21);
  number_edit_ = new jxctrls::TJXEdit(number_panel_);
  number_edit_->setObjectName("NumberEdit");
  number_edit_->SetEditType(jxctrls::TJXEditType::etInteger);
  number_edit_->SetEditButton(jxctrls::TJXEditButton::ebSpinner);
  // Both limits are enforced, and EditNumber sets them on every call.
  number_edit_->SetOptions(jxctrls::eoUseMin | jxctrls::eoUseMax);
  number_edit_->SetIncrement(0.5);
  number_edit_->move(0, 28);
  number_edit_->resize(97, 21);
  number_ok_ = new QPushButton(QString::fromUtf8("确定"), number_panel_);
  number_ok_->setObjectName("Button1");
  number_ok_->setGeometry(169, 0, 75, 21);
  number_cancel_ = new QPushButton(QString::fromUtf8("取消"), number_panel_);
  number_cancel_->setObjectName("Button2");
  number_cancel_->setGeometry(169, 28, 75, 21);
  number_panel_->hide();
}

void TZQSheetDesigner::BuildDialogs() {
  open_dialog_.title = QStringLiteral("Open");
  open_dialog_.default_ext = QStringLiteral("zqf");
  // A filter is a description and a pattern joined by "|".
  open_dialog_.filter = QStringLiteral("ZQ File (*.zqf)|*.zqf");
  open_dialog_.file_must_exist = true;
  save_dialog_.title = QStringLiteral("Save as");
  save_dialog_.default_ext = QStringLiteral("zqf");
  save_dialog_.filter = QStringLiteral("ZQGrid Files (*.zqf)|*.zqf");
  save_dialog_.overwrite_prompt = true;
}

void TZQSheetDesigner::BindHandlers() {
  using Handler = void (TZQSheetDesigner::*)();
  const std::pair<const char*, Handler> handlers[] = {
      {"AFNew", &TZQSheetDesigner::AFNewExecute},
      {"AFOpen", &TZQSheetDesigner::AFOpenExecute},
      {"AFSave", &TZQSheetDesigner::AFSaveExecute},
      {"AFPrintPreview", &TZQSheetDesigner::AFPrintPreviewExecute},
      {"AFExit", &TZQSheetDesigner::AFExitExecute},
      {"AHAbout", &TZQSheetDesigner::AHAboutExecute},
      {"APClose", &TZQSheetDesigner::APCloseExecute},
      {"APMargins", &TZQSheetDesigner::APMarginsExecute},
      {"APZoom", &TZQSheetDesigner::APZoomExecute},
      {"APNext", &TZQSheetDesigner::APNextExecute},
      {"APPrev", &TZQSheetDesigner::APPrevExecute},
      {"AFRowHeight", &TZQSheetDesigner::AFRowHeightExecute},
      {"AFColWidth", &TZQSheetDesigner::AFColWidthExecute},
      {"AFRowDefHeight", &TZQSheetDesigner::AFRowDefHeightExecute},
      {"AFColDefWidth", &TZQSheetDesigner::AFColDefWidthExecute},
      {"AFRowCount", &TZQSheetDesigner::AFRowCountExecute},
      {"AFColCount", &TZQSheetDesigner::AFColCountExecute},
  };
  for (const auto& [name, handler] : handlers) {
    // The pointer is copied by an init-capture because a structured binding cannot be captured by
    // a lambda before C++20. Action(name) is dereferenced unchecked, so each name must be a row of
    // the action table.
    Action(name)->OnExecute = [this, handler = handler](QObject*) { (this->*handler)(); };
  }
  // The commands that work on the sheet wait for one to be bound.
  for (const char* name :
       {"AFNew", "AFOpen", "AFSave", "AFPrintPreview", "AFRowHeight", "AFColWidth",
        "AFRowDefHeight", "AFColDefWidth", "AFRowCount", "AFColCount"}) {
    TCustomAction* action = Action(name);
    // Re-evaluated on each update, so these commands follow the bound sheet as it is set, cleared
    // or freed.
    action->OnUpdate = [this, action](QObject*) { action->SetEnabled(sheet_ != nullptr); };
  }
  TCustomAction* prev = Action("APPrev");
  // Previous needs a page before the current one. Next needs one after it: with 3 pages on page 2,
  // 2 < 2 fails; with 0 pages, 0 < -1 fails.
  prev->OnUpdate = [this, prev](QObject*) { prev->SetEnabled(preview_->PageNo() > 0); };
  TCustomAction* next = Action("APNext");
  next->OnUpdate = [this, next](QObject*) {
    next->SetEnabled(preview_->PageNo() < preview_->PageCount() - 1);
  };
  // Margins stay disabled: the preview has no margin editing to offer; the
  // update only mirrors its state.
  TCustomAction* margins = Action("APMargins");
  margins->OnUpdate = [this, margins](QObject*) { margins->SetChecked(preview_->EditMargins()); };

  // The line-style actions show their glyph on the drop-down button.
  for (const char* name : {"ZQBorderSingle", "ZQBorderMedium", "ZQBorderDouble"}) {
    auto* action = dynamic_cast<zqactions::TZQCustomAction*>(Action(name));
    if (action == nullptr) continue;
    // A line style picked in the popup puts its glyph on the BFBorderLine drop-down button, for
    // example image 62 for Medium. The button is looked up by name each time and skipped when
    // absent.
    action->OnGridExecute = [this, action](QObject*, zqgridport::ZQActionGrid*, bool&) {
      if (auto* button = findChild<TToolButton*>("BFBorderLine"))
        button->SetImageIndex(action->ImageIndex());
    };
  }

  selection_menu_->OnPopup = [this](QObject*) { SelectionMenuPopup(); };
  connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    uikit::Guarded([&] {
      // The grid is made the popup component before the menu opens, then the click position is
      // mapped to screen coordinates for Popup.
      selection_menu_->SetPopupComponent(grid_);
      const QPoint global = grid_->mapToGlobal(pos);
      selection_menu_->Popup(global.x(), global.y());
    });
  });
  // Selection changes also refresh the font box. The other grid events only rewrite their own
  // status-bar panels, or refit a line.
  grid_->OnSelChanged = [this](QObject*) { UpdateSelProps(); };
  grid_->OnCurChanged = [this](QObject*) { GridCurChanged(); };
  grid_->OnEditModeChanged = [this](QObject*) { GridEditModeChanged(); };
  grid_->OnColDblClick = [this](QObject*, Point coord) { GridColDblClick(coord); };
  grid_->OnRowDblClick = [this](QObject*, Point coord) { GridRowDblClick(coord); };
  // Each page change rewrites panel 0 with the new page number.
  preview_->OnPageChanged = [this](QWidget*) { UpdateStatusBar(); };
}

void TZQSheetDesigner::FormCreate() {
  uikitcmds::TForm::FormCreate();
  // Design mode and the active control are set here, after Build has made the grid.
  setWindowState(windowState() | Qt::WindowMaximized);
  grid_->SetDesignMode(true);
  SetActiveControl(grid_);
  // The popup's delete item shows no key: Del belongs to the Edit menu.
  if (auto* item = findChild<TMenuItem*>("PMEClearCells")) item->SetShortCut(QKeySequence());
}

QObject* TZQSheetDesigner::FindComponent(const QString& name) const {
  // Actions are searched first, so an action hides any child object that has the same name.
  if (TCustomAction* action = Action(name)) return action;
  return findChild<QObject*>(name);
}

TCustomAction* TZQSheetDesigner::Action(const QString& name) const {
  // Returns nullptr before Build has made the list.
  return actions_ != nullptr ? actions_->FindAction(name) : nullptr;
}

bool TZQSheetDesigner::PreviewMode() const {
  // Preview mode means the preview holds a sheet, not that its panel is visible.
  return preview_ != nullptr && preview_->Sheet() != nullptr;
}

// ---- the sheet ----

void TZQSheetDesigner::SetSheet(zqengine::TZQSheet* sheet) {
  // Binding the sheet already bound does nothing, so the free notification is never registered
  // twice.
  if (sheet == sheet_) return;
  if (sheet_ != nullptr) {
    // The preview is cleared only when it shows the outgoing sheet.
    if (preview_->Sheet() == sheet_) preview_->SetSheet(nullptr);
    sheet_->SetMeasuringCanvas(nullptr);
    watcher_->RemoveFreeNotification(sheet_);
  }
  sheet_ = sheet;
  // The grid follows every change, to nullptr as well.
  grid_->SetSheet(sheet);
  if (sheet != nullptr) {
    // The canvas lives in measuring_, which lasts as long as the form; the destructor and every
    // rebinding take it back from the sheet.
    sheet->SetMeasuringCanvas(&measuring_->canvas);
    watcher_->FreeNotification(sheet);
    // Refreshes the font box and the status bar for the new sheet's selection.
    UpdateSelProps();
  }
}

void TZQSheetDesigner::SheetFreed() {
  // The sheet is on its way out: forget it without touching it again.
  sheet_ = nullptr;
  // The preview may have let go already (the sheet tells its users first):
  // the panel says whether the preview is shown.
  if (!preview_panel_->isHidden()) APCloseExecute();
  // The grid lets go last, once the preview is closed.
  grid_->SetSheet(nullptr);
}

// ---- form events ----

bool TZQSheetDesigner::CloseQuery() {
  // Leave the preview first, then the questions of the base.
  if (TCustomAction* close = Action("APClose")) close->Execute();
  // APClose also runs when no preview is shown; it then only re-shows the design panel. A false
  // from ConfirmDiscard keeps the form open.
  if (!ConfirmDiscard()) return false;
  return uikitcmds::TForm::CloseQuery();
}

void TZQSheetDesigner::DoClose(uikitcmds::TCloseAction& action) {
  // The sheet is unbound before the form hides. caHide only hides the form; ShowSheetDesigner's
  // unique_ptr frees it.
  SetSheet(nullptr);
  action = uikitcmds::TCloseAction::caHide;
  uikitcmds::TForm::DoClose(action);
}

bool TZQSheetDesigner::ConfirmDiscard() {
  // Returns true without asking when there is no sheet or it is unmodified.
  if (sheet_ == nullptr || !sheet_->Modified()) return true;
  const int answer = uikitcmds::GetPrompter().MessageBox(
      QStringLiteral("The sheet has been changed. Save the changes?"), Caption(),
      uikitcmds::mbYesNoCancel, uikitcmds::TMsgDlgType::mtConfirmation);
  // No goes on without saving. Yes saves. Any other answer, such as Cancel, stops.
  if (answer == uikitcmds::mrNo) return true;
  if (answer != uikitcmds::mrYes) return false;
  try {
    // A cancelled save dialog gives false, so the close or open stops too. Exceptions from saving
    // are shown here and also stop it.
    return SaveSheet();
  } catch (const std::exception& e) {
    uikitcmds::ShowException(QString::fromUtf8(e.what()));
    return false;
  }
}

// ---- grid events and the status bar ----

void TZQSheetDesigner::UpdateSelProps() {
  if (sheet_ == nullptr) return;
  // The font box is looked up by name on every call; without a box or a selection only the status
  // bar is refreshed.
  auto* box = findChild<jxctrls::TJXFontBox*>("CFFontSelect");
  if (zqengine::TZQProRange* selection = grid_->GridSelection();
      selection != nullptr && box != nullptr)
    box->SetSelFont(zqactions::FontBoxFont(selection->Font()));
  UpdateStatusBar();
}

void TZQSheetDesigner::UpdateStatusBar() {
  // Preview mode is checked first: panel 0 shows a 1-based page, so page 0 of 3 reads "Preview:
  // Page 1 of 3". Panels 1 and 2 are cleared, and panel 3 keeps the edit mode.
  if (preview_->Sheet() != nullptr) {
    status_bar_->SetPanelText(0, QStringLiteral("Preview: Page %1 of %2")
                                     .arg(preview_->PageNo() + 1)
                                     .arg(preview_->PageCount()));
    status_bar_->SetPanelText(1, QString());
    status_bar_->SetPanelText(2, QString());
    return;
  }
  if (sheet_ == nullptr) return;
  Rect rect;
  bool single = true;
  // Only a selection of more than one cell, and not one merged area, fills panel 2. A half-open
  // rectangle with left 1, top 2, right 4, bottom 5 names the cells (1, 2) and (3, 4).
  if (!SelectionRect(*grid_, rect, single) || single || rect.IsEmpty()) {
    status_bar_->SetPanelText(2, QString());
  } else {
    status_bar_->SetPanelText(2, QStringLiteral("[%1:%2]")
                                     .arg(CellNameOf({rect.left, rect.top}))
                                     .arg(CellNameOf({rect.right - 1, rect.bottom - 1})));
  }
  // Panels 0 and 1 are then rewritten from the current cell.
  GridCurChanged();
}

void TZQSheetDesigner::GridCurChanged() {
  if (sheet_ == nullptr) return;
  const Point cur = grid_->CurCell();
  // The sector holding the current cell picks the section, and its cell class is read at the
  // cell's local coordinates. With no class, panel 0 starts with ": ".
  const zqengine::TZQSector kind = sheet_->SectorOf(cur.x, cur.y);
  const zqengine::TZQClass cell_class =
      sheet_->Section(kind).CellClassAt(sheet_->ToLocal(cur.x, cur.y));
  QString path;
  if (zqengine::TZQProRange* selection = grid_->GridSelection();
      selection != nullptr && selection->GetSection() != nullptr)
    path =
        QString::fromStdString(zqengine::NamePath(*selection->GetSection(), selection->GetRect()));
  const QString class_name =
      cell_class != nullptr ? QString::fromLatin1(cell_class->name) : QString();
  status_bar_->SetPanelText(0, class_name + QStringLiteral(": ") + path);
  status_bar_->SetPanelText(1, CellNameOf(cur));
}

void TZQSheetDesigner::GridEditModeChanged() {
  status_bar_->SetPanelText(3, EditModeName(grid_->EditMode()));
}

void TZQSheetDesigner::GridColDblClick(Point coord) {
  // A size of -1 asks the sheet to fit the line to its cells, measured on the designer's canvas.
  // Without a sheet the double click does nothing.
  if (sheet_ != nullptr) sheet_->SetLineSize(coord.x, zqengine::sCols, -1);
}

void TZQSheetDesigner::GridRowDblClick(Point coord) {
  if (sheet_ != nullptr) sheet_->SetLineSize(coord.y, zqengine::sRows, -1);
}

void TZQSheetDesigner::FocusGrid() {
  // While the preview is shown the grid is hidden and keeps no focus.
  if (grid_->isVisible()) grid_->setFocus();
}

void TZQSheetDesigner::SelectionMenuPopup() {
  // Merge and Unmerge are hidden, not just greyed, while they are disabled. This is set again each
  // time the popup opens.
  for (const char* name : {"PMFMerge", "PMFUnmerge"}) {
    // A linked item shows its action's Visible; the popup hides the Qt
    // item itself, for as long as it is open.
    if (auto* item = findChild<TMenuItem*>(name))
      static_cast<QAction*>(item)->setVisible(item->Enabled());
  }
}

// ---- file commands ----

void TZQSheetDesigner::AFNewExecute() {
  if (sheet_ == nullptr) return;
  const int answer = uikitcmds::GetPrompter().MessageBox(
      QStringLiteral("Current sheet data will be lost. Continue?"), QStringLiteral("Blank Sheet"),
      uikitcmds::mbOKCancel, uikitcmds::TMsgDlgType::mtConfirmation);
  // Only OK clears the sheet; Cancel leaves it as it was.
  if (answer == uikitcmds::mrOk) sheet_->Clear();
}

void TZQSheetDesigner::AFOpenExecute() {
  // Unsaved changes are settled before the open dialog appears. Cancelling either one leaves
  // everything as it was.
  if (sheet_ == nullptr || !ConfirmDiscard()) return;
  if (!uikitcmds::GetPrompter().OpenFile(open_dialog_)) return;
  // A file that cannot be read leaves the sheet as it was before: the
  // loader clears the sheet on failure, so keep a copy to put back.
  const bool was_modified = sheet_->Modified();
  zqbase::MemoryStream before;
  // The snapshot is taken with the current flag saved around it, so the Modified state after a
  // failed open is the one from before.
  sheet_->SaveToStream(before);
  sheet_->SetModified(was_modified);
  const QString file = open_dialog_.file_name;
  try {
    sheet_->LoadFromFile(file.toStdString());
  } catch (...) {
    // The snapshot is rewound and loaded back. A failure of that reload is swallowed, so the
    // rethrow passes the original load error to the caller.
    before.SetPosition(0);
    try {
      sheet_->LoadFromStream(before);
    } catch (...) {
    }
    sheet_->SetModified(was_modified);
    throw;
  }
  // The file name is only recorded after a successful load.
  SetFileName(file);
  UpdateSelProps();
}

bool TZQSheetDesigner::SaveSheet() {
  if (sheet_ == nullptr) return false;
  if (!uikitcmds::GetPrompter().SaveFile(save_dialog_)) return false;
  const QString file = save_dialog_.file_name;
  // Modified is cleared only once SaveToFile has returned. An exception leaves the sheet marked
  // modified and the old file name kept.
  sheet_->SaveToFile(file.toStdString());
  sheet_->SetModified(false);
  SetFileName(file);
  return true;
}

void TZQSheetDesigner::SetFileName(const QString& file) {
  // An empty name stays empty. Otherwise it is made absolute against the current folder: "a.zqf"
  // with /work as the current folder becomes "/work/a.zqf".
  const QString absolute = file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
  open_dialog_.file_name = absolute;
  save_dialog_.file_name = absolute;
}

// Save's result only matters to ConfirmDiscard; here it is dropped.
void TZQSheetDesigner::AFSaveExecute() { SaveSheet(); }

// Close runs CloseQuery, with its preview exit and save question, and then DoClose.
void TZQSheetDesigner::AFExitExecute() { Close(); }

void TZQSheetDesigner::AHAboutExecute() {
  uikitcmds::GetPrompter().MessageBox(QString::fromUtf8("关于表单编辑器"),
                                      QString::fromUtf8("关于"), uikitcmds::mbOK,
                                      uikitcmds::TMsgDlgType::mtWarning);
}

// ---- preview ----

void TZQSheetDesigner::AFPrintPreviewExecute() {
  if (sheet_ == nullptr) return;
  // Auto-scale goes on before the sheet is set. The panels swap, and the layout is activated so
  // the preview already has its final size when it fits the page.
  preview_->SetAutoScale(true);
  preview_->SetSheet(sheet_);
  preview_panel_->show();
  design_panel_->hide();
  // The preview fits its page to the size it has: lay out now.
  layout()->activate();
  preview_->setFocus();
  UpdateStatusBar();
}

// The design panel is laid out and focused before the preview drops its sheet. UpdateStatusBar
// then takes its design branch.
void TZQSheetDesigner::APCloseExecute() {
  preview_panel_->hide();
  design_panel_->show();
  layout()->activate();
  grid_->setFocus();
  preview_->SetSheet(nullptr);
  UpdateStatusBar();
}

// The cast holds because preview_ is always created as a DesignerPreview.
void TZQSheetDesigner::APZoomExecute() { static_cast<DesignerPreview*>(preview_)->PerformClick(); }

// The APPrev and APNext updates only enable these when the target page exists.
void TZQSheetDesigner::APPrevExecute() { preview_->SetPageNo(preview_->PageNo() - 1); }

void TZQSheetDesigner::APNextExecute() { preview_->SetPageNo(preview_->PageNo() + 1); }

void TZQSheetDesigner::APMarginsExecute() { preview_->SetEditMargins(!preview_->EditMargins()); }

// ---- the number dialog ----

bool TZQSheetDesigner::EditNumber(const QString& caption, const QString& prompt, int min, int max,
                                  int& value) {
  // The dialog is parented to the form and freed by the unique_ptr when this method returns.
  std::unique_ptr<uikitcmds::TForm> dialog(uikitcmds::TForm::Create<uikitcmds::TForm>(this));
  dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint);
  dialog->SetBorderWidth(6);
  dialog->setFont(font());
  dialog->SetCaption(caption);
  dialog->SetPosition(uikitcmds::TPosition::poOwnerFormCenter);
  auto* layout = new QVBoxLayout(dialog.get());
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The panel goes back to the designer however the dialog ends.
  struct GiveBack {
    TZQSheetDesigner* designer;
    ~GiveBack() {
      designer->number_panel_->hide();
      designer->number_panel_->setParent(designer);
    }
  } give_back{this};
  number_panel_->setParent(dialog.get());
  layout->addWidget(number_panel_);
  number_panel_->show();
  number_label_->setText(prompt);
  number_edit_->SetNumMin(min);
  number_edit_->SetNumMax(max);
  number_edit_->SetAsInteger(value);
  number_ok_->setDefault(true);
  // OK and Cancel end the modal loop with their results; Cancel also answers Escape.
  dialog->BindModalButton(number_ok_, uikitcmds::mrOk);
  dialog->BindModalButton(number_cancel_, uikitcmds::mrCancel);
  dialog->SetCancelButton(number_cancel_);
  dialog->SetActiveControl(number_edit_);

  const int result = dialog->ShowModal();
  // The edit's value is read only on OK; any other result leaves `value` as it was.
  if (result != uikitcmds::mrOk) return false;
  value = number_edit_->AsInteger();
  return true;
}

int TZQSheetDesigner::GetNumber(const QString& caption, const QString& prompt, int min, int max,
                                int value) {
  // EditNumber's result is dropped, because on Cancel `value` is left as passed in.
  EditNumber(caption, prompt, min, max, value);
  return value;
}

// ---- size and count commands ----

bool TZQSheetDesigner::SelectedLines(int axis, int32_t& first, int32_t& end) const {
  Rect rect;
  bool single = true;
  if (!SelectionRect(*grid_, rect, single)) return false;
  // The axis picks the columns or the rows of the half-open selection rectangle. Rows 3 to 5
  // selected give top 3 and bottom 6, so first is 3 and end is 6.
  first = axis == zqengine::sCols ? rect.left : rect.top;
  end = axis == zqengine::sCols ? rect.right : rect.bottom;
  return end > first;
}

void TZQSheetDesigner::LineSizeExecute(int axis) {
  if (sheet_ == nullptr) return;
  int32_t first = 0;
  int32_t end = 0;
  if (!SelectedLines(axis, first, end)) return;
  const auto line_axis = static_cast<zqengine::TZQAxis>(axis);
  // The dialog starts from the first selected line's size.
  int value = sheet_->GetLineSize(first, line_axis);
  const bool cols = axis == zqengine::sCols;
  if (!EditNumber(cols ? QStringLiteral("Column Width") : QStringLiteral("Row Height"),
                  cols ? QStringLiteral("Enter new column width:")
                       : QStringLiteral("Enter new row height:"),
                  0, kMaxLineSizeInput, value))
    return;
  // The update bracket stays balanced when a SetLineSize throws, so the sheet is never left inside
  // an update.
  sheet_->BeginUpdate();
  try {
    for (int32_t line = first; line < end; ++line) sheet_->SetLineSize(line, line_axis, value);
  } catch (...) {
    sheet_->EndUpdate();
    throw;
  }
  sheet_->EndUpdate();
}

void TZQSheetDesigner::AFRowHeightExecute() { LineSizeExecute(zqengine::sRows); }
void TZQSheetDesigner::AFColWidthExecute() { LineSizeExecute(zqengine::sCols); }

void TZQSheetDesigner::AFRowDefHeightExecute() {
  if (sheet_ == nullptr) return;
  int value = sheet_->RowDefHeight();
  if (EditNumber(QStringLiteral("Default Row Height"), QStringLiteral("Enter new row height:"), 0,
                 kMaxLineSizeInput, value))
    sheet_->SetRowDefHeight(value);
}

void TZQSheetDesigner::AFColDefWidthExecute() {
  if (sheet_ == nullptr) return;
  int value = sheet_->ColDefWidth();
  if (EditNumber(QStringLiteral("Default Column Width"), QStringLiteral("Enter new column width:"),
                 0, kMaxLineSizeInput, value))
    sheet_->SetColDefWidth(value);
}

void TZQSheetDesigner::CountExecute(int axis) {
  if (sheet_ == nullptr) return;
  const bool cols = axis == zqengine::sCols;
  const auto line_axis = static_cast<zqengine::TZQAxis>(axis);
  // A negative current row or column means the cursor is in the titles, so the title count is
  // asked instead of the line count.
  const bool titles = (cols ? grid_->Col() : grid_->Row()) < 0;
  const int current = titles ? sheet_->TitleCount(line_axis) : sheet_->Count(line_axis);
  const QString caption =
      cols ? (titles ? QStringLiteral("Title Column Count") : QStringLiteral("Column Count"))
           : (titles ? QStringLiteral("Title Row Count") : QStringLiteral("Row Count"));
  // The limit is raised to the current count when that is larger: a sheet with 2,000,000 rows may
  // keep them.
  const int value = GetNumber(caption,
                              cols ? QStringLiteral("Enter new number of columns:")
                                   : QStringLiteral("Enter new number of rows:"),
                              0, std::max(current, kMaxLineCountInput), current);
  // Assigned also after Cancel (with the value it had).
  if (titles)
    sheet_->SetTitleCount(line_axis, value);
  else
    sheet_->SetCount(line_axis, value);
}

void TZQSheetDesigner::AFRowCountExecute() { CountExecute(zqengine::sRows); }
void TZQSheetDesigner::AFColCountExecute() { CountExecute(zqengine::sCols); }

// ---- running ----

void ShowSheetDesigner(zqengine::TZQSheet* sheet) {
  // The designer is freed when ShowModal returns or throws.
  std::unique_ptr<TZQSheetDesigner> designer(uikitcmds::TForm::Create<TZQSheetDesigner>());
  designer->SetSheet(sheet);
  designer->ShowModal();
}

}  // namespace zqsheetdesigner
