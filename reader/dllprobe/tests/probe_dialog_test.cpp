// The selector's dialog on Qt's offscreen platform, over an installation in a
// temporary folder. Leaves a picture of the dialog in the test output folder.
#include "probe_dialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dllprobe::CProbeDlg;

// The texts are kept in order, so a test can check the last message shown. An about box is
// recorded as "title: text".
class RecordingPresenter final : public dllprobe::MessagePresenter {
 public:
  void Show(QWidget*, const QString& text) override { messages.push_back(text.toStdString()); }
  void ShowAbout(QWidget*, const QString& title, const QString& text) override {
    messages.push_back((title + ": " + text).toStdString());
  }
  std::vector<std::string> messages;
};

class ProbeDialogTest : public ::testing::Test {
 protected:
  // The libraries go in a folder named "dll", so the choice file is looked for one level up, in
  // root_. QN_MH.so is copied from the build of a library without PLX_GetDllVersion.
  void SetUp() override {
    fs::create_directories(root_ / "dll");
    for (auto [built, name] :
         {std::pair{QN_D8_PATH, "QN_D8.so"}, std::pair{SERIAL_READER_PATH, "pollex411dxq.so"},
          std::pair{NO_VERSION_PATH, "QN_MH.so"}}) {
      fs::copy_file(built, root_ / "dll" / name);
    }
    root_.WriteFile("CardDll.ini", "[LOADLIBRARY]\nDLL1=\n");
  }
  // No file is created at this path. The dialog only takes the folder and the choice file's place
  // from it.
  std::string Program() const { return (root_ / "dll" / "dllprobe").string(); }

  testing_support::TempDir root_;
  RecordingPresenter presenter_;
};

TEST_F(ProbeDialogTest, LoadingAReaderLibraryShowsItsVersion) {
  CProbeDlg dialog(Program(), presenter_);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "导入动态库");
  QComboBox* box = dialog.library_box();
  // The entries are the empty one, then the QN_ libraries in name order, then the serial reader
  // library last, even though its name sorts first.
  ASSERT_EQ(box->count(), 4);
  EXPECT_EQ(box->itemText(0).toStdString(), "");
  EXPECT_EQ(box->itemText(1).toStdString(), "QN_D8.so");
  EXPECT_EQ(box->itemText(2).toStdString(), "QN_MH.so");
  EXPECT_EQ(box->itemText(3).toStdString(), "pollex411dxq.so");
  EXPECT_TRUE(box->isEditable());

  dialog.show();
  box->setCurrentIndex(1);
  dialog.load_button()->click();
  EXPECT_EQ(presenter_.messages, std::vector<std::string>{"加载动态库成功"});
  EXPECT_EQ(dialog.version_label()->text().toStdString(), "v1.0.0.0");
  EXPECT_EQ(dialog.description_label()->text().toStdString(), "D8U读卡器动态库");
  // The existing "DLL1=" line is replaced in place, and the file's "\n" endings are kept.
  EXPECT_EQ(testing_support::TempDir::ReadFile(root_ / "CardDll.ini"),
            "[LOADLIBRARY]\nDLL1=QN_D8.so\n");
  EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open after a load";

  const fs::path out = fs::path(TEST_OUTPUT_DIR) / "dllprobe";
  fs::create_directories(out);
  ASSERT_TRUE(dialog.grab().save(QString::fromStdString((out / "dllprobe_dialog.png").string())));

  // Enter presses the load button; this library lacks the version export.
  box->setCurrentIndex(2);
  // The load button is the dialog's default button, so Return sent to the dialog presses it.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(&dialog, &enter);
  // 1002 is kNoVersionExport. The choice is recorded before the test load, so the file already
  // names QN_MH.so.
  EXPECT_EQ(presenter_.messages.back(), "加载动态库出错: 1002");
  EXPECT_TRUE(dialog.isVisible());
  // The choice file names the failed library now: no texts of the one before.
  EXPECT_EQ(testing_support::TempDir::ReadFile(root_ / "CardDll.ini"),
            "[LOADLIBRARY]\nDLL1=QN_MH.so\n");
  EXPECT_EQ(dialog.version_label()->text().toStdString(), "");
  EXPECT_EQ(dialog.description_label()->text().toStdString(), "");
  ASSERT_TRUE(
      dialog.grab().save(QString::fromStdString((out / "dllprobe_dialog_failed.png").string())));

  // A typed path is not one of the listed names, so the loader refuses it with 1001 and writes
  // nothing.
  box->setEditText("../dll/QN_D8.so");
  dialog.load_button()->click();
  EXPECT_EQ(presenter_.messages.back(), "加载动态库出错: 1001");

  dialog.cancel_button()->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(ProbeDialogTest, MessagesForAMissingChoiceFileOrProgramPath) {
  fs::remove(root_ / "CardDll.ini");
  CProbeDlg dialog(Program(), presenter_);
  dialog.library_box()->setCurrentIndex(1);
  dialog.load_button()->click();
  // 1004 is returned before anything is written, so the missing choice file is not created.
  EXPECT_EQ(presenter_.messages.back(), "加载动态库出错: 1004");
  EXPECT_FALSE(fs::exists(root_ / "CardDll.ini"));

  // An empty path has no '/', so FindIniFile fails and the dialog reports -1 without trying to
  // load.
  CProbeDlg no_path("", presenter_);
  no_path.load_button()->click();
  EXPECT_EQ(presenter_.messages.back(), "读取ini文件出错: -1");
}

TEST_F(ProbeDialogTest, AChoiceFileThatCannotBeWrittenIsNamedWithTheCause) {
  fs::remove(root_ / "CardDll.ini");
  // The choice file is a link to a file no test can write, so the replacement fails with 1005.
  fs::create_symlink("/proc/version", root_ / "CardDll.ini");  // no one may write there
  CProbeDlg dialog(Program(), presenter_);
  dialog.library_box()->setCurrentIndex(1);
  dialog.load_button()->click();
  const std::string shown = presenter_.messages.back();
  // rfind(..., 0) == 0 checks only the prefix. The cause after "path: " comes from the system.
  EXPECT_EQ(shown.rfind("加载动态库出错: 1005\n" + (root_ / "CardDll.ini").string() + ": ", 0), 0u)
      << shown;
}

TEST_F(ProbeDialogTest, TheAboutItemIsInTheDialogsMenu) {
  CProbeDlg dialog(Program(), presenter_);
  EXPECT_EQ(dialog.contextMenuPolicy(), Qt::ActionsContextMenu);
  ASSERT_EQ(dialog.actions().size(), 1);
  QAction* about = dialog.actions().front();
  EXPECT_EQ(about->text().toStdString(), "关于 dllprobe(&A)...");
  about->trigger();
  ASSERT_EQ(presenter_.messages.size(), 1u);
  // The version after the name comes from DLLPROBE_VERSION, so only the text before it is
  // compared.
  EXPECT_EQ(presenter_.messages.front().rfind("关于 dllprobe: dllprobe ", 0), 0u);
}

}  // namespace

// The application lives on main's stack, so it is gone before the statics.
int main(int argc, char** argv) {
  // The 0 keeps a platform already set in the environment. The variable is set before the
  // QApplication below reads it.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  // Every test builds widgets, which need this application to exist while RUN_ALL_TESTS runs.
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
