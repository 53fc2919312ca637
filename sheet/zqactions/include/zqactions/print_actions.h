// The printing actions: the printer set-up and printing the active grid's
// sheet - all of it, the selected cells, or a run of pages. Both ask through
// the dialog seam (uikitcmds::GetPrompter), so tests answer the dialogs.
//
// The dialogs set up the system printer behind the printer port when the
// port is the Qt printer; a port without one (a PDF file) leaves the dialogs
// a printer of their own, whose settings printing does not use.
#pragma once

#include <cstdint>

#include "zqactions/grid_action.h"

class QPrinter;

namespace zqactions {

// What the print dialog offers besides printing everything.
using TPrintDialogOptions = uint8_t;
inline constexpr TPrintDialogOptions poPageNums = 0x01;   // a from-to run of pages
inline constexpr TPrintDialogOptions poSelection = 0x02;  // the selected cells

// The system printer the print and page-setup dialogs set up: the one behind
// the current printer port, null when the port has none.
QPrinter* PortPrinterDevice();

// Shows the printer set-up; once confirmed, the manager reads the printer's
// resolution and page again, so pagination follows the new paper.
class TZQSheetPageSetup : public TZQReadOnlyAction {
 public:
  using TZQReadOnlyAction::TZQReadOnlyAction;
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;
};

// Asks what to print and prints it: the whole sheet, the selection (without
// a document title, at 100 % with both title axes, the sheet's own settings
// put back afterwards) or the pages chosen. The selection choice is offered
// only for a non-empty selection, and preselected when it covers more than
// one cell. Printer errors propagate to the caller's error display.
class TZQSheetPrint : public TZQReadOnlyAction {
 public:
  using TZQReadOnlyAction::TZQReadOnlyAction;
  TPrintDialogOptions Options() const { return options_; }
  void SetOptions(TPrintDialogOptions options) { options_ = options; }
  void ExecuteGrid(zqgridport::ZQActionGrid* grid) override;

 private:
  TPrintDialogOptions options_ = poPageNums | poSelection;
};

}  // namespace zqactions
