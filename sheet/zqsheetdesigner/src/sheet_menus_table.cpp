// The designer's menus and bars. Items store their Chinese captions and
// hints, which win over the English ones of the actions they run.
#include "zqsheetdesigner/sheet_commands.h"

namespace zqsheetdesigner {

namespace {
// Caption that turns a row into a separator line. Every separator row in these menu tables pairs
// it with a null action, no shortcut and no hint.
constexpr const char* kSep = "-";
}  // namespace

// The two print items of the File menu run the sheet's page-setup and print
// actions, so the Ctrl+P they show prints.
const std::vector<MenuSpec>& MainMenuTable() {
  // The table is built on the first call and kept until exit, since C++ initializes a
  // function-local static only once, even when first calls run at the same time. The returned
  // reference therefore stays valid. Rows form one flat, ordered list. The first field is the
  // depth: 0 for a top-level menu, 1 for its items and 2 for a submenu's items. Each row belongs
  // to the nearest shallower row above it, so moving a row can move it into another menu. Headings
  // such as File1, Clear1 and EditEnterDir carry a null action.
  static const std::vector<MenuSpec> table = {
      {0, "File1", "文件(&F)", nullptr, nullptr, -1, nullptr, false, 0},
      {1, "New1", "新建", "AFNew", nullptr, -1, nullptr, false, 0},
      {1, "FileOpen", "打开(&O)...", "AFOpen", nullptr, -1, nullptr, false, 0},
      {1, "FileSave", "另存(&S)...", "AFSave", nullptr, -1, nullptr, false, 0},
      {1, "N1", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "FilePageSetup", "页面设置(&U)...", "ZQSheetPageSetup", nullptr, -1, "Page Setup", false,
       0},
      {1, "PrintPreview1", "打印预览(&V)", "AFPrintPreview", nullptr, -1, nullptr, false, 0},
      {1, "FilePrint", "打印(&P)...", "ZQSheetPrint", "Ctrl+P", 20, "Print", false, 0},
      {1, "N2", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "FileClose", "关闭(&C)", "AFExit", nullptr, -1, nullptr, false, 0},
      {0, "Edit1", "编辑(&E)", nullptr, nullptr, -1, nullptr, false, 0},
      {1, "EditCut", "剪切(&U)", "ZQCut", nullptr, -1, nullptr, false, 0},
      {1, "EditCopy", "复制(&C)", "ZQCopy", nullptr, -1, nullptr, false, 0},
      {1, "EditPaste", "粘贴(&P)", "ZQPaste", nullptr, -1, nullptr, false, 0},
      {1, "EditPasteValues", "粘贴值(&V)", "ZQPasteValues", nullptr, -1, nullptr, false, 0},
      {1, "Delete1", "删除(&T)", "ZQDelete", nullptr, -1, nullptr, false, 0},
      {1, "EditSelectAll", "全选(&A)", "ZQSelectAll", nullptr, -1, nullptr, false, 0},
      {1, "N18", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "EditHint", "批注(&W)", "ZQEditHint", nullptr, -1, nullptr, false, 0},
      {1, "N4", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "Clear1", "清除(&X)", nullptr, nullptr, -1, nullptr, false, 0},
      {2, "EditClearAll", "所有(&W)", "ZQClearAll", nullptr, -1, nullptr, false, 0},
      {2, "EditClearBorders", "格式(&X)", "ZQClearFormatting", nullptr, -1, nullptr, false, 0},
      {2, "EditClearCells", "目录(&Y)", "ZQClearContents", "Del", -1, nullptr, false, 0},
      {2, "EditClearHints", "批注(&Z)", "ZQClearHints", nullptr, -1, nullptr, false, 0},
      {1, "EditDeleteRows", "删除行", "ZQDeleteRows", nullptr, -1, nullptr, false, 0},
      {1, "EditDeleteCols", "删除列", "ZQDeleteColumns", nullptr, -1, nullptr, false, 0},
      {1, "N9", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "EditEnterDir", "进入方向(&E)", nullptr, nullptr, -1, nullptr, false, 0},
      {2, "EditEnterDirRight", "右", "ZQDirRight", nullptr, -1, nullptr, true, 0},
      {2, "EditEnterDirDown", "下", "ZQDirDown", nullptr, -1, nullptr, true, 0},
      {2, "EditEnterDirLeft", "左", "ZQDirLeft", nullptr, -1, nullptr, true, 0},
      {2, "EditEnterDirUp", "上", "ZQDirUp", nullptr, -1, nullptr, true, 0},
      {2, "EditEnterDirAuto", "自动", "ZQDirAuto", nullptr, -1, nullptr, true, 0},
      {0, "View1", "视图(&V)", nullptr, nullptr, -1, nullptr, false, 0},
      {1, "ViewNormal", "标准视图", "ZQNormalView", nullptr, -1, nullptr, true, 1},
      {1, "ViewLayout", "分页视图", "ZQPageBreakView", nullptr, -1, nullptr, true, 1},
      {1, "N7", kSep, nullptr, nullptr, -1, nullptr, false, 1},
      {1, "Recalculate1", "计算单元格", "ZQSheetCalculate", nullptr, -1, nullptr, false, 1},
      {1, "N21", kSep, nullptr, nullptr, -1, nullptr, false, 1},
      {1, "ViewHints", "显示批注", "ZQShowHints", nullptr, -1, nullptr, false, 1},
      {1, "ViewGridLines", "网格线", "ZQOptionGridLines", nullptr, -1, nullptr, false, 1},
      {1, "ViewTitles", "标题", "ZQOptionTitles", nullptr, -1, nullptr, false, 1},
      {1, "PermanentEditOnOff1", "总是编辑", "ZQOptionPermEdit", nullptr, -1, nullptr, false, 1},
      {1, "SizingOnOff1", "Sizing", "ZQOptionSizing", nullptr, -1, nullptr, false, 1},
      {1, "N15", kSep, nullptr, nullptr, -1, nullptr, false, 1},
      {1, "ViewDesign", "设计模式", "ZQDesignMode", nullptr, -1, nullptr, false, 1},
      {0, "Insert3", "插入(&I)", nullptr, nullptr, -1, nullptr, false, 0},
      {1, "InsertRows", "行", "ZQInsertRows", nullptr, -1, nullptr, false, 0},
      {1, "InsertColumns", "列", "ZQInsertColumns", nullptr, -1, nullptr, false, 0},
      {1, "N16", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "InsertHint", "批注", "ZQInsertHint", nullptr, -1, nullptr, false, 0},
      {1, "N8", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "InsertImage", "图片...", "ZQInsertPicture", nullptr, -1, nullptr, false, 0},
      {1, "InsertHyperlink", "超链接...", "ZQInsertHyperlink", nullptr, -1, nullptr, false, 0},
      {1, "InsertFormula1", "公式", "ZQInsertFormula", nullptr, -1, nullptr, false, 0},
      {0, "Insert1", "格式(&F)", nullptr, nullptr, -1, nullptr, false, 0},
      {1, "FormatCells", "单元格格式...", "ZQFormatCells", nullptr, -1, nullptr, false, 0},
      {1, "Remove1", "行(&R)", nullptr, nullptr, -1, nullptr, false, 0},
      {2, "RowHeight", "高度(&H)..", "AFRowHeight", nullptr, -1, nullptr, false, 0},
      {2, "RowAutofit", "自动适合", "ZQAutofitRows", nullptr, -1, nullptr, false, 0},
      {2, "RowHide", "隐藏", "ZQHideRows", nullptr, -1, nullptr, false, 0},
      {2, "RowShow", "显示", "ZQShowRows", nullptr, -1, nullptr, false, 0},
      {2, "N19", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {2, "RowDefHeight", "默认高度(&D)...", "AFRowDefHeight", nullptr, -1, nullptr, false, 0},
      {1, "Insert2", "列(&C)", nullptr, nullptr, -1, nullptr, false, 0},
      {2, "ColWidth", "宽(&W)...", "AFColWidth", nullptr, -1, nullptr, false, 0},
      {2, "ColAutofit", "自动适合", "ZQAutofitColumns", nullptr, -1, nullptr, false, 0},
      {2, "ColHide", "隐藏", "ZQHideColumns", nullptr, -1, nullptr, false, 0},
      {2, "ColShow", "显示", "ZQShowColumns", nullptr, -1, nullptr, false, 0},
      {2, "N20", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {2, "ColDefWidth", "默认宽度(&D)...", "AFColDefWidth", nullptr, -1, nullptr, false, 0},
      {1, "Sheet2", "表单(&H)", nullptr, nullptr, -1, nullptr, false, 0},
      {2, "SheetRowCount", nullptr, "AFRowCount", nullptr, -1, nullptr, false, 0},
      {2, "SheetColCount", nullptr, "AFColCount", nullptr, -1, nullptr, false, 0},
      {2, "N17", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {2, "SheetBackground", nullptr, "ZQSheetBackground", nullptr, -1, nullptr, false, 0},
      {1, "N6", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "FormatTitleStyle", "标题头风格...", "ZQSheetTitleStyle", nullptr, -1, nullptr, false, 0},
      {1, "FormatClientStyle", "编辑区风格...", "ZQSheetClientStyle", nullptr, -1, nullptr, false,
       0},
      {1, "N11", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {1, "FormatStyles", "样式...", "ZQSheetStyler", nullptr, -1, nullptr, false, 0},
      {0, "N12", "&?", nullptr, nullptr, -1, nullptr, false, 0},
      {1, "About1", "关于...", "AHAbout", nullptr, -1, nullptr, false, 0},
  };
  // Row names do not follow captions. Insert1 heads the Format menu (格式), Remove1 heads its Row
  // submenu (行) and Insert2 heads its Column submenu (列). N12, with caption "&?", heads the menu
  // holding About. SheetRowCount, SheetColCount and SheetBackground have null captions, so under
  // the header's rule they show their actions' own captions. Only FilePrint and EditClearCells
  // name a shortcut, and only FilePageSetup and FilePrint carry an English hint.
  return table;
}

// Pop-up menu for the cell selection with no submenus, so every row has depth 0. Its items reuse
// action names found in the main menu or the formatting bar, so each command is one action reached
// from several places.
const std::vector<MenuSpec>& SelectionMenuTable() {
  // The same once-only static as the main menu. Being const, the vector is never changed after it
  // is built.
  static const std::vector<MenuSpec> table = {
      {0, "PMECut", "剪切(&U)", "ZQCut", nullptr, -1, nullptr, false, 0},
      {0, "PMECopy", "复制(&C)", "ZQCopy", nullptr, -1, nullptr, false, 0},
      {0, "PMEPaste", "粘贴(&P)", "ZQPaste", nullptr, -1, nullptr, false, 0},
      {0, "PMEClearCells", "删除", "ZQDelete", nullptr, -1, nullptr, false, 0},
      {0, "N14", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {0, "PMFMerge", "合并单元格", "ZQMergeCells", nullptr, -1, nullptr, false, 0},
      {0, "PMFUnmerge", "拆分单元格", "ZQUnmergeCells", nullptr, -1, nullptr, false, 0},
      {0, "N10", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {0, "PMEHint", "编辑批注", "ZQEditHint", nullptr, -1, nullptr, false, 0},
      {0, "N13", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {0, "PMFormat", "单元格格式...", "ZQFormatCells", nullptr, -1, nullptr, false, 0},
      {0, "N5", kSep, nullptr, nullptr, -1, nullptr, false, 0},
      {0, "PMIPicture", "插入图片...", "ZQInsertPicture", nullptr, -1, nullptr, false, 0},
      {0, "MPIHyperlink", "插入超链接...", "ZQInsertHyperlink", nullptr, -1, nullptr, false, 0},
      {0, "InsertFormula2", "插入公式", "ZQInsertFormula", nullptr, -1, nullptr, false, 0},
  };
  // The separators N14, N10, N13 and N5 all share one caption, so their names are what tell them
  // apart. These names are distinct from every separator name in the main menu.
  return table;
}

// Line-style choices at a single depth. Thick1, captioned 粗线 (thick line), runs ZQBorderDouble, as
// the action name stands.
const std::vector<MenuSpec>& PopupLinesTable() {
  static const std::vector<MenuSpec> table = {
      {0, "Thin1", "细线", "ZQBorderSingle", nullptr, -1, nullptr, false, 0},
      {0, "Medium1", "中等线", "ZQBorderMedium", nullptr, -1, nullptr, false, 0},
      {0, "Thick1", "粗线", "ZQBorderDouble", nullptr, -1, nullptr, false, 0},
  };
  // Each row here has a null shortcut and a null hint, like most main-menu rows.
  return table;
}

namespace {
using K = BarItemKind;
}  // namespace

// Each bar row holds a kind, a name, a caption, an action, two flags and a trailing number. The
// kind is one of Button, Separator, ZoomBox, CheckButton, ColorButton or DropDown in this bar. The
// trailing number is nonzero only on the zoom box row (61).
const std::vector<BarSpec>& StandardBarTable() {
  // ToolButton1 is a separator despite its name. BFStyles has a null caption, and BFBorderLine,
  // the only drop-down, runs ValidGridAction rather than a border action. The second flag is true
  // for the four outline buttons and the side and diagonal check buttons. It is false for
  // ToolButton14 and ToolButton15, the inside vertical and horizontal line buttons.
  static const std::vector<BarSpec> table = {
      {K::Button, "BFOpen", "打开", "AFOpen", false, false, 0},
      {K::Button, "BFSave", "保存", "AFSave", false, false, 0},
      {K::Separator, "S1", nullptr, nullptr, false, false, 0},
      {K::Button, "BFPrint", "打印", "ZQSheetPrint", false, false, 0},
      {K::Button, "BFPrintPreview", "打印预览", "AFPrintPreview", false, false, 0},
      {K::Separator, "S2", nullptr, nullptr, false, false, 0},
      {K::Button, "BECut", "剪切", "ZQCut", false, false, 0},
      {K::Button, "BECopy", "复制", "ZQCopy", false, false, 0},
      {K::Button, "BEPaste", "粘贴", "ZQPaste", false, false, 0},
      {K::Separator, "S3", nullptr, nullptr, false, false, 0},
      {K::Button, "BFBaseStyle", "基本风格", "ZQSheetBaseStyle", false, false, 0},
      {K::Button, "BFStyles", nullptr, "ZQSheetStyler", false, false, 0},
      {K::Separator, "S4", nullptr, nullptr, false, false, 0},
      {K::ZoomBox, "CVZoom", "显示比例", "ZQZoom", false, false, 61},
      {K::Separator, "ToolButton1", nullptr, nullptr, false, false, 0},
      {K::Button, "BFBorderClear", "无框线", "ZQBorderClear", false, true, 0},
      {K::Button, "BFBorderAll", "所有框线", "ZQBorderAll", false, true, 0},
      {K::Button, "BFBorderOutline", "外侧框线", "ZQBorderOutline", false, true, 0},
      {K::Button, "BFBorderInside", "内侧框线", "ZQBorderInside", false, true, 0},
      {K::Separator, "S5", nullptr, nullptr, false, false, 0},
      {K::CheckButton, "BFBorderLeft", "左框线", "ZQBorderLeft", false, true, 0},
      {K::CheckButton, "BFBorderRight", "右框线", "ZQBorderRight", false, true, 0},
      {K::CheckButton, "BFBorderTop", "上框线", "ZQBorderTop", false, true, 0},
      {K::CheckButton, "BFBorderBottom", "下框线", "ZQBorderBottom", false, true, 0},
      {K::CheckButton, "ToolButton14", "内部竖框线", "ZQBorderInsideVert", false, false, 0},
      {K::CheckButton, "ToolButton15", "内部横框线", "ZQBorderInsideHorz", false, false, 0},
      {K::Separator, "S6", nullptr, nullptr, false, false, 0},
      {K::CheckButton, "BFBorderDiagUp", "斜上框线", "ZQBorderDiagUp", false, true, 0},
      {K::CheckButton, "BFBorderDiagDown", "斜下框线", "ZQBorderDiagDown", false, true, 0},
      {K::Separator, "S13", nullptr, nullptr, false, false, 0},
      {K::ColorButton, "BFBorderColor", "边框颜色", "ZQBorderColor", false, false, 0},
      {K::DropDown, "BFBorderLine", nullptr, "ValidGridAction", false, false, 0},
  };
  // BFPrint uses ZQSheetPrint, the same action as the File menu's print item and the preview bar.
  // All three therefore print through one action.
  return table;
}

// The formatting bar. Both the font box and the size box run ZQFontFace. Their trailing numbers,
// 127 and 50, are the only nonzero ones in this table.
const std::vector<BarSpec>& FormattingBarTable() {
  // The first flag is true only for the six alignment check buttons. The second is true only for
  // the three horizontal ones, so the vertical alignment rows differ from them in that column
  // alone.
  static const std::vector<BarSpec> table = {
      {K::FontBox, "CFFontSelect", "字体", "ZQFontFace", false, false, 127},
      {K::FontSizeBox, "CFFontSize", "字号", "ZQFontFace", false, false, 50},
      {K::Separator, "S7", nullptr, nullptr, false, false, 0},
      {K::CheckButton, "BFBold", "加粗", "ZQFontBold", false, false, 0},
      {K::CheckButton, "BFItalic", "倾斜", "ZQFontItalic", false, false, 0},
      {K::CheckButton, "BFUnderline", "下划线", "ZQFontUnderline", false, false, 0},
      {K::CheckButton, "BFStrikeOut", "删除线", "ZQFontStrikeOut", false, false, 0},
      {K::Separator, "S8", nullptr, nullptr, false, false, 0},
      {K::CheckButton, "BFAlignLeft", "左对齐", "ZQAlignLeft", true, true, 0},
      {K::CheckButton, "BFAlignCenter", "横向居中", "ZQAlignCenter", true, true, 0},
      {K::CheckButton, "BFAlignRight", "右对齐", "ZQAlignRight", true, true, 0},
      {K::Separator, "S9", nullptr, nullptr, false, false, 0},
      {K::CheckButton, "BFVertTop", "上对齐", "ZQAlignTop", true, false, 0},
      {K::CheckButton, "BFVertCenter", "中部居中", "ZQAlignVCenter", true, false, 0},
      {K::CheckButton, "BFVertBottom", "底端对齐", "ZQAlignBottom", true, false, 0},
      {K::Separator, "S10", nullptr, nullptr, false, false, 0},
      {K::Button, "BFMerge", "合并单元格", "ZQMergeCells", false, false, 0},
      {K::Button, "BFMergeAcross", "横向合并单元格", "ZQMergeAcross", false, false, 0},
      {K::Button, "BFUnmerge", "拆分单元格", "ZQUnmergeCells", false, false, 0},
      {K::Separator, "S11", nullptr, nullptr, false, false, 0},
      {K::ColorButton, "BFFontColor", "字体颜色", "ZQFontColor", false, false, 0},
      {K::ColorButton, "BFFillColor", "背景颜色", "ZQFillColor", false, false, 0},
      {K::Separator, "S14", nullptr, nullptr, false, false, 0},
      {K::CheckButton, "BFProtect", "保护单元格", "ZQStyleProtect", false, false, 0},
      {K::CheckButton, "BFHidden", "隐藏单元格", "ZQStyleHidden", false, false, 0},
  };
  // BFMerge and BFUnmerge run the same actions as the selection menu's merge items. BFMergeAcross
  // runs ZQMergeAcross, which no menu table uses.
  return table;
}

// Every row in this bar is a plain button with both flags false and a trailing 0.
const std::vector<BarSpec>& PreviewBarTable() {
  // Print and setup reuse ZQSheetPrint and ZQSheetPageSetup, the actions behind the File menu's
  // print items. The other five buttons run AP-prefixed actions that appear in no other table.
  static const std::vector<BarSpec> table = {
      {K::Button, "BPNext", "下一页", "APNext", false, false, 0},
      {K::Button, "BPPrev", "上一页", "APPrev", false, false, 0},
      {K::Button, "BPZoom", "缩放(&Z)", "APZoom", false, false, 0},
      {K::Button, "BPPrint", "打印(&P)", "ZQSheetPrint", false, false, 0},
      {K::Button, "BPPageSetup", "设置(&S)", "ZQSheetPageSetup", false, false, 0},
      {K::Button, "BPMargins", "页边距", "APMargins", false, false, 0},
      {K::Button, "BPClose", "关闭(&C)", "APClose", false, false, 0},
  };
  // The reference stays valid for the whole run, like those of the other tables.
  return table;
}

}  // namespace zqsheetdesigner
