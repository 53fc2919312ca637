/*
 * Builds six forms on the framework templates, each following the same pattern: the constructor
 * declares WorkView fields, places them on query, edit or input panels, binds them to request
 * parameters and grid columns, then wires extra buttons and validity monitors, and Init sets the
 * date defaults, resets the view and moves focus. The pledge-interest form edits its two actual
 * amounts, can run the calculation and then re-query, and can post a transfer. The second interest
 * query has only a transfer. The stop-loss trial fills its customer combo from a separate request
 * during Init. The margin report keeps its customer and class filters exclusive.
 * RegisterInterestForms registers each form under its caption and class name.
 */
#include "ua_interest_forms.h"

#include <QBoxLayout>
#include <QLineEdit>

#include "qnframework/context.h"
#include "qnframework/dataset.h"

using namespace qn;

namespace xsettle {
namespace {

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

// The transfer date is only added when asked for and is not required, so its emptiness is checked
// by Transfer at click time instead of by the field itself; the end date watches the start date.
void AddDateFields(TWorkView& view, bool with_transfer) {
  view.AddField({.name = "开始日期", .domain = "日期校验", .required = true});
  view.AddField({.name = "结束日期", .domain = "日期大小校验*", .required = true, .watch_field = "开始日期"});
  if (with_transfer) view.AddField({.name = "转帐日期", .domain = "日期校验*"});
}

// Only sets defaults; each Init here calls WorkView.Reset() right after, so the reset comes after
// the today defaults are in place.
void DefaultToday(TWorkView& view, std::initializer_list<const char*> fields) {
  for (const char* f : fields) view.FieldByName(f).SetDefault(GetToday());
}

// Focus on the first control and select the whole text of the first date.
void FocusFirstDate(TFieldPanel* panel) {
  // A panel without controls has nothing to focus.
  if (panel->Controls().empty()) return;
  QWidget* first = panel->Controls().front().second;
  first->setFocus();
  // Controls that are not line edits just get focus, with no text selection.
  if (auto* edit = qobject_cast<QLineEdit*>(first)) edit->selectAll();
}

// "&T 转帐": refuses an empty transfer date with a warning, else sends.
bool Transfer(TQNFrame* form, TFieldPanel* panel, TWVRequest& request) {
  TWorkView& view = form->WorkView;
  // An empty transfer date stops here: warning, focus on the date control, false returned and no
  // command sent.
  if (view.FieldByName("转帐日期").GetAsString().empty()) {
    if (auto* d = TQNFrame::Dialogs()) d->ShowWarning("转帐日期不能为空!", 0);
    if (QWidget* date = panel->Control("转帐日期")) date->setFocus();
    return false;
  }
  request.SendCommand(view);
  return true;
}

}  // namespace

// ---- 质押利息查询 ----

TfaqhQryPledgeInterest::TfaqhQryPledgeInterest(QWidget* parent) : TfaqhSetParamsTemp(parent) {
  // Declares the two extra requests against WorkView, next to the template's own query and change
  // requests.
  DeclareRequest(TransferRequest, WorkView);
  DeclareRequest(CalRequest, WorkView);
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  AddDateFields(WorkView, true);
  WorkView.AddField({.name = "客户号"});
  WorkView.AddField({.name = "客户名称"});
  WorkView.AddField({.name = "币种", .dictionary = "1008"});
  WorkView.AddField({.name = "实际质押利息", .type = TWVDataType::Float, .required = true, .default_value = "0"});
  WorkView.AddField({.name = "实际质押罚息", .type = TWVDataType::Float, .required = true, .default_value = "0"});
  WorkView.AddField({.name = "计算质押利息", .type = TWVDataType::Float});
  WorkView.AddField({.name = "计算质押罚息", .type = TWVDataType::Float});
  for (const char* f : {"开始日期", "结束日期", "转帐日期"}) QueryPanel->Add(f);
  // These five fields come from the query result and are shown disabled; only the two actual
  // amounts below stay editable.
  for (const char* f : {"客户号", "客户名称", "币种", "计算质押利息", "计算质押罚息"}) EditPanel->Add(f)->setEnabled(false);
  EditPanel->Add("实际质押利息");
  EditPanel->Add("实际质押罚息");
  // Maps view fields to dataset columns for the row being edited, matching the grid columns set
  // below.
  QueryBinder = {{"客户号", "sstation1"}, {"客户名称", "sdate0"}, {"币种", "smarket_code"},
                 {"实际质押利息", "drate1"}, {"实际质押罚息", "drate0"}, {"计算质押利息", "damt0"},
                 {"计算质押罚息", "damt1"}};
  QueryRequest.SetID("质押利息查询");
  QueryRequest.Param("开始日期").Param("结束日期").Param("查询结果集", TWVParamKind::Output);
  ChangeRequest.SetID("质押利息保存");
  // Sends 客户号 and 币种 with the two actual amounts, so both must be carried over unchanged from the
  // selected row.
  ChangeRequest.Param("客户号").Param("币种").Param("实际质押罚息").Param("实际质押利息");
  TransferRequest.Param("开始日期").Param("结束日期").Param("转帐日期");
  CalRequest.Param("开始日期").Param("结束日期");
  Grid->SetColumns({{"sstation1", "客户号"}, {"sdate0", "客户名称"}, {"smarket_code", "币种", "1008"},
                    {"drate1", "实际质押利息", "", "currency"}, {"drate0", "实际质押罚息", "", "currency"},
                    {"damt0", "计算质押利息", "", "currency"}, {"damt1", "计算质押罚息", "", "currency"}});
  BindResult();
  btnAdd->hide();
  btnDelete->hide();
  btnCal = Button("&C 计算", "btnCal", tsQuery);
  btnTransfer = Button("&T 转帐", "btnTransfer", tsQuery);
  QueryButtons->addWidget(btnCal);
  QueryButtons->addWidget(btnTransfer);
  // Confirms the transfer only when Transfer returned true, so an empty transfer date shows the
  // warning alone.
  connect(btnTransfer, &QPushButton::clicked, this, [this] {
    Dispatch([this] {
      if (Transfer(this, QueryPanel, TransferRequest)) {
        if (auto* d = Dialogs()) d->ShowInfo("转帐完成");
      }
    });
  });
  // The calculation is followed by a fresh query, which brings the 计算 columns in the grid up to
  // date.
  connect(btnCal, &QPushButton::clicked, this, [this] {
    Dispatch([this] {
      CalRequest.SendCommand(WorkView);
      DoQuery();
    });
  });
  // Query and calculation both need only the two dates; the transfer also needs its own date.
  AddMonitor(WorkView, {"开始日期", "结束日期"}, [this](bool valid) {
    btnQuery->setEnabled(valid);
    btnCal->setEnabled(valid);
  });
  AddMonitor(WorkView, {"开始日期", "结束日期", "转帐日期"}, [this](bool valid) { btnTransfer->setEnabled(valid); });
  AddMonitor(WorkView, {"实际质押利息", "实际质押罚息"}, [this](bool valid) { btnOK->setEnabled(valid); });
}

void TfaqhQryPledgeInterest::Init() {
  TfaqhSetParamsTemp::Init();
  DefaultToday(WorkView, {"开始日期", "结束日期", "转帐日期"});
  WorkView.Reset();
  FocusFirstDate(QueryPanel);
}

void TfaqhQryPledgeInterest::btnChangeClick() {
  auto ds = Grid->Dataset();
  int row = Grid->CurrentRow();
  // A null dataset or no current row skips the check; the row whose 客户号 column reads 合计 is never
  // edited.
  if (ds && row >= 0 && ds->Cell(row, ds->FieldIndex("sstation1")) == "合计") return;  // the total row
  Dispatch([this] {
    DoChange();
    // 币种 is kept disabled while editing, because it goes unchanged with 客户号 to 质押利息保存.
    if (QWidget* currency = EditPanel->Control("币种")) currency->setEnabled(false);
  });
}

// ---- 澜沁利息查询 ----

TfaqhLQQryInterest::TfaqhLQQryInterest(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  DeclareRequest(TransferRequest, WorkView);
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  AddDateFields(WorkView, true);
  for (const char* f : {"开始日期", "结束日期", "转帐日期"}) QueryPanel->Add(f);
  MainRequest.SetID("澜沁利息查询");
  MainRequest.Param("开始日期").Param("结束日期").Param("查询结果集", TWVParamKind::Output);
  TransferRequest.Param("开始日期").Param("结束日期").Param("转帐日期");
  Grid->SetColumns({{"sstation1", "客户号"}, {"sdate0", "客户名称"}, {"sstatus0", "币种", "1008"},
                    {"drate1", "利息", "", "currency"}, {"drate0", "罚息", "", "currency"}});
  BindResult();
  btnTransfer = Button("&T 转帐", "btnTransfer", this);
  // Inserted before the last item of the button row, not appended after it.
  ButtonRow->insertWidget(ButtonRow->count() - 1, btnTransfer);
  connect(btnTransfer, &QPushButton::clicked, this,
          [this] { Dispatch([this] { Transfer(this, QueryPanel, TransferRequest); }); });
  AddMonitor(WorkView, {"开始日期", "结束日期"}, [this](bool valid) { btnQuery->setEnabled(valid); });
  AddMonitor(WorkView, {"开始日期", "结束日期", "转帐日期"}, [this](bool valid) { btnTransfer->setEnabled(valid); });
}

void TfaqhLQQryInterest::Init() {
  TfaqhSimpleQueryTemp::Init();
  DefaultToday(WorkView, {"开始日期", "结束日期", "转帐日期"});
  WorkView.Reset();
  FocusFirstDate(QueryPanel);
}

// ---- 未交割盈亏贴息计算 ----

TfaqhCalUndelivInterest::TfaqhCalUndelivInterest(QWidget* parent) : TfaqhInputTemp(parent) {
  WorkView.AddField({.name = "客户号", .required = true});
  // A one-character currency with default 2, checked against the dictionary.
  WorkView.AddField({.name = "币种", .required = true, .default_value = "2", .max_length = 1,
                     .dictionary = "*1008"});
  WorkView.AddField({.name = "提取金额", .type = TWVDataType::Float, .domain = "金额", .required = true,
                     .default_value = "0", .decimals = 2});
  // The caption tells the user to enter the daily rate scaled by 10000.
  WorkView.AddField({.name = "日息率", .type = TWVDataType::Float, .required = true, .max_length = 10,
                     .decimals = 8, .caption = "日息率(放大10000倍)"});
  WorkView.AddField({.name = "贴息", .type = TWVDataType::Float, .max_value = 10000});
  for (const char* f : {"客户号", "币种", "提取金额", "日息率"}) InputPanel->Add(f);
  // 贴息 is filled by the request's output parameter, so its edit is made read-only.
  static_cast<QLineEdit*>(InputPanel->Add("贴息"))->setReadOnly(true);
  MainRequest.SetID("未交割盈亏贴息计算");
  MainRequest.Param("客户号").Param("币种").Param("提取金额").Param("日息率")
      .Param("贴息", TWVParamKind::Output);
  // The OK button follows 客户号, 币种 and 提取金额 only.
  AddMonitor(WorkView, {"客户号", "币种", "提取金额"}, [this](bool valid) { btnOK->setEnabled(valid); });
}

void TfaqhCalUndelivInterest::Init() {
  TfaqhInputTemp::Init();
  WorkView.Reset();
}

// ---- 斩仓价试算 ----

TfaqhCalStopLoss::TfaqhCalStopLoss(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  // This second request fetches the customer list for the combo box.
  DeclareRequest(QueryRequest, WorkView);
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "试算客户", .required = true, .caption = "客户号"});
  WorkView.AddField({.name = "试算客户结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "返回码", .type = TWVDataType::Integer});
  // The combo box is bound directly to the 试算客户 field.
  CustomerBox = new TWVComboBox(WorkView.FieldByName("试算客户"), "", this);
  QueryPanel->AddControl("试算客户", "客户号", CustomerBox);
  CustomerBox->setMinimumWidth(240);
  MainRequest.SetID("斩仓价试算");
  // The chosen combo value is sent under the parameter name 客户号.
  MainRequest.ParamFrom("客户号", "试算客户").Param("查询结果集", TWVParamKind::Output);
  // Sends an empty 客户号 and receives the customer dataset and a return code.
  QueryRequest.Fixed("客户号", "").Param("试算客户结果集", TWVParamKind::Output)
      .Param("返回码", TWVParamKind::Output);
  QueryRequest.check_return = false;  // set-up reads 返回码 itself
  Grid->SetColumns({{"sstation1", "客户号"}, {"sdate0", "客户名称"}, {"smarket_code", "交易所", "-21"},
                    {"sdate1", "品种", "-25"}, {"damt0", "可波动点数"}});
  BindResult();
  AddMonitor(WorkView, {"试算客户"}, [this](bool valid) { btnQuery->setEnabled(valid); });
}

void TfaqhCalStopLoss::Init() {
  TfaqhSimpleQueryTemp::Init();
  WorkView.Reset();
  CustomerBox->setFocus();
  QueryRequest.SendCommand(WorkView);  // a transport failure is shown by the caller
  auto customers = WorkView.FieldByName("试算客户结果集").GetAsObject();
  // A nonzero return code or a missing dataset leaves the combo box without items.
  if (WorkView.FieldByName("返回码").GetAsInteger() != 0 || !customers) return;
  // The list starts with the "-" entry; each customer then becomes number-name, e.g. row 0001 /
  // abc gives "0001-abc".
  std::vector<std::string> items = {"-"};
  for (int row = 0; row < customers->RecordCount(); ++row) {
    items.push_back(customers->Cell(row, customers->FieldIndex("sstation1")) + "-" +
                    customers->Cell(row, customers->FieldIndex("sdate0")));
  }
  CustomerBox->SetItems(items, "-");
}

// ---- 追加保证金一览表 ----

TfaqhQryAddMoney::TfaqhQryAddMoney(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "日期", .domain = "日期校验", .required = true});
  WorkView.AddField({.name = "查询.客户号"});
  WorkView.AddField({.name = "查询.客户类"});
  QueryPanel->Add("日期");
  // The view fields carry a 查询. prefix, and the panel and request use the shorter names for them.
  QueryPanel->Add("查询.客户号", "客户号");
  QueryPanel->Add("查询.客户类", "客户类");
  MainRequest.SetID("追加保证金一览表");
  MainRequest.Param("日期").ParamFrom("客户号", "查询.客户号").ParamFrom("客户类", "查询.客户类")
      .Param("查询结果集", TWVParamKind::Output);
  Grid->SetColumns({{"sstation1", "客户号"}, {"sdate0", "客户名称"}, {"damt0", "追加保证金", "", "currency"},
                    {"damt1", "客户权益", "", "currency"}, {"damt2", "风险率"}, {"sbank_acc", "套利模式", "42"},
                    {"scust_no2", "客户类"}, {"snote", "备注"}});
  BindResult();
  // Customer and class exclude each other. Emptying the other field changes
  // it to empty, whose own handler then finds nothing to clear: no loop.
  TWVField& customer = WorkView.FieldByName("查询.客户号");
  TWVField& cls = WorkView.FieldByName("查询.客户类");
  // Each handler acts only when its own field became non-empty while the other is also non-empty.
  customer.changed.Connect([&cls](TWVField* f) {
    if (!f->GetAsString().empty() && !cls.GetAsString().empty()) cls.SetString("");
  });
  cls.changed.Connect([&customer](TWVField* f) {
    if (!f->GetAsString().empty() && !customer.GetAsString().empty()) customer.SetString("");
  });
  AddMonitor(WorkView, {"日期"}, [this](bool valid) { btnQuery->setEnabled(valid); });
}

void TfaqhQryAddMoney::Init() {
  TfaqhSimpleQueryTemp::Init();
  DefaultToday(WorkView, {"日期"});
  WorkView.Reset();
  FocusFirstDate(QueryPanel);
}

void TfaqhQryAddMoney::btnQueryClick() {
  // A customer wins over a class; the class is whatever its box shows.
  if (!WorkView.FieldByName("查询.客户号").GetAsString().empty()) {
    WorkView.FieldByName("查询.客户类").SetString("");
  } else if (auto* box = qobject_cast<QLineEdit*>(QueryPanel->Control("查询.客户类"))) {
    // The line edit's current text is written into the field before the query runs.
    WorkView.FieldByName("查询.客户类").SetString(S(box->text()));
  }
  TfaqhSimpleQueryTemp::btnQueryClick();
}

// ---- 套利持仓表 ----

TfaqhQryArbitrage::TfaqhQryArbitrage(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "日期", .domain = "日期校验*", .required = true});
  WorkView.AddField({.name = "查询.客户号"});
  // 客户类 has the same name in the view and the request, so a plain Param is enough here.
  WorkView.AddField({.name = "客户类"});
  QueryPanel->Add("日期");
  QueryPanel->Add("查询.客户号", "客户号");
  QueryPanel->Add("客户类");
  MainRequest.SetID("套利持仓表");
  MainRequest.Param("日期").ParamFrom("客户号", "查询.客户号").Param("客户类")
      .Param("查询结果集", TWVParamKind::Output);
  Grid->SetColumns({{"sstation1", "客户号"}, {"sdate0", "客户名称"}, {"smarket_code", "交易所", "-21"},
                    {"sdate1", "品种", "-25"}, {"lvol0", "跨期套利持仓"}, {"lvol1", "跨市套利持仓"},
                    {"lvol2", "跨品种套利持仓"}});
  BindResult();
  AddMonitor(WorkView, {"日期"}, [this](bool valid) { btnQuery->setEnabled(valid); });
}

void TfaqhQryArbitrage::Init() {
  TfaqhSimpleQueryTemp::Init();
  DefaultToday(WorkView, {"日期"});
  WorkView.Reset();
  FocusFirstDate(QueryPanel);
}

// Each form is registered under its caption and its class name.
void RegisterInterestForms() {
  RegisterForm<TfaqhQryPledgeInterest>("质押利息查询", "TfaqhQryPledgeInterest");
  RegisterForm<TfaqhLQQryInterest>("澜沁利息查询", "TfaqhLQQryInterest");
  RegisterForm<TfaqhCalUndelivInterest>("未交割盈亏贴息计算", "TfaqhCalUndelivInterest");
  RegisterForm<TfaqhCalStopLoss>("斩仓价试算", "TfaqhCalStopLoss");
  RegisterForm<TfaqhQryAddMoney>("追加保证金一览表", "TfaqhQryAddMoney");
  RegisterForm<TfaqhQryArbitrage>("套利持仓表", "TfaqhQryArbitrage");
}

}  // namespace xsettle
