// The printing actions on a real sheet: the print dialog's offer follows the
// selection, the answer prints the whole sheet, the selection or a run of
// pages into a real PDF file, Cancel prints nothing, and a confirmed printer
// set-up makes the manager read the printer again.
#include "zqactions/print_actions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "action_fixture.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqengine/cells.h"
#include "zqqt/qt_printer.h"

namespace {

using namespace zqbase;

using namespace zqengine;

using namespace zqactions;
using testkit::FakeGrid;
using testkit::GridActionFixture;
using uikitcmds::TPrintRange;

// The pages a PDF file holds, read from its page objects; -1 without a file.
int PdfPageCount(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  // The lookahead drops /Pages, the page tree's own node, and any longer name, so only single
  // pages are counted. The bytes are read as Latin-1, so each byte maps to one character.
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  return static_cast<int>(QString::fromLatin1(file.readAll()).count(page));
}

class PrintActionsTest : public GridActionFixture {
 protected:
  // Each test gets its own PDF, named after the test, so files from separate tests never collide.
  void SetUp() override {
    GridActionFixture::SetUp();
    // After a fatal failure in the base set-up there is nothing to print on, so no printer port is
    // swapped in.
    if (HasFatalFailure()) return;
    const QString dir = QString::fromStdString(widgettest::OutputDir()) + "/sheet-print";
    QDir().mkpath(dir);
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    pdf_path = dir + "/" + info->name() + ".pdf";
    // A file left by an earlier run would let the existence and page-count checks judge stale
    // output.
    QFile::remove(pdf_path);
    pdf = zqqt::QtPrinter::ForPdf(pdf_path, 300);
    UsePrinter(pdf.get());
  }
  void TearDown() override {
    // The printer goes back before the manager is made again.
    form.reset();
    sheet.reset();
    // Only the ports seen before the first UsePrinter are restored. A test that swaps printers
    // twice still leaves the original ports behind.
    if (ports_saved) zqbase::SetPorts(saved_ports);
    GridActionFixture::TearDown();
  }
  void FillSheet(TZQSheet& fresh) override {
    fresh.SetColCount(6);
    // Text in every row of column 0 gives the sheet at least three pages, which several tests
    // assert before using page numbers.
    fresh.SetRowCount(240);  // several A4 pages of default rows
    for (int32_t y = 0; y < 240; ++y) fresh.SetText(0, y, "row " + std::to_string(y + 1));
  }

  // Only the printer slot of the current ports changes. The manager must then re-read the printer,
  // or PageCount and PageRect still follow the old one.
  void UsePrinter(zqbase::PrinterPort* printer) {
    zqbase::Ports ports = zqbase::CurrentPorts();
    ports.printer = printer;
    const zqbase::Ports previous = zqbase::SetPorts(ports);
    if (!ports_saved) saved_ports = previous;
    ports_saved = true;
    GetManager().UpdatePrinterMetrics();
  }

  // Prints with the dialog answered by `answer` (which may change the dialog's answer;
  // false is Cancel); returns the dialog as it was offered.
  uikitcmds::PrintDialogSpec Print(const std::function<bool(uikitcmds::PrintDialogSpec&)>& answer,
                                   TPrintDialogOptions options = poPageNums | poSelection) {
    // The scripted prompter answers the print dialog while the scope lives, and records each
    // dialog it is shown.
    testkit::ScriptedPrompter prompter;
    prompter.on_print_dialog = answer;
    uikitcmds::PrompterScope scope(prompter);
    auto* print = Add<TZQSheetPrint>();
    print->SetOptions(options);
    // Execute reports success even when the dialog is cancelled; CancellingPrintsNothing relies on
    // that.
    EXPECT_TRUE(print->Execute());
    EXPECT_EQ(prompter.print_dialogs.size(), 1u);
    // Without a recorded dialog a default spec comes back, so the caller's checks fail instead of
    // indexing an empty vector.
    return prompter.print_dialogs.empty() ? uikitcmds::PrintDialogSpec{}
                                          : prompter.print_dialogs[0];
  }

  QString pdf_path;
  // Owns the PDF printer installed in SetUp. It is destroyed only after TearDown has put the ports
  // back.
  std::unique_ptr<zqqt::QtPrinter> pdf;
  zqbase::Ports saved_ports;
  bool ports_saved = false;
};

TEST_F(PrintActionsTest, TheWholeSheetPrintsEveryPage) {
  const int pages = sheet->PageCount();
  ASSERT_GE(pages, 3);
  // The answer keeps the whole-sheet range. The offer must span page 1 to the last page, with one
  // copy.
  const uikitcmds::PrintDialogSpec offered = Print([](uikitcmds::PrintDialogSpec& spec) {
    spec.range = TPrintRange::prAllPages;
    return true;
  });
  EXPECT_EQ(offered.copies, 1);
  EXPECT_EQ(offered.min_page, 1);
  EXPECT_EQ(offered.max_page, pages);
  EXPECT_EQ(offered.from_page, 1);
  EXPECT_EQ(offered.to_page, pages);
  EXPECT_TRUE(offered.allow_page_nums);
  // Both the file's page objects and the printer's own count must equal the sheet's pagination.
  EXPECT_EQ(PdfPageCount(pdf_path), pages);
  EXPECT_EQ(pdf->PagesPrinted(), pages);
}

TEST_F(PrintActionsTest, ASelectionPrintsItsOwnCellsAndLeavesTheSheetsSettings) {
  // The right and bottom edges are excluded, so the selection is columns 0-1 by rows 0-2. At scale
  // 50 it must fit one page, and printing it must leave the scale and print area untouched.
  sheet->SetPrintScale(50);
  grid->selected = {0, 0, 2, 3};
  const uikitcmds::PrintDialogSpec offered =
      Print([](uikitcmds::PrintDialogSpec&) { return true; });
  EXPECT_TRUE(offered.allow_selection);
  EXPECT_EQ(offered.range, TPrintRange::prSelection) << "a multi-cell selection is preselected";
  EXPECT_EQ(PdfPageCount(pdf_path), 1);
  EXPECT_EQ(sheet->PrintScale(), 50);
  EXPECT_TRUE(sheet->PrintArea().IsEmpty());
}

TEST_F(PrintActionsTest, ARunOfPagesPrintsThosePages) {
  ASSERT_GE(sheet->PageCount(), 3);
  // Pages 2 to 3 are inclusive, so the file holds two pages.
  Print([](uikitcmds::PrintDialogSpec& spec) {
    spec.range = TPrintRange::prPageNums;
    spec.from_page = 2;
    spec.to_page = 3;
    return true;
  });
  EXPECT_EQ(PdfPageCount(pdf_path), 2);
}

TEST_F(PrintActionsTest, CancellingPrintsNothing) {
  grid->selected = {0, 0, 3, 3};
  Print([](uikitcmds::PrintDialogSpec&) { return false; });
  EXPECT_FALSE(QFile::exists(pdf_path));
  EXPECT_EQ(pdf->PagesPrinted(), 0);
}

TEST_F(PrintActionsTest, TheSelectionChoiceFollowsTheSelection) {
  struct Case {
    const char* what;
    Rect selected;
    TPrintDialogOptions options;
    bool offered;
    TPrintRange preselected;
  };
  // One cell offers the selection without preselecting it, and two cells preselect it. An empty
  // rectangle offers nothing, and without poSelection the choice is never offered.
  const Case cases[] = {
      {"one cell", {2, 2, 3, 3}, poPageNums | poSelection, true, TPrintRange::prAllPages},
      {"several cells", {2, 2, 4, 3}, poPageNums | poSelection, true, TPrintRange::prSelection},
      {"nothing selected", {2, 2, 2, 2}, poPageNums | poSelection, false, TPrintRange::prAllPages},
      {"not asked for", {2, 2, 4, 3}, poPageNums, false, TPrintRange::prAllPages},
  };
  for (const Case& c : cases) {
    grid->selected = c.selected;
    // A dialog that picks the selection anyway prints nothing it did not offer.
    const uikitcmds::PrintDialogSpec offered = Print(
        [](uikitcmds::PrintDialogSpec& spec) {
          spec.range = TPrintRange::prSelection;
          // Cancels wherever the selection was offered. Only the cases that did not offer it reach
          // the action with prSelection, and none may create the file checked after the loop.
          return !spec.allow_selection;
        },
        c.options);
    EXPECT_EQ(offered.allow_selection, c.offered) << c.what;
    EXPECT_EQ(offered.range, c.preselected) << c.what;
    // The page-number choice follows poPageNums alone, whatever the selection.
    EXPECT_EQ(offered.allow_page_nums, (c.options & poPageNums) != 0) << c.what;
  }
  EXPECT_FALSE(QFile::exists(pdf_path));
}

// Answers the printer set-up as a person choosing other paper would.
class PaperPrompter : public testkit::ScriptedPrompter {
 public:
  // Keeps the recording printer so that each set-up can change the paper the manager would read.
  explicit PaperPrompter(zqbase::RecordingPrinter& printer) : printer_(printer) {}
  bool confirm = false;
  QPrinter* shown = nullptr;
  int setups = 0;
  // The printer's metrics change on every call, confirmed or not. Only a confirmed set-up should
  // make the manager read them again.
  bool PrinterSetup(QPrinter* printer) override {
    ++setups;
    shown = printer;
    printer_.SetMetrics(zqbase::PrinterMetrics{600, 600, 6744, 4676});  // landscape
    return confirm;
  }

 private:
  zqbase::RecordingPrinter& printer_;
};

TEST_F(PrintActionsTest, AConfirmedPrinterSetUpRepaginates) {
  zqbase::RecordingPrinter printer;
  UsePrinter(&printer);
  // The starting page rect must be taller than wide, so that the switch to wider metrics shows.
  const zqbase::Rect portrait = GetManager().PageRect();
  ASSERT_GT(portrait.bottom, portrait.right);
  PaperPrompter prompter(printer);
  uikitcmds::PrompterScope scope(prompter);
  auto* setup = Add<TZQSheetPageSetup>();

  // This first set-up is cancelled: the printer already has new metrics, yet the page rect must
  // stay as it was.
  ASSERT_TRUE(setup->Execute());
  EXPECT_EQ(prompter.setups, 1);
  EXPECT_EQ(GetManager().PageRect(), portrait) << "cancelled: the manager was not told";

  prompter.confirm = true;
  ASSERT_TRUE(setup->Execute());
  EXPECT_EQ(prompter.setups, 2);
  EXPECT_GT(GetManager().PageRect().right, GetManager().PageRect().bottom);
  EXPECT_EQ(prompter.shown, nullptr) << "no system printer behind a recording port";
}

TEST_F(PrintActionsTest, TheDialogsSetUpTheSystemPrinterBehindThePort) {
  auto system = zqqt::QtPrinter::ForDefaultPrinter();
  // The default printer must expose a QPrinter device, and both dialogs must receive that same
  // device.
  ASSERT_NE(system->Device(), nullptr);
  UsePrinter(system.get());
  zqbase::RecordingPrinter unused;
  PaperPrompter prompter(unused);
  uikitcmds::PrompterScope scope(prompter);
  ASSERT_TRUE(Add<TZQSheetPageSetup>()->Execute());
  EXPECT_EQ(prompter.shown, system->Device());
  prompter.on_print_dialog = [](uikitcmds::PrintDialogSpec&) { return false; };
  ASSERT_TRUE(Add<TZQSheetPrint>()->Execute());
  ASSERT_EQ(prompter.print_dialogs.size(), 1u);
  EXPECT_EQ(prompter.print_dialogs[0].printer, system->Device());
}

TEST_F(PrintActionsTest, ThePrintDialogCanSendTheSystemPrinterIntoAPdfFile) {
  auto system = zqqt::QtPrinter::ForDefaultPrinter();
  UsePrinter(system.get());
  testkit::ScriptedPrompter prompter;
  // What a person choosing "print to file" leaves in the printer.
  prompter.on_print_dialog = [this](uikitcmds::PrintDialogSpec& spec) {
    // Without a device to redirect, the answer cancels, and the page checks below then fail.
    if (spec.printer == nullptr) return false;
    spec.printer->setOutputFormat(QPrinter::PdfFormat);
    spec.printer->setOutputFileName(pdf_path);
    spec.printer->setPageSize(QPageSize(QPageSize::A5));
    spec.range = TPrintRange::prAllPages;
    return true;
  };
  uikitcmds::PrompterScope scope(prompter);
  const int a4_pages = sheet->PageCount();
  ASSERT_TRUE(Add<TZQSheetPrint>()->Execute());
  // Cut for the paper chosen in the dialog: A5 holds fewer rows than A4.
  const int pages = sheet->PageCount();
  EXPECT_GT(pages, a4_pages);
  EXPECT_EQ(PdfPageCount(pdf_path), pages);
  EXPECT_EQ(system->PagesPrinted(), pages);
}

TEST_F(PrintActionsTest, ReadOnlySheetsPrintButNeedAGrid) {
  // A read-only sheet leaves both actions enabled. Detaching the sheet from the grid disables
  // printing.
  sheet->SetReadOnly(true);
  auto* print = Add<TZQSheetPrint>();
  auto* setup = Add<TZQSheetPageSetup>();
  print->Update();
  setup->Update();
  EXPECT_TRUE(print->Enabled());
  EXPECT_TRUE(setup->Enabled());
  grid->sheet = nullptr;
  print->Update();
  EXPECT_FALSE(print->Enabled());
}

}  // namespace
