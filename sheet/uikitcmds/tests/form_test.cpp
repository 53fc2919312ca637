// Forms: two-phase building, modal running through the seam, the modal
// result and close rules, and Qt's signal behaviour the forms rely on.
#include "uikitcmds/form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "scripted_prompter.h"
#include "widget_testing.h"

namespace {

using namespace uikit;

using namespace uikitcmds;

// Shared by all tests here; the build-order test clears it and compares the whole sequence, so any
// new push in these overrides changes that expectation.
std::vector<std::string> g_log;

class BaseForm : public TForm {
 public:
  using TForm::TForm;
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  // Makes OK's bound handler throw, so a test can check that a failing handler keeps the form
  // open.
  bool fail_apply = false;

 protected:
  void Build() override {
    // Expected as loading=1: Build runs while Loading() is still true, and Loading() is false
    // again once Construct returns.
    g_log.push_back(std::string("base build, loading=") + (Loading() ? "1" : "0"));
    ok = new QPushButton("OK", this);
    ok->setObjectName("BOk");
    ok->setGeometry(10, 10, 75, 25);
    cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("BCancel");
    cancel->setGeometry(90, 10, 75, 25);
    // Runs on each OK click before the form closes; after a throw the form is expected to stay
    // modal, and a later click whose handler returns closes it with mrOk.
    BindModalButton(ok, mrOk, [this] {
      if (fail_apply) throw std::runtime_error("cannot apply");
    });
    BindModalButton(cancel, mrCancel);
    SetCancelButton(cancel);
  }
  void Loaded() override { g_log.push_back("loaded"); }
  // The expected log places FormCreate after the derived Build, and Groups dispatches there to
  // DerivedForm's override rather than the base one.
  void FormCreate() override {
    g_log.push_back("form create");
    Groups();
  }
  virtual void Groups() { g_log.push_back("base groups"); }
};

class DerivedForm : public BaseForm {
 public:
  using BaseForm::BaseForm;

 protected:
  void Build() override {
    BaseForm::Build();
    g_log.push_back(std::string("derived build, ok exists=") + (ok != nullptr ? "1" : "0"));
  }
  void Groups() override { g_log.push_back("derived groups"); }
};

TEST(Forms, BuildBaseThenDerivedThenLoadedThenCreate) {
  g_log.clear();
  // Create makes the form and Construct builds it; an OnCreate handler assigned between the two
  // phases is expected never to run.
  std::unique_ptr<DerivedForm> form(TForm::Create<DerivedForm>());
  int created = 0;
  form->OnCreate = [&](TForm*) { ++created; };  // after Create: not called again
  form->Construct();
  EXPECT_EQ(g_log, (std::vector<std::string>{"base build, loading=1", "derived build, ok exists=1",
                                             "loaded", "form create", "derived groups"}));
  EXPECT_FALSE(form->Loading());
  EXPECT_EQ(created, 0);
}

TEST(Forms, ShowModalGoesThroughTheSeam) {
  testkit::ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  std::unique_ptr<BaseForm> form(TForm::Create<BaseForm>());
  // With the prompter in scope, ShowModal is expected to call the prompter's ShowModal once, on a
  // form that is already built, and to return the callback's value.
  prompter.on_show_modal = [](TForm& f) {
    EXPECT_NE(f.findChild<QPushButton*>("BOk"), nullptr);
    return mrOk;
  };
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(prompter.show_modal_count, 1);
}

// The real modal loop, driven from inside by timers.
class ModalDriver {
 public:
  static int Run(TForm& form, std::function<void()> inside) {
    // A zero-delay timer fires only once RunModal's event loop processes events, so inside runs
    // while the form is modal; each caller's inside ends by closing the form, which lets RunModal
    // return.
    QTimer::singleShot(0, &form, [inside] { inside(); });
    return form.RunModal();
  }
};

TEST(Forms, OkClosesOnlyAfterItsHandlerSucceeded) {
  testkit::ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  // The barrier is expected to show the thrown text as exactly one prompter message; the previous
  // hook goes back before the checks so later tests do not inherit it.
  const ExceptionHook previous = InstallExceptionBarrier();
  std::unique_ptr<BaseForm> form(TForm::Create<BaseForm>());
  form->fail_apply = true;
  bool open_after_failure = false;
  const int result = ModalDriver::Run(*form, [&] {
    form->ok->click();
    open_after_failure = form->isVisible() && form->IsModalRunning();
    form->fail_apply = false;
    form->ok->click();
  });
  SetExceptionHook(previous);
  EXPECT_TRUE(open_after_failure);
  EXPECT_EQ(result, mrOk);
  ASSERT_EQ(prompter.messages.size(), 1u);
  EXPECT_EQ(prompter.messages[0].text, QString("cannot apply"));
}

TEST(Forms, CloseQueryAndOnCloseCanKeepTheFormOpen) {
  std::unique_ptr<BaseForm> form(TForm::Create<BaseForm>());
  int queries = 0;
  bool allow = false;
  form->OnCloseQuery = [&](TForm*, bool& can_close) {
    ++queries;
    can_close = allow;
  };
  TCloseAction close_action = TCloseAction::caNone;
  form->OnClose = [&](TForm*, TCloseAction& action) { action = close_action; };
  std::vector<int> results_seen;
  const int result = ModalDriver::Run(*form, [&] {
    form->SetModalResult(mrOk);  // vetoed by OnCloseQuery
    results_seen.push_back(form->ModalResult());
    allow = true;
    form->SetModalResult(mrOk);  // vetoed by OnClose (caNone)
    results_seen.push_back(form->ModalResult());
    close_action = TCloseAction::caHide;
    form->close();  // the close box: Cancel
  });
  EXPECT_EQ(results_seen, (std::vector<int>{mrNone, mrNone}));
  // Three queries: OnCloseQuery refuses the first SetModalResult, OnClose's caNone keeps the form
  // open after the second, and close() passes both with caHide; each refusal leaves ModalResult at
  // mrNone.
  EXPECT_EQ(queries, 3);
  EXPECT_EQ(result, mrCancel);
}

TEST(Forms, EscapeNeedsACancelButton) {
  std::unique_ptr<BaseForm> form(TForm::Create<BaseForm>());
  bool open_without_cancel = false;
  const int result = ModalDriver::Run(*form, [&] {
    form->SetCancelButton(nullptr);
    QTest::keyClick(form.get(), Qt::Key_Escape);
    open_without_cancel = form->isVisible();
    form->SetCancelButton(form->cancel);
    QTest::keyClick(form.get(), Qt::Key_Escape);
  });
  EXPECT_TRUE(open_without_cancel);
  EXPECT_EQ(result, mrCancel);
}

// What the designers rely on: a check box set in code fires toggled (as a
// check box's OnClick does), a combo box set in code fires no activated.
TEST(Forms, ProgrammaticChangesFireToggledButNotActivated) {
  QCheckBox check;
  QComboBox combo;
  combo.addItems({"a", "b"});
  int toggled = 0;
  int activated = 0;
  QObject::connect(&check, &QCheckBox::toggled, [&] { ++toggled; });
  QObject::connect(&combo, &QComboBox::activated, [&] { ++activated; });
  check.setChecked(true);
  // Qt emits activated only for user choices, so setting the index in code is expected to reach no
  // activated handler, while setChecked does emit toggled.
  combo.setCurrentIndex(1);
  EXPECT_EQ(toggled, 1);
  EXPECT_EQ(activated, 0);
}

TEST(Prompts, InputBoxGivesTheDefaultOnCancel) {
  testkit::ScriptedPrompter prompter;
  PrompterScope scope(prompter);
  // Nothing is scripted, so InputQuery reports Cancel and InputBox is expected to return the
  // default unchanged.
  EXPECT_EQ(GetPrompter().InputBox("Link", "URL", "http://a"), QString("http://a"));
  prompter.input_answers.push_back("http://b");
  EXPECT_EQ(GetPrompter().InputBox("Link", "URL", "http://a"), QString("http://b"));
}

TEST(Prompts, StoredFiltersBecomeQtNameFilters) {
  // Each description|pattern pair gives one filter: Sheet files (*.zqf) stays as it is, All files
  // gains (*.*), and semicolons between patterns become spaces; text without a pattern half gives
  // no filters.
  EXPECT_EQ(NameFiltersOf("Sheet files (*.zqf)|*.zqf|All files|*.*"),
            (QStringList{"Sheet files (*.zqf)", "All files (*.*)"}));
  EXPECT_EQ(NameFiltersOf("Pictures|*.bmp;*.png"), (QStringList{"Pictures (*.bmp *.png)"}));
  EXPECT_TRUE(NameFiltersOf("").isEmpty());
  EXPECT_TRUE(NameFiltersOf("odd").isEmpty());
}

}  // namespace
