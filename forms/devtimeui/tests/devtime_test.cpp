// The equipment time segment commands in packet terms and the two forms
// against the scripted back end.
#include <gtest/gtest.h>

#include <QTest>

#include "devtime_forms.h"
#include "qnframework/context.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"

using namespace qn;
using qntesting::ScriptedReply;

namespace {

using Inputs = std::vector<std::pair<std::string, std::string>>;

// The packet fields in kRow order; the first n entries are the inputs of a command that takes n
// fields.
const std::vector<std::string> kRowFields = {"lvol0", "sbank_pwd", "sbank_pwd2", "lvol1", "lvol2"};

}  // namespace

// Installs a context with the scripted back end and recording dialogs before devtime::Load, and
// undoes each step in reverse order in TearDown.
class DevTime : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    SetContext(&context);
    // The factory is cleared on both sides of Load and Unload, so each test starts from the same
    // factory state.
    TUIStdClassFactory::Clear();
    devtime::Load();
  }
  void TearDown() override {
    // Unload destroys the modules, which withdraws their registry entries, so the next test's Load
    // can add the same IDs again.
    devtime::Unload();
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  template <typename T>
  std::unique_ptr<T> Open(const char* caption) {
    // Gives null when the caption creates no form of type T, which each test checks with
    // ASSERT_NE.
    return std::unique_ptr<T>(dynamic_cast<T*>(CreateForm(caption, nullptr)));
  }

  TFrameworkContext context;
  std::shared_ptr<qntesting::ScriptedBackend> backend = std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs = std::make_shared<qntesting::RecordingDialogs>();
};

TEST_F(DevTime, CommandsAreBoundToTheirFunctionNumbers) {
  struct Row {
    const char* id;
    int function;
    TJQBindingKind kind;
    size_t inputs;
  };
  const Row rows[] = {{"设备时间段设置表查询", 820144, TJQBindingKind::Query, 3},
                      {"设备时间段表设置.增加", 820141, TJQBindingKind::Processor, 5},
                      {"设备时间段表设置.修改", 820142, TJQBindingKind::Processor, 5},
                      {"设备时间段表设置.删除", 820143, TJQBindingKind::Processor, 5}};
  auto& registry = TCommandRegistry::Instance();
  // All four IDs are both defined and bound, and the expected total is 4, so each ID is counted
  // once.
  EXPECT_EQ(registry.CommandIds().size(), 4u);
  for (const auto& r : rows) {
    const TJQWVBinding* b = registry.FindBinding(r.id);
    ASSERT_NE(b, nullptr) << r.id;
    EXPECT_EQ(b->request_type, r.function);
    EXPECT_EQ(b->kind, r.kind);
    // Binding() adds the return pair to every command, queries and processors alike.
    EXPECT_EQ(b->output_bindings.at("返回码"), "@Return");
    EXPECT_EQ(b->output_bindings.at("返回信息"), "vsmess");
    const TWVCommandTypeInfo* d = registry.FindDefinition(r.id);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Param("设备标识")->type, TWVDataType::Integer);
    // input_bindings is a map keyed by parameter name, so its order is not the row order; here
    // only membership is checked, and the order is checked on the definition below.
    EXPECT_EQ(b->input_bindings.size(), r.inputs);
    for (size_t i = 0; i < r.inputs; ++i) {
      EXPECT_TRUE(std::any_of(b->input_bindings.begin(), b->input_bindings.end(),
                              [&](const auto& p) { return p.second == kRowFields[i]; }))
          << r.id << " " << kRowFields[i];
    }
    // The inputs in the order of the time segment row.
    const std::vector<std::string> row = {"设备标识", "使用开始时间", "使用结束时间", "允许最大消费金额",
                                          "允许最大消费次数"};
    std::vector<std::string> defined;
    for (const auto& p : d->params) {
      if (p.kind != TWVParamKind::Output) defined.push_back(p.name);
    }
    // Output parameters are skipped, so the query's 查询结果集 and the return pair drop out, leaving
    // the first r.inputs row names.
    EXPECT_EQ(defined, std::vector<std::string>(row.begin(), row.begin() + static_cast<long>(r.inputs))) << r.id;
  }
  EXPECT_EQ(registry.FindBinding("设备时间段设置表查询")->output_bindings.at("查询结果集"), "@Dataset");
}

TEST_F(DevTime, QueryFormSendsItsFiltersInPacketTerms) {
  auto form = Open<devtime::TfaqhQueryEquipTime>("设备时间段信息查询");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->WorkView.FieldByName("设备标识").GetAsString(), "0");
  EXPECT_TRUE(form->btnQuery->isEnabled());
  // "x" is not an Integer, so the filter monitor disables the query button.
  form->WorkView.FieldByName("设备标识").SetString("x");  // not a number
  EXPECT_FALSE(form->btnQuery->isEnabled());
  form->WorkView.FieldByName("设备标识").SetString("12");
  form->WorkView.FieldByName("使用开始时间").SetString("080000");
  backend->On("设备时间段设置表查询",
              {ScriptedReply::Rows(kRowFields, {{"12", "080000", "113000", "50", "3"}})});
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  const auto& sent = backend->Transcript()[0];
  EXPECT_EQ(sent.function, 820144);
  // The inputs go out in definition order, named by packet field; the end time was never set and
  // is sent as its empty default.
  EXPECT_EQ(sent.inputs, (Inputs{{"lvol0", "12"}, {"sbank_pwd", "080000"}, {"sbank_pwd2", ""}}));
  ASSERT_EQ(form->Grid->model()->rowCount(), 1);
  // Column 3 is the fourth kRow entry, and cell (0,2) holds sbank_pwd2 from the scripted row,
  // "113000".
  EXPECT_EQ(form->Grid->model()->headerData(3, Qt::Horizontal).toString().toStdString(), "允许最大消费金额");
  EXPECT_EQ(form->Grid->Model().CellText(0, 2), "113000");
}

TEST_F(DevTime, SetFormAddsChangesAndDeletesWholeRows) {
  auto form = Open<devtime::TfaqhSetEquipTime>("设备时间段信息设置");
  ASSERT_NE(form, nullptr);
  backend->On("设备时间段设置表查询",
              {ScriptedReply::Rows(kRowFields, {{"7", "060000", "090000", "20", "2"}})});
  backend->On("设备时间段表设置.删除", {ScriptedReply::Ok()});
  backend->On("设备时间段表设置.修改", {ScriptedReply::Refused(5, "时间段重叠")});
  backend->On("设备时间段表设置.增加", {ScriptedReply::Ok()});
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  // The first query sends the defaults set in Init: "0" and two empty times.
  EXPECT_EQ(backend->Transcript().at(0).inputs, (Inputs{{"lvol0", "0"}, {"sbank_pwd", ""}, {"sbank_pwd2", ""}}));

  // Delete sends the whole row so the back end can tell which segment goes.
  QTest::mouseClick(form->btnDelete, Qt::LeftButton);
  // Delete only opens the edit page; nothing is sent until OK is clicked.
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  auto deleted = backend->Sent("设备时间段表设置.删除");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].function, 820143);
  // All five values come from the queried row, which the query binder copied into the edit fields.
  EXPECT_EQ(deleted[0].inputs,
            (Inputs{{"lvol0", "7"}, {"sbank_pwd", "060000"}, {"sbank_pwd2", "090000"}, {"lvol1", "20"}, {"lvol2", "2"}}));
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
  // After a successful delete the form returns to the query page and queries again, which makes
  // two queries in all.
  EXPECT_EQ(backend->Sent("设备时间段设置表查询").size(), 2u);  // queried again

  // A refused change is shown and stays on the edit page.
  QTest::mouseClick(form->btnChange, Qt::LeftButton);
  form->WorkView.FieldByName("允许最大消费次数").SetString("4");
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  // Only lvol2 was changed; the other four inputs still carry the selected row's values.
  EXPECT_EQ(backend->Sent("设备时间段表设置.修改").at(0).Input("lvol2"), "4");
  // The refusal's message, "时间段重叠", is shown through the error dialog.
  EXPECT_EQ(dialogs->Texts("error"), std::vector<std::string>{"时间段重叠"});
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
  QTest::mouseClick(form->btnCancel, Qt::LeftButton);

  // Add: every field is required before OK is enabled.
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  // An empty end time makes a required field invalid, so OK turns off.
  form->WorkView.FieldByName("使用结束时间").SetString("");
  EXPECT_FALSE(form->btnOK->isEnabled());
  form->WorkView.FieldByName("使用结束时间").SetString("100000");
  // Setting the end time alone enables OK, so the other four fields still hold values at this
  // point.
  ASSERT_TRUE(form->btnOK->isEnabled());
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_EQ(backend->Sent("设备时间段表设置.增加").at(0).function, 820141);
  EXPECT_EQ(backend->Sent("设备时间段表设置.增加").at(0).Input("sbank_pwd2"), "100000");
}
