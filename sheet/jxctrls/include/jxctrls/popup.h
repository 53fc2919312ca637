// The popup panel: a panel whose children are shown, while it is popped up,
// in a drop-down window under an anchor control. Popup runs a local event
// loop until the window closes and tells whether it was closed by CloseUp
// (accepted) rather than by Escape, a click elsewhere, the application
// losing the focus or quitting.
#pragma once

#include <QEventLoop>
#include <QFrame>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "jxctrls/colors.h"
#include "uikit/control.h"

namespace jxctrls {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TBorderStyle { bsNone, bsSingle };

// Where a popup of `size` opens under `anchor` (screen coordinates).
QPoint PopupPosition(const QRect& anchor, QSize size, TAlignment alignment, const QRect& screen);

class TJXPopup;

class TJXProPopupPanel : public uikit::TControlOf<QFrame> {
 public:
  explicit TJXProPopupPanel(QWidget* parent = nullptr);

  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle style);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int width);  // a negative width becomes 0
  // The room the border takes on each side (the frame plus BorderWidth).
  int FrameExtent() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void ApplyMargins();

  TBorderStyle border_style_ = TBorderStyle::bsNone;
  int border_width_ = 0;
};

class TJXPopupPanel : public TJXProPopupPanel {
 public:
  explicit TJXPopupPanel(QWidget* parent = nullptr);
  ~TJXPopupPanel() override;

  bool Popup(QWidget* anchor);
  void CloseUp();
  bool IsPopped() const { return popup_ != nullptr; }
  // The drop-down window while popped up.
  TJXPopup* PopupWindow() const { return popup_; }

  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a) { alignment_ = a; }
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool value) { auto_size_ = value; }

  NotifyEvent OnPopup;
  NotifyEvent OnClose;

 private:
  QSize PopupSize() const;

  TAlignment alignment_ = TAlignment::taRightJustify;
  bool auto_size_ = true;
  QPointer<QWidget> anchor_;
  QPointer<TJXPopup> popup_;
};

// The drop-down window of a popup panel: a Qt popup that swallows the click
// that closes it and hands keys to its first enabled, visible child.
class TJXPopup : public QFrame {
 public:
  explicit TJXPopup(QWidget* parent);

  // Shows the window at `pos` without activating it and runs the local loop
  // until it closes; true when closed accepted.
  bool Run(QPoint pos, QSize size);
  void Close(bool accepted);
  bool IsOpen() const { return open_; }
  QWidget* KeyboardChild() const { return keyboard_child_; }
  void SetKeyboardChild(QWidget* child) { keyboard_child_ = child; }
  void SetBorder(int extent, bool single) {
    extent_ = extent;
    single_ = single;
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Forward(QKeyEvent* event);

  QPointer<QWidget> keyboard_child_;
  bool forwarding_ = false;
  QEventLoop* loop_ = nullptr;
  bool open_ = false;
  bool accepted_ = false;
  int extent_ = 0;
  bool single_ = false;
};

// A tool button that shows a colour bar under its image and drops down a
// colour grid on its arrow.
class TJXColorToolButton : public uikit::TControlOf<QToolButton> {
 public:
  explicit TJXColorToolButton(QWidget* parent = nullptr);
  ~TJXColorToolButton() override;

  TJXColors& Colors() { return colors_; }
  void SetColorsFrom(const TJXColors& other) { colors_.Assign(&other); }
  bool AutoClick() const { return auto_click_; }
  void SetAutoClick(bool v) { auto_click_ = v; }
  const QString& AutoText() const { return auto_text_; }
  void SetAutoText(const QString& t) { auto_text_ = t; }
  zqbase::TColor AutoColor() const { return auto_color_; }
  void SetAutoColor(zqbase::TColor color);
  // The colour the bar shows.
  zqbase::TColor BarColor() const;
  QRect BarRect() const;

  NotifyEvent OnChange;
  // Runs the drop-down: a colour grid on the button's palette under the
  // button; true when a colour was picked.
  bool DropDown();
  // The open drop-down panel (tests pick in it).
  TJXPopupPanel* OpenPanel() const { return panel_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TJXColors colors_;
  bool auto_click_ = false;
  QString auto_text_;
  zqbase::TColor auto_color_ = zqbase::clBlack;
  QPointer<TJXPopupPanel> panel_;
};

}  // namespace jxctrls
