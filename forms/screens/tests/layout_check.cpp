/*
 * Collects readable fault lines for a widget tree. LayoutFaults walks the root and every
 * descendant, skips hidden ones, and hands each widget to every check its type matches. Label and
 * button text is measured against the minimum size hint. Combo boxes are measured against their
 * widest item and against the line edits of an enclosing field panel. Horizontal header sections
 * are measured against their titles plus some air, and first-column tree rows against the
 * viewport. Each check only appends to the shared faults vector, so lines follow the order of
 * widgets and, within one widget, of its sections or rows.
 */
#include "layout_check.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QTreeView>
#include <algorithm>
#include <climits>

#include "qnframeworkqt/controls.h"

namespace screens {
namespace {

// Class name, then the object name when one is set, e.g. "QPushButton btnSave"; widgets without an
// object name are named by class alone, so two such faults can read alike.
std::string Name(const QWidget* w) {
  std::string name = w->metaObject()->className();
  if (!w->objectName().isEmpty()) name += " " + w->objectName().toStdString();
  return name;
}

std::string Px(int needed, int has) {
  return " needs " + std::to_string(needed) + " px, has " + std::to_string(has);
}

void CheckText(QWidget* w, std::vector<std::string>& faults) {
  QString text;
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (label->wordWrap()) return;  // a wrapped label grows downwards
    text = label->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    text = button->text();
  } else {
    return;
  }
  if (text.isEmpty()) return;
  // The widget's minimum size hint is taken as the width its text needs: a hint of 80 against a
  // width of 72 adds "... is cut: needs 80 px, has 72".
  int needed = w->minimumSizeHint().width();
  if (w->width() < needed) {
    faults.push_back(Name(w) + " \"" + text.toStdString() + "\" is cut:" + Px(needed, w->width()));
  }
}

// The width a combo box needs to show its widest item whole.
int ComboNeeds(QComboBox* combo) {
  // An empty combo leaves widest at 0, so only what the style adds around the contents is
  // required.
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) {
    widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
  }
  // The option carries the combo's state and whether it is editable, since the style may size the
  // two kinds differently; the contents are the widest text at one font height.
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = combo->isEditable();
  QSize contents(widest, combo->fontMetrics().height());
  return combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, contents, combo).width();
}

void CheckCombo(QComboBox* combo, std::vector<std::string>& faults) {
  int needed = ComboNeeds(combo);
  if (combo->width() < needed) {
    faults.push_back(Name(combo) + " cuts its items:" + Px(needed, combo->width()));
  }
  // In a field panel a combo box takes its share of the row like the edits
  // beside it: a narrow box looks empty and hides what is chosen.
  auto* panel = qobject_cast<qn::TFieldPanel*>(combo->parentWidget());
  if (!panel) return;
  // INT_MAX stays when the panel has no visible line edit, and the width rule is then skipped.
  int narrowest_edit = INT_MAX;
  for (const auto& [field, control] : panel->Controls()) {
    // Only visible QLineEdit controls count; the combo itself, other combos and hidden edits are
    // never compared against.
    if (qobject_cast<QLineEdit*>(control) && control->isVisible()) {
      narrowest_edit = std::min(narrowest_edit, control->width());
    }
  }
  if (narrowest_edit != INT_MAX && combo->width() < narrowest_edit) {
    faults.push_back(Name(combo) + " is narrower than the edits of its panel:" +
                     Px(narrowest_edit, combo->width()));
  }
}

// A title that only just fits touches the section lines and is elided by a
// slightly wider font: a section leaves some air beside its title.
void CheckHeader(QHeaderView* header, std::vector<std::string>& faults) {
  if (header->orientation() != Qt::Horizontal) return;
  const QFontMetrics metrics = header->fontMetrics();
  // The header margin applies on both sides of the title, so a margin of 4 gives 8.
  const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int i = 0; i < header->count(); ++i) {
    // Hidden sections have no width to show and are skipped.
    if (header->isSectionHidden(i)) continue;
    QString title = header->model()->headerData(i, Qt::Horizontal).toString();
    // A 48 px title with 8 px of margins and a 7 px average character needs 63 px, so a 60 px
    // section is reported.
    int needed = metrics.horizontalAdvance(title) + margins + metrics.averageCharWidth();
    if (header->sectionSize(i) < needed) {
      faults.push_back(Name(header->parentWidget()) + " header \"" + title.toStdString() +
                       "\" is elided:" + Px(needed, header->sectionSize(i)));
    }
  }
}

// Every name a person can see without expanding anything must show whole
// inside the tree's visible width.
void CheckTree(QTreeView* tree, std::vector<std::string>& faults) {
  QAbstractItemModel* model = tree->model();
  if (!model) return;
  QStyleOptionViewItem option;
  option.initFrom(tree);
  option.font = tree->font();
  option.fontMetrics = tree->fontMetrics();
  // Uses the viewport width, not the tree's, since the frame and a vertical scroll bar take part
  // of the tree.
  const int visible_right = tree->viewport()->width();
  // An explicit stack gives a depth-first walk; the invalid index stands for the root, whose rows
  // are always read. Every row is pushed, but its own rows are read only if it is expanded when
  // popped, so a row is checked only when all its ancestors are expanded.
  std::vector<QModelIndex> pending{QModelIndex()};
  while (!pending.empty()) {
    QModelIndex parent = pending.back();
    pending.pop_back();
    if (parent.isValid() && !tree->isExpanded(parent)) continue;
    for (int row = 0; row < model->rowCount(parent); ++row) {
      QModelIndex index = model->index(row, 0, parent);
      pending.push_back(index);
      QRect rect = tree->visualRect(index);
      // QRect::right() is inclusive, hence the +1. The right edge is clipped at the viewport's, so
      // left 40, right 239 and a 180 px viewport give 140 px shown.
      int shown = std::min(rect.right() + 1, visible_right) - rect.left();
      // Only column 0 is checked, and the width needed is the delegate's size hint with the tree's
      // font.
      int needed = tree->itemDelegateForIndex(index)->sizeHint(option, index).width();
      if (shown < needed) {
        faults.push_back(Name(tree) + " cuts \"" + index.data().toString().toStdString() + "\":" +
                         Px(needed, shown));
      }
    }
  }
}

}  // namespace

std::vector<std::string> LayoutFaults(QWidget* root) {
  std::vector<std::string> faults;
  // findChildren returns all descendants, not only direct children; root is put in front so its
  // own type is checked too.
  QList<QWidget*> widgets = root->findChildren<QWidget*>();
  widgets.prepend(root);
  for (QWidget* w : widgets) {
    // isVisible is also false under any hidden ancestor, so the controls of a non-current tab page
    // are skipped until that page is shown.
    if (!w->isVisible()) continue;
    CheckText(w, faults);
    // A widget is tried against each check its type fits, so one widget can add several faults.
    if (auto* combo = qobject_cast<QComboBox*>(w)) CheckCombo(combo, faults);
    if (auto* header = qobject_cast<QHeaderView*>(w)) CheckHeader(header, faults);
    if (auto* tree = qobject_cast<QTreeView*>(w)) CheckTree(tree, faults);
  }
  return faults;
}

}  // namespace screens
