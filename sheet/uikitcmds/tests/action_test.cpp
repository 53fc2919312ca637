// The action protocol: update before execute, the target search, links and
// their overrides, the idle updater, shortcuts and the exception barrier.
#include "uikitcmds/action.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <stdexcept>

#include "scripted_prompter.h"
#include "uikitcmds/menus.h"
#include "uikitcmds/toolbar.h"
#include "widget_testing.h"

namespace {

using namespace uikit;

using namespace uikitcmds;

// A widget that takes the focus and records the keys that reach it.
class KeyRecorder : public QWidget {
 public:
  // Strong focus lets setFocus and key clicks reach the widget.
  explicit KeyRecorder(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  std::vector<int> keys;

 protected:
  // Every key that reaches the widget is logged, so a test can tell whether a shortcut took it.
  void keyPressEvent(QKeyEvent* e) override { keys.push_back(e->key()); }
};

// An action that works on KeyRecorder targets only and logs what it did.
class RecorderAction : public TAction {
 public:
  using TAction::TAction;
  std::vector<std::string> log;
  bool enable_on_update = true;

  // Limits the target search to KeyRecorder widgets, so the line edit is always declined.
  bool HandlesTarget(QObject* target) override {
    return dynamic_cast<KeyRecorder*>(target) != nullptr;
  }
  // Each update logs the target's name and applies enable_on_update, so a test controls what the
  // update decides.
  void UpdateTarget(QObject* target) override {
    log.push_back("update " + target->objectName().toStdString());
    SetEnabled(enable_on_update);
  }
  void ExecuteTarget(QObject* target) override {
    log.push_back("execute " + target->objectName().toStdString());
  }
};

// The form stacks first, second and the line edit in that order. This is the order in which the
// target search is seen to try the controls.
class ActionTest : public testing::Test {
 protected:
  void SetUp() override {
    ActionUpdater::Instance().SetBackstopInterval(0);
    form.resize(300, 200);
    auto* layout = new QVBoxLayout(&form);
    first = new KeyRecorder(&form);
    first->setObjectName("first");
    second = new KeyRecorder(&form);
    second->setObjectName("second");
    edit = new QLineEdit(&form);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(edit);
    list = new TActionList(&form);
  }

  void ShowActive() {
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }

  QWidget form;
  KeyRecorder* first = nullptr;
  KeyRecorder* second = nullptr;
  QLineEdit* edit = nullptr;
  TActionList* list = nullptr;
};

// Execute runs the update first. A disabled result makes Execute return false without executing;
// once enabled, the log gains another update and then the execute.
TEST_F(ActionTest, ExecuteUpdatesFirstAndStopsWhenDisabled) {
  auto* action = new TAction();
  action->SetActionList(list);
  std::vector<std::string> log;
  bool enable = false;
  action->OnUpdate = [&](QObject*) {
    log.push_back("update");
    action->SetEnabled(enable);
  };
  action->OnExecute = [&](QObject*) { log.push_back("execute"); };

  EXPECT_FALSE(action->Execute());
  EXPECT_EQ(log, (std::vector<std::string>{"update"}));
  enable = true;
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(log, (std::vector<std::string>{"update", "update", "execute"}));
}

// handled=true from the list's update hook skips the action's own OnUpdate. handled=false from the
// list's execute hook lets the own OnExecute run after it.
TEST_F(ActionTest, ListHooksComeFirstAndCanStopTheAction) {
  auto* action = new TAction();
  action->SetActionList(list);
  std::vector<std::string> log;
  action->OnUpdate = [&](QObject*) { log.push_back("own update"); };
  action->OnExecute = [&](QObject*) { log.push_back("own execute"); };
  list->OnUpdate = [&](TBasicAction*, bool& handled) {
    log.push_back("list update");
    handled = true;
  };
  list->OnExecute = [&](TBasicAction*, bool& handled) {
    log.push_back("list execute");
    handled = false;
  };
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(log, (std::vector<std::string>{"list update", "list execute", "own execute"}));
}

// The focused control is asked first. When it declines, the controls are tried in layout order,
// and hidden ones are skipped.
TEST_F(ActionTest, TargetSearchAsksTheFocusedControlFirstThenTheOthers) {
  ShowActive();
  auto* action = new RecorderAction();
  action->SetActionList(list);

  second->setFocus();
  QApplication::processEvents();
  action->log.clear();
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(action->log, (std::vector<std::string>{"update second", "execute second"}));

  // The focus on a control that declines: the first visible taker gets it.
  edit->setFocus();
  QApplication::processEvents();
  action->log.clear();
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(action->log, (std::vector<std::string>{"update first", "execute first"}));

  // Hidden controls are not asked.
  action->log.clear();
  first->hide();
  EXPECT_TRUE(action->Execute());
  EXPECT_EQ(action->log, (std::vector<std::string>{"update second", "execute second"}));
}

// With every taker hidden, Update returns false and Enabled keeps its stale value, whether that
// was true or false.
TEST_F(ActionTest, NobodyHandlingTheUpdateLeavesTheStateAsItWas) {
  ShowActive();
  first->hide();
  second->hide();
  auto* action = new RecorderAction();
  action->SetActionList(list);
  for (const bool stale : {true, false}) {
    action->SetEnabled(stale);
    EXPECT_FALSE(action->Update());
    EXPECT_EQ(action->Enabled(), stale);
  }
  // Executing finds no target and does nothing.
  action->SetEnabled(true);
  EXPECT_FALSE(action->Execute());
  EXPECT_TRUE(action->log.empty());
}

// A stored caption stays put while a following item takes the action's caption. Both items append
// a tab and the shortcut text.
TEST_F(ActionTest, ClientsShowTheActionUnlessTheyStoredTheirOwnValues) {
  auto* action = new TAction();
  action->SetActionList(list);
  action->SetCaption("&Copy");
  action->SetHint("Copy|Copies the selection");
  action->SetShortCut(QKeySequence("Ctrl+C"));

  TMainMenu menu;
  auto* own = new TMenuItem();
  own->SetCaption(QString::fromUtf8("复制(&C)"));
  own->SetAction(action);
  auto* follower = new TMenuItem();
  follower->SetAction(action);
  menu.Items()->Add(own);
  menu.Items()->Add(follower);

  // The shortcut is appended after a tab, as MenuText does.
  EXPECT_EQ(own->text(), QString::fromUtf8("复制(&C)\tCtrl+C"));
  EXPECT_EQ(follower->text(), QString("&Copy\tCtrl+C"));
  EXPECT_EQ(follower->toolTip(), QString("Copy"));
  EXPECT_EQ(follower->statusTip(), QString("Copies the selection"));
  // Menu items only show the keys; the action alone registers them.
  EXPECT_TRUE(own->shortcut().isEmpty());
  EXPECT_TRUE(follower->shortcut().isEmpty());

  // A caption changed at run time reaches the followers only.
  action->SetCaption("Copy &Again");
  EXPECT_EQ(follower->text(), QString("Copy &Again\tCtrl+C"));
  EXPECT_EQ(own->text(), QString::fromUtf8("复制(&C)\tCtrl+C"));

  // A stored empty shortcut hides the action's keys.
  follower->SetShortCut(QKeySequence());
  EXPECT_EQ(follower->text(), QString("Copy &Again"));

  // Enabled and checked always follow.
  action->SetEnabled(false);
  action->SetChecked(true);
  EXPECT_FALSE(own->isEnabled());
  EXPECT_TRUE(own->isChecked());

  // The action going away leaves the clients standing on their own values.
  delete action;
  EXPECT_EQ(own->Action(), nullptr);
  EXPECT_EQ(own->Caption(), QString::fromUtf8("复制(&C)"));
}

// G3: the clients never toggle a checked action themselves.
TEST_F(ActionTest, ClickingClientsTogglesACheckActionExactlyOnce) {
  ShowActive();
  auto* action = new TAction();
  action->SetActionList(list);
  int runs = 0;
  action->OnExecute = [&](QObject*) {
    ++runs;
    action->SetChecked(!action->Checked());
  };
  TMainMenu menu;
  auto* item = new TMenuItem();
  item->SetAction(action);
  menu.Items()->Add(item);
  TToolBar bar(&form);
  auto* button = new TToolButton(&bar);
  button->SetStyle(TToolButtonStyle::tbsCheck);
  button->SetAction(action);
  bar.show();

  struct Step {
    const char* how;
    bool checked_after;
  };
  // The checked state toggles on every step: button to true, item to false, item to true, button
  // to false.
  const Step steps[] = {{"button", true}, {"item", false}, {"item", true}, {"button", false}};
  int expected_runs = 0;
  for (const Step& step : steps) {
    if (std::string(step.how) == "button") {
      QTest::mouseClick(button, Qt::LeftButton);
    } else {
      item->trigger();
    }
    ++expected_runs;
    EXPECT_EQ(runs, expected_runs) << step.how;
    EXPECT_EQ(action->Checked(), step.checked_after) << step.how;
    EXPECT_EQ(button->isChecked(), step.checked_after) << step.how;
    EXPECT_EQ(item->isChecked(), step.checked_after) << step.how;
  }
}

// G5: the shortcut is registered once, and the key reaches the focused
// control when the refreshed action is disabled.
TEST_F(ActionTest, ShortcutsFireOnceAndPassOnWhenTheActionIsDisabled) {
  ShowActive();
  auto* action = new TAction();
  action->SetShortCut(QKeySequence(Qt::Key_F5));
  action->SetActionList(list);
  int runs = 0;
  bool enable = true;
  action->OnUpdate = [&](QObject*) { action->SetEnabled(enable); };
  action->OnExecute = [&](QObject*) { ++runs; };
  // Two more clients of the same action must not make the key ambiguous.
  TMainMenu menu;
  auto* item = new TMenuItem();
  item->SetAction(action);
  menu.Items()->Add(item);
  TToolBar bar(&form);
  (new TToolButton(&bar))->SetAction(action);

  first->setFocus();
  QApplication::processEvents();

  struct Case {
    bool stale;   // the state before the key
    bool enable;  // what the refresh says
    int runs;
    size_t keys_at_control;
  };
  // When the refresh disables the action, the key reaches first instead. The third case (stale
  // true, refresh false) leaves runs at 2 and puts one key at the control.
  const Case cases[] = {
      {true, true, 1, 0}, {false, true, 2, 0}, {true, false, 2, 1}, {false, false, 2, 2}};
  for (const Case& c : cases) {
    action->SetEnabled(c.stale);
    enable = c.enable;
    QTest::keyClick(first, Qt::Key_F5);
    EXPECT_EQ(runs, c.runs) << c.stale << c.enable;
    EXPECT_EQ(first->keys.size(), c.keys_at_control) << c.stale << c.enable;
  }
}

// Del belongs to the action only where the focused control does not claim
// it: a line edit keeps its own Del, an enabled action gets it elsewhere,
// and a disabled one lets it through.
TEST_F(ActionTest, DelGoesToALineEditOrToTheEnabledAction) {
  ShowActive();
  auto* remove = new TAction();
  remove->SetShortCut(QKeySequence(Qt::Key_Delete));
  remove->SetActionList(list);
  int runs = 0;
  bool enable = true;
  remove->OnUpdate = [&](QObject*) { remove->SetEnabled(enable); };
  remove->OnExecute = [&](QObject*) { ++runs; };

  edit->setText("abc");
  edit->setFocus();
  edit->selectAll();
  QApplication::processEvents();
  // With the line edit focused, Del clears its selected text and the action does not run.
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(runs, 0);

  first->setFocus();
  QApplication::processEvents();
  QTest::keyClick(first, Qt::Key_Delete);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(first->keys.empty());
  enable = false;
  QTest::keyClick(first, Qt::Key_Delete);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(first->keys, std::vector<int>{Qt::Key_Delete});
}

// The exception is thrown twice, once through the shortcut and once through the button. Both times
// it is shown as an error titled with the display name.
TEST_F(ActionTest, AnExceptionInAHandlerIsShownAndGoesNoFurther) {
  ShowActive();
  testkit::ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  const ExceptionHook previous = InstallExceptionBarrier();
  QGuiApplication::setApplicationDisplayName(QString::fromUtf8("表单设计器"));

  auto* action = new TAction();
  action->SetShortCut(QKeySequence("Ctrl+E"));
  action->SetActionList(list);
  action->OnExecute = [](QObject*) { throw std::runtime_error("disk full"); };
  TToolBar bar(&form);
  auto* button = new TToolButton(&bar);
  button->SetAction(action);
  bar.show();

  first->setFocus();
  QTest::keyClick(first, Qt::Key_E, Qt::ControlModifier);
  QTest::mouseClick(button, Qt::LeftButton);
  // The old hook is restored before the assertions, so a failing ASSERT cannot skip restoring it.
  SetExceptionHook(previous);

  ASSERT_EQ(prompter.messages.size(), 2u);
  for (const auto& m : prompter.messages) {
    EXPECT_EQ(m.text, QString("disk full"));
    EXPECT_EQ(m.caption, QString::fromUtf8("表单设计器"));
    EXPECT_EQ(m.type, TMsgDlgType::mtError);
  }
}

TEST_F(ActionTest, IdleUpdatesAreCoalescedAndSkipBlockedForms) {
  ShowActive();
  auto* action = new TAction();
  action->SetActionList(list);
  int updates = 0;
  action->OnUpdate = [&](QObject*) { ++updates; };
  ActionUpdater& updater = ActionUpdater::Instance();
  // Flushes any update left pending from setup before the counter is reset.
  QApplication::processEvents();
  updates = 0;

  // Three Schedule calls before the event loop runs collapse into a single update pass.
  updater.Schedule();
  updater.Schedule();
  updater.Schedule();
  EXPECT_TRUE(updater.Pending());
  QApplication::processEvents();
  EXPECT_FALSE(updater.Pending());
  EXPECT_EQ(updates, 1);

  // A modal window elsewhere blocks the form's updates; its own lists go on.
  QWidget dialog;
  // An application-modal window blocks the form's lists, while the dialog's own list still
  // updates.
  dialog.setWindowModality(Qt::ApplicationModal);
  TActionList dialog_list(&dialog);
  auto* dialog_action = new TAction();
  dialog_action->SetActionList(&dialog_list);
  int dialog_updates = 0;
  dialog_action->OnUpdate = [&](QObject*) { ++dialog_updates; };
  dialog.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
  EXPECT_TRUE(ActionUpdater::Blocked(&form));
  updates = 0;
  updater.UpdateNow();
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(dialog_updates, 1);

  // Hidden forms are not updated either.
  dialog.hide();
  form.hide();
  updater.UpdateNow();
  EXPECT_EQ(updates, 0);
}

// After an immediate update clears the pending flag, Execute alone must set it again.
TEST_F(ActionTest, ExecuteSchedulesAnUpdateSoClientsCatchUp) {
  auto* action = new TAction();
  action->SetActionList(list);
  action->OnExecute = [](QObject*) {};
  ActionUpdater::Instance().UpdateNow();
  ASSERT_FALSE(ActionUpdater::Instance().Pending());
  action->Execute();
  EXPECT_TRUE(ActionUpdater::Instance().Pending());
}

// The linked line edit follows the action's enabled state but keeps its own text rather than the
// caption "Font". Trigger returns false while the action is disabled and after the action is
// deleted.
TEST_F(ActionTest, ALinkedControlFollowsEnabledAndRunsTheActionKeepingItsText) {
  auto* action = new TAction();
  action->SetActionList(list);
  action->SetCaption("Font");
  int runs = 0;
  action->OnExecute = [&](QObject*) { ++runs; };
  edit->setText("Tahoma");
  auto* link = new ControlActionLink(edit, action);
  // Return-key presses are wired to Trigger by the test itself.
  QObject::connect(edit, &QLineEdit::returnPressed, link, [link] { link->Trigger(); });
  emit edit->returnPressed();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(edit->text(), QString("Tahoma"));
  action->SetEnabled(false);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(link->Trigger());
  EXPECT_EQ(runs, 1);
  action->SetEnabled(true);
  EXPECT_TRUE(edit->isEnabled());
  delete action;
  EXPECT_EQ(link->Action(), nullptr);
  EXPECT_FALSE(link->Trigger());
}

// After an immediate update clears the pending flag, a clipboard change alone must set it again.
TEST_F(ActionTest, AClipboardChangeSchedulesAnUpdate) {
  ActionUpdater::Instance().UpdateNow();
  ASSERT_FALSE(ActionUpdater::Instance().Pending());
  QGuiApplication::clipboard()->setText("copied");
  EXPECT_TRUE(ActionUpdater::Instance().Pending());
}

// Hint strings split at the bar, and a hint with no bar returns the whole text for both parts.
// MenuText adds a tab and the key text only when a sequence is given.
TEST(Hints, ShortAndLongParts) {
  EXPECT_EQ(ShortHint("Bold|Makes the text bold"), QString("Bold"));
  EXPECT_EQ(LongHint("Bold|Makes the text bold"), QString("Makes the text bold"));
  EXPECT_EQ(ShortHint("Bold"), QString("Bold"));
  EXPECT_EQ(LongHint("Bold"), QString("Bold"));
  EXPECT_EQ(MenuText("&Save", QKeySequence("Ctrl+S")), QString("&Save\tCtrl+S"));
  EXPECT_EQ(MenuText("&Save", QKeySequence()), QString("&Save"));
  // The keys the designer shows.
  EXPECT_EQ(MenuText("C", QKeySequence(Qt::Key_Delete)), QString("C\tDel"));
  EXPECT_EQ(MenuText("C", QKeySequence(Qt::CTRL | Qt::Key_Delete)), QString("C\tCtrl+Del"));
  EXPECT_EQ(MenuText("D", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)), QString("D\tCtrl+Alt+D"));
  EXPECT_EQ(MenuText("R", QKeySequence(Qt::Key_F5)), QString("R\tF5"));
}

}  // namespace
