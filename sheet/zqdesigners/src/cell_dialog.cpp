#include "zqdesigners/cell_dialog.h"

#include "zqengine/errors.h"

namespace zqdesign {

void TZQDialog::ForwardShowAndClose(TZQCellDesigner& designer) {
  designer.OnShow = [this](uikit::TForm*) {
    if (OnShow) OnShow(this);
  };
  designer.OnClose = [this](uikit::TForm*, uikit::TCloseAction&) {
    if (OnClose) OnClose(this);
  };
}

bool TZQProCellDialog::Run(const std::function<void(TZQCellDesigner&)>& load) {
  // The unique_ptr frees the designer also when loading or setting up raises.
  std::unique_ptr<TZQCellDesigner> designer = CreateDesigner();
  ForwardShowAndClose(*designer);
  load(*designer);
  InitDesigner(*designer);
  return designer->ShowModal() == uikit::mrOk;
}

void TZQProCellDialog::InitDesigner(TZQCellDesigner& designer) {
  designer.OnApply = [this](QObject*) {
    if (OnApply) OnApply(this);
  };

  QTabWidget* pages = designer.Pages();
  int lowest_visible = -1;
  for (int index = kDesignerPageCount - 1; index >= 0; --index) {
    const bool hidden_by_option = (options_ & (1u << index)) != 0;
    const bool visible = pages->isTabVisible(index) && !hidden_by_option;
    pages->setTabVisible(index, visible);
    if (visible) lowest_visible = index;
  }
  if (lowest_visible < 0) throw zq::EZQGridError("No Visible Pages Selected");
  pages->setCurrentIndex(lowest_visible);

  if ((options_ & OptionBit(doNoApply)) != 0) {
    QPushButton* ok = designer.OKButton();
    QPushButton* cancel = designer.CancelButton();
    QPushButton* apply = designer.ApplyButton();
    apply->hide();
    ok->move(cancel->pos());
    cancel->move(apply->pos());
  }
}

bool TZQCellDialog::Execute(zq::TZQPersistent* object) {
  return Run([object](TZQCellDesigner& designer) { designer.SetObject(object); });
}

std::unique_ptr<TZQCellDesigner> TZQCellDialog::CreateDesigner() {
  // Created without a parent: a modal top-level form, freed by Run.
  return std::unique_ptr<TZQCellDesigner>(uikit::TForm::Create<TZQCellDesigner>());
}

bool ShowCellDesigner(zq::TZQPersistent* object) {
  TZQCellDialog dialog;
  return dialog.Execute(object);
}

}  // namespace zqdesign
