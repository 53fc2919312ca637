// The organisation unit commands in packet terms, the query form, and the
// maintenance form's tree rules against the scripted back end.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "orgunit_forms.h"
#include "qnframework/context.h"
#include "qntesting/recording_services.h"
#include "qntesting/scenario.h"
#include "qntesting/scripted_backend.h"

using namespace qn;
using qntesting::ScriptedReply;
using orgunit::TfaqhSetUnitInfo;

namespace {

// Packet columns in the row table's order. Each kUnits row gives its values in this order, and the
// grid shows rows in kUnits order, so a unit's index in kUnits is its grid row.
const std::vector<std::string> kFields = {"scust_no", "lvol0", "ssectypes", "vsvarstr0",
                                          "smarket_code", "smarket_code2", "scust_no2", "scusttypes"};
// R: the school; A and B under it; A1 under A; X names a parent that does not exist.
const std::vector<std::vector<std::string>> kUnits = {
    {"R", "0", "校本部", "Campus", "0", "1", "", ""},
    {"A", "1", "计算机学院", "Computing", "1", "1", "R", ""},
    {"A1", "2", "软件系", "Software", "1", "1", "A", ""},
    {"B", "1", "后勤处", "Services", "0", "1", "R", ""},
    {"X", "1", "继续教育学院", "Extension", "1", "1", "ZZ", "挂靠"},
};

}  // namespace

// Each test gets a scripted back end, recorded dialogs and a map dictionary holding ids 2 and -22,
// plus a freshly loaded module, and both queries are scripted to return all five units whatever
// their inputs.
class OrgUnit : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    dictionary->Set(2, {{"1", "是"}, {"0", "否"}});
    dictionary->Set(-22, {{"R", "校本部"}, {"A", "计算机学院"}, {"B", "后勤处"}});
    context.Dictionary().SetProvider(dictionary);
    SetContext(&context);
    TUIStdClassFactory::Clear();
    orgunit::Load();
    backend->On("单位信息主键查询一", {ScriptedReply::Rows(kFields, kUnits)});
    backend->On("单位信息查询一", {ScriptedReply::Rows(kFields, kUnits)});
  }
  void TearDown() override {
    // The form is destroyed before the modules are unloaded and the context is cleared.
    form.reset();
    orgunit::Unload();
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  // Opens the maintenance form and clicks query, which sends the key query for the tree and then
  // the other query for the grid.
  void OpenSetForm() {
    form.reset(dynamic_cast<TfaqhSetUnitInfo*>(CreateForm("单位信息设置", nullptr)));
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  }
  // A code with no node passes null and clears the selection.
  void SelectNode(const std::string& id) { form->TreeView->setCurrentItem(form->FindNode(id)); }
  // Grid row r is kUnits row r because the scripted query returns kUnits unchanged.
  void SelectRow(const std::string& code) {
    for (int r = 0; r < static_cast<int>(kUnits.size()); ++r) {
      if (kUnits[static_cast<size_t>(r)][0] == code) form->Grid->SelectRow(r);
    }
  }
  size_t Sent(const char* id) { return backend->Sent(id).size(); }
  std::string Field(const char* name) { return form->WorkView.FieldByName(name).GetAsString(); }

  TFrameworkContext context;
  std::shared_ptr<qntesting::ScriptedBackend> backend = std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs = std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::MapDictionary> dictionary = std::make_shared<qntesting::MapDictionary>();
  std::unique_ptr<TfaqhSetUnitInfo> form;
};

// Checks each command's function number, kind and input count, and the 单位代码 and 返回码 bindings they
// all share. It also checks that inputs follow the row order as a prefix: 1 gives just 单位代码, 7
// gives all but 备注, and 8 gives the whole row.
TEST_F(OrgUnit, CommandsAreBoundToTheirFunctionNumbers) {
  struct Row {
    const char* id;
    int function;
    TJQBindingKind kind;
    size_t inputs;
  };
  const Row rows[] = {{"单位信息主键查询一", 842004, TJQBindingKind::Query, 1},
                      {"单位信息查询一", 842005, TJQBindingKind::Query, 7},
                      {"单位信息设置.增加", 842001, TJQBindingKind::Processor, 8},
                      {"单位信息设置.删除", 842002, TJQBindingKind::Processor, 8},
                      {"单位信息设置.修改", 842003, TJQBindingKind::Processor, 8}};
  auto& registry = TCommandRegistry::Instance();
  // Exactly five commands are registered after Load.
  EXPECT_EQ(registry.CommandIds().size(), 5u);
  for (const auto& r : rows) {
    const TJQWVBinding* b = registry.FindBinding(r.id);
    ASSERT_NE(b, nullptr) << r.id;
    EXPECT_EQ(b->request_type, r.function);
    EXPECT_EQ(b->kind, r.kind);
    EXPECT_EQ(b->input_bindings.size(), r.inputs);
    EXPECT_EQ(b->input_bindings.at("单位代码"), "scust_no");
    EXPECT_EQ(b->output_bindings.at("返回码"), "@Return");
    EXPECT_EQ(registry.FindDefinition(r.id)->Param("单位代码")->type, TWVDataType::String);
    // The inputs in the order of the unit row: the first r.inputs of them.
    const std::vector<std::string> row = {"单位代码", "单位级别", "单位名称", "英文名称",
                                          "是否院系", "是否有效", "上级单位", "备注"};
    std::vector<std::string> defined;
    for (const auto& p : registry.FindDefinition(r.id)->params) {
      if (p.kind != TWVParamKind::Output) defined.push_back(p.name);
    }
    EXPECT_EQ(defined, std::vector<std::string>(row.begin(), row.begin() + static_cast<long>(r.inputs))) << r.id;
  }
  // The add command binds every packet column in kFields.
  const TJQWVBinding* add = registry.FindBinding("单位信息设置.增加");
  for (size_t i = 0; i < kFields.size(); ++i) {
    EXPECT_TRUE(std::any_of(add->input_bindings.begin(), add->input_bindings.end(),
                            [&](const auto& p) { return p.second == kFields[i]; }))
        << kFields[i];
  }
  EXPECT_EQ(registry.FindDefinition("单位信息查询一")->Param("单位级别")->type, TWVDataType::Integer);
}

// A second query form reloads the -22 list once more, since each Init frees and reads it again.
// Two spaces typed into the level box go out as lvol0 0, and the request carries the parent column
// but not the remark, with no dialog shown.
TEST_F(OrgUnit, QueryFormReloadsTheUnitListAndSendsABlankLevelAsZero) {
  auto* raw = CreateForm("单位信息查询", nullptr);
  std::unique_ptr<TQNFrame> query(raw);
  ASSERT_NE(query, nullptr);
  int loads = context.Dictionary().LoadCount(-22);
  std::unique_ptr<TQNFrame> again(CreateForm("单位信息查询", nullptr));
  EXPECT_EQ(context.Dictionary().LoadCount(-22), loads + 1);  // the cache was dropped and read again
  auto* level = query->findChild<QLineEdit*>("单位级别");
  ASSERT_NE(level, nullptr);
  QTest::keyClicks(level, "  ");
  QTest::mouseClick(query->findChild<QPushButton*>("btnQuery"), Qt::LeftButton);
  auto sent = backend->Sent("单位信息查询一");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].function, 842005);
  EXPECT_EQ(sent[0].Input("lvol0"), "0");
  EXPECT_TRUE(sent[0].Has("scust_no2"));
  EXPECT_FALSE(sent[0].Has("scusttypes"));
  EXPECT_TRUE(dialogs->Events().empty());
}

// The first query sends the tree's blank-code key query and then the other query. The tree holds R
// and X at top level because X's parent ZZ is no unit, and a second query does not reload the
// tree.
TEST_F(OrgUnit, QueryBuildsTheTreeOnceFromAllUnits) {
  form.reset(dynamic_cast<TfaqhSetUnitInfo*>(CreateForm("单位信息设置", nullptr)));
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->TreeView->isEnabled());
  EXPECT_FALSE(form->btnRefreshTree->isEnabled());
  EXPECT_TRUE(form->chkExpandTree->isChecked());
  EXPECT_TRUE(form->chkExpandTree->isHidden());
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 2u);
  EXPECT_EQ(backend->Transcript()[0].function, 842004);
  EXPECT_EQ(backend->Transcript()[0].Input("scust_no"), "");
  EXPECT_EQ(backend->Transcript()[1].function, 842005);
  EXPECT_TRUE(form->TreeView->isEnabled());
  EXPECT_TRUE(form->TreeBuilt());
  ASSERT_EQ(form->TreeView->topLevelItemCount(), 2);  // R, and X whose parent is unknown
  EXPECT_EQ(form->TreeView->topLevelItem(0)->text(0).toStdString(), "校本部");
  EXPECT_EQ(form->FindNode("A1")->parent(), form->FindNode("A"));
  EXPECT_FALSE(form->FindNode("X")->parent());
  EXPECT_EQ(form->TreeView->currentItem(), form->FindNode("R"));  // follows the grid's first row

  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  EXPECT_EQ(Sent("单位信息主键查询一"), 1u);  // built already
}

// R is refused as a root and A because A1 sits under it, with no status change and no request. A1
// with its own row current enters delete status with parent A taken from the tree. OK sends that
// row, and the query that follows rebuilds the tree, so the key query count reaches 2.
TEST_F(OrgUnit, DeleteRefusesRootsAndUnitsWithChildren) {
  OpenSetForm();
  size_t before = backend->Transcript().size();
  SelectNode("R");
  form->findChild<QPushButton*>("btnDelete")->click();
  SelectNode("A");
  form->findChild<QPushButton*>("btnDelete")->click();
  EXPECT_EQ(dialogs->Texts("message"),
            (std::vector<std::string>{"不能删除根节点的信息！", "请先删除下属所有单位信息！"}));
  EXPECT_EQ(form->Status(), 0);
  EXPECT_EQ(backend->Transcript().size(), before);

  // A leaf whose row is current: read-only edit page, parent from the tree.
  backend->On("单位信息设置.删除", {ScriptedReply::Ok()});
  SelectNode("A1");
  SelectRow("A1");
  form->findChild<QPushButton*>("btnDelete")->click();
  ASSERT_EQ(form->Status(), 3);
  EXPECT_TRUE(qobject_cast<QLineEdit*>(form->EditPanel->Control("单位代码"))->isReadOnly());
  EXPECT_EQ(Field("上级单位"), "A");
  form->btnOK->click();
  auto deleted = backend->Sent("单位信息设置.删除");
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].function, 842002);
  EXPECT_EQ(deleted[0].Input("scust_no"), "A1");
  EXPECT_EQ(deleted[0].Input("ssectypes"), "软件系");
  EXPECT_EQ(Sent("单位信息主键查询一"), 2u);  // the tree is built again
}

// Without a radio button, add does nothing. Each case picks a node and a mode and checks the
// parent code and the cleared fields. A code of spaces is then refused, and A2 is sent with parent
// A and level 0, after which the status returns to 0.
TEST_F(OrgUnit, AddGoesUnderOrBesideTheSelectedNode) {
  OpenSetForm();
  backend->On("单位信息设置.增加", {ScriptedReply::Ok()});
  // Neither radio button: nothing happens.
  SelectNode("A");
  form->btnAdd->click();
  EXPECT_EQ(form->Status(), 0);

  struct Case {
    const char* node;
    bool child;
    const char* parent;
  };
  // A child of A gets A, a sibling of A1 gets A, a sibling of root R keeps its empty stored
  // parent, and a sibling of X keeps ZZ.
  const Case cases[] = {{"A", true, "A"}, {"A1", false, "A"}, {"R", false, ""}, {"X", false, "ZZ"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    SelectNode(c.node);
    (c.child ? form->RbtnAddChild : form->RBtnAddBrother)->setChecked(true);
    form->btnAdd->click();
    ASSERT_EQ(form->Status(), 1);
    EXPECT_EQ(Field("上级单位"), c.parent);
    EXPECT_EQ(Field("单位代码"), "");
    EXPECT_EQ(Field("单位名称"), "");
    EXPECT_EQ(Field("单位级别"), "0");
    EXPECT_FALSE(form->TreeBuilt());
    // Cancel ends each case before the next node is selected.
    form->btnCancel->click();
  }

  // A blank code is refused and nothing is sent.
  SelectNode("A");
  form->RbtnAddChild->setChecked(true);
  form->btnAdd->click();
  form->WorkView.FieldByName("单位名称").SetString("数学系");
  form->WorkView.FieldByName("单位代码").SetString("   ");
  form->btnOK->click();
  EXPECT_EQ(dialogs->Texts("message"), std::vector<std::string>{"单位代码不能为空！"});
  EXPECT_EQ(Sent("单位信息设置.增加"), 0u);

  form->WorkView.FieldByName("单位代码").SetString("A2");
  form->btnOK->click();
  auto added = backend->Sent("单位信息设置.增加");
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].function, 842001);
  EXPECT_EQ(added[0].Input("scust_no"), "A2");
  EXPECT_EQ(added[0].Input("scust_no2"), "A");
  EXPECT_EQ(added[0].Input("lvol0"), "0");
  EXPECT_EQ(form->Status(), 0);
}

// With the tree on A1 and the grid on B, both change and delete warn and do nothing. Root X
// changed with its own row current keeps parent ZZ and sends the new name. With no node selected,
// change shows the select-a-node warning.
TEST_F(OrgUnit, ChangeKeepsARootsStoredParentAndNeedsTheSelectedNodesRow) {
  OpenSetForm();
  backend->On("单位信息设置.修改", {ScriptedReply::Ok()});
  // The tree shows A1 but the grid's current row is B: the request would
  // carry B, so nothing happens but a warning.
  SelectNode("A1");
  SelectRow("B");
  form->btnChange->click();
  form->btnDelete->click();
  EXPECT_EQ(form->Status(), 0);
  EXPECT_EQ(dialogs->Texts("warning").size(), 2u);

  // A root: its stored parent code is kept.
  SelectNode("X");
  SelectRow("X");
  form->btnChange->click();
  ASSERT_EQ(form->Status(), 2);
  EXPECT_TRUE(qobject_cast<QLineEdit*>(form->EditPanel->Control("单位代码"))->isReadOnly());
  form->WorkView.FieldByName("单位名称").SetString("成人教育学院");
  form->btnOK->click();
  auto changed = backend->Sent("单位信息设置.修改");
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].function, 842003);
  EXPECT_EQ(changed[0].Input("scust_no"), "X");
  EXPECT_EQ(changed[0].Input("scust_no2"), "ZZ");
  EXPECT_EQ(changed[0].Input("ssectypes"), "成人教育学院");

  // Without a selected node: the warning.
  form->TreeView->setCurrentItem(nullptr);
  dialogs->Clear();
  form->btnChange->click();
  EXPECT_EQ(dialogs->Texts("warning"), std::vector<std::string>{"请先选择一个单位节点！"});
}

// A tree click on B queries for B and moves the grid to row 3, B's index in kUnits. A grid click
// on row 2 selects A1, and a row N with no node leaves A1 selected. Building from null and then
// from an empty dataset leaves no top-level items.
TEST_F(OrgUnit, TreeAndGridFollowEachOther) {
  OpenSetForm();
  // A tree click queries that unit and moves the grid to its row.
  QTreeWidgetItem* b = form->FindNode("B");
  form->TreeView->setCurrentItem(b);
  emit form->TreeView->itemClicked(b, 0);
  auto queries = backend->Sent("单位信息查询一");
  EXPECT_EQ(queries.back().Input("scust_no"), "B");
  EXPECT_EQ(form->Grid->CurrentRow(), 3);

  // Shows the form at a fixed size and saves a screenshot to the test output directory.
  form->resize(960, 480);
  form->show();
  EXPECT_TRUE(form->grab().save(QN_TEST_OUTPUT "/orgunit_tree.png", "PNG"));

  // A grid click selects the row's node; a row without a node leaves the tree alone.
  emit form->Grid->clicked(form->Grid->model()->index(2, 0));
  EXPECT_EQ(form->TreeView->currentItem(), form->FindNode("A1"));
  auto rows = kUnits;
  rows.push_back({"N", "1", "无节点", "", "", "", "R", ""});  // a row the tree does not know
  // The grid is emptied before the new six-row dataset is set, so row 5 is N.
  form->Grid->SetDataset(nullptr);
  auto ds = std::make_shared<TJQDataset>(kFields);
  for (const auto& r : rows) ds->AddRow(r);
  form->Grid->SetDataset(ds);
  emit form->Grid->clicked(form->Grid->model()->index(5, 0));
  EXPECT_EQ(form->TreeView->currentItem(), form->FindNode("A1"));
  form->BuildTree(nullptr);
  form->BuildTree(std::make_shared<TJQDataset>(kFields));  // an empty tree
  EXPECT_EQ(form->TreeView->topLevelItemCount(), 0);
}

// P and Q name each other as parent and S names itself. Each still gets a node, Q lands under P,
// and S stays at top level.
TEST_F(OrgUnit, ALoopOfParentsStillGivesEveryUnitANode) {
  OpenSetForm();
  auto ds = std::make_shared<TJQDataset>(kFields);
  ds->AddRow({"P", "1", "甲", "", "", "", "Q", ""});
  ds->AddRow({"Q", "1", "乙", "", "", "", "P", ""});
  ds->AddRow({"S", "1", "丙", "", "", "", "S", ""});
  form->BuildTree(ds);
  ASSERT_NE(form->FindNode("P"), nullptr);
  ASSERT_NE(form->FindNode("Q"), nullptr);
  EXPECT_EQ(form->FindNode("Q")->parent(), form->FindNode("P"));
  EXPECT_FALSE(form->FindNode("S")->parent());
}

// The shipped demo: the tree is built from the same units table that takes
// the edits, so an added, changed or deleted unit shows in the tree after the
// query that follows the edit.
TEST_F(OrgUnit, DemoScenarioShowsEveryEditInTheTree) {
  std::string error;
  // Loads the demo scenario file and installs it on the context; the load error text is printed if
  // it fails.
  auto scenario = qntesting::Scenario::LoadFile(ORGUNIT_DEMO_SCENARIO, error);
  ASSERT_NE(scenario, nullptr) << error;
  scenario->Install(context);
  OpenSetForm();
  // Selects the node and the grid row whose first column shows the code, so change and delete find
  // matching records.
  auto select = [&](const std::string& code) {
    SelectNode(code);
    for (int r = 0; r < form->Grid->model()->rowCount(); ++r) {
      if (form->Grid->Model().CellText(r, 0) == code) form->Grid->SelectRow(r);
    }
  };
  ASSERT_NE(form->FindNode("0101"), nullptr);

  // Adds 010102 under 0101, then renames it and deletes it, checking the tree after each OK and
  // the query that follows it.
  select("0101");
  form->RbtnAddChild->setChecked(true);
  form->btnAdd->click();
  form->WorkView.FieldByName("单位代码").SetString("010102");
  form->WorkView.FieldByName("单位名称").SetString("网络工程系");
  form->btnOK->click();
  ASSERT_NE(form->FindNode("010102"), nullptr);
  EXPECT_EQ(form->FindNode("010102")->parent(), form->FindNode("0101"));
  EXPECT_EQ(form->FindNode("010102")->text(0).toStdString(), "网络工程系");

  select("010102");
  form->btnChange->click();
  ASSERT_EQ(form->Status(), 2);
  form->WorkView.FieldByName("单位名称").SetString("网络空间安全系");
  form->btnOK->click();
  ASSERT_NE(form->FindNode("010102"), nullptr);
  EXPECT_EQ(form->FindNode("010102")->text(0).toStdString(), "网络空间安全系");

  select("010102");
  form->btnDelete->click();
  ASSERT_EQ(form->Status(), 3);
  form->btnOK->click();
  EXPECT_EQ(form->FindNode("010102"), nullptr);
  EXPECT_NE(form->FindNode("010101"), nullptr);
  // No request went unanswered and no error dialog appeared.
  EXPECT_EQ(scenario->backend->Unanswered(), 0);
  EXPECT_TRUE(dialogs->Texts("error").empty());
}
