// Edits with a button at their right edge (spinner, drop-down arrow or an
// extra button): the framework, the typed edit (string, integer, float,
// time, date) and the colour edit.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <functional>

#include "jxctrls/calendar.h"
#include "jxctrls/popup.h"
#include "uikit/control.h"
#include "uikit/timer.h"

namespace jxctrls {

enum class TJXEditButton { ebNone, ebSpinner, ebCombo, ebExtra };
// The part of the button used: 0 spin up, 1 spin down, 2 drop-down, 3 extra.
using TJXButtonType = int;
inline constexpr TJXButtonType kSpinUp = 0;
inline constexpr TJXButtonType kSpinDown = 1;
inline constexpr TJXButtonType kDropDownPart = 2;
inline constexpr TJXButtonType kExtraPart = 3;

// What the edit does to the case of what is typed.
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TJXEditFramework : public uikit::TControlOf<QLineEdit> {
 public:
  using ClickEvent =
      std::function<void(QWidget* sender, TJXButtonType button, bool& default_action)>;

  explicit TJXEditFramework(QWidget* parent = nullptr);
  ~TJXEditFramework() override;

  TJXEditButton EditButton() const { return edit_button_; }
  virtual void SetEditButton(TJXEditButton button);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  int Indent() const { return indent_; }
  void SetIndent(int indent);

  // The edit's own published settings.
  TEditCharCase CharCase() const { return char_case_; }
  void SetCharCase(TEditCharCase value);  // also converts the text there is
  // The character shown for each one typed; 0 shows the text. Qt draws its
  // own mask character for any other value.
  QChar PasswordChar() const { return password_char_; }
  void SetPasswordChar(QChar value);
  // Whether entering the edit other than by a click selects all its text.
  bool AutoSelect() const { return auto_select_; }
  void SetAutoSelect(bool value) { auto_select_ = value; }
  // bsSingle: the sunken client edge; bsNone: no frame at all.
  TBorderStyle BorderStyle() const {
    return hasFrame() ? TBorderStyle::bsSingle : TBorderStyle::bsNone;
  }
  void SetBorderStyle(TBorderStyle style);

  ClickEvent OnButton;

  // Where the button is drawn (widget coordinates); empty without one.
  QRect ButtonRect() const;
  // The pressed part, -1 for none.
  int PressedPart() const { return pressed_part_; }
  bool ActionRunning() const { return action_running_; }
  bool MouseOverButton() const { return over_button_; }
  uikit::WinTimer& Timer() { return timer_; }

 protected:
  // Runs the button's action for `part`: fires OnButton; the answer says
  // whether the default action should run.
  virtual bool DoButton(TJXButtonType part);
  // Whether `p` counts as over the button.
  virtual bool OverButton(QPoint p) const;
  void Press(TJXButtonType part, bool mouse, bool hold);
  void SetPressedPart(int part);
  void ApplyMargins();
  void PaintButton(QPainter& painter);
  void PaintClientEdge(QPainter& painter);

  void KeyDown(uikit::Word& key, uikit::TShiftState shift) override;
  void KeyUp(uikit::Word& key, uikit::TShiftState shift) override;
  void KeyPress(char16_t& key) override;
  void DoEnter() override;
  void focusInEvent(QFocusEvent* event) override;
  void Ctl3DChanged() override { update(); }
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void UpdateHover(QPoint p);

  TJXEditButton edit_button_ = TJXEditButton::ebNone;
  TAlignment alignment_ = TAlignment::taLeftJustify;
  int indent_ = 0;
  TEditCharCase char_case_ = TEditCharCase::ecNormal;
  QChar password_char_;
  bool auto_select_ = true;
  Qt::FocusReason focus_reason_ = Qt::OtherFocusReason;
  int pressed_part_ = -1;
  bool over_border_ = false;
  bool over_button_ = false;
  bool action_running_ = false;
  bool capture_lost_ = false;
  bool mouse_press_ = false;
  int repeat_counter_ = 0;
  uikit::WinTimer timer_;
};

enum class TJXEditType { etString, etInteger, etFloat, etTime, etDate };
using TJXEditOptions = uint8_t;
inline constexpr TJXEditOptions eoAutoButton = 0x1;
inline constexpr TJXEditOptions eoUseMin = 0x2;
inline constexpr TJXEditOptions eoUseMax = 0x4;

class TJXCustomEdit : public TJXEditFramework {
 public:
  explicit TJXCustomEdit(QWidget* parent = nullptr);

  TJXEditType EditType() const { return edit_type_; }
  void SetEditType(TJXEditType type);
  TJXEditOptions Options() const { return options_; }
  void SetOptions(TJXEditOptions options);
  const QString& Format() const { return format_; }
  void SetFormat(const QString& format);
  double NumMin() const { return num_min_; }
  void SetNumMin(double value);
  double NumMax() const { return num_max_; }
  void SetNumMax(double value);
  double Increment() const { return increment_; }
  void SetIncrement(double value);
  TJXCalendarStyles CalStyles() const { return cal_styles_; }
  void SetCalStyles(TJXCalendarStyles styles) { cal_styles_ = styles; }
  const QString& CalNone() const { return cal_none_; }
  void SetCalNone(const QString& text) { cal_none_ = text; }
  const QString& CalToday() const { return cal_today_; }
  void SetCalToday(const QString& text) { cal_today_ = text; }

  QString AsString() const { return text(); }
  void SetAsString(const QString& value);
  int AsInteger() const { return int_value_; }
  void SetAsInteger(int value);
  double AsFloat() const { return float_value_; }
  void SetAsFloat(double value);
  double AsDate() const;
  void SetAsDate(double value);
  double AsTime() const;
  void SetAsTime(double value);
  void Clear();

  void SetEditButton(TJXEditButton button) override;

  NotifyEvent OnChange;

  // The drop-down panel while it is open.
  TJXPopupPanel* OpenPanel() const { return panel_; }

 protected:
  bool DoButton(TJXButtonType part) override;
  virtual void DropDown();
  virtual void Spin(bool up);
  virtual void ExtraButton() {}
  virtual void Change();
  void KeyPress(char16_t& key) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  void ApplyAutoButton();
  void Parse();
  void FormatText();
  double Limited(double value) const;

  TJXEditType edit_type_ = TJXEditType::etString;
  TJXEditOptions options_ = eoAutoButton;
  QString format_;
  double num_min_ = 0;
  double num_max_ = 0;
  double increment_ = 0.5;
  int int_value_ = 0;
  double float_value_ = 0;
  double date_time_ = 0;
  TJXCalendarStyles cal_styles_ = kAllCalendarStyles;
  QString cal_none_;
  QString cal_today_;
  bool own_text_ = false;
  bool focused_ = false;
  QPointer<TJXPopupPanel> panel_;
};

class TJXEdit : public TJXCustomEdit {
 public:
  using TJXCustomEdit::TJXCustomEdit;
};

class TJXCustomColorEdit : public TJXEditFramework {
 public:
  explicit TJXCustomColorEdit(QWidget* parent = nullptr);

  zqbase::TColor SelColor() const { return sel_color_; }
  void SetSelColor(zqbase::TColor color);
  const QString& AutoText() const { return auto_text_; }
  void SetAutoText(const QString& text);

  NotifyEvent OnChange;
  TJXPopupPanel* OpenPanel() const { return panel_; }

 protected:
  bool DoButton(TJXButtonType part) override;
  bool OverButton(QPoint p) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  zqbase::TColor sel_color_ = zqbase::clNone;
  QString auto_text_;
  QPointer<TJXPopupPanel> panel_;
};

class TJXColorEdit : public TJXCustomColorEdit {
 public:
  using TJXCustomColorEdit::TJXCustomColorEdit;
};

}  // namespace jxctrls
