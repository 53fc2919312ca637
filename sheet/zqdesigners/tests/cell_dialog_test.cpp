// The designer frame (pages, buttons, change set, apply) and the dialog
// components that run it: page hiding by options, the first visible page,
// the layout without Apply, forwarding of notifications, and freeing.
#include "zqdesigners/cell_dialog.h"

#include <gtest/gtest.h>

#include <QTabBar>
#include <QToolButton>
#include <stdexcept>
#include <string>
#include <vector>

#include "jxctrls/edits.h"
#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqengine/errors.h"
#include "zqengine/range.h"
#include "zqengine/sheet.h"
#include "zqengine/style.h"

namespace {

using namespace zqdesigners;

// A designer that records the groups it writes and can fail a write.
class RecordingDesigner : public TZQCellDesigner {
 public:
  // Group ids in the order WriteProps was called. Nothing is pushed when a write throws, so a
  // failed write leaves this unchanged.
  std::vector<int> written;
  bool fail_writes = false;

 protected:
  void WriteProps(int group) override {
    // Throwing EZQGridError here is what makes OK fail in the failed-apply test.
    if (fail_writes) throw zqengine::EZQGridError("disk full");
    written.push_back(group);
  }
};

// A cell dialog that counts the designers it made and freed, and lets a
// test reach the live designer.
class CountingDialog : public TZQCellDialog {
 public:
  int created = 0;
  int freed = 0;
  RecordingDesigner* live = nullptr;
  // Copied onto each designer as it is made, so it must be set before Execute.
  bool fail_writes = false;

 protected:
  // The dialog calls this to build its designer. Each call bumps created and keeps a raw pointer
  // in live, while ownership goes to the returned unique_ptr.
  std::unique_ptr<TZQCellDesigner> CreateDesigner() override {
    auto* designer = uikitcmds::TForm::Create<RecordingDesigner>();
    designer->fail_writes = fail_writes;
    ++created;
    live = designer;
    // The destroyed signal counts the free and clears live, so live does not dangle once the
    // dialog deletes the designer. The tests check freed against created to see each designer
    // freed.
    QObject::connect(designer, &QObject::destroyed, [this] {
      ++freed;
      live = nullptr;
    });
    return std::unique_ptr<TZQCellDesigner>(designer);
  }
};

class CellDialogTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so prompter_ exists before scope_ takes it and is
  // destroyed after it. Modal shows in these tests go to prompter_.on_show_modal, whose return
  // value is the modal result.
  CellDialogTest() : scope_(prompter_) { style_ = styler_.AddStyle("Money"); }

  testkit::ScriptedPrompter prompter_;
  uikitcmds::PrompterScope scope_;
  zqengine::TZQStyler styler_;
  // Raw pointer from styler_.AddStyle. It is the object every test hands to a designer or dialog.
  zqengine::TZQStyle* style_ = nullptr;
};

TEST_F(CellDialogTest, FrameWithoutAndWithAnObject) {
  // Before SetObject the frame shows the no-object caption, hides the BasedOn page, and disables
  // every page and the Apply button.
  std::unique_ptr<RecordingDesigner> designer(uikitcmds::TForm::Create<RecordingDesigner>());
  EXPECT_EQ(designer->Caption(), "No Object Selected");
  QTabWidget* pages = designer->Pages();
  ASSERT_EQ(pages->count(), kDesignerPageCount);
  EXPECT_EQ(pages->tabText(dpLayout), "Layout");
  EXPECT_EQ(designer->Page(dpBasedOn)->objectName(), "PageBasedOn");
  EXPECT_FALSE(pages->isTabVisible(dpBasedOn));
  // Streaming i puts the failing page index into the message.
  for (int i = 0; i < kDesignerPageCount; ++i) EXPECT_FALSE(pages->isTabEnabled(i)) << i;
  EXPECT_FALSE(designer->ApplyButton()->isEnabled());

  // Loading an object enables every page but leaves Apply off, because loading marks no group.
  designer->SetObject(style_);
  EXPECT_TRUE(designer->Caption().startsWith("Properties "));
  for (int i = 0; i < kDesignerPageCount; ++i) EXPECT_TRUE(pages->isTabEnabled(i)) << i;
  EXPECT_FALSE(designer->ApplyButton()->isEnabled());

  int applied = 0;
  designer->OnApply = [&](QObject* sender) {
    EXPECT_EQ(sender, designer.get());
    ++applied;
  };
  // Apply with nothing changed writes nothing and reports nothing.
  designer->Apply();
  // Apply() with an empty change set did not call OnApply.
  EXPECT_EQ(applied, 0);
  // The three groups are marked out of order, yet the click writes them as dgControl, dgBorder,
  // dgBaseColors, so the write order comes from the designer, not from MarkModified. OnApply then
  // runs once with the designer as sender, the change set empties and Apply turns off.
  designer->MarkModified(dgBorder);
  designer->MarkModified(dgControl);
  designer->MarkModified(dgBaseColors);
  EXPECT_TRUE(designer->ApplyButton()->isEnabled());
  designer->ApplyButton()->click();
  EXPECT_EQ(designer->written, (std::vector<int>{dgControl, dgBorder, dgBaseColors}));
  EXPECT_EQ(applied, 1);
  EXPECT_EQ(designer->Modified(), 0);
  EXPECT_FALSE(designer->ApplyButton()->isEnabled());

  // Loading again (or unloading) clears the change set.
  designer->MarkModified(dgFont);
  // SetObject(nullptr) drops the pending dgFont mark and disables the pages again.
  designer->SetObject(nullptr);
  EXPECT_EQ(designer->Modified(), 0);
  EXPECT_FALSE(pages->isTabEnabled(dpControl));
}

// One row of the options table: the option bits, the page expected to open, and the expected
// visibility of each tab.
struct OptionsCase {
  const char* name;
  TZQCellDesignerOptions options;
  int current;
  // Indexed up to kDesignerPageCount below, so each row needs one entry per page.
  std::vector<bool> visible;  // tabs 0..5
};

TEST_F(CellDialogTest, OptionsHidePagesAndOpenOnTheFirstVisible) {
  // Even with no options the last tab (BasedOn) stays hidden. The page that opens is the first
  // visible one: dpControl normally, dpLayout when Control is hidden, and dpBorder when only
  // Border is left.
  const std::vector<OptionsCase> cases = {
      {"none", 0, dpControl, {true, true, true, true, true, false}},
      {"no control", OptionBit(doNoControl), dpLayout, {false, true, true, true, true, false}},
      {"only border",
       OptionBit(doNoControl) | OptionBit(doNoLayout) | OptionBit(doNoColor) | OptionBit(doNoFont),
       dpBorder,
       {false, false, false, false, true, false}},
  };
  for (const OptionsCase& c : cases) {
    SCOPED_TRACE(c.name);
    CountingDialog dialog;
    dialog.SetOptions(c.options);
    // The hook gets the form being shown modally, checks its pages, and returns mrCancel so
    // Execute yields false.
    prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
      auto& designer = static_cast<TZQCellDesigner&>(form);
      EXPECT_EQ(designer.Pages()->currentIndex(), c.current);
      for (int i = 0; i < kDesignerPageCount; ++i)
        EXPECT_EQ(designer.Pages()->isTabVisible(i), c.visible[i]) << i;
      // isVisibleTo tells whether Apply would show once the form is shown, without showing it. No
      // case here sets doNoApply.
      EXPECT_TRUE(designer.ApplyButton()->isVisibleTo(&designer));
      return uikitcmds::mrCancel;
    };
    EXPECT_FALSE(dialog.Execute(style_));
    // One designer is made and freed per Execute, even on Cancel.
    EXPECT_EQ(dialog.created, 1);
    EXPECT_EQ(dialog.freed, 1);
  }
}

TEST_F(CellDialogTest, WithoutApplyOkAndCancelTakeTheRightmostPlaces) {
  CountingDialog dialog;
  dialog.SetOptions(OptionBit(doNoApply));
  // A designer built directly with default options gives the usual places of Cancel and Apply.
  std::unique_ptr<TZQCellDesigner> plain(uikitcmds::TForm::Create<TZQCellDesigner>());
  const QPoint cancel_place = plain->CancelButton()->pos();
  const QPoint apply_place = plain->ApplyButton()->pos();
  // With doNoApply, OK moves to Cancel's usual place and Cancel to Apply's. show() gives isVisible
  // and the grab a real window, and hide() undoes it before the hook returns.
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    auto& designer = static_cast<TZQCellDesigner&>(form);
    designer.show();
    EXPECT_FALSE(designer.ApplyButton()->isVisible());
    EXPECT_EQ(designer.OKButton()->pos(), cancel_place);
    EXPECT_EQ(designer.CancelButton()->pos(), apply_place);
    widgettest::SavePng(widgettest::Grab(&designer), "cell-designer-no-apply");
    designer.hide();
    return uikitcmds::mrCancel;
  };
  dialog.Execute(style_);
  // A count of 1 proves the hook ran, so its checks were reached.
  EXPECT_EQ(prompter_.show_modal_count, 1);
}

TEST_F(CellDialogTest, AllPagesHiddenRaisesBeforeShowingAndFrees) {
  CountingDialog dialog;
  // With all six hide bits set, Execute throws before any modal show. The designer it already made
  // is still freed.
  dialog.SetOptions(OptionBit(doNoControl) | OptionBit(doNoLayout) | OptionBit(doNoColor) |
                    OptionBit(doNoFont) | OptionBit(doNoBorder) | OptionBit(doNoBasedOn));
  try {
    dialog.Execute(style_);
    // Reached only if Execute returns instead of throwing.
    FAIL() << "no error";
  } catch (const zqengine::EZQGridError& e) {
    EXPECT_STREQ(e.what(), "No Visible Pages Selected");
  }
  EXPECT_EQ(prompter_.show_modal_count, 0);
  EXPECT_EQ(dialog.created, 1);
  EXPECT_EQ(dialog.freed, 1);
}

TEST_F(CellDialogTest, ForwardsApplyShowAndCloseWithTheDialogAsSender) {
  CountingDialog dialog;
  std::vector<std::string> events;
  dialog.OnApply = [&](QObject* sender) {
    // Notifications are forwarded with the dialog, not the designer, as sender.
    EXPECT_EQ(sender, &dialog);
    events.push_back("apply");
  };
  dialog.OnShow = [&](QObject* sender) {
    EXPECT_EQ(sender, &dialog);
    events.push_back("show");
  };
  dialog.OnClose = [&](QObject* sender) {
    EXPECT_EQ(sender, &dialog);
    events.push_back("close");
  };
  // The first click does nothing because Apply is disabled, and Apply() with nothing marked
  // reports nothing. The click after marking dgColor gives the first "apply". OK with dgFont
  // pending gives the second. Only one "close" is expected.
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    auto& designer = static_cast<TZQCellDesigner&>(form);
    designer.show();
    designer.ApplyButton()->click();  // disabled: nothing changed
    designer.Apply();                 // nothing to write: no report
    designer.MarkModified(dgColor);
    designer.ApplyButton()->click();
    designer.MarkModified(dgFont);
    designer.OKButton()->click();
    designer.Close();
    // The result OK set is returned, so Execute reports true.
    return designer.ModalResult();
  };
  EXPECT_TRUE(dialog.Execute(style_));
  EXPECT_EQ(events, (std::vector<std::string>{"show", "apply", "apply", "close"}));
  EXPECT_EQ(dialog.freed, 1);
}

// A write that fails on OK is shown, keeps the designer open and is not
// reported as a successful OK.
TEST_F(CellDialogTest, FailedApplyOnOkIsNotSuccess) {
  CountingDialog dialog;
  // With writes failing, OK leaves ModalResult at mrNone and keeps the dgLayout mark. OnApply
  // never runs, and the error is reported rather than thrown out of Execute.
  dialog.fail_writes = true;
  int applied = 0;
  dialog.OnApply = [&](QObject*) { ++applied; };
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    auto& designer = static_cast<TZQCellDesigner&>(form);
    designer.MarkModified(dgLayout);
    designer.OKButton()->click();
    EXPECT_EQ(designer.ModalResult(), uikitcmds::mrNone);
    EXPECT_EQ(designer.Modified(), GroupBit(dgLayout));  // the edit is not lost
    return designer.ModalResult();
  };
  EXPECT_FALSE(dialog.Execute(style_));
  EXPECT_EQ(applied, 0);
  EXPECT_FALSE(widgettest::TakeReportedExceptions().empty());
  // The designer is freed even though OK failed.
  EXPECT_EQ(dialog.freed, 1);
}

// ShowCellDesigner runs one modal designer on the style without a dialog object. The hook's mrOk
// makes it return true.
TEST_F(CellDialogTest, FallbackRunsADesignerOnce) {
  int shown = 0;
  prompter_.on_show_modal = [&](uikitcmds::TForm& form) {
    ++shown;
    EXPECT_TRUE(form.Caption().startsWith("Properties "));
    return uikitcmds::mrOk;
  };
  EXPECT_TRUE(ShowCellDesigner(style_));
  EXPECT_EQ(shown, 1);
}

}  // namespace

namespace {

using namespace zqdesigners;

// The groups the form edits itself: a group is written only when the user
// changed it, and a change made by loading marks nothing.
class CellDesignerGroupsTest : public ::testing::Test {
 protected:
  // Before loading, the style gets indent 7, right/center/ellipsis layout, the Hidden and
  // WriteNotify styles and the DeepDown frame, so the controls start from values that are not
  // defaults.
  CellDesignerGroupsTest() : designer_(uikitcmds::TForm::Create<TZQCellDesigner>()) {
    style_ = styler_.AddStyle("Money");
    style_->SetLayout({7, zqengine::haRight, zqengine::vaCenter, zqengine::wmEllipsis});
    style_->SetStyles(zqengine::CellStyleBit(zqengine::csHidden) |
                      zqengine::CellStyleBit(zqengine::csWriteNotify));
    style_->SetFrame(zqengine::frDeepDown);
    designer_->SetObject(style_);
  }
  template <class W>
  W* Find(const char* name) {
    // A missing child records a failure naming it. Callers still dereference the result.
    W* widget = designer_->findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  zqengine::TZQStyler styler_;
  zqengine::TZQStyle* style_ = nullptr;
  std::unique_ptr<TZQCellDesigner> designer_;
};

TEST_F(CellDesignerGroupsTest, ReadsTheObjectWithoutMarkingAnything) {
  EXPECT_EQ(Find<QComboBox>("HAlign")->currentIndex(), zqengine::haRight);
  EXPECT_EQ(Find<QComboBox>("VAlign")->currentIndex(), zqengine::vaCenter);
  EXPECT_EQ(Find<QComboBox>("WrapMode")->currentIndex(), zqengine::wmEllipsis);
  EXPECT_EQ(Find<jxctrls::TJXEdit>("Indent")->AsInteger(), 7);
  EXPECT_TRUE(Find<QCheckBox>("CBHidden")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("CBProtect")->isChecked());
  EXPECT_TRUE(Find<QToolButton>("SBDeepDown")->isChecked());
  EXPECT_EQ(designer_->Modified(), 0);
  // Setting a list from code is not a user's pick.
  Find<QComboBox>("HAlign")->setCurrentIndex(zqengine::haLeft);
  EXPECT_EQ(designer_->Modified(), 0);
}

TEST_F(CellDesignerGroupsTest, WritesOnlyTheGroupsTheUserChanged) {
  QComboBox* v_align = Find<QComboBox>("VAlign");
  v_align->setCurrentIndex(zqengine::vaBottom);
  // Emitting activated by hand stands in for the user's pick, and only dgLayout is marked.
  emit v_align->activated(zqengine::vaBottom);
  EXPECT_EQ(designer_->Modified(), GroupBit(dgLayout));
  // Unchanged controls of other groups differ from the object: they must
  // not be written.
  style_->SetFrame(zqengine::frBevelUp);
  style_->SetStyles(zqengine::CellStyleBit(zqengine::csReadOnly));
  designer_->ApplyButton()->click();
  EXPECT_EQ(style_->VertAlign(), zqengine::vaBottom);
  EXPECT_EQ(style_->HorzAlign(), zqengine::haRight);
  EXPECT_EQ(style_->Indent(), 7);
  EXPECT_EQ(style_->Frame(), zqengine::frBevelUp);
  EXPECT_EQ(style_->Styles(), zqengine::CellStyleBit(zqengine::csReadOnly));

  // Styles: the five shown are written, the others kept.
  style_->SetStyles(zqengine::CellStyleBit(zqengine::csWriteNotify));
  // Reloading after the change shows WriteNotify. Clicking CBProtect adds Protect, and WriteNotify
  // survives the write.
  designer_->SetObject(style_);
  Find<QCheckBox>("CBProtect")->click();
  EXPECT_EQ(designer_->Modified(), GroupBit(dgStyles));
  // A frame button clicked by the user marks the frame group.
  Find<QToolButton>("SBFlatUp")->click();
  designer_->ApplyButton()->click();
  EXPECT_EQ(style_->Styles(), zqengine::CellStyleBit(zqengine::csProtect) |
                                  zqengine::CellStyleBit(zqengine::csWriteNotify));
  EXPECT_EQ(style_->Frame(), zqengine::frFlatUp);
  EXPECT_EQ(designer_->Modified(), 0);
}

// Only saves pictures of the Layout and Border pages. It asserts nothing.
TEST_F(CellDesignerGroupsTest, PagesPicture) {
  designer_->Pages()->setCurrentIndex(dpLayout);
  designer_->show();
  widgettest::SavePng(widgettest::Grab(designer_.get()), "cell-designer-layout");
  designer_->Pages()->setCurrentIndex(dpBorder);
  widgettest::SavePng(widgettest::Grab(designer_.get()), "cell-designer-border");
  designer_->hide();
}

}  // namespace

namespace {

using namespace zqdesigners;

// Sides, presets and the preview's hit test, on a style and on ranges.
class CellDesignerBorderTest : public ::testing::Test {
 protected:
  // The sheet is built with a null argument. These tests edit ranges of its client section and, at
  // the end, a style.
  CellDesignerBorderTest()
      : sheet_(std::make_unique<zqengine::TZQSheet>(nullptr)),
        designer_(uikitcmds::TForm::Create<TZQCellDesigner>()) {}
  // Returns a reference into sheet_, so ranges built on it must not outlive sheet_.
  zqengine::TZQSection& Client() { return sheet_->Section(zqengine::sClient); }
  QToolButton* Button(const char* name) { return designer_->findChild<QToolButton*>(name); }

  std::unique_ptr<zqengine::TZQSheet> sheet_;
  std::unique_ptr<TZQCellDesigner> designer_;
};

TEST_F(CellDesignerBorderTest, PreviewClicksPickSidesByWhereTheRangeHasThem) {
  struct Case {
    const char* name;
    zqbase::Rect rect;
    QPoint at;
    int side;  // -1: nothing
  } cases[] = {
      {"3x3 middle", {1, 1, 4, 4}, {65, 45}, zqengine::sVInside},
      {"1x1 middle", {1, 1, 2, 2}, {65, 45}, -1},
      {"3x3 left edge", {1, 1, 4, 4}, {4, 45}, zqengine::sLeft},
      {"3x3 bottom edge", {1, 1, 4, 4}, {65, 85}, zqengine::sBottom},
      {"3 rows, 1 column: across", {1, 1, 2, 4}, {30, 45}, zqengine::sHInside},
      {"3 rows, 1 column: down", {1, 1, 2, 4}, {65, 30}, -1},
  };
  // Each case presses and releases at one preview point. The side under the point gets thickness 1
  // and marks dgBorder, or nothing changes when the range lacks that side. A 1x1 range has no
  // inside lines, and a single column has no inside vertical, so (65,30) picks nothing there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zqengine::TZQSectionRange range(Client(), c.rect);
    designer_->SetObject(&range);
    QWidget* box = designer_->BordersPreview();
    widgettest::Press(box, c.at);
    widgettest::Release(box, c.at);
    for (int side = 0; side < zqengine::kSideCount; ++side)
      EXPECT_EQ(designer_->Sides()[side].thickness, side == c.side ? 1 : 0) << side;
    EXPECT_EQ(designer_->Modified(), c.side < 0 ? 0 : GroupBit(dgBorder));
    // Unloading between cases means the next SetObject starts a fresh load.
    designer_->SetObject(nullptr);
  }
}

TEST_F(CellDesignerBorderTest, PresetsWidthsAndButtonsWriteTheEightLines) {
  zqengine::TZQSectionRange range(Client(), {1, 1, 4, 4});
  // The red Bias1 diagonal, 2 wide, loads SBBias1 checked, and a 3x3 range enables the inside
  // buttons.
  range.SetLine(zqengine::sBias1, {2, zqbase::clRed});
  designer_->SetObject(&range);
  EXPECT_TRUE(Button("SBBias1")->isChecked());
  EXPECT_TRUE(Button("SBVInternal")->isEnabled());
  // SBDouble then SBBorder sets the outer sides (Left checked) but no inside lines. SBSingle then
  // SBVInternal adds the inside verticals at the single width.
  Button("SBDouble")->click();
  Button("SBBorder")->click();
  EXPECT_TRUE(Button("SBLeft")->isChecked());
  EXPECT_FALSE(Button("SBHInternal")->isChecked());
  Button("SBSingle")->click();
  Button("SBVInternal")->click();
  Button("SBBias1")->click();  // up: the diagonal goes
  designer_->show();
  widgettest::SavePng(widgettest::Grab(designer_->Pages()->widget(dpBorder)),
                      "cell-designer-sides");
  designer_->hide();
  designer_->ApplyButton()->click();
  // The top-left cell's left line is the outer border at thickness 3. The middle cell's left line
  // is the inside vertical at 1. The diagonal is gone after SBBias1 was released.
  zqengine::TZQSectionRange corner(Client(), {1, 1, 2, 2});
  EXPECT_EQ(corner.GetLine(zqengine::sLeft).thickness, 3);
  EXPECT_EQ(corner.GetLine(zqengine::sBias1).thickness, 0);
  zqengine::TZQSectionRange middle(Client(), {2, 2, 3, 3});
  EXPECT_EQ(middle.GetLine(zqengine::sLeft).thickness, 1);  // the inside vertical line

  // After SBGrid, Left is no longer checked and the border group is marked again.
  Button("SBGrid")->click();
  EXPECT_FALSE(Button("SBLeft")->isChecked());
  EXPECT_EQ(designer_->Modified(), GroupBit(dgBorder));

  // A style has no inside lines.
  zqengine::TZQStyler styler;
  // Loading a style disables both inside-line buttons.
  designer_->SetObject(styler.AddStyle("Boxed"));
  EXPECT_FALSE(Button("SBHInternal")->isEnabled());
  EXPECT_FALSE(Button("SBVInternal")->isEnabled());
}

}  // namespace
