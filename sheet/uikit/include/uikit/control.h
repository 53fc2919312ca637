// TControlOf<QtWidget>: a Qt widget that speaks the component library's event
// words. Qt's events are turned into the library's virtual methods in the
// library's order, and each method fires its event (a std::function) by
// default, so a derived class overrides MouseDown, KeyDown, ... and calls the
// base where the library's inherited call would be.
//
// Order kept:
//   press          -> MouseDown
//   release        -> Click (left button, pressed inside, not after a double
//                     click, released inside), then MouseUp
//   double click   -> DblClick, then MouseDown with ssDouble
//   key press      -> KeyDown; unless the key was cleared, KeyPress with the
//                     typed character; unless that was cleared, Qt's own
//                     handling (with the replaced character)
//   key release    -> KeyUp; unless cleared, Qt's own handling
//   focus in / out -> Qt's handling, then DoEnter / DoExit
//   wheel          -> DoMouseWheel (OnMouseWheel); unless handled,
//                     DoMouseWheelDown or DoMouseWheelUp; unless handled,
//                     Qt's own handling (the parent gets it)
// It also carries the library's appearance properties (ControlProps: Color,
// ParentColor, Font, ParentFont, Ctl3D, Hint, ShowHint, TabStop).
// Qt's own handling of mouse events runs first, as the window's default
// procedure does before the library's mouse methods. Every override runs
// behind the exception guard.
#pragma once

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <type_traits>

#include "uikit/guard.h"
#include "uikit/keys.h"
#include "uikit/props.h"

namespace uikit {

inline TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton:
      return TMouseButton::mbRight;
    case Qt::MiddleButton:
      return TMouseButton::mbMiddle;
    default:
      return TMouseButton::mbLeft;
  }
}

inline TShiftState ShiftOf(const QMouseEvent& e) {
  return static_cast<TShiftState>(ShiftFromModifiers(e.modifiers()) |
                                  ShiftFromButtons(e.buttons()));
}

// The palette role a control of this Qt class paints its Color with.
template <class QtBase>
constexpr QPalette::ColorRole ColorRoleOf() {
  if constexpr (std::is_base_of_v<QLineEdit, QtBase> ||
                std::is_base_of_v<QAbstractScrollArea, QtBase> ||
                std::is_base_of_v<QComboBox, QtBase>) {
    return QPalette::Base;
  } else {
    return QPalette::Window;
  }
}

template <class QtBase>
class TControlOf : public QtBase, public ControlProps {
 public:
  using MouseEvent = std::function<void(QWidget* sender, TMouseButton, TShiftState, int x, int y)>;
  using MouseMoveEvent = std::function<void(QWidget* sender, TShiftState, int x, int y)>;
  using KeyEvent = std::function<void(QWidget* sender, Word& key, TShiftState)>;
  using KeyPressEvent = std::function<void(QWidget* sender, char16_t& key)>;
  using NotifyEvent = std::function<void(QWidget* sender)>;
  // The mouse position of wheel events is in screen coordinates.
  using MouseWheelEvent = std::function<void(QWidget* sender, TShiftState, int delta,
                                             QPoint screen_pos, bool& handled)>;
  using MouseWheelUpDownEvent =
      std::function<void(QWidget* sender, TShiftState, QPoint screen_pos, bool& handled)>;

  template <class... Args>
  explicit TControlOf(Args&&... args)
      : QtBase(std::forward<Args>(args)...), ControlProps(this, ColorRoleOf<QtBase>()) {}

  MouseEvent OnMouseDown;
  MouseEvent OnMouseUp;
  MouseMoveEvent OnMouseMove;
  KeyEvent OnKeyDown;
  KeyEvent OnKeyUp;
  KeyPressEvent OnKeyPress;
  NotifyEvent OnClick;
  NotifyEvent OnDblClick;
  NotifyEvent OnEnter;
  NotifyEvent OnExit;
  MouseWheelEvent OnMouseWheel;
  MouseWheelUpDownEvent OnMouseWheelDown;
  MouseWheelUpDownEvent OnMouseWheelUp;

 protected:
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseDown) OnMouseDown(this, button, shift, x, y);
  }
  virtual void MouseMove(TShiftState shift, int x, int y) {
    if (OnMouseMove) OnMouseMove(this, shift, x, y);
  }
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
    if (OnMouseUp) OnMouseUp(this, button, shift, x, y);
  }
  virtual void Click() {
    if (OnClick) OnClick(this);
  }
  virtual void DblClick() {
    if (OnDblClick) OnDblClick(this);
  }
  virtual void KeyDown(Word& key, TShiftState shift) {
    if (OnKeyDown) OnKeyDown(this, key, shift);
  }
  virtual void KeyUp(Word& key, TShiftState shift) {
    if (OnKeyUp) OnKeyUp(this, key, shift);
  }
  virtual void KeyPress(char16_t& key) {
    if (OnKeyPress) OnKeyPress(this, key);
  }
  // The wheel turned by `delta` (120 a notch, positive away from the user);
  // true when it was used.
  virtual bool DoMouseWheel(TShiftState shift, int delta, QPoint screen_pos) {
    bool handled = false;
    if (OnMouseWheel) OnMouseWheel(this, shift, delta, screen_pos, handled);
    if (!handled) {
      handled = delta < 0 ? DoMouseWheelDown(shift, screen_pos) : DoMouseWheelUp(shift, screen_pos);
    }
    return handled;
  }
  virtual bool DoMouseWheelDown(TShiftState shift, QPoint screen_pos) {
    bool handled = false;
    if (OnMouseWheelDown) OnMouseWheelDown(this, shift, screen_pos, handled);
    return handled;
  }
  virtual bool DoMouseWheelUp(TShiftState shift, QPoint screen_pos) {
    bool handled = false;
    if (OnMouseWheelUp) OnMouseWheelUp(this, shift, screen_pos, handled);
    return handled;
  }
  virtual void DoEnter() {
    if (OnEnter) OnEnter(this);
  }
  virtual void DoExit() {
    if (OnExit) OnExit(this);
  }

  // Whether a left press armed the click (cleared by a double click).
  bool ClickArmed() const { return click_armed_; }

  void mousePressEvent(QMouseEvent* e) override {
    Guarded([&] {
      QtBase::mousePressEvent(e);
      if (in_double_click_) return;  // Qt's double-click default lands here
      if (e->button() == Qt::LeftButton) click_armed_ = true;
      const QPoint p = e->position().toPoint();
      MouseDown(ButtonOf(e->button()), ShiftOf(*e), p.x(), p.y());
    });
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    Guarded([&] {
      in_double_click_ = true;
      QtBase::mouseDoubleClickEvent(e);
      in_double_click_ = false;
      click_armed_ = false;
      const QPoint p = e->position().toPoint();
      if (e->button() == Qt::LeftButton) DblClick();
      MouseDown(ButtonOf(e->button()), static_cast<TShiftState>(ShiftOf(*e) | ssDouble), p.x(),
                p.y());
    });
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    Guarded([&] {
      QtBase::mouseReleaseEvent(e);
      const QPoint p = e->position().toPoint();
      if (e->button() == Qt::LeftButton) {
        const bool clicked = click_armed_ && this->rect().contains(p);
        click_armed_ = false;
        if (clicked) Click();
      }
      MouseUp(ButtonOf(e->button()), ShiftOf(*e), p.x(), p.y());
    });
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    Guarded([&] {
      QtBase::mouseMoveEvent(e);
      const QPoint p = e->position().toPoint();
      MouseMove(ShiftOf(*e), p.x(), p.y());
    });
  }
  void wheelEvent(QWheelEvent* e) override {
    Guarded([&] {
      const int delta = e->angleDelta().y();
      const auto shift = static_cast<TShiftState>(ShiftFromModifiers(e->modifiers()) |
                                                  ShiftFromButtons(e->buttons()));
      if (delta != 0 && DoMouseWheel(shift, delta, e->globalPosition().toPoint())) {
        e->accept();
        return;
      }
      QtBase::wheelEvent(e);
    });
  }
  void keyPressEvent(QKeyEvent* e) override {
    Guarded([&] {
      Word key = KeyFromQt(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
      const TShiftState shift = ShiftFromModifiers(e->modifiers());
      if (key != 0) {
        KeyDown(key, shift);
        if (key == 0) {
          e->accept();
          return;
        }
      }
      const char16_t typed = CharFromKeyEvent(*e);
      if (typed != 0) {
        char16_t ch = typed;
        KeyPress(ch);
        if (ch == 0) {
          e->accept();
          return;
        }
        if (ch != typed) {
          QKeyEvent replaced(e->type(), e->key(), e->modifiers(), QString(QChar(ch)),
                             e->isAutoRepeat(), static_cast<quint16>(e->count()));
          QtBase::keyPressEvent(&replaced);
          e->setAccepted(replaced.isAccepted());
          return;
        }
      }
      QtBase::keyPressEvent(e);
    });
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    Guarded([&] {
      Word key = KeyFromQt(e->key(), (e->modifiers() & Qt::KeypadModifier) != 0);
      if (key != 0) {
        KeyUp(key, ShiftFromModifiers(e->modifiers()));
        if (key == 0) {
          e->accept();
          return;
        }
      }
      QtBase::keyReleaseEvent(e);
    });
  }
  void focusInEvent(QFocusEvent* e) override {
    Guarded([&] {
      QtBase::focusInEvent(e);
      DoEnter();
    });
  }
  void focusOutEvent(QFocusEvent* e) override {
    Guarded([&] {
      QtBase::focusOutEvent(e);
      DoExit();
    });
  }
  void changeEvent(QEvent* e) override {
    Guarded([&] {
      QtBase::changeEvent(e);
      WidgetChanged(e->type());
    });
  }
  bool event(QEvent* e) override {
    // A new parent is not a change event in Qt; the library tells the
    // control so it can follow its new parent's colour and 3-D look.
    const bool handled = QtBase::event(e);
    if (e->type() == QEvent::ParentChange) Guarded([&] { WidgetChanged(QEvent::ParentChange); });
    return handled;
  }

 private:
  bool click_armed_ = false;
  bool in_double_click_ = false;
};

}  // namespace uikit
