/*
 * Shows a panel's child widgets in a drop-down window under an anchor widget and returns whether
 * the drop-down was accepted. PopupPosition picks the window's top-left corner.
 * TJXPopupPanel::Popup moves the panel's children into a TJXPopup, runs that window's nested event
 * loop, then moves the children back and restores the earlier focus. TJXPopup::Close ends the
 * loop, and is triggered by the panel, by Escape, by a click outside the window, by the
 * application losing activation or by the application quitting. TJXColorToolButton uses this to
 * show a colour grid bound to its own TJXColors when its arrow is pressed.
 */
#include "jxctrls/popup.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "uikit/release.h"
#include "zqqt/edges.h"

namespace jxctrls {

using zqqt::DrawEdge;
using zqqt::ToQColor;

// Puts the window below the anchor, left-aligned, right-aligned or centred. For example, an anchor
// at (100,200) of 50x20 and a window of 80x60 gives left 100 (left), 70 (right) or 85 (centre),
// and top 220. If the window would run past the screen's right or bottom edge, it is right-aligned
// to the anchor or placed above it.
QPoint PopupPosition(const QRect& anchor, QSize size, TAlignment alignment, const QRect& screen) {
  // Sums of coordinates and extents in 64 bits: no overflow whatever the
  // rectangles, and the result is clamped back into the screen.
  const int64_t width = size.width(), height = size.height();
  const int64_t anchor_left = anchor.x(), anchor_top = anchor.y();
  const int64_t anchor_right = anchor_left + anchor.width();
  const int64_t anchor_bottom = anchor_top + anchor.height();
  int64_t left = anchor_left;
  if (alignment == TAlignment::taRightJustify) left = anchor_right - width;
  if (alignment == TAlignment::taCenter) left = (anchor_left + anchor_right - width) / 2;
  int64_t top = anchor_bottom;
  // Past the right edge, the right edges are aligned whatever the alignment: 150 - 80 = 70 in the
  // example.
  if (left + width > int64_t{screen.x()} + screen.width()) left = anchor_right - width;
  // Flips above the anchor: an anchor top of 1040 and height 60 give a top of 980.
  if (top + height > int64_t{screen.y()} + screen.height()) top = anchor_top - height;
  // The screen's left and top edges win over the flips above; the int range clamp makes the cast
  // to int exact.
  left = std::clamp<int64_t>(std::max<int64_t>(left, screen.x()), INT32_MIN, INT32_MAX);
  top = std::clamp<int64_t>(std::max<int64_t>(top, screen.y()), INT32_MIN, INT32_MAX);
  return QPoint(static_cast<int>(left), static_cast<int>(top));
}

// --- panel -------------------------------------------------------------------

TJXProPopupPanel::TJXProPopupPanel(QWidget* parent) : TControlOf<QFrame>(parent) { ApplyMargins(); }

// Margins follow the style because a single border adds 2 pixels to the frame; repainting redraws
// or removes the edge.
void TJXProPopupPanel::SetBorderStyle(TBorderStyle style) {
  if (style == border_style_) return;
  border_style_ = style;
  ApplyMargins();
  update();
}

void TJXProPopupPanel::SetBorderWidth(int width) {
  // Negative widths count as 0.
  width = std::max(0, width);
  if (width == border_width_) return;
  border_width_ = width;
  ApplyMargins();
}

int TJXProPopupPanel::FrameExtent() const {
  // A border width of 2 with a single border gives 4.
  return border_width_ + (border_style_ == TBorderStyle::bsSingle ? 2 : 0);
}

// Contents margins of the frame extent keep the layout's children inside the drawn frame.
void TJXProPopupPanel::ApplyMargins() {
  const int e = FrameExtent();
  setContentsMargins(e, e, e, e);
}

void TJXProPopupPanel::paintEvent(QPaintEvent*) {
  uikit::Guarded([&] {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (border_style_ == TBorderStyle::bsSingle) {
      DrawEdge(p, rect(), zqbase::kEdgeRaised, zqbase::kBorderRect);
    }
  });
}

TJXPopupPanel::TJXPopupPanel(QWidget* parent) : TJXProPopupPanel(parent) {
  SetBorderStyle(TBorderStyle::bsSingle);
  resize(10, 10);
  SetColor(zqbase::clBtnFace);
  setVisible(false);
}

// Close(true) makes the pending Popup call return true; Popup sees through its QPointer that the
// panel has gone.
TJXPopupPanel::~TJXPopupPanel() {
  // Freed while popped up: the popup closes as accepted.
  if (popup_) popup_->Close(true);
}

// With auto size, the union of the child geometries plus the frame extent on the right and bottom.
// A child at (4,4) of 100x50 with extent 4 gives 108x58. With no widget children, or when auto
// size is off, the current size is used.
QSize TJXPopupPanel::PopupSize() const {
  if (!auto_size_) return size();
  QRect bounds;
  for (QObject* o : children()) {
    if (o->isWidgetType()) bounds |= static_cast<QWidget*>(o)->geometry();
  }
  if (bounds.isEmpty()) return size();
  const int e = FrameExtent();
  return QSize(bounds.x() + bounds.width() + e, bounds.y() + bounds.height() + e);
}

bool TJXPopupPanel::Popup(QWidget* anchor) {
  // One drop-down at a time; a second call while open returns false at once.
  if (popup_ || !anchor) return false;
  anchor_ = anchor;
  // Held as a QPointer so that focus is not restored to a widget freed during the drop-down.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  // Runs before the size and the children are read, so the callback may still change them.
  if (OnPopup) OnPopup(this);

  // The drop-down window; parented to the panel's window so it is freed with it.
  QWidget* owner = window() ? window() : anchor->window();
  QPointer<TJXPopup> popup = new TJXPopup(owner);
  popup_ = popup;
  popup->SetBorder(FrameExtent(), BorderStyle() == TBorderStyle::bsSingle);
  popup->setContentsMargins(contentsMargins());
  popup->setFont(font());
  popup->setPalette(palette());
  popup->setToolTip(toolTip());

  // Measured before the children leave the panel, because PopupSize reads the panel's own
  // children.
  const QSize size = PopupSize();
  // Move the children over, remembering where and whether they showed.
  struct Moved {
    QPointer<QWidget> widget;
    QRect geometry;
    bool hidden;
  };
  std::vector<Moved> moved;
  // Copied first: reparenting removes each child from children(), so looping over the live list
  // would skip entries.
  const QObjectList kids = children();
  for (QObject* o : kids) {
    if (!o->isWidgetType()) continue;
    QWidget* child = static_cast<QWidget*>(o);
    moved.push_back({child, child->geometry(), child->isHidden()});
  }
  QWidget* keyboard_child = nullptr;
  for (const Moved& m : moved) {
    // Qt hides a widget when its parent changes, so the geometry is set again and children that
    // were shown are shown again.
    m.widget->setParent(popup);
    m.widget->setGeometry(m.geometry);
    if (!m.hidden) m.widget->show();
    // Keys go to the first enabled, shown child in child order, or to nowhere when there is none.
    if (!keyboard_child && m.widget->isEnabled() && !m.hidden) keyboard_child = m.widget;
  }
  popup->SetKeyboardChild(keyboard_child);

  const QRect anchor_rect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
  QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
  // Without any screen, a very large area is used so that only the anchor decides the position.
  const QRect screen_rect = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 20, 1 << 20);
  // Run spins events, during which the panel may be freed.
  QPointer<TJXPopupPanel> self = this;
  const bool accepted =
      popup->Run(PopupPosition(anchor_rect, size, Alignment(), screen_rect), size);
  if (!self) {
    // The panel was freed while popped up: that closes it accepted, and the
    // children it owned go with the window they were moved into.
    uikit::ReleaseLater(popup);
    // Counts as accepted, matching the destructor's Close(true).
    return true;
  }

  // Children back into the panel; the window goes.
  for (const Moved& m : moved) {
    // Children freed during the drop-down are skipped.
    if (!m.widget) continue;
    m.widget->setParent(this);
    m.widget->setGeometry(m.geometry);
    if (!m.hidden) m.widget->show();
  }
  // The window is only released after its children have been taken back out of it.
  uikit::ReleaseLater(popup);
  popup_ = nullptr;
  if (OnClose) OnClose(this);
  // Focus is restored only while the application is active, so an inactive application is not
  // brought forward.
  if (focus && QGuiApplication::applicationState() == Qt::ApplicationActive) {
    // Focusing a window of another top level activates that top level too.
    if (focus->window() != QApplication::activeWindow()) focus->activateWindow();
    focus->setFocus(Qt::PopupFocusReason);
  }
  // Cleared only after OnClose, so the callback can still read the anchor.
  anchor_ = nullptr;
  return accepted;
}

void TJXPopupPanel::CloseUp() {
  // Accepted close; does nothing when no drop-down is open.
  if (popup_) popup_->Close(true);
}

// --- popup window --------------------------------------------------------------

TJXPopup::TJXPopup(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint) {
  // Together with Qt::Popup, a click outside hides the window without reaching the widget under
  // the mouse.
  setAttribute(Qt::WA_NoMouseReplay);  // the click that closes it goes nowhere else
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::StrongFocus);
}

// Blocks in a local event loop until Close quits it and returns the accepted flag. The state and
// the loop pointer are set before show(), because showing or focusing may already call Close.
bool TJXPopup::Run(QPoint pos, QSize size) {
  setGeometry(QRect(pos, size));
  accepted_ = false;
  open_ = true;
  QEventLoop loop;
  loop_ = &loop;
  QPointer<TJXPopup> self = this;
  // Both connections use the loop as context and are disconnected after it ends, so they cannot
  // outlive this call.
  const auto deactivate = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &loop,
                                           [self](Qt::ApplicationState state) {
                                             uikit::Guarded([&] {
                                               if (self && state != Qt::ApplicationActive)
                                                 self->Close(false);
                                             });
                                           });
  const auto quit = QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, [self] {
    uikit::Guarded([&] {
      if (self) self->Close(false);
    });
  });
  show();
  setFocus(Qt::PopupFocusReason);
  // Skips the loop if it was closed during show() or setFocus(); otherwise exec() would wait with
  // nothing left to end it.
  if (open_) loop.exec();
  QObject::disconnect(deactivate);
  QObject::disconnect(quit);
  // The window was freed inside the loop; its members can no longer be touched.
  if (!self) return false;
  loop_ = nullptr;
  open_ = false;
  return accepted_;
}

void TJXPopup::Close(bool accepted) {
  // Repeat calls do nothing, so the hide() below, which calls Close(false) again through
  // hideEvent, cannot clear an acceptance.
  if (!open_) return;
  // Acceptance is sticky: a later unaccepted close does not undo it.
  if (accepted) accepted_ = true;
  open_ = false;
  if (loop_) loop_->quit();
  if (isVisible()) hide();
}

void TJXPopup::keyPressEvent(QKeyEvent* event) {
  uikit::Guarded([&] {
    event->accept();
    // Without this guard, a key that the child ignored would be forwarded again in a loop.
    if (forwarding_) return;  // the child ignored it and Qt passed it back up
    // Escape closes unaccepted and is still forwarded to the child.
    if (event->key() == Qt::Key_Escape) Close(false);
    Forward(event);
  });
}

void TJXPopup::keyReleaseEvent(QKeyEvent* event) {
  uikit::Guarded([&] {
    event->accept();
    // Releases are forwarded unless they came back from the child, the same as presses.
    if (!forwarding_) Forward(event);
  });
}

void TJXPopup::Forward(QKeyEvent* event) {
  // No child, or the window itself as the child, means keys stop here.
  if (!keyboard_child_ || keyboard_child_ == this) return;
  forwarding_ = true;
  QApplication::sendEvent(keyboard_child_, event);
  forwarding_ = false;
  event->accept();
}

void TJXPopup::hideEvent(QHideEvent* event) {
  uikit::Guarded([&] {
    // Qt hides a popup on a click outside it; that closes it unaccepted.
    Close(false);
    // Also runs after an explicit Close, when the Close call above does nothing.
    QFrame::hideEvent(event);
  });
}

void TJXPopup::paintEvent(QPaintEvent*) {
  uikit::Guarded([&] {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The same edge drawing as the panel, so the drop-down looks like the panel it replaces.
    if (single_) DrawEdge(p, rect(), zqbase::kEdgeRaised, zqbase::kBorderRect);
  });
}

// --- colour tool button ---------------------------------------------------------

TJXColorToolButton::TJXColorToolButton(QWidget* parent) : TControlOf<QToolButton>(parent) {
  // MenuButtonPopup splits the button into a main part and an arrow part; the arrow area found in
  // mousePressEvent depends on it.
  setPopupMode(QToolButton::MenuButtonPopup);
  // An empty menu makes the style draw the drop-down arrow; the press on the
  // arrow opens the colour grid instead.
  setMenu(new QMenu(this));
  // Changes to the colours, whether from the grid or from the shared palette, repaint the colour
  // bar and are passed on as this button's OnChange.
  colors_.OnChange = [this] {
    update();
    if (OnChange) OnChange(this);
  };
}

// Unhooked first so that the callback, which captures this, cannot run while the members are being
// destroyed.
TJXColorToolButton::~TJXColorToolButton() { colors_.OnChange = nullptr; }

void TJXColorToolButton::SetAutoColor(zqbase::TColor color) {
  auto_color_ = color;
  // Only the automatic entry (index -1) shows the auto colour, so other indices need no repaint.
  if (colors_.Index() == -1) update();
}

zqbase::TColor TJXColorToolButton::BarColor() const {
  // Disabled buttons show a shadow-coloured bar whatever is picked.
  if (!isEnabled()) return zqbase::clBtnShadow;
  return colors_.Index() == -1 ? auto_color_ : colors_.Color();
}

QRect TJXColorToolButton::BarRect() const {
  // A 16x4 strip starting 3 pixels from the left and 7 pixels above the bottom, moved by one pixel
  // while pressed, as the icon is.
  QRect r(3, height() - 7, 16, 4);
  if (isDown()) r.translate(1, 1);
  return r;
}

bool TJXColorToolButton::DropDown() {
  // A second drop-down while one is open is refused.
  if (panel_) return false;
  auto* panel = new TJXPopupPanel(window());
  panel_ = panel;
  // With the single border set by the TJXPopupPanel constructor, the extent is 2 + 2 = 4, so the
  // box sits at (4,4).
  panel->SetBorderWidth(2);
  auto* box = new TJXProColorBox(panel);
  box->WorkOn(&colors_);
  box->SetAutoText(auto_text_);
  box->move(panel->FrameExtent(), panel->FrameExtent());
  QPointer<TJXColorToolButton> self = this;
  // Closes the drop-down as accepted. The button is checked through the QPointer before click() in
  // case it was freed.
  box->OnClick = [panel, self](QWidget*) {
    panel->CloseUp();
    if (self && self->auto_click_) self->click();
  };
  const bool picked = panel->Popup(this);
  // Detaches the box from colors_ before the panel and its children are deleted.
  box->WorkOn(nullptr);
  delete panel;
  return picked;
}

void TJXColorToolButton::mousePressEvent(QMouseEvent* event) {
  uikit::Guarded([&] {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QRect arrow =
        style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, this);
    // A left press on the arrow opens the grid; every other press, including one on the main part,
    // acts as a normal button press.
    if (event->button() == Qt::LeftButton && arrow.contains(event->position().toPoint())) {
      event->accept();
      DropDown();
      return;
    }
    TControlOf<QToolButton>::mousePressEvent(event);
  });
}

void TJXColorToolButton::paintEvent(QPaintEvent* event) {
  uikit::Guarded([&] {
    QToolButton::paintEvent(event);
    // Buttons without an icon show no colour bar.
    if (icon().isNull()) return;
    QPainter p(this);
    p.fillRect(BarRect(), ToQColor(BarColor()));
  });
}

}  // namespace jxctrls
