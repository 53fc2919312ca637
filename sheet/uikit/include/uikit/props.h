// The component library's appearance properties of every control: Color and
// ParentColor, Font and ParentFont, Ctl3D and ParentCtl3D, Hint, ShowHint and
// ParentShowHint, and TabStop.
//
// They live in one plain base shared by every TControlOf<QtWidget>, so a
// control reaches its children's properties whatever their Qt class, the way
// the library tells its children when a parent's colour, 3-D look or hint
// setting changes. A child whose Parent... flag is set follows its parent;
// setting the property itself clears the flag. Under a parent that is a
// plain Qt widget, ParentColor takes that widget's background colour when
// set and when the control moves there.
//
// Color is a TColor (system colours allowed) applied to the palette role the
// widget paints its background with: Base for edits, lists and combo boxes,
// Window for the rest. Until a colour is set the widget keeps Qt's.
#pragma once

#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QString>

#include "zqbase/graphics.h"

class QWidget;

namespace uikit {

class ControlProps {
 public:
  virtual ~ControlProps() = default;
  ControlProps(const ControlProps&) = delete;
  ControlProps& operator=(const ControlProps&) = delete;

  // The colour; before one is set, the widget's palette colour as RGB.
  zqbase::TColor Color() const;
  void SetColor(zqbase::TColor color);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool value);

  QFont Font() const;
  void SetFont(const QFont& font);
  // True while the widget has no font of its own and shows its parent's.
  bool ParentFont() const;
  void SetParentFont(bool value);

  bool Ctl3D() const { return ctl3d_; }
  void SetCtl3D(bool value);
  bool ParentCtl3D() const { return parent_ctl3d_; }
  void SetParentCtl3D(bool value);

  // The hint text; before a "|" the short hint shown as the tip, after it the
  // long one for a status line.
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& hint);
  bool ShowHint() const { return show_hint_; }
  void SetShowHint(bool value);
  bool ParentShowHint() const { return parent_show_hint_; }
  void SetParentShowHint(bool value);

  // Whether Tab stops at the control. Without it the control still takes
  // the focus by a click.
  bool TabStop() const;
  void SetTabStop(bool value);

  // The role Color paints (Base or Window).
  QPalette::ColorRole ColorRole() const { return color_role_; }

 protected:
  ControlProps(QWidget* self, QPalette::ColorRole role);

  // Hooks after a change took effect (repaint, re-measure, ...).
  virtual void ColorChanged() {}
  virtual void Ctl3DChanged() {}
  virtual void FontChanged() {}

  // Fed by the widget's event handling.
  void WidgetChanged(QEvent::Type type);

 private:
  void ApplyColor(zqbase::TColor color);
  void ApplyCtl3D(bool value);
  void ApplyShowHint(bool value);
  void ApplyHint();
  // Follows the parent for the flags that are set.
  void TakeFromParent();
  template <class Fn>
  void ForEachChild(Fn&& fn);

  QWidget* self_;
  QPalette::ColorRole color_role_;
  zqbase::TColor color_ = zqbase::clDefault;  // clDefault: none set yet
  bool parent_color_ = false;
  bool ctl3d_ = true;
  bool parent_ctl3d_ = true;
  QString hint_;
  bool show_hint_ = false;
  bool parent_show_hint_ = true;
};

// The properties of `widget` when it is one of ours, else nullptr.
ControlProps* PropsOf(QWidget* widget);
const ControlProps* PropsOf(const QWidget* widget);

// The short part of a hint: up to the first "|".
QString ShortHint(const QString& hint);
QString LongHint(const QString& hint);

}  // namespace uikit
