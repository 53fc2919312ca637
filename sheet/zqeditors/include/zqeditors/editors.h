// The in-cell editors. A grid's editor host places one of these over the
// cell being edited and drives it only through TZQCellEditor:
//
//   LoadCell(cell)   fill the editor from the cell; the answer is the button
//                    style the host shows (TZQButtonStyle), plus
//                    kAcceptsCellRefs when clicks on cells should reach
//                    CellClick while editing
//   StoreCell(cell)  write the text back; raises (EConvertError, formula
//                    errors) when the text cannot be stored, and then the
//                    cell keeps its old value - the host reports the error
//   Layout(layout)   the cell's indent and horizontal alignment
//   ButtonClick(up)  the host's button was pressed (upper half: `up`)
//   CellClick(cell)  a cell was clicked while editing; true when taken
//   KeyTarget()      the widget that takes the keys and the focus
//
// Each editor class is a class token (TZQClass) the manager keeps per cell
// class; CreateCellEditor makes the widget for a token. RegisterZQEditors
// binds them, and is called by the program at start-up.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <string>

#include "jxctrls/calendar.h"
#include "jxctrls/popup.h"
#include "uikit/control.h"
#include "zqengine/cell.h"
#include "zqengine/manager.h"
#include "zqengine/sheet.h"
#include "zqengine/types.h"

namespace zqeditors {

enum TZQButtonStyle : int { esNormal = 0, esSpinner = 1, esButton = 2, esDropDown = 3 };
inline constexpr int kAcceptsCellRefs = 0x10000;

struct TZQLayout {
  int indent = 0;
  zqengine::TZQHorzAlign align = zqengine::haLeft;
};

class TZQCellEditor {
 public:
  virtual ~TZQCellEditor() = default;
  virtual QWidget* Widget() = 0;
  virtual QWidget* KeyTarget() { return Widget(); }
  virtual int LoadCell(zqengine::TZQCell& cell) = 0;
  virtual void StoreCell(zqengine::TZQCell& cell) = 0;
  virtual void Layout(const TZQLayout& layout) = 0;
  virtual void ButtonClick(bool /*upper_half*/) {}
  virtual bool CellClick(zqbase::Point /*cell*/) { return false; }
  // The host's key handlers, run from inside the key target's own key
  // handling (after the editor's KeyDown, before the widget's default).
  using HostKeyDown = std::function<void(uikit::Word& key, uikit::TShiftState shift)>;
  using HostKeyPress = std::function<void(char16_t& key)>;
  virtual void HookKeys(HostKeyDown key_down, HostKeyPress key_press) = 0;
};

// ---- Shared helpers ----
// The allowed characters of a number text: digits and "+", "-" when signed,
// "#," when format_chars; unless no_decimal also "E", "e" and the decimal
// mark ("." with format_chars, else the locale's separator).
std::string NumberChars(bool no_decimal, bool is_signed, bool format_chars);
// `text` without the characters not in `allowed`.
std::string KeepChars(std::string_view text, std::string_view allowed);
// The word-wrapped height of `text` in `widget`'s font and width, the indent
// taken off the sides the alignment leaves it on, capped at the parent's
// height.
int TextHeight(const QWidget& widget, int indent, zqengine::TZQHorzAlign align,
               const QString& text);
// Left margin indent unless right-aligned, right margin unless left-aligned.
QMargins IndentMargins(int indent, zqengine::TZQHorzAlign align);

// Routes an editor control's own key events to the host's handlers.
template <class Control>
void HookControlKeys(Control& control, TZQCellEditor::HostKeyDown key_down,
                     TZQCellEditor::HostKeyPress key_press) {
  control.OnKeyDown = [key_down = std::move(key_down)](QWidget*, uikit::Word& key,
                                                       uikit::TShiftState shift) {
    key_down(key, shift);
  };
  control.OnKeyPress = [key_press = std::move(key_press)](QWidget*, char16_t& key) {
    key_press(key);
  };
}

// Multi-line text, growing with its lines.
class TZQMemo : public uikit::TControlOf<QPlainTextEdit>, public TZQCellEditor {
 public:
  explicit TZQMemo(QWidget* parent = nullptr);
  QWidget* Widget() override { return this; }
  void HookKeys(HostKeyDown key_down, HostKeyPress key_press) override {
    HookControlKeys(*this, std::move(key_down), std::move(key_press));
  }
  int LoadCell(zqengine::TZQCell& cell) override;
  void StoreCell(zqengine::TZQCell& cell) override;
  void Layout(const TZQLayout& layout) override;
  int Indent() const { return indent_; }

 private:
  void FitHeight();
  int indent_ = 0;
  zqengine::TZQHorzAlign align_ = zqengine::haLeft;
};

// One line with an optional edit mask (the cell's display format).
class TZQMaskEdit : public uikit::TControlOf<QLineEdit>, public TZQCellEditor {
 public:
  explicit TZQMaskEdit(QWidget* parent = nullptr);
  QWidget* Widget() override { return this; }
  void HookKeys(HostKeyDown key_down, HostKeyPress key_press) override {
    HookControlKeys(*this, std::move(key_down), std::move(key_press));
  }
  int LoadCell(zqengine::TZQCell& cell) override;
  void StoreCell(zqengine::TZQCell& cell) override;
  void Layout(const TZQLayout& layout) override;
  int Indent() const { return indent_; }
  zqengine::TZQHorzAlign Alignment() const { return align_; }
  void SetEditMask(const std::string& mask);
  bool HasMask() const { return !inputMask().isEmpty(); }

 protected:
  virtual void UpdateMargins();
  virtual void Validate() {}
  void FitHeight();

  int indent_ = 0;
  zqengine::TZQHorzAlign align_ = zqengine::haLeft;
};

// Numbers and, with "f" in the editor hint, formulas; "s" adds a spinner.
class TZQNumEdit : public TZQMaskEdit {
 public:
  explicit TZQNumEdit(QWidget* parent = nullptr);
  int LoadCell(zqengine::TZQCell& cell) override;
  void StoreCell(zqengine::TZQCell& cell) override;
  void ButtonClick(bool upper_half) override;
  bool CellClick(zqbase::Point cell) override;

  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(const std::string& format);
  bool IntegerOnly() const { return integer_only_; }
  double Increment() const { return increment_; }
  bool FormulaAllowed() const { return formula_allowed_; }
  // Validates the text (raises when it is no number) and returns the value.
  double GetValue();
  void SetValue(double value);
  virtual bool IsValidChar(char16_t ch) const;

 protected:
  void Validate() override;
  void KeyDown(uikit::Word& key, uikit::TShiftState shift) override;
  void KeyPress(char16_t& key) override;

 private:
  void WriteText();
  zqengine::TZQSheet* SheetOf(zqengine::TZQCell& cell) const;

  double value_ = 0;
  bool updating_ = false;
  std::string display_format_;
  bool integer_only_ = true;
  double increment_ = 1.0;
  zqengine::TZQSheet* sheet_ = nullptr;
  bool formula_allowed_ = false;
  int ref_start_ = -1;
  int ref_length_ = 0;
};

// Text with a list of earlier first lines of the column (up to 50).
class TZQPickEdit : public uikit::TControlOf<QWidget>, public TZQCellEditor {
 public:
  explicit TZQPickEdit(QWidget* parent = nullptr);
  QWidget* Widget() override { return this; }
  QWidget* KeyTarget() override { return list_; }
  void HookKeys(HostKeyDown key_down, HostKeyPress key_press) override;
  int LoadCell(zqengine::TZQCell& cell) override;
  void StoreCell(zqengine::TZQCell& cell) override;
  void Layout(const TZQLayout& layout) override;
  QComboBox& PickList() { return *list_; }
  virtual int GetItemHeight() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // The whole-string search from the second item round to the first,
  // case ignored; -1 when nothing matches.
  int FindExact(const QString& text) const;
  // Empties the list at one item's height; for a lines cell fills it with
  // the lines, the cell's index current, and answers true.
  bool LoadLines(zqengine::TZQCell& cell);
  QComboBox* list_;
  HostKeyDown host_key_down_;
  HostKeyPress host_key_press_;
};

// A choice from a fixed list, stored as the item index.
class TZQComboBox : public TZQPickEdit {
 public:
  explicit TZQComboBox(QWidget* parent = nullptr);
  int LoadCell(zqengine::TZQCell& cell) override;
  void StoreCell(zqengine::TZQCell& cell) override;
};

// A mask edit with a drop-down panel the host's button opens.
class TZQPopupEdit : public TZQMaskEdit {
 public:
  explicit TZQPopupEdit(QWidget* parent = nullptr);
  void Layout(const TZQLayout& layout) override;
  void ButtonClick(bool upper_half) override;
  jxctrls::TJXPopupPanel& Popup() { return *popup_; }

 protected:
  virtual void BeforePopup() {}
  jxctrls::TJXPopupPanel* popup_;
};

// Date and time; with "c" in the editor hint a calendar drops down. "t"
// edits only the time of day, "d" only the date.
class TZQDateTimeEdit : public TZQPopupEdit {
 public:
  explicit TZQDateTimeEdit(QWidget* parent = nullptr);
  int LoadCell(zqengine::TZQCell& cell) override;
  void StoreCell(zqengine::TZQCell& cell) override;
  jxctrls::TJXCalendar& Calendar() { return *calendar_; }
  int Kind() const { return kind_; }
  // The text read as a date and time; `old` supplies the part the kind
  // does not edit, and is the answer when the text cannot be read.
  double ParseValue(double old) const;

 protected:
  void BeforePopup() override;

 private:
  void TextFromCalendar();
  jxctrls::TJXCalendar* calendar_;
  std::string date_format_;
  int kind_ = 0;
};

// Class tokens of the editors, as the manager keeps them.
const zqbase::ClassInfo& MemoClass();
const zqbase::ClassInfo& MaskEditClass();
const zqbase::ClassInfo& NumEditClass();
const zqbase::ClassInfo& PickEditClass();
const zqbase::ClassInfo& ComboBoxClass();
const zqbase::ClassInfo& PopupEditClass();
const zqbase::ClassInfo& DateTimeEditClass();

// The editor widget of `editor_class`, or null for a token not of this set.
std::unique_ptr<TZQCellEditor> CreateCellEditor(zqengine::TZQClass editor_class, QWidget* parent);
// Binds the editor classes to the cell classes (cell classes registered too).
void RegisterZQEditors(zqengine::TZQManager& manager);

}  // namespace zqeditors
