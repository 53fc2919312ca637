// The component library's words for keys and mouse buttons on top of Qt's:
// shift states, virtual-key codes and the conversions from Qt events.
#pragma once

#include <Qt>
#include <cstdint>

class QKeyEvent;

namespace uikit {

using Word = uint16_t;

// TShiftState as a bit set.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 0x01;
inline constexpr TShiftState ssAlt = 0x02;
inline constexpr TShiftState ssCtrl = 0x04;
inline constexpr TShiftState ssLeft = 0x08;
inline constexpr TShiftState ssRight = 0x10;
inline constexpr TShiftState ssMiddle = 0x20;
inline constexpr TShiftState ssDouble = 0x40;
// The three keyboard shift keys together.
inline constexpr TShiftState kKeyShifts = ssShift | ssAlt | ssCtrl;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual-key codes. Letters and digits are their upper-case ASCII codes.
inline constexpr Word VK_BACK = 0x08;
inline constexpr Word VK_TAB = 0x09;
inline constexpr Word VK_RETURN = 0x0D;
inline constexpr Word VK_SHIFT = 0x10;
inline constexpr Word VK_CONTROL = 0x11;
inline constexpr Word VK_MENU = 0x12;
inline constexpr Word VK_PAUSE = 0x13;
inline constexpr Word VK_CAPITAL = 0x14;
inline constexpr Word VK_ESCAPE = 0x1B;
inline constexpr Word VK_SPACE = 0x20;
inline constexpr Word VK_PRIOR = 0x21;
inline constexpr Word VK_NEXT = 0x22;
inline constexpr Word VK_END = 0x23;
inline constexpr Word VK_HOME = 0x24;
inline constexpr Word VK_LEFT = 0x25;
inline constexpr Word VK_UP = 0x26;
inline constexpr Word VK_RIGHT = 0x27;
inline constexpr Word VK_DOWN = 0x28;
inline constexpr Word VK_INSERT = 0x2D;
inline constexpr Word VK_DELETE = 0x2E;
inline constexpr Word VK_APPS = 0x5D;
inline constexpr Word VK_NUMPAD0 = 0x60;
inline constexpr Word VK_MULTIPLY = 0x6A;
inline constexpr Word VK_ADD = 0x6B;
inline constexpr Word VK_SUBTRACT = 0x6D;
inline constexpr Word VK_DECIMAL = 0x6E;
inline constexpr Word VK_DIVIDE = 0x6F;
inline constexpr Word VK_F1 = 0x70;
inline constexpr Word VK_F12 = 0x7B;
inline constexpr Word VK_OEM_1 = 0xBA;       // ;
inline constexpr Word VK_OEM_PLUS = 0xBB;    // =
inline constexpr Word VK_OEM_COMMA = 0xBC;   // ,
inline constexpr Word VK_OEM_MINUS = 0xBD;   // -
inline constexpr Word VK_OEM_PERIOD = 0xBE;  // .
inline constexpr Word VK_OEM_2 = 0xBF;       // /
inline constexpr Word VK_OEM_3 = 0xC0;       // `
inline constexpr Word VK_OEM_4 = 0xDB;       // [
inline constexpr Word VK_OEM_5 = 0xDC;       // backslash
inline constexpr Word VK_OEM_6 = 0xDD;       // ]
inline constexpr Word VK_OEM_7 = 0xDE;       // '

// The virtual key of a Qt key (0 for keys without one). Keypad digits and
// operators map to the numeric-pad codes when `keypad` is set.
Word KeyFromQt(int qt_key, bool keypad = false);
// The keyboard part of a shift state from Qt's modifiers.
TShiftState ShiftFromModifiers(Qt::KeyboardModifiers modifiers);
// The mouse-button part of a shift state from Qt's buttons.
TShiftState ShiftFromButtons(Qt::MouseButtons buttons);
// The character a key event types, as the component library's KeyPress sees
// it: Enter is 13, Ctrl+Enter 10, Backspace 8, Escape 27, Tab 9; 0 for none.
char16_t CharFromKeyEvent(const QKeyEvent& event);

}  // namespace uikit
