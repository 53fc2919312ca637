// The about service: version, the dialog's texts and pictures, and the
// package installing and removing the service with and without a framework.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTimer>

#include "about_box.h"
#include "qnframework/context.h"
#include "qnframework/package.h"

using namespace qn;

// GetVersion reports kVersion, which differs from the version shown in the dialog's label.
TEST(AboutBox, VersionAndDialogTexts) {
  qnabout::TQNCopyRight about;
  EXPECT_EQ(about.GetVersion(), "1.0.0.1");

  qnabout::TdlgAbout dialog;
  EXPECT_EQ(dialog.Label1->text().toStdString(), "校园一卡通管理系统");
  EXPECT_EQ(dialog.Label2->text().toStdString(), "版本  LQ_1.0.0.112");
  EXPECT_FALSE(dialog.Label3->text().isEmpty());
  EXPECT_TRUE(dialog.lvModules->isHidden());
}

TEST(AboutBox, ImageSetsOfTheDataModule) {
  qnabout::TdmQNCopyRight module;
  EXPECT_EQ(module.DefaultImages.Style(), "Default");
  EXPECT_TRUE(module.DefaultImages.Active());
  EXPECT_EQ(module.LightImages.Style(), "Light");
  EXPECT_FALSE(module.LightImages.Active());
  // Both sets share group 3; ItemNames comes back in name order, not in the order Fill added the
  // items.
  for (const TUIImages* set : {&module.DefaultImages, &module.LightImages}) {
    EXPECT_EQ(set->Group(), 3);
    EXPECT_EQ(set->ItemNames(), (std::vector<std::string>{"Quintrel", "Title", "TitleBar"}));
    for (const char* item : {"Title", "TitleBar", "Quintrel"})
      EXPECT_FALSE(set->Item(item).isNull()) << item;
  }
  // ActiveSet finds the set that was constructed as active for the group, here the Default one.
  EXPECT_EQ(TUIImages::ActiveSet(3), &module.DefaultImages);
  // The two styles differ: a picture is drawn per style.
  EXPECT_NE(module.DefaultImages.Item("Title"), module.LightImages.Item("Title"));

  // The dialog shows the active set's title picture.
  qnabout::TdlgAbout dialog;
  EXPECT_FALSE(dialog.imgTitle->pixmap().isNull());
}

TEST(AboutBox, ShowAboutIsModalAndFreesTheDialog) {
  qnabout::TQNCopyRight about;
  std::string shown_title;
  bool was_modal = false;
  // Queued before ShowAbout, so it runs inside the modal dialog's event loop; accepting ends exec
  // and lets ShowAbout return.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<qnabout::TdlgAbout*>(QApplication::activeModalWidget());
    if (!dialog) return;
    was_modal = dialog->isModal();
    shown_title = dialog->Label1->text().toStdString();
    dialog->accept();
  });
  about.ShowAbout();
  EXPECT_TRUE(was_modal);
  EXPECT_EQ(shown_title, "校园一卡通管理系统");
  // After ShowAbout returns, no TdlgAbout is left among the top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<qnabout::TdlgAbout*>(w), nullptr);
}

// The context is set before loading, so the initialize entry finds it and installs the service.
TEST(AboutBoxPackage, InstallsAndRemovesTheServiceWithAFramework) {
  TFrameworkContext context;
  SetContext(&context);
  {
    TPackageLoader loader;
    std::string error;
    int id = loader.Load(QN_ABOUT_PACKAGE, error);
    ASSERT_GT(id, 0) << error;
    ASSERT_NE(context.GetAboutSystem(), nullptr);
    EXPECT_EQ(context.GetAboutSystem()->GetVersion(), "1.0.0.1");
    EXPECT_NE(TUIImages::ActiveSet(3), nullptr);
    // Unloading runs the finalize entry, which removes the service and then frees the data module.
    ASSERT_TRUE(loader.Unload(id));
    EXPECT_EQ(context.GetAboutSystem(), nullptr);
    EXPECT_EQ(TUIImages::ActiveSet(3), nullptr);  // the data module is freed
  }
  SetContext(nullptr);
}

// With no context the initialize entry still creates the data module, installs no service and
// reports success.
TEST(AboutBoxPackage, LoadsWithoutAFrameworkAndInstallsNothing) {
  ASSERT_EQ(Context(), nullptr);
  TPackageLoader loader;
  std::string error;
  int id = loader.Load(QN_ABOUT_PACKAGE, error);
  ASSERT_GT(id, 0) << error;
  EXPECT_NE(TUIImages::ActiveSet(3), nullptr);  // the data module is there all the same
  EXPECT_TRUE(loader.Unload(id));
  EXPECT_EQ(TUIImages::ActiveSet(3), nullptr);
}
