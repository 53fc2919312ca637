/*
 * Implements a pick box with an edit line stacked over a list whose rows each carry a style
 * pointer, kept in the parallel vector objects_. User typing and list picks go through Changed to
 * OnChange, while Enter in the edit line is caught by the event filter and handed to OnKeyPress.
 * The syncing_ flag is raised around each change made from code, so list selection signals neither
 * copy text back into the edit line nor report a change. Every add, delete and clear must keep
 * objects_ in step with the list rows.
 */
#include "style_pick_box.h"

#include <QKeyEvent>

#include "jxctrls/pickbox.h"
#include "uikit/guard.h"

namespace zqdesigners {

StylePickBox::StylePickBox(QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), list_(new QListWidget(this)) {
  edit_->setObjectName("StylesEdit");
  list_->setObjectName("StylesList");
  // Focus given to the box, for example through a label's buddy, lands in the edit line.
  setFocusProxy(edit_);
  // The filter sees key presses before the line edit does, which lets Enter be stopped here.
  edit_->installEventFilter(this);
  connect(edit_, &QLineEdit::textEdited, this, [this] { Changed(); });
  // A row the user picks puts its text into the edit line.
  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
    // The row is -1 when the list loses its current item, for example on clear.
    if (syncing_ || row < 0) return;
    syncing_ = true;
    edit_->setText(list_->item(row)->text());
    syncing_ = false;
    Changed();
  });
  // A click on the row already selected still picks it.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // A click on a new row first fires currentRowChanged, which copies the text; the texts then
    // match and this handler returns, so the pick is reported once.
    if (syncing_ || item->text() == edit_->text()) return;
    edit_->setText(item->text());
    Changed();
  });
}

void StylePickBox::Changed() {
  if (OnChange) uikit::Guarded([&] { OnChange(); });
}

void StylePickBox::SetText(const QString& text) { edit_->setText(text); }

QString StylePickBox::ItemText(int index) const {
  QListWidgetItem* item = list_->item(index);
  return item != nullptr ? item->text() : QString();
}

zqengine::TZQStyle* StylePickBox::ItemObject(int index) const {
  // Out-of-range indexes, -1 included, give null instead of touching the vector.
  return index >= 0 && index < static_cast<int>(objects_.size()) ? objects_[index] : nullptr;
}

void StylePickBox::AddItem(const QString& text, zqengine::TZQStyle* style) {
  auto* item = new QListWidgetItem(text);
  item->setSizeHint(QSize(0, item_height_));
  // While the flag is up, any selection signal the list sends during the change is ignored.
  syncing_ = true;
  list_->addItem(item);
  syncing_ = false;
  objects_.push_back(style);
}

void StylePickBox::DeleteItem(int index) {
  if (index < 0 || index >= Count()) return;
  syncing_ = true;
  // takeItem only detaches the row, so it is deleted here.
  delete list_->takeItem(index);
  syncing_ = false;
  objects_.erase(objects_.begin() + index);
}

void StylePickBox::Clear() {
  syncing_ = true;
  list_->clear();
  syncing_ = false;
  objects_.clear();
}

void StylePickBox::SetItemIndex(int index) {
  syncing_ = true;
  list_->setCurrentRow(index);
  // The row handler is muted, so the text is copied here and no change is reported.
  if (index >= 0 && index < Count()) edit_->setText(ItemText(index));
  syncing_ = false;
}

int StylePickBox::ItemIndexOfText() const {
  QStringList items;
  for (int i = 0; i < Count(); ++i) items << ItemText(i);
  return jxctrls::FindItem(items, edit_->text(), -1, true);
}

void StylePickBox::SetItemHeight(int height) {
  item_height_ = height;
  // Existing rows are resized here; rows added later take item_height_ in AddItem.
  for (int i = 0; i < Count(); ++i) list_->item(i)->setSizeHint(QSize(0, height));
}

bool StylePickBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // The handler gets the key by reference, but its value is not read back.
      char16_t typed = u'\r';
      if (OnKeyPress) uikit::Guarded([&] { OnKeyPress(typed); });
      return true;  // handled here only: the default button stays out of it
    }
  }
  return QWidget::eventFilter(watched, event);
}

void StylePickBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The edit line keeps its preferred height at the top and the list fills the rest below a
  // 2-pixel gap; with a line of 20 in a box 234 high, the list starts at 22 and is 212 high.
  const int line = edit_->sizeHint().height();
  edit_->setGeometry(0, 0, width(), line);
  list_->setGeometry(0, line + 2, width(), height() - line - 2);
}

}  // namespace zqdesigners
