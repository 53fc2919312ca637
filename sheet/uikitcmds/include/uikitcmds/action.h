// Actions: named commands that menus, tool buttons, other controls and key
// shortcuts share. An action carries a caption, hint, shortcut, image,
// enabled, checked and visible state; its clients show that state through
// an ActionLink, and every client runs the action through Execute.
//
// The protocol (in the component library's order):
//   Update  = the action list's OnUpdate hook, else the action's OnUpdate,
//             else a target search: the first candidate target whose
//             HandlesTarget is true gets UpdateTarget. Nobody handling it
//             leaves the state as it was.
//   Execute = Update first; nothing when the action is then disabled; else
//             the list's OnExecute hook, else OnExecute, else the target
//             search with ExecuteTarget. Afterwards an update pass is
//             scheduled so that clients show the new state.
// Candidate targets: the active window's focused widget, the window itself,
// then its visible widgets; then the same in the action list's own window.
//
// Checked is the action's own field. The underlying QAction is never
// checkable, so Qt never toggles it behind the action's back, and clients
// must call Execute (never QAction::trigger).
//
// Shortcuts: an action added to an action list that belongs to a form is
// added to that form, and only that QAction registers the shortcut (window
// context). Menu items and tool buttons show the shortcut text but never
// register it, so one shortcut is never registered twice. The QAction's
// enabled state mirrors the action's, and the states of a window's actions
// are refreshed when a key is about to be matched, so a key whose action is
// disabled after that refresh passes on to the focused control.
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "uikit/props.h"
#include "uikitcmds/images.h"

namespace uikitcmds {

class TBasicAction;
class TCustomAction;
class TActionList;

// A client's end of the link to an action. The client owns the link; the
// link tells the client (`on_changed`) whenever the action's state changes
// or the action goes away.
class ActionLink {
 public:
  explicit ActionLink(std::function<void()> on_changed);
  ~ActionLink();
  ActionLink(const ActionLink&) = delete;
  ActionLink& operator=(const ActionLink&) = delete;

  void SetAction(TBasicAction* action);
  TBasicAction* Action() const { return action_; }
  // The action as a TCustomAction (null for a bare TBasicAction or none).
  TCustomAction* Custom() const;
  // Runs the action; false without one.
  bool Execute();
  // Updates the action's state; false without one.
  bool Update();

 private:
  friend class TBasicAction;
  TBasicAction* action_ = nullptr;
  std::function<void()> on_changed_;
};

using TNotifyEvent = std::function<void(QObject* sender)>;

class TBasicAction : public QAction {
 public:
  explicit TBasicAction(QObject* owner = nullptr);
  ~TBasicAction() override;

  QString Name() const { return objectName(); }
  void SetName(const QString& name) { setObjectName(name); }

  // The target protocol: whether this action works on `target`, and its
  // update and execution there. The defaults handle nothing.
  virtual bool HandlesTarget(QObject* target);
  virtual void UpdateTarget(QObject* target);
  virtual void ExecuteTarget(QObject* target);

  // Runs OnExecute; true when one is assigned.
  virtual bool Execute();
  // Runs OnUpdate; true when one is assigned.
  virtual bool Update();

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

  int LinkCount() const { return static_cast<int>(links_.size()); }

 protected:
  // Tells every linked client that the state changed.
  void Change();

 private:
  friend class ActionLink;
  std::vector<ActionLink*> links_;
};

class TCustomAction : public TBasicAction {
 public:
  explicit TCustomAction(QObject* owner = nullptr);
  ~TCustomAction() override;

  TActionList* ActionList() const { return list_; }
  // Adds the action to `list` (null: removes it from its list).
  void SetActionList(TActionList* list);

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption);
  // "short|long": the short part is the tool tip, the long one the status
  // line; without '|' both are the whole text.
  const QString& Hint() const { return hint_; }
  void SetHint(const QString& hint);
  const QKeySequence& ShortCut() const { return shortcut_; }
  void SetShortCut(const QKeySequence& shortcut);
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  const QString& Category() const { return category_; }
  void SetCategory(const QString& category) { category_ = category; }
  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  bool Execute() override;
  bool Update() override;

  // The target search on its own (used by Update and Execute): asks the
  // candidates in order; true when one handled the action.
  bool UpdateByTarget();
  bool ExecuteByTarget();

 private:
  friend class TActionList;
  void MirrorToQAction();

  TActionList* list_ = nullptr;
  QString caption_;
  QString hint_;
  QKeySequence shortcut_;
  int image_index_ = -1;
  bool enabled_ = true;
  bool checked_ = false;
  bool visible_ = true;
  QString category_;
  int tag_ = 0;
};

// The plain action a form places in its action list.
class TAction : public TCustomAction {
 public:
  using TCustomAction::TCustomAction;
};

// A form's actions. The list belongs to its form (a QObject child) and owns
// its actions; adding an action adds it to the form for its shortcut.
class TActionList : public QObject {
 public:
  // `form` may be null (a list that registers no shortcuts).
  explicit TActionList(QWidget* form);
  ~TActionList() override;

  QWidget* Form() const { return form_; }
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TCustomAction* Actions(int index) const { return actions_.at(static_cast<size_t>(index)); }
  TCustomAction* FindAction(const QString& name) const;
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images) { images_ = images; }

  // Runs Update on every action.
  void UpdateActions();

  // Hooks asked before an action's own handlers; set `handled` to stop there.
  std::function<void(TBasicAction* action, bool& handled)> OnExecute;
  std::function<void(TBasicAction* action, bool& handled)> OnUpdate;

 private:
  friend class TCustomAction;
  void Insert(TCustomAction* action);
  void Remove(TCustomAction* action);

  QPointer<QWidget> form_;
  QPointer<TImageList> images_;
  std::vector<TCustomAction*> actions_;
};

// Links an ordinary control (a font box, a zoom box) to an action: the
// control is enabled and visible with the action, and its own "click"
// (whatever signal the owner connects to Trigger) runs the action. The
// control's text stays its own. Lives as a child of the control.
class ControlActionLink : public QObject {
 public:
  explicit ControlActionLink(QWidget* control, TBasicAction* action = nullptr);
  void SetAction(TBasicAction* action) { link_.SetAction(action); }
  TBasicAction* Action() const { return link_.Action(); }
  // Runs the action (behind the exception guard); false when nothing ran.
  bool Trigger();

 private:
  void Refresh();
  QWidget* control_;
  ActionLink link_;
};

// The candidate targets of the target search, in order.
std::vector<QObject*> CandidateTargets(const QWidget* own_form);

// The text a menu shows for a caption and a shortcut: "caption\tkeys".
QString MenuText(const QString& caption, const QKeySequence& shortcut);

// Coalesced updates of the action lists: one pass after a burst of input
// (key and mouse releases, focus changes, clipboard changes) or after
// Schedule, plus a slow backstop timer. A pass updates the lists of visible
// forms that no modal window blocks. Created on first use.
class ActionUpdater : public QObject {
 public:
  static ActionUpdater& Instance();

  // Asks for one pass once the event loop is idle.
  void Schedule();
  // Runs a pass now (tests, or after a change that must show at once).
  void UpdateNow();
  // Updates the lists whose form is `window` (before a key is matched).
  void UpdateWindow(const QWidget* window);
  // The backstop interval in ms; 0 stops the backstop.
  void SetBackstopInterval(int ms);
  bool Pending() const { return pending_; }
  int PassCount() const { return passes_; }

  // Whether a modal window other than `form` (or one `form` lies inside)
  // blocks it.
  static bool Blocked(const QWidget* form);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  friend class TActionList;
  ActionUpdater();
  void Register(TActionList* list);
  void Unregister(TActionList* list);

  std::vector<TActionList*> lists_;
  bool pending_ = false;
  int passes_ = 0;
  int backstop_id_ = 0;
};

}  // namespace uikitcmds
