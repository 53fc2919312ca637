// A flat tool bar, and a menu bar that shows a main menu as a row of tool
// buttons (one per top-level item) so the menu can sit in a panel with
// other bars. On a form with an MDI area, the menu bar also carries the
// maximised child's system icon and its minimise, restore and close
// buttons, and sets the area's scroll bars and the children's client edge.
#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QMdiArea>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <functional>
#include <vector>

#include "uikitcmds/menus.h"
#include "uikitcmds/toolbar.h"

class QMdiSubWindow;

namespace jxmenus {

// A flat tool bar whose border width does not take from its client area.
class TJXToolBar : public uikitcmds::TToolBar {
 public:
  explicit TJXToolBar(QWidget* parent = nullptr);

 protected:
  int BorderInset() const override { return 0; }
};

class TJXMenuBar;

// The button a menu bar makes for one top-level menu item: its caption, and
// the item's submenu as its drop-down. It goes when its item goes.
class TJXToolButton : public uikitcmds::TToolButton {
 public:
  TJXToolButton(TJXMenuBar* bar, uikitcmds::TMenuItem* item);
  // Opens the item's menu (or clicks the button when it has none).
  void Activate();

 protected:
  // A press opens the menu and returns once it closed.
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // The pointer went elsewhere while the menu held it, and the button never
  // heard it leave: it would stay drawn raised beside the next open menu.
  void ForgetPointerUnlessOver();
};

// The maximised MDI child's small icon. A click opens the child's system
// menu below the icon; a second press within the double-click time closes
// the child.
class TJXMDISystemIcon : public QLabel {
 public:
  explicit TJXMDISystemIcon(TJXMenuBar* bar);

  // How the system menu is shown (tests replace it; the default runs the
  // menu modally at `pos`).
  static void SetMenuRunner(std::function<void(QMenu* menu, QPoint pos)> runner);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Press(QMouseEvent* event);

  TJXMenuBar* bar_;
  bool pressed_before_ = false;
  quint64 last_press_ = 0;
  // The time stamp of the press that closed the menu last (it must not
  // reopen the menu).
  quint64 menu_closed_by_ = 0;
  bool menu_closed_by_press_ = false;
};

// The panel with the maximised child's minimise, restore and close buttons.
class TJXMDIIcons : public QWidget {
 public:
  explicit TJXMDIIcons(TJXMenuBar* bar);

  QToolButton* MinimizeButton() const { return buttons_[0]; }
  QToolButton* RestoreButton() const { return buttons_[1]; }
  QToolButton* CloseButton() const { return buttons_[2]; }

  // The small caption height the buttons are sized from.
  static int SmallCaptionHeight();

 private:
  TJXMenuBar* bar_;
  QToolButton* buttons_[3] = {};
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TJXMenuBar : public TJXToolBar {
 public:
  explicit TJXMenuBar(QWidget* parent = nullptr);
  ~TJXMenuBar() override;

  uikitcmds::TMainMenu* MainMenu() const { return main_menu_; }
  // Frees the buttons of the old menu and makes one per top-level item of
  // the new one (unless the bar is loading).
  void SetMainMenu(uikitcmds::TMainMenu* menu);

  // Loading: SetMainMenu builds no buttons until Loaded.
  void BeginLoading() { loading_ = true; }
  void Loaded();
  bool Loading() const { return loading_; }

  // The buttons made for the menu, in row order.
  std::vector<TJXToolButton*> MenuButtons() const;
  // The first enabled, visible menu button whose caption has `key` as its
  // accelerator.
  TJXToolButton* ButtonForAccel(const QKeySequence& key) const;
  // The controls a form file would store: all but the generated buttons.
  std::vector<QWidget*> StoredControls() const;

  // ---- MDI ----
  // The MDI area the bar serves; found among the form's widgets when the
  // bar is first shown, or set here.
  QMdiArea* MDIClient() const { return Client(); }
  void SetMDIClient(QMdiArea* client);
  bool ClientEdge() const { return client_edge_; }
  void SetClientEdge(bool edge) { client_edge_ = edge; }
  TScrollStyle ScrollBars() const { return scroll_bars_; }
  void SetScrollBars(TScrollStyle style);
  // The active child, when the area has one.
  QMdiSubWindow* ActiveChild() const;
  // Shows or hides the system icon and the buttons panel after the active
  // child or its state changed.
  void UpdateMDIControls();
  TJXMDISystemIcon* SystemIcon() const { return icon_; }
  TJXMDIIcons* IconsPanel() const { return icons_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TJXToolButton;
  void BuildButtons();
  void FreeButtons();
  void SyncButtons();
  // One shortcut per accelerator of the buttons: two items with the same
  // one ("&F") open the first, where one mnemonic per button would make the
  // key ambiguous and open neither.
  void RebuildAccelerators();
  void ApplyScrollBars();
  void ClientDestroyed();
  // Follows the state of children not followed yet (and sinks their edge).
  void WatchChildren();

  QPointer<uikitcmds::TMainMenu> main_menu_;
  int subscription_ = 0;
  QMetaObject::Connection menu_destroyed_;
  std::vector<QPointer<TJXToolButton>> buttons_;
  std::vector<QObject*> accelerators_;
  bool loading_ = false;

  // The area as a plain object: while it is being destroyed it is no
  // longer an area, and Client() says so.
  QMdiArea* Client() const { return qobject_cast<QMdiArea*>(client_.data()); }
  QPointer<QObject> client_;
  std::vector<QMetaObject::Connection> client_connections_;
  std::vector<QPointer<QMdiSubWindow>> watched_;
  bool client_edge_ = false;
  TScrollStyle scroll_bars_ = TScrollStyle::ssBoth;
  QPointer<TJXMDISystemIcon> icon_;
  QPointer<TJXMDIIcons> icons_;
};

}  // namespace jxmenus
