// Requests: what goes out (fields, fixed values, login values, packet names)
// and what comes back (outputs, 返回码/返回信息, datasets), with the failure policy.
#include "qnframework/request.h"

#include <gtest/gtest.h>

#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframework/workview.h"
#include "qntesting/scripted_backend.h"
#include "testing/temp_dir.h"

using namespace qn;
using qntesting::ScriptedBackend;
using qntesting::ScriptedReply;

// Every test runs against a scripted back end and a context that carries two login values, #职工代码
// E007 and #营业部代码 B01, which requests read by name from the context instead of the work view. 返回码
// and 返回信息 start at 999 and 未调用 so a test can tell whether a send wrote them.
class RequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetParamData("#职工代码", "E007");
    context.SetParamData("#营业部代码", "B01");
    SetContext(&context);
    view.AddField({.name = "操作员号"});
    view.AddField({.name = "密码", .password = true});
    view.AddField({.name = "金额", .type = TWVDataType::Float});
    view.AddField({.name = "查询结果集", .type = TWVDataType::Object});
    view.AddField({.name = "返回码", .type = TWVDataType::Integer, .default_value = "999"});
    view.AddField({.name = "返回信息", .default_value = "未调用"});
    view.AddField({.name = "账户余额"});
  }
  // The context is a fixture member, so it is unset before the fixture goes away.
  void TearDown() override { SetContext(nullptr); }

  TFrameworkContext context;
  std::shared_ptr<ScriptedBackend> backend = std::make_shared<ScriptedBackend>();
  TWorkView view;
};

// Without a command definition the request goes out as function 0, keyed by parameter names in the
// request's order. Outputs are not sent, a fixed value goes as given, and #职工代码 is filled from the
// context (E007). On success 返回码 becomes 0 and 返回信息 empty.
TEST_F(RequestTest, UnboundCommandSendsParameterNamesAndWritesOutputsBack) {
  backend->On("结算价录入", {ScriptedReply::Ok({{"账户余额", "12.5"}})});
  view.FieldByName("操作员号").SetString("op1");
  view.FieldByName("金额").SetFloat(10.25);
  TWVRequest request("结算价录入");
  request.Param("操作员号")
      .Param("金额")
      .Fixed("操作类别", "1")
      .Param("#职工代码")
      .Param("返回码", TWVParamKind::Output)
      .Param("返回信息", TWVParamKind::Output)
      .Param("账户余额", TWVParamKind::Output);
  request.SendCommand(view);

  ASSERT_EQ(backend->Transcript().size(), 1u);
  const auto& sent = backend->Transcript()[0];
  EXPECT_EQ(sent.function, 0);
  EXPECT_EQ(sent.inputs,
            (std::vector<std::pair<std::string, std::string>>{
                {"操作员号", "op1"}, {"金额", "10.25"}, {"操作类别", "1"}, {"#职工代码", "E007"}}));
  EXPECT_EQ(view.FieldByName("返回码").GetAsInteger(), 0);
  EXPECT_EQ(view.FieldByName("返回信息").GetAsString(), "");
  EXPECT_EQ(view.FieldByName("账户余额").GetAsString(), "12.5");
}

// The definition and binding turn parameter names into packet names, so the envelope carries
// 847222, 60000 ms and keys such as scard0, never 操作员号. Both login values are sent though the
// request never names them, because the definition lists them.
TEST_F(RequestTest, BoundCommandUsesPacketNamesFunctionNumberTimeOutAndLoginParameters) {
  TCommandModule def("TdmDef"), imp("TdmImp");
  def.Define(
      {"消费结算", WithReturnPair({In("#营业部代码"), In("#职工代码"), In("操作员号"), In("密码"),
                                   In("金额", TWVDataType::Float), Out("账户余额")})});
  imp.Bind(
      {.id = "消费结算",
       .request_type = 847222,
       .timeout_ms = 60000,
       .input_bindings = {{"#营业部代码", "sbranch_code0"},
                          {"#职工代码", "semp"},
                          {"操作员号", "scard0"},
                          {"密码", "semp_pwd"},
                          {"金额", "damt1"}},
       .output_bindings = {{"返回码", "@Return"}, {"返回信息", "vsmess"}, {"账户余额", "damt2"}}});
  // The reply carries both damt2 and 账户余额; the output is read through its binding, so 账户余额 gets
  // 88.5 and the reply's own 账户余额 entry is ignored.
  backend->AddRule({.function = 847222,
                    .replies = {ScriptedReply::Ok({{"damt2", "88.5"}, {"账户余额", "wrong"}})}});
  view.FieldByName("操作员号").SetString("op1");
  view.FieldByName("密码").SetString("secret");
  view.FieldByName("金额").SetString("3");
  TWVRequest request("消费结算");
  request.Param("操作员号")
      .Param("密码")
      .Param("金额")
      .Param("返回码", TWVParamKind::Output)
      .Param("返回信息", TWVParamKind::Output)
      .Param("账户余额", TWVParamKind::Output);
  request.SendCommand(view);

  const auto& sent = backend->Transcript().at(0);
  EXPECT_EQ(sent.function, 847222);
  EXPECT_EQ(sent.timeout_ms, 60000);
  EXPECT_EQ(sent.Input("scard0"), "op1");
  EXPECT_EQ(sent.Input("semp_pwd"), "secret");
  EXPECT_EQ(sent.Input("damt1"), "3");
  EXPECT_EQ(sent.Input("semp"), "E007");
  EXPECT_EQ(sent.Input("sbranch_code0"), "B01");
  EXPECT_FALSE(sent.Has("操作员号"));
  EXPECT_EQ(view.FieldByName("账户余额").GetAsString(), "88.5");
}

TEST_F(RequestTest, InputsGoOutInTheOrderOfTheDefinitionWhateverTheRequestsOrder) {
  // Login values first in the definition, dates before times: the request
  // binds them in another order, the envelope follows the definition.
  TCommandModule def("TdmDef"), imp("TdmImp");
  def.Define({"消费结算",
              WithReturnPair({In("#营业部代码"), In("#职工代码"), In("操作员号"), In("密码"),
                              In("开始日期"), In("开始时间"), In("结束日期"), In("结束时间")})});
  imp.Bind({.id = "消费结算",
            .request_type = 847222,
            .input_bindings = {{"#营业部代码", "sbranch_code0"},
                               {"#职工代码", "semp"},
                               {"操作员号", "scard0"},
                               {"密码", "semp_pwd"},
                               {"开始日期", "scust_no"},
                               {"开始时间", "sbank_pwd"},
                               {"结束日期", "scust_no2"},
                               {"结束时间", "sbank_pwd2"}}});
  backend->AddRule({.function = 847222, .replies = {ScriptedReply::Ok()}});
  for (const char* f : {"开始日期", "结束日期", "开始时间", "结束时间"}) view.AddField({.name = f});
  view.FieldByName("操作员号").SetString("op1");
  view.FieldByName("开始时间").SetString("080000");
  TWVRequest request("消费结算");
  request.Param("操作员号")
      .Param("开始日期")
      .Param("结束日期")
      .Param("开始时间")
      .Param("结束时间")
      .Fixed("不在定义中", "x")
      .Param("密码");
  request.SendCommand(view);

  std::vector<std::string> order;
  for (const auto& [name, value] : backend->Transcript().at(0).inputs) order.push_back(name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"sbranch_code0", "semp", "scard0", "semp_pwd", "scust_no",
                                      "sbank_pwd", "scust_no2", "sbank_pwd2", "不在定义中"}));
}

TEST_F(RequestTest, WrittenTranscriptMasksPasswordsByParameterNotByPacketName) {
  // 密码 is a password (its field says so, and so does its name); the start
  // time travels in a packet field whose name holds "pwd" but is no secret.
  TCommandModule def("TdmDef"), imp("TdmImp");
  def.Define(
      {"冲正", WithReturnPair({In("操作员号"), In("密码"), In("开始时间"), In("交易密码")})});
  imp.Bind({.id = "冲正",
            .request_type = 847221,
            .input_bindings = {{"操作员号", "scard0"},
                               {"密码", "semp_pwd"},
                               {"开始时间", "sbank_pwd"},
                               {"交易密码", "sstation1"}}});
  backend->AddRule({.function = 847221, .replies = {ScriptedReply::Ok()}});
  view.AddField({.name = "开始时间"});
  view.AddField({.name = "交易密码"});
  view.FieldByName("操作员号").SetString("op1");
  view.FieldByName("密码").SetString("654321");
  view.FieldByName("开始时间").SetString("080000");
  TWVRequest request("冲正");
  request.Param("操作员号").Param("密码").Param("开始时间").Param("交易密码");
  request.SendCommand(view);

  const auto& sent = backend->Transcript().at(0);
  EXPECT_EQ(sent.Input("semp_pwd"), "654321");  // the back end gets the password itself
  // The secret list names the packet fields of 密码 (marked password) and 交易密码 (by its name), but
  // not sbank_pwd, whose parameter is a plain time.
  EXPECT_EQ(sent.secret, (std::vector<std::string>{"semp_pwd", "sstation1"}));
  testing_support::TempDir dir;
  // Only the written copy is masked: a non-empty secret becomes ******, while 交易密码, never set, is
  // written as an empty string.
  ASSERT_TRUE(backend->WriteTranscript((dir / "t.jsonl").string()));
  std::string written = testing_support::TempDir::ReadFile(dir / "t.jsonl");
  EXPECT_EQ(written.find("654321"), std::string::npos) << written;
  EXPECT_NE(written.find("\"semp_pwd\":\"******\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"sstation1\":\"\""), std::string::npos) << written;  // empty stays empty
  EXPECT_NE(written.find("\"sbank_pwd\":\"080000\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"scard0\":\"op1\""), std::string::npos) << written;
}

// The reply's rows become a dataset stored in the object field, stamped with the request's
// owner_class and parameters, marked done and listed in the context's database.
TEST_F(RequestTest, DatasetComesBackAsObjectWithTheRequestBehindIt) {
  backend->On("查询", {ScriptedReply::Rows({"sdate2", "Price"}, {{"0706", "1"}, {"0712", "2"}})});
  view.FieldByName("密码").SetString("pw");
  TWVRequest request("查询");
  request.owner_class = "TfaqhTest";
  request.Param("密码").Param("查询结果集", TWVParamKind::Output);
  request.SendCommand(view);
  auto ds = view.FieldByName("查询结果集").GetAsObject();
  ASSERT_NE(ds, nullptr);
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(ds->FieldAsString("sdate2"), "0706");
  EXPECT_EQ(ds->owner_class, "TfaqhTest");
  EXPECT_TRUE(ds->done);
  ASSERT_EQ(ds->params.size(), 1u);
  // The single recorded parameter is 密码, kept as secret because its field is a password.
  EXPECT_TRUE(ds->params[0].secret);
  ASSERT_EQ(context.Database()->Datasets().size(), 1u);
  bool told = false;
  ds->destroyed.Connect([&](TJQDataset*) { told = true; });
  // The field, the local pointer and the request each hold the dataset; only when all three let go
  // does destroyed fire and the database list empty out.
  view.FieldByName("查询结果集").Reset();
  ds.reset();
  request = TWVRequest();
  EXPECT_TRUE(told);
  EXPECT_TRUE(context.Database()->Datasets().empty());
}

// Each case pairs a reply with check_return and the expected outcome. A refusal raises only when
// check_return is set, and with an empty message the exception text is built from the code while
// 返回信息 is written empty. A lost reply raises either way with code -1. after_exec runs only when
// nothing is raised.
TEST_F(RequestTest, FailuresRaiseAfterWritingTheReturnPairBack) {
  struct Case {
    ScriptedReply reply;
    bool check;
    bool raises;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {ScriptedReply::Refused(7, "余额不足"), true, true, 7, "余额不足"},
      {ScriptedReply::Refused(7, ""), true, true, 7, "请求失败，返回码 7"},
      {ScriptedReply::Refused(7, "余额不足"), false, false, 7, "余额不足"},
      {ScriptedReply::Lost("time-out"), true, true, -1, "time-out"},
      {ScriptedReply::Lost("time-out"), false, true, -1, "time-out"},
  };
  for (const auto& c : cases) {
    ScriptedBackend* b = backend.get();
    *b = ScriptedBackend();
    b->On("转帐", {c.reply});
    view.Reset();
    TWVRequest request("转帐");
    request.check_return = c.check;
    bool after = false;
    request.after_exec = [&](TWVRequest&) { after = true; };
    request.Param("返回码", TWVParamKind::Output).Param("返回信息", TWVParamKind::Output);
    std::string raised;
    try {
      request.SendCommand(view);
    } catch (const ERequestFailed& e) {
      raised = e.what();
      EXPECT_EQ(e.ReturnCode(), c.code);
    }
    EXPECT_EQ(!raised.empty(), c.raises) << c.message;
    if (c.raises) {
      EXPECT_EQ(raised, c.message);
    }
    EXPECT_EQ(after, !c.raises);
    EXPECT_EQ(view.FieldByName("返回码").GetAsInteger(), c.code);
    // For a lost reply 返回信息 is not checked.
    if (c.code != -1) {
      std::string written = c.message == std::string("请求失败，返回码 7") ? "" : c.message;
      EXPECT_EQ(view.FieldByName("返回信息").GetAsString(), written);
    }
  }
}

// Both a missing back end and a missing context throw ERequestFailed instead of returning quietly.
TEST_F(RequestTest, NoBackEndOrNoContextRaisesInsteadOfSucceeding) {
  context.SetBackend(nullptr);
  TWVRequest request("任何命令");
  EXPECT_THROW(request.SendCommand(view), ERequestFailed);
  SetContext(nullptr);
  EXPECT_THROW(request.SendCommand(view), ERequestFailed);
}

// A request never sends what its work view marks invalid: the first invalid
// input field stops it, named by its caption, and nothing goes out. Outputs,
// fixed values and login values are not the form's input and are not checked.
TEST_F(RequestTest, InvalidBoundInputStopsTheRequestBeforeAnythingIsSent) {
  // Each field carries one kind of rule. They are a required integer, a length of 4, a date domain
  // and a date that must not precede the one it watches. The amount must be non-negative, have two
  // decimals and stay under a ceiling of 1000, with messages using its caption 实付金额. The last
  // field has a domain plus a custom checker that wants six characters.
  view.AddField({.name = "流水号", .type = TWVDataType::Integer, .required = true});
  view.AddField({.name = "备注", .max_length = 4});
  view.AddField({.name = "日期", .domain = "日期校验"});
  view.AddField({.name = "截止日期", .domain = "日期大小校验*", .watch_field = "日期"});
  view.AddField({.name = "实付",
                 .type = TWVDataType::Float,
                 .decimals = 2,
                 .allow_sign = false,
                 .caption = "实付金额",
                 .max_value = 1000});
  view.AddField({.name = "交割期", .domain = "交割期"}).SetChecker([](const TWVField& f) {
    return f.GetAsString().size() == 6;
  });
  const std::vector<std::string> inputs = {"流水号", "备注", "日期", "截止日期", "实付", "交割期"};
  // valid fills every input with text that passes; 四个字符 is four characters but twelve UTF-8 bytes,
  // so max_length counts characters.
  auto valid = [&] {
    for (auto [name, text] :
         std::initializer_list<std::pair<const char*, const char*>>{{"流水号", "42"},
                                                                    {"备注", "四个字符"},
                                                                    {"日期", "20070615"},
                                                                    {"截止日期", "20070616"},
                                                                    {"实付", "12.5"},
                                                                    {"交割期", "070612"}})
      view.FieldByName(name).SetString(text);
  };
  struct Case {
    const char* field;
    const char* text;
    const char* message;
  };
  // 1e-5, 1e300 and 1,000 are refused as not numbers, while 99999999999999999999 parses and fails
  // the 1000 ceiling, and 2147483648 is one past the integer limit. 0713 fails the 交割期 domain,
  // whereas 0706 passes it and fails only the six-character checker, which gives the generic
  // message.
  const Case cases[] = {
      {"流水号", "", "流水号不能为空！"},
      {"流水号", "12a", "流水号必须是整数！"},
      {"备注", "五个字符了", "备注最多 4 个字符！"},
      {"日期", "20070230", "日期不是有效的日期（年月日，如 20070615）！"},
      {"截止日期", "20070614", "截止日期不能早于日期！"},
      {"实付", "abc", "实付金额必须是数字！"},
      {"实付", "-50", "实付金额不能是负数！"},
      {"实付", "1e-5", "实付金额必须是数字！"},
      {"实付", "1e300", "实付金额必须是数字！"},
      {"实付", "1,000", "实付金额必须是数字！"},
      {"实付", "99999999999999999999", "实付金额不能大于 1000！"},
      {"流水号", "2147483648", "流水号不能大于 2147483647！"},
      {"实付", "1.234", "实付金额最多 2 位小数！"},
      {"实付", "1000.5", "实付金额不能大于 1000！"},
      {"交割期", "0713", "交割期不是有效的交割期（年月或年月日，如 0706）！"},
      {"交割期", "0706", "交割期的输入不正确！"},
  };
  backend->On("冲正", {ScriptedReply::Ok()});
  TWVRequest request("冲正");
  for (const auto& name : inputs) request.Param(name);
  // The empty fixed value and the login value are sent without being checked.
  request.Fixed("操作类别", "").Param("#职工代码");
  request.Param("返回码", TWVParamKind::Output).Param("返回信息", TWVParamKind::Output);
  // 返回码 holds a non-integer here, yet the first send goes through because outputs are not
  // validated.
  view.FieldByName("返回码").SetString("不是整数");  // an output is no input

  valid();
  request.SendCommand(view);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.text);
    valid();
    TWVField& field = view.FieldByName(c.field);
    field.SetString(c.text);
    // 返回码 is set to 0 before each failing send; that it still reads 0 afterwards shows no reply
    // was written back.
    view.FieldByName("返回码").SetString("0");
    try {
      request.SendCommand(view);
      ADD_FAILURE() << "sent";
    } catch (const EInvalidInput& e) {
      EXPECT_EQ(&e.Field(), &field);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(backend->Transcript().size(), 1u);
    // Nothing came back either: the outputs keep their values, and what an
    // earlier send got is gone.
    EXPECT_EQ(view.FieldByName("返回码").GetAsString(), "0");
    // The request records a refused send as return code -1 with the validation message.
    EXPECT_EQ(request.LastReturnCode(), -1);
    EXPECT_EQ(request.LastMessage(), c.message);
  }
  // The first invalid input in binding order is the one named.
  valid();
  // Both 实付 and 备注 are invalid; 备注 is bound second and 实付 fifth, so 备注 is the one reported.
  view.FieldByName("实付").SetString("x");
  view.FieldByName("备注").SetString("太长的备注");
  try {
    request.SendCommand(view);
    ADD_FAILURE() << "sent";
  } catch (const EInvalidInput& e) {
    EXPECT_EQ(e.Field().Name(), "备注");
  }

  // A scope leaves fields out of the check (what a person cannot change on
  // the page that sends): those go out as they stand.
  valid();
  view.FieldByName("实付").SetString("1.005");
  // The scope returns false for 实付, so 1.005 (three decimals against a limit of two) is sent
  // unchecked as the second transcript entry.
  request.SendCommand(view, [](const TWVField& f) { return f.Name() != "实付"; });
  ASSERT_EQ(backend->Transcript().size(), 2u);
  EXPECT_EQ(backend->Transcript()[1].Input("实付"), "1.005");
}
