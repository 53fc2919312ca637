// The demo end to end, offscreen and again on a virtual X server: the real
// sheet designer runs in its own modal loop on the demo's sheet while a user
// types into a cell, makes it bold, or inserts a formula, saves to a sheet
// file and closes; the demo started on that file shows the value, the
// format and the formula again.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "demo.h"
#include "jxctrls/flatlook.h"
#include "jxctrls/pickbox.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqengine/cells.h"
#include "zqengine/manager.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"
#include "zqgrid/grid.h"
#include "zqsheetdesigner/sheet_designer.h"

namespace {

using zqsheetdesigner::TZQSheetDesigner;

// Answers the dialogs from its script, and runs the designer's real modal
// loop with `drive` playing the user inside it.
class DesignerDriver : public testkit::ScriptedPrompter {
 public:
  std::function<void(TZQSheetDesigner&)> drive;
  int designers = 0;
  // With it set, saving shows the real file dialog, and the user accepts
  // the file it proposes (and replacing it, when asked); `proposed` notes
  // which file that was.
  bool real_save_dialog = false;
  QStringList proposed;

  bool SaveFile(uikitcmds::FileDialogSpec& spec) override {
    if (!real_save_dialog) return ScriptedPrompter::SaveFile(spec);
    QTimer::singleShot(0, [this] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      proposed << dialog->selectedFiles().value(0);
      // Runs inside the question a file that exists asks, if it asks.
      QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          box->button(QMessageBox::Yes)->click();
      });
      static_cast<QDialog*>(dialog)->accept();  // the Save button
    });
    return uikitcmds::QtPrompter().SaveFile(spec);
  }

  int ShowModal(uikitcmds::TForm& form) override {
    auto* designer = dynamic_cast<TZQSheetDesigner*>(&form);
    if (designer == nullptr) return ScriptedPrompter::ShowModal(form);
    ++designers;
    QTimer::singleShot(0, designer, [this, designer] {
      if (drive) drive(*designer);
      // A driver that stopped half-way (a failed assertion) still ends the loop.
      if (designer->isVisible()) designer->hide();
    });
    return form.RunModal();
  }
};

class DemoEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    zqengine::ResetManagerForTesting();
    ASSERT_TRUE(dir.isValid());
    sheetdemo::PrepareApplication();
    ports = std::make_unique<sheetdemo::QtEnginePorts>();
    sheetdemo::RegisterSheetClasses();
  }
  void TearDown() override {
    ports.reset();
    jxctrls::RemoveFlatLook();
    zqengine::ResetManagerForTesting();
  }

  // Keys go where the focus is, as a keyboard's do: the grid's pane first,
  // then the editor the first typed key opens.
  static QWidget* Focus(TZQSheetDesigner& designer) {
    QWidget* focused = QApplication::focusWidget();
    return focused != nullptr ? focused : designer.Grid();
  }
  static void Type(TZQSheetDesigner& designer, const QString& text) {
    for (QChar c : text) widgettest::Type(Focus(designer), QString(c));
  }
  static void Key(TZQSheetDesigner& designer, int key) { widgettest::Key(Focus(designer), key); }

  static std::string Text(zqengine::TZQSheet& sheet, int32_t x, int32_t y) {
    zqengine::TZQCell* cell = sheet.FindCell(x, y);
    return cell != nullptr ? cell->AsString() : std::string();
  }
  static double Value(zqengine::TZQSheet& sheet, int32_t x, int32_t y) {
    zqengine::TZQCell* cell = sheet.FindCell(x, y);
    return cell != nullptr ? cell->AsFloat() : -1;
  }
  static int32_t FontStyle(zqengine::TZQSheet& sheet, int32_t x, int32_t y) {
    zqengine::TZQCell* cell = sheet.Section(zqengine::sClient).GetCell({x, y});
    return cell != nullptr ? cell->Font().Style() : -1;
  }

  QTemporaryDir dir;
  std::unique_ptr<sheetdemo::QtEnginePorts> ports;
  DesignerDriver prompter;
};

TEST_F(DemoEndToEndTest, ATypedBoldCellSurvivesSavingAndReopening) {
  const QString path = QDir(dir.path()).filePath("demo.zqf");
  uikitcmds::PrompterScope scope(prompter);
  prompter.file_answers = {path};
  bool typed = false;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    zqengine::TZQSheet& sheet = *designer.Sheet();
    EXPECT_EQ(designer.windowTitle(), QString::fromUtf8("表单设计器"));
    designer.Grid()->setFocus();
    Type(designer, "Hello demo");
    Key(designer, Qt::Key_Return);
    ASSERT_EQ(Text(sheet, 0, 0), "Hello demo");
    EXPECT_TRUE(sheet.Modified());
    Key(designer, Qt::Key_Up);  // back to the cell typed in
    ASSERT_EQ(designer.Grid()->CurCell(), (zqbase::Point{0, 0}));
    ASSERT_TRUE(designer.Action("ZQFontBold")->Execute());
    ASSERT_EQ(FontStyle(sheet, 0, 0), zqbase::fsBold);
    widgettest::SavePng(widgettest::Grab(&designer), "sheetdemo-typed-bold");
    ASSERT_TRUE(designer.Action("AFSave")->Execute());
    EXPECT_FALSE(sheet.Modified());
    designer.close();  // saved: nothing to ask
    typed = true;
  };
  EXPECT_EQ(sheetdemo::RunDemo({}, sheetdemo::RunSheetDesigner), 0);
  ASSERT_TRUE(typed);
  EXPECT_TRUE(prompter.messages.empty()) << prompter.messages.front().text.toStdString();
  ASSERT_TRUE(QFile::exists(path));

  bool reopened = false;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    zqengine::TZQSheet& sheet = *designer.Sheet();
    EXPECT_EQ(sheet.Name(), "DemoSheet");
    EXPECT_EQ(Text(sheet, 0, 0), "Hello demo");
    EXPECT_EQ(FontStyle(sheet, 0, 0), zqbase::fsBold);
    EXPECT_FALSE(sheet.Modified());
    EXPECT_EQ(designer.SaveDialog().file_name, path) << "saving proposes the file opened";
    designer.close();
    reopened = true;
  };
  sheetdemo::DemoOptions options;
  options.file = path;
  EXPECT_EQ(sheetdemo::RunDemo(options, sheetdemo::RunSheetDesigner), 0);
  EXPECT_TRUE(reopened);
  EXPECT_EQ(prompter.designers, 2);
  EXPECT_EQ(zqengine::GetManager().SheetCount(), 0) << "the document is freed";
}

// Insert Formula, typed as a person types it after the "=" the editor
// shows, survives saving and reopening; a column widened with the mouse in
// the reopened sheet makes closing ask.
TEST_F(DemoEndToEndTest, AnInsertedFormulaSurvivesAndAWidenedColumnMakesClosingAsk) {
  const QString path = QDir(dir.path()).filePath("formula.zqf");
  uikitcmds::PrompterScope scope(prompter);
  prompter.file_answers = {path};
  bool typed = false;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    zqengine::TZQSheet& sheet = *designer.Sheet();
    designer.Grid()->setFocus();
    Key(designer, Qt::Key_Down);  // A2
    Type(designer, "6");
    Key(designer, Qt::Key_Return);
    Type(designer, "7");
    Key(designer, Qt::Key_Return);
    ASSERT_EQ(designer.Grid()->CurCell(), (zqbase::Point{0, 3}));  // A4
    ASSERT_TRUE(designer.Action("ZQInsertFormula")->Execute());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr) << "the cell is being edited";
    EXPECT_EQ(editor->text(), "=");
    Type(designer, "=A2*A3");
    Key(designer, Qt::Key_Return);
    EXPECT_EQ(Text(sheet, 0, 3), "=A2*A3");
    EXPECT_EQ(Value(sheet, 0, 3), 42.0);
    widgettest::SavePng(widgettest::Grab(&designer), "sheetdemo-formula");
    ASSERT_TRUE(designer.Action("AFSave")->Execute());
    designer.close();
    typed = true;
  };
  EXPECT_EQ(sheetdemo::RunDemo({}, sheetdemo::RunSheetDesigner), 0);
  ASSERT_TRUE(typed);
  EXPECT_TRUE(prompter.messages.empty());

  bool reopened = false;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    zqengine::TZQSheet& sheet = *designer.Sheet();
    EXPECT_EQ(Text(sheet, 0, 3), "=A2*A3");
    EXPECT_EQ(Value(sheet, 0, 3), 42.0);
    EXPECT_FALSE(sheet.Modified());
    // Column B's right border in the column band, dragged 40 pixels on.
    zqgrid::TZQView* band = designer.Grid()->View(zqengine::sCols);
    QRect px;
    ASSERT_TRUE(band->CellsToPixels({1, 0, 2, 1}, px, 0));
    const QPoint border(px.right() + 1, px.center().y());
    const int32_t width = sheet.GetLineSize(1, zqengine::sCols);
    widgettest::Press(band->viewport(), border);
    widgettest::Move(band->viewport(), border + QPoint(40, 0), Qt::LeftButton);
    widgettest::Release(band->viewport(), border + QPoint(40, 0));
    EXPECT_GT(sheet.GetLineSize(1, zqengine::sCols), width);
    prompter.message_answers = {uikitcmds::mrCancel, uikitcmds::mrNo};
    designer.close();
    EXPECT_TRUE(designer.isVisible()) << "Cancel keeps the designer open";
    designer.close();
    EXPECT_FALSE(designer.isVisible());
    reopened = true;
  };
  sheetdemo::DemoOptions options;
  options.file = path;
  EXPECT_EQ(sheetdemo::RunDemo(options, sheetdemo::RunSheetDesigner), 0);
  EXPECT_TRUE(reopened);
  ASSERT_EQ(prompter.messages.size(), 2u) << "closing asked, both times";
  EXPECT_EQ(prompter.messages[0].text, "The sheet has been changed. Save the changes?");
  EXPECT_EQ(prompter.messages[0].buttons, uikitcmds::mbYesNoCancel);
}

// The demo started from another folder on a file named relative to it:
// Save, and Close answered with Yes, write that file through the real file
// dialog, and nothing lands in the current folder.
TEST_F(DemoEndToEndTest, ARelativelyNamedFileIsTheOneSaved) {
  ASSERT_TRUE(QDir(dir.path()).mkpath("work"));
  const QString path = QDir(dir.path()).filePath("work/s1.zqf");
  {
    zqengine::TZQSheet written;
    written.SetText(0, 0, "as written");
    written.SaveToFile(path.toStdString());
  }
  const QString started_in = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir.path()));
  uikitcmds::PrompterScope scope(prompter);
  prompter.real_save_dialog = true;
  prompter.message_answers = {uikitcmds::mrYes};
  bool ran = false;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    zqengine::TZQSheet& sheet = *designer.Sheet();
    ASSERT_EQ(Text(sheet, 0, 0), "as written");
    designer.Grid()->setFocus();
    Type(designer, "saved");
    Key(designer, Qt::Key_Return);
    ASSERT_TRUE(designer.Action("AFSave")->Execute());
    EXPECT_FALSE(sheet.Modified());
    // Back from the dialog (the offscreen window system may leave no window
    // active after it).
    designer.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    designer.Grid()->setFocus();
    Type(designer, "closed");
    Key(designer, Qt::Key_Return);
    designer.close();  // Yes: save
    EXPECT_FALSE(designer.isVisible());
    ran = true;
  };
  sheetdemo::DemoOptions options;
  options.file = "work/s1.zqf";
  EXPECT_EQ(sheetdemo::RunDemo(options, sheetdemo::RunSheetDesigner), 0);
  ASSERT_TRUE(QDir::setCurrent(started_in));
  ASSERT_TRUE(ran);
  EXPECT_EQ(prompter.proposed.join('|').toStdString(),
            QStringList({path, path}).join('|').toStdString());
  EXPECT_EQ(
      QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join('|').toStdString(),
      "work")
      << "nothing is written in the current folder";
  zqengine::TZQSheet reread;
  reread.LoadFromFile(path.toStdString());
  EXPECT_EQ(Text(reread, 0, 0), "saved");
  EXPECT_EQ(Text(reread, 0, 1), "closed");
}

// The tool bar's font and size lists: an item picked with the mouse, or
// with the arrow keys and Enter, formats the selected cell and stays in its
// box, and the keyboard goes back to the grid.
TEST_F(DemoEndToEndTest, AFontAndASizePickedFromTheListsFormatTheSelectedCell) {
  uikitcmds::PrompterScope scope(prompter);
  bool ran = false;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    zqengine::TZQSheet& sheet = *designer.Sheet();
    auto* font_box = designer.findChild<jxctrls::TJXFontBox*>("CFFontSelect");
    auto* size_box = designer.findChild<jxctrls::TJXFontSizeBox*>("CFFontSize");
    ASSERT_NE(font_box, nullptr);
    ASSERT_NE(size_box, nullptr);
    ASSERT_GE(font_box->count(), 4);
    auto in_grid = [&] {
      QWidget* focus = QApplication::focusWidget();
      return focus != nullptr && (focus == designer.Grid() || designer.Grid()->isAncestorOf(focus));
    };
    auto open_by_mouse = [&](jxctrls::TJXPickList* box) {
      widgettest::WindowClick(box, QPoint(box->width() - 5, box->height() / 2));  // the arrow
      return QTest::qWaitFor([box] { return box->view()->isVisible(); });
    };
    auto pick_by_mouse = [&](jxctrls::TJXPickList* box, int index) {
      QAbstractItemView* view = box->view();
      const QModelIndex item = view->model()->index(index, 0);
      view->scrollTo(item);
      const QPoint at = view->visualRect(item).center();
      QTest::mouseMove(view->window()->windowHandle(), view->viewport()->mapTo(view->window(), at));
      widgettest::WindowClick(view->viewport(), at);
    };
    auto pick_by_keys = [&](jxctrls::TJXPickList* box, int downs) {
      box->setFocus();
      QTest::keyClick(box->window()->windowHandle(), Qt::Key_F4);
      if (!QTest::qWaitFor([box] { return box->view()->isVisible(); })) return false;
      QWindow* list = box->view()->window()->windowHandle();
      for (int i = 0; i < downs; ++i) QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
      return true;
    };
    auto cell_font = [&]() -> zqengine::TZQFont& { return sheet.FindCell(0, 0)->Font(); };

    designer.Grid()->setFocus();
    Type(designer, "picked");
    Key(designer, Qt::Key_Return);
    Key(designer, Qt::Key_Up);
    ASSERT_EQ(designer.Grid()->CurCell(), (zqbase::Point{0, 0}));
    // The cell starts in the list's first font.
    cell_font().SetName(font_box->itemText(0).toStdString());
    designer.UpdateSelProps();
    ASSERT_EQ(font_box->currentIndex(), 0);

    ASSERT_TRUE(open_by_mouse(font_box));
    pick_by_mouse(font_box, 2);
    EXPECT_EQ(cell_font().Name(), font_box->itemText(2).toStdString()) << "a font clicked";
    EXPECT_EQ(font_box->currentText(), font_box->itemText(2));
    EXPECT_TRUE(QTest::qWaitFor(in_grid));

    ASSERT_TRUE(pick_by_keys(font_box, 1));
    EXPECT_EQ(cell_font().Name(), font_box->itemText(3).toStdString()) << "Down, Enter";
    EXPECT_EQ(font_box->currentText(), font_box->itemText(3));
    EXPECT_TRUE(QTest::qWaitFor(in_grid));

    const int size_14 = size_box->findText("14");
    ASSERT_GE(size_14, 0);
    ASSERT_TRUE(open_by_mouse(size_box));
    pick_by_mouse(size_box, size_14);
    EXPECT_EQ(cell_font().Size(), 14) << "a size clicked";
    EXPECT_EQ(size_box->currentText(), "14");
    EXPECT_EQ(cell_font().Name(), font_box->itemText(3).toStdString());
    EXPECT_TRUE(QTest::qWaitFor(in_grid));

    ASSERT_TRUE(pick_by_keys(size_box, 2));
    EXPECT_EQ(cell_font().Size(), 20) << "Down, Down, Enter";
    EXPECT_EQ(size_box->currentText(), "20");
    EXPECT_TRUE(QTest::qWaitFor(in_grid));
    EXPECT_EQ(designer.Grid()->CurCell(), (zqbase::Point{0, 0}));
    // The row fits the text in the font shown (the size action's AutoHeight).
    EXPECT_GT(sheet.GetLineSize(0, zqengine::sRows), 25);
    widgettest::SavePng(widgettest::Grab(&designer), "sheetdemo-font-and-size-picked");
    sheet.SetModified(false);  // nothing to save here
    designer.close();
    ran = true;
  };
  EXPECT_EQ(sheetdemo::RunDemo({}, sheetdemo::RunSheetDesigner), 0);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(prompter.messages.empty());
}

// The pages a PDF file holds, read from its page objects; -1 without a file.
int PdfPageCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  return static_cast<int>(QString::fromLatin1(file.readAll()).count(page));
}

TEST_F(DemoEndToEndTest, CtrlPPrintsTheSheetThroughThePrintDialog) {
  const QString pdf = QDir(dir.path()).filePath("printed.pdf");
  uikitcmds::PrompterScope scope(prompter);
  // A person choosing "print to file" in the print dialog.
  prompter.on_print_dialog = [&](uikitcmds::PrintDialogSpec& spec) {
    if (spec.printer == nullptr) return false;
    spec.printer->setOutputFormat(QPrinter::PdfFormat);
    spec.printer->setOutputFileName(pdf);
    spec.range = uikitcmds::TPrintRange::prAllPages;
    return true;
  };
  int pages = 0;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&designer));
    zqengine::TZQSheet& sheet = *designer.Sheet();
    sheet.SetRowCount(120);  // more than one page
    designer.Grid()->setFocus();
    Type(designer, "printed");
    Key(designer, Qt::Key_Return);
    QTest::keyClick(Focus(designer), Qt::Key_P, Qt::ControlModifier);
    pages = sheet.PageCount();
    sheet.SetModified(false);  // nothing to save here
    designer.close();
  };
  EXPECT_EQ(sheetdemo::RunDemo({}, sheetdemo::RunSheetDesigner), 0);
  ASSERT_EQ(prompter.print_dialogs.size(), 1u) << "Ctrl+P opens the print dialog once";
  EXPECT_EQ(prompter.print_dialogs[0].max_page, pages);
  EXPECT_GT(pages, 1);
  EXPECT_EQ(PdfPageCount(pdf), pages);
  EXPECT_TRUE(prompter.messages.empty());
}

TEST_F(DemoEndToEndTest, ClosingAtOnceAsksNothingAndWritesNothing) {
  uikitcmds::PrompterScope scope(prompter);
  bool styler_enabled = false;
  prompter.drive = [&](TZQSheetDesigner& designer) {
    // The styler exists from the start, so its command is offered at once.
    uikitcmds::TCustomAction* styler = designer.Action("ZQSheetStyler");
    ASSERT_NE(styler, nullptr);
    styler->Update();
    styler_enabled = styler->Enabled();
    designer.close();
    EXPECT_FALSE(designer.isVisible());
  };
  EXPECT_EQ(sheetdemo::RunDemo({}, sheetdemo::RunSheetDesigner), 0);
  EXPECT_EQ(prompter.designers, 1);
  EXPECT_TRUE(prompter.messages.empty());
  EXPECT_TRUE(styler_enabled);
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

}  // namespace
