// Dialog components: non-visual helpers a form keeps next to its grid to run
// a designer from code. Each Execute creates a fresh designer, hands it the
// object, hides pages as the options say, forwards the designer's apply,
// show and close notifications, runs it modally and frees it again.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "zqdesigners/cell_designer.h"

namespace zqdesigners {

// The first six options hide the page of the same index; doNoApply hides
// the Apply button.
enum TZQCellDesignerOption : int {
  doNoControl,
  doNoLayout,
  doNoColor,
  doNoFont,
  doNoBorder,
  doNoBasedOn,
  doNoApply,
};
using TZQCellDesignerOptions = uint8_t;
inline constexpr TZQCellDesignerOptions OptionBit(TZQCellDesignerOption option) {
  return static_cast<TZQCellDesignerOptions>(1u << option);
}

class TZQDialog : public QObject {
 public:
  explicit TZQDialog(QObject* owner = nullptr) : QObject(owner) {}

  // Fired when the designer is shown and when it closes; sender = the dialog.
  std::function<void(QObject* sender)> OnShow;
  std::function<void(QObject* sender)> OnClose;

 protected:
  // A new designer form, built and ready to load.
  virtual std::unique_ptr<TZQCellDesigner> CreateDesigner() = 0;
  // Binds the show and close notifications to the dialog's.
  void ForwardShowAndClose(TZQCellDesigner& designer);
};

class TZQProCellDialog : public TZQDialog {
 public:
  using TZQDialog::TZQDialog;

  TZQCellDesignerOptions Options() const { return options_; }
  void SetOptions(TZQCellDesignerOptions options) { options_ = options; }

  // Fired once per apply that wrote something; sender = the dialog.
  std::function<void(QObject* sender)> OnApply;

 protected:
  // Runs a fresh designer: `load` hands it the object, then the pages and
  // buttons are set up; true when the user closed it with OK. The designer
  // is freed on every path, and nothing is shown when setting up fails.
  bool Run(const std::function<void(TZQCellDesigner&)>& load);
  // Apply forwarding, page hiding (raises EZQGridError "No Visible Pages
  // Selected" when none of the six remains), the first visible page made
  // current, and the button layout without Apply.
  virtual void InitDesigner(TZQCellDesigner& designer);

 private:
  TZQCellDesignerOptions options_ = 0;
};

// Runs the cell designer on any style-bearing object.
class TZQCellDialog : public TZQProCellDialog {
 public:
  using TZQProCellDialog::TZQProCellDialog;

  bool Execute(zqengine::TZQPersistent* object);

 protected:
  std::unique_ptr<TZQCellDesigner> CreateDesigner() override;
};

// The fallback when no dialog component is at hand: a cell dialog with no
// options, run once on `object`.
bool ShowCellDesigner(zqengine::TZQPersistent* object);

}  // namespace zqdesigners
