/*
 * Builds and runs a fixed-size properties dialog for one object, with six tabbed pages and OK,
 * Cancel and Apply buttons. SetObject reads every design group into the pages, enables or disables
 * them, and clears the modified set. SetModifiedGroups enables Apply only while some group is
 * marked. Apply writes just the marked groups, clears the set, then fires OnApply. Build must run
 * first, because EnablePages and SetModifiedGroups use pages_ and apply_.
 */
#include "zqdesigners/cell_designer.h"

#include <QTabBar>

#include "zqdesigners/icons.h"

namespace zqdesign {
namespace {

struct PageInfo {
  const char* name;
  const char* caption;
};
// Tab indices follow this order, so setTabVisible(dpBasedOn) and Page(index) rely on it matching
// the designer's page numbering.
const PageInfo kPages[kDesignerPageCount] = {
    {"PageControl", "Control"}, {"PageLayout", "Layout"}, {"PageColor", "Color"},
    {"PageFont", "Font"},       {"PageBorder", "Border"}, {"PageBasedOn", "Based On"},
};

// All buttons share one row and size; only x differs. Auto-default is off so a focused button does
// not take over Enter from OK, which is made default later.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int x) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(x, 294, 75, 25);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TZQCellDesigner::TZQCellDesigner(QWidget* parent) : TForm(parent) {}

void TZQCellDesigner::Build() {
  SetName("ZQCellDesigner");
  setFixedSize(364, 324);
  setWindowIcon(FormIconOf(FormIcon::CellDesigner));
  SetPosition(uikit::TPosition::poScreenCenter);

  pages_ = new QTabWidget(this);
  pages_->setObjectName("Pages");
  pages_->setGeometry(6, 6, 352, 282);
  for (const PageInfo& info : kPages) {
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(info.name));
    pages_->addTab(page, QString::fromLatin1(info.caption));
  }
  // The "Based On" page is shown only for objects that can be based on a style.
  pages_->setTabVisible(dpBasedOn, false);

  ok_ = MakeButton(this, "BOK", "OK", 124);
  cancel_ = MakeButton(this, "BCancel", "Cancel", 204);
  apply_ = MakeButton(this, "BApply", "Apply", 284);
  ok_->setDefault(true);
  apply_->setEnabled(false);
  // OK closes only after the apply succeeded: a failed write is shown and
  // the user's edits stay on screen.
  BindModalButton(ok_, uikit::mrOk, [this] { Apply(); });
  BindModalButton(cancel_, uikit::mrCancel);
  SetCancelButton(cancel_);
  connect(apply_, &QPushButton::clicked, this, [this] { uikit::Guarded([this] { Apply(); }); });
}

void TZQCellDesigner::FormCreate() { SetObject(nullptr); }

// Null before Build creates the tabs, or for an index outside the tab range.
QWidget* TZQCellDesigner::Page(int index) const {
  return pages_ != nullptr ? pages_->widget(index) : nullptr;
}

void TZQCellDesigner::SetObject(zq::TZQPersistent* object) {
  object_ = object;
  if (object_ != nullptr) {
    SetCaption("Properties " + QString::fromStdString(object_->GetNamePath()));
    for (int group = 0; group < kDesignGroupCount; ++group) ReadProps(group);
  } else {
    SetCaption("No Object Selected");
  }
  EnablePages();
  SetModifiedGroups(0);
}

void TZQCellDesigner::EnablePages() {
  const bool enabled = object_ != nullptr;
  for (int i = 0; i < pages_->count(); ++i) {
    pages_->setTabEnabled(i, enabled);
    pages_->widget(i)->setEnabled(enabled);
  }
}

void TZQCellDesigner::SetModifiedGroups(TZQDesignGroups groups) {
  modified_ = groups;
  apply_->setEnabled(modified_ != 0);
}

// When only groups 0 and 2 are marked, WriteProps runs for those two alone. With nothing marked it
// returns early, so OnApply does not fire.
void TZQCellDesigner::Apply() {
  const TZQDesignGroups groups = modified_;
  if (groups == 0) return;
  for (int group = 0; group < kDesignGroupCount; ++group)
    if ((groups & GroupBit(group)) != 0) WriteProps(group);
  SetModifiedGroups(0);
  if (OnApply) OnApply(this);
}

}  // namespace zqdesign
