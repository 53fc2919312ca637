// Every form of the four packages, loaded as the host loads them and opened
// in a window of the host's size against the package's demo scenario. Each
// page of each form is saved as a picture for a person to look at, and the
// layout rules of layout_check.h must hold on it: as the form opens, and
// on its query page again once its query has answered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "layout_check.h"
#include "qnframework/context.h"
#include "qnframework/factory.h"
#include "qnframework/package.h"
#include "qnframeworkqt/frame.h"
#include "qntesting/recording_services.h"
#include "qntesting/scenario.h"

namespace {

using qn::Q;
using qn::S;

struct PackageCase {
  const char* name;
  const char* library;
  const char* scenario;
  size_t forms;
};

void PrintTo(const PackageCase& c, std::ostream* os) { *os << c.name; }

// The host's main window as it opens: its menus, the home page of business
// functions and one tab per open form, at the host's default size.
class HostLikeWindow : public QMainWindow {
 public:
  HostLikeWindow() {
    for (const char* menu : {"功能(&F)", "调试(&D)", "帮助(&H)"}) menuBar()->addMenu(QString::fromUtf8(menu));
    tabs_ = new QTabWidget(this);
    tabs_->setTabsClosable(true);
    setCentralWidget(tabs_);
    tabs_->addTab(new QListWidget(), QString::fromUtf8("业务功能"));
    tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);  // the home page stays
    resize(1000, 680);
  }
  // Placed first, then started, as the host does.
  qn::TQNFrame* Open(const std::string& caption) {
    qn::TQNFrame* form = qn::NewForm(caption, nullptr);
    if (!form) return nullptr;
    tabs_->addTab(form, Q(caption));
    tabs_->setCurrentWidget(form);
    qn::StartForm(form);
    return form;
  }

 private:
  QTabWidget* tabs_;
};

// The page controls of a form that are not inside another one.
std::vector<QTabWidget*> OuterPageControls(QWidget* form) {
  std::vector<QTabWidget*> outer;
  for (QTabWidget* tabs : form->findChildren<QTabWidget*>()) {
    bool nested = false;
    for (QWidget* w = tabs->parentWidget(); w && w != form; w = w->parentWidget()) {
      nested = nested || qobject_cast<QTabWidget*>(w);
    }
    if (!nested) outer.push_back(tabs);
  }
  return outer;
}

// The template's own query button, when the form kept it as it is.
QPushButton* PlainQueryButton(QWidget* form) {
  auto* button = form->findChild<QPushButton*>("btnQuery");
  bool plain = button && button->isVisible() && button->isEnabled() &&
               button->text() == QString::fromUtf8("&Q 查询");
  return plain ? button : nullptr;
}

std::string Plain(QString text) { return S(text.remove('&')); }

class FormScreens : public ::testing::TestWithParam<PackageCase> {
 protected:
  void SetUp() override {
    std::string error;
    scenario_ = qntesting::Scenario::LoadFile(GetParam().scenario, error);
    ASSERT_NE(scenario_, nullptr) << error;
    scenario_->Install(context_);
    context_.SetDialogSystem(dialogs_);
    context_.SetMessageBoxes(std::make_shared<qntesting::RecordingMessageBoxes>());
    context_.SetFileDialogs(std::make_shared<qntesting::ScriptedFileDialogs>());
    qn::SetContext(&context_);
    ASSERT_GT(loader_.Load(GetParam().library, error), 0) << error;
    folder_ = QN_TEST_OUTPUT "/screens";
    QDir().mkpath(Q(folder_));
  }
  void TearDown() override {
    loader_.UnloadAll();
    qn::SetContext(nullptr);
  }

  // Saves the window and checks the rules on the form as it shows now.
  void Look(QWidget* window, QWidget* form, const std::string& shot) {
    QApplication::processEvents();
    std::string path = folder_ + "/" + GetParam().name + "_" + shot + ".png";
    EXPECT_TRUE(window->grab().save(Q(path), "PNG")) << path;
    for (const auto& fault : screens::LayoutFaults(form)) ADD_FAILURE() << shot << ": " << fault;
  }

  qn::TFrameworkContext context_;
  std::unique_ptr<qntesting::Scenario> scenario_;
  std::shared_ptr<qntesting::RecordingDialogs> dialogs_ = std::make_shared<qntesting::RecordingDialogs>();
  qn::TPackageLoader loader_;
  std::string folder_;
};

TEST_P(FormScreens, EveryPageOfEveryFormIsReadableAtTheHostsSize) {
  auto captions = qn::TUIStdClassFactory::Captions();
  EXPECT_EQ(captions.size(), GetParam().forms);
  for (const auto& caption : captions) {
    SCOPED_TRACE(caption);
    HostLikeWindow window;
    window.show();
    qn::TQNFrame* form = window.Open(caption);
    ASSERT_NE(form, nullptr);
    std::vector<QTabWidget*> page_controls = OuterPageControls(form);
    if (page_controls.empty()) Look(&window, form, caption);
    for (QTabWidget* pages : page_controls) {
      for (int i = 0; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        Look(&window, form, caption + "-" + Plain(pages->tabText(i)));
      }
      pages->setCurrentIndex(0);
    }
    if (QPushButton* query = PlainQueryButton(form)) {
      QTest::mouseClick(query, Qt::LeftButton);
      Look(&window, form, caption + "-查询之后");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Packages, FormScreens,
    ::testing::Values(PackageCase{"xsettleui", XSETTLEUI_LIBRARY, XSETTLEUI_SCENARIO, 15},
                      PackageCase{"orgunitui", ORGUNITUI_LIBRARY, ORGUNITUI_SCENARIO, 2},
                      PackageCase{"dayacctui", DAYACCTUI_LIBRARY, DAYACCTUI_SCENARIO, 5},
                      PackageCase{"devtimeui", DEVTIMEUI_LIBRARY, DEVTIMEUI_SCENARIO, 2}),
    [](const ::testing::TestParamInfo<PackageCase>& info) { return std::string(info.param.name); });

}  // namespace
