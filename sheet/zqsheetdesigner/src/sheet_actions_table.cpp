// The designer's action list: 83 grid actions and 17 plain actions whose
// handlers are the designer's own methods.
#include <QKeySequence>
#include <QVariant>

#include "zqactions/edit_actions.h"
#include "zqactions/format_actions.h"
#include "zqactions/grid_action.h"
#include "zqactions/print_actions.h"
#include "zqactions/sheet_actions.h"
#include "zqactions/view_actions.h"
#include "zqdesigner_actions/cell_design_actions.h"
#include "zqdesigner_actions/styler_action.h"
#include "zqengine/range.h"
#include "zqsheetdesigner/sheet_commands.h"

namespace zqsheetdesigner {

namespace {

// One factory per class. Its address fills an ActionSpec's `make`, so each table row names the
// concrete class it builds. `owner` is passed to T's constructor; BuildSheetActions passes the
// action list.
template <class T>
uikitcmds::TCustomAction* Make(QObject* owner) {
  return new T(owner);
}

// The print commands serve the print preview too, which hides the grid
// whose pages it shows: there the grid's own window still takes them.
// (Other grid commands keep refusing a hidden grid: their changes could not
// be seen.)
template <class Base>
class PreviewPrinting : public Base {
 public:
  using Base::Base;
  // The base rule is asked first. Only when it refuses is the target checked against the window
  // that holds the current action grid's widget. That match can succeed while the grid itself is
  // hidden behind the preview panel, which keeps Print and Page Setup usable from the preview.
  bool HandlesTarget(QObject* target) override {
    if (Base::HandlesTarget(target)) return true;
    // There may be no current action grid, or it may have no widget. In either case the check
    // falls through to false.
    zqgridport::ZQActionGrid* grid = zqgridport::GetGrid();
    QWidget* grid_widget = grid != nullptr ? grid->GridWidget() : nullptr;
    // isWidgetType is tested before the static_cast, so a QObject that is not a widget is never
    // cast to QWidget.
    return grid_widget != nullptr && target != nullptr && target->isWidgetType() &&
           static_cast<QWidget*>(target) == grid_widget->window();
  }
};

// The dynamic property under which BuildSheetActions stores each row's class name and from which
// ActionClassName reads it. The name can differ from the C++ type built: ZQSheetPrint is made as
// PreviewPrinting<TZQSheetPrint> but reports "TZQSheetPrint", and ZQPasteValues reports
// "TZQEditPaste".
constexpr const char* kClassProperty = "zqActionClass";

}  // namespace

// Shortcut note: the print action carries Ctrl+P, so the key the File menu
// shows beside "打印(&P)..." prints.
const std::vector<ActionSpec>& SheetActionTable() {
  using namespace zqengine;
  using namespace zqgridport;
  using namespace zqactions;
  using namespace zqdesigner_actions;
  // A function-local static, built once on the first call; C++ makes that first initialisation
  // happen only once even across threads. Rows are in ActionSpec field order: name, class name,
  // category, caption, hint, shortcut, image index, enabled, factory. For example, AFOpen has the
  // hint "Open", the shortcut Ctrl+O and image 18 of the tool images. The preview rows give "" as
  // the hint, which is not nullptr, so those actions get an empty hint rather than their caption.
  // ZQPaste, ZQPasteValues and APMargins start disabled.
  static const std::vector<ActionSpec> table = {
      // clang-format off
      {"AFNew", "TAction", "File", "New", nullptr, nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"AFOpen", "TAction", "File", "&Open...", "Open", "Ctrl+O", 18, true, &Make<uikitcmds::TAction>},
      {"AFSave", "TAction", "File", "&Save as...", "Save", "Ctrl+S", 19, true, &Make<uikitcmds::TAction>},
      {"ZQSheetPageSetup", "TZQSheetPageSetup", "File", "Page Setup...", "Page Setup", nullptr, -1, true, &Make<PreviewPrinting<TZQSheetPageSetup>>},
      {"AFPrintPreview", "TAction", "File", "Print Pre&view", "Print Preview", nullptr, 21, true, &Make<uikitcmds::TAction>},
      {"ZQSheetPrint", "TZQSheetPrint", "File", "Print...", "Print", "Ctrl+P", 20, true, &Make<PreviewPrinting<TZQSheetPrint>>},
      {"AFExit", "TAction", "File", "&Close", "Close", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"ZQCut", "TZQEditCut", "Edit", "C&ut", "Cut", "Ctrl+X", 15, true, &Make<TZQEditCut>},
      {"ZQCopy", "TZQEditCopy", "Edit", "&Copy", "Copy", "Ctrl+C", 16, true, &Make<TZQEditCopy>},
      {"ZQPaste", "TZQEditPaste", "Edit", "&Paste", "Paste", "Ctrl+V", 17, false, &Make<TZQEditPaste>},
      {"ZQPasteValues", "TZQEditPaste", "Edit", "Paste &Values", "Paste Values", nullptr, -1, false, &Make<TZQEditPaste>},
      {"ZQDelete", "TZQEditDelete", "Edit", "Delete", "Clear Cells", "Del", 25, true, &Make<TZQEditDelete>},
      {"ZQSelectAll", "TZQEditSelectAll", "Edit", "Select &All", "Select All", "Ctrl+A", -1, true, &Make<TZQEditSelectAll>},
      {"ZQEditHint", "TZQEditHint", "Edit", "Edit Hint", nullptr, nullptr, 70, true, &Make<TZQEditHint>},
      {"ZQClearAll", "TZQClearAll", "Edit", "Clear All", nullptr, nullptr, -1, true, &Make<TZQClearAll>},
      {"ZQClearContents", "TZQClearContents", "Edit", "Clear Contents", nullptr, "Ctrl+Del", -1, true, &Make<TZQClearContents>},
      {"ZQClearFormatting", "TZQClearFormatting", "Edit", "Clear Formats", nullptr, nullptr, -1, true, &Make<TZQClearFormatting>},
      {"ZQClearHints", "TZQClearHints", "Edit", "Clear Hints", nullptr, nullptr, -1, true, &Make<TZQClearHints>},
      {"ZQNormalView", "TZQNormalView", "View", "Normal View", nullptr, nullptr, 65, true, &Make<TZQNormalView>},
      {"ZQPageBreakView", "TZQPageBreakView", "View", "Page Break View", nullptr, nullptr, 66, true, &Make<TZQPageBreakView>},
      {"ZQShowHints", "TZQShowHints", "View", "Show Hints On / Off", nullptr, "Ctrl+H", 67, true, &Make<TZQShowHints>},
      {"ZQOptionGridLines", "TZQOptionGridLines", "View", "Grid Lines On / Off", nullptr, "Ctrl+G", -1, true, &Make<TZQOptionGridLines>},
      {"ZQOptionTitles", "TZQOptionTitles", "View", "Titles On / Off", nullptr, "Ctrl+T", -1, true, &Make<TZQOptionTitles>},
      {"ZQInsertRows", "TZQInsertRows", "Insert", "Insert Rows", nullptr, nullptr, -1, true, &Make<TZQInsertRows>},
      {"ZQInsertColumns", "TZQInsertColumns", "Insert", "Insert Columns", nullptr, nullptr, -1, true, &Make<TZQInsertColumns>},
      {"ZQInsertHint", "TZQInsertHint", "Insert", "Insert Hint", nullptr, nullptr, 72, true, &Make<TZQInsertHint>},
      {"ZQFormatCells", "TZQFormatCells", "Format", "Format Cells...", "Format Cells", nullptr, 37, true, &Make<TZQFormatCells>},
      {"ZQAutofitRows", "TZQAutofitRows", "Format", "Autofit Rows", nullptr, nullptr, -1, true, &Make<TZQAutofitRows>},
      {"ZQAutofitColumns", "TZQAutofitColumns", "Format", "Autofit Columns", nullptr, nullptr, -1, true, &Make<TZQAutofitColumns>},
      {"AHAbout", "TAction", "Help", "About...", "About", nullptr, 42, true, &Make<uikitcmds::TAction>},
      {"APClose", "TAction", "Preview", "&Close", "", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"APMargins", "TAction", "Preview", "&Margins", "", nullptr, -1, false, &Make<uikitcmds::TAction>},
      {"APZoom", "TAction", "Preview", "&Zoom", "", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"APNext", "TAction", "Preview", "&Next", "", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"APPrev", "TAction", "Preview", "&Previous", "", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"ZQOptionPermEdit", "TZQOptionPermEdit", "View", "Permanent Edit On / Off", nullptr, "Ctrl+E", -1, true, &Make<TZQOptionPermEdit>},
      {"ZQOptionSizing", "TZQOptionSizing", "View", "Sizing On / Off", nullptr, nullptr, -1, true, &Make<TZQOptionSizing>},
      {"ZQDesignMode", "TZQDesignMode", "View", "Design Mode On / Off", nullptr, "Ctrl+Alt+D", 64, true, &Make<TZQDesignMode>},
      {"ZQBorderClear", "TZQBorderClear", "Borders", "Clear Border", nullptr, nullptr, 47, true, &Make<TZQBorderClear>},
      {"ZQBorderAll", "TZQBorderAll", "Borders", "All Borders", nullptr, nullptr, 46, true, &Make<TZQBorderAll>},
      {"ZQBorderOutline", "TZQBorderOutline", "Borders", "Outline Borders", "Apply Outline Borders", nullptr, 48, true, &Make<TZQBorderOutline>},
      {"ZQBorderInside", "TZQBorderInside", "Borders", "Inside Borders", "Apply Inside Borders", nullptr, 49, true, &Make<TZQBorderInside>},
      {"ZQBorderLeft", "TZQBorderLeft", "Borders", "Left Border", nullptr, nullptr, 50, true, &Make<TZQBorderLeft>},
      {"ZQBorderRight", "TZQBorderRight", "Borders", "Right Border", nullptr, nullptr, 51, true, &Make<TZQBorderRight>},
      {"ZQBorderTop", "TZQBorderTop", "Borders", "Top Border", nullptr, nullptr, 52, true, &Make<TZQBorderTop>},
      {"ZQBorderBottom", "TZQBorderBottom", "Borders", "Bottom Border", nullptr, nullptr, 53, true, &Make<TZQBorderBottom>},
      {"ZQBorderInsideVert", "TZQBorderInsideVert", "Borders", "Inside Vertical Border", nullptr, nullptr, 54, true, &Make<TZQBorderInsideVert>},
      {"ZQBorderInsideHorz", "TZQBorderInsideHorz", "Borders", "Inside Horizontal Border", nullptr, nullptr, 55, true, &Make<TZQBorderInsideHorz>},
      {"ZQBorderDiagUp", "TZQBorderDiagUp", "Borders", "Diagonal Up Border", nullptr, nullptr, 56, true, &Make<TZQBorderDiagUp>},
      {"ZQBorderDiagDown", "TZQBorderDiagDown", "Borders", "Diagonal Down Border", nullptr, nullptr, 57, true, &Make<TZQBorderDiagDown>},
      {"ZQFontBold", "TZQFontBold", "Font", "Bold", nullptr, nullptr, 0, true, &Make<TZQFontBold>},
      {"ZQFontItalic", "TZQFontItalic", "Font", "Italic", nullptr, nullptr, 1, true, &Make<TZQFontItalic>},
      {"ZQFontStrikeOut", "TZQFontStrikeOut", "Font", "Strikethrough", nullptr, nullptr, 3, true, &Make<TZQFontStrikeOut>},
      {"ZQFontUnderline", "TZQFontUnderline", "Font", "Underline", nullptr, nullptr, 2, true, &Make<TZQFontUnderline>},
      {"ZQAlignLeft", "TZQAlignLeft", "Alignment", "Align Left", nullptr, nullptr, 4, true, &Make<TZQAlignLeft>},
      {"ZQAlignCenter", "TZQAlignCenter", "Alignment", "Center", nullptr, nullptr, 6, true, &Make<TZQAlignCenter>},
      {"ZQAlignRight", "TZQAlignRight", "Alignment", "Align Right", nullptr, nullptr, 5, true, &Make<TZQAlignRight>},
      {"ZQAlignTop", "TZQAlignTop", "Alignment", "Align Top", nullptr, nullptr, 7, true, &Make<TZQAlignTop>},
      {"ZQAlignVCenter", "TZQAlignVCenter", "Alignment", "Center Vertically", nullptr, nullptr, 9, true, &Make<TZQAlignVCenter>},
      {"ZQAlignBottom", "TZQAlignBottom", "Alignment", "Align Bottom", nullptr, nullptr, 8, true, &Make<TZQAlignBottom>},
      {"ZQStyleHidden", "TZQStyleHidden", "Styles", "Hidden", nullptr, nullptr, 23, true, &Make<TZQStyleHidden>},
      {"ZQStyleProtect", "TZQStyleProtect", "Styles", "Protected", nullptr, nullptr, 24, true, &Make<TZQStyleProtect>},
      {"ZQMergeAcross", "TZQMergeAcross", "Merge", "Merge Across", nullptr, nullptr, 58, true, &Make<TZQMergeAcross>},
      {"ZQMergeCells", "TZQMergeCells", "Merge", "Merge Cells", nullptr, nullptr, 59, true, &Make<TZQMergeCells>},
      {"ZQUnmergeCells", "TZQUnmergeCells", "Merge", "Unmerge Cells", nullptr, nullptr, 60, true, &Make<TZQUnmergeCells>},
      {"ZQBorderSingle", "TZQBorderSingle", "Borders", "Single", "Single Border", nullptr, 63, true, &Make<TZQBorderSingle>},
      {"ZQBorderMedium", "TZQBorderMedium", "Borders", "Medium", "Medium Border", nullptr, 62, true, &Make<TZQBorderMedium>},
      {"ZQBorderDouble", "TZQBorderDouble", "Borders", "Double", "Double Border", nullptr, 61, true, &Make<TZQBorderDouble>},
      {"ValidGridAction", "TZQAction", "ZQGrid", "", "", nullptr, 63, true, &Make<TZQAction>},
      {"ZQDirAuto", "TZQDirAuto", "Dir", "Auto Enter Direction", nullptr, nullptr, -1, true, &Make<TZQDirAuto>},
      {"ZQDirDown", "TZQDirDown", "Dir", "Down Enter Direction", nullptr, nullptr, 41, true, &Make<TZQDirDown>},
      {"ZQDirLeft", "TZQDirLeft", "Dir", "Left Enter Direction", nullptr, nullptr, 38, true, &Make<TZQDirLeft>},
      {"ZQDirRight", "TZQDirRight", "Dir", "Right Enter Direction", nullptr, nullptr, 39, true, &Make<TZQDirRight>},
      {"ZQDirUp", "TZQDirUp", "Dir", "Up Enter Direction", nullptr, nullptr, 40, true, &Make<TZQDirUp>},
      {"ZQDeleteRows", "TZQDeleteRows", "Edit", "Delete Rows", nullptr, nullptr, -1, true, &Make<TZQDeleteRows>},
      {"ZQDeleteColumns", "TZQDeleteColumns", "Edit", "Delete Columns", nullptr, nullptr, -1, true, &Make<TZQDeleteColumns>},
      {"ZQInsertFormula", "TZQInsertFormula", "Insert", "Insert Formula", nullptr, nullptr, 76, true, &Make<TZQInsertFormula>},
      {"ZQInsertHyperlink", "TZQInsertHyperlink", "Insert", "Insert Hyperlink...", "Insert Hyperlink", nullptr, 77, true, &Make<TZQInsertHyperlink>},
      {"ZQInsertPicture", "TZQInsertPicture", "Insert", "Insert Picture...", "Insert Picture", nullptr, 78, true, &Make<TZQInsertPicture>},
      {"ZQSheetCalculate", "TZQSheetCalculate", "View", "Calculate Now", nullptr, "F5", 81, true, &Make<TZQSheetCalculate>},
      {"ZQSheetBackground", "TZQSheetBackground", "Format", "Background...", "Background", nullptr, -1, true, &Make<TZQSheetBackground>},
      {"ZQHideColumns", "TZQHideColumns", "Format", "Hide Columns", nullptr, nullptr, -1, true, &Make<TZQHideColumns>},
      {"ZQHideRows", "TZQHideRows", "Format", "Hide Rows", nullptr, nullptr, -1, true, &Make<TZQHideRows>},
      {"ZQShowColumns", "TZQShowColumns", "Format", "Unhide Columns", nullptr, nullptr, -1, true, &Make<TZQShowColumns>},
      {"ZQShowRows", "TZQShowRows", "Format", "Unhide Rows", nullptr, nullptr, -1, true, &Make<TZQShowRows>},
      {"ZQSheetStyler", "TZQSheetStyler", "Format", "Styler", nullptr, nullptr, 22, true, &Make<zqdesigner_actions::TZQSheetStyler>},
      {"ZQSheetBaseStyle", "TZQSheetBaseStyle", "Format", "Base Style", nullptr, nullptr, 82, true, &Make<TZQSheetBaseStyle>},
      {"ZQSheetTitleStyle", "TZQSheetTitleStyle", "Format", "Title Style", "Base Title Style", nullptr, 83, true, &Make<TZQSheetTitleStyle>},
      {"ZQSheetClientStyle", "TZQSheetClientStyle", "Format", "Client Style", nullptr, nullptr, 84, true, &Make<TZQSheetClientStyle>},
      {"AFRowHeight", "TAction", "Format", "&Height...", "Row Height", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"AFColWidth", "TAction", "Format", "&Width...", "Column Width", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"AFRowDefHeight", "TAction", "Format", "&Default Height...", "Default Row Height", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"AFColDefWidth", "TAction", "Format", "&Default Width...", "Default Column Width", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"AFRowCount", "TAction", "Format", "&Row Count...", "Sheet Row Count", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"AFColCount", "TAction", "Format", "&Column Count...", "Sheet Column Count", nullptr, -1, true, &Make<uikitcmds::TAction>},
      {"ZQBorderColor", "TZQBorderColor", "Borders", "Border Color", nullptr, nullptr, 29, true, &Make<TZQBorderColor>},
      {"ZQFillColor", "TZQFillColor", "Font", "Fill Color", nullptr, nullptr, 13, true, &Make<TZQFillColor>},
      {"ZQFontColor", "TZQFontColor", "Font", "Font Color", nullptr, nullptr, 14, true, &Make<TZQFontColor>},
      {"ZQFontFace", "TZQFontFace", "Font", "Arial", "Font", nullptr, -1, true, &Make<TZQFontFace>},
      {"ZQZoom", "TZQZoomAction", "View", "100%", "Scale", nullptr, -1, true, &Make<TZQZoomAction>},
      // clang-format on
  };
  // A reference to the static table, valid for the rest of the program. Callers iterate it in
  // order; BuildSheetActions relies on that order for the order in which the actions join the
  // list.
  return table;
}

// Makes one action per table row, in table order. Names, class names and categories are taken as
// Latin-1; captions and hints as UTF-8, so non-ASCII captions keep their characters. A nullptr
// hint falls back to the caption: ZQEditHint gets the hint "Edit Hint".
void BuildSheetActions(uikitcmds::TActionList& list) {
  for (const ActionSpec& spec : SheetActionTable()) {
    // The list is the owner handed to the factory. SetActionList, at the end of this loop body, is
    // what puts the action where FindAction looks it up by name.
    uikitcmds::TCustomAction* action = spec.make(&list);
    action->SetName(QString::fromLatin1(spec.name));
    action->setProperty(kClassProperty, QString::fromLatin1(spec.class_name));
    action->SetCategory(QString::fromLatin1(spec.category));
    action->SetCaption(QString::fromUtf8(spec.caption));
    action->SetHint(QString::fromUtf8(spec.hint != nullptr ? spec.hint : spec.caption));
    // The shortcut is read as PortableText, so a table string such as "Ctrl+O" or "Del" is parsed
    // the same way whatever the user's locale. A nullptr shortcut leaves the action without one.
    if (spec.shortcut != nullptr)
      action->SetShortCut(
          QKeySequence::fromString(QString::fromLatin1(spec.shortcut), QKeySequence::PortableText));
    // An index of -1 is passed through unchanged and means no image in the list's image set.
    action->SetImageIndex(spec.image);
    action->SetEnabled(spec.enabled);
    // The steps after the loop look actions up by name, so they can only run once every row has
    // joined the list. dynamic_cast yields nullptr when the name is absent or the action has
    // another type; the step is then skipped.
    action->SetActionList(&list);
  }
  // Paste Values takes the cells' values and leaves their formatting.
  if (auto* values = dynamic_cast<zqactions::TZQEditPaste*>(list.FindAction("ZQPasteValues")))
    values->SetIgnore(zqengine::PasteBit(zqengine::piFormatting));
  // With AutoHeight on, picking a face also refits the line heights to the new font. The measuring
  // surface in the designer explains what that fit is measured on.
  if (auto* face = dynamic_cast<zqactions::TZQFontFace*>(list.FindAction("ZQFontFace")))
    face->SetAutoHeight(true);
}

// A nullptr action, or an object that never got the property, gives an empty QString: an invalid
// QVariant converts to an empty string.
QString ActionClassName(const QObject* action) {
  return action != nullptr ? action->property(kClassProperty).toString() : QString();
}

}  // namespace zqsheetdesigner
