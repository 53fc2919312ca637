// The demo scenario that ships with the package: every form opens against it
// and its queries are answered, and the parameter tables take edits so an
// added row shows after the re-query.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qntesting/recording_services.h"
#include "qntesting/scenario.h"
#include "ua_gold_forms.h"
#include "ua_param_forms.h"
#include "xsettle_forms.h"

using namespace qn;

// Loads the demo scenario file into a fresh context with recording dialogs, then registers every
// form again on a cleared factory. A load failure stops the test with the loader's error text.
class DemoScenario : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    scenario = qntesting::Scenario::LoadFile(XSETTLE_DEMO_SCENARIO, error);
    ASSERT_NE(scenario, nullptr) << error;
    scenario->Install(context);
    context.SetDialogSystem(dialogs);
    SetContext(&context);
    // Clearing first makes the registry hold only this package's forms, which the caption count
    // relies on.
    TUIStdClassFactory::Clear();
    xsettle::RegisterForms();
  }
  void TearDown() override {
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  // Asserts that the button is enabled before clicking, because a click on a disabled button would
  // do nothing without any sign. The ASSERT only returns from this helper.
  static void Click(QPushButton* button) {
    ASSERT_TRUE(button->isEnabled()) << S(button->objectName());
    QTest::mouseClick(button, Qt::LeftButton);
  }

  TFrameworkContext context;
  std::unique_ptr<qntesting::Scenario> scenario;
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
};

TEST_F(DemoScenario, EveryFormOpensAndItsQueryIsAnswered) {
  // What a person would type first where a form's query needs it.
  const std::map<std::string, std::map<std::string, std::string>> typed = {
      {"外盘结算价计算", {{"品种", "AU"}}},
      {"设置黄金的息率表", {{"查询.日期", "20070615"}}},
      {"斩仓价试算", {{"试算客户", "C001"}}},
      {"未交割盈亏贴息计算", {{"客户号", "C001"}, {"提取金额", "1000"}, {"日息率", "1.5"}}},
  };
  auto captions = TUIStdClassFactory::Captions();
  // 15 is the two forms registered directly, plus the seven parameter tables, plus six from
  // RegisterInterestForms.
  ASSERT_EQ(captions.size(), 15u);
  for (const auto& caption : captions) {
    std::unique_ptr<TQNFrame> form(CreateForm(caption, nullptr));
    ASSERT_NE(form, nullptr) << caption;
    if (auto it = typed.find(caption); it != typed.end()) {
      for (const auto& [field, value] : it->second)
        form->WorkView.FieldByName(field).SetString(value);
    }
    // The template's own button and grid (an embedded form has its own).
    QPushButton* button = nullptr;
    TDatasetGrid* grid = nullptr;
    // Input-template forms have no grid, so for them only the click and its answer are checked.
    if (auto* query = dynamic_cast<TfaqhSimpleQueryTemp*>(form.get())) {
      button = query->btnQuery;
      grid = query->Grid;
    } else if (auto* params = dynamic_cast<TfaqhSetParamsTemp*>(form.get())) {
      button = params->btnQuery;
      grid = params->Grid;
    } else if (auto* input = dynamic_cast<TfaqhInputTemp*>(form.get())) {
      button = input->btnOK;
    }
    ASSERT_NE(button, nullptr) << caption;
    ASSERT_TRUE(button->isEnabled()) << caption;
    QTest::mouseClick(button, Qt::LeftButton);
    if (grid) {
      EXPECT_GT(grid->model()->rowCount(), 0) << caption;
    }
    // For a person to look at: every form with the demo's answers on it.
    form->resize(1000, 640);
    form->show();
    QApplication::processEvents();
    // One screenshot per form, named after its object name and written to the test output
    // directory.
    std::string shot =
        std::string(XSETTLE_TEST_OUTPUT) + "/xsettle_demo_" + S(form->objectName()) + ".png";
    EXPECT_TRUE(form->grab().save(Q(shot), "PNG")) << shot;
  }
  // Across all forms, the backend must report no unanswered requests and no error dialog may
  // appear.
  EXPECT_EQ(scenario->backend->Unanswered(), 0);
  EXPECT_EQ(dialogs->Texts("error"), std::vector<std::string>{});
}

// 客户号 is the only edit field of 设置试算客户, so filling it enables OK. The requery after the add must
// then show exactly one more row.
TEST_F(DemoScenario, ParameterTablesShowAnAddedRowAfterTheRequery) {
  std::unique_ptr<TQNFrame> frame(CreateForm("设置试算客户", nullptr));
  auto* form = dynamic_cast<xsettle::TfaqhParamsForm*>(frame.get());
  ASSERT_NE(form, nullptr);
  Click(form->btnQuery);
  int before = form->Grid->model()->rowCount();
  Click(form->btnAdd);
  form->WorkView.FieldByName("客户号").SetString("C009");
  Click(form->btnOK);
  EXPECT_EQ(form->Grid->model()->rowCount(), before + 1);
  EXPECT_TRUE(dialogs->Texts("error").empty());
}

// Only rows for 20070614 come back. Column 3 is 即期贷, shown with six decimals.
TEST_F(DemoScenario, GoldRateTableAnswersTheQueriedDateOnly) {
  std::unique_ptr<TQNFrame> frame(CreateForm("设置黄金的息率表", nullptr));
  auto* form = dynamic_cast<xsettle::TfaqhSetGoldInterest*>(frame.get());
  ASSERT_NE(form, nullptr);
  form->WorkView.FieldByName("查询.日期").SetString("20070614");
  Click(form->btnQuery);
  ASSERT_EQ(form->Grid->model()->rowCount(), 1);
  EXPECT_EQ(form->Grid->Model().CellText(0, 0), "纽约商品交易所");
  EXPECT_EQ(form->Grid->Model().CellText(0, 3), "0.044800");  // 即期贷, a rate
}
