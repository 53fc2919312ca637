/*
 * Implements ControlProps, a mixin a QWidget subclass carries to get colour, 3D, hint, font and
 * tab-stop properties. Colour, 3D and show-hint each have a follow-the-parent flag. Each Set* call
 * clears its flag and calls the matching Apply*. Apply* stores the value, updates the widget,
 * fires the change hook and pushes the value into direct child controls whose flag is set.
 * TakeFromParent pulls the values back in when a flag is turned on or when WidgetChanged sees a
 * ParentChange. Font following uses Qt's own font inheritance rather than a flag.
 */
#include "uikit/props.h"

#include <QWidget>

#include "zqqt/edges.h"

namespace uikit {

// dynamic_cast gives null for widgets that do not derive from ControlProps, such as plain Qt
// widgets, and callers test for that.
ControlProps* PropsOf(QWidget* widget) { return dynamic_cast<ControlProps*>(widget); }
const ControlProps* PropsOf(const QWidget* widget) {
  return dynamic_cast<const ControlProps*>(widget);
}

// A hint is split at its first '|'. "Short|Long text" gives "Short" here and "Long text" from
// LongHint, and with no '|' both return the whole string.
QString ShortHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(u'|');
  return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(u'|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}

ControlProps::ControlProps(QWidget* self, QPalette::ColorRole role)
    : self_(self), color_role_(role) {}

zqbase::TColor ControlProps::Color() const {
  // clDefault means no colour has been stored, so the colour the palette currently holds for this
  // widget's role is read back instead.
  if (color_ != zqbase::clDefault) return color_;
  const QColor c = self_->palette().color(color_role_);
  return zqbase::RGB(c.red(), c.green(), c.blue());
}

void ControlProps::SetColor(zqbase::TColor color) {
  parent_color_ = false;
  ApplyColor(color);
}

void ControlProps::SetParentColor(bool value) {
  // Turning following off keeps the current colour. Only turning it on pulls the parent's colour
  // at once.
  if (value == parent_color_) return;
  parent_color_ = value;
  if (value) TakeFromParent();
}

void ControlProps::ApplyColor(zqbase::TColor color) {
  // The early return on an equal colour fires the hook only on a real change. It also stops the
  // walk at children that already hold the colour.
  if (color == color_) return;
  color_ = color;
  QPalette pal = self_->palette();
  pal.setColor(color_role_, zqqt::ToQColor(color));
  self_->setPalette(pal);
  ColorChanged();
  self_->update();
  // Only direct children are visited, and each recursive ApplyColor visits its own children. A
  // colour therefore reaches a grandchild only through an unbroken chain of following controls.
  ForEachChild([&](ControlProps* child) {
    if (child->parent_color_) child->ApplyColor(color);
  });
}

QFont ControlProps::Font() const { return self_->font(); }

void ControlProps::SetFont(const QFont& font) { self_->setFont(font); }

// Qt sets WA_SetFont when a font is set on the widget itself. Without it, the widget takes its
// parent's font.
bool ControlProps::ParentFont() const { return !self_->testAttribute(Qt::WA_SetFont); }

void ControlProps::SetParentFont(bool value) {
  if (value == ParentFont()) return;
  // A font without resolved properties makes the widget inherit again; an
  // explicit copy of the current one makes it its own.
  if (value) {
    self_->setFont(QFont());
  } else {
    QFont own = self_->font();
    own.setFamily(own.family());  // marks the copy as explicitly set
    self_->setFont(own);
  }
}

void ControlProps::SetCtl3D(bool value) {
  parent_ctl3d_ = false;
  ApplyCtl3D(value);
}

void ControlProps::SetParentCtl3D(bool value) {
  if (value == parent_ctl3d_) return;
  parent_ctl3d_ = value;
  if (value) TakeFromParent();
}

void ControlProps::ApplyCtl3D(bool value) {
  // As with colour, an unchanged value returns before the hook and before walking the children.
  if (value == ctl3d_) return;
  ctl3d_ = value;
  Ctl3DChanged();
  self_->update();
  ForEachChild([&](ControlProps* child) {
    if (child->parent_ctl3d_) child->ApplyCtl3D(value);
  });
}

void ControlProps::SetHint(const QString& hint) {
  hint_ = hint;
  ApplyHint();
}

void ControlProps::SetShowHint(bool value) {
  parent_show_hint_ = false;
  ApplyShowHint(value);
}

void ControlProps::SetParentShowHint(bool value) {
  if (value == parent_show_hint_) return;
  parent_show_hint_ = value;
  if (value) TakeFromParent();
}

void ControlProps::ApplyShowHint(bool value) {
  if (value == show_hint_) return;
  show_hint_ = value;
  ApplyHint();
  ForEachChild([&](ControlProps* child) {
    if (child->parent_show_hint_) child->ApplyShowHint(value);
  });
}

// Both the show-hint flag and hint changes go through here. The tooltip carries only the part
// before '|', and it is empty while hints are off.
void ControlProps::ApplyHint() { self_->setToolTip(show_hint_ ? ShortHint(hint_) : QString()); }

bool ControlProps::TabStop() const { return (self_->focusPolicy() & Qt::TabFocus) != 0; }

void ControlProps::SetTabStop(bool value) {
  if (value == TabStop()) return;
  // Turning the tab stop off keeps click focus (ClickFocus), and turning it on gives StrongFocus,
  // which covers both tab and click.
  self_->setFocusPolicy(value ? Qt::StrongFocus : Qt::ClickFocus);
}

void ControlProps::TakeFromParent() {
  QWidget* parent = self_->parentWidget();
  if (!parent) return;
  // A ControlProps parent supplies its stored 3D and hint values. Its colour goes through Color(),
  // so an unset parent colour resolves from the parent's palette.
  if (const ControlProps* p = PropsOf(parent)) {
    if (parent_color_) ApplyColor(p->Color());
    if (parent_ctl3d_) ApplyCtl3D(p->ctl3d_);
    if (parent_show_hint_) ApplyShowHint(p->show_hint_);
    return;
  }
  // A parent that is a plain Qt widget has only its palette to offer.
  if (parent_color_) {
    const QColor c = parent->palette().color(parent->backgroundRole());
    ApplyColor(zqbase::RGB(c.red(), c.green(), c.blue()));
  }
}

// ParentChange re-runs TakeFromParent, so a control moved to a new parent adopts that parent's
// values for every flag that is set. Other event types are ignored.
void ControlProps::WidgetChanged(QEvent::Type type) {
  switch (type) {
    case QEvent::ParentChange:
      TakeFromParent();
      break;
    case QEvent::FontChange:
      FontChanged();
      break;
    default:
      break;
  }
}

template <class Fn>
void ControlProps::ForEachChild(Fn&& fn) {
  // children() also holds non-widget QObjects, which are skipped before the static_cast.
  for (QObject* o : self_->children()) {
    if (!o->isWidgetType()) continue;
    if (ControlProps* child = PropsOf(static_cast<QWidget*>(o))) fn(child);
  }
}

}  // namespace uikit
