/*
 * Converts Qt key events, modifiers and buttons into the library's virtual-key codes, shift-state
 * bits and KeyPress characters. KeyFromQt handles the contiguous letter, digit and function-key
 * ranges by offset and the remaining keys by a switch, returning 0 for any key without a code. The
 * shift helpers OR together independent bits. CharFromKeyEvent fixes the control characters of a
 * few keys before it falls back to the event's text.
 */
#include "uikit/keys.h"

#include <QKeyEvent>

namespace uikit {

Word KeyFromQt(int qt_key, bool keypad) {
  // Qt's letter key values equal upper-case ASCII, so Qt::Key_A passes through as 0x41.
  if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return static_cast<Word>(qt_key);
  if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
    // With keypad set, Key_7 gives VK_NUMPAD0 + 7 = 0x67; without it, the value stays 0x37.
    return static_cast<Word>(keypad ? VK_NUMPAD0 + (qt_key - Qt::Key_0) : qt_key);
  }
  if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F12) {
    // Both ranges are contiguous: Key_F5 gives VK_F1 + 4 = 0x74. Keys above F12 fall through to 0.
    return static_cast<Word>(VK_F1 + (qt_key - Qt::Key_F1));
  }
  switch (qt_key) {
    case Qt::Key_Backspace:
      return VK_BACK;
    case Qt::Key_Tab:
    // Shift+Tab arrives as Backtab but reports Tab; the Shift key shows up in the shift state.
    case Qt::Key_Backtab:
      return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return VK_RETURN;
    case Qt::Key_Shift:
      return VK_SHIFT;
    case Qt::Key_Control:
      return VK_CONTROL;
    case Qt::Key_Alt:
      return VK_MENU;
    case Qt::Key_Pause:
      return VK_PAUSE;
    case Qt::Key_CapsLock:
      return VK_CAPITAL;
    case Qt::Key_Escape:
      return VK_ESCAPE;
    case Qt::Key_Space:
      return VK_SPACE;
    case Qt::Key_PageUp:
      return VK_PRIOR;
    case Qt::Key_PageDown:
      return VK_NEXT;
    case Qt::Key_End:
      return VK_END;
    case Qt::Key_Home:
      return VK_HOME;
    case Qt::Key_Left:
      return VK_LEFT;
    case Qt::Key_Up:
      return VK_UP;
    case Qt::Key_Right:
      return VK_RIGHT;
    case Qt::Key_Down:
      return VK_DOWN;
    case Qt::Key_Insert:
      return VK_INSERT;
    case Qt::Key_Delete:
      return VK_DELETE;
    case Qt::Key_Menu:
      return VK_APPS;
    case Qt::Key_Asterisk:
      return keypad ? VK_MULTIPLY : Word{0x38};
    case Qt::Key_Plus:
      // Off the keypad, Key_Plus and Key_Equal both give VK_OEM_PLUS.
      return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus:
      return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period:
      return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash:
      return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon:
      return VK_OEM_1;
    case Qt::Key_Equal:
      return VK_OEM_PLUS;
    case Qt::Key_Comma:
      return VK_OEM_COMMA;
    case Qt::Key_QuoteLeft:
      return VK_OEM_3;
    case Qt::Key_BracketLeft:
      return VK_OEM_4;
    case Qt::Key_Backslash:
      return VK_OEM_5;
    case Qt::Key_BracketRight:
      return VK_OEM_6;
    case Qt::Key_Apostrophe:
      return VK_OEM_7;
    default:
      // TControlOf skips KeyDown or KeyUp for a 0 and goes on to KeyPress or to Qt's own handling.
      return 0;
  }
}

// Only Shift, Alt and Ctrl are kept; Meta and the keypad flag are dropped.
TShiftState ShiftFromModifiers(Qt::KeyboardModifiers modifiers) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  return s;
}

// Only the left, right and middle buttons are kept; extra buttons are dropped.
TShiftState ShiftFromButtons(Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

char16_t CharFromKeyEvent(const QKeyEvent& event) {
  // These keys are decided by key code, so their character does not depend on event.text().
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return (event.modifiers() & Qt::ControlModifier) ? u'\n' : u'\r';
    case Qt::Key_Backspace:
      return u'\b';
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_Tab:
      return u'\t';
    default:
      break;
  }
  const QString text = event.text();
  // Keys that type no text, such as arrows or F-keys, give 0, so KeyPress is skipped for them.
  if (text.isEmpty()) return 0;
  // Only the first UTF-16 unit is taken, so a character outside the Basic Multilingual Plane
  // yields its high surrogate alone.
  const char16_t ch = text.at(0).unicode();
  // Ctrl with a letter types its control code, as on the desktop; Alt types
  // nothing.
  if (event.modifiers() & Qt::AltModifier) return 0;
  return ch;
}

}  // namespace uikit
