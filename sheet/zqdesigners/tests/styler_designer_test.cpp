// The styler designer's Style page (lookup, adding, deleting, the Includes
// marks), its dialog component and fallback, and the styler command.
#include "zqdesigners/styler_designer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "fake_grid.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqdesigner_actions/styler_action.h"
#include "zqengine/cells.h"
#include "zqengine/style.h"

namespace {

using namespace zqdesigners;

using namespace zqdesigner_actions;

class StylerDesignerTest : public ::testing::Test {
 protected:
  // prompter_ is declared before scope_, so it already exists when scope_ takes it. While scope_
  // lives, the designer's messages and modal shows reach prompter_. Cell classes are registered
  // before the form is created.
  StylerDesignerTest() : scope_(prompter_) {
    zqengine::RegisterCellClasses(zqengine::GetManager());
    designer_.reset(uikitcmds::TForm::Create<TZQStylerDesigner>());
  }
  template <class W>
  W* Find(const char* name) {
    // Looks the child up by object name. When it is missing, this records a failure naming it and
    // returns null.
    W* widget = designer_->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* Edit() { return Find<QLineEdit>("StylesEdit"); }
  QListWidget* List() { return Find<QListWidget>("StylesList"); }
  // Replaces the pick box's text as typing does.
  void TypeName(const QString& name) {
    // Emptying the box through editing, then typing each key, makes the box's change handling see
    // every step the way a user's typing would.
    Edit()->selectAll();
    Edit()->del();
    QTest::keyClicks(Edit(), name);
  }
  bool InheritedPagesEnabled() {
    // Counts only the inherited tabs, 0 to kDesignerPageCount - 1. The extra Style page is checked
    // on its own.
    bool all = true;
    for (int i = 0; i < kDesignerPageCount; ++i) all = all && designer_->Pages()->isTabEnabled(i);
    return all;
  }
  QListWidgetItem* Include(const char* name) {
    // An exact, case-sensitive match on the item text. Answers null when no item matches.
    QList<QListWidgetItem*> found = Find<QListWidget>("CBProps")->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.front();
  }

  testkit::ScriptedPrompter prompter_;
  uikitcmds::PrompterScope scope_;
  // styler_ is declared before designer_, so designer_ is destroyed first and never outlives the
  // styler it shows.
  zqengine::TZQStyler styler_;
  std::unique_ptr<TZQStylerDesigner> designer_;
};

TEST_F(StylerDesignerTest, CaptionsAndTheStylePage) {
  EXPECT_EQ(designer_->OKButton()->text(), QString::fromUtf8("确 定"));
  EXPECT_EQ(designer_->CancelButton()->text(), QString::fromUtf8("取 消"));
  EXPECT_EQ(designer_->ApplyButton()->text(), QString::fromUtf8("应 用"));
  EXPECT_EQ(Find<QPushButton>("BAdd")->text(), QString::fromUtf8("添加(&A)"));
  EXPECT_EQ(Find<QPushButton>("BDelete")->text(), QString::fromUtf8("删除(&D)"));
  EXPECT_EQ(Find<QLabel>("LabelStyleName")->text(), QString::fromUtf8("别名"));
  EXPECT_TRUE(Find<QPushButton>("BAdd")->isDefault());
  EXPECT_FALSE(designer_->OKButton()->isDefault());
  QTabWidget* pages = designer_->Pages();
  // One tab for each inherited page plus the Style page.
  ASSERT_EQ(pages->count(), kDesignerPageCount + 1);
  EXPECT_EQ(pages->tabText(kStylePage), "Style");
  EXPECT_EQ(pages->currentIndex(), kStylePage);
  EXPECT_EQ(Find<QGroupBox>("GBFillColor")->height(), 192);
  EXPECT_FALSE(pages->isTabVisible(dpBasedOn));
}

// An empty styler: the Style page stays usable, a typed name is added once
// with Enter, and the new style is loaded with nothing defined yet.
TEST_F(StylerDesignerTest, EmptyStylerTakesANewNameWithEnter) {
  designer_->SetStyler(&styler_);
  QPushButton* add = Find<QPushButton>("BAdd");
  QPushButton* remove = Find<QPushButton>("BDelete");
  EXPECT_EQ(List()->count(), 0);
  EXPECT_FALSE(add->isEnabled());
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_FALSE(InheritedPagesEnabled());
  EXPECT_TRUE(designer_->Pages()->isTabEnabled(kStylePage));
  EXPECT_TRUE(designer_->Page(kStylePage)->isEnabled());

  designer_->show();
  designer_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(designer_.get()));
  Edit()->setFocus();
  TypeName("Money");
  EXPECT_TRUE(add->isEnabled());
  EXPECT_FALSE(InheritedPagesEnabled());
  // BAdd is the default button (checked in the test above), so Enter in the edit presses it and
  // adds the typed name.
  QTest::keyClick(Edit(), Qt::Key_Return);
  ASSERT_EQ(styler_.StyleCount(), 1);
  EXPECT_EQ(List()->count(), 1);
  EXPECT_EQ(List()->currentRow(), 0);
  EXPECT_EQ(designer_->LoadedStyle(), styler_.Style(0));
  EXPECT_EQ(styler_.Style(0)->Alias(), "Money");
  EXPECT_TRUE(InheritedPagesEnabled());
  EXPECT_FALSE(add->isEnabled());
  EXPECT_TRUE(remove->isEnabled());
  EXPECT_TRUE(Find<QGroupBox>("GroupIncludes")->isVisible());
  QListWidget* props = Find<QListWidget>("CBProps");
  for (int i = 0; i < props->count(); ++i)
    EXPECT_EQ(props->item(i)->checkState(), Qt::Unchecked) << i;
  // Enter on a listed name adds nothing.
  QTest::keyClick(Edit(), Qt::Key_Return);
  EXPECT_EQ(styler_.StyleCount(), 1);
  widgettest::SavePng(widgettest::Grab(designer_.get()), "styler-designer-new-style");
  designer_->hide();
}

TEST_F(StylerDesignerTest, LooksUpNamesIgnoringCaseAndLoadsTheFirstStyle) {
  zqengine::TZQStyle* money = styler_.AddStyle("Money");
  zqengine::TZQStyle* plain = styler_.AddStyle("Plain");
  money->SetColor(zqbase::clYellow);
  designer_->SetStyler(&styler_);
  // The first style is shown and loaded.
  EXPECT_EQ(Edit()->text(), "Money");
  EXPECT_EQ(designer_->LoadedStyle(), money);
  EXPECT_TRUE(Find<QPushButton>("BDelete")->isEnabled());
  EXPECT_EQ(designer_->Modified(), 0);
  // Only the properties the style defines are ticked: Color was set, Font was not.
  EXPECT_EQ(Include("Color")->checkState(), Qt::Checked);
  EXPECT_EQ(Include("Font")->checkState(), Qt::Unchecked);

  // Lookup ignores case, so "pLAIN" loads Plain. Add stays disabled because the name already
  // exists.
  TypeName("pLAIN");
  EXPECT_EQ(designer_->LoadedStyle(), plain);
  EXPECT_FALSE(Find<QPushButton>("BAdd")->isEnabled());
  // A partial name matches no style, so nothing is loaded, Add is enabled and the Includes group
  // is hidden. isVisibleTo is used because the designer is not shown yet.
  TypeName("Plai");
  EXPECT_EQ(designer_->LoadedStyle(), nullptr);
  EXPECT_TRUE(Find<QPushButton>("BAdd")->isEnabled());
  EXPECT_FALSE(Find<QGroupBox>("GroupIncludes")->isVisibleTo(designer_.get()));
  // Clicking a row loads its style, also the row still selected.
  designer_->show();
  QListWidget* list = List();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(0)).center());
  EXPECT_EQ(Edit()->text(), "Money");
  EXPECT_EQ(designer_->LoadedStyle(), money);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualItemRect(list->item(1)).center());
  EXPECT_EQ(designer_->LoadedStyle(), plain);
  designer_->hide();
}

TEST_F(StylerDesignerTest, DeleteAsksAndCancelKeepsTheStyle) {
  styler_.AddStyle("Money");
  styler_.AddStyle("Plain");
  designer_->SetStyler(&styler_);
  // The answers are used in order: the first delete gets Cancel, the second gets OK.
  prompter_.message_answers = {uikitcmds::mrCancel, uikitcmds::mrOk};
  Find<QPushButton>("BDelete")->click();
  ASSERT_EQ(prompter_.messages.size(), 1u);
  // The message names the loaded style, Money, which is the first.
  EXPECT_EQ(prompter_.messages[0].text, "Are you sure to delete style named Money?");
  EXPECT_EQ(prompter_.messages[0].caption, "ZQStyler Designer");
  EXPECT_EQ(prompter_.messages[0].buttons, uikitcmds::mbOKCancel);
  EXPECT_EQ(styler_.StyleCount(), 2);
  EXPECT_NE(designer_->LoadedStyle(), nullptr);

  Find<QPushButton>("BDelete")->click();
  EXPECT_EQ(styler_.StyleCount(), 1);
  EXPECT_EQ(styler_.FindStyle("Money"), nullptr);
  EXPECT_EQ(List()->count(), 1);
  // Deleting the loaded style leaves nothing loaded, and the inherited pages are disabled again.
  EXPECT_EQ(designer_->LoadedStyle(), nullptr);
  EXPECT_FALSE(InheritedPagesEnabled());
  EXPECT_TRUE(Find<QPushButton>("BAdd")->isEnabled());  // the name can be added again
}

TEST_F(StylerDesignerTest, IncludesRemoveAtOnceAndMarkForApply) {
  zqengine::TZQStyle* money = styler_.AddStyle("Money");
  money->SetColor(zqbase::clYellow);
  designer_->SetStyler(&styler_);
  ASSERT_TRUE(money->Owns(zqengine::prColor));
  // Unticking removes the property from the style at once, not on Apply, yet it still enables
  // Apply.
  Include("Color")->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(money->Owns(zqengine::prColor));
  EXPECT_TRUE(designer_->ApplyButton()->isEnabled());
  EXPECT_EQ(Include("Color")->checkState(), Qt::Unchecked);

  Include("Font")->setCheckState(Qt::Checked);
  // Ticking only sets the group's bit in Modified. The style gains Font only when Apply is
  // clicked.
  EXPECT_EQ(designer_->Modified(), GroupBit(dgFont));
  EXPECT_FALSE(money->Owns(zqengine::prFont));
  designer_->ApplyButton()->click();
  EXPECT_TRUE(money->Owns(zqengine::prFont));
  EXPECT_EQ(Include("Font")->checkState(), Qt::Checked);

  // An edit on a page marks its Includes item too.
  Find<QCheckBox>("CBProtect")->click();
  EXPECT_EQ(Include("Styles")->checkState(), Qt::Checked);
  designer_->Pages()->setCurrentIndex(kStylePage);
  designer_->show();
  widgettest::SavePng(widgettest::Grab(designer_.get()), "styler-designer-style-page");
  designer_->hide();
}

TEST_F(StylerDesignerTest, DialogOpensOnTheFirstInheritedPageAndKeepsTheStylePage) {
  struct Case {
    TZQCellDesignerOptions options;
    int current;
  } cases[] = {{0, dpControl}, {OptionBit(doNoControl) | OptionBit(doNoLayout), dpColor}};
  for (const Case& c : cases) {
    TZQStylerDialog dialog;
    dialog.SetOptions(c.options);
    // Runs in place of the modal loop, and its return value becomes the form's result. It captures
    // c by reference, which stays valid because Execute returns before the loop moves on.
    prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
      auto& designer = static_cast<TZQStylerDesigner&>(form);
      EXPECT_EQ(designer.Pages()->currentIndex(), c.current);
      EXPECT_TRUE(designer.Pages()->isTabVisible(kStylePage));
      // No style yet: the inherited pages are disabled, the Style page is not.
      EXPECT_FALSE(designer.Pages()->isTabEnabled(c.current));
      EXPECT_TRUE(designer.Pages()->isTabEnabled(kStylePage));
      designer.Pages()->setCurrentIndex(kStylePage);
      EXPECT_EQ(designer.Pages()->currentIndex(), kStylePage);
      return uikitcmds::mrOk;
    };
    // Execute answers true for mrOk.
    EXPECT_TRUE(dialog.Execute(&styler_));
  }
  EXPECT_EQ(prompter_.show_modal_count, 2);

  int shown = 0;
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    ++shown;
    EXPECT_EQ(static_cast<TZQStylerDesigner&>(form).Styler(), &styler_);
    return uikitcmds::mrCancel;
  };
  // Cancelling makes ShowStylerDesigner answer false after exactly one show.
  EXPECT_FALSE(ShowStylerDesigner(&styler_));
  EXPECT_EQ(shown, 1);
}

// The styler command on a stand-in grid.
class StylerActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
    zqengine::RegisterCellClasses(zqengine::GetManager());
    sheet_ = std::make_unique<zqengine::TZQSheet>();
    form_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(form_.get());
    grid_ = new testkit::FakeGrid(form_.get());
    grid_->sheet = sheet_.get();
    layout->addWidget(grid_);
    list_ = new uikitcmds::TActionList(form_.get());
    // The form is shown and active, the grid holds the focus and pending events are processed, all
    // before the action is created and updated.
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    grid_->setFocus();
    QApplication::processEvents();
    action_ = new TZQSheetStyler();
    action_->SetActionList(list_);
  }
  void TearDown() override {
    // Clears the sheet's link to styler_. The form, and the grid in it that points at the sheet,
    // is then freed before the sheet itself.
    sheet_->SetStyler(nullptr);
    form_.reset();
    sheet_.reset();
  }

  testkit::ScriptedPrompter prompter_;
  uikitcmds::PrompterScope scope_{prompter_};
  zqengine::TZQStyler styler_;
  std::unique_ptr<zqengine::TZQSheet> sheet_;
  std::unique_ptr<QWidget> form_;
  testkit::FakeGrid* grid_ = nullptr;
  uikitcmds::TActionList* list_ = nullptr;
  TZQSheetStyler* action_ = nullptr;
};

TEST_F(StylerActionTest, RunsTheDesignerOnTheSheetsStyler) {
  // With no styler on the sheet, the action is disabled and Execute answers false without showing
  // anything.
  action_->Update();
  EXPECT_FALSE(action_->Enabled());
  EXPECT_FALSE(action_->Execute());
  EXPECT_EQ(prompter_.show_modal_count, 0);

  sheet_->SetStyler(&styler_);
  zqengine::TZQStyler* seen = nullptr;
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    seen = static_cast<TZQStylerDesigner&>(form).Styler();
    return uikitcmds::mrOk;
  };
  action_->Update();
  EXPECT_TRUE(action_->Enabled());
  // Once the sheet has a styler, Execute opens the designer on that same styler.
  EXPECT_TRUE(action_->Execute());
  EXPECT_EQ(seen, &styler_);
  EXPECT_EQ(prompter_.show_modal_count, 1);

  // Through a linked dialog, with its options; freeing it clears the link.
  auto dialog = std::make_unique<TZQStylerDialog>();
  // Hiding only the Control page makes the dialog open on dpLayout.
  dialog->SetOptions(OptionBit(doNoControl));
  int current = -1;
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    current = static_cast<TZQStylerDesigner&>(form).Pages()->currentIndex();
    return uikitcmds::mrCancel;
  };
  action_->SetDialog(dialog.get());
  EXPECT_TRUE(action_->Execute());
  EXPECT_EQ(current, dpLayout);
  // Freeing the linked dialog clears the action's link to it.
  dialog.reset();
  EXPECT_EQ(action_->Dialog(), nullptr);
  // With no dialog linked, Execute still runs the designer directly.
  EXPECT_TRUE(action_->Execute());
  EXPECT_EQ(current, kStylePage);  // the designer run directly opens on its Style page
  // Three shows in all: the direct one, the one through the dialog, and the direct one after the
  // link was cleared.
  EXPECT_EQ(prompter_.show_modal_count, 3);
}

}  // namespace
