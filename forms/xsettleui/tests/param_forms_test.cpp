// The seven parameter forms, one table: commands, 套利类型, key boxes, focus,
// and the question before a delete.
#include <gtest/gtest.h>

#include <QTest>

#include "qnframework/context.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"
#include "ua_param_forms.h"
#include "xsettle_forms.h"

using namespace qn;
using qntesting::ScriptedReply;

namespace {

// One row of the forms table per parameter form. `caption` is the name CreateForm looks up.
// `query` and `edit` are the back-end commands the form must send. `keys` names the edit boxes
// that Add unlocks and Change locks. `first_row` holds pairs: a packet field name, then its value.
struct Expect {
  const char* caption;
  const char* query;
  const char* edit;
  const char* arbitrage;  // 套利类型 sent, "" when none
  std::vector<std::string> keys;
  const char* focus;                   // after change, "" when none
  const char* question;                // before delete, "" when none
  // Field and value alternate, so the vector must have an even length; the loop in the test reads
  // element i+1 for every even i.
  std::vector<std::string> first_row;  // packet fields and values of the row the grid shows
};

// The 跨品种 form reuses the 跨市 query and edit commands and is told apart only by sending 套利类型 "2"
// instead of "1". The 利息共享客户 form has no keys, no focus target and no question, so its delete goes
// out on the first OK.
const Expect kForms[] = {
    {"设置担保保证金",
     "担保保证金查询",
     "设置担保保证金",
     "",
     {"客户号"},
     "担保保证金",
     "确定删除当前担保保证金设置吗？",
     {"sstation1", "C1", "drate0", "-1.5", "sall_name", "备注一"}},
    {"设置固定套利保证金率",
     "固定套利保证金率查询",
     "设置固定套利保证金率",
     "",
     {"客户号", "品种", "交易所", "套利方式"},
     "按手数收取",
     "确定删除当前保证金率吗？",
     {"sstation1", "C1", "smarket_code", "1", "smarket_code2", "LME", "sdate1", "AU", "drate0", "2",
      "drate1", "0.5"}},
    {"设置跨期套利保证金率",
     "跨期套利保证金率查询",
     "设置跨期套利保证金率",
     "",
     {"交易所", "品种"},
     "按手数收取",
     "确定删除当前保证金率吗？",
     {"smarket_code", "LME", "sdate0", "AU", "drate0", "1", "drate1", "0.1"}},
    {"设置跨市套利保证金率",
     "跨市套利保证金率查询",
     "设置跨市套利保证金率",
     "1",
     {"品种", "交易所"},
     "对应交易所",
     "确定删除当前保证金率吗？",
     {"smarket_code", "LME", "sdate0", "AU", "drate0", "1", "drate1", "0.1", "smarket_code2",
      "SHFE", "sdate1", "AU", "damt0", "2", "damt1", "0.2"}},
    {"设置跨品种套利保证金率",
     "跨市套利保证金率查询",
     "设置跨市套利保证金率",
     "2",
     {"品种", "交易所"},
     "对应交易所",
     "确定删除当前保证金率吗？",
     {"smarket_code", "LME", "sdate0", "AU", "drate0", "1", "drate1", "0.1", "smarket_code2", "LME",
      "sdate1", "AG", "damt0", "2", "damt1", "0.2"}},
    {"设置试算客户",
     "试算客户查询",
     "设置试算客户",
     "",
     {},
     "",
     "确定删除当前试算客户吗？",
     {"sstation1", "C1"}},
    {"设置利息共享客户",
     "利息共享客户查询",
     "设置利息共享客户",
     "",
     {},
     "",
     "",
     {"sholder_ac_no", "C1", "sholder_ac_no2", "C2"}},
};

// gtest calls this to print a failing parameter, so a failure shows the form's caption rather than
// the struct's raw bytes.
void PrintTo(const Expect& e, std::ostream* os) { *os << e.caption; }

}  // namespace

class ParamForms : public ::testing::TestWithParam<Expect> {
 protected:
  // The backend, dialogs and dictionary are wired into the context before SetContext publishes it.
  // The factory is cleared before RegisterForms, so every CreateForm sees only the forms
  // registered here.
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    dictionary->Set(-21, {{"LME", "伦敦"}, {"SHFE", "上期所"}});
    dictionary->Set(42, {{"1", "跨期"}, {"2", "跨市"}});
    context.Dictionary().SetProvider(dictionary);
    SetContext(&context);
    TUIStdClassFactory::Clear();
    xsettle::RegisterForms();
  }
  // Clearing the factory and the context lets the next parameter start from nothing; the members
  // are destroyed after this runs.
  void TearDown() override {
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  TFrameworkContext context;
  std::shared_ptr<qntesting::ScriptedBackend> backend =
      std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::MapDictionary> dictionary =
      std::make_shared<qntesting::MapDictionary>();
};

TEST_P(ParamForms, QueryChangeAndDeleteFollowTheFormsTable) {
  const Expect& e = GetParam();
  std::unique_ptr<xsettle::TfaqhParamsForm> form(
      dynamic_cast<xsettle::TfaqhParamsForm*>(CreateForm(e.caption, nullptr)));
  ASSERT_NE(form, nullptr);
  // Each created form must carry its spec's class name as its Qt object name.
  EXPECT_EQ(form->objectName().toStdString(), form->Spec().class_name);

  std::vector<std::string> fields, values;
  for (size_t i = 0; i < e.first_row.size(); i += 2) {
    fields.push_back(e.first_row[i]);
    values.push_back(e.first_row[i + 1]);
  }
  // Both replies are scripted before any click. The query answers with exactly the one row built
  // from `first_row`, so the grid shows a single row that Change and Delete then act on.
  backend->On(e.query, {ScriptedReply::Rows(fields, {values})});
  backend->On(e.edit, {ScriptedReply::Ok()});
  ASSERT_TRUE(form->btnQuery->isEnabled());
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(backend->Sent(e.query).size(), 1u);
  EXPECT_EQ(backend->Sent(e.query)[0].Input("套利类型"), e.arbitrage);
  ASSERT_EQ(form->Grid->model()->rowCount(), 1);

  // Add: key boxes editable.
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  EXPECT_EQ(form->Status(), 1);
  for (const auto& key : e.keys) EXPECT_TRUE(form->EditPanel->Control(key)->isEnabled()) << key;
  QTest::mouseClick(form->btnCancel, Qt::LeftButton);

  // Change: key boxes locked, focus on the form's target, the row's values sent with kind 2.
  QTest::mouseClick(form->btnChange, Qt::LeftButton);
  for (const auto& key : e.keys) EXPECT_FALSE(form->EditPanel->Control(key)->isEnabled()) << key;
  // `focus` is "" when the form has no focus target, and `*e.focus` is then the terminating zero,
  // so the check is skipped.
  if (*e.focus) {
    EXPECT_EQ(form->tsEdit->focusWidget(), form->EditPanel->Control(e.focus));
  }
  ASSERT_TRUE(form->btnOK->isEnabled());
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  auto edits = backend->Sent(e.edit);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].Input("操作类别"), "2");
  EXPECT_EQ(edits[0].Input("套利类型"), e.arbitrage);
  // Every edit field must take its value from the shown row, unchanged, under the field's own
  // name. For example, the 担保保证金 form finds drate0 and must send "-1.5".
  for (const auto& f : form->Spec().edit_fields) {
    auto it = std::find(fields.begin(), fields.end(), f.packet);
    ASSERT_NE(it, fields.end()) << f.packet;
    EXPECT_EQ(edits[0].Input(f.name), values[static_cast<size_t>(it - fields.begin())]) << f.name;
  }

  // Delete: refused or unanswered questions send nothing and stay on the edit page.
  QTest::mouseClick(form->btnDelete, Qt::LeftButton);
  // Each OK on the delete page asks the question once. A No, then a dialog closed with no answer
  // (nullopt), must both send nothing. The third OK is answered Yes, which is why three identical
  // questions are expected at the end.
  if (*e.question) {
    dialogs->Answer(TDialogResult::No);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    dialogs->Answer(std::nullopt);
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    EXPECT_EQ(backend->Sent(e.edit).size(), 1u);
    EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
    dialogs->Answer(TDialogResult::Yes);
  }
  // For a form without a question, this click is the one that deletes, with no confirmation.
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  ASSERT_EQ(backend->Sent(e.edit).size(), 2u);
  EXPECT_EQ(backend->Sent(e.edit)[1].Input("操作类别"), "3");
  // A delete that goes through returns the form to the query page.
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
  std::vector<std::string> asked = dialogs->Texts("confirm");
  EXPECT_EQ(asked.size(), *e.question ? 3u : 0u);
  for (const auto& q : asked) EXPECT_EQ(q, e.question);
  EXPECT_EQ(dialogs->Unexpected(), 0);
}

// gtest test names may hold only letters, digits and underscores, so the suffix uses the table
// index instead of the Chinese caption.
INSTANTIATE_TEST_SUITE_P(Table, ParamForms, ::testing::ValuesIn(kForms),
                         [](const auto& info) { return "Form" + std::to_string(info.index); });

// A margin stored with three decimals, where the form keeps two: on the change
// page the person can and should correct it, so OK waits for that; the delete
// page shows it read-only and sends the row as the back end returned it.
TEST_F(ParamForms, ADeletePageSendsTheStoredRowWhateverItHolds) {
  std::unique_ptr<xsettle::TfaqhParamsForm> form(
      dynamic_cast<xsettle::TfaqhParamsForm*>(CreateForm("设置担保保证金", nullptr)));
  ASSERT_NE(form, nullptr);
  // 50000.125 has three decimals, one more than the form allows for 担保保证金.
  backend->On("担保保证金查询", {ScriptedReply::Rows({"sstation1", "drate0", "sall_name"},
                                                     {{"C1", "50000.125", "长期客户"}})});
  backend->On("设置担保保证金");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(form->Grid->model()->rowCount(), 1);

  QTest::mouseClick(form->btnChange, Qt::LeftButton);
  EXPECT_FALSE(form->btnOK->isEnabled());
  // Trimming the value to two decimals is what enables OK on the change page.
  form->WorkView.FieldByName("担保保证金").SetString("50000.12");
  EXPECT_TRUE(form->btnOK->isEnabled());
  QTest::mouseClick(form->btnCancel, Qt::LeftButton);

  QTest::mouseClick(form->btnDelete, Qt::LeftButton);
  // The delete page shows the stored value as it is, without rounding it to two decimals.
  EXPECT_EQ(form->WorkView.FieldByName("担保保证金").GetAsString(), "50000.125");
  ASSERT_TRUE(form->btnOK->isEnabled());
  dialogs->Answer(TDialogResult::Yes);
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  auto sent = backend->Sent("设置担保保证金");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Input("操作类别"), "3");
  EXPECT_EQ(sent[0].Input("担保保证金"), "50000.125");
  // The extra decimal raises no warning on delete.
  EXPECT_TRUE(dialogs->Texts("warning").empty());
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);

  // Back on the query page the margin counts again: a change of the same
  // row waits for the correction.
  QTest::mouseClick(form->btnChange, Qt::LeftButton);
  EXPECT_FALSE(form->btnOK->isEnabled());
}

// Builds its own context rather than using the fixture, so the dictionary holds one entry per
// list. The 套利方式 default "3" and the 交易所 default "LME" can then only have come from these entries.
TEST(ParamFormsSetUp, DefaultsComeFromTheDictionary) {
  TFrameworkContext context;
  auto dictionary = std::make_shared<qntesting::MapDictionary>();
  dictionary->Set(-21, {{"LME", "伦敦"}});
  dictionary->Set(42, {{"3", "跨品种"}});
  context.Dictionary().SetProvider(dictionary);
  SetContext(&context);
  TUIStdClassFactory::Clear();
  xsettle::RegisterForms();
  std::unique_ptr<TQNFrame> form(CreateForm("设置固定套利保证金率", nullptr));
  EXPECT_EQ(form->WorkView.FieldByName("套利方式").GetAsString(), "3");
  EXPECT_EQ(form->WorkView.FieldByName("交易所").GetAsString(), "LME");
  EXPECT_EQ(form->WorkView.FieldByName("按手数收取").GetAsString(), "0");
  EXPECT_EQ(form->WorkView.FieldByName("客户号").GetAsString(), "");
  // The form is destroyed while its context and factory still exist; only then are they torn down.
  form.reset();
  TUIStdClassFactory::Clear();
  SetContext(nullptr);
}
