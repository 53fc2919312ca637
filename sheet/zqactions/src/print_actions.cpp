#include "zqactions/print_actions.h"

#include <QPrinter>

#include "uikitcmds/prompt.h"
#include "zqbase/ports.h"
#include "zqengine/manager.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"
#include "zqqt/qt_printer.h"

using zqengine::GetManager;
using zqengine::IsEmptyRange;
using zqengine::kBothAxes;
using zqengine::PrintRange;
using zqengine::TZQProRange;
using zqengine::TZQSheet;
using zqgridport::ZQActionGrid;

namespace zqactions {

QPrinter* PortPrinterDevice() {
  auto* port = dynamic_cast<zqqt::QtPrinter*>(zqbase::CurrentPorts().printer);
  return port != nullptr ? port->Device() : nullptr;
}

void TZQSheetPageSetup::ExecuteGrid(ZQActionGrid* /*grid*/) {
  if (uikitcmds::GetPrompter().PrinterSetup(PortPrinterDevice()))
    GetManager().UpdatePrinterMetrics();
}

void TZQSheetPrint::ExecuteGrid(ZQActionGrid* grid) {
  TZQSheet* sheet = grid->GridSheet();
  if (sheet == nullptr) return;
  // The page count below must be that of the printer the dialog starts on.
  GetManager().UpdatePrinterMetrics();

  TZQProRange* selection = grid->GridSelection();
  TPrintDialogOptions options = options_;
  if (selection == nullptr || IsEmptyRange(*selection)) options &= ~poSelection;

  uikitcmds::PrintDialogSpec dialog;
  dialog.allow_page_nums = (options & poPageNums) != 0;
  dialog.allow_selection = (options & poSelection) != 0;
  if (dialog.allow_selection && !selection->IsSingle()) {
    dialog.range = uikitcmds::TPrintRange::prSelection;
  }
  const int pages = sheet->PageCount();
  dialog.copies = 1;
  dialog.min_page = 1;
  dialog.max_page = pages;
  dialog.from_page = 1;
  dialog.to_page = pages;
  dialog.printer = PortPrinterDevice();
  if (dialog.printer != nullptr) dialog.printer->setCopyCount(1);
  if (!uikitcmds::GetPrompter().PrintDialog(dialog)) return;
  // The dialog may have chosen another printer, paper or a PDF file: the
  // pages are cut for the device they are printed on.
  if (dialog.printer != nullptr) GetManager().UpdatePrinterMetrics();

  switch (dialog.range) {
    case uikitcmds::TPrintRange::prAllPages:
      sheet->PrintSheet();
      break;
    case uikitcmds::TPrintRange::prSelection:
      // Only when it was offered: a dialog cannot choose what it hid.
      if (dialog.allow_selection) PrintRange(*selection, std::string(), kBothAxes);
      break;
    case uikitcmds::TPrintRange::prPageNums:
      if (dialog.from_page > 0 && dialog.to_page >= dialog.from_page) {
        sheet->PrintPages(dialog.from_page, dialog.to_page);
      }
      break;
  }
}

}  // namespace zqactions
