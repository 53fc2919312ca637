// Tool bars: a row of tool buttons and other controls. A tool button linked
// to an action shows the action's enabled, checked (as Down), visible state
// and image, and its hint as tool tip unless the button stored its own; a
// click runs the button's OnClick, else the action's Execute. Buttons never
// toggle themselves behind the action's back: Down changes only through the
// action or, for a check button without an action, through the button's own
// group rule.
#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "uikitcmds/action.h"
#include "uikitcmds/images.h"

class QHBoxLayout;

namespace uikitcmds {

class TMenuItem;
class TPopupMenu;
class TToolBar;

enum class TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolButton : public QToolButton {
 public:
  // Joins `bar` at the end of its row (when given).
  explicit TToolButton(TToolBar* bar = nullptr);
  ~TToolButton() override;

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }
  TToolBar* Bar() const;

  TToolButtonStyle Style() const { return style_; }
  void SetStyle(TToolButtonStyle style);
  QString Caption() const;
  void SetCaption(const QString& caption);
  QString Hint() const;
  void SetHint(const QString& hint);
  int ImageIndex() const;
  void SetImageIndex(int index);
  bool Down() const;
  void SetDown(bool down);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  bool Grouped() const { return grouped_; }
  void SetGrouped(bool grouped) { grouped_ = grouped; }
  bool AllowAllUp() const { return allow_all_up_; }
  void SetAllowAllUp(bool allow) { allow_all_up_ = allow; }

  // The menu a drop-down button (or a plain one) opens.
  TPopupMenu* DropdownMenu() const { return dropdown_; }
  void SetDropdownMenu(TPopupMenu* menu);
  // A menu item the button stands for: its caption, and its submenu as the
  // button's drop-down.
  TMenuItem* MenuItem() const { return menu_item_; }
  void SetMenuItem(TMenuItem* item);

  TBasicAction* Action() const { return link_.Action(); }
  void SetAction(TBasicAction* action) { link_.SetAction(action); }
  void InitiateAction() { link_.Update(); }

  TNotifyEvent OnClick;
  // What a click does: the check rule of an unlinked check button, then
  // OnClick, else the action's Execute, else the menu item's click.
  virtual void Click();

  // Re-applies the shown state.
  void Refresh();

 protected:
  // Whether the caption's "&x" makes Alt+x click the button (on by default;
  // a bar that handles accelerators itself turns it off).
  void SetRegistersMnemonic(bool on) {
    registers_mnemonic_ = on;
    Refresh();
  }

  // Qt never toggles the button itself.
  void nextCheckState() override {}
  void paintEvent(QPaintEvent* event) override;
  QSize sizeHint() const override;

 private:
  void OnClicked();
  void ApplyGroupRule();

  ActionLink link_;
  TToolButtonStyle style_ = TToolButtonStyle::tbsButton;
  QString caption_;
  QString hint_;
  int image_index_ = -1;
  bool down_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool grouped_ = false;
  bool allow_all_up_ = false;
  bool caption_stored_ = false;
  bool hint_stored_ = false;
  bool image_stored_ = false;
  bool registers_mnemonic_ = true;
  QPointer<TPopupMenu> dropdown_;
  QPointer<TMenuItem> menu_item_;
};

// Which edges of a bar show a border line.
using TEdgeBorders = uint8_t;
inline constexpr TEdgeBorders ebLeft = 0x1;
inline constexpr TEdgeBorders ebTop = 0x2;
inline constexpr TEdgeBorders ebRight = 0x4;
inline constexpr TEdgeBorders ebBottom = 0x8;
enum class TEdgeStyle { esNone, esRaised, esLowered };

// A bar of buttons and controls in one row.
class TToolBar : public QWidget {
 public:
  explicit TToolBar(QWidget* parent = nullptr);
  ~TToolBar() override;

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }

  // The controls in row order: tool buttons and anything else inserted.
  int ControlCount() const { return static_cast<int>(controls_.size()); }
  QWidget* Controls(int index) const { return controls_.at(static_cast<size_t>(index)); }
  // The tool buttons only, in row order.
  int ButtonCount() const;
  TToolButton* Buttons(int index) const;
  // Adds a control (a tool button, a combo box, ...) at the end of the row
  // or before position `index`; the bar becomes its parent.
  void InsertControl(QWidget* control, int index = -1);
  void RemoveControl(QWidget* control);

  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  bool ShowCaptions() const { return show_captions_; }
  void SetShowCaptions(bool show);
  // Captions beside the glyphs instead of under them.
  bool List() const { return list_; }
  void SetList(bool list);
  bool Flat() const { return flat_; }
  void SetFlat(bool flat);
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);
  int ButtonWidth() const { return button_width_; }
  int ButtonHeight() const { return button_height_; }
  void SetButtonSize(int width, int height);
  TEdgeBorders EdgeBorders() const { return edge_borders_; }
  void SetEdgeBorders(TEdgeBorders borders);
  TEdgeStyle EdgeInner() const { return edge_inner_; }
  void SetEdgeInner(TEdgeStyle style);
  TEdgeStyle EdgeOuter() const { return edge_outer_; }
  void SetEdgeOuter(TEdgeStyle style);
  int BorderWidth() const { return border_width_; }
  void SetBorderWidth(int width);
  // Indent of the first control.
  int Indent() const { return indent_; }
  void SetIndent(int indent);

  // Re-applies the bar's looks to every button.
  void RefreshButtons();

 protected:
  void paintEvent(QPaintEvent* event) override;
  // The margins the border width takes from the client area.
  virtual int BorderInset() const { return border_width_; }
  void UpdateMargins();
  void childEvent(QChildEvent* event) override;
  // Widgets the bar itself places before the first control or at the far
  // right of the row; they are not among the bar's controls.
  void InsertLeading(QWidget* widget);
  void AddTrailing(QWidget* widget);

 private:
  int EdgeWidth(TEdgeBorders edge) const;

  QHBoxLayout* row_;
  std::vector<QWidget*> leading_;
  std::vector<QWidget*> controls_;
  QPointer<TImageList> images_;
  bool show_captions_ = false;
  bool list_ = false;
  bool flat_ = false;
  bool auto_size_ = false;
  int button_width_ = 23;
  int button_height_ = 22;
  TEdgeBorders edge_borders_ = ebTop;
  TEdgeStyle edge_inner_ = TEdgeStyle::esRaised;
  TEdgeStyle edge_outer_ = TEdgeStyle::esLowered;
  int border_width_ = 0;
  int indent_ = 0;
};

}  // namespace uikitcmds
