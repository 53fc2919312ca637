// The cell-design actions: which object each opens the cell designer on,
// and the linked dialog component taking over from the plain designer.
#include <gtest/gtest.h>

#include "action_fixture.h"
#include "scripted_prompter.h"
#include "zqdesigner_actions/cell_design_actions.h"
#include "zqdesigners/cell_dialog.h"
#include "zqengine/range.h"
#include "zqengine/style.h"
#include "zqgrid/grid.h"

namespace {

using namespace zqbase;

using namespace zqengine;

using namespace zqgridport;

using namespace zqgrid;

using namespace zqdesigner_actions;
using testkit::GridActionFixture;

// Every modal form shown is expected to be the cell designer; the handler records the object it
// was opened on and whether its first tab is visible, then returns mrCancel so nothing is applied.
class DesignActionsTest : public GridActionFixture {
 protected:
  void SetUp() override {
    GridActionFixture::SetUp();
    prompter.on_show_modal = [this](uikitcmds::TForm& form) {
      auto* designer = dynamic_cast<zqdesigners::TZQCellDesigner*>(&form);
      EXPECT_NE(designer, nullptr);
      if (designer != nullptr) {
        designed = designer->Object();
        first_page_shown = designer->Pages()->isTabVisible(0);
      }
      return uikitcmds::mrCancel;
    };
  }

  // What the designer was opened on by `action`; null when it was not shown.
  TZQPersistent* DesignedBy(uikitcmds::TCustomAction* action) {
    // Cleared first, so an object left over from an earlier call is never returned.
    designed = nullptr;
    const int shown = prompter.show_modal_count;
    EXPECT_TRUE(action->Execute());
    // A successful Execute that shows no modal form gives null; this is detected from the change
    // in show_modal_count.
    return prompter.show_modal_count > shown ? designed : nullptr;
  }

  testkit::ScriptedPrompter prompter;
  // Declared after prompter, so it is built after it and destroyed before it.
  uikitcmds::PrompterScope scope{prompter};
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
  // The column, row and title sectors all lead to the title style; only the body (sClient, the
  // default) leads to the client style.
  for (TZQSector sector : {sCols, sRows, sTitle}) {
    grid->sector = sector;
    EXPECT_EQ(DesignedBy(base), title) << int(sector);
  }
}

TEST_F(DesignActionsTest, ALinkedDialogRunsTheDesignerWithItsOptions) {
  auto* format = Add<TZQFormatCells>();
  EXPECT_NE(DesignedBy(format), nullptr);
  EXPECT_TRUE(first_page_shown) << "the plain designer shows every page";

  auto dialog = std::make_unique<zqdesigners::TZQCellDialog>();
  dialog->SetOptions(zqdesigners::OptionBit(zqdesigners::doNoControl));
  format->SetDialog(dialog.get());
  // With the dialog linked, the designer still opens on the grid selection, but it uses the
  // dialog's options.
  EXPECT_EQ(DesignedBy(format), grid->GridSelection());
  EXPECT_FALSE(first_page_shown) << "the dialog's options hide the first page";

  // Destroying the dialog must clear the action's link to it; the action then falls back to the
  // plain designer.
  dialog.reset();
  EXPECT_EQ(format->Dialog(), nullptr);
  EXPECT_NE(DesignedBy(format), nullptr);
  EXPECT_TRUE(first_page_shown);
}

TEST_F(DesignActionsTest, DesigningFollowsTheVisualRule) {
  // On a read-only grid, designing is enabled only in design mode; a read-only sheet turns it off
  // even in design mode.
  grid->read_only_option = true;
  EXPECT_FALSE(EnabledAfterUpdate(Add<TZQFormatCells>()));
  grid->design_mode = true;
  EXPECT_TRUE(EnabledAfterUpdate(Add<TZQSheetBaseStyle>()));
  sheet->SetReadOnly(true);
  EXPECT_FALSE(EnabledAfterUpdate(Add<TZQSheetClientStyle>()));
}

// On the real grid the designer names the selection it was opened on.
TEST(CellDesignOnRealGrid, TheCaptionNamesTheSelectedRange) {
  // No fixture here: the setup is repeated by hand for a real TZQGrid.
  uikitcmds::ActionUpdater::Instance().SetBackstopInterval(0);
  ResetManagerForTesting();
  RegisterCellClasses(GetManager());
  {
    TZQSheet sheet;
    sheet.SetColCount(6);
    sheet.SetRowCount(6);
    TZQGrid grid;
    grid.resize(420, 240);
    grid.SetSheet(&sheet);
    auto* list = new uikitcmds::TActionList(&grid);
    auto* format = new TZQFormatCells();
    format->SetActionList(list);
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    testkit::ScriptedPrompter prompter;
    uikitcmds::PrompterScope scope(prompter);
    QString caption;
    prompter.on_show_modal = [&](uikitcmds::TForm& form) {
      caption = form.Caption();
      return uikitcmds::mrCancel;
    };
    struct Case {
      Rect selected;
      std::string caption;
    };
    // Right and bottom are exclusive while the caption gives the last cell inclusively: {0, 0, 3,
    // 3} reads "0, 0 : 2, 2"; a 1 x 1 rect such as {0, 1, 1, 2} reads as a single Cell.
    const Case cases[] = {
        {{0, 0, 3, 3}, "Properties Cells [0, 0 : 2, 2]"},
        {{0, 1, 1, 2}, "Properties Cell [0, 1]"},
        {{2, 3, 5, 4}, "Properties Cells [2, 3 : 4, 3]"},
    };
    for (const Case& c : cases) {
      // The current cell is moved to the top-left corner before the selection rect is set.
      grid.Body()->SetCurrent({c.selected.left, c.selected.top}, true, false);
      grid.Selection()->SetRect(c.selected);
      caption.clear();
      ASSERT_TRUE(format->Execute());
      EXPECT_EQ(caption.toStdString(), c.caption);
    }
    // Merges cells (1,1) to (2,2); selecting exactly that area then counts as one cell, named by
    // its top-left corner.
    TZQSectionRange(sheet.Section(sClient), {1, 1, 3, 3}).Merge(false);
    grid.Body()->SetCurrent({1, 1}, true, false);
    grid.Selection()->SetRect({1, 1, 3, 3});
    ASSERT_TRUE(format->Execute());
    EXPECT_EQ(caption.toStdString(), "Properties Cell [1, 1]") << "exactly one merged area";
  }
  ResetManagerForTesting();
}

}  // namespace
