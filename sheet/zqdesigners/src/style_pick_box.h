// The pick box of the styler designer: an edit line above a list that is
// always shown. Each item carries its style. The text is looked up in the
// items with case ignored. Typing and picking a list item are reported
// through OnChange; Enter is reported through OnKeyPress and goes no
// further, so the form's default button does not act on the same key.
#pragma once

#include <QLineEdit>
#include <QListWidget>
#include <QWidget>
#include <functional>
#include <vector>

namespace zqengine {
class TZQStyle;
}

namespace zqdesigners {

class StylePickBox : public QWidget {
 public:
  explicit StylePickBox(QWidget* parent = nullptr);

  QString Text() const { return edit_->text(); }
  // Sets the edit line from code (reported to nobody).
  void SetText(const QString& text);
  int Count() const { return list_->count(); }
  QString ItemText(int index) const;
  zqengine::TZQStyle* ItemObject(int index) const;
  void AddItem(const QString& text, zqengine::TZQStyle* style);
  void DeleteItem(int index);
  void Clear();
  // Selects item `index` (-1: none) and shows its text, from code.
  void SetItemIndex(int index);
  int ItemIndex() const { return list_->currentRow(); }
  // The item whose text equals the edit line, case ignored; -1 for none.
  int ItemIndexOfText() const;
  void SetItemHeight(int height);

  QLineEdit* EditLine() const { return edit_; }
  QListWidget* List() const { return list_; }

  std::function<void()> OnChange;
  std::function<void(char16_t& key)> OnKeyPress;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Changed();

  QLineEdit* edit_;
  QListWidget* list_;
  std::vector<zqengine::TZQStyle*> objects_;
  int item_height_ = 16;
  bool syncing_ = false;
};

}  // namespace zqdesigners
