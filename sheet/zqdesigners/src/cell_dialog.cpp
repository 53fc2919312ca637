/*
 * Runs the cell designer as a modal dialog. Run creates the designer, forwards its show and close
 * events to this dialog's own handlers, lets the caller load it, and then has InitDesigner set up
 * pages and buttons from the option bits. Run returns true only when the form closes with OK.
 */
#include "zqdesigners/cell_dialog.h"

#include "zqengine/errors.h"

namespace zqdesigners {

void TZQDialog::ForwardShowAndClose(TZQCellDesigner& designer) {
  designer.OnShow = [this](uikitcmds::TForm*) {
    if (OnShow) OnShow(this);
  };
  designer.OnClose = [this](uikitcmds::TForm*, uikitcmds::TCloseAction&) {
    if (OnClose) OnClose(this);
  };
}

bool TZQProCellDialog::Run(const std::function<void(TZQCellDesigner&)>& load) {
  // The unique_ptr frees the designer also when loading or setting up raises.
  std::unique_ptr<TZQCellDesigner> designer = CreateDesigner();
  ForwardShowAndClose(*designer);
  load(*designer);
  InitDesigner(*designer);
  return designer->ShowModal() == uikitcmds::mrOk;
}

void TZQProCellDialog::InitDesigner(TZQCellDesigner& designer) {
  designer.OnApply = [this](QObject*) {
    if (OnApply) OnApply(this);
  };

  QTabWidget* pages = designer.Pages();
  int lowest_visible = -1;
  for (int index = kDesignerPageCount - 1; index >= 0; --index) {
    // Bit i of options_ hides page i. The loop counts down so that lowest_visible ends on the
    // first visible page: with pages 0 and 1 hidden, page 2 is shown first.
    const bool hidden_by_option = (options_ & (1u << index)) != 0;
    const bool visible = pages->isTabVisible(index) && !hidden_by_option;
    pages->setTabVisible(index, visible);
    if (visible) lowest_visible = index;
  }
  if (lowest_visible < 0) throw zqengine::EZQGridError("No Visible Pages Selected");
  pages->setCurrentIndex(lowest_visible);

  // Apply is hidden. OK moves into Cancel's place and Cancel into Apply's, so no gap is left.
  if ((options_ & OptionBit(doNoApply)) != 0) {
    QPushButton* ok = designer.OKButton();
    QPushButton* cancel = designer.CancelButton();
    QPushButton* apply = designer.ApplyButton();
    apply->hide();
    ok->move(cancel->pos());
    cancel->move(apply->pos());
  }
}

bool TZQCellDialog::Execute(zqengine::TZQPersistent* object) {
  return Run([object](TZQCellDesigner& designer) { designer.SetObject(object); });
}

std::unique_ptr<TZQCellDesigner> TZQCellDialog::CreateDesigner() {
  // Created without a parent: a modal top-level form, freed by Run.
  return std::unique_ptr<TZQCellDesigner>(uikitcmds::TForm::Create<TZQCellDesigner>());
}

bool ShowCellDesigner(zqengine::TZQPersistent* object) {
  TZQCellDialog dialog;
  return dialog.Execute(object);
}

}  // namespace zqdesigners
