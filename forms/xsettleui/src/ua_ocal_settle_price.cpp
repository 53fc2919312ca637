/*
 * Finds the delivery periods of a date, exchange and product that have no settlement price,
 * collects known prices, computes the missing ones and saves them. Two vectors hold the shared
 * state: required_ receives the periods found by the query and later their computed prices, and
 * known_ holds the prices typed in or imported. ShowLists mirrors the two vectors into the two
 * tree lists after each change. Changing the date, exchange or product empties required_, so a new
 * query is needed before computing. Saving sends one request per priced row, then queries again
 * and rebuilds required_ from the new result.
 */
#include "ua_ocal_settle_price.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframework/text.h"

using namespace qn;

namespace xsettle {
namespace {

// Builds a two-column list with no root decoration, a first column 110 pixels wide and a stretched
// last column.
QTreeWidget* ReportList(const char* name, const char* first, const char* second, QWidget* parent) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setColumnCount(2);
  list->setHeaderLabels({QString::fromUtf8(first), QString::fromUtf8(second)});
  list->header()->setStretchLastSection(true);
  list->setColumnWidth(0, 110);
  return list;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

// Closes the dialog service's wait box whatever happens in between.
class WaitingScope {
 public:
  // With no dialog service, nothing is shown and the destructor has nothing to close.
  explicit WaitingScope(const std::string& text) {
    if (auto* d = TQNFrame::Dialogs()) d->ShowWaiting(text);
  }
  ~WaitingScope() {
    if (auto* d = TQNFrame::Dialogs()) d->CloseWaiting();
  }
};

}  // namespace

TfaqhOCalSettlePrice::TfaqhOCalSettlePrice(QWidget* parent) : TfaqhSimpleQueryTemp(parent) {
  DeclareRequest(AddRequest, WorkView);
  WorkView.AddField({.name = "查询结果集", .type = TWVDataType::Object});
  WorkView.AddField({.name = "日期", .domain = "日期校验", .required = true});
  WorkView.AddField({.name = "交易所", .required = true, .dictionary = "-21"});
  WorkView.AddField({.name = "品种", .required = true});
  WorkView.AddField({.name = "标志", .default_value = "1"});
  WorkView.AddField({.name = "交割期", .domain = "交割期", .required = true});
  WorkView.AddField({.name = "结算价",
                     .type = TWVDataType::Float,
                     .domain = "价格",
                     .required = true,
                     .default_value = "0"});
  // The 设置 fields are scratch slots that AddRequest reads as 交割期 and 结算价 for each saved row.
  WorkView.AddField({.name = "设置交割期", .domain = "交割期"});
  WorkView.AddField({.name = "设置结算价", .type = TWVDataType::Float, .domain = "价格"});
  // The 导入 fields check each imported period and price against the same domains as typed input.
  WorkView.AddField({.name = "导入交割期", .domain = "交割期", .required = true});
  WorkView.AddField(
      {.name = "导入结算价", .type = TWVDataType::Float, .domain = "价格", .required = true});

  QueryPanel->Add("日期");
  QueryPanel->Add("交易所");
  QueryPanel->Add("品种");
  // The print button is relabelled 取消; btnPrintClick shows the holder's first page instead of
  // printing.
  btnPrint->setText(QString::fromUtf8("取消"));

  MainRequest.SetID("结算价录入-查找没有结算价的品种交割期");
  MainRequest.Param("日期").Param("交易所").Param("品种").Param("标志").Param("查询结果集",
                                                                              TWVParamKind::Output);
  // Sends the query keys with the scratch period and price and a fixed 操作类别 of 1.
  AddRequest.Param("日期")
      .Param("交易所")
      .Param("品种")
      .ParamFrom("交割期", "设置交割期")
      .ParamFrom("结算价", "设置结算价")
      .Fixed("操作类别", "1");
  Grid->SetColumns({{"sstock_code", "品种", "-25"}, {"sdate2", "交割期"}, {"Price", "结算价"}});
  BindResult();

  // Working area under the grid: the two lists, the known-price box and the actions.
  auto* work = new QHBoxLayout();
  ListView = ReportList("ListView", "所需交割期", "计算结算价", this);
  ListViewAdd = ReportList("ListViewAdd", "输入交割期", "输入结算价", this);
  work->addWidget(ListView, 1);
  work->addWidget(ListViewAdd, 1);
  auto* side = new QVBoxLayout();
  // This panel edits 交割期 and 结算价, the pair that 加入 appends to known_.
  auto* known_box = new TFieldPanel(WorkView, this, 1);
  known_box->Add("交割期");
  known_box->Add("结算价");
  side->addWidget(known_box);
  btnAdd = Button("&A 加入", "btnAdd", this);
  btnReset = Button("&R 重置", "btnReset", this);
  auto* add_row = new QHBoxLayout();
  add_row->addWidget(btnAdd);
  add_row->addWidget(btnReset);
  side->addLayout(add_row);
  auto* group = new QGroupBox(QString::fromUtf8("结算价算法"), this);
  auto* group_layout = new QHBoxLayout(group);
  RadioGroup = new QButtonGroup(this);
  auto* linear = new QRadioButton(QString::fromUtf8("线性算法"), group);
  auto* step = new QRadioButton(QString::fromUtf8("阶段算法"), group);
  // Ids 0 and 1 are what SelectedMethod and SelectMethod translate to Linear and Step; Step is
  // checked at start.
  RadioGroup->addButton(linear, 0);
  RadioGroup->addButton(step, 1);
  group_layout->addWidget(linear);
  group_layout->addWidget(step);
  step->setChecked(true);
  side->addWidget(group);
  btnComput = Button("&C 计算", "btnComput", this);
  btnSave = Button("&S 保存", "btnSave", this);
  btnImport = Button("&I 导入", "btnImport", this);
  auto* action_row = new QHBoxLayout();
  for (auto* b : {btnComput, btnSave, btnImport}) action_row->addWidget(b);
  side->addLayout(action_row);
  side->addStretch(1);
  work->addLayout(side);
  Body->addLayout(work, 1);

  connect(btnAdd, &QPushButton::clicked, this, [this] { Dispatch([this] { btnAddClick(); }); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(btnComput, &QPushButton::clicked, this,
          [this] { Dispatch([this] { btnComputClick(); }); });
  connect(btnSave, &QPushButton::clicked, this, [this] { Dispatch([this] { btnSaveClick(); }); });
  connect(btnImport, &QPushButton::clicked, this,
          [this] { Dispatch([this] { btnImportClick(); }); });

  // A period list belongs to one date, exchange and product, so any change to them discards it.
  for (const char* name : {"日期", "交易所", "品种"}) {
    WorkView.FieldByName(name).changed.Connect([this](TWVField*) { ReSetDelivDate(); });
  }
  AddMonitor(WorkView, {"日期", "交易所", "品种"},
             [this](bool valid) { btnQuery->setEnabled(valid); });
  AddMonitor(WorkView, {"交割期", "结算价"}, [this](bool valid) { btnAdd->setEnabled(valid); });
  // Query stays disabled until the monitor reports those three fields as valid.
  btnQuery->setEnabled(false);
}

void TfaqhOCalSettlePrice::Init() {
  TfaqhSimpleQueryTemp::Init();
  WorkView.FieldByName("日期").SetDefault(GetToday());
  // The exchange defaults to the first item of dictionary -21 when a dictionary is present, else
  // to empty.
  WorkView.FieldByName("交易所").SetDefault(
      Dictionary() ? Dictionary()->GetFirstItemID(-21, "", true) : "");
  WorkView.FieldByName("品种").SetDefault("");
  WorkView.Reset();
  // 交割期 is emptied after the reset rather than left at any default.
  WorkView.FieldByName("交割期").SetString("");
  if (auto* date = qobject_cast<QLineEdit*>(QueryPanel->Control("日期"))) date->selectAll();
}

Method TfaqhOCalSettlePrice::SelectedMethod() const {
  // Any id other than 0, including -1 when no button is checked, counts as Step.
  return RadioGroup->checkedId() == 0 ? Method::Linear : Method::Step;
}

void TfaqhOCalSettlePrice::SelectMethod(Method method) {
  RadioGroup->button(method == Method::Linear ? 0 : 1)->setChecked(true);
}

void TfaqhOCalSettlePrice::ShowLists() {
  // Rebuilds a list from scratch, one row of period and price per element.
  auto fill = [](QTreeWidget* list, const std::vector<PriceRow>& rows) {
    list->clear();
    for (const auto& r : rows)
      list->addTopLevelItem(new QTreeWidgetItem({Q(r.period), Q(r.price)}));
  };
  fill(ListView, required_);
  fill(ListViewAdd, known_);
}

// Clears required_ only; known_ survives a new query and is emptied only by 重置.
void TfaqhOCalSettlePrice::ReSetDelivDate() {
  required_.clear();
  WorkView.FieldByName("交割期").SetString("");
  WorkView.FieldByName("结算价").Reset();
  ShowLists();
}

void TfaqhOCalSettlePrice::GetDelivDate() {
  auto dataset = WorkView.FieldByName("查询结果集").GetAsObject();
  // Nothing changes unless there is a dataset with at least one record and exactly two fields.
  if (!dataset || dataset->Eof() || dataset->FieldCount() != 2) return;
  dataset->First();
  ReSetDelivDate();
  // Every period starts with an empty price, which marks it as not yet computed.
  for (; !dataset->Eof(); dataset->Next())
    required_.push_back({dataset->FieldAsString("sdate2"), ""});
  // Rewinds the dataset so its cursor is back at the first record after the loop.
  dataset->First();
  ShowLists();
}

void TfaqhOCalSettlePrice::btnQueryClick() {
  Dispatch([this] {
    // Cleared before the query, so when GetDelivDate finds no usable result the list stays empty.
    ReSetDelivDate();
    DoQuery();
    GetDelivDate();
  });
}

void TfaqhOCalSettlePrice::AddPrice(const std::string& period, const std::string& price) {
  // Qualified so the call reaches the namespace function rather than this member.
  xsettle::AddPrice(known_, period, price);
  ShowLists();
}

void TfaqhOCalSettlePrice::btnAddClick() {
  TWVField& period = WorkView.FieldByName("交割期");
  TWVField& price = WorkView.FieldByName("结算价");
  // An empty period or an invalid price makes the click do nothing.
  if (period.GetAsString().empty() || !price.GetValid()) return;
  AddPrice(period.GetAsString(), price.GetAsString());
  period.Reset();
  price.Reset();
  if (QWidget* edit = findChild<QWidget*>("交割期")) edit->setFocus();
}

void TfaqhOCalSettlePrice::btnResetClick() {
  known_.clear();
  ShowLists();
}

void TfaqhOCalSettlePrice::btnComputClick() {
  // Rows computed before a failure stay in the list.
  struct Show {
    TfaqhOCalSettlePrice* form;
    // The destructor refreshes the lists even when ComputeRequired throws.
    ~Show() { form->ShowLists(); }
  } show{this};
  ComputeRequired(required_, known_, SelectedMethod());
}

void TfaqhOCalSettlePrice::btnSaveClick() {
  WaitingScope waiting("正在保存");
  // Sends from a copy of required_ taken before any request goes out.
  const std::vector<PriceRow> rows = required_;
  AddRequest.owner_class = S(objectName());
  AddRequest.SendEachRow(WorkView, rows.size(), [&](size_t i) {
    // Rows without a price return false and never fill the scratch slots.
    if (rows[i].price.empty()) return false;
    WorkView.FieldByName("设置交割期").SetString(rows[i].period);
    // The price string is converted to a float before it is stored in the slot.
    WorkView.FieldByName("设置结算价").SetFloat(TQNDataObject::String(rows[i].price).GetAsFloat());
    return true;
  });
  // After sending, the form queries again and rebuilds required_ from the fresh result.
  DoQuery();
  ReSetDelivDate();
  GetDelivDate();
  if (auto* d = Dialogs()) d->ShowInfo("保存成功！");
}

void TfaqhOCalSettlePrice::btnImportClick() {
  // Without a context or file dialogs the import silently does nothing.
  IFileDialogs* files = Context() ? Context()->GetFileDialogs() : nullptr;
  if (!files) return;
  FileDialogOptions options;
  options.title = "请选择导出文件位置";
  options.filter = "*.txt|*.txt";
  options.default_extension = "*.txt";
  std::string path = files->OpenFile(options);
  if (path.empty()) return;
  // Reads the whole file as bytes; FromGbk converts them before parsing.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (auto* d = Dialogs()) d->ShowError("无法读取文件：" + path, 0);
    return;
  }
  std::stringstream bytes;
  bytes << in.rdbuf();

  // Periods and prices are validated through the import slots of the view.
  TWVField& period_slot = WorkView.FieldByName("导入交割期");
  TWVField& price_slot = WorkView.FieldByName("导入结算价");
  // Parses with the current product and two validators that write into the import slots and return
  // their validity.
  auto outcome = ParseSettleFile(
      FromGbk(bytes.str()), WorkView.FieldByName("品种").GetAsString(),
      [&](const std::string& p) {
        period_slot.SetString(p);
        return period_slot.GetValid();
      },
      [&](const std::string& p) {
        price_slot.SetString(p);
        return price_slot.GetValid();
      });
  IDialogSystem* d = Dialogs();
  // A bad format adds nothing to known_.
  if (outcome.bad_format) {
    if (d) d->ShowError("无效的文件格式", 0);
    return;
  }
  // Rows parsed before an error are still added; e.g. three good rows then an error add three rows
  // and show the error, with no count.
  for (const auto& row : outcome.rows) xsettle::AddPrice(known_, row.period, row.price);
  ShowLists();
  if (!outcome.error.empty()) {
    if (d) d->ShowError(outcome.error, 0);
    return;
  }
  // Without a dialog service the lists are updated but no message is shown.
  if (!d) return;
  if (outcome.rows.empty()) {
    d->ShowInfo("导入完成，没有发现当前品种对应的结算价");
  } else {
    d->ShowInfo("成功导入" + std::to_string(outcome.rows.size()) + "条结算价");
  }
}

void TfaqhOCalSettlePrice::btnPrintClick() { ShowHolderFirstPage(); }

}  // namespace xsettle
