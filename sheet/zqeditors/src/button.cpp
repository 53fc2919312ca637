/*
 * A small owner-drawn button whose look follows its style: esNormal paints nothing and takes no
 * width, esButton shows three dots, esSpinner stacks an up half over a down half, and other styles
 * show a down triangle. A left press marks it pressed and records which half was hit. A spinner
 * clicks once on the press and then repeatedly from a 50 ms timer, and its Click override drops
 * any click not raised by those two paths.
 */
#include "zqeditors/button.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

namespace zqeditors {

TZQButton::TZQButton(QWidget* parent) : TControlOf(parent), timer_([this](int) { Tick(); }, this) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(StyleWidth(), 17);
}

int TZQButton::StyleWidth() const {
  // Styles other than esNormal are as wide as the font's M plus 6 pixels, so an M advance of 9
  // gives 15.
  return style_ == esNormal ? 0 : QFontMetrics(font()).horizontalAdvance(u'M') + 6;
}

void TZQButton::SetStyle(TZQButtonStyle style) {
  if (style == style_) return;
  // Releasing first stops the repeat timer, so a held spinner cannot keep clicking under the new
  // style.
  SetPressed(false);
  style_ = style;
  setFixedWidth(StyleWidth());
  update();
}

void TZQButton::SetFlat(bool flat) {
  if (flat == flat_) return;
  flat_ = flat;
  update();
}

void TZQButton::changeEvent(QEvent* event) {
  TControlOf::changeEvent(event);
  if (event->type() == QEvent::FontChange) setFixedWidth(StyleWidth());
}

QRect TZQButton::PressArea() const {
  if (style_ != esSpinner) return rect();
  // For height 17, half is 8: the upper area covers rows 0 to 7 and the lower area rows 9 to 16,
  // so row 8 is in neither.
  const int half = height() / 2;
  return lower_half_ ? QRect(0, height() - half, width(), half) : QRect(0, 0, width(), half);
}

void TZQButton::SetPressed(bool pressed) {
  if (pressed == pressed_) return;
  timer_.Kill(0);
  pressed_ = pressed;
  if (pressed_ && style_ == esSpinner) {
    // A spinner clicks at once and then repeats while held.
    spin_click_ = true;
    TControlOf::Click();
    spin_click_ = false;
    // Tick counts 50 ms periods from here, so the first repeat fires at count 5, 250 ms after the
    // press click.
    repeat_count_ = 0;
    timer_.Set(0, 50);
  }
  update();
}

void TZQButton::Tick() {
  ++repeat_count_;
  // Every 250 ms at first, every 100 ms from 1 s, every 50 ms from 2.5 s.
  const bool due = repeat_count_ < 20   ? repeat_count_ % 5 == 0
                   : repeat_count_ < 50 ? repeat_count_ % 2 == 0
                                        : true;
  if (!due) return;
  spin_click_ = true;
  TControlOf::Click();
  spin_click_ = false;
}

void TZQButton::Click() {
  // A spinner's clicks come from the press and the repeat timer only.
  if (style_ == esSpinner && !spin_click_) return;
  TControlOf::Click();
}

void TZQButton::MouseDown(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) {
  // The second press of a double click does not press again.
  if (button == uikit::TMouseButton::mbLeft && !(shift & uikit::ssDouble)) {
    mouse_point_ = {x, y};
    // With height 17, a press at y 8 counts as the upper half but lies outside the upper press
    // area, so the up half stays raised while it clicks.
    lower_half_ = y > height() / 2;
    SetPressed(true);
  }
  TControlOf::MouseDown(button, shift, x, y);
}

void TZQButton::MouseMove(uikit::TShiftState shift, int x, int y) {
  // Repaints only when the pointer crosses the press area's edge, the one change that flips the
  // sunken look.
  if (pressed_ && PressArea().contains(mouse_point_) != PressArea().contains(QPoint(x, y)))
    update();
  mouse_point_ = {x, y};
  TControlOf::MouseMove(shift, x, y);
}

void TZQButton::MouseUp(uikit::TMouseButton button, uikit::TShiftState shift, int x, int y) {
  if (button == uikit::TMouseButton::mbLeft) SetPressed(false);
  TControlOf::MouseUp(button, shift, x, y);
}

void TZQButton::DrawPart(QPainter& painter, const QRect& area, const QString& glyph, bool down) {
  painter.fillRect(area, palette().button());
  // A raised edge at rest, a flat sunken one while held.
  painter.setPen(down ? palette().dark().color() : palette().light().color());
  painter.drawLine(area.topLeft(), area.topRight());
  painter.drawLine(area.topLeft(), area.bottomLeft());
  painter.setPen(down    ? palette().light().color()
                 : flat_ ? palette().dark().color()
                         : palette().shadow().color());
  painter.drawLine(area.bottomLeft(), area.bottomRight());
  painter.drawLine(area.topRight(), area.bottomRight());
  // Our own glyphs: small filled triangles and three dots.
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  // The glyph shifts one pixel down-right while held, and s is a quarter of the shorter side but
  // at least 2, so a 15 by 8 half gives s 2.
  const QPoint c = area.center() + (down ? QPoint(1, 1) : QPoint());
  const int s = std::max(2, std::min(area.width(), area.height()) / 4);
  if (glyph == "up") {
    painter.drawPolygon(
        QPolygon({c + QPoint(-s, s / 2), c + QPoint(s, s / 2), c + QPoint(0, -s / 2 - 1)}));
  } else if (glyph == "down") {
    painter.drawPolygon(
        QPolygon({c + QPoint(-s, -s / 2), c + QPoint(s, -s / 2), c + QPoint(0, s / 2 + 1)}));
  } else {
    // Any glyph other than up or down draws three 2 by 2 squares, 3 pixels apart, just below the
    // centre.
    for (int dx : {-3, 0, 3}) painter.drawRect(c.x() + dx - 1, c.y() + 1, 2, 2);
  }
}

void TZQButton::paintEvent(QPaintEvent*) {
  if (style_ == esNormal) return;
  QPainter painter(this);
  const bool inside = pressed_ && PressArea().contains(mouse_point_);
  if (style_ == esSpinner) {
    const int half = height() / 2;
    DrawPart(painter, QRect(0, 0, width(), half), QStringLiteral("up"), inside && !lower_half_);
    DrawPart(painter, QRect(0, height() - half, width(), half), QStringLiteral("down"),
             inside && lower_half_);
  } else {
    DrawPart(painter, rect(), style_ == esButton ? QStringLiteral("dots") : QStringLiteral("down"),
             inside);
  }
}

}  // namespace zqeditors
