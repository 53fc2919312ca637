// The day-end commands in packet terms and the five forms against the
// scripted back end, with plain message boxes answered from a queue.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include "dayacct_forms.h"
#include "qnframework/context.h"
#include "qnframeworkqt/qt_services.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"

using namespace qn;
using qntesting::DialogEvent;
using qntesting::ScriptedReply;

namespace {

using Map = std::map<std::string, std::string>;

const std::vector<std::string> kMerchantFields = {"lvol5", "scard1", "lvol1"};
// Parent 0 matches no merchant, so 10 and 20 become roots and 11 and 12 go under 10. That gives
// the two roots, one of them with two children, that the settlement test expects.
const std::vector<std::vector<std::string>> kMerchants = {
    {"10", "总店", "0"}, {"11", "第一食堂", "10"}, {"12", "第二食堂", "10"}, {"20", "超市", "0"}};
// Column order of the log query's reply. A reversal takes its serial number from lvol0. The grid
// shows lvol2 in column 1 and sserial2 in column 4, translated through the dictionaries set in
// SetUp.
const std::vector<std::string> kLogFields = {"lvol0",    "lvol2", "sorder1",   "sdate1",
                                             "sserial2", "damt0", "sstation0", "sstation1"};

// The merchant query is defined outside the package.
class MerchantQuery : public TCommandModule {
 public:
  // Registered under its own module, so the settlement form's MerchantRequest finds a definition.
  // As a fixture member it exists before SetUp runs and lasts the whole test.
  MerchantQuery() : TCommandModule("merchant") {
    Define({"商户信息主键查询2",
            {In("商户标识", TWVDataType::Integer), Out("返回码", TWVDataType::Integer),
             Out("查询结果集", TWVDataType::Object)}});
  }
};

}  // namespace

// Each test gets a context with a scripted back end, recording dialogs and message boxes, a fixed
// today, login values and dictionaries. The package is loaded on top of that context and unloaded
// before the context is withdrawn.
class DayAcct : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    context.SetMessageBoxes(boxes);
    // Sent by the reversal forms as both the start and the end date of the log query.
    context.SetToday("20070615");
    // The staff code becomes the operator number on the forms and is read again when the day-end
    // close is pressed. The other two values are the login fields prefixed to the settlement
    // commands.
    context.SetParamData("#职工代码", "1001");
    context.SetParamData("#营业部代码", "0101");
    context.SetParamData("#网卡地址", "00-1A-2B-3C-4D-5E");
    // The dictionaries the grids translate codes with. In the reversal test the log row's 847220
    // and 1001 show up in columns 1 and 4 under these names.
    dictionary->Set(-49, {{"6001", "第一食堂账户"}});
    dictionary->Set(-30, {{"1001", "张三"}});
    dictionary->Set(-38, {{"847220", "充值解款"}});
    context.Dictionary().SetProvider(dictionary);
    SetContext(&context);
    // Clearing before Load leaves only this package's forms registered. Clearing again after
    // Unload keeps them from leaking into the next test.
    TUIStdClassFactory::Clear();
    dayacct::Load();
  }
  void TearDown() override {
    dayacct::Unload();
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  template <typename T>
  std::unique_ptr<T> Open(const char* caption) {
    // CreateForm looks the form up by caption. dynamic_cast gives null when that caption makes
    // another form type, which each test's ASSERT_NE then reports.
    return std::unique_ptr<T>(dynamic_cast<T*>(CreateForm(caption, nullptr)));
  }
  // The map drops the order in which fields went out, so tests that care about order use Order
  // instead.
  Map Inputs(const qntesting::TranscriptEntry& e) { return Map(e.inputs.begin(), e.inputs.end()); }
  // The packet fields of a request in the order they went out.
  static std::vector<std::string> Order(const qntesting::TranscriptEntry& e) {
    std::vector<std::string> names;
    for (const auto& [name, value] : e.inputs) names.push_back(name);
    return names;
  }

  TFrameworkContext context;
  MerchantQuery merchant_query;
  std::shared_ptr<qntesting::ScriptedBackend> backend =
      std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::RecordingMessageBoxes> boxes =
      std::make_shared<qntesting::RecordingMessageBoxes>();
  std::shared_ptr<qntesting::MapDictionary> dictionary =
      std::make_shared<qntesting::MapDictionary>();
};

// For each command the test checks the binding (kind, function number, timeout, packet names of
// inputs and outputs). It also checks that the definition lists its non-output parameters in the
// same order as the table row.
TEST_F(DayAcct, CommandsInPacketTermsAndInTheirOrder) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Row {
    const char* id;
    TJQBindingKind kind;
    int function;
    int timeout;
    Pairs inputs;  // in the order the command lists them
    Map outputs;   // besides 返回码 and 返回信息
  };
  const auto Q = TJQBindingKind::Query;
  const auto P = TJQBindingKind::Processor;
  // Only the two settlement commands take these. with_login puts them ahead of the form's own
  // fields, which is also the order they are sent in.
  const Pairs login{
      {"#营业部代码", "sbranch_code0"}, {"#职工代码", "semp"}, {"#网卡地址", "sstation0"}};
  auto with_login = [&](const Pairs& m) {
    Pairs all = login;
    all.insert(all.end(), m.begin(), m.end());
    return all;
  };
  // Only the log query has a timeout, 60000 ms; every other row expects 0.
  const Row rows[] = {
      {"手动结账", Q, 900088, 0, {{"操作员代码", "scust_no"}}, {{"查询结果集", "@Dataset"}}},
      {"充值解款",
       P,
       847220,
       0,
       // clang-format off
       {{"操作员号", "scard0"}, {"密码", "semp_pwd"}, {"食堂账号", "sbank_acc"}, {"金额", "damt1"}, {"备注", "scert_addr"}},
       {{"查询结果集", "@Dataset"}}},
      {"充值解款冲正", P, 847221, 0, {{"操作员号", "scard0"}, {"密码", "semp_pwd"}, {"交易流水号", "lvol1"}},
       {{"被冲正流水号", "lvol1"}, {"冲正金额", "damt1"}, {"被冲账号", "sbank_acc"}, {"账户余额", "damt2"}}},
      // clang-format on
      {"消费结算",
       Q,
       847222,
       0,
       with_login({{"操作员号", "scard0"},
                   {"密码", "semp_pwd"},
                   {"商户账号", "sbank_acc"},
                   {"金额", "damt1"}}),
       {{"查询结果集", "@Dataset"}}},
      {"消费结算冲正",
       Q,
       847223,
       0,
       with_login({{"操作员号", "scard0"}, {"密码", "semp_pwd"}, {"交易流水号", "lvol1"}}),
       {{"查询结果集", "@Dataset"}}},
      {"交易流水详细信息查询解款冲正",
       Q,
       847171,
       60000,
       {{"采集开始日期", "scust_no"},
        {"采集开始时间", "sbank_pwd"},
        {"采集结束日期", "scust_no2"},
        {"采集结束时间", "sbank_pwd2"},
        {"流水号", "lvol0"},
        {"上传端流水号", "lvol1"},
        {"交易代码", "lvol2"},
        {"流水状态", "lvol3"},
        {"上传工作站标识", "lvol4"},
        {"交易发生设备标识", "lvol5"},
        {"交易卡号", "lvol6"},
        {"客户标识", "lvol9"},
        {"操作员代码", "sserial2"},
        {"学工号", "scust_auth"},
        {"设备物理ID", "semp_no"}},
       {{"查询结果集", "@Dataset"}}},
  };
  auto& registry = TCommandRegistry::Instance();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    const TJQWVBinding* b = registry.FindBinding(r.id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind, r.kind);
    EXPECT_EQ(b->request_type, r.function);
    EXPECT_EQ(b->timeout_ms, r.timeout);
    EXPECT_EQ(b->input_bindings, Map(r.inputs.begin(), r.inputs.end()));
    Map outputs = r.outputs;
    outputs["返回码"] = "@Return";
    outputs["返回信息"] = "vsmess";
    EXPECT_EQ(b->output_bindings, outputs);
    const TWVCommandTypeInfo* def = registry.FindDefinition(r.id);
    ASSERT_NE(def, nullptr);
    std::vector<std::string> defined, listed;
    for (const auto& p : def->params) {
      // Any kind other than Output counts as an input here, so the comparison covers every
      // parameter the command takes in, and covers them in order.
      if (p.kind != TWVParamKind::Output) defined.push_back(p.name);
    }
    for (const auto& [name, packet] : r.inputs) listed.push_back(name);
    EXPECT_EQ(defined, listed);
  }
  const TWVCommandTypeInfo* log = registry.FindDefinition("交易流水详细信息查询解款冲正");
  int integers = 0;
  // In the log query the eight integer inputs are lvol0, lvol1, lvol2, lvol3, lvol4, lvol5, lvol6
  // and lvol9. The dates, times and text IDs are not integers.
  for (const auto& p : log->params)
    integers += p.kind == TWVParamKind::Input && p.type == TWVDataType::Integer;
  EXPECT_EQ(integers, 8);
  EXPECT_EQ(registry.FindDefinition("充值解款冲正")->Param("冲正金额")->type, TWVDataType::Float);
}

TEST_F(DayAcct, DayEndCloseSendsTheStaffCode) {
  auto form = Open<dayacct::TfaDayClearAcc>("手动日结");
  ASSERT_NE(form, nullptr);
  // The form relabels the template's OK button and hides Cancel, so the close is a single action.
  EXPECT_EQ(form->btnOK->text().toStdString(), "手动结算");
  EXPECT_TRUE(form->btnCancel->isHidden());
  backend->On("手动结账", {ScriptedReply::Ok()});
  // Changing the staff code after the form is open proves the value is read at the click: 1002
  // goes out, not the 1001 set in SetUp.
  context.SetParamData("#职工代码", "1002");  // read when OK is pressed
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  EXPECT_EQ(backend->Transcript()[0].function, 900088);
  EXPECT_EQ(Inputs(backend->Transcript()[0]), (Map{{"scust_no", "1002"}}));
}

TEST_F(DayAcct, RemittanceAsksFirstAndShowsTheAnswer) {
  auto form = Open<dayacct::TfaqhfillTrans>("充值解款");
  ASSERT_NE(form, nullptr);
  // The query button is hidden; the remittance goes through btnFillTrans.
  EXPECT_TRUE(form->btnQuery->isHidden());
  EXPECT_EQ(form->WorkView.FieldByName("操作员号").GetAsString(), "1001");
  auto* password = form->findChild<QLineEdit*>("密码");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_EQ(password->maxLength(), 6);
  form->WorkView.FieldByName("密码").SetString("123456");
  form->WorkView.FieldByName("食堂账号").SetString("6001");
  form->WorkView.FieldByName("金额").SetString("1500.5");
  // The replies are used in the order of the sends: the first Yes gets the row, the second Yes
  // gets the refusal.
  backend->On("充值解款", {ScriptedReply::Rows({"damt1"}, {{"320.25"}}),
                           ScriptedReply::Refused(3, "密码错误")});

  // A No to the confirmation sends nothing.
  boxes->Answer(false);
  form->btnFillTrans->click();
  EXPECT_TRUE(backend->Transcript().empty());

  boxes->Answer(true);
  form->btnFillTrans->click();
  ASSERT_EQ(backend->Transcript().size(), 1u);
  EXPECT_EQ(backend->Transcript()[0].function, 847220);
  EXPECT_EQ(Inputs(backend->Transcript()[0]), (Map{{"scard0", "1001"},
                                                   {"semp_pwd", "123456"},
                                                   {"sbank_acc", "6001"},
                                                   {"damt1", "1500.5"},
                                                   {"scert_addr", ""}}));
  // The reply's dataset fills the grid, so 320.25 lands in its first cell.
  EXPECT_EQ(form->Grid->Model().CellText(0, 0), "320.25");

  // A refusal is shown as an error, not as a result.
  boxes->Answer(true);
  form->btnFillTrans->click();
  EXPECT_EQ(dialogs->Texts("error"), std::vector<std::string>{"密码错误"});
  // No, Yes, then the result box with empty text because the first reply carried no message, then
  // the last Yes. The refusal adds no result box.
  EXPECT_EQ(boxes->Events(), (std::vector<DialogEvent>{{"ask", "你确定要进行充值解款操作吗？"},
                                                       {"ask", "你确定要进行充值解款操作吗？"},
                                                       {"ok", ""},
                                                       {"ask", "你确定要进行充值解款操作吗？"}}));
  EXPECT_EQ(boxes->Unexpected(), 0);
}

TEST_F(DayAcct, RemittanceReversalQueriesTodaysLogAndReversesTheCurrentRow) {
  auto form = Open<dayacct::TfaqhfillReTrans>("充值解款冲正");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->btnReverse->text().toStdString(), "解款冲正");
  EXPECT_EQ(form->WorkView.FieldByName("操作员号").GetAsString(), "1001");
  EXPECT_EQ(form->WorkView1.FieldByName("操作员代码").DefaultValue(), "1001");

  // The empty log: nothing to reverse.
  boxes->Answer(true);
  form->btnReverse->click();
  EXPECT_EQ(boxes->Events().back(), (DialogEvent{"ok", "没有要冲正的交易！"}));
  EXPECT_TRUE(backend->Transcript().empty());

  backend->On(
      "交易流水详细信息查询解款冲正",
      {ScriptedReply::Rows(kLogFields,
                           {{"501", "847220", "20070615", "093000", "1001", "800", "6001", ""},
                            {"502", "847220", "20070615", "101500", "1001", "650", "6001", ""}})});
  ScriptedReply reversed = ScriptedReply::Ok({{"lvol1", "502"}, {"damt1", "650"}});
  reversed.message = "冲正成功";
  backend->On("充值解款冲正", {reversed});
  form->WorkView1.FieldByName("流水号").SetString("77");
  // The query button depends on the reversal work view's password, not on the log view's fields.
  EXPECT_FALSE(form->btnQuery->isEnabled());  // no password yet
  form->WorkView.FieldByName("密码").SetString("654321");
  ASSERT_TRUE(form->btnQuery->isEnabled());
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  const auto& query = backend->Transcript()[0];
  EXPECT_EQ(query.function, 847171);
  EXPECT_EQ(query.timeout_ms, 60000);
  Map sent = Inputs(query);
  EXPECT_EQ(sent["scust_no"], "20070615");
  EXPECT_EQ(sent["scust_no2"], "20070615");
  EXPECT_EQ(sent["lvol2"], "847220");
  for (const char* zero : {"lvol0", "lvol1", "lvol3", "lvol4", "lvol5", "lvol6", "lvol9"})
    EXPECT_EQ(sent[zero], "0") << zero;
  // The fields go out in the order the log query's definition lists them.
  EXPECT_EQ(Order(query),
            (std::vector<std::string>{"scust_no", "sbank_pwd", "scust_no2", "sbank_pwd2", "lvol0",
                                      "lvol1", "lvol2", "lvol3", "lvol4", "lvol5", "lvol6", "lvol9",
                                      "sserial2", "scust_auth", "semp_no"}));
  ASSERT_EQ(form->Grid->model()->rowCount(), 2);
  EXPECT_EQ(form->Grid->Model().CellText(0, 1), "充值解款");
  EXPECT_EQ(form->Grid->Model().CellText(0, 4), "张三");

  boxes->Answer(false);
  form->btnReverse->click();
  EXPECT_EQ(backend->Transcript().size(), 1u);

  // Row 1 holds serial 502, so 502 is what goes out as lvol1 below, together with the password
  // from the reversal view.
  form->Grid->SelectRow(1);
  boxes->Answer(true);
  form->btnReverse->click();
  ASSERT_EQ(backend->Transcript().size(), 2u);
  EXPECT_EQ(backend->Transcript()[1].function, 847221);
  EXPECT_EQ(Inputs(backend->Transcript()[1]),
            (Map{{"scard0", "1001"}, {"semp_pwd", "654321"}, {"lvol1", "502"}}));
  // The result box shows the reply's message and follows the confirmation question.
  EXPECT_EQ(boxes->Events().back(), (DialogEvent{"ok", "冲正成功"}));
  EXPECT_EQ(boxes->Events()[boxes->Events().size() - 2].text, "你确定要进行冲正解款冲正操作吗？");
}

TEST_F(DayAcct, SettlementReversalSendsTheLoginValues) {
  auto form = Open<dayacct::TfaqhreConsumeBalance>("消费结算冲正");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->btnReverse->text().toStdString(), "结算冲正");
  EXPECT_EQ(form->WorkView1.FieldByName("操作员代码").DefaultValue(), "");
  backend->On("交易流水详细信息查询解款冲正",
              {ScriptedReply::Rows(kLogFields, {{"900", "847222"}})});
  backend->On("消费结算冲正", {ScriptedReply::Refused(8, "流水已冲正")});
  form->WorkView.FieldByName("密码").SetString("654321");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  // This form filters the log by the settlement's trade code 847222, where the remittance reversal
  // uses 847220.
  EXPECT_EQ(backend->Transcript()[0].Input("lvol2"), "847222");
  boxes->Answer(true);
  form->btnReverse->click();
  ASSERT_EQ(backend->Transcript().size(), 2u);
  Map sent = Inputs(backend->Transcript()[1]);
  EXPECT_EQ(backend->Transcript()[1].function, 847223);
  EXPECT_EQ(sent["lvol1"], "900");
  EXPECT_EQ(sent["sbranch_code0"], "0101");
  EXPECT_EQ(sent["semp"], "1001");
  EXPECT_EQ(sent["sstation0"], "00-1A-2B-3C-4D-5E");
  EXPECT_EQ(Order(backend->Transcript()[1]),
            (std::vector<std::string>{"sbranch_code0", "semp", "sstation0", "scard0", "semp_pwd",
                                      "lvol1"}));
  // A refusal goes to the error dialog, so the last message box is still the question.
  EXPECT_EQ(dialogs->Texts("error"), std::vector<std::string>{"流水已冲正"});
  EXPECT_EQ(boxes->Events().back().kind, "ask");  // no result box after a refusal
}

TEST_F(DayAcct, SettlementUsesTheSelectedMerchantFromTheStart) {
  // The merchant query runs while the form opens, so both replies are scripted before Open.
  backend->On("商户信息主键查询2", {ScriptedReply::Rows(kMerchantFields, kMerchants)});
  ScriptedReply settled = ScriptedReply::Rows({"lvol1", "damt1"}, {{"3001", "12800.5"}});
  settled.message = "结算完成";
  backend->On("消费结算", {settled});
  auto form = Open<dayacct::TfaqhconsumeBalance>("消费结算");
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  // The merchant query goes out with 0 as the merchant ID.
  EXPECT_EQ(Inputs(backend->Transcript()[0]), (Map{{"商户标识", "0"}}));
  EXPECT_FALSE(form->IsWaiting());
  EXPECT_EQ(form->btnQuery->text().toStdString(), "消费结算");
  ASSERT_EQ(form->tvMerchant->topLevelItemCount(), 2);
  EXPECT_EQ(form->tvMerchant->topLevelItem(0)->childCount(), 2);
  // Once the tree is built, the dataset object in the work view is released.
  EXPECT_EQ(form->WorkView.FieldByName("商户列表").GetAsObject(), nullptr);  // released
  // The first node is selected, and it is the merchant a settlement uses.
  ASSERT_TRUE(form->CurrentMerchant().has_value());
  EXPECT_EQ(form->CurrentMerchant()->id, 10);
  EXPECT_EQ(form->lblMerchant->text().toStdString(), "当前选择的商户：总店");

  // A No sends nothing, even with a merchant selected.
  boxes->Answer(false);
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  EXPECT_EQ(backend->Transcript().size(), 1u);

  // Child 1 of root 10 is merchant 12, so 12 goes out as the account (sbank_acc).
  form->tvMerchant->setCurrentItem(form->tvMerchant->topLevelItem(0)->child(1));
  EXPECT_EQ(form->lblMerchant->text().toStdString(), "当前选择的商户：第二食堂");
  form->WorkView.FieldByName("金额").SetString("12800.5");
  boxes->Answer(true);
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 2u);
  const auto& sent = backend->Transcript()[1];
  EXPECT_EQ(sent.function, 847222);
  // The settlement is sent even with an empty password; only the merchant and the amount come from
  // the form.
  EXPECT_EQ(Inputs(sent), (Map{{"scard0", "1001"},
                               {"semp_pwd", ""},
                               {"sbank_acc", "12"},
                               {"damt1", "12800.5"},
                               {"sbranch_code0", "0101"},
                               {"semp", "1001"},
                               {"sstation0", "00-1A-2B-3C-4D-5E"}}));
  EXPECT_EQ(Order(sent), (std::vector<std::string>{"sbranch_code0", "semp", "sstation0", "scard0",
                                                   "semp_pwd", "sbank_acc", "damt1"}));
  EXPECT_EQ(boxes->Events().back(), (DialogEvent{"ok", "结算完成"}));
  // Column 1 of the result shows 12800.5 as 12800.50.
  EXPECT_EQ(form->Grid->Model().CellText(0, 1), "12800.50");

  form->resize(900, 460);
  form->show();
  EXPECT_TRUE(form->grab().save(QN_TEST_OUTPUT "/dayacct_settle_tree.png", "PNG"));
}

TEST_F(DayAcct, SettlementWithoutAMerchantSendsNothing) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool failed;
  };
  const Case cases[] = {{"empty list", ScriptedReply::Rows(kMerchantFields, {}), false},
                        {"refused", ScriptedReply::Refused(2, "无权限"), true},
                        {"no reply", ScriptedReply::Lost(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh back end, so the transcript count below counts only that case's
    // merchant query and no reply carries over.
    backend = std::make_shared<qntesting::ScriptedBackend>();
    context.SetBackend(backend);
    dialogs->Clear();
    backend->On("商户信息主键查询2", {c.reply});
    auto form = Open<dayacct::TfaqhconsumeBalance>("消费结算");
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->IsWaiting());
    EXPECT_EQ(form->tvMerchant->topLevelItemCount(), 0);
    EXPECT_EQ(form->tvMerchant->currentItem(), nullptr);
    // An empty list is not an error. A refusal or a lost reply brings one message asking to retry,
    // and no error dialog.
    EXPECT_EQ(dialogs->Texts("message"),
              c.failed ? std::vector<std::string>{"商户信息查询出错，请重新执行该操作！"}
                       : std::vector<std::string>{});
    EXPECT_TRUE(dialogs->Texts("error").empty());
    // With no merchant selected the click asks for one and sends no settlement.
    QTest::mouseClick(form->btnQuery, Qt::LeftButton);
    EXPECT_EQ(backend->Transcript().size(), 1u);  // only the merchant query
    EXPECT_EQ(boxes->Events().back(), (DialogEvent{"ok", "请先在商户树中选择一个商户！"}));
  }
}

// The remittance and the settlement with an amount their form marks invalid:
// asked and answered Yes, the request is still not sent. The refusal comes as
// a warning box naming the amount, the amount's edit gets the focus, and the
// form's button stays enabled. A picture of each form with its warning box
// is left for a person to look at.
TEST_F(DayAcct, AmountsTheFormMarksInvalidAreNeverSent) {
  backend->On("商户信息主键查询2", {ScriptedReply::Rows(kMerchantFields, kMerchants)});
  backend->On("充值解款", {ScriptedReply::Ok()});
  backend->On("消费结算", {ScriptedReply::Ok()});
  // Used as the caption of the real warning box these cases show.
  context.application_title = "校园一卡通管理系统";
  struct Case {
    const char* caption;
    const char* amount;
    const char* message;
    const char* shot;
  };
  const Case cases[] = {
      {"充值解款", "abc", "金额必须是数字！", "/dayacct_remittance_invalid_amount.png"},
      {"消费结算", "-50", "金额不能是负数！", "/dayacct_settle_invalid_amount.png"},
      {"消费结算", "12.345", "金额最多 2 位小数！", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " " + c.amount);
    std::unique_ptr<TQNFrame> form(CreateForm(c.caption, nullptr));
    ASSERT_NE(form, nullptr);
    auto dialogs_of_form = std::make_shared<QtDialogSystem>(form.get());
    context.SetDialogSystem(dialogs_of_form);
    form->resize(900, 460);
    form->show();
    // Drops the merchant query sent at open, so Sent counts only this case's request.
    backend->ClearTranscript();
    auto* amount = form->findChild<QLineEdit*>("金额");
    ASSERT_NE(amount, nullptr);
    // With the password set, the amount is the only field that can fail.
    form->WorkView.FieldByName("密码").SetString("123456");
    amount->selectAll();
    // selectAll followed by typing replaces the field's text through the edit, as a user would.
    QTest::keyClicks(amount, c.amount);
    ASSERT_EQ(form->WorkView.FieldByName("金额").GetAsString(), c.amount);
    auto* button = form->findChild<QPushButton*>(
        std::string(c.caption) == "充值解款" ? "btnFillTrans" : "btnQuery");
    ASSERT_NE(button, nullptr);
    button->setFocus();

    // The warning box is modal: it is read, pictured over its form and closed
    // from inside its own loop.
    std::string shown;
    QTimer watcher;
    watcher.setInterval(0);
    // The zero-interval timer fires inside the modal box's own event loop. It polls until a box is
    // active, then stops so that box is handled once.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      watcher.stop();
      shown = box->text().toStdString();
      if (c.shot) {
        QPixmap picture = form->grab();
        QPixmap over = box->grab();
        QPainter painter(&picture);
        // Centres the box over the form: a 300-pixel-wide box over a 900-pixel form is drawn at x
        // = 300.
        painter.drawPixmap((picture.width() - over.width()) / 2,
                           (picture.height() - over.height()) / 2, over);
        painter.end();
        EXPECT_TRUE(picture.save(QString::fromUtf8(QN_TEST_OUTPUT) + c.shot, "PNG"));
      }
      box->accept();
    });
    watcher.start();
    boxes->Answer(true);
    QTest::mouseClick(button, Qt::LeftButton);
    // Stops the timer in case no box appeared, so it cannot fire during the next case.
    watcher.stop();
    EXPECT_EQ(shown, c.message);
    EXPECT_TRUE(backend->Sent(c.caption).empty());
    EXPECT_EQ(form->focusWidget(), amount);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(boxes->Events().back().kind, "ask");  // no result box
    context.SetDialogSystem(dialogs);

    // Mended, the same click sends.
    amount->selectAll();
    // Replacing the amount with 50 and clicking again sends exactly one request with damt1 "50".
    QTest::keyClicks(amount, "50");
    boxes->Answer(true);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(backend->Sent(c.caption).size(), 1u);
    EXPECT_EQ(backend->Sent(c.caption)[0].Input("damt1"), "50");
  }
  EXPECT_EQ(boxes->Unexpected(), 0);
}

// A reversal goes out only with a password and the serial number of the log
// row: a log reply without the serial number column, or a cleared password,
// stops it with a warning, and the log can still be queried afterwards.
TEST_F(DayAcct, ReversalWithoutSerialNumberOrPasswordIsNotSent) {
  auto form = Open<dayacct::TfaqhfillReTrans>("充值解款冲正");
  ASSERT_NE(form, nullptr);
  // The first reply has no lvol0 column and the second has one, so the first query's row cannot be
  // reversed and the second's can.
  backend->On("交易流水详细信息查询解款冲正",
              {ScriptedReply::Rows({"lvol2", "sorder1", "damt0"}, {{"847220", "20070615", "800"}}),
               ScriptedReply::Rows(kLogFields, {{"501", "847220"}})});
  backend->On("充值解款冲正", {ScriptedReply::Ok()});
  form->WorkView.FieldByName("密码").SetString("654321");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(form->Grid->model()->rowCount(), 1);

  boxes->Answer(true);
  form->btnReverse->click();
  EXPECT_TRUE(backend->Sent("充值解款冲正").empty());
  // The warning leaves the form usable: the query button stays enabled and the log can be queried
  // again.
  EXPECT_EQ(dialogs->Texts("warning"), std::vector<std::string>{"交易流水号不能为空！"});
  EXPECT_TRUE(form->btnQuery->isEnabled());

  QTest::mouseClick(form->btnQuery, Qt::LeftButton);  // now with the serial numbers
  auto* password = form->findChild<QLineEdit*>("密码");
  password->selectAll();
  QTest::keyClick(password, Qt::Key_Delete);
  ASSERT_EQ(form->WorkView.FieldByName("密码").GetAsString(), "");
  form->btnReverse->setFocus();
  dialogs->Clear();
  boxes->Answer(true);
  form->btnReverse->click();
  EXPECT_TRUE(backend->Sent("充值解款冲正").empty());
  EXPECT_EQ(dialogs->Texts("warning"), std::vector<std::string>{"密码不能为空！"});
  EXPECT_EQ(form->focusWidget(), password);

  // Retyping the password is enough: the same row's serial 501 now goes out.
  QTest::keyClicks(password, "654321");
  boxes->Answer(true);
  form->btnReverse->click();
  ASSERT_EQ(backend->Sent("充值解款冲正").size(), 1u);
  EXPECT_EQ(backend->Sent("充值解款冲正")[0].Input("lvol1"), "501");
  EXPECT_EQ(boxes->Unexpected(), 0);
}
