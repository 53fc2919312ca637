// Interest, transfer and report forms.
#include <gtest/gtest.h>

#include <QTest>

#include "qnframework/context.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"
#include "ua_interest_forms.h"
#include "xsettle_forms.h"

using namespace qn;
using qntesting::ScriptedReply;
using namespace xsettle;

// Currency dictionary 1008 holds two items, 1 and 2; today is fixed at 20070615.
class InterestForms : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    context.SetToday("20070615");
    dictionary->Set(1008, {{"1", "美元"}, {"2", "人民币"}});
    context.Dictionary().SetProvider(dictionary);
    SetContext(&context);
    TUIStdClassFactory::Clear();
    RegisterForms();
  }
  void TearDown() override {
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  // Creates a form by caption and casts it to the expected class; a wrong caption or class gives
  // null and records a failure.
  template <typename T>
  std::unique_ptr<T> Open(const char* caption) {
    std::unique_ptr<T> form(dynamic_cast<T*>(CreateForm(caption, nullptr)));
    EXPECT_NE(form, nullptr) << caption;
    return form;
  }
  static void Type(QWidget* edit, const char* text) {
    static_cast<QLineEdit*>(edit)->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

  TFrameworkContext context;
  std::shared_ptr<qntesting::ScriptedBackend> backend =
      std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::MapDictionary> dictionary =
      std::make_shared<qntesting::MapDictionary>();
};

TEST_F(InterestForms, EveryFormsMainCommandIsItsCaption) {
  // Refused so that 斩仓价试算, which queries customers when it opens, still gets an answer.
  backend->On("试算客户查询", {ScriptedReply::Refused(1, "无")});
  struct Case {
    const char* caption;
    const char* button;
  } cases[] = {{"质押利息查询", "btnQuery"},
               {"澜沁利息查询", "btnQuery"},
               {"斩仓价试算", "btnQuery"},
               {"追加保证金一览表", "btnQuery"},
               {"套利持仓表", "btnQuery"}};
  for (const auto& c : cases) {
    std::unique_ptr<TQNFrame> form(CreateForm(c.caption, nullptr));
    ASSERT_NE(form, nullptr);
    // Forms with a 试算客户 box get the field set directly, so their query button becomes enabled.
    if (auto* box = form->findChild<QComboBox*>("试算客户")) {
      form->WorkView.FieldByName("试算客户").SetString("C1");
      (void)box;
    }
    // Clearing the transcript drops calls made while the form opened, so exactly one command,
    // named as the caption, is counted per click.
    backend->ClearTranscript();
    auto* button = form->findChild<QPushButton*>(c.button);
    ASSERT_TRUE(button->isEnabled()) << c.caption;
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(backend->Transcript().size(), 1u) << c.caption;
    EXPECT_EQ(backend->Transcript()[0].command, c.caption);
  }
}

// The start date defaults to today, and add and delete are hidden. An empty transfer date gives a
// warning and moves focus, and nothing is sent.
TEST_F(InterestForms, PledgeTransferNeedsADateThenReportsCompletion) {
  auto form = Open<TfaqhQryPledgeInterest>("质押利息查询");
  EXPECT_EQ(form->WorkView.FieldByName("开始日期").GetAsString(), "20070615");
  EXPECT_TRUE(form->btnAdd->isHidden());
  EXPECT_TRUE(form->btnDelete->isHidden());
  Type(form->QueryPanel->Control("转帐日期"), "");
  ASSERT_TRUE(form->btnTransfer->isEnabled());
  QTest::mouseClick(form->btnTransfer, Qt::LeftButton);
  EXPECT_TRUE(backend->Transcript().empty());
  EXPECT_EQ(dialogs->Texts("warning"), (std::vector<std::string>{"转帐日期不能为空!"}));
  EXPECT_EQ(form->tsQuery->focusWidget(), form->QueryPanel->Control("转帐日期"));

  // The first transfer is refused with 已转帐 as an error; the second succeeds and reports 转帐完成.
  backend->On("质押利息转帐", {ScriptedReply::Refused(2, "已转帐"), ScriptedReply::Ok()});
  Type(form->QueryPanel->Control("转帐日期"), "20070616");
  QTest::mouseClick(form->btnTransfer, Qt::LeftButton);
  QTest::mouseClick(form->btnTransfer, Qt::LeftButton);
  EXPECT_EQ(dialogs->Texts("error"), (std::vector<std::string>{"已转帐"}));
  EXPECT_EQ(dialogs->Texts("info"), (std::vector<std::string>{"转帐完成"}));
  EXPECT_EQ(backend->Sent("质押利息转帐").back().Input("转帐日期"), "20070616");

  // A start after the end disables the query, the calculation and the transfer.
  Type(form->QueryPanel->Control("开始日期"), "20070620");
  EXPECT_FALSE(form->btnQuery->isEnabled());
  EXPECT_FALSE(form->btnCal->isEnabled());
  EXPECT_FALSE(form->btnTransfer->isEnabled());
}

TEST_F(InterestForms, PledgeCalculationRequeriesAndCorrectionSkipsTheTotalRow) {
  auto form = Open<TfaqhQryPledgeInterest>("质押利息查询");
  backend->On("质押利息计算");
  backend->On(
      "质押利息查询",
      {ScriptedReply::Rows(
          {"sstation1", "sdate0", "smarket_code", "drate1", "drate0", "damt0", "damt1"},
          {{"C1", "甲", "2", "1", "0", "1.5", "0"}, {"合计", "", "", "1", "0", "1.5", "0"}})});
  backend->On("质押利息保存");
  // Calculation is followed by a requery, in that order.
  QTest::mouseClick(form->btnCal, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 2u);
  EXPECT_EQ(backend->Transcript()[0].command, "质押利息计算");
  EXPECT_EQ(backend->Transcript()[1].command, "质押利息查询");

  // Row 1 is the 合计 total row: change stays on the query page and shows no dialog.
  form->Grid->SelectRow(1);
  QTest::mouseClick(form->btnChange, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
  EXPECT_TRUE(dialogs->Events().empty());

  form->Grid->SelectRow(0);
  QTest::mouseClick(form->btnChange, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
  EXPECT_FALSE(form->EditPanel->Control("币种")->isEnabled());
  Type(form->EditPanel->Control("实际质押利息"), "1.25");
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  auto saved = backend->Sent("质押利息保存");
  ASSERT_EQ(saved.size(), 1u);
  // The save sends exactly these four inputs in this order.
  EXPECT_EQ(saved[0].inputs,
            (std::vector<std::pair<std::string, std::string>>{
                {"客户号", "C1"}, {"币种", "2"}, {"实际质押罚息", "0"}, {"实际质押利息", "1.25"}}));
}

// The box lists "-" first, then one "code-name" item per customer row, so two rows give three
// items. The customer query goes out with an empty 客户号.
TEST_F(InterestForms, StopLossCustomerBoxFromTheCustomerQuery) {
  backend->On("试算客户查询",
              {ScriptedReply::Rows({"sstation1", "sdate0"}, {{"C1", "甲"}, {"C2", "乙"}})});
  auto form = Open<TfaqhCalStopLoss>("斩仓价试算");
  ASSERT_EQ(form->CustomerBox->count(), 3);
  EXPECT_EQ(form->CustomerBox->itemText(0), "-");
  EXPECT_EQ(form->CustomerBox->itemText(2), "C2-乙");
  EXPECT_EQ(backend->Transcript()[0].Input("客户号"), "");
  EXPECT_FALSE(form->btnQuery->isEnabled());
  form->CustomerBox->setCurrentIndex(2);
  // setCurrentIndex does not emit activated, so the signal is emitted by hand to copy C2 into
  // 试算客户.
  emit form->CustomerBox->activated(2);
  EXPECT_EQ(form->WorkView.FieldByName("试算客户").GetAsString(), "C2");
  backend->On("斩仓价试算");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  EXPECT_EQ(backend->Sent("斩仓价试算").at(0).Input("客户号"), "C2");

  // A refused customer query leaves the box empty and says nothing.
  *backend = qntesting::ScriptedBackend();
  backend->On("试算客户查询", {ScriptedReply::Refused(9, "无权限")});
  auto refused = Open<TfaqhCalStopLoss>("斩仓价试算");
  EXPECT_EQ(refused->CustomerBox->count(), 0);
  EXPECT_TRUE(dialogs->Events().empty());
}

// Typing a customer clears the class and typing a class clears the customer, so only the last one
// typed is sent.
TEST_F(InterestForms, MarginCallCustomerAndClassExcludeEachOther) {
  auto form = Open<TfaqhQryAddMoney>("追加保证金一览表");
  TWorkView& view = form->WorkView;
  Type(form->QueryPanel->Control("查询.客户类"), "A");
  Type(form->QueryPanel->Control("查询.客户号"), "C1");
  EXPECT_EQ(view.FieldByName("查询.客户类").GetAsString(), "");
  Type(form->QueryPanel->Control("查询.客户类"), "B");
  EXPECT_EQ(view.FieldByName("查询.客户号").GetAsString(), "");
  backend->On("追加保证金一览表");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  EXPECT_EQ(backend->Transcript().back().Input("客户类"), "B");
  EXPECT_EQ(backend->Transcript().back().Input("客户号"), "");
}

// 币种 starts at "2", and OK stays disabled until a customer is typed.
TEST_F(InterestForms, DiscountCalculationNeedsCustomerCurrencyAndAmount) {
  auto form = Open<TfaqhCalUndelivInterest>("未交割盈亏贴息计算");
  EXPECT_EQ(form->WorkView.FieldByName("币种").GetAsString(), "2");
  EXPECT_FALSE(form->btnOK->isEnabled());
  Type(form->InputPanel->Control("客户号"), "C1");
  EXPECT_TRUE(form->btnOK->isEnabled());
  Type(form->InputPanel->Control("日息率"), "1.123456789");
  backend->On("未交割盈亏贴息计算", {ScriptedReply::Ok({{"贴息", "88.5"}})});
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_EQ(form->WorkView.FieldByName("贴息").GetAsString(), "88.5");
  EXPECT_EQ(backend->Transcript().back().Input("日息率"),
            "1.12345678");  // the edit keeps 10 characters
  form->WorkView.FieldByName("日息率").SetString("0.123456789");
  // The eleven-character "0.123456789" set directly makes the field invalid.
  EXPECT_FALSE(form->WorkView.FieldByName("日息率").GetValid());
}

// OK stays enabled whatever the rate holds (its monitor leaves the rate out),
// so the calculation itself refuses a rate that is no number, or none: no
// request, no discount shown, the rate's edit in focus.
TEST_F(InterestForms, DiscountCalculationRefusesARateThatIsNoNumber) {
  auto form = Open<TfaqhCalUndelivInterest>("未交割盈亏贴息计算");
  backend->On("未交割盈亏贴息计算", {ScriptedReply::Ok({{"贴息", "128.57"}})});
  Type(form->InputPanel->Control("客户号"), "C1");
  QWidget* rate = form->InputPanel->Control("日息率");
  // Text that is not a number and empty text each get their own warning.
  const std::pair<const char*, const char*> cases[] = {{"abc", "日息率(放大10000倍)必须是数字！"},
                                                       {"", "日息率(放大10000倍)不能为空！"}};
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    Type(rate, text);
    // Focus is moved to OK first, so the focus check shows the refusal moved it back to the rate
    // edit.
    form->btnOK->setFocus();
    dialogs->Clear();
    ASSERT_TRUE(form->btnOK->isEnabled());
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_TRUE(backend->Transcript().empty());
    EXPECT_EQ(form->WorkView.FieldByName("贴息").GetAsString(), "");
    EXPECT_EQ(dialogs->Texts("warning"), std::vector<std::string>{message});
    EXPECT_EQ(form->focusWidget(), rate);
  }
  // A valid rate then sends exactly one request and shows the returned discount.
  Type(rate, "1.5");
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  EXPECT_EQ(form->WorkView.FieldByName("贴息").GetAsString(), "128.57");
}
