// Qt's standard buttons read Chinese once the translations are installed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <cstdlib>

#include "platform/qt_translations.h"

namespace {

// The file dialog Qt draws itself (no native dialog here).
QString LookInText() {
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  auto* label = dialog.findChild<QLabel*>("lookInLabel");
  return label ? label->text() : QString();
}

QString ButtonText(QDialogButtonBox::StandardButton which) {
  QDialogButtonBox box(which);
  return box.button(which)->text();
}

TEST(QtTranslations, StandardButtonsSpeakChineseOnceInstalled) {
  int argc = 1;
  char name[] = "qt_translations_tests";
  char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  ASSERT_EQ(ButtonText(QDialogButtonBox::Cancel), "Cancel");  // what the programs showed
  ASSERT_EQ(LookInText(), "Look in:");

  ASSERT_TRUE(platform::InstallQtChineseTranslations(app));
  EXPECT_EQ(ButtonText(QDialogButtonBox::Cancel), QString::fromUtf8("取消"));
  EXPECT_EQ(ButtonText(QDialogButtonBox::Open), QString::fromUtf8("打开"));
  EXPECT_EQ(ButtonText(QDialogButtonBox::Yes), QString::fromUtf8("是(&Y)"));
  EXPECT_EQ(LookInText(), QString::fromUtf8("查找范围："));
}

}  // namespace
