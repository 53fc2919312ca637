// The button at the right edge of the in-place editor: a spinner (clicks
// repeat while it is held), a push button or a drop-down button. Invisible
// (width 0) in the normal style.
#pragma once

#include <QWidget>

#include "uikit/control.h"
#include "uikit/timer.h"
#include "zqeditors/editors.h"

namespace zqeditors {

class TZQButton : public uikit::TControlOf<QWidget> {
 public:
  explicit TZQButton(QWidget* parent = nullptr);

  TZQButtonStyle Style() const { return style_; }
  void SetStyle(TZQButtonStyle style);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  bool Pressed() const { return pressed_; }
  // Whether the last press was below the middle (the spinner's down half).
  bool LowerHalf() const { return lower_half_; }
  int RepeatCount() const { return repeat_count_; }
  uikit::WinTimer& Timer() { return timer_; }
  // The width the style asks for: 0 when normal, else "M" plus 6.
  int StyleWidth() const;

 protected:
  void Click() override;
  void MouseDown(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) override;
  void MouseMove(uikit::TShiftState shift, int x, int y) override;
  void MouseUp(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void SetPressed(bool pressed);
  void Tick();
  // The area a press works in: the pressed half of a spinner, else all.
  QRect PressArea() const;
  void DrawPart(QPainter& painter, const QRect& area, const QString& glyph, bool down);

  TZQButtonStyle style_ = esNormal;
  QPoint mouse_point_;
  bool flat_ = false;
  bool pressed_ = false;
  bool lower_half_ = false;
  bool spin_click_ = false;
  int repeat_count_ = 0;
  uikit::WinTimer timer_;
};

}  // namespace zqeditors
