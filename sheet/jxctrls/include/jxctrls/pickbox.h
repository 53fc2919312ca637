// Combo boxes: a pick list with auto-completion, an owner-drawn pick box
// that fills its own items, and the font name, font style, font size and
// zoom boxes.
#pragma once

#include <QComboBox>
#include <QFont>
#include <QPointer>
#include <QStringList>
#include <vector>

#include "jxctrls/popup.h"
#include "uikit/control.h"

class QPainter;
class QStyleOptionViewItem;

namespace jxctrls {

enum class TComboBoxStyle {
  csDropDown,
  csSimple,
  csDropDownList,
  csOwnerDrawFixed,
  csOwnerDrawVariable
};

// The first item, after `after` and wrapping round to the start, that
// begins with (or, when `exact`, equals) `text`, case ignored; -1 for none.
// `after` -1 searches from the first item.
int FindItem(const QStringList& items, const QString& text, int after, bool exact);

class TJXPickList : public uikit::TControlOf<QComboBox> {
 public:
  explicit TJXPickList(QWidget* parent = nullptr);

  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle style);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  int Indent() const { return indent_; }
  void SetIndent(int indent);
  bool DroppedDown() const;
  QStringList Items() const;

  NotifyEvent OnCloseUp;
  NotifyEvent OnDropDown;

  // Completes the text from the items (what typing a character asks for).
  void AutoComplete();

  void showPopup() override;
  void hidePopup() override;

 protected:
  virtual void CloseUp();
  void KeyDown(uikit::Word& key, uikit::TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void keyPressEvent(QKeyEvent* e) override;
  void ApplyEditLayout();
  // Whether the key being handled was pressed with Ctrl and without Alt: an
  // editing command of the edit part (select all, copy, paste, undo), not a
  // character typed, which boxes that take only some characters let pass.
  bool CommandKey() const { return command_key_; }

 private:
  // Calls `step` once the event being handled is done, unless the box has
  // gone by then; what it throws is reported as an event's exception is.
  void AfterThisEvent(void (TJXPickList::*step)());

  TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  int indent_ = 0;
  bool command_key_ = false;
};

// A pick list drawn item by item with a fixed height, filling its own items.
class TJXProPickBox : public TJXPickList {
 public:
  explicit TJXProPickBox(QWidget* parent = nullptr);

  int ItemIndexOfText() const;
  void SetItemIndex(int index);
  int ItemHeight() const { return item_height_; }
  void SetItemHeight(int height);
  int DropDownCount() const { return maxVisibleItems(); }
  void SetDropDownCount(int count) { setMaxVisibleItems(count); }
  // Items kept in alphabetical order, case ignored.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool value);
  // The most characters the edit part takes; 0 for no limit.
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int length);
  // Clears and fills the items again (what recreating the window does).
  void Refill();

  virtual void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected);

 protected:
  virtual void FillItems() {}
  // Puts the items in order when Sorted is set.
  void SortItems();

 private:
  int item_height_ = 0;
  bool sorted_ = false;
  int max_length_ = 0;
};

// A pick box whose items are set from outside.
class TJXPickBox : public TJXProPickBox {
 public:
  explicit TJXPickBox(QWidget* parent = nullptr) : TJXProPickBox(parent) {}
  void SetItems(const QStringList& items);
};

// The screen fonts, once per process: flags 0xF for a bitmap font; for an
// outline font 0x10000 plus bit (italic ? 2 : 0) + (bold ? 1 : 0) for each
// face it has.
struct FontListEntry {
  QString name;
  uint32_t flags = 0;
};
const std::vector<FontListEntry>& ScreenFontList();
inline constexpr uint32_t kOutlineFont = 0x10000;

class TJXFontBox;

class TJXFontOutlineBox : public TJXProPickBox {
 public:
  explicit TJXFontOutlineBox(QWidget* parent = nullptr);
  ~TJXFontOutlineBox() override;
  int FontStyles() const { return styles_; }  // zqbase::FontStyle bits
  void SetFontStyles(int styles);

 protected:
  void FillItems() override;
  void Click() override;

 private:
  friend class TJXFontBox;
  int styles_ = 0;
  QPointer<TJXFontBox> font_box_;
};

class TJXFontSizeBox : public TJXProPickBox {
 public:
  explicit TJXFontSizeBox(QWidget* parent = nullptr);
  ~TJXFontSizeBox() override;
  int FontSize() const { return size_; }
  void SetFontSize(int size);

 protected:
  void FillItems() override;
  void Click() override;
  void KeyPress(char16_t& key) override;

 private:
  friend class TJXFontBox;
  int size_ = 0;
  QPointer<TJXFontBox> font_box_;
};

class TJXFontBox : public TJXProPickBox {
 public:
  explicit TJXFontBox(QWidget* parent = nullptr);
  ~TJXFontBox() override;

  const QFont& SelFont() const { return sel_font_; }
  // Copies `font` without running Click.
  void SetSelFont(const QFont& font);
  void SetSelFontName(const QString& name);
  void SetSelFontStyles(int styles);
  void SetSelFontSize(int size);
  bool TTOnly() const { return tt_only_; }
  void SetTTOnly(bool value);
  TJXFontOutlineBox* OutlineBox() const { return outline_; }
  void SetOutlineBox(TJXFontOutlineBox* box);
  TJXFontSizeBox* SizeBox() const { return size_box_; }
  void SetSizeBox(TJXFontSizeBox* box);

  void DrawItem(QPainter& painter, const QRect& rect, int index, bool selected) override;

 protected:
  void FillItems() override;
  void Click() override;

 private:
  void SelFontChanged();

  QFont sel_font_;
  bool tt_only_ = false;
  int suppress_click_ = 0;
  QPointer<TJXFontOutlineBox> outline_;
  QPointer<TJXFontSizeBox> size_box_;
};

class TJXZoomBox : public TJXProPickBox {
 public:
  explicit TJXZoomBox(QWidget* parent = nullptr);
  int Min() const { return min_; }
  void SetMin(int value);
  int Max() const { return max_; }
  void SetMax(int value);
  float Zoom() const { return zoom_; }
  void SetZoom(float value);

 protected:
  void FillItems() override;
  void Click() override;
  void KeyPress(char16_t& key) override;

 private:
  int min_ = 10;
  int max_ = 500;
  float zoom_ = 100;
};

}  // namespace jxctrls
