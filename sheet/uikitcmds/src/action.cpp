/*
 * Links clients to actions and keeps the actions' state current. An ActionLink puts itself in its
 * action's links_ vector, so the action's Change can call each link's on_changed_ callback, and a
 * dying action clears every link and tells it. TCustomAction holds caption, hint, shortcut, image,
 * enabled, checked and visible, and copies some of them onto the underlying QAction. Update and
 * Execute try the action list's handler first, then the action's own OnUpdate or OnExecute, then a
 * target widget found in the active window or the list's form. TActionList registers with the
 * single ActionUpdater, which reruns the lists' UpdateActions after input events, clipboard
 * changes and a periodic backstop timer, skipping hidden forms and forms behind a modal widget.
 */
#include "uikitcmds/action.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QTimer>
#include <algorithm>

#include "uikit/guard.h"

using uikit::Guarded;
using uikit::LongHint;
using uikit::ShortHint;

namespace uikitcmds {

// ---- ActionLink ----

ActionLink::ActionLink(std::function<void()> on_changed) : on_changed_(std::move(on_changed)) {}

ActionLink::~ActionLink() {
  // The client is going away: unlink without telling it.
  if (action_ != nullptr) {
    auto& links = action_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
}

void ActionLink::SetAction(TBasicAction* action) {
  // Relinking the same action does nothing and sends no change notice.
  if (action == action_) return;
  if (action_ != nullptr) {
    auto& links = action_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  action_ = action;
  // Registering in links_ is what lets the action's Change and destructor reach this link;
  // on_changed_ runs even when the new action is null, so the client can show itself without one.
  if (action_ != nullptr) action_->links_.push_back(this);
  if (on_changed_) on_changed_();
}

// Null both when nothing is linked and when the linked action is not a TCustomAction, so callers
// reading caption or state treat both cases alike.
TCustomAction* ActionLink::Custom() const { return dynamic_cast<TCustomAction*>(action_); }

// False when unlinked or when the action reports that nothing handled the execution.
bool ActionLink::Execute() { return action_ != nullptr && action_->Execute(); }

bool ActionLink::Update() { return action_ != nullptr && action_->Update(); }

// ---- TBasicAction ----

TBasicAction::TBasicAction(QObject* owner) : QAction(owner) {
  // The QAction fires only through its registered shortcut; everything else
  // calls Execute directly.
  connect(this, &QAction::triggered, this, [this] { Guarded([this] { Execute(); }); });
}

TBasicAction::~TBasicAction() {
  // Clients drop the link and show themselves without the action.
  std::vector<ActionLink*> links;
  // Swapping empties links_ first, so a callback that unlinks (through SetAction or a client
  // destructor) finds nothing to erase in the dying action.
  links.swap(links_);
  for (ActionLink* link : links) {
    // Cleared before the callback, so the client already sees no action when it reads its link.
    link->action_ = nullptr;
    if (link->on_changed_) link->on_changed_();
  }
}

// A plain action handles no target, so the target search in TCustomAction matches nothing unless a
// subclass overrides these three hooks.
bool TBasicAction::HandlesTarget(QObject* /*target*/) { return false; }
void TBasicAction::UpdateTarget(QObject* /*target*/) {}
void TBasicAction::ExecuteTarget(QObject* /*target*/) {}

// The result says whether a handler ran, which lets TCustomAction fall through to its next way of
// executing.
bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::Change() {
  // A client may unlink itself while being told; walk a copy.
  const std::vector<ActionLink*> links = links_;
  for (ActionLink* link : links) {
    // Skips a link that an earlier callback removed, so a client that went away is not called.
    if (std::find(links_.begin(), links_.end(), link) == links_.end()) continue;
    if (link->on_changed_) link->on_changed_();
  }
}

// ---- TCustomAction ----

TCustomAction::TCustomAction(QObject* owner) : TBasicAction(owner) {
  // The checked state lives in checked_; the QAction itself is never checkable, so Qt cannot
  // toggle it.
  setCheckable(false);
  setShortcutContext(Qt::WindowShortcut);
}

TCustomAction::~TCustomAction() {
  // Leaving the list keeps its actions_ free of a pointer to this dying action.
  if (list_ != nullptr) list_->Remove(this);
}

void TCustomAction::SetActionList(TActionList* list) {
  if (list == list_) return;
  if (list_ != nullptr) list_->Remove(this);
  // Remove has already cleared list_, and Insert sets it again; a null list only detaches.
  if (list != nullptr) list->Insert(this);
}

void TCustomAction::SetCaption(const QString& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  MirrorToQAction();
  Change();
}

void TCustomAction::SetHint(const QString& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  MirrorToQAction();
  Change();
}

void TCustomAction::SetShortCut(const QKeySequence& shortcut) {
  if (shortcut == shortcut_) return;
  shortcut_ = shortcut;
  // The key sequence goes to the QAction, whose triggered signal runs Execute; the window shortcut
  // context set in the constructor limits it to the window that holds the action.
  setShortcut(shortcut);
  Change();
}

void TCustomAction::SetImageIndex(int index) {
  if (index == image_index_) return;
  image_index_ = index;
  Change();
}

void TCustomAction::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  MirrorToQAction();
  Change();
}

// Not copied to the QAction; clients read Checked through their links.
void TCustomAction::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  Change();
}

void TCustomAction::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  // The QAction stays visible: a hidden action's shortcut still works.
  Change();
}

// The tool tip gets the short part of the hint and the status tip the long part; enabled is copied
// so a disabled action's shortcut does not fire.
void TCustomAction::MirrorToQAction() {
  setText(caption_);
  setToolTip(ShortHint(hint_));
  setStatusTip(LongHint(hint_));
  setEnabled(enabled_);
}

// Precedence: the list's OnUpdate if it sets handled, then the action's own OnUpdate, then the
// first target HandlesTarget accepts. False when none applies, and the state stays as it was.
bool TCustomAction::Update() {
  if (list_ != nullptr && list_->OnUpdate) {
    bool handled = false;
    list_->OnUpdate(this, handled);
    if (handled) return true;
  }
  if (TBasicAction::Update()) return true;
  return UpdateByTarget();
}

bool TCustomAction::Execute() {
  // State is refreshed first, so a stale enabled flag cannot let a disabled action run.
  Update();
  if (!enabled_) return false;
  bool handled = false;
  if (list_ != nullptr && list_->OnExecute) list_->OnExecute(this, handled);
  if (!handled) handled = TBasicAction::Execute();
  if (!handled) handled = ExecuteByTarget();
  // Whether handled or not, a queued pass then brings every list's state up to date; skipped
  // without an application object, which ActionUpdater needs.
  if (QCoreApplication::instance() != nullptr) ActionUpdater::Instance().Schedule();
  return handled;
}

bool TCustomAction::UpdateByTarget() {
  // Candidates come focus widget first, from the active window and then from the list's own form;
  // the first match wins.
  for (QObject* target : CandidateTargets(list_ != nullptr ? list_->Form() : nullptr)) {
    if (HandlesTarget(target)) {
      UpdateTarget(target);
      return true;
    }
  }
  return false;
}

bool TCustomAction::ExecuteByTarget() {
  for (QObject* target : CandidateTargets(list_ != nullptr ? list_->Form() : nullptr)) {
    if (HandlesTarget(target)) {
      ExecuteTarget(target);
      return true;
    }
  }
  return false;
}

// ---- ControlActionLink ----

ControlActionLink::ControlActionLink(QWidget* control, TBasicAction* action)
    : QObject(control), control_(control), link_([this] { Refresh(); }) {
  // Linking fires the callback once, so the control starts out matching the action.
  link_.SetAction(action);
}

bool ControlActionLink::Trigger() {
  bool ran = false;
  // ran stays false if Execute does not return normally inside Guarded.
  Guarded([&] { ran = link_.Execute(); });
  return ran;
}

void ControlActionLink::Refresh() {
  const TCustomAction* action = link_.Custom();
  // Without a TCustomAction the control keeps whatever state it had.
  if (action == nullptr) return;
  control_->setEnabled(action->Enabled());
  // Only a control with a parent widget is shown or hidden, so setVisible(true) never pops up a
  // parentless control as a window of its own.
  if (control_->parentWidget() != nullptr) control_->setVisible(action->Visible());
}

// ---- target search ----

namespace {

// Order: the form's focus widget, the form, then each visible widget of the same window; add skips
// null and duplicates, so the focus widget is listed once.
void AddFormCandidates(QWidget* form, std::vector<QObject*>& out) {
  auto add = [&out](QObject* o) {
    if (o != nullptr && std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
  };
  QWidget* focus = form->focusWidget();
  // findChildren also reaches widgets of child windows; only those whose window is this form
  // count.
  if (focus != nullptr && focus->window() == form) add(focus);
  add(form);
  for (QWidget* child : form->findChildren<QWidget*>()) {
    if (child->isVisible() && child->window() == form) add(child);
  }
}

}  // namespace

// Example: with dialog D active and a list owned by main form M, the result is D's focus widget, D
// and its visible widgets, then M's focus widget, M and its visible widgets; if M is the active
// window it is searched only once.
std::vector<QObject*> CandidateTargets(const QWidget* own_form) {
  std::vector<QObject*> out;
  QWidget* active = QApplication::activeWindow();
  if (active != nullptr) AddFormCandidates(active, out);
  if (own_form != nullptr && own_form->window() != active) {
    AddFormCandidates(const_cast<QWidget*>(own_form)->window(), out);
  }
  return out;
}

// ShortHint and LongHint live with the widget layer's hint properties.

QString MenuText(const QString& caption, const QKeySequence& shortcut) {
  // The shortcut follows a tab, which QMenu shows right-aligned, in the platform's native
  // notation.
  if (shortcut.isEmpty()) return caption;
  return caption + u'\t' + shortcut.toString(QKeySequence::NativeText);
}

// ---- TActionList ----

TActionList::TActionList(QWidget* form) : QObject(form), form_(form) {
  // Registration needs the application object, since ActionUpdater parents itself to it.
  if (QCoreApplication::instance() != nullptr) ActionUpdater::Instance().Register(this);
}

TActionList::~TActionList() {
  if (QCoreApplication::instance() != nullptr) ActionUpdater::Instance().Unregister(this);
  // The actions are QObject children of the list; detach them first so
  // their destructors do not call back into a half-destroyed list.
  std::vector<TCustomAction*> actions;
  actions.swap(actions_);
  // With list_ cleared, each action's destructor no longer calls Remove on this list.
  for (TCustomAction* action : actions) action->list_ = nullptr;
}

TCustomAction* TActionList::FindAction(const QString& name) const {
  for (TCustomAction* action : actions_) {
    // Names compare without case; with duplicate names the earliest inserted action wins.
    if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
  }
  return nullptr;
}

void TActionList::UpdateActions() {
  // A copy, since an update handler may add or remove actions.
  const std::vector<TCustomAction*> actions = actions_;
  for (TCustomAction* action : actions) Guarded([action] { action->Update(); });
}

void TActionList::Insert(TCustomAction* action) {
  actions_.push_back(action);
  action->list_ = this;
  // The list becomes the QObject parent, and the form gets the QAction so its shortcut works while
  // that window is active.
  action->setParent(this);
  if (form_ != nullptr) form_->addAction(action);
}

void TActionList::Remove(TCustomAction* action) {
  actions_.erase(std::remove(actions_.begin(), actions_.end(), action), actions_.end());
  action->list_ = nullptr;
  // The action keeps the list as its QObject parent.
  if (form_ != nullptr) form_->removeAction(action);
}

// ---- ActionUpdater ----

namespace {
constexpr int kBackstopMs = 250;
// A weak pointer: if the application deletes the updater, the next Instance call builds a new one.
QPointer<ActionUpdater>& UpdaterInstance() {
  static QPointer<ActionUpdater> instance;
  return instance;
}
}  // namespace

ActionUpdater& ActionUpdater::Instance() {
  auto& instance = UpdaterInstance();
  if (instance.isNull()) instance = new ActionUpdater();
  return *instance;
}

ActionUpdater::ActionUpdater() : QObject(QCoreApplication::instance()) {
  // Parented to the application, which must exist by the first Instance call; the filter sees
  // every event the application delivers.
  QCoreApplication::instance()->installEventFilter(this);
  // A clipboard exists only in a GUI application.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { Schedule(); });
  }
  SetBackstopInterval(kBackstopMs);
}

void ActionUpdater::Register(TActionList* list) { lists_.push_back(list); }

void ActionUpdater::Unregister(TActionList* list) {
  lists_.erase(std::remove(lists_.begin(), lists_.end(), list), lists_.end());
}

void ActionUpdater::Schedule() {
  // Requests are merged: however many arrive before the event loop runs again, one pass follows.
  if (pending_) return;
  pending_ = true;
  QTimer::singleShot(0, this, [this] {
    // A backstop pass may already have cleared pending_, and then this queued pass is dropped.
    if (pending_) UpdateNow();
  });
}

bool ActionUpdater::Blocked(const QWidget* form) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) return false;
  // Not blocked when the modal widget is the form itself or one of its ancestors, so a form inside
  // the modal dialog still updates.
  for (const QWidget* w = form; w != nullptr; w = w->parentWidget()) {
    if (w == modal) return false;
  }
  return true;
}

void ActionUpdater::UpdateNow() {
  pending_ = false;
  ++passes_;
  const std::vector<TActionList*> lists = lists_;
  for (TActionList* list : lists) {
    // Skips lists unregistered by an earlier list's handlers.
    if (std::find(lists_.begin(), lists_.end(), list) == lists_.end()) continue;
    const QWidget* form = list->Form();
    // Lists without a form always update; hidden forms and forms behind a modal widget wait.
    if (form != nullptr && (!form->isVisible() || Blocked(form))) continue;
    list->UpdateActions();
  }
}

// Updates at once, without the visibility and modal checks, only the lists whose form lies in the
// given window.
void ActionUpdater::UpdateWindow(const QWidget* window) {
  const std::vector<TActionList*> lists = lists_;
  for (TActionList* list : lists) {
    if (std::find(lists_.begin(), lists_.end(), list) == lists_.end()) continue;
    const QWidget* form = list->Form();
    if (form != nullptr && form->window() == window) list->UpdateActions();
  }
}

void ActionUpdater::SetBackstopInterval(int ms) {
  if (backstop_id_ != 0) killTimer(backstop_id_);
  // Zero or less stops the backstop; a new interval replaces the old timer.
  backstop_id_ = ms > 0 ? startTimer(ms) : 0;
}

// The backstop is this object's only timer, so each timerEvent is a full pass.
void ActionUpdater::timerEvent(QTimerEvent* /*event*/) { UpdateNow(); }

bool ActionUpdater::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ShortcutOverride:
      // Before Qt matches the key against the registered shortcuts: bring
      // the states of the window's actions up to date.
      if (watched->isWidgetType()) {
        UpdateWindow(static_cast<QWidget*>(watched)->window());
      }
      break;
    case QEvent::KeyRelease:
    case QEvent::MouseButtonRelease:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
      Schedule();
      break;
    default:
      break;
  }
  // Never consumes an event; the filter only watches.
  return false;
}

}  // namespace uikitcmds
