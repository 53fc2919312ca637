/*
 * Keeps a process-wide registry of image sets and builds a simple about dialog. Each TUIImages
 * adds itself to the registry when constructed and removes itself when destroyed, so All and
 * ActiveSet only ever see live sets. The dialog's constructor takes its title picture from the
 * active set of the about image group, stacks three centred labels and a module list above a
 * centred OK button, and SetModules fills that list.
 */
#include "qnframeworkqt/about_base.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "qnframeworkqt/frame.h"

namespace qn {
namespace {

// A function-local static, so the registry exists before the first set is constructed, whatever
// order static sets are built in.
std::vector<TUIImages*>& Sets() {
  static std::vector<TUIImages*> sets;
  return sets;
}

}  // namespace

TUIImages::TUIImages(std::string style, int group, bool active)
    : style_(std::move(style)), group_(group), active_(active) {
  Sets().push_back(this);
}

// Removes every entry equal to this pointer, so a destroyed set can no longer be returned by All
// or ActiveSet.
TUIImages::~TUIImages() { std::erase(Sets(), this); }

QImage TUIImages::Item(const std::string& name) const {
  auto it = items_.find(name);
  // A name with no stored image yields a null QImage, which callers test with isNull.
  return it == items_.end() ? QImage() : it->second;
}

std::vector<std::string> TUIImages::ItemNames() const {
  std::vector<std::string> names;
  for (const auto& [name, image] : items_) names.push_back(name);
  return names;
}

const std::vector<TUIImages*>& TUIImages::All() { return Sets(); }

// Scans in registration order and returns the first set of the group that is active, or null when
// none is.
TUIImages* TUIImages::ActiveSet(int group) {
  for (TUIImages* set : Sets()) {
    if (set->Group() == group && set->Active()) return set;
  }
  return nullptr;
}

TdlgQNBaseAbout::TdlgQNBaseAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("dlgQNBaseAbout");
  setWindowTitle(QString::fromUtf8("关于"));
  auto* layout = new QVBoxLayout(this);
  imgTitle = new QLabel(this);
  imgTitle->setObjectName("imgTitle");
  imgTitle->setAlignment(Qt::AlignCenter);
  // With no active set, or one whose "Title" image is null, the label stays empty and the dialog
  // still opens.
  if (TUIImages* set = TUIImages::ActiveSet(kAboutImageGroup)) {
    QImage title = set->Item("Title");
    if (!title.isNull()) imgTitle->setPixmap(QPixmap::fromImage(title));
  }
  layout->addWidget(imgTitle);
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  QFont big = Label1->font();
  // Six points larger than the default label font, for example 9 to 15, and bold.
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  Label1->setFont(big);
  Label2 = new QLabel(this);
  Label2->setObjectName("Label2");
  Label3 = new QLabel(this);
  Label3->setObjectName("Label3");
  for (QLabel* l : {Label1, Label2, Label3}) {
    l->setAlignment(Qt::AlignCenter);
    layout->addWidget(l);
  }
  lvModules = new QListWidget(this);
  lvModules->setObjectName("lvModules");
  layout->addWidget(lvModules);
  auto* buttons = new QHBoxLayout();
  btnOK = new QPushButton(QString::fromUtf8("确定"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TdlgQNBaseAbout::SetModules(const std::vector<std::string>& modules) {
  // Clears the list first, so each call replaces the module list rather than adding to it.
  lvModules->clear();
  for (const auto& m : modules) lvModules->addItem(Q(m));
}

}  // namespace qn
