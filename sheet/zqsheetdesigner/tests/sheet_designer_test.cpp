// The sheet designer: its command surfaces, the action list, shortcuts,
// switching between design and preview mode, the status bar, the number
// dialog and the file commands with their questions.
#include "zqsheetdesigner/sheet_designer.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "jxctrls/edits.h"
#include "jxctrls/pickbox.h"
#include "jxmenus/menubar.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqactions/grid_action.h"
#include "zqengine/cell.h"
#include "zqengine/sheet.h"
#include "zqgrid/grid.h"
#include "zqpreview/preview.h"
#include "zqsheetdesigner/sheet_commands.h"

namespace {

using namespace zqsheetdesigner;
using uikitcmds::TMenuItem;

// Returns the cell's text, or the marker "<no cell>" when FindCell yields null, so a failure
// message tells a missing cell from an empty one.
std::string TextAt(const zqengine::TZQSheet& sheet, int32_t col, int32_t row) {
  const zqengine::TZQCell* cell = sheet.FindCell(col, row);
  return cell != nullptr ? cell->AsString() : std::string("<no cell>");
}

// Each test gets a fresh prompter, a scope built from it, a sheet and a designer bound to that
// sheet. Members are destroyed in reverse order, so designer_ goes first and lets go of sheet_
// while the sheet still exists, and prompter_ outlives scope_.
class SheetDesignerTest : public ::testing::Test {
 protected:
  // scope_ is built from prompter_, which as an earlier member is already constructed. Reports
  // left over from building the designer are drained so each test starts with an empty list; the
  // destructor drains again so nothing reaches the next test.
  SheetDesignerTest() : scope_(prompter_) {
    // Create hands back a raw pointer; reset gives ownership of the form to designer_.
    designer_.reset(uikitcmds::TForm::Create<TZQSheetDesigner>());
    designer_->SetSheet(&sheet_);
    widgettest::TakeReportedExceptions();
  }
  ~SheetDesignerTest() override { widgettest::TakeReportedExceptions(); }

  uikitcmds::TCustomAction* Action(const char* name) { return designer_->Action(name); }
  TMenuItem* Item(const char* name) { return designer_->findChild<TMenuItem*>(name); }
  // Keyboard tests need the designer's window active, or key clicks and focus checks go nowhere;
  // the wait asserts that activation really happened.
  void ShowActive() {
    designer_->show();
    designer_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer_.get()));
  }
  // Runs the action the way a menu click does (behind the event guard).
  void Run(const char* name) {
    uikit::Guarded([&] { Action(name)->Execute(); });
  }

  testkit::ScriptedPrompter prompter_;
  uikitcmds::PrompterScope scope_;
  zqengine::TZQSheet sheet_;
  std::unique_ptr<TZQSheetDesigner> designer_;
};

// ---- surfaces ----

struct MenuCounts {
  // Tallies gathered by CountItems over one menu tree.
  int entries = 0, top_level = 0, separators = 0, submenus = 0, with_action = 0;
};
// Walks the tree depth first. Items at depth 0 count as top level, and only items below that count
// as submenus, so a top-level menu with children is not counted twice. The main menu is walked
// from depth 0; the popups are walked from depth 1, so none of their items count as top level.
void CountItems(const TMenuItem* parent, int depth, MenuCounts& counts) {
  for (int i = 0; i < parent->Count(); ++i) {
    const TMenuItem* item = parent->Items(i);
    ++counts.entries;
    if (depth == 0) ++counts.top_level;
    if (item->IsSeparator()) ++counts.separators;
    if (depth > 0 && item->Count() > 0) ++counts.submenus;
    if (item->Action() != nullptr) ++counts.with_action;
    CountItems(item, depth + 1, counts);
  }
}

TEST_F(SheetDesignerTest, EachSurfaceHoldsItsItems) {
  MenuCounts main;
  // The main menu's tree: 84 entries in all, of which 6 are top-level menus, 15 are separators and
  // 5 are submenu parents.
  CountItems(designer_->MainMenu()->Items(), 0, main);
  EXPECT_EQ(main.entries, 84);
  EXPECT_EQ(main.top_level, 6);
  EXPECT_EQ(main.separators, 15);
  EXPECT_EQ(main.submenus, 5);
  // Every command item runs an action, the two print items included.
  EXPECT_EQ(main.with_action, 84 - 6 - 15 - 5);
  MenuCounts selection;
  // Only entries and separators are checked for the popups; depth 1 keeps their direct items out
  // of top_level.
  CountItems(designer_->SelectionMenu()->Items(), 1, selection);
  EXPECT_EQ(selection.entries, 15);
  EXPECT_EQ(selection.separators, 4);
  MenuCounts lines;
  CountItems(designer_->PopupLines()->Items(), 1, lines);
  EXPECT_EQ(lines.entries, 3);

  // Each comparison yields a bool, which adds 1 for a separator button and 0 otherwise.
  auto separators = [](uikitcmds::TToolBar* bar) {
    int n = 0;
    for (int i = 0; i < bar->ButtonCount(); ++i)
      n += bar->Buttons(i)->Style() == uikitcmds::TToolButtonStyle::tbsSeparator;
    return n;
  };
  // ControlCount covers every control on a bar, while the lambda counts only the buttons styled as
  // separators.
  EXPECT_EQ(designer_->StandardBar()->ControlCount(), 32);
  EXPECT_EQ(separators(designer_->StandardBar()), 8);
  EXPECT_EQ(designer_->FormattingBar()->ControlCount(), 25);
  EXPECT_EQ(separators(designer_->FormattingBar()), 6);
  EXPECT_EQ(designer_->PreviewBar()->ControlCount(), 7);
  EXPECT_EQ(designer_->MenuBar()->MenuButtons().size(), 6u);

  // Chinese captions and hints win over the actions' English ones; an item
  // without its own caption shows the action's.
  EXPECT_EQ(Item("EditCut")->Caption(), QString::fromUtf8("剪切(&U)"));
  // This item has no caption of its own, so it shows the English caption of its action.
  EXPECT_EQ(Item("SheetRowCount")->Caption(), "&Row Count...");
  auto* cut = designer_->findChild<uikitcmds::TToolButton*>("BECut");
  EXPECT_EQ(cut->toolTip(), QString::fromUtf8("剪切"));
  EXPECT_EQ(cut->ImageIndex(), 15);
  auto* styles = designer_->findChild<uikitcmds::TToolButton*>("BFStyles");
  EXPECT_EQ(styles->Hint(), "Styler");
  auto* zoom = designer_->findChild<uikitcmds::TToolButton*>("BPZoom");
  EXPECT_EQ(zoom->Caption(), QString::fromUtf8("缩放(&Z)"));
  // The Edit menu as it drops down, and the selection popup.
  designer_->show();
  // Each menu is popped up near the designer's top left and saved as an image. It is then hidden
  // so that the next popup is not grabbed on top of it.
  for (const auto& [menu, name] :
       {std::pair{Item("Edit1")->SubMenu(), "sheet_designer_edit_menu"},
        std::pair{designer_->SelectionMenu()->Menu(), "sheet_designer_popup"}}) {
    menu->popup(designer_->mapToGlobal(QPoint(10, 30)));
    widgettest::SavePng(widgettest::Grab(menu), name);
    menu->hide();
  }
  // The View menu's two views are radio items of group 1.
  EXPECT_TRUE(Item("ViewNormal")->RadioItem());
  EXPECT_EQ(Item("ViewLayout")->GroupIndex(), 1);
}

// Checks the size and makeup of the action list, a few shortcuts and states, and that every image
// index used has a glyph.
TEST_F(SheetDesignerTest, TheActionListHoldsOneHundredActionsByCategory) {
  uikitcmds::TActionList* list = designer_->Actions();
  ASSERT_EQ(list->ActionCount(), 100);
  std::map<QString, int> categories;
  int plain = 0;
  for (int i = 0; i < list->ActionCount(); ++i) {
    uikitcmds::TCustomAction* action = list->Actions(i);
    ++categories[action->Category()];
    // A plain TAction does nothing unless OnExecute is set, so each one must have a handler. Every
    // other action must derive from TZQCustomAction.
    const QString class_name = ActionClassName(action);
    if (class_name == "TAction") {
      ++plain;
      EXPECT_TRUE(action->OnExecute) << action->Name().toStdString();
    } else {
      EXPECT_NE(dynamic_cast<zqactions::TZQCustomAction*>(action), nullptr)
          << class_name.toStdString();
    }
  }
  // The categories below add up to 100, with Format (18) and Borders (16) the largest. Comparing
  // whole maps also fails on any extra category.
  EXPECT_EQ(plain, 17);
  const std::map<QString, int> expected = {
      {"Alignment", 6}, {"Borders", 16}, {"Dir", 5},   {"Edit", 13},  {"File", 7},
      {"Font", 7},      {"Format", 18},  {"Help", 1},  {"Insert", 6}, {"Merge", 3},
      {"Preview", 5},   {"Styles", 2},   {"View", 10}, {"ZQGrid", 1}};
  EXPECT_EQ(categories, expected);
  // Paste is the same class twice.
  EXPECT_EQ(ActionClassName(Action("ZQPaste")), ActionClassName(Action("ZQPasteValues")));
  // Paste starts disabled.
  EXPECT_FALSE(Action("ZQPaste")->Enabled());
  EXPECT_EQ(Action("AFOpen")->ShortCut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(Action("ZQDesignMode")->ShortCut(), QKeySequence("Ctrl+Alt+D"));
  EXPECT_EQ(Action("ZQSheetCalculate")->ShortCut(), QKeySequence(Qt::Key_F5));
  // The tool images hold every glyph the actions use.
  for (int i = 0; i < list->ActionCount(); ++i) {
    const int image = list->Actions(i)->ImageIndex();
    if (image >= 0) {
      EXPECT_FALSE(designer_->ToolImages()->Icon(image).isNull()) << image;
    }
  }
}

// For every pair of the 100 actions (4950 pairs), ActionClassName must report the same class
// exactly when the dynamic types match; typeid on a dereferenced polymorphic pointer gives the
// dynamic type.
TEST_F(SheetDesignerTest, EveryActionIsItsOwnClass) {
  // Two actions share a class exactly when the table names one class for both.
  uikitcmds::TActionList* list = designer_->Actions();
  for (int i = 0; i < list->ActionCount(); ++i) {
    for (int j = i + 1; j < list->ActionCount(); ++j) {
      uikitcmds::TCustomAction* a = list->Actions(i);
      uikitcmds::TCustomAction* b = list->Actions(j);
      EXPECT_EQ(ActionClassName(a) == ActionClassName(b), typeid(*a) == typeid(*b))
          << a->Name().toStdString() << " " << b->Name().toStdString();
    }
  }
}

// ---- shortcuts ----

TEST_F(SheetDesignerTest, EachShortcutIsRegisteredOnceByItsAction) {
  // Keys are counted by their portable text, so two actions registering the same key show up as a
  // count of 2.
  std::map<QString, int> keys;
  // These are the QActions registered on the form itself, which is where a key must live to fire.
  for (QAction* action : designer_->actions()) {
    if (!action->shortcut().isEmpty())
      ++keys[action->shortcut().toString(QKeySequence::PortableText)];
  }
  for (const auto& [key, count] : keys) EXPECT_EQ(count, 1) << key.toStdString();
  // Menu items show keys but register none.
  std::vector<const TMenuItem*> items;
  // A std::function is needed so the lambda can call itself for submenus.
  std::function<void(const TMenuItem*)> collect = [&](const TMenuItem* parent) {
    for (int i = 0; i < parent->Count(); ++i) {
      items.push_back(parent->Items(i));
      collect(parent->Items(i));
    }
  };
  for (uikitcmds::TMenu* menu : std::initializer_list<uikitcmds::TMenu*>{
           designer_->MainMenu(), designer_->SelectionMenu(), designer_->PopupLines()})
    collect(menu->Items());
  // 102 = 84 main-menu entries + 15 selection-popup entries + 3 line-style entries, matching the
  // counts in the surface test.
  ASSERT_EQ(items.size(), 84u + 15u + 3u);
  for (const TMenuItem* item : items)
    EXPECT_TRUE(item->shortcut().isEmpty()) << item->Name().toStdString();
  // "Del" is the portable text of Qt::Key_Delete.
  EXPECT_EQ(keys.count("Del"), 1u);
  EXPECT_EQ(Action("ZQDelete")->shortcut(), QKeySequence(Qt::Key_Delete));
  EXPECT_EQ(Action("ZQClearContents")->shortcut(), QKeySequence("Ctrl+Del"));
  // The print item shows Ctrl+P, and the print action it runs owns the key.
  EXPECT_TRUE(Item("FilePrint")->text().endsWith("\tCtrl+P"));
  EXPECT_EQ(Item("FilePrint")->Action(), Action("ZQSheetPrint"));
  EXPECT_EQ(Item("FilePageSetup")->Action(), Action("ZQSheetPageSetup"));
  EXPECT_EQ(Action("ZQSheetPrint")->ShortCut(), QKeySequence("Ctrl+P"));
  // The Edit menu's clear item shows Del; the popup's delete item no key.
  EXPECT_TRUE(Item("EditClearCells")->text().endsWith("\tDel"));
  EXPECT_FALSE(Item("PMEClearCells")->text().contains('\t'));
}

// Keys sent to the focused grid must reach the grid actions that own them. Preview mode must then
// stop Delete from reaching the hidden grid.
TEST_F(SheetDesignerTest, DelCtrlDelAndCtrlPReachTheirActionsFromTheGrid) {
  ShowActive();
  designer_->Grid()->setFocus();
  std::map<QString, int> runs;
  for (const char* name : {"ZQDelete", "ZQClearContents"}) {
    auto* action = dynamic_cast<zqactions::TZQCustomAction*>(Action(name));
    ASSERT_NE(action, nullptr);
    // The handler counts each run and sets run_default to false, so the grid's own delete or clear
    // never runs. Only the routing is tested.
    action->OnGridExecute = [&runs, name](QObject*, zqgridport::ZQActionGrid*, bool& run_default) {
      ++runs[name];
      run_default = false;
    };
  }
  // A plain Delete must reach ZQDelete alone, not the Ctrl+Del action.
  QTest::keyClick(designer_->Grid(), Qt::Key_Delete);
  EXPECT_EQ(runs["ZQDelete"], 1);
  EXPECT_EQ(runs["ZQClearContents"], 0);
  // Clearing needs the grid's selection range.
  if (designer_->Grid()->GridSelection() != nullptr) {
    QTest::keyClick(designer_->Grid(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(runs["ZQClearContents"], 1);
    EXPECT_EQ(runs["ZQDelete"], 1);
  }
  // Ctrl+P prints: the print dialog is asked (and cancelled here); so does
  // the File menu's print item.
  QTest::keyClick(designer_->Grid(), Qt::Key_P, Qt::ControlModifier);
  // The prompter records each print dialog and cancels it. The key gives one dialog and the menu
  // item a second.
  EXPECT_EQ(prompter_.print_dialogs.size(), 1u);
  Item("FilePrint")->trigger();
  EXPECT_EQ(prompter_.print_dialogs.size(), 2u);
  // In preview mode the hidden grid takes no edits.
  Run("AFPrintPreview");
  // The key goes to the preview widget; the ZQDelete count stays at 1.
  QTest::keyClick(designer_->Preview(), Qt::Key_Delete);
  EXPECT_EQ(runs["ZQDelete"], 1);
}

// ---- preview mode ----

TEST_F(SheetDesignerTest, PreviewModeSwapsThePanelsAndTheStatusBar) {
  // 200 rows with text on every tenth row make the preview span several pages. With at least two
  // pages, both Prev and Next have something to do.
  sheet_.SetRowCount(200);
  for (int row = 0; row < 200; row += 10) sheet_.SetText(0, row, "Row " + std::to_string(row + 1));
  designer_->resize(900, 420);
  ShowActive();
  Run("AFPrintPreview");
  EXPECT_TRUE(designer_->PreviewMode());
  EXPECT_TRUE(designer_->PreviewPanel()->isVisible());
  EXPECT_FALSE(designer_->DesignPanel()->isVisible());
  EXPECT_EQ(designer_->Preview()->Sheet(), &sheet_);
  const int pages = designer_->Preview()->PageCount();
  ASSERT_GE(pages, 2);
  // Panel 0 counts pages from 1 while PageNo counts from 0. On the first page PageNo is 0 and the
  // text reads "Page 1 of N"; after Next, PageNo is 1 and the text reads "Page 2".
  EXPECT_EQ(designer_->StatusBar()->PanelText(0),
            QStringLiteral("Preview: Page 1 of %1").arg(pages));
  EXPECT_TRUE(designer_->StatusBar()->PanelText(2).isEmpty());
  // Update is called before each Enabled check so the state reflects the page now shown.
  Action("APPrev")->Update();
  Action("APNext")->Update();
  EXPECT_FALSE(Action("APPrev")->Enabled());
  EXPECT_TRUE(Action("APNext")->Enabled());
  // The preview bar prints: the print action serves the previewed sheet.
  Action("ZQSheetPrint")->Update();
  EXPECT_TRUE(Action("ZQSheetPrint")->Enabled());
  designer_->findChild<uikitcmds::TToolButton*>("BPPrint")->click();
  EXPECT_EQ(prompter_.print_dialogs.size(), 1u);
  // Margins stay disabled: nothing to edit there.
  Action("APMargins")->Update();
  EXPECT_FALSE(Action("APMargins")->Enabled());
  widgettest::SavePng(widgettest::Grab(designer_.get()), "sheet_designer_preview");

  designer_->findChild<uikitcmds::TToolButton*>("BPNext")->click();
  EXPECT_EQ(designer_->Preview()->PageNo(), 1);
  EXPECT_EQ(designer_->StatusBar()->PanelText(0),
            QStringLiteral("Preview: Page 2 of %1").arg(pages));
  // pages - 1 is the last page in 0-based terms, so Next must turn off.
  designer_->Preview()->SetPageNo(pages - 1);
  Action("APNext")->Update();
  EXPECT_FALSE(Action("APNext")->Enabled());
  // Zoom flips AutoScale. The test compares against the value captured beforehand, so either
  // direction passes.
  const bool auto_scale = designer_->Preview()->AutoScale();
  Run("APZoom");
  EXPECT_NE(designer_->Preview()->AutoScale(), auto_scale);

  // Closing the preview also detaches it from the sheet.
  designer_->findChild<uikitcmds::TToolButton*>("BPClose")->click();
  EXPECT_FALSE(designer_->PreviewMode());
  EXPECT_TRUE(designer_->DesignPanel()->isVisible());
  EXPECT_FALSE(designer_->PreviewPanel()->isVisible());
  EXPECT_EQ(designer_->Preview()->Sheet(), nullptr);
}

// The sheet is marked unmodified so that exit asks no question. After exit the form is hidden, so
// the design panel is checked with isVisibleTo, which ignores the hidden parent.
TEST_F(SheetDesignerTest, ClosingFromThePreviewReturnsToDesignModeFirst) {
  sheet_.SetModified(false);
  ShowActive();
  Run("AFPrintPreview");
  ASSERT_TRUE(designer_->PreviewMode());
  Run("AFExit");
  EXPECT_FALSE(designer_->PreviewMode());
  EXPECT_TRUE(designer_->DesignPanel()->isVisibleTo(designer_.get()));
  EXPECT_FALSE(designer_->isVisible());
  // Closing lets go of the sheet.
  EXPECT_EQ(designer_->Sheet(), nullptr);
  EXPECT_EQ(designer_->Grid()->Sheet(), nullptr);
  EXPECT_TRUE(prompter_.messages.empty());
}

// ---- status bar ----

TEST_F(SheetDesignerTest, StatusBarNamesTheCellAndTheSelection) {
  designer_->show();
  zqgrid::TZQView* body = designer_->Grid()->Body();
  // The rectangle {0,0,3,3} excludes its right and bottom edges. Columns 0..2 and rows 0..2 read
  // "[A1:C3]", and panel 0 shows them as "0, 0 : 2, 2".
  body->SetSelection({0, 0, 3, 3}, body->Current(), nullptr);
  designer_->UpdateStatusBar();
  EXPECT_EQ(designer_->StatusBar()->PanelText(2), "[A1:C3]");
  EXPECT_EQ(designer_->StatusBar()->PanelText(1), "A1");
  EXPECT_TRUE(designer_->StatusBar()->PanelText(0).endsWith(": Cells [0, 0 : 2, 2]"))
      << designer_->StatusBar()->PanelText(0).toStdString();
  // Column 1, row 1 is B2. A one-cell selection leaves the range panel empty.
  body->SelectCell({1, 1});
  designer_->UpdateStatusBar();
  EXPECT_TRUE(designer_->StatusBar()->PanelText(2).isEmpty());
  EXPECT_EQ(designer_->StatusBar()->PanelText(1), "B2");
  // A closed editor has an empty mode name, which is what clears panel 3 after an edit.
  EXPECT_EQ(TZQSheetDesigner::EditModeName(zqgridport::TZQEditMode::kClosed), "");
  EXPECT_EQ(TZQSheetDesigner::EditModeName(zqgridport::TZQEditMode::kEnter), "Enter");
  EXPECT_EQ(TZQSheetDesigner::EditModeName(zqgridport::TZQEditMode::kEdit), "Edit");
}

TEST_F(SheetDesignerTest, TheFontBoxFollowsTheSelectedCell) {
  designer_->show();
  // GetCell(0, 1) is column A, row 2. UpdateSelProps is called explicitly after the selection so
  // the font box reads that cell.
  zqengine::TZQFont& font = sheet_.GetCell(0, 1)->Font();
  font.SetName("Courier New");
  font.SetSize(14);
  font.SetStyle(zqbase::fsBold);
  designer_->Grid()->Body()->SelectCell({0, 1});
  designer_->UpdateSelProps();
  auto* box = designer_->findChild<jxctrls::TJXFontBox*>("CFFontSelect");
  EXPECT_EQ(box->SelFont().family(), "Courier New");
  EXPECT_EQ(box->SelFont().pointSize(), 14);
  EXPECT_TRUE(box->SelFont().bold());
}

TEST_F(SheetDesignerTest, DoubleClickedTitlesFitTheirLine) {
  designer_->show();
  // Column B (index 1) gets long text. Fitting it must widen only that column and leave the height
  // of row 0 alone.
  sheet_.SetText(1, 0, "a rather long piece of text for column B");
  const int32_t narrow = sheet_.GetLineSize(1, zqengine::sCols);
  const int32_t row = sheet_.GetLineSize(0, zqengine::sRows);
  // A row of -1 marks the column title band, and a column of -1 marks the row title band.
  designer_->Grid()->OnColDblClick(designer_->Grid(), {1, -1});
  EXPECT_GT(sheet_.GetLineSize(1, zqengine::sCols), narrow);
  EXPECT_EQ(sheet_.GetLineSize(0, zqengine::sRows), row);
  // Row 2 is empty, so fitting it from 80 must shrink it.
  sheet_.SetLineSize(2, zqengine::sRows, 80);
  designer_->Grid()->OnRowDblClick(designer_->Grid(), {-1, 2});
  EXPECT_LT(sheet_.GetLineSize(2, zqengine::sRows), 80);
}

TEST_F(SheetDesignerTest, TypingEditsTheCellInPlaceAndTheStatusBarShowsTheMode) {
  ShowActive();
  designer_->Grid()->setFocus();
  designer_->Grid()->Body()->SelectCell({1, 2});
  // The first key opens the editor, which takes the rest.
  QTest::keyClicks(QApplication::focusWidget(), "t");
  QTest::keyClicks(QApplication::focusWidget(), "yped");
  // Panel 3 shows the editor's mode while typing. Return commits "typed" to column 1, row 2,
  // clears the mode and marks the sheet modified.
  EXPECT_EQ(designer_->StatusBar()->PanelText(3), "Enter");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_EQ(TextAt(sheet_, 1, 2), "typed");
  EXPECT_EQ(designer_->StatusBar()->PanelText(3), "");
  EXPECT_TRUE(sheet_.Modified());
}

TEST_F(SheetDesignerTest, AChoiceInADropDownBoxGivesTheKeyboardBackToTheGrid) {
  ShowActive();
  // For each box: focus it, open its list, close the list with Escape, then check that the
  // keyboard went back to the grid.
  for (const char* name : {"CVZoom", "CFFontSelect", "CFFontSize"}) {
    auto* box = designer_->findChild<jxctrls::TJXPickList*>(name);
    ASSERT_NE(box, nullptr) << name;
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->hasFocus(); })) << name;
    box->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([box] { return box->view()->isVisible(); })) << name;
    // Escape goes to the window of the popup list, since that window has the keyboard while the
    // list is open.
    QTest::keyClick(box->view()->window()->windowHandle(), Qt::Key_Escape);
    // The close-up comes after the pick the list may make as it closes. The
    // offscreen window system may leave no window active once the list is
    // gone: the form's focus child is where the keyboard goes back to.
    EXPECT_TRUE(QTest::qWaitFor([this] {
      QWidget* focus = designer_->focusWidget();
      return focus == designer_->Grid() || designer_->Grid()->isAncestorOf(focus);
    })) << name;
    // The designer is activated again before the next box, because the offscreen system may leave
    // no window active.
    designer_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer_.get())) << name;
  }
}

// Ctrl+A in the zoom box selects its text (not the grid's cells), so a
// zoom typed next replaces it.
TEST_F(SheetDesignerTest, CtrlAInTheZoomBoxSelectsItsTextForANewZoom) {
  ShowActive();
  auto* zoom = designer_->findChild<jxctrls::TJXZoomBox*>("CVZoom");
  ASSERT_NE(zoom, nullptr);
  zoom->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([zoom] { return zoom->hasFocus(); }));
  QWindow* window = designer_->windowHandle();
  // Keys go to the window, so the form's shortcut handling runs as it would for a user. "100%" is
  // the zoom at the start.
  QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(zoom->lineEdit()->selectedText(), "100%");
  // Typing replaces the selected text with "62", and Return applies it to the grid's scale.
  QTest::keyClick(window, '6');
  QTest::keyClick(window, '2');
  QTest::keyClick(window, Qt::Key_Return);
  EXPECT_EQ(zoom->currentText(), "62%");
  EXPECT_EQ(designer_->Grid()->Scale(), 62);
}

// ---- the number dialog ----

TEST_F(SheetDesignerTest, NumberDialogSetsValuesAndAlwaysGivesThePanelBack) {
  // The number panel is moved into the modal form while it is shown, and afterwards it must return
  // to the designer, hidden.
  QWidget* panel = designer_->NumberPanel();
  QString caption;
  // The handler stands in for the modal loop. It checks that the panel is inside the form, types
  // 40 and answers OK.
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    EXPECT_EQ(panel->parentWidget(), &form);
    EXPECT_TRUE(panel->isVisibleTo(&form));
    caption = form.Caption();
    designer_->NumberEdit()->SetAsInteger(40);
    form.show();
    widgettest::SavePng(widgettest::Grab(&form), "sheet_designer_number_dialog");
    return uikitcmds::mrOk;
  };
  Run("AFColDefWidth");
  EXPECT_EQ(caption, "Default Column Width");
  EXPECT_EQ(sheet_.ColDefWidth(), 40);
  EXPECT_EQ(panel->parentWidget(), designer_.get());
  EXPECT_FALSE(panel->isVisibleTo(designer_.get()));

  // Cancel: the row count is assigned again with its old value.
  const int rows = sheet_.RowCount();
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    caption = form.Caption();
    designer_->NumberEdit()->SetAsInteger(rows + 7);
    return uikitcmds::mrCancel;
  };
  Run("AFRowCount");
  EXPECT_EQ(caption, "Row Count");
  EXPECT_EQ(sheet_.RowCount(), rows);
  // With the cancelling handler still in place, GetNumber returns its last argument, 12, not the
  // number typed into the edit.
  EXPECT_EQ(designer_->GetNumber("c", "p", 0, 100, 12), 12);

  // A failing dialog still gives the panel back.
  prompter_.on_show_modal = [&](uikitcmds::TForm&) -> int {
    throw std::runtime_error("no display");
  };
  int value = 5;
  EXPECT_THROW(designer_->EditNumber("c", "p", 0, 10, value), std::runtime_error);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(panel->parentWidget(), designer_.get());
  EXPECT_FALSE(panel->isVisibleTo(designer_.get()));
}

TEST_F(SheetDesignerTest, CountDialogsEditTitlesFromATitleCellAndCapTheirInput) {
  // One title row exists, so the column band has a title cell that can be current.
  sheet_.SetTitleRows(1);
  designer_->show();
  int max = 0;
  QString caption;
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    caption = form.Caption();
    max = static_cast<int>(designer_->NumberEdit()->NumMax());
    designer_->NumberEdit()->SetAsInteger(3);
    return uikitcmds::mrOk;
  };
  // In design mode a title cell of the column band can be the current one.
  zqgrid::TZQView* titles = designer_->Grid()->View(zqengine::sCols);
  designer_->Grid()->SetEditView(titles);
  titles->SelectCell({0, 0});
  // A negative grid row shows that a title cell is current. That makes the row-count command edit
  // TitleRows, with input capped at kMaxLineCountInput.
  ASSERT_LT(designer_->Grid()->Row(), 0);
  Run("AFRowCount");
  EXPECT_EQ(caption, "Title Row Count");
  EXPECT_EQ(sheet_.TitleRows(), 3);
  EXPECT_EQ(max, kMaxLineCountInput);
  // Back in the body, the same command edits the row count.
  designer_->Grid()->SetEditView(designer_->Grid()->Body());
  designer_->Grid()->Body()->SelectCell({0, 0});
  Run("AFRowCount");
  EXPECT_EQ(caption, "Row Count");
  EXPECT_EQ(sheet_.RowCount(), 3);
}

TEST_F(SheetDesignerTest, SizeDialogsCapLineSizes) {
  designer_->show();
  int max = 0;
  prompter_.on_show_modal = [&](uikitcmds::TForm&) {
    max = static_cast<int>(designer_->NumberEdit()->NumMax());
    designer_->NumberEdit()->SetAsInteger(33);
    return uikitcmds::mrOk;
  };
  zqgrid::TZQView* body = designer_->Grid()->Body();
  // The rectangle {0,1,2,3} covers rows 1 and 2 only, since the bottom edge is excluded. Only
  // those rows take the typed height of 33; rows 0 and 3 keep theirs.
  body->SetSelection({0, 1, 2, 3}, body->Current(), nullptr);
  Run("AFRowHeight");
  EXPECT_EQ(max, kMaxLineSizeInput);
  EXPECT_EQ(sheet_.GetLineSize(1, zqengine::sRows), 33);
  EXPECT_EQ(sheet_.GetLineSize(2, zqengine::sRows), 33);
  EXPECT_NE(sheet_.GetLineSize(0, zqengine::sRows), 33);
  EXPECT_NE(sheet_.GetLineSize(3, zqengine::sRows), 33);
}

// ---- file commands ----

TEST_F(SheetDesignerTest, NewAsksAndCancelKeepsTheCells) {
  sheet_.SetText(1, 1, "keep");
  sheet_.SetLineSize(1, zqengine::sCols, 99);
  // The prompter answers questions from message_answers and file dialogs from file_answers.
  prompter_.message_answers = {uikitcmds::mrCancel};
  Run("AFNew");
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].text, "Current sheet data will be lost. Continue?");
  EXPECT_EQ(prompter_.messages[0].caption, "Blank Sheet");
  EXPECT_EQ(prompter_.messages[0].buttons, uikitcmds::mbOKCancel);
  // After Cancel, the cell and the column width of 99 survive. After OK, the cell is gone and the
  // width has changed.
  EXPECT_NE(sheet_.FindCell(1, 1), nullptr);
  EXPECT_EQ(sheet_.GetLineSize(1, zqengine::sCols), 99);
  prompter_.message_answers = {uikitcmds::mrOk};
  Run("AFNew");
  EXPECT_EQ(sheet_.FindCell(1, 1), nullptr);
  EXPECT_NE(sheet_.GetLineSize(1, zqengine::sCols), 99);
}

TEST_F(SheetDesignerTest, SaveAndOpenAskAboutUnsavedChangesOnlyWhenModified) {
  QTemporaryDir dir;
  const QString path = dir.filePath("work.zqf");
  sheet_.SetText(0, 0, "saved");
  // The save dialog is answered with path. The save clears Modified and asks nothing.
  prompter_.file_answers = {path};
  Run("AFSave");
  ASSERT_TRUE(QFile::exists(path));
  EXPECT_FALSE(sheet_.Modified());
  EXPECT_TRUE(prompter_.messages.empty());

  // Unmodified: Open asks nothing.
  sheet_.SetText(0, 0, "changed");
  sheet_.SetModified(false);
  prompter_.file_answers = {path};
  Run("AFOpen");
  EXPECT_TRUE(prompter_.messages.empty());
  EXPECT_EQ(TextAt(sheet_, 0, 0), "saved");

  // Modified: Cancel stops before the open dialog; No opens without saving.
  sheet_.SetText(0, 0, "unsaved");
  ASSERT_TRUE(sheet_.Modified());
  prompter_.message_answers = {uikitcmds::mrCancel};
  prompter_.file_answers = {path};
  Run("AFOpen");
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].buttons, uikitcmds::mbYesNoCancel);
  // The unused file answer shows that Cancel stopped before the open dialog.
  EXPECT_EQ(prompter_.file_answers.size(), 1u);
  // No opens without saving. The file answer is used up, and the text is the file's "saved", not
  // "unsaved".
  prompter_.message_answers = {uikitcmds::mrNo};
  Run("AFOpen");
  EXPECT_TRUE(prompter_.file_answers.empty());
  EXPECT_EQ(TextAt(sheet_, 0, 0), "saved");
}

// A file opened by a name relative to the current folder is kept by its
// absolute path: Save proposes that file also after the folder changed.
TEST_F(SheetDesignerTest, SaveProposesTheOpenedFileByItsAbsolutePath) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkpath("work"));
  const QString path = QDir(dir.path()).filePath("work/s1.zqf");
  {
    zqengine::TZQSheet written;
    written.SetText(0, 0, "first");
    written.SaveToFile(path.toStdString());
  }
  sheet_.SetModified(false);
  const QString started_in = QDir::currentPath();
  // The open dialog is answered with a relative name while the current folder is the temporary
  // dir. The folder is restored before the checks, so the stored names must already be absolute.
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  prompter_.file_answers = {"work/s1.zqf"};
  Run("AFOpen");
  ASSERT_TRUE(QDir::setCurrent(started_in));
  EXPECT_EQ(TextAt(sheet_, 0, 0), "first");
  EXPECT_EQ(designer_->FileName().toStdString(), path.toStdString());
  EXPECT_EQ(designer_->SaveDialog().file_name.toStdString(), path.toStdString());
  EXPECT_EQ(designer_->OpenDialog().file_name.toStdString(), path.toStdString());
}

TEST_F(SheetDesignerTest, CloseAsksToSaveAModifiedSheet) {
  QTemporaryDir dir;
  const QString path = dir.filePath("closing.zqf");
  ShowActive();
  sheet_.SetText(2, 2, "late");
  // Cancel keeps the form open with the sheet attached. Yes then saves to path and closes: two
  // questions in all, and rereading the file finds "late".
  prompter_.message_answers = {uikitcmds::mrCancel};
  designer_->Close();
  EXPECT_TRUE(designer_->isVisible());
  EXPECT_EQ(designer_->Sheet(), &sheet_);
  prompter_.message_answers = {uikitcmds::mrYes};
  prompter_.file_answers = {path};
  designer_->Close();
  EXPECT_FALSE(designer_->isVisible());
  EXPECT_EQ(prompter_.messages.size(), 2u);
  zqengine::TZQSheet reread;
  reread.LoadFromFile(path.toStdString());
  EXPECT_EQ(TextAt(reread, 2, 2), "late");
}

// Sizes, merged areas and counts are kept by a save: changing them on the
// form makes closing ask, as changing a cell does.
TEST_F(SheetDesignerTest, CloseAsksAfterLinesAndAreasChanged) {
  ShowActive();
  zqgrid::TZQGrid* grid = designer_->Grid();
  // Press, move and release on the band's viewport, the way a mouse drag over a title border goes.
  auto drag = [](zqgrid::TZQView* band, QPoint from, QPoint to) {
    QWidget* vp = band->viewport();
    widgettest::Press(vp, from);
    widgettest::Move(vp, to, Qt::LeftButton);
    widgettest::Release(vp, to);
  };
  // QRect::right() is left + width - 1, so right() + 1 is the column's boundary line, where a drag
  // resizes. bottom_border does the same for rows.
  auto right_border = [&](int32_t col) {
    QRect px;
    EXPECT_TRUE(grid->View(zqengine::sCols)->CellsToPixels({col, 0, col + 1, 1}, px, 0));
    return QPoint(px.right() + 1, px.center().y());
  };
  auto bottom_border = [&](int32_t row) {
    QRect px;
    EXPECT_TRUE(grid->View(zqengine::sRows)->CellsToPixels({0, row, 1, row + 1}, px, 0));
    return QPoint(px.center().x(), px.bottom() + 1);
  };
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"a column widened with the mouse",
       [&] {
         drag(grid->View(zqengine::sCols), right_border(1), right_border(1) + QPoint(30, 0));
       }},
      {"a row heightened with the mouse",
       [&] {
         drag(grid->View(zqengine::sRows), bottom_border(1), bottom_border(1) + QPoint(0, 12));
       }},
      {"cells merged",
       [&] {
         grid->Selection()->SetRect({0, 0, 2, 2});
         Run("ZQMergeCells");
       }},
      {"rows inserted", [&] { Run("ZQInsertRows"); }},
  };
  for (const Case& c : cases) {
    // Modified is cleared before each change, so each change is judged on its own. Each must make
    // Close ask once, and Cancel keeps the form open.
    sheet_.SetModified(false);
    c.change();
    EXPECT_TRUE(sheet_.Modified()) << c.what;
    prompter_.messages.clear();
    prompter_.message_answers = {uikitcmds::mrCancel};
    designer_->Close();
    EXPECT_EQ(prompter_.messages.size(), 1u) << c.what;
    EXPECT_TRUE(designer_->isVisible()) << c.what;
  }
  // The widening from the first case is still there after the cancelled closes.
  EXPECT_GT(sheet_.GetLineSize(1, zqengine::sCols), 60);
}

TEST_F(SheetDesignerTest, AnUnreadableFileLeavesTheSheetAsItWas) {
  QTemporaryDir dir;
  const QString path = dir.filePath("broken.zqf");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not a sheet at all");
  file.close();
  sheet_.SetText(0, 0, "precious");
  sheet_.SetModified(false);
  prompter_.file_answers = {path};
  // The menu item is triggered instead of Run, so the load failure is reported and taken here
  // rather than thrown to the test. The sheet keeps its text and stays attached.
  Item("FileOpen")->trigger();
  EXPECT_EQ(widgettest::TakeReportedExceptions().size(), 1u);
  EXPECT_EQ(TextAt(sheet_, 0, 0), "precious");
  EXPECT_EQ(designer_->Sheet(), &sheet_);
}

TEST_F(SheetDesignerTest, AboutAndSheetCommandsWithoutASheet) {
  // About shows one message with the Chinese text and caption.
  Run("AHAbout");
  ASSERT_EQ(prompter_.messages.size(), 1u);
  EXPECT_EQ(prompter_.messages[0].text, QString::fromUtf8("关于表单编辑器"));
  EXPECT_EQ(prompter_.messages[0].caption, QString::fromUtf8("关于"));
  // Without a sheet, the sheet commands are disabled, and the status bar update and the
  // current-cell handler must run without failing.
  designer_->SetSheet(nullptr);
  for (const char* name :
       {"AFNew", "AFOpen", "AFSave", "AFPrintPreview", "AFRowHeight", "AFColCount"}) {
    Action(name)->Update();
    EXPECT_FALSE(Action(name)->Enabled()) << name;
  }
  designer_->UpdateStatusBar();
  designer_->GridCurChanged();
}

TEST_F(SheetDesignerTest, ASheetFreedElsewhereIsLetGo) {
  auto* other = new zqengine::TZQSheet();
  designer_->SetSheet(other);
  EXPECT_EQ(designer_->Grid()->Sheet(), other);
  // Deleting the attached sheet must clear the designer's pointer and the grid's, so later calls
  // never reach freed memory.
  delete other;
  EXPECT_EQ(designer_->Sheet(), nullptr);
  EXPECT_EQ(designer_->Grid()->Sheet(), nullptr);

  // Freed while previewed: back to the design panel, with nothing shown.
  other = new zqengine::TZQSheet();
  designer_->SetSheet(other);
  designer_->show();
  Run("AFPrintPreview");
  ASSERT_TRUE(designer_->PreviewPanel()->isVisible());
  delete other;
  EXPECT_EQ(designer_->Sheet(), nullptr);
  EXPECT_EQ(designer_->Preview()->Sheet(), nullptr);
  EXPECT_FALSE(designer_->PreviewPanel()->isVisible());
  EXPECT_TRUE(designer_->DesignPanel()->isVisible());
  Action("AFPrintPreview")->Update();
  EXPECT_FALSE(Action("AFPrintPreview")->Enabled());
}

TEST_F(SheetDesignerTest, TheLineStyleButtonShowsTheLastChosenStyle) {
  ShowActive();
  designer_->Grid()->setFocus();
  auto* button = designer_->findChild<uikitcmds::TToolButton*>("BFBorderLine");
  // The button starts at image 63 and opens the line-style popup. Running the double-border action
  // changes its image to 61.
  EXPECT_EQ(button->ImageIndex(), 63);
  EXPECT_EQ(button->DropdownMenu(), designer_->PopupLines());
  uikit::Guarded([&] { Action("ZQBorderDouble")->Execute(); });
  ASSERT_TRUE(Action("ZQBorderDouble")->Enabled());
  EXPECT_EQ(button->ImageIndex(), 61);
}

TEST_F(SheetDesignerTest, TheSelectionPopupShowsMergeItemsOnlyWhenTheyApply) {
  ShowActive();
  designer_->Grid()->setFocus();
  designer_->Grid()->Body()->SelectCell({0, 0});
  uikitcmds::TPopupMenu* popup = designer_->SelectionMenu();
  // A right click over the cells opens the grid's popup menu.
  QWidget* cells = designer_->Grid()->Body()->viewport();
  // A mouse context-menu event at (5, 5) of the cell viewport opens the selection popup for the
  // grid.
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), cells->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(cells, &click);
  ASSERT_TRUE(popup->Menu()->isVisible());
  EXPECT_EQ(popup->PopupComponent(), designer_->Grid());
  // Each merge item is visible exactly when its action is enabled.
  for (const char* name : {"PMFMerge", "PMFUnmerge"}) {
    TMenuItem* item = Item(name);
    EXPECT_EQ(item->isVisible(), item->Action()->isEnabled()) << name;
  }
  // One cell: nothing to merge, nothing merged.
  EXPECT_FALSE(Item("PMFMerge")->isVisible());
  EXPECT_FALSE(Item("PMFUnmerge")->isVisible());
  popup->Menu()->hide();

  // Two cells can be merged; merged, they can be split again.
  zqgrid::TZQView* body = designer_->Grid()->Body();
  // The rectangle {0,0,2,1} covers columns 0 and 1 of row 0, two cells. Only Merge shows; after
  // merging, only Unmerge shows.
  body->SetSelection({0, 0, 2, 1}, body->Current(), nullptr);
  QApplication::sendEvent(cells, &click);
  EXPECT_TRUE(Item("PMFMerge")->isVisible());
  EXPECT_FALSE(Item("PMFUnmerge")->isVisible());
  popup->Menu()->hide();
  uikit::Guarded([&] { Action("ZQMergeCells")->Execute(); });
  QApplication::sendEvent(cells, &click);
  EXPECT_FALSE(Item("PMFMerge")->isVisible());
  EXPECT_TRUE(Item("PMFUnmerge")->isVisible());
  popup->Menu()->hide();
}

TEST_F(SheetDesignerTest, ViewRadioItemsAndTheBackgroundCaptionFollowTheGrid) {
  ShowActive();
  designer_->Grid()->setFocus();
  // The action is updated before the item's check state is read, so the state follows the grid's
  // current options.
  auto checked = [&](const char* name) {
    Item(name)->Action()->Update();
    return Item(name)->isChecked();
  };
  EXPECT_TRUE(checked("ViewNormal"));
  EXPECT_FALSE(checked("ViewLayout"));
  // The page-break view sets oPageBreak on the grid, which moves the radio check from ViewNormal
  // to ViewLayout.
  uikit::Guarded([&] { Action("ZQPageBreakView")->Execute(); });
  EXPECT_TRUE(designer_->Grid()->HasOption(zqgridport::oPageBreak));
  EXPECT_FALSE(checked("ViewNormal"));
  EXPECT_TRUE(checked("ViewLayout"));
  // The Sheet submenu's background item reads as its action.
  Action("ZQSheetBackground")->Update();
  EXPECT_EQ(Item("SheetBackground")->Caption(), "Background...");
  EXPECT_TRUE(Item("SheetBackground")->text().startsWith("Background..."));
}

TEST_F(SheetDesignerTest, ShowSheetDesignerRunsModallyAndFrees) {
  // The sheet's user count is noted first. It must rise while the modal designer shows the sheet
  // in design mode, and fall back to this value after the designer closes, including when showing
  // throws.
  const int users = sheet_.UserCount();
  int shown = 0;
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    ++shown;
    auto& designer = dynamic_cast<TZQSheetDesigner&>(form);
    EXPECT_EQ(designer.Sheet(), &sheet_);
    EXPECT_TRUE(designer.Grid()->DesignMode());
    EXPECT_GT(sheet_.UserCount(), users);  // its grid shows the sheet
    return uikitcmds::mrCancel;
  };
  ShowSheetDesigner(&sheet_);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(sheet_.UserCount(), users);  // the designer and its grid left the sheet
  prompter_.on_show_modal = [&](uikitcmds::TForm&) -> int {
    throw std::runtime_error("no display");
  };
  EXPECT_THROW(ShowSheetDesigner(&sheet_), std::runtime_error);
  EXPECT_EQ(sheet_.UserCount(), users);  // also when showing failed
}

TEST_F(SheetDesignerTest, PictureOfTheDesignWindow) {
  sheet_.SetText(0, 0, "Designer");
  sheet_.SetText(1, 1, "42");
  designer_->resize(900, 420);
  ShowActive();
  // The grid has the keyboard, so the shortcuts reach the grid actions.
  QWidget* focus = QApplication::focusWidget();
  EXPECT_TRUE(focus == designer_->Grid() || designer_->Grid()->isAncestorOf(focus))
      << (focus ? focus->metaObject()->className() : "none");
  widgettest::SavePng(widgettest::Grab(designer_.get()), "sheet_designer_design");
}

}  // namespace
