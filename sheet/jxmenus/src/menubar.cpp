/*
 * Builds the menu bar as a row of tool buttons, one per top-level item of a main menu. A
 * subscription calls SyncButtons on every change to the menu, which keeps the row in step with it.
 * The bar handles accelerators itself, with one QShortcut per distinct mnemonic; the shortcut
 * looks up its button when the key is pressed. For MDI, the bar watches its area and each
 * sub-window. On every change, UpdateMDIControls creates the system icon at the row's start and
 * the minimise, restore and close panel at its end, each only once, and shows or hides them.
 * Commands to a child are posted, so they run after the event that asked for them has returned.
 */
#include "jxmenus/menubar.h"

#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QFrame>
#include <QHoverEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>

#include "uikit/guard.h"
#include "zqbase/graphics.h"
#include "zqqt/edges.h"

namespace jxmenus {

// ---- TJXToolBar ----

TJXToolBar::TJXToolBar(QWidget* parent) : uikitcmds::TToolBar(parent) {
  SetFlat(true);
  UpdateMargins();
}

// ---- TJXToolButton ----

TJXToolButton::TJXToolButton(TJXMenuBar* bar, uikitcmds::TMenuItem* item)
    : uikitcmds::TToolButton(bar) {
  SetRegistersMnemonic(false);  // the bar handles the accelerators
  SetGrouped(true);
  SetAllowAllUp(true);
  SetMenuItem(item);
}

void TJXToolButton::Activate() {
  // showMenu and click can run nested event handling, such as the menu's own loop or a command's
  // handler, and the button may be freed during it. The guard skips the clean-up in that case.
  QPointer<TJXToolButton> self(this);
  if (menu() != nullptr) {
    showMenu();
  } else {
    click();
  }
  if (self != nullptr) self->ForgetPointerUnlessOver();
}

void TJXToolButton::mousePressEvent(QMouseEvent* event) {
  QPointer<TJXToolButton> self(this);
  uikitcmds::TToolButton::mousePressEvent(event);
  if (self != nullptr) self->ForgetPointerUnlessOver();
}

void TJXToolButton::ForgetPointerUnlessOver() {
  // Acts only on a button still marked as under the mouse while the cursor is outside its rect; in
  // every other case nothing changes.
  if (!testAttribute(Qt::WA_UnderMouse) || rect().contains(mapFromGlobal(QCursor::pos()))) return;
  setAttribute(Qt::WA_UnderMouse, false);
  // A hover-leave at (-1,-1) lets the button's own hover handling drop the raised look, and update
  // repaints it.
  QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
  QApplication::sendEvent(this, &leave);
  update();
}

// ---- TJXMDISystemIcon ----

namespace {

// The runner lives in a function-local static. While it is empty, Press runs the menu with exec.
std::function<void(QMenu*, QPoint)>& MenuRunner() {
  static std::function<void(QMenu*, QPoint)> runner;
  return runner;
}

// Records the time stamp of the mouse press that makes a popup close.
class PressWatcher : public QObject {
 public:
  quint64 last_press = 0;
  bool pressed = false;

 protected:
  // While a popup menu is open, presses go to the menu, including a press outside it that closes
  // it. The filter records them and never consumes the event.
  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress) {
      last_press = static_cast<QMouseEvent*>(event)->timestamp();
      pressed = true;
    }
    return false;
  }
};

}  // namespace

void TJXMDISystemIcon::SetMenuRunner(std::function<void(QMenu*, QPoint)> runner) {
  MenuRunner() = std::move(runner);
}

TJXMDISystemIcon::TJXMDISystemIcon(TJXMenuBar* bar) : QLabel(bar), bar_(bar) {
  setObjectName(QStringLiteral("MDISystemIcon"));
  setAutoFillBackground(true);
  hide();
  setFixedSize(16, 19);
}

void TJXMDISystemIcon::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  QMdiSubWindow* child = bar_->ActiveChild();
  if (child == nullptr) return;
  QIcon icon = child->windowIcon();
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_TitleBarMenuButton, nullptr, this);
  const QRect box((width() - 16) / 2, (height() - 16) / 2, 16, 16);
  icon.paint(&painter, box);
}

void TJXMDISystemIcon::mousePressEvent(QMouseEvent* event) { Press(event); }

void TJXMDISystemIcon::mouseDoubleClickEvent(QMouseEvent* event) { Press(event); }

void TJXMDISystemIcon::Press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  uikit::Guarded([&] {
    const quint64 now = event->timestamp();
    // A press counts as the second when it follows the last press within the double-click
    // interval. With a 400 ms interval, presses at 1000 and 1300 give 300 < 400. Both the press
    // handler and the double-click handler come here, so the second press is seen whichever of
    // them Qt delivers.
    const bool second =
        pressed_before_ &&
        now - last_press_ < static_cast<quint64>(QApplication::doubleClickInterval());
    pressed_before_ = true;
    last_press_ = now;
    QMdiSubWindow* child = bar_->ActiveChild();
    if (child == nullptr) return;
    // The close is posted, so it runs after this press has been handled. The QPointer skips it if
    // the child went first.
    if (second) {
      QPointer<QMdiSubWindow> target(child);
      QTimer::singleShot(0, target, [target] {
        if (target != nullptr) target->close();
      });
      return;
    }
    if (menu_closed_by_press_ && now == menu_closed_by_) return;  // this press closed the menu
    QMenu* menu = child->systemMenu();
    if (menu == nullptr) return;
    // The watcher lives on the stack and is removed once the menu returns, so the menu never keeps
    // a dangling filter.
    PressWatcher watcher;
    menu->installEventFilter(&watcher);
    // The menu opens under the icon's bottom-left corner.
    const QPoint pos = mapToGlobal(QPoint(0, height()));
    if (MenuRunner()) {
      MenuRunner()(menu, pos);
    } else {
      menu->exec(pos);
    }
    menu->removeEventFilter(&watcher);
    // Remembering the press that closed the menu lets that same press, when it reaches the icon,
    // be told apart from a new one.
    menu_closed_by_press_ = watcher.pressed;
    menu_closed_by_ = watcher.last_press;
  });
}

// ---- TJXMDIIcons ----

int TJXMDIIcons::SmallCaptionHeight() {
  // The classic look's small caption: 15 pixels plus a pixel of edge on each
  // side.
  return 17;
}

// With a = 17 the panel is 54 by 19. The buttons are 17 wide and 15 high, at x 0, 17 and 36, so
// the close button stands 2 pixels apart. Each is centred at y 2 and carries an 11-pixel glyph.
TJXMDIIcons::TJXMDIIcons(TJXMenuBar* bar) : QWidget(bar), bar_(bar) {
  setObjectName(QStringLiteral("MDIIcons"));
  const int a = SmallCaptionHeight();
  hide();
  setFixedSize(3 * a + 3, a + 2);
  struct Spec {
    int left;
    QStyle::StandardPixmap glyph;
    const char* name;
    std::function<void(QMdiSubWindow*)> command;
  };
  const Spec specs[] = {
      {0, QStyle::SP_TitleBarMinButton, "BMinimize", [](QMdiSubWindow* w) { w->showMinimized(); }},
      {a, QStyle::SP_TitleBarNormalButton, "BRestore", [](QMdiSubWindow* w) { w->showNormal(); }},
      {2 * a + 2, QStyle::SP_TitleBarCloseButton, "BClose", [](QMdiSubWindow* w) { w->close(); }},
  };
  for (int i = 0; i < 3; ++i) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(specs[i].name));
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(style()->standardIcon(specs[i].glyph, nullptr, this));
    button->setIconSize(QSize(a - 6, a - 6));
    button->setGeometry(specs[i].left, (height() - (a - 2)) / 2, a, a - 2);
    auto command = specs[i].command;
    // The command reaches the child after the click, as a posted system
    // command would.
    connect(button, &QToolButton::clicked, this, [this, command] {
      // The child is taken at the moment of the click and held by a QPointer, so a child freed
      // before the posted command runs is skipped.
      QPointer<QMdiSubWindow> child(bar_->ActiveChild());
      QTimer::singleShot(0, this, [child, command] {
        if (child != nullptr) uikit::Guarded([&] { command(child); });
      });
    });
    buttons_[i] = button;
  }
}

// ---- TJXMenuBar ----

TJXMenuBar::TJXMenuBar(QWidget* parent) : TJXToolBar(parent) {
  // The bar's background is the button-face colour.
  QPalette p = palette();
  p.setColor(QPalette::Window, zqqt::ToQColor(zqbase::clBtnFace));
  setPalette(p);
  SetEdgeBorders(uikitcmds::ebLeft | uikitcmds::ebTop | uikitcmds::ebRight | uikitcmds::ebBottom);
  SetEdgeOuter(uikitcmds::TEdgeStyle::esNone);
  SetList(true);
  SetAutoSize(true);
  SetShowCaptions(true);
}

TJXMenuBar::~TJXMenuBar() {
  // Unsubscribes only while the menu lives and a subscription was made. Removing the filters stops
  // the area from calling into a freed bar.
  if (main_menu_ != nullptr && subscription_ != 0) main_menu_->Unsubscribe(subscription_);
  disconnect(menu_destroyed_);
  for (const auto& c : client_connections_) disconnect(c);
  if (Client() != nullptr) {
    Client()->removeEventFilter(this);
    Client()->viewport()->removeEventFilter(this);
  }
}

void TJXMenuBar::SetMainMenu(uikitcmds::TMainMenu* menu) {
  // Setting the same menu again keeps its buttons and its subscription.
  if (menu == main_menu_) return;
  if (main_menu_ != nullptr) {
    main_menu_->Unsubscribe(subscription_);
    subscription_ = 0;
    disconnect(menu_destroyed_);
  }
  FreeButtons();
  main_menu_ = menu;
  if (menu == nullptr) return;
  // Every change to the menu re-syncs the buttons.
  subscription_ = menu->Subscribe([this] { SyncButtons(); });
  // A freed menu takes its buttons with it. The subscription id is zeroed, since no menu is left
  // to unsubscribe from.
  menu_destroyed_ = connect(menu, &QObject::destroyed, this, [this] {
    subscription_ = 0;
    main_menu_ = nullptr;
    FreeButtons();
  });
  // While the bar is loading, the buttons wait for Loaded, which builds them from scratch.
  if (!loading_) BuildButtons();
}

void TJXMenuBar::Loaded() {
  loading_ = false;
  if (main_menu_ != nullptr) {
    FreeButtons();
    BuildButtons();
  }
}

void TJXMenuBar::BuildButtons() {
  uikitcmds::TMenuItem* root = main_menu_->Items();
  // Buttons are appended in the order of the menu's items.
  for (int i = 0; i < root->Count(); ++i) {
    buttons_.emplace_back(new TJXToolButton(this, root->Items(i)));
  }
  SetShowCaptions(true);
  RebuildAccelerators();
}

void TJXMenuBar::RebuildAccelerators() {
  // The old shortcuts go first, so no stale key stays bound.
  for (QObject* shortcut : accelerators_) delete shortcut;
  accelerators_.clear();
  std::vector<QKeySequence> keys;
  for (TJXToolButton* button : MenuButtons()) {
    const QKeySequence key = QKeySequence::mnemonic(button->text());
    // Only the first button with a given key registers it: "&File" and "&Format" both give Alt+F,
    // and only one shortcut is made.
    if (key.isEmpty() || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    auto* shortcut = new QShortcut(key, this);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this, key] {
      // The button is looked up when the key is pressed. A hidden or disabled first button
      // therefore passes the key to the next visible, enabled button with the same mnemonic.
      QPointer<TJXToolButton> button = ButtonForAccel(key);
      // The menu runs its own loop: open it once the key has been delivered.
      QTimer::singleShot(0, this, [button] {
        if (button != nullptr) uikit::Guarded([&] { button->Activate(); });
      });
    });
    accelerators_.push_back(shortcut);
  }
}

void TJXMenuBar::FreeButtons() {
  // Newest first, as an owner frees what it owns.
  while (!buttons_.empty()) {
    // Buttons are held by QPointer, so a button already freed with its item gives null, and
    // deleting null does nothing.
    QPointer<TJXToolButton> button = buttons_.back();
    buttons_.pop_back();
    delete button.data();
  }
  for (QObject* shortcut : accelerators_) delete shortcut;
  accelerators_.clear();
}

void TJXMenuBar::SyncButtons() {
  // There is nothing to sync without a menu or while loading; Loaded rebuilds the buttons
  // afterwards.
  if (main_menu_ == nullptr || loading_) return;
  uikitcmds::TMenuItem* root = main_menu_->Items();
  // A button whose item left the top level (freed or removed) goes.
  std::vector<QPointer<TJXToolButton>> kept;
  for (const auto& button : buttons_) {
    if (button == nullptr) continue;
    uikitcmds::TMenuItem* item = button->MenuItem();
    if (item == nullptr || item->Parent() != root) {
      delete button.data();
    } else {
      kept.push_back(button);
    }
  }
  // New top-level items get buttons, in the menu's order.
  std::vector<QPointer<TJXToolButton>> ordered;
  for (int i = 0; i < root->Count(); ++i) {
    uikitcmds::TMenuItem* item = root->Items(i);
    auto it = std::find_if(kept.begin(), kept.end(),
                           [item](const auto& b) { return b->MenuItem() == item; });
    if (it != kept.end()) {
      ordered.push_back(*it);
    } else {
      ordered.emplace_back(new TJXToolButton(this, item));
    }
  }
  // Put the buttons in the menu's order where the first of them stands (new
  // ones join the end of the row).
  int start = ControlCount();
  // Example: the row is [icon, File, Edit] and the items are now [Edit, File, Help]. Then ordered
  // is [Edit, File, Help], start is 1, where File stands, and the three buttons are placed at 1, 2
  // and 3. If no ordered button is in the row, start stays at the end.
  for (int i = 0; i < ControlCount(); ++i) {
    if (std::find(ordered.begin(), ordered.end(), Controls(i)) != ordered.end()) {
      start = i;
      break;
    }
  }
  for (size_t i = 0; i < ordered.size(); ++i) {
    InsertControl(ordered[i], start + static_cast<int>(i));
  }
  // buttons_ now holds only live buttons, in the menu's order.
  buttons_ = ordered;
  RebuildAccelerators();
}

std::vector<TJXToolButton*> TJXMenuBar::MenuButtons() const {
  std::vector<TJXToolButton*> out;
  // The row order comes from the bar's controls, not from buttons_, and only TJXToolButton entries
  // count.
  for (int i = 0; i < ControlCount(); ++i) {
    if (auto* b = dynamic_cast<TJXToolButton*>(Controls(i))) out.push_back(b);
  }
  return out;
}

TJXToolButton* TJXMenuBar::ButtonForAccel(const QKeySequence& key) const {
  for (TJXToolButton* button : MenuButtons()) {
    if (button->isVisible() && button->isEnabled() &&
        QKeySequence::mnemonic(button->text()) == key) {
      return button;
    }
  }
  return nullptr;
}

std::vector<QWidget*> TJXMenuBar::StoredControls() const {
  std::vector<QWidget*> out;
  for (int i = 0; i < ControlCount(); ++i) {
    // Anything that is not a generated menu button is stored.
    if (dynamic_cast<TJXToolButton*>(Controls(i)) == nullptr) out.push_back(Controls(i));
  }
  return out;
}

// ---- MDI ----

void TJXMenuBar::showEvent(QShowEvent* event) {
  TJXToolBar::showEvent(event);
  // Only when no area was set: the first QMdiArea among the window's descendants is taken.
  if (Client() == nullptr) {
    if (auto* area = window()->findChild<QMdiArea*>()) SetMDIClient(area);
  }
}

void TJXMenuBar::SetMDIClient(QMdiArea* client) {
  // The same area again changes nothing. Otherwise the old area's connections and filters go
  // before the new area is set up.
  if (client == client_) return;
  for (const auto& c : client_connections_) disconnect(c);
  client_connections_.clear();
  if (Client() != nullptr) {
    Client()->removeEventFilter(this);
    Client()->viewport()->removeEventFilter(this);
  }
  client_ = client;
  if (client == nullptr) return;
  // The bar carries a maximised child's icon and buttons: the child then
  // draws no title bar of its own inside the area.
  client->window()->setAttribute(Qt::WA_CanHostQMdiSubWindowTitleBar);
  // The area's resizes and shows, and the new children of its viewport, reach eventFilter.
  client->installEventFilter(this);
  client->viewport()->installEventFilter(this);
  client_connections_.push_back(connect(client, &QMdiArea::subWindowActivated, this, [this] {
    uikit::Guarded([this] { UpdateMDIControls(); });
  }));
  client_connections_.push_back(
      connect(client, &QObject::destroyed, this, [this] { ClientDestroyed(); }));
  // Children are watched before the update, so the current ones are followed from the start.
  WatchChildren();
  ApplyScrollBars();
  UpdateMDIControls();
}

void TJXMenuBar::WatchChildren() {
  if (Client() == nullptr) return;
  // Entries for freed children are dropped first, so the list holds only live ones.
  watched_.erase(std::remove(watched_.begin(), watched_.end(), nullptr), watched_.end());
  for (QMdiSubWindow* child : Client()->subWindowList()) {
    // Each child is connected once; later calls skip the children already watched.
    if (std::find(watched_.begin(), watched_.end(), child) != watched_.end()) continue;
    watched_.emplace_back(child);
    client_connections_.push_back(connect(child, &QMdiSubWindow::windowStateChanged, this, [this] {
      uikit::Guarded([this] { UpdateMDIControls(); });
    }));
    client_connections_.push_back(connect(child, &QObject::destroyed, this, [this] {
      // Posted, so the update runs after the child's destruction has finished rather than from
      // inside it.
      QTimer::singleShot(0, this, [this] { uikit::Guarded([this] { UpdateMDIControls(); }); });
    }));
    // The sunken edge is set only when a child is first seen; children seen before ClientEdge was
    // set keep their frame.
    if (client_edge_) {
      if (auto* frame = qobject_cast<QFrame*>(child->widget())) {
        frame->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
      }
    }
  }
}

void TJXMenuBar::ClientDestroyed() {
  // The stored connections are forgotten without calling disconnect. The icon and panel made for
  // the area are freed along with it.
  client_connections_.clear();
  watched_.clear();
  delete icon_.data();
  delete icons_.data();
}

QMdiSubWindow* TJXMenuBar::ActiveChild() const {
  if (Client() == nullptr) return nullptr;
  QMdiSubWindow* active = Client()->activeSubWindow();
  // activeSubWindow gives none while the area's window is not active, but currentSubWindow still
  // names the child, so the controls stay up.
  return active != nullptr ? active : Client()->currentSubWindow();
}

void TJXMenuBar::SetScrollBars(TScrollStyle style) {
  scroll_bars_ = style;
  ApplyScrollBars();
}

void TJXMenuBar::ApplyScrollBars() {
  if (Client() == nullptr) return;
  // ssNone turns both scroll bars off; ssBoth shows both as needed.
  const bool horizontal =
      scroll_bars_ == TScrollStyle::ssHorizontal || scroll_bars_ == TScrollStyle::ssBoth;
  const bool vertical =
      scroll_bars_ == TScrollStyle::ssVertical || scroll_bars_ == TScrollStyle::ssBoth;
  Client()->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
  Client()->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void TJXMenuBar::UpdateMDIControls() {
  if (Client() == nullptr) return;
  WatchChildren();
  // The icon and the panel are made on first need and added at the row's start and end.
  if (icon_ == nullptr) {
    icon_ = new TJXMDISystemIcon(this);
    InsertLeading(icon_);
  }
  if (icons_ == nullptr) {
    icons_ = new TJXMDIIcons(this);
    AddTrailing(icons_);
  }
  QMdiSubWindow* child = ActiveChild();
  bool show = child != nullptr && child->isMaximized();
  if (show) {
    const Qt::WindowFlags flags = child->windowFlags();
    // A maximised child with none of the minimise, maximise or system-menu hints gets no controls.
    // Minimise is enabled by its own hint, and Restore by the maximise hint.
    show = (flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                     Qt::WindowSystemMenuHint)) != 0;
    icons_->MinimizeButton()->setEnabled((flags & Qt::WindowMinimizeButtonHint) != 0);
    icons_->RestoreButton()->setEnabled((flags & Qt::WindowMaximizeButtonHint) != 0);
  }
  // The layout is redone only when visibility changes, so a repeated call costs no more than a
  // repaint.
  if (show != icons_->isVisible() || show != icon_->isVisible()) {
    icon_->setVisible(show);
    icons_->setVisible(show);
    updateGeometry();
    if (layout() != nullptr) layout()->activate();
  }
  // Repainted every time, because the active child, and so its icon, may have changed.
  icon_->update();
}

bool TJXMenuBar::eventFilter(QObject* watched, QEvent* event) {
  if (Client() != nullptr) {
    // A resize of the area rechecks the controls, and a show of the area reapplies the scroll-bar
    // policies.
    if (watched == Client() && event->type() == QEvent::Resize) {
      uikit::Guarded([this] { UpdateMDIControls(); });
    } else if (watched == Client() && event->type() == QEvent::Show) {
      uikit::Guarded([this] { ApplyScrollBars(); });
    } else if (watched == Client()->viewport() && event->type() == QEvent::ChildAdded) {
      // The new child is still being built: follow it once it stands.
      QTimer::singleShot(0, this, [this] { uikit::Guarded([this] { WatchChildren(); }); });
    }
  }
  // The event always passes on, so the filter never consumes it.
  return TJXToolBar::eventFilter(watched, event);
}

}  // namespace jxmenus
