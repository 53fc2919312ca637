/*
 * Implements a horizontal button bar whose buttons show either their own stored properties or
 * those of a linked action or menu item. A TToolButton registers with its parent bar on
 * construction. The bar keeps its controls in an ordered list that also fixes their slots in an
 * QHBoxLayout: after any leading widgets, before a stretch, and before trailing widgets added
 * after it. Bar-wide settings such as images, captions, list layout, flatness and sizes reach the
 * buttons by re-running each button's Refresh, which rebuilds all Qt properties from the current
 * sources. Edge borders and indent become layout margins and are drawn as up to two one-pixel
 * bevel rings.
 */
#include "uikitcmds/toolbar.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <algorithm>

#include "uikit/guard.h"
#include "uikitcmds/menus.h"

using uikit::Guarded;
using uikit::LongHint;
using uikit::ShortHint;

namespace uikitcmds {

namespace {
// Fixed width of separator and divider buttons, also returned by their sizeHint.
constexpr int kSeparatorWidth = 8;
// Extra width for the split arrow of MenuButtonPopup buttons when the bar does not size them to
// their captions.
constexpr int kDropArrowWidth = 14;
}  // namespace

// ---- TToolButton ----

TToolButton::TToolButton(TToolBar* bar) : QToolButton(bar), link_([this] { Refresh(); }) {
  // Clicking the button leaves keyboard focus where it was.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QToolButton::clicked, this, [this] { Guarded([this] { OnClicked(); }); });
  // InsertControl already refreshes the button; the call after it covers buttons created without a
  // bar.
  if (bar != nullptr) bar->InsertControl(this);
  Refresh();
}

TToolButton::~TToolButton() = default;

// Null when there is no parent or the parent is not a TToolBar.
TToolBar* TToolButton::Bar() const { return dynamic_cast<TToolBar*>(parentWidget()); }

void TToolButton::SetStyle(TToolButtonStyle style) {
  style_ = style;
  Refresh();
}

// A linked action's caption wins unless SetCaption stored one; next comes the menu item's caption,
// then the stored text. Once set, the stored flag is never cleared here.
QString TToolButton::Caption() const {
  const TCustomAction* action = link_.Custom();
  if (action != nullptr && !caption_stored_) return action->Caption();
  if (!caption_stored_ && menu_item_ != nullptr) return menu_item_->Caption();
  return caption_;
}

void TToolButton::SetCaption(const QString& caption) {
  caption_ = caption;
  caption_stored_ = true;
  Refresh();
}

// Unlike Caption, there is no menu-item fallback: the action's hint wins unless one was stored.
QString TToolButton::Hint() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr && !hint_stored_ ? action->Hint() : hint_;
}

void TToolButton::SetHint(const QString& hint) {
  hint_ = hint;
  hint_stored_ = true;
  Refresh();
}

int TToolButton::ImageIndex() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr && !image_stored_ ? action->ImageIndex() : image_index_;
}

void TToolButton::SetImageIndex(int index) {
  image_index_ = index;
  image_stored_ = true;
  Refresh();
}

// A linked action's Checked state always wins, so SetDown has no visible effect while an action is
// linked.
bool TToolButton::Down() const {
  const TCustomAction* action = link_.Custom();
  return action != nullptr ? action->Checked() : down_;
}

void TToolButton::SetDown(bool down) {
  down_ = down;
  Refresh();
}

// Separators and dividers are always disabled. Otherwise the action, then the menu item, decides,
// and enabled_ matters only when neither is linked.
bool TToolButton::Enabled() const {
  if (style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider) {
    return false;
  }
  const TCustomAction* action = link_.Custom();
  if (action != nullptr) return action->Enabled();
  if (menu_item_ != nullptr) return menu_item_->Enabled();
  return enabled_;
}

void TToolButton::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Refresh();
}

bool TToolButton::Visible() const {
  const TCustomAction* action = link_.Custom();
  if (action != nullptr) return action->Visible();
  if (menu_item_ != nullptr) return menu_item_->Visible();
  return visible_;
}

void TToolButton::SetVisible(bool visible) {
  visible_ = visible;
  Refresh();
}

void TToolButton::SetDropdownMenu(TPopupMenu* menu) {
  dropdown_ = menu;
  Refresh();
}

void TToolButton::SetMenuItem(TMenuItem* item) {
  menu_item_ = item;
  Refresh();
}

// Rebuilds every Qt property from the resolved values. It runs after each setter, on link changes
// and from the bar. Separators clear text, icon, tip, check and menu and return early with a fixed
// width.
void TToolButton::Refresh() {
  TToolBar* bar = Bar();
  const bool separator =
      style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider;
  if (separator) {
    setText(QString());
    setIcon(QIcon());
    setToolTip(QString());
    setCheckable(false);
    setMenu(nullptr);
    QWidget::setEnabled(false);
    setFixedWidth(kSeparatorWidth);
    if (bar != nullptr) setFixedHeight(bar->ButtonHeight());
    return;
  }
  const QString caption = Caption();
  setText(caption);
  // Setting the text grabbed the mnemonic; an empty shortcut releases it.
  if (!registers_mnemonic_) setShortcut(QKeySequence());
  TImageList* images = bar != nullptr ? bar->Images() : nullptr;
  const QIcon icon = images != nullptr ? images->Icon(ImageIndex()) : QIcon();
  setIcon(icon);
  if (images != nullptr) setIconSize(QSize(images->Width(), images->Height()));
  // A "Short|Long" hint gives the tooltip the part before the bar and the status tip the part
  // after it. A hint without a bar gives the same text to both.
  setToolTip(ShortHint(Hint()));
  setStatusTip(LongHint(Hint()));
  const bool show_caption = bar != nullptr && bar->ShowCaptions() && !caption.isEmpty();
  if (!show_caption) {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
  } else if (icon.isNull()) {
    setToolButtonStyle(Qt::ToolButtonTextOnly);
  } else {
    setToolButtonStyle(bar->List() ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextUnderIcon);
  }
  const bool down = Down();
  // A non-check button that is down is made checkable too, so it can still draw as pressed.
  setCheckable(style_ == TToolButtonStyle::tbsCheck || down);
  setChecked(down);
  QWidget::setEnabled(Enabled());
  setAutoRaise(bar == nullptr || bar->Flat());

  QMenu* menu = nullptr;
  ToolButtonPopupMode mode = QToolButton::DelayedPopup;
  // A dropdown menu takes precedence. tbsDropDown gets a split button, and any other style opens
  // the menu on a plain click. A menu item with children opens its submenu; otherwise the menu is
  // cleared.
  if (dropdown_ != nullptr) {
    menu = dropdown_->Menu();
    mode = style_ == TToolButtonStyle::tbsDropDown ? QToolButton::MenuButtonPopup
                                                   : QToolButton::InstantPopup;
  } else if (menu_item_ != nullptr && menu_item_->Count() > 0) {
    menu = menu_item_->SubMenu();
    mode = QToolButton::InstantPopup;
  }
  setMenu(menu);
  setPopupMode(mode);

  if (bar != nullptr) {
    setFixedHeight(bar->ButtonHeight());
    // Width is the larger of the text-based size hint and ButtonWidth: a hint of 60 with
    // ButtonWidth 23 gives 60.
    if (show_caption && bar->AutoSize()) {
      setMinimumWidth(0);
      setMaximumWidth(QWIDGETSIZE_MAX);
      setFixedWidth(std::max(QToolButton::sizeHint().width(), bar->ButtonWidth()));
    } else {
      // Fixed to ButtonWidth, and a split button adds the arrow: 23 becomes 37.
      int width = bar->ButtonWidth();
      if (mode == QToolButton::MenuButtonPopup) width += kDropArrowWidth;
      setFixedWidth(width);
    }
  }
  // A hidden action hides its buttons; the bar's own hiding wins otherwise.
  if (parentWidget() != nullptr) setVisible(Visible());
  updateGeometry();
}

// For an ungrouped button, down_ simply toggles. A grouped button that is down goes up only when
// allow_all_up_ is set. Otherwise it goes down and releases the neighbouring grouped check buttons
// on both sides. Only down_ changes here; the caller's Refresh shows it.
void TToolButton::ApplyGroupRule() {
  if (!grouped_) {
    down_ = !down_;
    return;
  }
  if (down_) {
    if (allow_all_up_) down_ = false;
    return;
  }
  down_ = true;
  // The group is the run of grouped check buttons around this one.
  TToolBar* bar = Bar();
  if (bar == nullptr) return;
  int me = -1;
  for (int i = 0; i < bar->ControlCount(); ++i) {
    if (bar->Controls(i) == this) me = i;
  }
  auto in_group = [bar](int i) {
    auto* b = dynamic_cast<TToolButton*>(bar->Controls(i));
    return b != nullptr && b->grouped_ && b->style_ == TToolButtonStyle::tbsCheck ? b : nullptr;
  };
  // Each walk stops at the first control that is not a grouped check button. With [A, B,
  // separator, C] all grouped except the separator, pressing B releases A but not C.
  for (int i = me - 1; i >= 0 && in_group(i) != nullptr; --i) in_group(i)->SetDown(false);
  for (int i = me + 1; i < bar->ControlCount() && in_group(i) != nullptr; ++i) {
    in_group(i)->SetDown(false);
  }
}

// Only action-less check buttons apply the group rule here; a linked check button's state comes
// from the action. After that, OnClick runs if set, else the action executes through the link,
// else a leaf menu item is clicked. A menu item with children does nothing here.
void TToolButton::Click() {
  if (Action() == nullptr && style_ == TToolButtonStyle::tbsCheck) ApplyGroupRule();
  if (OnClick) {
    OnClick(this);
  } else if (Action() != nullptr) {
    link_.Execute();
  } else if (menu_item_ != nullptr && menu_item_->Count() == 0) {
    menu_item_->Click();
  }
}

// QPointer guards against Click deleting the button. The Refresh afterwards resets Qt's own
// checked toggle to Down(), so the button matches the action or group rule.
void TToolButton::OnClicked() {
  QPointer<TToolButton> self(this);
  Click();
  if (self != nullptr) Refresh();
}

// Separators draw a two-pixel etched line, dark then light, two pixels in from top and bottom:
// width 8 puts the lines at x 3 and 4.
void TToolButton::paintEvent(QPaintEvent* event) {
  if (style_ != TToolButtonStyle::tbsSeparator && style_ != TToolButtonStyle::tbsDivider) {
    // Plain buttons that open a menu (menu-bar buttons) show no arrow; only
    // drop-down buttons have one.
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (popupMode() == QToolButton::InstantPopup) {
      option.features &= ~QStyleOptionToolButton::HasMenu;
    }
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    return;
  }
  (void)event;
  QPainter painter(this);
  const int x = width() / 2 - 1;
  painter.setPen(palette().color(QPalette::Active, QPalette::Dark));
  painter.drawLine(x, 2, x, height() - 3);
  painter.setPen(palette().color(QPalette::Active, QPalette::Light));
  painter.drawLine(x + 1, 2, x + 1, height() - 3);
}

QSize TToolButton::sizeHint() const {
  if (style_ == TToolButtonStyle::tbsSeparator || style_ == TToolButtonStyle::tbsDivider) {
    // Separators report a 22-pixel height; a button on a bar gets its fixed height from
    // ButtonHeight in Refresh instead.
    return {kSeparatorWidth, 22};
  }
  return QToolButton::sizeHint();
}

// ---- TToolBar ----

TToolBar::TToolBar(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
  // Zero spacing lets adjacent buttons touch.
  row_->setSpacing(0);
  // The stretch keeps the controls packed to the left; InsertControl places them before it.
  row_->addStretch(1);
  // Fills the background beneath the bevel rings drawn in paintEvent.
  setAutoFillBackground(true);
  UpdateMargins();
}

TToolBar::~TToolBar() {
  // Children go with the widget; forget them first so childEvent does not
  // walk a list of half-destroyed controls.
  controls_.clear();
  leading_.clear();
}

// Counts only TToolButton controls. Other widgets are controls but not buttons, so a Buttons index
// can differ from a Controls index.
int TToolBar::ButtonCount() const {
  return static_cast<int>(std::count_if(controls_.begin(), controls_.end(), [](QWidget* w) {
    return dynamic_cast<TToolButton*>(w) != nullptr;
  }));
}

// The index counts buttons only, because index-- runs only for buttons. With controls [button,
// combo, button], Buttons(1) returns the third control. An out-of-range index gives nullptr.
TToolButton* TToolBar::Buttons(int index) const {
  for (QWidget* w : controls_) {
    if (auto* button = dynamic_cast<TToolButton*>(w); button != nullptr && index-- == 0) {
      return button;
    }
  }
  return nullptr;
}

// Removing first makes re-inserting a control a move rather than a duplicate. A negative or
// too-large index appends. The layout slot is offset by the leading widgets: with two leading
// widgets, index 1 lands in slot 3.
void TToolBar::InsertControl(QWidget* control, int index) {
  if (control == nullptr) return;
  RemoveControl(control);
  if (index < 0 || index > ControlCount()) index = ControlCount();
  controls_.insert(controls_.begin() + index, control);
  if (control->parentWidget() != this) control->setParent(this);
  row_->insertWidget(static_cast<int>(leading_.size()) + index, control, 0, Qt::AlignVCenter);
  control->show();
  if (auto* button = dynamic_cast<TToolButton*>(control)) button->Refresh();
}

// Each new leading widget goes after earlier leading ones and before all controls. Leading widgets
// are not counted as controls and are never refreshed.
void TToolBar::InsertLeading(QWidget* widget) {
  row_->insertWidget(static_cast<int>(leading_.size()), widget, 0, Qt::AlignVCenter);
  leading_.push_back(widget);
}

// Added after the stretch, so trailing widgets sit at the right end; they are not tracked in any
// list.
void TToolBar::AddTrailing(QWidget* widget) { row_->addWidget(widget, 0, Qt::AlignVCenter); }

// Unlinks the control from the list and layout only; it is not deleted or reparented.
void TToolBar::RemoveControl(QWidget* control) {
  const auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  controls_.erase(it);
  row_->removeWidget(control);
}

// A child that is deleted or reparented away is dropped from both lists, so they never keep a
// pointer to a widget the bar no longer owns.
void TToolBar::childEvent(QChildEvent* event) {
  QWidget::childEvent(event);
  if (event->type() == QEvent::ChildRemoved) {
    QObject* child = event->child();
    auto is_child = [child](QWidget* w) { return static_cast<QObject*>(w) == child; };
    controls_.erase(std::remove_if(controls_.begin(), controls_.end(), is_child), controls_.end());
    leading_.erase(std::remove_if(leading_.begin(), leading_.end(), is_child), leading_.end());
  }
}

void TToolBar::SetImages(TImageList* images) {
  images_ = images;
  RefreshButtons();
}

void TToolBar::SetShowCaptions(bool show) {
  show_captions_ = show;
  RefreshButtons();
}

void TToolBar::SetList(bool list) {
  list_ = list;
  RefreshButtons();
}

void TToolBar::SetFlat(bool flat) {
  flat_ = flat;
  RefreshButtons();
}

void TToolBar::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  // Fixed vertical size policy lets the bar's height follow its content while auto-sizing.
  setSizePolicy(QSizePolicy::Preferred, auto_size ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  RefreshButtons();
}

void TToolBar::SetButtonSize(int width, int height) {
  button_width_ = width;
  button_height_ = height;
  RefreshButtons();
}

void TToolBar::SetEdgeBorders(TEdgeBorders borders) {
  edge_borders_ = borders;
  UpdateMargins();
}

void TToolBar::SetEdgeInner(TEdgeStyle style) {
  edge_inner_ = style;
  UpdateMargins();
}

void TToolBar::SetEdgeOuter(TEdgeStyle style) {
  edge_outer_ = style;
  UpdateMargins();
}

void TToolBar::SetBorderWidth(int width) {
  // Negative widths are clamped to 0.
  border_width_ = std::max(0, width);
  UpdateMargins();
}

void TToolBar::SetIndent(int indent) {
  indent_ = std::max(0, indent);
  UpdateMargins();
}

void TToolBar::RefreshButtons() {
  for (QWidget* w : controls_) {
    if (auto* button = dynamic_cast<TToolButton*>(w)) button->Refresh();
  }
}

// One pixel for each ring whose style is not esNone, so 0 to 2, and 0 for an edge not in the
// border set.
int TToolBar::EdgeWidth(TEdgeBorders edge) const {
  if ((edge_borders_ & edge) == 0) return 0;
  return (edge_outer_ != TEdgeStyle::esNone ? 1 : 0) + (edge_inner_ != TEdgeStyle::esNone ? 1 : 0);
}

// Only the left margin adds the indent. With both rings set on every edge and indent 5, the left
// margin is 7 plus the inset and the others are 2 plus the inset.
void TToolBar::UpdateMargins() {
  const int inset = BorderInset();
  row_->setContentsMargins(EdgeWidth(ebLeft) + inset + indent_, EdgeWidth(ebTop) + inset,
                           EdgeWidth(ebRight) + inset, EdgeWidth(ebBottom) + inset);
  update();
}

// The outer ring is drawn at the widget's edge. The inner ring sits one pixel in only when an
// outer ring exists, so it moves to the edge when the outer style is esNone.
void TToolBar::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QColor light = palette().color(QPalette::Light);
  const QColor dark = palette().color(QPalette::Dark);
  const QRect r = rect();
  // One ring per edge style: raised is light on the top and left, dark on
  // the bottom and right; lowered the other way round.
  auto ring = [&](int inset, TEdgeStyle style) {
    if (style == TEdgeStyle::esNone) return;
    const QColor& top_left = style == TEdgeStyle::esRaised ? light : dark;
    const QColor& bottom_right = style == TEdgeStyle::esRaised ? dark : light;
    const QRect e = r.adjusted(inset, inset, -inset, -inset);
    if (edge_borders_ & ebTop) {
      painter.setPen(top_left);
      painter.drawLine(e.left(), e.top(), e.right(), e.top());
    }
    if (edge_borders_ & ebLeft) {
      painter.setPen(top_left);
      painter.drawLine(e.left(), e.top(), e.left(), e.bottom());
    }
    if (edge_borders_ & ebBottom) {
      painter.setPen(bottom_right);
      painter.drawLine(e.left(), e.bottom(), e.right(), e.bottom());
    }
    if (edge_borders_ & ebRight) {
      painter.setPen(bottom_right);
      painter.drawLine(e.right(), e.top(), e.right(), e.bottom());
    }
  };
  ring(0, edge_outer_);
  ring(edge_outer_ != TEdgeStyle::esNone ? 1 : 0, edge_inner_);
}

}  // namespace uikitcmds
