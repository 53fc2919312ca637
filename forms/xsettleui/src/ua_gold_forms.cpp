/*
 * Builds three gold forms on the framework templates. Each form declares WorkView fields, the
 * panels that edit them, the requests that send them, and monitors that enable buttons from field
 * validity. TfaqhCalGoldPrice sends one request that fills two read-only forward prices.
 * TfaqhCalGoldSettlePrice queries the delivery periods lacking a settlement price into rows_,
 * sends its compute request once per row and keeps the buying price, then saves each priced row
 * through AddRequest. TfaqhSetGoldInterest maintains the rate table built from GoldRateFields,
 * adds a save page, and in Init embeds the other two forms on sheets of its own page control.
 */
#include "ua_gold_forms.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>

#include "qnframework/context.h"
#include "qnframework/dataset.h"

using namespace qn;

namespace xsettle {
namespace {

// Gives each button an object name, which findChild lookups and layout fault lines use.
QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

std::string FirstExchange() {
  auto* dictionary = TQNFrame::Dictionary();
  // Without a dictionary the default exchange is an empty string.
  return dictionary ? dictionary->GetFirstItemID(-21, "", true) : std::string();
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& GoldRateFields() {
  // Built once on the first call; fields, edit panel, binder, request params and grid columns all
  // follow this one order.
  static const std::vector<std::pair<std::string, std::string>> fields = [] {
    std::vector<std::pair<std::string, std::string>> f = {{"即期贷", "drate0"},
                                                          {"即期借", "drate1"}};
    // Two spot rates come first, then lending and borrowing for each term, with packet numbers
    // counting across both: 1个月贷 is damt1, 1个月借 damt2, and 24个月借 damt16, 18 entries in all.
    int packet = 1;
    for (const char* months : {"1", "2", "3", "6", "9", "12", "18", "24"}) {
      f.push_back({std::string(months) + "个月贷", "damt" + std::to_string(packet++)});
      f.push_back({std::string(months) + "个月借", "damt" + std::to_string(packet++)});
    }
    return f;
  }();
  return fields;
}

// ---- 计算黄金远期价格 ----

TfaqhCalGoldPrice::TfaqhCalGoldPrice(QWidget* parent) : TfaqhInputTemp(parent) {
  WorkView.AddField({.name = "日期", .domain = "日期校验*", .required = true});
  WorkView.AddField({.name = "交易所", .required = true, .dictionary = "-21"});
  WorkView.AddField({.name = "品种", .required = true, .dictionary = "*-25"});
  auto& period =
      WorkView.AddField({.name = "交割期", .domain = "交割期", .required = true, .max_length = 6});
  // The checker accepts exactly six characters, so a four-character YYMM that max_length allows is
  // still invalid here.
  period.SetChecker([](const TWVField& f) { return f.GetAsString().size() == 6; });
  WorkView.AddField({.name = "spot价格",
                     .type = TWVDataType::Float,
                     .domain = "价格",
                     .required = true,
                     .default_value = "0"});
  WorkView.AddField({.name = "买入远期价格", .type = TWVDataType::Float});
  WorkView.AddField({.name = "卖出远期价格", .type = TWVDataType::Float});
  for (const char* f : {"日期", "交易所", "品种", "交割期", "spot价格"}) InputPanel->Add(f);
  // The two forward prices are request outputs, so their edits are read-only.
  for (const char* f : {"买入远期价格", "卖出远期价格"})
    static_cast<QLineEdit*>(InputPanel->Add(f))->setReadOnly(true);
  MainRequest.SetID("计算黄金远期价格");
  MainRequest.Param("日期")
      .Param("交易所")
      .Param("品种")
      .Param("交割期")
      .Param("spot价格")
      .Param("买入远期价格", TWVParamKind::Output)
      .Param("卖出远期价格", TWVParamKind::Output);
  // OK follows only the four key fields; spot price has a default of 0 and is not watched.
  AddMonitor(WorkView, {"日期", "交易所", "品种", "交割期"},
             [this](bool valid) { btnOK->setEnabled(valid); });
}

void TfaqhCalGoldPrice::Init() {
  TfaqhInputTemp::Init();
  // The default is set after the template's Init and before Reset, so the reset fields take it.
  WorkView.FieldByName("交易所").SetDefault(FirstExchange());
  WorkView.Reset();
}

// ---- 黄金结算价计算 ----

TfaqhCalGoldSettlePrice::TfaqhCalGoldSettlePrice(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  // ComputRequest and AddRequest are bound to WorkView alongside MainRequest.
  DeclareRequest(ComputRequest, WorkView);
  DeclareRequest(AddRequest, WorkView);
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "日期", .domain = "日期校验", .required = true});
  WorkView.AddField({.name = "交易所", .required = true, .dictionary = "-21"});
  WorkView.AddField({.name = "品种", .required = true});
  WorkView.AddField({.name = "标志", .default_value = "0"});
  WorkView.AddField({.name = "spot价格",
                     .type = TWVDataType::Float,
                     .domain = "价格",
                     .required = true,
                     .default_value = "0"});
  WorkView.AddField({.name = "交割期", .domain = "交割期"});
  WorkView.AddField(
      {.name = "结算价", .type = TWVDataType::Float, .domain = "价格", .max_value = 100000});
  WorkView.AddField({.name = "买入远期价格", .type = TWVDataType::Float});
  WorkView.AddField({.name = "卖出远期价格", .type = TWVDataType::Float});
  for (const char* f : {"日期", "交易所", "品种", "spot价格"}) QueryPanel->Add(f);
  btnPrint->setText(QString::fromUtf8("取消"));
  MainRequest.SetID("结算价录入-查找没有结算价的品种交割期");
  MainRequest.Param("日期").Param("交易所").Param("品种").Param("标志").Param("查询结果集",
                                                                              TWVParamKind::Output);
  ComputRequest.Param("日期")
      .Param("交易所")
      .Param("品种")
      .Param("交割期")
      .Param("spot价格")
      .Param("买入远期价格", TWVParamKind::Output)
      .Param("卖出远期价格", TWVParamKind::Output);
  // Every saved row carries 操作类别 fixed to "1", with the period and price set per row in
  // btnSaveClick.
  AddRequest.Param("日期").Param("交易所").Param("品种").Param("交割期").Param("结算价").Fixed(
      "操作类别", "1");
  Grid->SetColumns({{"sstock_code", "品种", "-25"}, {"sdate2", "交割期"}});
  BindResult();

  // The list sits beside a column holding the compute and save buttons; save stays disabled until
  // a computation has finished.
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setHeaderLabels({QString::fromUtf8("交割期"), QString::fromUtf8("结算价")});
  btnComput = Button("&C 计算", "btnComput", this);
  btnSave = Button("&S 保存", "btnSave", this);
  btnSave->setEnabled(false);
  auto* row = new QHBoxLayout();
  row->addWidget(ListView, 1);
  auto* side = new QVBoxLayout();
  side->addWidget(btnComput);
  side->addWidget(btnSave);
  side->addStretch(1);
  row->addLayout(side);
  Body->addLayout(row, 1);
  connect(btnComput, &QPushButton::clicked, this,
          [this] { Dispatch([this] { btnComputClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { Dispatch([this] { btnSaveClick(); }); });
  // Changing date, exchange or product drops the listed periods and prices, so computed prices
  // never stand under another key.
  for (const char* name : {"日期", "交易所", "品种"}) {
    WorkView.FieldByName(name).changed.Connect([this](TWVField*) { ClearList(); });
  }
  AddMonitor(WorkView, {"日期", "交易所", "品种"},
             [this](bool valid) { btnQuery->setEnabled(valid); });
  // Query needs the three key fields; compute also needs spot price.
  AddMonitor(WorkView, {"日期", "交易所", "品种", "spot价格"},
             [this](bool valid) { btnComput->setEnabled(valid); });
}

void TfaqhCalGoldSettlePrice::Init() {
  TfaqhSimpleQueryTemp::Init();
  WorkView.FieldByName("日期").SetDefault(GetToday());
  WorkView.FieldByName("交易所").SetDefault(FirstExchange());
  WorkView.FieldByName("品种").SetDefault("");
  WorkView.Reset();
  // 交割期 is emptied after Reset because compute and save fill it row by row.
  WorkView.FieldByName("交割期").SetString("");
  // Selecting the date text lets the first keystroke replace it.
  if (auto* date = qobject_cast<QLineEdit*>(QueryPanel->Control("日期"))) date->selectAll();
}

void TfaqhCalGoldSettlePrice::ClearList() {
  rows_.clear();
  ShowList();
}

// Rebuilds the whole tree from rows_, the only source of what it shows.
void TfaqhCalGoldSettlePrice::ShowList() {
  ListView->clear();
  for (const auto& r : rows_)
    ListView->addTopLevelItem(new QTreeWidgetItem({Q(r.period), Q(r.price)}));
}

void TfaqhCalGoldSettlePrice::btnQueryClick() {
  Dispatch([this] {
    DoQuery();
    ClearList();
    auto ds = WorkView.FieldByName("查询结果集").GetAsObject();
    // The list stays empty when the query gives no set, an empty one, or one without exactly two
    // fields; each row takes its period from sdate2 and starts without a price.
    if (!ds || ds->Eof() || ds->FieldCount() != 2) return;
    for (int r = 0; r < ds->RecordCount(); ++r)
      rows_.push_back({ds->Cell(r, ds->FieldIndex("sdate2")), ""});
    ShowList();
  });
}

void TfaqhCalGoldSettlePrice::btnComputClick() {
  // Nothing is computed before a query has listed periods.
  if (rows_.empty()) return;
  // The destructor of show refreshes the list whether the loop ends or a request throws, so rows
  // priced so far appear and the failing row shows empty.
  struct Show {
    TfaqhCalGoldSettlePrice* form;
    ~Show() { form->ShowList(); }
  } show{this};
  for (auto& row : rows_) {
    row.price.clear();
    // Each row borrows the shared 交割期 field, which is left holding the last period sent.
    WorkView.FieldByName("交割期").SetString(row.period);
    ComputRequest.SendCommand(WorkView);
    // Only the buying forward price becomes the row's settlement price.
    row.price = FloatToText(WorkView.FieldByName("买入远期价格").GetAsFloat());
  }
  // Reached only when every row was computed without an exception.
  btnSave->setEnabled(true);
}

void TfaqhCalGoldSettlePrice::btnSaveClick() {
  // Sends from a copy of rows_ taken before any request runs.
  const std::vector<PriceRow> rows = rows_;
  AddRequest.SendEachRow(WorkView, rows.size(), [&](size_t i) {
    // Rows without a price return false and are not sent.
    if (rows[i].price.empty()) return false;
    WorkView.FieldByName("交割期").SetString(rows[i].period);
    WorkView.FieldByName("结算价").SetString(rows[i].price);
    return true;
  });
  // If SendEachRow throws, neither line runs, so save stays enabled and no message appears.
  btnSave->setEnabled(false);
  if (auto* d = Dialogs()) d->ShowMessage("保存结算价成功!", 0);
}

void TfaqhCalGoldSettlePrice::btnPrintClick() { ShowHolderFirstPage(); }

// ---- 设置黄金的息率表 ----

TfaqhSetGoldInterest::TfaqhSetGoldInterest(QWidget* parent) : TfaqhSetParamsTemp(parent) {
  DeclareRequest(SaveRequest, WorkView);
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  // The query has its own date, separate from the record's 日期, so typing a query date does not
  // touch the edited record.
  WorkView.AddField({.name = "查询.日期", .domain = "日期校验*", .required = true});
  WorkView.AddField({.name = "交易所", .required = true, .dictionary = "-21"});
  WorkView.AddField({.name = "品种", .required = true, .dictionary = "*-25"});
  WorkView.AddField(
      {.name = "spot价格", .type = TWVDataType::Float, .domain = "价格", .default_value = "0"});
  for (const auto& [name, packet] : GoldRateFields()) {
    WorkView.AddField({.name = name,
                       .type = TWVDataType::Float,
                       .required = true,
                       .default_value = "0",
                       .decimals = 6});
  }
  WorkView.AddField({.name = "日期", .domain = "日期校验*", .required = true});
  WorkView.AddField({.name = "操作类别"});
  WorkView.AddField({.name = "保存日期", .domain = "日期校验", .required = true});
  WorkView.AddField({.name = "当前日期"});
  // Constant fields holding operation codes 1, 2 and 3; the add, change and delete requests each
  // read one of them through ParamFrom.
  WorkView.AddField({.name = "操作类别.增加", .default_value = "1"});
  WorkView.AddField({.name = "操作类别.修改", .default_value = "2"});
  WorkView.AddField({.name = "操作类别.删除", .default_value = "3"});

  QueryPanel->Add("查询.日期", "日期");
  // edit_group gathers exchange, product, every rate and 日期 for the OK monitor; spot price is
  // edited but not watched.
  std::vector<std::string> edit_group = {"交易所", "品种"};
  // Two to a row: the date beside the spot price, so that every term's
  // lending and borrowing rates share a row below them.
  for (const char* f : {"交易所", "品种", "日期", "spot价格"}) EditPanel->Add(f);
  for (const auto& [name, packet] : GoldRateFields()) {
    EditPanel->Add(name);
    edit_group.push_back(name);
  }
  edit_group.push_back("日期");
  // Maps each edit field to its result column, with the rates mapped by their packet names.
  QueryBinder = {
      {"交易所", "smarket_code"}, {"品种", "sdate1"}, {"spot价格", "damt0"}, {"日期", "sdate0"}};
  for (const auto& [name, packet] : GoldRateFields()) QueryBinder[name] = packet;

  QueryRequest.SetID("黄金的息率表查询");
  QueryRequest.ParamFrom("日期", "查询.日期").Param("查询结果集", TWVParamKind::Output);
  // The three change requests share one ID and the same params; only the code fed to 操作类别 differs.
  for (auto [request, kind] : {std::pair{&AddRequest, "操作类别.增加"},
                               {&ChangeRequest, "操作类别.修改"},
                               {&DeleteRequest, "操作类别.删除"}}) {
    request->SetID("设置黄金的息率表");
    request->Param("交易所").Param("品种").Param("spot价格");
    for (const auto& [name, packet] : GoldRateFields()) request->Param(name);
    request->Param("日期").ParamFrom("操作类别", kind);
  }
  // SaveRequest sends 保存日期 under the param name 日期.
  SaveRequest.ParamFrom("日期", "保存日期");
  std::vector<TGridColumn> columns = {
      {"smarket_code", "交易所", "-21"}, {"sdate1", "品种", "-25"}, {"damt0", "spot价格"}};
  for (const auto& [name, packet] : GoldRateFields()) columns.push_back({packet, name, "", "费率"});
  Grid->SetColumns(columns);
  BindResult();

  btnSave = Button("&S保存息率", "btnSave", tsQuery);
  btnFuturePrice = Button("&R远期价格", "btnFuturePrice", tsQuery);
  btnSettlePrice = Button("&P 结算价", "btnSettlePrice", tsQuery);
  for (auto* b : {btnSave, btnFuturePrice, btnSettlePrice}) QueryButtons->addWidget(b);

  tsSave = new QWidget();
  tsSave->setObjectName("tsSave");
  auto* save = new QVBoxLayout(tsSave);
  save->addWidget(new QLabel(QString::fromUtf8("将当前的息率保存为指定日期的息率"), tsSave));
  // A single-column field panel holding only the save date.
  auto* save_panel = new TFieldPanel(WorkView, tsSave, 1);
  save_panel->Add("保存日期");
  save->addWidget(save_panel);
  btnSaveOK = Button("&O 确认", "btnSaveOK", tsSave);
  btnCancelSave = Button("取消", "btnCancelSave", tsSave);
  auto* save_buttons = new QHBoxLayout();
  save_buttons->addStretch();
  save_buttons->addWidget(btnSaveOK);
  save_buttons->addWidget(btnCancelSave);
  save->addLayout(save_buttons);
  save->addStretch(1);
  // tsSave is added after the template's pages. The switches to 2, 3 and 4 below hold only if
  // pcPages has exactly two pages before it and Init then adds the two embedded sheets in order.
  pcPages->addTab(tsSave, QString::fromUtf8("保存"));

  connect(btnSave, &QPushButton::clicked, this, [this] { pcPages->setCurrentIndex(2); });
  connect(btnCancelSave, &QPushButton::clicked, this, [this] { pcPages->setCurrentIndex(0); });
  connect(btnFuturePrice, &QPushButton::clicked, this, [this] { pcPages->setCurrentIndex(3); });
  connect(btnSettlePrice, &QPushButton::clicked, this, [this] { pcPages->setCurrentIndex(4); });
  // Inside Dispatch an exception from SendCommand skips the message and the return to the first
  // page.
  connect(btnSaveOK, &QPushButton::clicked, this, [this] {
    Dispatch([this] {
      SaveRequest.SendCommand(WorkView);
      if (auto* d = Dialogs()) d->ShowMessage("保存黄金息率成功!", 0);
      pcPages->setCurrentIndex(0);
    });
  });
  AddMonitor(WorkView, {"查询.日期"}, [this](bool valid) { btnQuery->setEnabled(valid); });
  AddMonitor(WorkView, edit_group, [this](bool valid) { btnOK->setEnabled(valid); });
  AddMonitor(WorkView, {"保存日期"}, [this](bool valid) { btnSaveOK->setEnabled(valid); });
}

void TfaqhSetGoldInterest::Init() {
  TfaqhSetParamsTemp::Init();
  // The query date starts empty, unlike the save date, which defaults to today.
  WorkView.FieldByName("查询.日期").SetDefault("");
  WorkView.FieldByName("交易所").SetDefault(FirstExchange());
  WorkView.FieldByName("品种").SetDefault("");
  WorkView.FieldByName("保存日期").SetDefault(GetToday());
  WorkView.FieldByName("操作类别").SetDefault("");
  WorkView.Reset();

  // The two embedded forms, each on a tab sheet of its own, owned by this form.
  GoldPrice = new TfaqhCalGoldPrice();
  GoldPrice->setObjectName("TfaqhCalGoldPrice");
  GoldSettlePrice = new TfaqhCalGoldSettlePrice();
  GoldSettlePrice->setObjectName("TfaqhCalGoldSettlePrice");
  for (auto [form, caption] : {std::pair<TQNFrame*, const char*>{GoldPrice, "远期价格计算"},
                               {GoldSettlePrice, "黄金结算价计算"}}) {
    auto* sheet = new QWidget();
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    pcPages->addTab(sheet, QString::fromUtf8(caption));
    form->setParent(sheet);
    layout->addWidget(form);
    StartForm(form);
    form->show();
  }
  // After all pages are in place the form opens on its first page.
  pcPages->setCurrentIndex(0);
}

void TfaqhSetGoldInterest::FollowQueriedDate() {
  // Copies 当前日期, the date of the last query, into the record's 日期 after an add, change or delete.
  WorkView.FieldByName("日期").SetString(WorkView.FieldByName("当前日期").GetAsString());
}

void TfaqhSetGoldInterest::btnQueryClick() {
  Dispatch([this] {
    DoQuery();
    // Recorded only after DoQuery returns, so a failed query keeps the previous date.
    WorkView.FieldByName("当前日期").SetString(WorkView.FieldByName("查询.日期").GetAsString());
  });
}

void TfaqhSetGoldInterest::btnAddClick() {
  Dispatch([this] {
    DoAdd();
    FollowQueriedDate();
  });
}

void TfaqhSetGoldInterest::btnChangeClick() {
  Dispatch([this] {
    DoChange();
    FollowQueriedDate();
  });
}

void TfaqhSetGoldInterest::btnDeleteClick() {
  Dispatch([this] {
    DoDelete();
    FollowQueriedDate();
  });
}

}  // namespace xsettle
