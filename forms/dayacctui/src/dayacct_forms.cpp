/*
 * Defines the day-end forms of the card system and the six commands they send. DayClearAccCommands
 * holds one list: each command's name, component, query or processor kind, function number and
 * packet-field mapping. Two modules read that list, TdmDayClearAccDef for definitions and
 * TdmDayClearAccImp for bindings; Load creates them and Unload frees them. Each form declares its
 * fields on a work view and binds MainRequest parameters to field names. It sends MainRequest
 * through Dispatch and shows the request's last message on success. Both reversal forms share
 * TfaqhReverseTemp, which first lists today's log on a second view, WorkView1, then reverses the
 * serial number in the selected log row.
 */
#include "dayacct_forms.h"

#include <QBoxLayout>
#include <QSplitter>
#include <memory>

#include "qnframework/context.h"
#include "qnframework/dataset.h"

using namespace qn;

namespace dayacct {
namespace {

// This is the name of the transaction log query, the last entry of DayClearAccCommands.
constexpr const char* kLogCommand = "交易流水详细信息查询解款冲正";
// These roles sit above Qt::UserRole so they cannot collide with Qt's own item roles. They carry
// each merchant's id and name on its tree item.
constexpr int kRecIdRole = Qt::UserRole + 1;
constexpr int kRecNameRole = Qt::UserRole + 2;

// The second argument names the field in the request packet. For example, 金额 travels in damt1.
TBoundParam In(const char* name, const char* packet, TWVDataType type = TWVDataType::String) {
  return {name, packet, TWVParamKind::Input, type};
}
TBoundParam Out(const char* name, const char* packet, TWVDataType type = TWVDataType::String) {
  return {name, packet, TWVParamKind::Output, type};
}
// The result rows travel as an Object output in the packet's dataset.
TBoundParam Rows() { return Out("查询结果集", kPacketDataset, TWVDataType::Object); }
// These are three '#'-named login inputs. Only the two settlement commands carry them, placed in
// front of their own parameters by Join.
std::vector<TBoundParam> Login() {
  return {In("#营业部代码", "sbranch_code0"), In("#职工代码", "semp"),
          In("#网卡地址", "sstation0")};
}
// a is taken by value, so the result is a's items followed by b's, and neither caller vector
// changes.
std::vector<TBoundParam> Join(std::vector<TBoundParam> a, const std::vector<TBoundParam>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Returns an empty string when no framework context is set, so forms still build and initialize
// without one.
std::string StaffCode() {
  return Context() ? Context()->ParamData("#职工代码").GetAsString() : std::string();
}

// Returns false when there is no context or no message boxes. Every action guarded by Ask is then
// dropped instead of running without asking.
bool Ask(const char* text) {
  IMessageBoxes* boxes = Context() ? Context()->GetMessageBoxes() : nullptr;
  return boxes && boxes->AskYesNo(text);
}

// Shows nothing when there is no context or no message boxes.
void Tell(const std::string& text) {
  if (IMessageBoxes* boxes = Context() ? Context()->GetMessageBoxes() : nullptr)
    boxes->ShowOk(text);
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

// These names must match the ones BindReturn uses. 返回码 is the only Integer of the pair.
void AddReturnFields(TWorkView& view) {
  view.AddField({.name = "返回码", .type = TWVDataType::Integer});
  view.AddField({.name = "返回信息"});
}

void BindReturn(TWVRequest& request) {
  request.Param("返回码", TWVParamKind::Output).Param("返回信息", TWVParamKind::Output);
}

// The operator and password fields of the remittance, settlement and reversal forms.
void AddOperatorFields(TWorkView& view, bool required = false) {
  // The password is masked and capped at six characters. Only the reversal forms pass required =
  // true.
  view.AddField({.name = "操作员号", .required = required});
  view.AddField({.name = "密码", .required = required, .max_length = 6, .password = true});
}

}  // namespace

// Built once. Both modules walk this same list, so each command's definition and binding come from
// one entry. The fifth value is 0 except for the log query.
const std::vector<TBoundCommand>& DayClearAccCommands() {
  static const std::vector<TBoundCommand> commands = [] {
    const auto F = TWVDataType::Float;
    const auto I = TWVDataType::Integer;
    std::vector<TBoundCommand> c;
    c.push_back({"手动结账",
                 "cqDayClearAcc",
                 TJQBindingKind::Query,
                 900088,
                 0,
                 {In("操作员代码", "scust_no"), Rows()}});
    c.push_back({"充值解款",
                 "cpFillTrans",
                 TJQBindingKind::Processor,
                 847220,
                 0,
                 {In("操作员号", "scard0"), In("密码", "semp_pwd"), In("食堂账号", "sbank_acc"),
                  In("金额", "damt1", F), In("备注", "scert_addr"), Rows()}});
    // The serial number goes in and the reversed serial comes back through the same packet field,
    // lvol1.
    c.push_back({"充值解款冲正",
                 "cpFillReTrans",
                 TJQBindingKind::Processor,
                 847221,
                 0,
                 {In("操作员号", "scard0"), In("密码", "semp_pwd"), In("交易流水号", "lvol1", I),
                  Out("被冲正流水号", "lvol1", I), Out("冲正金额", "damt1", F),
                  Out("被冲账号", "sbank_acc"), Out("账户余额", "damt2", F)}});
    // Both settlement commands put the three login inputs first.
    c.push_back({"消费结算", "cqConsumeBalance", TJQBindingKind::Query, 847222, 0,
                 Join(Login(), {In("操作员号", "scard0"), In("密码", "semp_pwd"),
                                In("商户账号", "sbank_acc"), In("金额", "damt1", F), Rows()})});
    c.push_back({"消费结算冲正", "cqReConsumeBalance", TJQBindingKind::Query, 847223, 0,
                 Join(Login(), {In("操作员号", "scard0"), In("密码", "semp_pwd"),
                                In("交易流水号", "lvol1", I), Rows()})});
    // Every log filter has its own packet field. The reversal forms set the dates to today and the
    // transaction code to their log code.
    c.push_back(
        {kLogCommand,
         "cqQueryTransLog",
         TJQBindingKind::Query,
         847171,
         60000,
         {In("采集开始日期", "scust_no"), In("采集开始时间", "sbank_pwd"),
          In("采集结束日期", "scust_no2"), In("采集结束时间", "sbank_pwd2"),
          In("流水号", "lvol0", I), In("上传端流水号", "lvol1", I), In("交易代码", "lvol2", I),
          In("流水状态", "lvol3", I), In("上传工作站标识", "lvol4", I),
          In("交易发生设备标识", "lvol5", I), In("交易卡号", "lvol6", I),
          In("客户标识", "lvol9", I), In("操作员代码", "sserial2"), In("学工号", "scust_auth"),
          In("设备物理ID", "semp_no"), Rows()}});
    return c;
  }();
  return commands;
}

// Defines every command in list order.
TdmDayClearAccDef::TdmDayClearAccDef() : TCommandModule("TdmDayClearAccDef") {
  for (const auto& c : DayClearAccCommands()) Define(c.Definition());
}

// Binds every command to its function number and packet fields.
TdmDayClearAccImp::TdmDayClearAccImp() : TCommandModule("TdmDayClearAccImp") {
  for (const auto& c : DayClearAccCommands()) Bind(c.Binding());
}

// ---- 手动日结 ----

TfaDayClearAcc::TfaDayClearAcc(QWidget* parent) : TfaInputTemp(parent) {
  // Only the operator code is shown, and it is read-only. Cancel is hidden, which leaves one
  // button.
  WorkView.AddField({.name = "操作员代码"});
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  AddReturnFields(WorkView);
  InputPanel->Add("操作员代码");
  InputPanel->SetReadOnly(true);
  MainRequest.SetID("手动结账");
  MainRequest.Param("操作员代码").Param("查询结果集", TWVParamKind::Output);
  BindReturn(MainRequest);
  btnOK->setText(QString::fromUtf8("手动结算"));
  btnCancel->hide();
}

void TfaDayClearAcc::Init() {
  TfaInputTemp::Init();
  WorkView.FieldByName("操作员代码").SetString(StaffCode());
}

void TfaDayClearAcc::btnOKClick() {
  // The staff code is read again at each click, so the request always carries whoever is logged in
  // now. Only then are the controls synchronized and the base handler run.
  WorkView.FieldByName("操作员代码").SetString(StaffCode());
  WorkView.SynchronizeCtrlsToFields();
  TfaInputTemp::btnOKClick();
}

// ---- 充值解款 ----

TfaqhfillTrans::TfaqhfillTrans(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  AddOperatorFields(WorkView);
  WorkView.AddField({.name = "食堂账号", .dictionary = "*-49"});
  WorkView.AddField({.name = "金额",
                     .type = TWVDataType::Float,
                     .default_value = "0",
                     .decimals = 2,
                     .allow_sign = false});
  WorkView.AddField({.name = "备注"});
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  AddReturnFields(WorkView);
  for (const char* f : {"操作员号", "密码", "食堂账号", "金额", "备注"}) QueryPanel->Add(f);
  MainRequest.SetID("充值解款");
  for (const char* f : {"操作员号", "密码", "食堂账号", "金额", "备注"}) MainRequest.Param(f);
  MainRequest.Param("查询结果集", TWVParamKind::Output);
  BindReturn(MainRequest);
  // Only damt1 of the result rows is shown, as the remaining amount in currency format.
  Grid->SetColumns({{"damt1", "剩余金额", "", "currency"}});
  BindResult();
  btnQuery->hide();
  // The hidden query button stays in the layout, so indexOf finds it and the new button lands just
  // before it. Remittance runs only through this confirmed button.
  btnFillTrans = Button("充值解款", "btnFillTrans", this);
  ButtonRow->insertWidget(ButtonRow->indexOf(btnQuery), btnFillTrans);
  connect(btnFillTrans, &QPushButton::clicked, this, [this] { FillTrans(); });
}

void TfaqhfillTrans::Init() {
  TfaqhSimpleQueryTemp::Init();
  // The defaults are set before Reset, so Reset clears operator, password and note and puts 金额
  // back to 0. The operator is then filled with the staff code.
  for (const char* f : {"操作员号", "密码", "备注"}) WorkView.FieldByName(f).SetDefault("");
  WorkView.FieldByName("金额").SetDefault("0");
  WorkView.Reset();
  WorkView.FieldByName("操作员号").SetString(StaffCode());
}

void TfaqhfillTrans::FillTrans() {
  if (!Ask("你确定要进行充值解款操作吗？")) return;
  // The message is shown only when Dispatch returns true.
  if (Dispatch([this] { DoQuery(); })) Tell(MainRequest.LastMessage());
}

// ---- 充值解款冲正 / 消费结算冲正 ----

TfaqhReverseTemp::TfaqhReverseTemp(const char* reverse_command, int log_code, const char* question,
                                   const char* button, bool operator_default, QWidget* parent)
    : TfaqhSimpleQueryTemp(parent),
      question_(question),
      log_code_(log_code),
      operator_default_(operator_default) {
  // LogRequest works on WorkView1, keeping the log filters apart from the reversal fields in
  // WorkView.
  DeclareRequest(LogRequest, WorkView1);
  // The three fields whose monitor enables the query button are required:
  // a reversal never goes out without an operator, a password or a serial
  // number.
  AddOperatorFields(WorkView, true);
  WorkView.AddField(
      {.name = "交易流水号", .type = TWVDataType::Integer, .required = true, .default_value = "0"});
  AddReturnFields(WorkView);
  for (const char* f : {"操作员号", "密码"}) QueryPanel->Add(f);
  MainRequest.SetID(reverse_command);
  // 交易流水号 is bound although it is not on the panel. Reverse fills it from the selected log row.
  MainRequest.Param("操作员号").Param("密码").Param("交易流水号");
  BindReturn(MainRequest);

  for (const char* f : {"采集开始日期", "采集结束日期"}) {
    WorkView1.AddField({.name = f, .domain = "日期校验*", .max_length = 8});
  }
  for (const char* f : {"采集开始时间", "采集结束时间"}) {
    WorkView1.AddField({.name = f, .domain = "时间校验", .max_length = 6});
  }
  for (const char* f : {"流水号", "上传端流水号", "交易代码", "流水状态", "上传工作站标识",
                        "交易发生设备标识", "交易卡号", "客户标识"}) {
    WorkView1.AddField({.name = f, .type = TWVDataType::Integer, .default_value = "0"});
  }
  WorkView1.AddField({.name = "操作员代码", .dictionary = "*-30"});
  WorkView1.AddField({.name = "学工号"});
  WorkView1.AddField({.name = "设备物理ID"});
  WorkView1.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  AddReturnFields(WorkView1);
  // Every scalar log field becomes an input, in the order the fields were added. Object fields and
  // the return pair are bound afterwards.
  for (int i = 0; i < WorkView1.FieldCount(); ++i) {
    TWVField& f = WorkView1.Field(i);
    if (f.Def().type != TWVDataType::Object && f.Name() != "返回码" && f.Name() != "返回信息") {
      LogRequest.Param(f.Name());
    }
  }
  LogRequest.Param("查询结果集", TWVParamKind::Output);
  BindReturn(LogRequest);
  // This three-column panel shows only the time, operator and id filters. btnQueryClick fills the
  // dates, the code and the numeric filters itself.
  LogPanel = new TFieldPanel(WorkView1, this, 3);
  for (const char* f : {"采集开始时间", "采集结束时间", "操作员代码", "学工号", "设备物理ID"})
    LogPanel->Add(f);
  Body->insertWidget(1, LogPanel);

  Grid->SetColumns({{"lvol0", "流水号"},
                    {"lvol2", "交易名称", "-38"},
                    {"sorder1", "发生日期"},
                    {"sdate1", "发生时间"},
                    {"sserial2", "操作员", "-30"},
                    {"damt0", "交易金额", "", "currency"},
                    {"sstation0", "出账账号"},
                    {"sstation1", "入账账号"}});
  // Whenever the log request fills the rows, the data source and the grid both switch to the new
  // dataset.
  WorkView1.FieldByName("查询结果集").changed.Connect([this](TWVField* f) {
    DataSource.SetDataSet(f->GetAsObject());
    Grid->SetDataset(f->GetAsObject());
  });
  btnReverse = Button(button, "btnReverse", this);
  ButtonRow->insertWidget(ButtonRow->indexOf(btnPrint), btnReverse);
  connect(btnReverse, &QPushButton::clicked, this, [this] { Reverse(); });
  // The query button is enabled only while 操作员号, 密码 and 交易流水号 are all valid.
  AddMonitor(WorkView, {"操作员号", "密码", "交易流水号"},
             [this](bool valid) { btnQuery->setEnabled(valid); });
}

void TfaqhReverseTemp::Init() {
  TfaqhSimpleQueryTemp::Init();
  WorkView.FieldByName("操作员号").SetDefault("");
  WorkView.FieldByName("密码").SetDefault("");
  WorkView.FieldByName("交易流水号").SetDefault("0");
  WorkView.Reset();
  // The log fields get their defaults; the log view keeps its values.
  for (int i = 0; i < WorkView1.FieldCount(); ++i) {
    TWVField& f = WorkView1.Field(i);
    // 返回码 gets no default.
    if (f.Def().type == TWVDataType::Integer && f.Name() != "返回码") f.SetDefault("0");
    if (f.Def().type == TWVDataType::String) f.SetDefault("");
  }
  // Only the remittance reversal prefills the log's operator filter with the staff code.
  if (operator_default_) WorkView1.FieldByName("操作员代码").SetDefault(StaffCode());
  WorkView.FieldByName("操作员号").SetString(StaffCode());
}

// Limits the log to today and to this form's transaction code, and zeroes the other numeric
// filters. Example: the remittance reversal queries code 847220, the function number of 充值解款.
void TfaqhReverseTemp::btnQueryClick() {
  Dispatch([this] {
    std::string today = GetToday();
    WorkView1.FieldByName("采集开始日期").SetString(today);
    WorkView1.FieldByName("采集结束日期").SetString(today);
    WorkView1.FieldByName("交易代码").SetInteger(log_code_);
    for (const char* f : {"流水号", "上传端流水号", "流水状态", "上传工作站标识",
                          "交易发生设备标识", "交易卡号", "客户标识"}) {
      WorkView1.FieldByName(f).SetInteger(0);
    }
    LogRequest.owner_class = S(objectName());
    LogRequest.SendCommand(WorkView1);
  });
}

// Runs only after the user confirms and at least one log row exists. It takes the current grid
// row, or the first row when none is selected. The serial comes from that row's lvol0 cell, or is
// empty when the rows have no lvol0 column.
void TfaqhReverseTemp::Reverse() {
  if (!Ask(question_)) return;
  auto log = WorkView1.FieldByName("查询结果集").GetAsObject();
  if (!log || log->RecordCount() == 0) {
    Tell("没有要冲正的交易！");
    return;
  }
  int row = Grid->CurrentRow() >= 0 ? Grid->CurrentRow() : 0;
  int column = log->FieldIndex("lvol0");
  TWVField& serial = WorkView.FieldByName("交易流水号");
  serial.SetString(column >= 0 ? log->Cell(row, column) : std::string());
  if (Dispatch([this] { MainRequest.SendCommand(WorkView); })) {
    Tell(MainRequest.LastMessage());
  } else {
    serial.Reset();  // a refused serial number must not keep the log query disabled
  }
}

// Log code 847220 equals the function number of 充值解款, so this form lists remittances. The operator
// filter is prefilled.
TfaqhfillReTrans::TfaqhfillReTrans(QWidget* parent)
    : TfaqhReverseTemp("充值解款冲正", 847220, "你确定要进行冲正解款冲正操作吗？", "解款冲正", true,
                       parent) {}

// Log code 847222 equals the function number of 消费结算. The operator filter starts empty.
TfaqhreConsumeBalance::TfaqhreConsumeBalance(QWidget* parent)
    : TfaqhReverseTemp("消费结算冲正", 847222, "你确定要进行消费结算冲正操作吗？", "结算冲正",
                       false, parent) {}

// ---- 消费结算 ----

TfaqhconsumeBalance::TfaqhconsumeBalance(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  // The merchant request reads and writes WorkView, the same view that MainRequest uses.
  DeclareRequest(MerchantRequest, WorkView);
  AddOperatorFields(WorkView);
  WorkView.AddField({.name = "商户账号"});
  WorkView.AddField({.name = "金额",
                     .type = TWVDataType::Float,
                     .default_value = "0",
                     .decimals = 2,
                     .allow_sign = false});
  // These two fields serve only the merchant query and do not appear on the panel.
  WorkView.AddField({.name = "商户标识", .type = TWVDataType::Integer});
  WorkView.AddField({.name = "商户列表", .type = TWVDataType::Object});
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  AddReturnFields(WorkView);
  for (const char* f : {"操作员号", "密码", "金额"}) QueryPanel->Add(f);
  MainRequest.SetID("消费结算");
  for (const char* f : {"操作员号", "密码", "商户账号", "金额"}) MainRequest.Param(f);
  MainRequest.Param("查询结果集", TWVParamKind::Output);
  BindReturn(MainRequest);
  // The merchant query (defined outside the package) returns 返回码 and the
  // rows, no 返回信息.
  MerchantRequest.Param("商户标识")
      .ParamFrom("查询结果集", "商户列表", TWVParamKind::Output)
      .Param("返回码", TWVParamKind::Output);
  MerchantRequest.check_return = false;  // the form words its own failure
  Grid->SetColumns({{"lvol1", "流水号"}, {"damt1", "账户余额", "", "currency"}});
  BindResult();
  btnQuery->setText(QString::fromUtf8("消费结算"));

  tvMerchant = new QTreeWidget(this);
  tvMerchant->setObjectName("tvMerchant");
  tvMerchant->setHeaderHidden(true);
  lblMerchant = new QLabel(QString::fromUtf8("当前选择的商户："), this);
  lblMerchant->setObjectName("lblMerchant");
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(splitter);
  auto* left_layout = new QVBoxLayout(left);
  left_layout->setContentsMargins(0, 0, 0, 0);
  left_layout->addWidget(lblMerchant);
  left_layout->addWidget(tvMerchant);
  // The splitter takes the grid's place in Body, and the layout item that replaceWidget returns is
  // deleted. Grid moves to the splitter's right side and gets the extra width through stretch 2.
  delete Body->replaceWidget(Grid, splitter);
  splitter->addWidget(left);
  splitter->addWidget(Grid);
  splitter->setStretchFactor(1, 2);
  // Changing the current item updates current_ and the label.
  connect(tvMerchant, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { SelectionChanged(current); });
}

void TfaqhconsumeBalance::Init() {
  TfaqhSimpleQueryTemp::Init();
  for (const char* f : {"操作员号", "密码", "商户账号"}) WorkView.FieldByName(f).SetDefault("");
  WorkView.FieldByName("金额").SetDefault("0");
  WorkView.Reset();
  WorkView.FieldByName("操作员号").SetString(StaffCode());
  // The merchant tree is queried again at every Init.
  FillMerchantTree();
}

// Queries with 商户标识 set to 0. It keeps id, name and parent from lvol5, scard1 and lvol1, using
// empty text for any missing column. A nonzero return code or ERequestFailed counts as failure and
// shows a message. Either way, the waiting box is closed and 商户列表 cleared first.
void TfaqhconsumeBalance::FillMerchantTree() {
  ShowWaiting(QString::fromUtf8("正在查询商户信息，请稍候……"));
  bool ok = false;
  std::vector<MerchantRow> rows;
  try {
    WorkView.FieldByName("商户标识").SetInteger(0);
    MerchantRequest.SendCommand(WorkView);
    auto ds = WorkView.FieldByName("商户列表").GetAsObject();
    ok = MerchantRequest.LastReturnCode() == 0;
    if (ok && ds) {
      int id = ds->FieldIndex("lvol5"), name = ds->FieldIndex("scard1"),
          parent = ds->FieldIndex("lvol1");
      for (int r = 0; r < ds->RecordCount(); ++r) {
        auto cell = [&](int c) { return c >= 0 ? ds->Cell(r, c) : std::string(); };
        rows.push_back({cell(id), cell(name), cell(parent)});
      }
    }
  } catch (const ERequestFailed&) {
    ok = false;
  }
  CloseWaiting();
  WorkView.FieldByName("商户列表").SetObject(nullptr);  // the rows are released
  if (!ok) {
    if (auto* d = Dialogs()) d->ShowMessage("商户信息查询出错，请重新执行该操作！", 0);
    return;
  }
  AddDataToTree(BuildMerchantForest(rows));
}

// Adds each node under its parent's item, recursing through children. Selecting the first
// top-level item fires currentItemChanged, which calls SelectionChanged. An empty forest calls it
// with null directly, so no earlier merchant stays selected.
void TfaqhconsumeBalance::AddDataToTree(const std::vector<MerchantNode>& forest) {
  tvMerchant->clear();
  std::function<void(const MerchantNode&, QTreeWidgetItem*)> add = [&](const MerchantNode& n,
                                                                       QTreeWidgetItem* under) {
    auto* item = under ? new QTreeWidgetItem(under) : new QTreeWidgetItem(tvMerchant);
    item->setText(0, Q(n.rec.name));
    item->setData(0, kRecIdRole, n.rec.id);
    item->setData(0, kRecNameRole, Q(n.rec.name));
    for (const auto& c : n.children) add(c, item);
  };
  for (const auto& n : forest) add(n, nullptr);
  tvMerchant->expandAll();
  if (tvMerchant->topLevelItemCount() > 0) {
    tvMerchant->setCurrentItem(tvMerchant->topLevelItem(0));
  } else {
    SelectionChanged(nullptr);
  }
}

// Copies id and name from the item's roles. A null item clears current_, and btnQueryClick then
// refuses to settle.
void TfaqhconsumeBalance::SelectionChanged(QTreeWidgetItem* node) {
  if (node) {
    current_ = TMyRec{node->data(0, kRecIdRole).toInt(), S(node->data(0, kRecNameRole).toString())};
  } else {
    current_.reset();
  }
  lblMerchant->setText(QString::fromUtf8("当前选择的商户：") +
                       (current_ ? Q(current_->name) : QString()));
}

// Needs a selected merchant and a confirmation. The id goes into 商户账号 as decimal text, so id 12
// becomes "12".
void TfaqhconsumeBalance::btnQueryClick() {
  if (!current_) {
    Tell("请先在商户树中选择一个商户！");
    return;
  }
  if (!Ask("你确定要进行消费结算操作吗？")) return;
  WorkView.FieldByName("商户账号").SetString(std::to_string(current_->id));
  if (Dispatch([this] { DoQuery(); })) Tell(MainRequest.LastMessage());
}

namespace {
// Both holders are function statics and stay empty until Load runs.
std::unique_ptr<TdmDayClearAccDef>& Def() {
  static std::unique_ptr<TdmDayClearAccDef> m;
  return m;
}
std::unique_ptr<TdmDayClearAccImp>& Imp() {
  static std::unique_ptr<TdmDayClearAccImp> m;
  return m;
}
}  // namespace

// Unload runs first, so calling Load again replaces the modules instead of adding a second set.
// Def is created before Imp.
void Load() {
  RegisterForm<TfaDayClearAcc>("手动日结", "TfaDayClearAcc");
  RegisterForm<TfaqhfillTrans>("充值解款", "TfaqhfillTrans");
  RegisterForm<TfaqhfillReTrans>("充值解款冲正", "TfaqhfillReTrans");
  RegisterForm<TfaqhreConsumeBalance>("消费结算冲正", "TfaqhreConsumeBalance");
  RegisterForm<TfaqhconsumeBalance>("消费结算", "TfaqhconsumeBalance");
  Unload();
  Def() = std::make_unique<TdmDayClearAccDef>();
  Imp() = std::make_unique<TdmDayClearAccImp>();
}

// Imp is freed before Def, the reverse of the order Load creates them in.
void Unload() {
  Imp().reset();
  Def().reset();
}

}  // namespace dayacct
