// The sheet designer: its command surfaces, the action list, shortcuts,
// switching between design and preview mode, the status bar, the number
// dialog and the file commands with their questions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <memory>

#include "scripted_prompter.h"
#include "widget_testing.h"
#include "zqdesigners/sheet_commands.h"
#include "zqdesigners/sheet_designer.h"
#include "zqengine/sheet.h"
#include "zqgrid/grid.h"

namespace {

using namespace zqdesign;

class SheetDesignerTest : public ::testing::Test {
 protected:
  SheetDesignerTest() : scope_(prompter_) {
    designer_.reset(uikit::TForm::Create<TZQSheetDesigner>());
    designer_->SetSheet(&sheet_);
  }

  testkit::ScriptedPrompter prompter_;
  uikit::PrompterScope scope_;
  zq::TZQSheet sheet_;
  std::unique_ptr<TZQSheetDesigner> designer_;
};

TEST_F(SheetDesignerTest, OpensWithTheGridInDesignModeAndTheMenuBar) {
  designer_->show();
  EXPECT_EQ(designer_->Caption(), QString::fromUtf8("表单设计器"));
  EXPECT_TRUE(designer_->Grid()->DesignMode());
  EXPECT_EQ(designer_->Grid()->Sheet(), &sheet_);
  EXPECT_TRUE(designer_->DesignPanel()->isVisible());
  EXPECT_FALSE(designer_->PreviewPanel()->isVisible());
  EXPECT_EQ(designer_->Actions()->ActionCount(), 100);
  sheet_.SetText(0, 0, "Designer");
  designer_->resize(900, 420);
  widgettest::SavePng(widgettest::Grab(designer_.get()), "sheet_designer_design");
}

}  // namespace
