/*
 * Line edits with an optional button drawn inside the right edge: a drop-down arrow, an extra
 * caption button or a two-part spinner. TJXEditFramework reserves the button area through text
 * margins, tracks the pressed part from the mouse and keys, repeats spinner presses on a timer and
 * sends every press through DoButton and the OnButton hook. TJXCustomEdit holds typed values:
 * Parse reads user-modified text into them, and FormatText writes them back, in a plainer format
 * while focused. TJXCustomColorEdit is read-only, shows a colour and opens a colour box popup on
 * any click or key.
 */
#include "jxctrls/edits.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cmath>
#include <limits>

#include "jxctrls/colors.h"
#include "jxctrls/dateparse.h"
#include "jxctrls/flatlook.h"
#include "uikit/locale.h"
#include "zqbase/format.h"
#include "zqqt/edges.h"

namespace jxctrls {

using namespace zqqt;
using zqbase::kBorderRect;

namespace {

// Pixels inset on each side for the client edge.
constexpr int kFrame = 2;  // the client edge

zqbase::FormatSettings Settings() { return uikit::LocaleInfo::Current().ToFormatSettings(); }

// Rounds half to even into the int range, clamping what does not fit.
int RoundClamped(double value) {
  // NaN maps to 0, and clamping first keeps the rounding inside the int range; if RoundToInt32
  // still yields nothing, the limit on the value's side is returned.
  if (std::isnan(value)) return 0;
  const double lo = std::numeric_limits<int32_t>::min();
  const double hi = std::numeric_limits<int32_t>::max();
  return zqbase::RoundToInt32(std::clamp(value, lo, hi))
      .value_or(value < 0 ? INT32_MIN : INT32_MAX);
}

}  // namespace

// --- framework ------------------------------------------------------------------

TJXEditFramework::TJXEditFramework(QWidget* parent)
    : TControlOf<QLineEdit>(parent),
      timer_(
          [this](int) {
            // Fires every 50 ms while a spinner part is held. It repeats the press only when
            // RepeatDue allows it, given the counter that each new press resets to -10.
            if (edit_button_ == TJXEditButton::ebSpinner &&
                (pressed_part_ == kSpinUp || pressed_part_ == kSpinDown) &&
                RepeatDue(repeat_counter_, true)) {
              DoButton(pressed_part_);
            }
          },
          this) {
  // Hover state and the cursor are updated on every move, even with no button held.
  setMouseTracking(true);
  ApplyMargins();
}

// Stops the timers so no repeat callback runs on the destroyed edit.
TJXEditFramework::~TJXEditFramework() { timer_.KillAll(); }

void TJXEditFramework::SetEditButton(TJXEditButton button) {
  if (button == edit_button_) return;
  // Releases the press under the old kind: SetPressedPart ignores every call once the kind is
  // ebNone, so a switch to ebNone done first would leave the repeat timer running.
  SetPressedPart(-1);
  edit_button_ = button;
  ApplyMargins();
  update();
}

void TJXEditFramework::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Qt::Alignment a = Qt::AlignLeft;
  if (alignment == TAlignment::taRightJustify) a = Qt::AlignRight;
  if (alignment == TAlignment::taCenter) a = Qt::AlignHCenter;
  setAlignment(a | Qt::AlignVCenter);
  // The indent side follows the alignment, so the margins are rebuilt.
  ApplyMargins();
}

void TJXEditFramework::SetIndent(int indent) {
  indent_ = std::max(0, indent);
  ApplyMargins();
}

void TJXEditFramework::SetCharCase(TEditCharCase value) {
  char_case_ = value;
  // Converts the existing text; KeyPress converts later typing.
  if (value == TEditCharCase::ecUpperCase) setText(text().toUpper());
  if (value == TEditCharCase::ecLowerCase) setText(text().toLower());
}

void TJXEditFramework::SetPasswordChar(QChar value) {
  password_char_ = value;
  // A null character means normal echo.
  setEchoMode(value.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

void TJXEditFramework::SetBorderStyle(TBorderStyle style) {
  setFrame(style == TBorderStyle::bsSingle);
  ApplyMargins();
  update();
}

void TJXEditFramework::KeyPress(char16_t& key) {
  // Keys below 32 are control keys such as backspace and are left alone.
  if (char_case_ != TEditCharCase::ecNormal && key >= 32) {
    const QChar c(key);
    key = (char_case_ == TEditCharCase::ecUpperCase ? c.toUpper() : c.toLower()).unicode();
  }
  TControlOf<QLineEdit>::KeyPress(key);
}

void TJXEditFramework::focusInEvent(QFocusEvent* event) {
  // Kept so DoEnter can tell a click from keyboard entry.
  focus_reason_ = event->reason();
  TControlOf<QLineEdit>::focusInEvent(event);
}

void TJXEditFramework::DoEnter() {
  // Qt selects all only for Tab; the library for any entry but a click.
  if (auto_select_ && focus_reason_ != Qt::MouseFocusReason)
    selectAll();
  else if (!auto_select_ && focus_reason_ != Qt::MouseFocusReason)
    deselect();
  TControlOf<QLineEdit>::DoEnter();
}

// The indent goes on the aligned side (both sides when centred), and the button width is added on
// the right so text never runs under the button. Example: right-justified, indent 3, with a button
// 17 wide gives margins 0 and 20.
void TJXEditFramework::ApplyMargins() {
  int left = 0, right = 0;
  switch (alignment_) {
    case TAlignment::taLeftJustify:
      left = indent_;
      break;
    case TAlignment::taRightJustify:
      right = indent_;
      break;
    case TAlignment::taCenter:
      left = right = indent_;
      break;
  }
  if (edit_button_ != TJXEditButton::ebNone) right += DropButtonWidth();
  setTextMargins(left, 0, right, 0);
}

// The button fills the right end of the frame interior at full height. Example: a framed edit 100
// wide has an interior right edge of 98, so a system width of 17 spans x 81 to 97. The flat button
// is one pixel narrower and starts one pixel further right.
QRect TJXEditFramework::ButtonRect() const {
  if (edit_button_ == TJXEditButton::ebNone) return QRect();
  const QRect inner = hasFrame() ? rect().adjusted(kFrame, kFrame, -kFrame, -kFrame) : rect();
  const int right = inner.x() + inner.width();
  int system_width = 0, flat_width = 0;
  DropButtonWidths(system_width, flat_width);
  if (FlatLookInstalled())
    return QRect(right - flat_width + 1, inner.y(), flat_width - 1, inner.height());
  return QRect(right - system_width, inner.y(), system_width, inner.height());
}

bool TJXEditFramework::OverButton(QPoint p) const {
  if (edit_button_ == TJXEditButton::ebNone) return false;
  const QRect inner = hasFrame() ? rect().adjusted(kFrame, kFrame, -kFrame, -kFrame) : rect();
  const int right = inner.x() + inner.width();
  // The whole area the button takes from the text, as the non-client part.
  return QRect(right - DropButtonWidth(), inner.y(), DropButtonWidth(), inner.height()).contains(p);
}

void TJXEditFramework::UpdateHover(QPoint p) {
  over_button_ = OverButton(p);
  const QRect inner = rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
  // The border is the frame ring outside the inner rectangle and exists only when the edit has a
  // frame.
  over_border_ = hasFrame() && rect().contains(p) && !inner.contains(p);
  setCursor(over_button_ || over_border_ ? Qt::ArrowCursor : Qt::IBeamCursor);
}

// OnButton may clear default_action to veto; callers use the result to decide whether to run the
// built-in action.
bool TJXEditFramework::DoButton(TJXButtonType part) {
  bool default_action = true;
  if (OnButton) OnButton(this, part, default_action);
  return default_action;
}

void TJXEditFramework::Press(TJXButtonType part, bool mouse, bool hold) {
  // Only the part that belongs to the current button kind is accepted.
  const bool allowed =
      (edit_button_ == TJXEditButton::ebCombo && part == kDropDownPart) ||
      (edit_button_ == TJXEditButton::ebExtra && part == kExtraPart) ||
      (edit_button_ == TJXEditButton::ebSpinner && (part == kSpinUp || part == kSpinDown));
  if (!allowed) return;
  action_running_ = true;
  capture_lost_ = false;
  mouse_press_ = mouse;
  SetPressedPart(part);
  // DoButton may run a popup or user code that destroys this edit; the QPointer detects that
  // before any member is touched again.
  QPointer<TJXEditFramework> self = this;
  DoButton(part);
  if (!self) return;
  // The part stays pressed while a mouse button or held key is down. It is released now for
  // one-shot key presses, or when focus left during the action, because no release event will
  // follow.
  if ((mouse && capture_lost_) || (!mouse && !hold)) SetPressedPart(-1);
  action_running_ = false;
}

void TJXEditFramework::SetPressedPart(int part) {
  // Repeated parts, parts above 3 and edits without a button are ignored.
  if (part == pressed_part_ || part > 3 || edit_button_ == TJXEditButton::ebNone) return;
  pressed_part_ = -1;
  if (part < 0) {
    timer_.Kill(0);
    SetFlatForcedHot(this, false);
  } else {
    pressed_part_ = part;
    if (edit_button_ == TJXEditButton::ebSpinner) {
      // Each new press restarts the repeat delay counter and timer 0 at 50 ms.
      repeat_counter_ = -10;
      timer_.Set(0, 50);
    }
    SetFlatForcedHot(this, true);  // stays hot while pressed
  }
  update();
}

void TJXEditFramework::KeyDown(uikit::Word& key, uikit::TShiftState shift) {
  // Only the modifier keys are compared, so other state bits do not stop a match.
  const uikit::TShiftState keys = shift & uikit::kKeyShifts;
  // Shift+Up/Down presses a spinner half and holds it until the key is released; Alt+Down opens
  // the drop-down and Ctrl+Enter runs the extra button. Zeroing key keeps the base handler from
  // acting on the key.
  if (edit_button_ == TJXEditButton::ebSpinner && keys == uikit::ssShift &&
      (key == uikit::VK_UP || key == uikit::VK_DOWN)) {
    const int part = key == uikit::VK_UP ? kSpinUp : kSpinDown;
    key = 0;
    Press(part, false, true);
  } else if (edit_button_ == TJXEditButton::ebCombo && keys == uikit::ssAlt &&
             key == uikit::VK_DOWN) {
    key = 0;
    Press(kDropDownPart, false, false);
  } else if (edit_button_ == TJXEditButton::ebExtra && keys == uikit::ssCtrl &&
             key == uikit::VK_RETURN) {
    key = 0;
    Press(kExtraPart, false, false);
  }
  TControlOf<QLineEdit>::KeyDown(key, shift);
}

void TJXEditFramework::KeyUp(uikit::Word& key, uikit::TShiftState shift) {
  // A spin held from the keyboard ends when the arrow or Shift is released; key releases do not
  // end a mouse press.
  if (edit_button_ == TJXEditButton::ebSpinner && !mouse_press_ &&
      (key == uikit::VK_UP || key == uikit::VK_DOWN || key == uikit::VK_SHIFT)) {
    SetPressedPart(-1);
  }
  TControlOf<QLineEdit>::KeyUp(key, shift);
}

void TJXEditFramework::mousePressEvent(QMouseEvent* event) {
  uikit::Guarded([&] {
    const QPoint p = event->position().toPoint();
    UpdateHover(p);
    // Focus is taken with the mouse reason so DoEnter does not select all. The spinner half is
    // chosen against the widget height: at height 21, y below 10 spins up.
    if (over_button_ && event->button() == Qt::LeftButton) {
      event->accept();
      if (!hasFocus()) setFocus(Qt::MouseFocusReason);
      int part = edit_button_ == TJXEditButton::ebCombo ? kDropDownPart : kExtraPart;
      if (edit_button_ == TJXEditButton::ebSpinner)
        part = p.y() < height() / 2 ? kSpinUp : kSpinDown;
      Press(part, true, true);
      return;
    }
    // A right click on the button opens no context menu.
    if (over_button_ && event->button() == Qt::RightButton) {
      event->accept();  // swallowed
      return;
    }
    TControlOf<QLineEdit>::mousePressEvent(event);
  });
}

void TJXEditFramework::mouseDoubleClickEvent(QMouseEvent* event) {
  uikit::Guarded([&] {
    if (OverButton(event->position().toPoint())) {
      mousePressEvent(event);  // a double click on the button is one more press
      return;
    }
    TControlOf<QLineEdit>::mouseDoubleClickEvent(event);
  });
}

void TJXEditFramework::mouseReleaseEvent(QMouseEvent* event) {
  uikit::Guarded([&] {
    // A press counts as ours only if it started with the mouse.
    const bool ours = pressed_part_ >= 0 && mouse_press_;
    // While the action runs, a nested popup loop may deliver this release; Press decides
    // afterwards whether to release the part.
    if (ours && event->button() == Qt::LeftButton && !action_running_) SetPressedPart(-1);
    // Releases on the button never reach QLineEdit, so the selection stays as it was.
    if (ours || OverButton(event->position().toPoint())) {
      event->accept();
      return;
    }
    TControlOf<QLineEdit>::mouseReleaseEvent(event);
  });
}

void TJXEditFramework::mouseMoveEvent(QMouseEvent* event) {
  uikit::Guarded([&] {
    UpdateHover(event->position().toPoint());
    // While the mouse holds a part, moves are kept from QLineEdit so no drag selection starts.
    if (pressed_part_ >= 0 && mouse_press_) {
      event->accept();
      return;
    }
    TControlOf<QLineEdit>::mouseMoveEvent(event);
  });
}

void TJXEditFramework::focusOutEvent(QFocusEvent* event) {
  // Outside a running action, losing focus ends the press and stops the repeat timer.
  uikit::Guarded([&] {
    if (action_running_)
      capture_lost_ = true;  // a drop-down took the mouse and keys
    else
      SetPressedPart(-1);
  });
  TControlOf<QLineEdit>::focusOutEvent(event);
}

void TJXEditFramework::hideEvent(QHideEvent* event) {
  // Hiding ends any press, so the repeat timer stops.
  uikit::Guarded([&] { SetPressedPart(-1); });
  QLineEdit::hideEvent(event);
}

void TJXEditFramework::changeEvent(QEvent* event) {
  uikit::Guarded([&] {
    // The button colours depend on the enabled state, so it is repainted.
    if (event->type() == QEvent::EnabledChange) update();
  });
  TControlOf<QLineEdit>::changeEvent(event);
}

void TJXEditFramework::paintEvent(QPaintEvent* event) {
  uikit::Guarded([&] {
    // QLineEdit paints the text first; the edge and button are drawn over it.
    QLineEdit::paintEvent(event);
    QPainter p(this);
    PaintClientEdge(p);
    PaintButton(p);
  });
}

void TJXEditFramework::PaintClientEdge(QPainter& p) {
  // The flat look draws its own frames; otherwise a framed edit has the
  // classic 2-pixel sunken client edge (plain with Ctl3D off), painted over
  // whatever the platform style drew there.
  if (!hasFrame() || FlatLookInstalled()) return;
  if (Ctl3D()) {
    DrawEdge(p, rect(), zqbase::kEdgeSunken, kBorderRect);
  } else {
    DrawEdge(p, rect(), zqbase::kEdgeSunken, kBorderRect | kBorderMono);
  }
}

// Fills the whole reserved area, then draws each part with its pressed state in one of four looks:
// classic (marked inactive when disabled), flat disabled (face colour, inset 2), flat hot (with a
// raised or pressed edge) and flat idle (face colour, inset 1).
void TJXEditFramework::PaintButton(QPainter& p) {
  if (edit_button_ == TJXEditButton::ebNone) return;
  const QRect button = ButtonRect();
  const bool flat = FlatLookInstalled();
  const bool enabled = isEnabled();
  const bool hot = flat && enabled && IsFlatHot(this);
  const QRect inner = hasFrame() ? rect().adjusted(kFrame, kFrame, -kFrame, -kFrame) : rect();
  const int right = inner.x() + inner.width();
  // The area the button takes, behind its parts.
  p.fillRect(QRect(right - DropButtonWidth(), inner.y(), DropButtonWidth(), inner.height()),
             ToQColor(flat && enabled ? zqbase::clBtnHighlight : zqbase::clBtnFace));

  struct Part {
    QRect rect;
    FrameControlKind kind;
    uint32_t state;
    int index;
  };
  std::vector<Part> parts;
  if (edit_button_ == TJXEditButton::ebCombo) {
    parts.push_back({button, kFrameScroll, kScrollComboBox, kDropDownPart});
  } else if (edit_button_ == TJXEditButton::ebExtra) {
    parts.push_back({button, kFrameCaption, kCaptionMin, kExtraPart});
  } else {
    // On odd heights the lower half gets the extra pixel: height 17 gives 8 and 9.
    const int half = button.height() / 2;
    QRect upper(button.x(), button.y(), button.width(), half);
    QRect lower(button.x(), button.y() + half, button.width(), button.height() - half);
    // In the flat idle look the lower half's top edge is raised one pixel, so it overlaps the
    // upper half by one row.
    if (flat && enabled && !hot) lower.adjust(0, -1, 0, 0);
    parts.push_back({upper, kFrameScroll, kScrollUp, kSpinUp});
    parts.push_back({lower, kFrameScroll, kScrollDown, kSpinDown});
  }
  for (const Part& part : parts) {
    const bool pressed = pressed_part_ == part.index;
    const uint32_t state = part.state | (pressed ? kFramePushed | kFrameFlat : 0);
    if (!flat) {
      DrawFrameControl(p, part.rect, part.kind, state | (enabled ? 0 : kFrameInactive));
    } else if (!enabled) {
      p.fillRect(part.rect, ToQColor(zqbase::clBtnFace));
      DrawFrameControl(p, part.rect.adjusted(2, 2, -2, -2), part.kind,
                       state | kFrameFlat | kFrameInactive);
    } else if (hot) {
      DrawFrameControl(p, part.rect, part.kind, state | kFrameFlat);
      DrawEdge(p, part.rect, pressed ? zqbase::kEdgeSunkenOuter : zqbase::kEdgeRaisedInner,
               kBorderRect);
    } else {
      p.fillRect(part.rect, ToQColor(zqbase::clBtnFace));
      DrawFrameControl(p, part.rect.adjusted(1, 1, -1, -1), part.kind, state | kFrameFlat);
    }
  }
}

// --- typed edit -------------------------------------------------------------------

TJXCustomEdit::TJXCustomEdit(QWidget* parent) : TJXEditFramework(parent) {
  // Every text change, including setText, goes through Change; own_text_ tells Change not to parse
  // text the edit wrote itself.
  QObject::connect(this, &QLineEdit::textChanged, this,
                   [this](const QString&) { uikit::Guarded([&] { Change(); }); });
  ApplyAutoButton();
}

// Integer and float get a spinner, date a drop-down and the other types none. It calls the
// framework setter so eoAutoButton is not cleared.
void TJXCustomEdit::ApplyAutoButton() {
  if (!(options_ & eoAutoButton)) return;
  TJXEditButton button = TJXEditButton::ebNone;
  if (edit_type_ == TJXEditType::etInteger || edit_type_ == TJXEditType::etFloat)
    button = TJXEditButton::ebSpinner;
  if (edit_type_ == TJXEditType::etDate) button = TJXEditButton::ebCombo;
  TJXEditFramework::SetEditButton(button);
}

void TJXCustomEdit::SetEditButton(TJXEditButton button) {
  // Choosing a different button by hand turns off auto-button, so later type changes keep the
  // choice.
  if (button != EditButton() && (options_ & eoAutoButton)) options_ &= ~eoAutoButton;
  TJXEditFramework::SetEditButton(button);
}

void TJXCustomEdit::SetEditType(TJXEditType type) {
  edit_type_ = type;
  ApplyAutoButton();
  // Pending user text is parsed as the new type before it is reformatted.
  Parse();
  FormatText();
}

void TJXCustomEdit::SetOptions(TJXEditOptions options) {
  options_ = options;
  ApplyAutoButton();
  Parse();
  FormatText();
}

void TJXCustomEdit::SetFormat(const QString& format) {
  // Pending text is parsed before the format changes, then shown in the new format.
  Parse();
  format_ = format;
  FormatText();
}

void TJXCustomEdit::SetNumMin(double value) {
  num_min_ = value;
  Parse();
  FormatText();
}

void TJXCustomEdit::SetNumMax(double value) {
  num_max_ = value;
  Parse();
  FormatText();
}

// Negative increments become 0.1; zero is kept.
void TJXCustomEdit::SetIncrement(double value) { increment_ = value < 0 ? 0.1 : value; }

// Each bound applies only when its option flag is set.
double TJXCustomEdit::Limited(double value) const {
  if ((options_ & eoUseMin) && value < num_min_) value = num_min_;
  if ((options_ & eoUseMax) && value > num_max_) value = num_max_;
  return value;
}

void TJXCustomEdit::Clear() {
  // own_text_ stops Change from parsing the emptied text.
  own_text_ = true;
  clear();
  setModified(false);  // clearing counts as an edit in the line control
  own_text_ = false;
  int_value_ = 0;
  float_value_ = 0;
  date_time_ = 0;
}

void TJXCustomEdit::SetAsString(const QString& value) {
  Clear();
  SetEditType(TJXEditType::etString);
  setText(value);
}

void TJXCustomEdit::SetAsInteger(int value) {
  Clear();
  // Limits are applied before rounding. Example: 150 with eoUseMax and a maximum of 100 stores
  // 100.
  int_value_ = RoundClamped(Limited(value));
  // Setting the type formats the new value into the text.
  SetEditType(TJXEditType::etInteger);
}

void TJXCustomEdit::SetAsFloat(double value) {
  Clear();
  float_value_ = std::isfinite(value) ? Limited(value) : 0;
  SetEditType(TJXEditType::etFloat);
}

// The date is the integral part of date_time_ and the time is its fraction: 45000.75 gives 45000
// and 0.75.
double TJXCustomEdit::AsDate() const { return std::trunc(date_time_); }

double TJXCustomEdit::AsTime() const { return date_time_ - std::trunc(date_time_); }

void TJXCustomEdit::SetAsDate(double value) {
  Clear();
  date_time_ = value;
  SetEditType(TJXEditType::etDate);
}

void TJXCustomEdit::SetAsTime(double value) {
  Clear();
  date_time_ = value;
  SetEditType(TJXEditType::etTime);
}

void TJXCustomEdit::Parse() {
  // Only text the user modified is read. FormatText clears the flag, so formatted output is never
  // parsed back.
  if (!isModified()) return;
  setModified(false);
  const std::string text = this->text().toStdString();
  const zqbase::FormatSettings fs = Settings();
  switch (edit_type_) {
    case TJXEditType::etInteger: {
      int_value_ = 0;
      std::optional<double> v;
      // Text that is not an integer falls back to a float parse and is then limited and rounded.
      // Unparseable or non-finite text leaves 0.
      if (auto i = zqbase::TryStrToInt(text))
        v = *i;
      else
        v = zqbase::TryStrToFloat(text, fs);
      if (v && std::isfinite(*v)) int_value_ = RoundClamped(Limited(*v));
      break;
    }
    case TJXEditType::etFloat: {
      float_value_ = 0;
      const std::optional<double> v = zqbase::TryStrToFloat(text, fs);
      if (v && std::isfinite(*v)) float_value_ = Limited(*v);
      break;
    }
    case TJXEditType::etTime:
      date_time_ = ParseTime(text);
      break;
    case TJXEditType::etDate: {
      const QString t = this->text().trimmed();
      // The calendar's none text means no date (0) and its today text means today; both match in
      // any case.
      if (t.compare(cal_none_, Qt::CaseInsensitive) == 0)
        date_time_ = 0;
      else if (!cal_today_.isEmpty() && t.compare(cal_today_, Qt::CaseInsensitive) == 0)
        date_time_ = uikit::Today();
      else
        date_time_ = ParseDate(text);
      break;
    }
    case TJXEditType::etString:
      break;
  }
}

void TJXCustomEdit::FormatText() {
  // String edits keep their text, and only the modified flag is reset.
  if (edit_type_ != TJXEditType::etString) {
    const bool editing = focused_;
    std::string format = format_.toStdString();
    // While focused the plain default format is used, so the user edits raw values; the custom
    // format is shown only when the edit is not focused.
    if (format.empty() || editing) {
      switch (edit_type_) {
        case TJXEditType::etInteger:
          format = "0";
          break;
        case TJXEditType::etFloat:
          format = "0.##";
          break;
        case TJXEditType::etTime:
          format = "t";
          break;
        default:
          format = "ddddd";
          break;
      }
    }
    const zqbase::FormatSettings fs = Settings();
    QString shown;
    try {
      switch (edit_type_) {
        case TJXEditType::etInteger:
          shown = QString::fromStdString(zqbase::FormatFloat(format, int_value_, fs));
          break;
        case TJXEditType::etFloat:
          shown = QString::fromStdString(zqbase::FormatFloat(format, float_value_, fs));
          break;
        case TJXEditType::etDate:
          // A date whose integral part is 0 shows the calendar's none text.
          shown = std::trunc(date_time_) == 0
                      ? cal_none_
                      : QString::fromStdString(zqbase::FormatDateTime(format, date_time_, fs));
          break;
        default:
          shown = QString::fromStdString(zqbase::FormatDateTime(format, date_time_, fs));
          break;
      }
    } catch (const std::exception&) {
      shown.clear();  // a value the formatter cannot show
    }
    // own_text_ stops Change from parsing back the formatted text.
    own_text_ = true;
    setText(shown);
    own_text_ = false;
  }
  // Clearing the flag makes the next Parse react only to user typing.
  setModified(false);
}

void TJXCustomEdit::Change() {
  // OnChange fires for every change, including text the edit wrote itself.
  if (!own_text_) Parse();
  if (OnChange) OnChange(this);
}

void TJXCustomEdit::DoEnter() {
  // focused_ is set before formatting so the editing format is used.
  focused_ = true;
  FormatText();
  TJXEditFramework::DoEnter();
}

void TJXCustomEdit::DoExit() {
  // Cleared first, so the text is parsed and then shown in the display format.
  focused_ = false;
  Parse();
  FormatText();
  TJXEditFramework::DoExit();
}

bool TJXCustomEdit::DoButton(TJXButtonType part) {
  // A veto from OnButton skips the action. An exception from the action gives false.
  const bool run = TJXEditFramework::DoButton(part);
  if (!run) return false;
  try {
    if (part == kDropDownPart)
      DropDown();
    else if (part == kExtraPart)
      ExtraButton();
    else
      Spin(part == kSpinUp);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TJXCustomEdit::Spin(bool up) {
  if (edit_type_ == TJXEditType::etInteger) {
    // The step is at least 1, so increments below 0.5 still move the value. The 64-bit sum is
    // clamped, so a spin past INT32_MAX stays there, and SetAsInteger then applies the limits.
    const int step = std::max(1, RoundClamped(increment_));
    const int64_t next = static_cast<int64_t>(int_value_) + (up ? step : -step);
    SetAsInteger(static_cast<int>(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX)));
  } else if (edit_type_ == TJXEditType::etFloat) {
    // SetAsFloat applies the limits again and turns a non-finite sum into 0.
    SetAsFloat(float_value_ + (up ? increment_ : -increment_));
  }
}

void TJXCustomEdit::DropDown() {
  // Only date edits open a calendar; an edit that is its own window, or one whose popup is already
  // open, does nothing.
  if (edit_type_ != TJXEditType::etDate || window() == this || panel_) return;
  auto* panel = new TJXPopupPanel(window());
  panel_ = panel;
  QFont f = panel->font();
  // Only the family is copied; the panel keeps its own font size.
  f.setFamily(font().family());
  panel->setFont(f);
  auto* cal = new TJXCalendar(panel);
  cal->SetStyles(cal_styles_);
  cal->SetTextNone(cal_none_);
  cal->SetTextToday(cal_today_);
  cal->SetDate(AsDate());
  // The calendar sits inside the panel's frame.
  cal->move(panel->FrameExtent(), panel->FrameExtent());
  // A click in the calendar closes the popup.
  cal->OnClick = [panel](QWidget*) { panel->CloseUp(); };
  QPointer<TJXCustomEdit> self = this;
  // Popup reports acceptance. The date is read before the panel, the calendar's parent, is
  // deleted.
  const bool accepted = panel->Popup(this);
  const double date = cal->Date();
  delete panel;
  // The edit may be gone after the popup, so it is checked before the date is set.
  if (self && accepted) SetAsDate(date);
}

void TJXCustomEdit::KeyPress(char16_t& key) {
  TJXEditFramework::KeyPress(key);
  // Control keys and keys already rejected pass through unchanged.
  if (key == 0 || key == u'\b' || key == u'\r' || key == 27) return;
  const auto is_digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  bool ok = true;
  // Integer accepts only '-' and digits; float also accepts '+', E and the locale decimal
  // separator; time rejects letters other than A, M and P. Other types accept every key.
  switch (edit_type_) {
    case TJXEditType::etInteger:
      ok = key == u'-' || is_digit(key);
      break;
    case TJXEditType::etFloat:
      ok = key == u'-' || key == u'+' || key == u'E' || key == u'e' || is_digit(key) ||
           key == static_cast<char16_t>(uikit::LocaleInfo::Current().decimal_separator);
      break;
    case TJXEditType::etTime: {
      const QChar c(key);
      ok = !c.isLetter() || QStringView(u"AaMmPp").contains(c);
      break;
    }
    default:
      break;
  }
  // A key set to 0 is suppressed.
  if (!ok) key = 0;
}

// --- colour edit -------------------------------------------------------------------

TJXCustomColorEdit::TJXCustomColorEdit(QWidget* parent) : TJXEditFramework(parent) {
  // Always a drop-down button, on a read-only edit.
  SetEditButton(TJXEditButton::ebCombo);
  setReadOnly(true);  // no caret, no typing
  setContextMenuPolicy(Qt::PreventContextMenu);
}

void TJXCustomColorEdit::SetSelColor(zqbase::TColor color) {
  sel_color_ = color;
  update();
}

void TJXCustomColorEdit::SetAutoText(const QString& text) {
  auto_text_ = text;
  update();
}

bool TJXCustomColorEdit::OverButton(QPoint p) const {
  // Everywhere but the border: a click anywhere opens the palette.
  return rect().adjusted(kFrame, kFrame, -kFrame, -kFrame).contains(p);
}

void TJXCustomColorEdit::keyPressEvent(QKeyEvent* event) {
  uikit::Guarded([&] {
    // Keys open the palette as on any edit with a drop-down; nothing is typed.
    uikit::Word key = uikit::KeyFromQt(event->key());
    // Keys go to KeyDown, so Alt+Down opens the palette; no key reaches QLineEdit.
    KeyDown(key, uikit::ShiftFromModifiers(event->modifiers()));
    event->accept();
  });
}

// Releases and context menus are swallowed.
void TJXCustomColorEdit::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void TJXCustomColorEdit::contextMenuEvent(QContextMenuEvent* event) { event->accept(); }

// Any part opens the colour box popup the same way DropDown opens its calendar. A negative index
// means no palette entry was chosen and gives clNone, which shows the auto text.
bool TJXCustomColorEdit::DoButton(TJXButtonType) {
  if (window() == this || panel_) return false;
  auto* panel = new TJXPopupPanel(window());
  panel_ = panel;
  auto* box = new TJXColorBox(panel);
  box->SetDialog(TJXColorDialog::cbdRightClick);
  box->SetAutoText(auto_text_);
  box->OwnColors().SetColor(sel_color_);
  box->move(panel->FrameExtent(), panel->FrameExtent());
  box->OnClick = [panel](QWidget*) { panel->CloseUp(); };
  QPointer<TJXCustomColorEdit> self = this;
  const bool accepted = panel->Popup(this);
  // The choice is read before the panel and its box are deleted.
  const int index = box->OwnColors().Index();
  const zqbase::TColor color = box->OwnColors().Color();
  delete panel;
  if (!self || !accepted) return false;
  SetSelColor(index < 0 ? zqbase::clNone : color);
  if (OnChange) OnChange(this);
  return true;
}

// Paints the panel itself instead of calling QLineEdit::paintEvent, so no text or caret appears.
// The client area leaves out the button and a 1-pixel inset. With clNone the auto text is centred;
// otherwise a swatch is drawn. Focus shows while focused or while the popup is open.
void TJXCustomColorEdit::paintEvent(QPaintEvent*) {
  uikit::Guarded([&] {
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    PaintClientEdge(p);
    const QRect inner = rect().adjusted(kFrame, kFrame, -kFrame, -kFrame);
    QRect client = inner.adjusted(1, 1, -DropButtonWidth() - 1, -1);
    const bool show_focus = hasFocus() || ActionRunning();
    if (sel_color_ == zqbase::clNone) {
      p.setPen(palette().color(QPalette::Text));
      p.drawText(client, Qt::AlignCenter | Qt::TextSingleLine, auto_text_);
      if (show_focus) DrawFocusRect(p, client);
    } else {
      DrawEdge(p, client, zqbase::kEdgeRaisedOuter, kBorderRect | kBorderAdjust | kBorderFlat);
      p.fillRect(client, ToQColor(sel_color_));
      if (show_focus) {
        DrawFocusRect(p, client);
        DrawFocusRect(p, client.adjusted(1, 1, -1, -1));
      }
    }
    PaintButton(p);
  });
}

}  // namespace jxctrls
