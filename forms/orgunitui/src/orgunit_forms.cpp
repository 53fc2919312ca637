/*
 * Defines the organisation unit commands and two forms that use them, all driven by one
 * eight-field row table that maps each work-view field to its packet column, type, domain and
 * dictionary id. UnitInfoCommands builds the two queries and three processors once, and
 * TdmUnitInfoDef defines and binds each of them when constructed. The query form sends every row
 * field but the remark through the 'other' query. The maintenance form builds its unit tree from a
 * blank-code key query on a second work view, and builds it again on the first query after an add,
 * change, delete or cancel clears its flag. It also keeps tree and grid selection in step. Load
 * registers both forms and replaces the two command modules, and Unload destroys them in reverse
 * order.
 */
#include "orgunit_forms.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <memory>

#include "qnframework/context.h"
#include "qnframework/dataset.h"

using namespace qn;

namespace orgunit {
namespace {

// One unit field: name is the work-view field and parameter name, and packet is the packet column
// it binds to. A domain of 非空 makes the maintenance form's edit field required, and a non-empty
// dictionary is the id the field's list is read from.
struct RowField {
  const char* name;
  const char* packet;
  TWVDataType type;
  const char* domain;
  const char* dictionary;
};
// The processors' AllRow and the forms' request loops send fields in this order, and the 'other'
// query's list is its first seven entries, so reordering rows changes what each request carries.
const RowField kRow[] = {
    {"单位代码", "scust_no", TWVDataType::String, "非空", ""},
    {"单位级别", "lvol0", TWVDataType::Integer, "", ""},
    {"单位名称", "ssectypes", TWVDataType::String, "非空", ""},
    {"英文名称", "vsvarstr0", TWVDataType::String, "", ""},
    {"是否院系", "smarket_code", TWVDataType::String, "选择项目", "2"},
    {"是否有效", "smarket_code2", TWVDataType::String, "", "2"},
    {"上级单位", "scust_no2", TWVDataType::String, "", "-22"},
    {"备注", "scusttypes", TWVDataType::String, "", ""},
};
constexpr const char* kQueryByOther = "单位信息查询一";
constexpr const char* kWaitingQuery = "正在查询，请稍候……";

// Looks each name up in kRow and makes an input parameter bound to its packet column with the
// row's type, keeping the order of the names given. A name not in the table is skipped without
// error. Example: Params({"单位代码"}) gives one String input bound to scust_no.
std::vector<TBoundParam> Params(std::initializer_list<const char*> names) {
  std::vector<TBoundParam> params;
  for (const char* n : names) {
    for (const auto& f : kRow) {
      if (std::string(f.name) == n) params.push_back({f.name, f.packet, TWVParamKind::Input, f.type});
    }
  }
  return params;
}

std::vector<TBoundParam> AllRow() {
  return Params({"单位代码", "单位级别", "单位名称", "英文名称", "是否院系", "是否有效", "上级单位", "备注"});
}

// Grid columns in display order, which differs from the row table; the third item carries the same
// dictionary id as the row field for 上级单位, 是否院系 and 是否有效.
std::vector<TGridColumn> Columns() {
  return {{"scust_no", "单位代码"},           {"ssectypes", "单位名称"},   {"vsvarstr0", "英文名称"},
          {"scust_no2", "上级单位", "-22"},   {"smarket_code", "是否院系", "2"}, {"lvol0", "单位级别"},
          {"smarket_code2", "是否有效", "2"}, {"scusttypes", "备注"}};
}

// True when the string is empty or holds only spaces and tabs, so "  " counts as blank while a
// string holding a newline does not.
bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Drops the cached unit list and makes the box load it again.
void ReloadUnitBox(QWidget* box, const std::string& entry) {
  // Freeing the dictionary's -22 objects is skipped when there is no dictionary; the box is still
  // reset after that.
  if (TDataDictionary* d = TQNFrame::Dictionary()) d->FreeIdObjects(-22);
  if (auto* combo = qobject_cast<TWVComboBox*>(box)) {
    // Setting an empty entry first makes the following call a change even when entry equals the
    // box's current one, so the list is read again.
    combo->SetEntry("");
    combo->SetEntry(entry);
  }
}

}  // namespace

// Built on first call inside a function-local static, so every later caller and every
// TdmUnitInfoDef shares the same five commands. Each query gets its inputs followed by the dataset
// output; the processors take all eight row fields and no dataset.
const std::vector<TBoundCommand>& UnitInfoCommands() {
  static const std::vector<TBoundCommand> commands = [] {
    // The result dataset as an object output bound to the packet's dataset, appended after the
    // inputs of both queries.
    const TBoundParam rows{"查询结果集", kPacketDataset, TWVParamKind::Output, TWVDataType::Object};
    std::vector<TBoundCommand> c;
    TBoundCommand by_key{"单位信息主键查询一", "cqQueryUnitInfoByKey", TJQBindingKind::Query, 842004, 0,
                         Params({"单位代码"})};
    by_key.params.push_back(rows);
    c.push_back(by_key);
    // Every row field but 备注, in table order: seven inputs.
    TBoundCommand by_other{kQueryByOther, "cqQueryUnitInfoByOther", TJQBindingKind::Query, 842005, 0,
                           Params({"单位代码", "单位级别", "单位名称", "英文名称", "是否院系", "是否有效", "上级单位"})};
    by_other.params.push_back(rows);
    c.push_back(by_other);
    c.push_back({"单位信息设置.增加", "cpAddUnitInfo", TJQBindingKind::Processor, 842001, 0, AllRow()});
    c.push_back({"单位信息设置.删除", "cpDelUnitInfo", TJQBindingKind::Processor, 842002, 0, AllRow()});
    c.push_back({"单位信息设置.修改", "cpChangeUnitInfo", TJQBindingKind::Processor, 842003, 0, AllRow()});
    return c;
  }();
  return commands;
}

// Defines each shared command and binds it before moving to the next, in list order.
TdmUnitInfoDef::TdmUnitInfoDef() : TCommandModule("TdmUnitInfoDef") {
  for (const auto& c : UnitInfoCommands()) {
    Define(c.Definition());
    Bind(c.Binding());
  }
}

// ---- 单位信息查询 ----

TfaqhQueryUnitInfoByOther::TfaqhQueryUnitInfoByOther(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "返回码", .type = TWVDataType::Integer});
  WorkView.AddField({.name = "返回信息"});
  MainRequest.SetID(kQueryByOther);
  // 备注 is skipped, so the panel and the request carry the seven fields that the 'other' query
  // defines as inputs.
  for (const auto& f : kRow) {
    if (std::string(f.name) == "备注") continue;
    // A non-empty dictionary id gets a leading *, so "-22" becomes "*-22"; fields without a
    // dictionary stay plain.
    std::string dictionary = *f.dictionary ? std::string("*") + f.dictionary : std::string();
    WorkView.AddField({.name = f.name, .type = f.type, .dictionary = dictionary});
    QueryPanel->Add(f.name);
    MainRequest.Param(f.name);
  }
  MainRequest.Param("查询结果集", TWVParamKind::Output)
      .Param("返回码", TWVParamKind::Output)
      .Param("返回信息", TWVParamKind::Output);
  Grid->SetColumns(Columns());
  BindResult();
}

// The base Init runs first, then the six text query fields default to empty and Reset applies
// those defaults; 单位级别 gets no default here.
void TfaqhQueryUnitInfoByOther::Init() {
  TfaqhSimpleQueryTemp::Init();
  for (const char* f : {"单位代码", "是否院系", "单位名称", "英文名称", "上级单位", "是否有效"}) {
    WorkView.FieldByName(f).SetDefault("");
  }
  WorkView.Reset();
  // Reloads the parent unit list with the same *-22 entry its field was created with, so each new
  // form of this kind reads the list again.
  ReloadUnitBox(QueryPanel->Control("上级单位"), "*-22");
}

// Inside Dispatch, a level left blank is sent as 0, so typing two spaces still queries with lvol0
// = "0".
void TfaqhQueryUnitInfoByOther::btnQueryClick() {
  Dispatch([this] {
    TWVField& level = WorkView.FieldByName("单位级别");
    if (Blank(level.GetAsString())) level.SetString("0");
    DoQuery();
  });
}

// ---- 单位信息设置 ----

TfaqhSetUnitInfo::TfaqhSetUnitInfo(QWidget* parent) : TfaSMSetTreeParamsTemp(parent) {
  // WVRequest1 sends from WorkView1, a second work view used only to load all units for the tree,
  // so the form's own fields are untouched by it.
  DeclareRequest(WVRequest1, WorkView1);
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "返回码", .type = TWVDataType::Integer});
  WorkView.AddField({.name = "返回信息"});
  QueryRequest.SetID(kQueryByOther);
  // Query fields: code, name and parent have edits; the others are sent as they stand.
  for (const auto& f : kRow) {
    if (std::string(f.name) == "备注") continue;
    // Query fields carry a 查询. prefix with the bare name as caption, and ParamFrom sends each one
    // under the bare parameter name, so they do not clash with the edit fields of the same names.
    std::string name = std::string("查询.") + f.name;
    WorkView.AddField({.name = name, .type = f.type, .caption = f.name});
    QueryRequest.ParamFrom(f.name, name);
  }
  QueryPanel->Add("查询.单位代码");
  QueryPanel->Add("查询.单位名称");
  // The loop creates query fields without a dictionary; only the parent field gets one, set here
  // before its control is added.
  WorkView.FieldByName("查询.上级单位").MutableDef().dictionary = "*-22";
  QueryPanel->Add("查询.上级单位");
  // Edit fields cover all eight columns; 单位代码 and 单位名称 are required because their domain is 非空,
  // and QueryBinder records the packet column each field maps to.
  for (const auto& f : kRow) {
    bool required = std::string(f.domain) == "非空";
    WorkView.AddField({.name = f.name, .type = f.type, .domain = f.domain, .required = required,
                       .dictionary = f.dictionary});
    EditPanel->Add(f.name);
    QueryBinder[f.name] = f.packet;
  }
  AddRequest.SetID("单位信息设置.增加");
  DeleteRequest.SetID("单位信息设置.删除");
  ChangeRequest.SetID("单位信息设置.修改");
  // Add, change and delete all send the full row in table order.
  for (TWVRequest* r : {&AddRequest, &ChangeRequest, &DeleteRequest}) {
    for (const auto& f : kRow) r->Param(f.name);
  }
  // Only the query receives the result dataset; all four requests get the return code and message.
  for (TWVRequest* r : {&QueryRequest, &AddRequest, &ChangeRequest, &DeleteRequest}) {
    if (r == &QueryRequest) r->Param("查询结果集", TWVParamKind::Output);
    r->Param("返回码", TWVParamKind::Output).Param("返回信息", TWVParamKind::Output);
  }
  // 单位代码 has the default field type and is cleared to an empty string before each tree load.
  WorkView1.AddField({.name = "单位代码"});
  WorkView1.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView1.AddField({.name = "返回码", .type = TWVDataType::Integer});
  WorkView1.AddField({.name = "返回信息"});
  WVRequest1.Param("单位代码")
      .Param("查询结果集", TWVParamKind::Output)
      .Param("返回码", TWVParamKind::Output)
      .Param("返回信息", TWVParamKind::Output);
  WVRequest1.after_exec = [this](TWVRequest& r) { CheckReturnData(r); };
  Grid->SetColumns(Columns());
  BindResult();

  // Neither radio button starts checked, and add does nothing until one is; the pair goes in front
  // of the query buttons.
  auto* radios = new QHBoxLayout();
  RBtnAddBrother = new QRadioButton(QString::fromUtf8("增加同级单位"), tsQuery);
  RBtnAddBrother->setObjectName("RBtnAddBrother");
  RbtnAddChild = new QRadioButton(QString::fromUtf8("增加下级单位"), tsQuery);
  RbtnAddChild->setObjectName("RbtnAddChild");
  radios->addWidget(RBtnAddBrother);
  radios->addWidget(RbtnAddChild);
  QueryButtons->insertLayout(0, radios);

  // Tree clicks run through Dispatch; grid clicks call GridCellClick directly.
  connect(TreeView, &QTreeWidget::itemClicked, this, [this] { Dispatch([this] { TreeViewClick(); }); });
  connect(Grid, &QTableView::clicked, this, [this](const QModelIndex& index) { GridCellClick(index.row()); });
  // The query button is enabled only while the monitor reports the three query fields on the panel
  // as valid.
  AddMonitor(WorkView, {"查询.单位代码", "查询.单位名称", "查询.上级单位"},
             [this](bool valid) { btnQuery->setEnabled(valid); });
}

void TfaqhSetUnitInfo::Init() {
  TfaSMSetTreeParamsTemp::Init();
  // Query fields exist for seven columns only, so FindField returns null for 查询.备注 and that
  // default is skipped; integer columns default to 0 and the rest to empty.
  for (const auto& f : kRow) {
    std::string query = std::string("查询.") + f.name;
    std::string value = f.type == TWVDataType::Integer ? "0" : "";
    if (TWVField* q = WorkView.FindField(query)) q->SetDefault(value);
    WorkView.FieldByName(f.name).SetDefault(value);
  }
  WorkView.Reset();
  // After the parent list reloads, its first item becomes the parent code; an empty list leaves
  // the field at its default.
  QWidget* parent_box = EditPanel->Control("上级单位");
  ReloadUnitBox(parent_box, "-22");
  if (auto* combo = qobject_cast<TWVComboBox*>(parent_box); combo && combo->count() > 0) {
    WorkView.FieldByName("上级单位").SetString(combo->itemData(0).toString().toStdString());
  }
  // Tree nodes take their text from ssectypes, their id from scust_no and their parent from
  // scust_no2.
  TreeSettings = {"ssectypes", "scust_no", "scust_no2", "单位代码", "单位名称", "上级单位", 0};
  btnRefreshTree->setEnabled(false);  // the form rebuilds the tree itself
  chkExpandTree->setChecked(true);
  // The tree stays disabled and unbuilt until the first query builds it.
  TreeView->setEnabled(false);
  tree_built_ = false;
}

void TfaqhSetUnitInfo::CreateUnitTree() {
  // A blank unit code makes the key query return every unit, and the tree is built from that whole
  // result.
  WorkView1.FieldByName("单位代码").SetString("");
  WVRequest1.SendCommand(WorkView1);
  BuildTree(WorkView1.FieldByName("查询结果集").GetAsObject());
}

// Inside Dispatch, this shows the waiting message, enables the tree, builds the tree only while
// the flag is clear, then runs the query. The Close guard's destructor closes the message on every
// exit from the lambda, including an exception. Afterwards, whatever Dispatch returned, the tree
// moves to the node of the grid's current row, which after a fresh query is its first row.
void TfaqhSetUnitInfo::btnQueryClick() {
  Dispatch([this] {
    ShowWaiting(QString::fromUtf8(kWaitingQuery));
    struct Close {
      TQNFrame* f;
      ~Close() { f->CloseWaiting(); }
    } close{this};
    TreeView->setEnabled(true);
    if (!tree_built_) {
      CreateUnitTree();
      tree_built_ = true;
    }
    DoQuery();
  });
  if (auto ds = Grid->Dataset(); ds && Grid->CurrentRow() >= 0) {
    findTree(ds->Cell(Grid->CurrentRow(), ds->FieldIndex("scust_no")));
  }
}

// Focuses the tree and selects the node with that code; an unknown code leaves the current node as
// it was.
void TfaqhSetUnitInfo::findTree(const std::string& code) {
  TreeView->setFocus();
  if (QTreeWidgetItem* node = FindNode(code)) TreeView->setCurrentItem(node);
}

// Selects the first grid row whose scust_no equals the selected node's id. With no dataset, no
// selected node or no scust_no column it returns at once, and a missing match leaves the grid
// alone.
void TfaqhSetUnitInfo::SearchDataset() {
  auto ds = Grid->Dataset();
  const TTreeNodeInfoData* node = SelectedData();
  if (!ds || !node || ds->FieldIndex("scust_no") < 0) return;
  int column = ds->FieldIndex("scust_no");
  const QSignalBlocker block(Grid);  // moving the row must not move the tree back
  for (int row = 0; row < ds->RecordCount(); ++row) {
    if (ds->Cell(row, column) == node->id) {
      Grid->SelectRow(row);
      return;
    }
  }
}

// Only the code query field is set to the clicked node's id, so the other query fields are sent as
// they stand; then it queries and moves the grid to that unit's row.
void TfaqhSetUnitInfo::TreeViewClick() {
  const TTreeNodeInfoData* node = SelectedData();
  if (!node) return;
  WorkView.FieldByName("查询.单位代码").SetString(node->id);
  DoQuery();
  SearchDataset();
}

// Negative rows, an empty grid or a dataset without scust_no are ignored.
void TfaqhSetUnitInfo::GridCellClick(int row) {
  auto ds = Grid->Dataset();
  if (ds && row >= 0 && ds->FieldIndex("scust_no") >= 0) findTree(ds->Cell(row, ds->FieldIndex("scust_no")));
}

QTreeWidgetItem* TfaqhSetUnitInfo::SelectedOrWarn() {
  QTreeWidgetItem* node = TreeView->currentItem();
  if (!node) {
    if (auto* d = Dialogs()) d->ShowWarning("请先选择一个单位节点！", 0);
  }
  return node;
}

bool TfaqhSetUnitInfo::RecordIsSelectedNode(QTreeWidgetItem* node) {
  // LoadSelectedRow fills the edit fields from the grid's current row, which is what change and
  // delete will send; that code must equal the node's id, or a warning is shown.
  LoadSelectedRow();
  if (NodeData(node)->id == WorkView.FieldByName("单位代码").GetAsString()) return true;
  if (auto* d = Dialogs()) d->ShowWarning("表格中的当前单位不是所选的单位节点，请重新选择！", 0);
  return false;
}

// The code is kept in parent_code_ and written to the field, and the controls are refreshed from
// the fields so the edit page shows it.
void TfaqhSetUnitInfo::SetParentCode(const std::string& code) {
  parent_code_ = code;
  WorkView.FieldByName("上级单位").SetString(code);
  WorkView.SynchronizeCtrlsToFields();
}

// Needs a selected node and a checked radio button: a child goes under the node, while a sibling
// takes the node's stored parent_id, so a sibling of a unit whose parent is ZZ is also added under
// ZZ. Code, name and level are cleared after the status changes, the code becomes editable, and
// clearing the flag makes the query after OK rebuild the tree.
void TfaqhSetUnitInfo::btnAddClick() {
  Dispatch([this] {
    QTreeWidgetItem* node = SelectedOrWarn();
    if (!node) return;
    std::string parent;
    if (RbtnAddChild->isChecked()) {
      parent = NodeData(node)->id;
    } else if (RBtnAddBrother->isChecked()) {
      parent = NodeData(node)->parent_id;  // a root keeps its stored parent code
    } else {
      return;
    }
    edit_node_ = node;
    SetStatus(kAdd);
    SetParentCode(parent);
    WorkView.FieldByName("单位代码").SetString("");
    WorkView.FieldByName("单位名称").SetString("");
    WorkView.FieldByName("单位级别").SetString("0");
    if (auto* code = qobject_cast<QLineEdit*>(EditPanel->Control("单位代码"))) code->setReadOnly(false);
    tree_built_ = false;
  });
}

// Goes on only when the grid's current row is the selected node's record. The parent stays the
// node's stored one, the code is read-only so the key cannot change, and the tree flag is cleared.
void TfaqhSetUnitInfo::btnChangeClick() {
  Dispatch([this] {
    QTreeWidgetItem* node = SelectedOrWarn();
    if (!node || !RecordIsSelectedNode(node)) return;
    edit_node_ = node;
    std::string parent = NodeData(node)->parent_id;
    SetStatus(kChange);
    SetParentCode(parent);
    if (auto* code = qobject_cast<QLineEdit*>(EditPanel->Control("单位代码"))) code->setReadOnly(true);
    tree_built_ = false;
  });
}

// An empty tree or no selection returns without a message. Roots and nodes with children are
// refused with a message before the row check, and the parent code comes from the tree parent
// rather than the stored parent. Example: deleting A1 under A puts A in 上级单位.
void TfaqhSetUnitInfo::btnDeleteClick() {
  Dispatch([this] {
    QTreeWidgetItem* node = TreeView->currentItem();
    if (TreeView->topLevelItemCount() == 0 || !node) return;
    if (!node->parent()) {
      if (auto* d = Dialogs()) d->ShowMessage("不能删除根节点的信息！", 0);
      return;
    }
    if (node->childCount() > 0) {
      if (auto* d = Dialogs()) d->ShowMessage("请先删除下属所有单位信息！", 0);
      return;
    }
    if (!RecordIsSelectedNode(node)) return;
    edit_node_ = node;
    std::string parent = NodeData(node->parent())->id;
    SetStatus(kDelete);  // the edit page is read-only while deleting
    SetParentCode(parent);
    tree_built_ = false;
  });
}

void TfaqhSetUnitInfo::btnOKClick() {
  // Add and change need a non-blank code and name, checked in that order so a blank code is
  // reported first; delete skips the check. Example: code "   " with name 数学系 shows 单位代码不能为空！ and
  // sends nothing.
  if (Status() == kAdd || Status() == kChange) {
    const char* refusal = Blank(WorkView.FieldByName("单位代码").GetAsString())   ? "单位代码不能为空！"
                          : Blank(WorkView.FieldByName("单位名称").GetAsString()) ? "单位名称不能为空！"
                                                                                  : nullptr;
    if (refusal) {
      if (auto* d = Dialogs()) d->ShowMessage(refusal, 0);
      return;
    }
  }
  // Sent: query again, which rebuilds the tree (its flag is cleared).
  if (Dispatch([this] { DoOK(); })) btnQueryClick();
}

// Clears the flag after the base cancel, so cancelling an add, change or delete also rebuilds the
// tree on the next query.
void TfaqhSetUnitInfo::btnCancelClick() {
  TfaSMSetTreeParamsTemp::btnCancelClick();
  tree_built_ = false;
}

namespace {
// Function-local statics that hold the two module instances between Load and Unload.
std::unique_ptr<TdmUnitInfoDef>& Def() {
  static std::unique_ptr<TdmUnitInfoDef> m;
  return m;
}
std::unique_ptr<TdmUnitInfoImp>& Imp() {
  static std::unique_ptr<TdmUnitInfoImp> m;
  return m;
}
}  // namespace

// Registers both forms, then Unload drops any modules from an earlier Load before new ones are
// made. The definitions module is built first, so its commands are defined and bound before
// TdmUnitInfoImp exists.
void Load() {
  RegisterForm<TfaqhQueryUnitInfoByOther>("单位信息查询", "TfaqhQueryUnitInfoByOther");
  RegisterForm<TfaqhSetUnitInfo>("单位信息设置", "TfaqhSetUnitInfo");
  Unload();
  Def() = std::make_unique<TdmUnitInfoDef>();
  Imp() = std::make_unique<TdmUnitInfoImp>();
}

// Destroys the modules in reverse order of Load; with none loaded, both resets do nothing.
void Unload() {
  Imp().reset();
  Def().reset();
}

}  // namespace orgunit
