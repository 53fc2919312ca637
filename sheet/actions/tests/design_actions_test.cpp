// The cell-design actions: which object each opens the cell designer on,
// and the linked dialog component taking over from the plain designer.
#include "zqdesigners/cell_design_actions.h"

#include <gtest/gtest.h>

#include "action_fixture.h"
#include "scripted_prompter.h"
#include "zqdesigners/cell_dialog.h"
#include "zqengine/style.h"

namespace {

using namespace zq;
using testkit::GridActionFixture;

// Every modal form goes through the scripted prompter. The handler records the designer's object
// and whether tab 0 is visible, then returns Cancel so nothing is applied.
class DesignActionsTest : public GridActionFixture {
 protected:
  void SetUp() override {
    GridActionFixture::SetUp();
    prompter.on_show_modal = [this](uikit::TForm& form) {
      auto* designer = dynamic_cast<zqdesign::TZQCellDesigner*>(&form);
      EXPECT_NE(designer, nullptr);
      if (designer != nullptr) {
        designed = designer->Object();
        first_page_shown = designer->Pages()->isTabVisible(0);
      }
      return uikit::mrCancel;
    };
  }

  // What the designer was opened on by `action`; null when it was not shown.
  TZQPersistent* DesignedBy(uikit::TCustomAction* action) {
    // Whether the designer was shown is judged by the prompter's modal count, not by `designed`,
    // which stays null when nothing opened.
    designed = nullptr;
    const int shown = prompter.show_modal_count;
    EXPECT_TRUE(action->Execute());
    return prompter.show_modal_count > shown ? designed : nullptr;
  }

  testkit::ScriptedPrompter prompter;
  // Declared after the prompter, so it is destroyed first and never outlives the prompter it
  // installed.
  uikit::PrompterScope scope{prompter};
  TZQPersistent* designed = nullptr;
  bool first_page_shown = false;
};

TEST_F(DesignActionsTest, EachActionDesignsItsOwnObject) {
  TZQPersistent* selection = grid->GridSelection();
  TZQPersistent* client = &sheet->BaseClientStyle();
  TZQPersistent* title = &sheet->BaseTitleStyle();
  EXPECT_EQ(DesignedBy(Add<TZQFormatCells>()), selection);
  EXPECT_EQ(DesignedBy(Add<TZQSheetClientStyle>()), client);
  EXPECT_EQ(DesignedBy(Add<TZQSheetTitleStyle>()), title);

  // The base style follows the sector the selection lies in.
  auto* base = Add<TZQSheetBaseStyle>();
  EXPECT_EQ(DesignedBy(base), client);
  // For a selection in the column headers, row headers or title sector, the base style action
  // designs the title style instead of the client style.
  for (TZQSector sector : {sCols, sRows, sTitle}) {
    grid->sector = sector;
    EXPECT_EQ(DesignedBy(base), title) << int(sector);
  }
}

TEST_F(DesignActionsTest, ALinkedDialogRunsTheDesignerWithItsOptions) {
  auto* format = Add<TZQFormatCells>();
  EXPECT_NE(DesignedBy(format), nullptr);
  EXPECT_TRUE(first_page_shown) << "the plain designer shows every page";

  auto dialog = std::make_unique<zqdesign::TZQCellDialog>();
  // doNoControl hides page 0, the control page.
  dialog->SetOptions(zqdesign::OptionBit(zqdesign::doNoControl));
  format->SetDialog(dialog.get());
  EXPECT_EQ(DesignedBy(format), grid->GridSelection());
  EXPECT_FALSE(first_page_shown) << "the dialog's options hide the first page";

  // Destroying the dialog clears the action's link to it, and the designer goes back to showing
  // every page.
  dialog.reset();
  EXPECT_EQ(format->Dialog(), nullptr);
  EXPECT_NE(DesignedBy(format), nullptr);
  EXPECT_TRUE(first_page_shown);
}

TEST_F(DesignActionsTest, DesigningFollowsTheVisualRule) {
  // The read-only option disables a visual action. Design mode enables it again, and a read-only
  // sheet disables it whatever the grid's state.
  grid->read_only_option = true;
  EXPECT_FALSE(EnabledAfterUpdate(Add<TZQFormatCells>()));
  grid->design_mode = true;
  EXPECT_TRUE(EnabledAfterUpdate(Add<TZQSheetBaseStyle>()));
  sheet->SetReadOnly(true);
  EXPECT_FALSE(EnabledAfterUpdate(Add<TZQSheetClientStyle>()));
}

}  // namespace
