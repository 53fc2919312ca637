// The main form's six handlers over scripted file dialogs: the dialogs' texts,
// cancelling either dialog, conversions, a wrong key, and the menu
// administration loaded and written.
#include "sys_file_man.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTreeWidget>
#include <filesystem>

#include "qnfiles/filesystem.h"
#include "qnfiles/menu_admin.h"
#include "qnframework/context.h"
#include "qntesting/recording_services.h"
#include "testing/temp_dir.h"

using namespace qn;
using menutool::TfmSysFileMan;
using testing_support::TempDir;

namespace {

// One top-level line and two children indented by two spaces, the second with four '|'-separated
// fields; loading must give three items under one top-level node, and saving must return these
// exact bytes, final newline included.
const std::string kMenu = "一卡通\n  手动日结|手动日结\n  消费结算|消费结算|按商户结算|Ctrl+S\n";

// One row per menu action, in menu order: its caption, its handler and the texts its first and,
// for conversions, its second file dialog must be asked with.
struct Handler {
  const char* caption;
  void (TfmSysFileMan::*click)();
  const char* open_title;  // first dialog
  const char* open_filter;
  const char* open_extension;
  const char* save_title;  // second dialog, "" when none
  const char* save_filter;
  const char* save_extension;
};

// The two menu-administration handlers ask one dialog only; for the save handler that one dialog
// is a save dialog, though it fills the open_ fields.
const Handler kHandlers[] = {
    {"菜单文件文本->二进制", &TfmSysFileMan::miMenuTextToBinClick, "打开文本菜单文件",
     "文本菜单文件|*.mnt|所有文件|*.*", "mnt", "保存二进制菜单文件",
     "二进制菜单文件|*.mn|所有文件|*.*", "mn"},
    {"菜单文件二进制->文本", &TfmSysFileMan::miMenuBinToTextClick, "打开二进制菜单文件",
     "二进制菜单文件|*.mn|所有文件|*.*", "mn", "保存文本菜单文件",
     "文本菜单文件|*.mnt|所有文件|*.*", "mnt"},
    {"文件到菜单", &TfmSysFileMan::miLoadMenuClick, "打开文本菜单文件",
     "文本菜单文件|*.mnt|所有文件|*.*", "mnt", "", "", ""},
    {"菜单到文件", &TfmSysFileMan::miSaveMenuClick, "保存文本菜单文件",
     "文本菜单文件|*.mnt|所有文件|*.*", "mnt", "", "", ""},
    {"配置文件文本->二进制", &TfmSysFileMan::mnConfigTextToBinClick, "打开文本配置文件",
     "文本配置文件|*.ini|所有文件|*.*", "ini", "保存二进制配置文件",
     "二进制配置文件|*.in|所有文件|*.*", "in"},
    {"配置文件二进制->文本", &TfmSysFileMan::mnConfigBinToBinClick, "打开二进制配置文件",
     "二进制配置文件|*.in|所有文件|*.*", "in", "保存文本配置文件",
     "文本配置文件|*.ini|所有文件|*.*", "ini"},
};

}  // namespace

class SysFileMan : public ::testing::Test {
 protected:
  // The services are installed and the context made current before the form is built; the first
  // test expects MenuAdmin to exist right after construction.
  void SetUp() override {
    context.SetDialogSystem(dialogs);
    context.SetFileDialogs(files);
    SetContext(&context);
    form = std::make_unique<TfmSysFileMan>();
  }
  // The form is destroyed while the context is still current, and the context is cleared last.
  void TearDown() override {
    form.reset();
    SetContext(nullptr);
  }
  void Click(const Handler& h) { (form.get()->*h.click)(); }
  // Counts the temporary directory's entries, so a test can show that cancelled dialogs wrote no
  // file.
  int FileCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
  }

  TFrameworkContext context;
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::ScriptedFileDialogs> files =
      std::make_shared<qntesting::ScriptedFileDialogs>();
  std::unique_ptr<TfmSysFileMan> form;
  TempDir dir;
};

TEST_F(SysFileMan, MenuItemsAndTheMenuAdministrationLifetime) {
  EXPECT_EQ(form->windowTitle().toStdString(), "系统文件维护");
  EXPECT_EQ(form->mnFile->title().toStdString(), "文件转换");
  std::vector<std::string> captions;
  for (QAction* a : form->mnFile->actions()) {
    // Separators are skipped; the remaining captions must match kHandlers one to one, in order.
    if (a->isSeparator()) continue;
    EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    captions.push_back(a->text().toStdString());
  }
  std::vector<std::string> expected;
  for (const auto& h : kHandlers) expected.push_back(h.caption);
  EXPECT_EQ(captions, expected);
  // The constructor creates the global MenuAdmin and the destructor frees it.
  EXPECT_NE(MenuAdmin, nullptr);
  form.reset();
  EXPECT_EQ(MenuAdmin, nullptr);
}

TEST_F(SysFileMan, EachHandlerSetsItsDialogsAndACancelDoesNothing) {
  auto text_menu = dir.WriteFile("in.mnt", kMenu);
  for (const auto& h : kHandlers) {
    SCOPED_TRACE(h.caption);
    // The first dialog cancelled.
    files = std::make_shared<qntesting::ScriptedFileDialogs>();
    // A fresh ScriptedFileDialogs per handler makes Asked() start empty, so the indices below
    // count this handler's dialogs only.
    context.SetFileDialogs(files);
    files->Choose("");
    Click(h);
    ASSERT_EQ(files->Asked().size(), 1u);
    EXPECT_EQ(files->Asked()[0].title, h.open_title);
    EXPECT_EQ(files->Asked()[0].filter, h.open_filter);
    EXPECT_EQ(files->Asked()[0].default_extension, h.open_extension);
    // The load and save handlers stop here; only handlers with a second dialog check must_exist
    // and go on to the save dialog.
    if (!*h.save_title) continue;
    EXPECT_TRUE(files->Asked()[0].must_exist);
    // The second dialog cancelled: nothing is written.
    files->Choose(text_menu);
    files->Choose("");
    Click(h);
    // Index 0 is the earlier cancelled open, index 1 the open that chose text_menu, and index 2
    // the cancelled save.
    ASSERT_EQ(files->Asked().size(), 3u);
    EXPECT_EQ(files->Asked()[2].title, h.save_title);
    EXPECT_EQ(files->Asked()[2].filter, h.save_filter);
    EXPECT_EQ(files->Asked()[2].default_extension, h.save_extension);
    EXPECT_TRUE(files->Asked()[2].confirm_overwrite);
  }
  // Only in.mnt remains and no message was shown, even for the binary-to-text handlers, which were
  // handed a text file before their save dialog was cancelled.
  EXPECT_EQ(FileCount(), 1);
  EXPECT_TRUE(dialogs->Events().empty());
}

TEST_F(SysFileMan, ConvertsMenusAndConfigsWithTheirOwnKeys) {
  auto text_menu = dir.WriteFile("a.mnt", kMenu);
  files->Choose(text_menu);
  files->Choose(dir / "a.mn");
  form->miMenuTextToBinClick();
  // The binary menu decodes with DefaultMenuFileKey to the same text, and the reverse handler then
  // restores it byte for byte.
  EXPECT_EQ(DecodeBinary(TempDir::ReadFile(dir / "a.mn"), DefaultMenuFileKey()), kMenu);
  files->Choose(dir / "a.mn");
  files->Choose(dir / "b.mnt");
  form->miMenuBinToTextClick();
  EXPECT_EQ(TempDir::ReadFile(dir / "b.mnt"), kMenu);

  // A menu file read as a configuration: the key does not fit, nothing is written.
  files->Choose(dir / "a.mn");
  files->Choose(dir / "c.ini");
  form->mnConfigBinToBinClick();
  // Exactly one error dialog, whose text holds the key-mismatch phrase, and c.ini is never
  // created.
  ASSERT_EQ(dialogs->Texts("error").size(), 1u);
  EXPECT_NE(dialogs->Texts("error")[0].find("口令不符"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.ini"));

  auto ini = dir.WriteFile("d.ini", "[a]\nb=1\n");
  files->Choose(ini);
  files->Choose(dir / "d.in");
  form->mnConfigTextToBinClick();
  files->Choose(dir / "d.in");
  files->Choose(dir / "e.ini");
  form->mnConfigBinToBinClick();
  EXPECT_EQ(TempDir::ReadFile(dir / "e.ini"), "[a]\nb=1\n");
  // Still one error, so the configuration round trip with its own key raised none.
  EXPECT_EQ(dialogs->Texts("error").size(), 1u);
}

TEST_F(SysFileMan, LoadsAndWritesTheMenuAdministration) {
  auto text_menu = dir.WriteFile("a.mnt", kMenu);
  files->Choose(text_menu);
  form->miLoadMenuClick();
  // All three lines become items, one of them top-level; text(1) of the second child is the second
  // field of its line.
  ASSERT_EQ(MenuAdmin->Count(), 3);
  ASSERT_EQ(form->tvMenu->topLevelItemCount(), 1);
  EXPECT_EQ(form->tvMenu->topLevelItem(0)->child(1)->text(1).toStdString(), "消费结算");
  files->Choose(dir / "saved.mnt");
  form->miSaveMenuClick();
  EXPECT_EQ(TempDir::ReadFile(dir / "saved.mnt"), kMenu);

  // A broken file is reported and leaves the administration as it was.
  auto broken = dir.WriteFile("bad.mnt", "a\n      b\n");
  // A child indented six spaces under a top-level line is rejected with one error, and the three
  // items loaded before remain.
  files->Choose(broken);
  form->miLoadMenuClick();
  EXPECT_EQ(dialogs->Texts("error").size(), 1u);
  EXPECT_EQ(MenuAdmin->Count(), 3);

  form->show();
  EXPECT_TRUE(form->grab().save(QN_TEST_OUTPUT "/menufiletool.png", "PNG"));
}

TEST_F(SysFileMan, EveryColumnFitsItsText) {
  files->Choose(dir.WriteFile("long.mnt",
                              "一卡通\n  解款冲正|交易流水详细信息查询解款冲正|冲正|Ctrl+Shift+R\n")
                    .string());
  form->miLoadMenuClick();
  ASSERT_EQ(form->tvMenu->topLevelItem(0)->child(0)->text(1).toStdString(),
            "交易流水详细信息查询解款冲正");
  // sizeHintForColumn is protected in QTreeView but public in QAbstractItemView, hence the call
  // through a base-class reference.
  const QAbstractItemView& view = *form->tvMenu;
  for (int column = 0; column < form->tvMenu->columnCount(); ++column) {
    EXPECT_GE(form->tvMenu->columnWidth(column), view.sizeHintForColumn(column)) << column;
  }
  form->show();
  EXPECT_TRUE(form->grab().save(QN_TEST_OUTPUT "/menufiletool_columns.png", "PNG"));
}
