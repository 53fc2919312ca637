/*
 * Provides three form templates built on TQNFrame. A query form sends one request and shows the
 * result field's dataset in a grid. An input form sends one request from a single column of
 * fields. A parameter-setting form pairs a query page with an edit page for add, change and
 * delete. Every button handler runs its action through Dispatch, so failures are reported rather
 * than thrown. The grids are bound lazily, by connecting to the changed signal of the result field
 * the first time a query runs.
 */
#include "qnframeworkqt/templates.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qn {
namespace {

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// ---- TfaqhSimpleQueryTemp ----

TfaqhSimpleQueryTemp::TfaqhSimpleQueryTemp(QWidget* parent) : TQNFrame(parent) {
  DeclareRequest(MainRequest, WorkView);
  Body = new QVBoxLayout(this);
  // Query fields are laid out three to a row above the buttons; the grid below them takes all
  // remaining height.
  QueryPanel = new TFieldPanel(WorkView, this, 3);
  Body->addWidget(QueryPanel);
  ButtonRow = new QHBoxLayout();
  btnQuery = Button("&Q 查询", "btnQuery", this);
  btnPrint = Button("&P 打印", "btnPrint", this);
  ButtonRow->addStretch();
  ButtonRow->addWidget(btnQuery);
  ButtonRow->addWidget(btnPrint);
  Body->addLayout(ButtonRow);
  Grid = new TDatasetGrid(this);
  Grid->setObjectName("Grid");
  Body->addWidget(Grid, 1);
  connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
  connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
}

void TfaqhSimpleQueryTemp::BindResult() {
  TWVField& field = WorkView.FieldByName(result_field);
  // The previous connection is dropped first, so a rebind leaves a single handler on the field.
  field.changed.Disconnect(result_token_);
  result_token_ = field.changed.Connect([this](TWVField* f) {
    DataSource.SetDataSet(f->GetAsObject());
    Grid->SetDataset(f->GetAsObject());
  });
}

void TfaqhSimpleQueryTemp::DoQuery() {
  // Binds only once, and only when the work view has the result field; otherwise the query still
  // runs, but no grid is filled.
  if (!result_token_ && WorkView.FindField(result_field)) BindResult();
  // Each request carries the form's object name, which NewForm sets to the registered class name.
  MainRequest.owner_class = S(objectName());
  MainRequest.SendCommand(WorkView);
}

void TfaqhSimpleQueryTemp::btnQueryClick() {
  Dispatch([this] { DoQuery(); });
}

void TfaqhSimpleQueryTemp::btnPrintClick() {}

// ---- TfaqhInputTemp / TfaInputTemp ----

TfaqhInputTemp::TfaqhInputTemp(QWidget* parent) : TQNFrame(parent) {
  DeclareRequest(MainRequest, WorkView);
  Body = new QVBoxLayout(this);
  InputPanel = new TFieldPanel(WorkView, this, 1);
  Body->addWidget(InputPanel);
  ButtonRow = new QHBoxLayout();
  btnOK = Button("&O 确定", "btnOK", this);
  btnCancel = Button("&C 取消", "btnCancel", this);
  ButtonRow->addStretch();
  ButtonRow->addWidget(btnOK);
  ButtonRow->addWidget(btnCancel);
  Body->addLayout(ButtonRow);
  // The trailing stretch keeps the fields and buttons at the top of a tall form.
  Body->addStretch(1);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfaqhInputTemp::DoOK() {
  MainRequest.owner_class = S(objectName());
  MainRequest.SendCommand(WorkView);
}

void TfaqhInputTemp::btnOKClick() {
  Dispatch([this] { DoOK(); });
}

// Cancel sends nothing; it only brings the enclosing tab widget back to its first page.
void TfaqhInputTemp::btnCancelClick() { ShowHolderFirstPage(); }

TfaInputTemp::TfaInputTemp(QWidget* parent) : TfaqhInputTemp(parent) {}

// ---- TfaqhSetParamsTemp ----

TfaqhSetParamsTemp::TfaqhSetParamsTemp(QWidget* parent) : TQNFrame(parent) {
  for (TWVRequest* r : {&QueryRequest, &AddRequest, &ChangeRequest, &DeleteRequest})
    DeclareRequest(*r, WorkView);
  auto* outer = new QVBoxLayout(this);
  pcPages = new QTabWidget(this);
  pcPages->setObjectName("pcPages");
  outer->addWidget(pcPages);

  tsQuery = new QWidget();
  tsQuery->setObjectName("tsQuery");
  auto* q = new QVBoxLayout(tsQuery);
  QueryPanel = new TFieldPanel(WorkView, tsQuery, 3);
  q->addWidget(QueryPanel);
  Grid = new TDatasetGrid(tsQuery);
  Grid->setObjectName("Grid");
  q->addWidget(Grid, 1);
  QueryButtons = new QHBoxLayout();
  btnQuery = Button("&Q 查询", "btnQuery", tsQuery);
  btnAdd = Button("&A 增加", "btnAdd", tsQuery);
  btnChange = Button("&M 修改", "btnChange", tsQuery);
  btnDelete = Button("&D 删除", "btnDelete", tsQuery);
  QueryButtons->addStretch();
  for (auto* b : {btnQuery, btnAdd, btnChange, btnDelete}) QueryButtons->addWidget(b);
  q->addLayout(QueryButtons);
  // The query page is added first, making it tab index 0.
  pcPages->addTab(tsQuery, QString::fromUtf8("查询"));

  tsEdit = new QWidget();
  tsEdit->setObjectName("tsEdit");
  auto* e = new QVBoxLayout(tsEdit);
  // Edit fields are laid out two to a row.
  EditPanel = new TFieldPanel(WorkView, tsEdit, 2);
  e->addWidget(EditPanel);
  e->addStretch(1);
  EditButtons = new QHBoxLayout();
  btnOK = Button("&O 确定", "btnOK", tsEdit);
  btnCancel = Button("&C 取消", "btnCancel", tsEdit);
  EditButtons->addStretch();
  EditButtons->addWidget(btnOK);
  EditButtons->addWidget(btnCancel);
  e->addLayout(EditButtons);
  pcPages->addTab(tsEdit, QString::fromUtf8("编辑"));

  connect(btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
  connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
  connect(btnChange, &QPushButton::clicked, this, [this] { btnChangeClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void TfaqhSetParamsTemp::BindResult() {
  TWVField& field = WorkView.FieldByName(result_field);
  field.changed.Disconnect(result_token_);
  result_token_ =
      field.changed.Connect([this](TWVField* f) { Grid->SetDataset(f->GetAsObject()); });
}

void TfaqhSetParamsTemp::DoQuery() {
  if (!result_token_ && WorkView.FindField(result_field)) BindResult();
  QueryRequest.owner_class = S(objectName());
  QueryRequest.SendCommand(WorkView);
}

void TfaqhSetParamsTemp::LoadSelectedRow() {
  auto ds = Grid->Dataset();
  int row = Grid->CurrentRow();
  if (!ds || row < 0) return;
  // Copies each bound dataset column of the current row into its work-view field. Pairs whose
  // column the dataset lacks are skipped, and with no dataset or no current row nothing is copied.
  for (const auto& [field, packet] : QueryBinder) {
    int column = ds->FieldIndex(packet);
    if (column >= 0) WorkView.FieldByName(field).SetString(ds->Cell(row, column));
  }
}

void TfaqhSetParamsTemp::EnterEdit(Kind kind) {
  status_ = kind;
  // The mode is also written to the kind field as its number, when the work view has such a field.
  if (TWVField* f = WorkView.FindField(kind_field)) f->SetString(std::to_string(kind));
  // Delete shows the record read-only, so the user confirms rather than edits it.
  EditPanel->SetReadOnly(kind == kDelete);
  pcPages->setCurrentWidget(tsEdit);
  // The monitors are checked again because Checks depends on the mode that was just set.
  CheckMonitors();
}

void TfaqhSetParamsTemp::LeaveEdit() {
  status_ = kNone;
  EditPanel->SetReadOnly(false);
  pcPages->setCurrentWidget(tsQuery);
  CheckMonitors();  // the fields a delete left out count again
}

bool TfaqhSetParamsTemp::Checks(const TWVField& field) const {
  // In delete mode only fields that still have a changeable control are checked; in every other
  // mode all fields are checked.
  return status_ != kDelete || Editable(field);
}

void TfaqhSetParamsTemp::DoAdd() {
  LoadSelectedRow();  // the new row starts from the selected one
  EnterEdit(kAdd);
}

void TfaqhSetParamsTemp::DoChange() {
  LoadSelectedRow();
  EnterEdit(kChange);
}

void TfaqhSetParamsTemp::DoDelete() {
  LoadSelectedRow();
  EnterEdit(kDelete);
}

void TfaqhSetParamsTemp::DoOK() {
  TWVRequest* request = nullptr;
  switch (status_) {
    case kAdd:
      request = &AddRequest;
      break;
    case kChange:
      request = &ChangeRequest;
      break;
    case kDelete:
      request = &DeleteRequest;
      break;
    // With no edit mode active, OK sends nothing.
    default:
      return;
  }
  request->owner_class = S(objectName());
  request->SendCommand(WorkView, ChecksScope());  // a failure leaves us on tsEdit
  LeaveEdit();
  // The list is refreshed after a successful change, but only when the query request has an ID.
  if (!QueryRequest.ID().empty()) DoQuery();
}

void TfaqhSetParamsTemp::btnQueryClick() {
  Dispatch([this] { DoQuery(); });
}
void TfaqhSetParamsTemp::btnAddClick() {
  Dispatch([this] { DoAdd(); });
}
void TfaqhSetParamsTemp::btnChangeClick() {
  Dispatch([this] { DoChange(); });
}
void TfaqhSetParamsTemp::btnDeleteClick() {
  Dispatch([this] { DoDelete(); });
}
void TfaqhSetParamsTemp::btnOKClick() {
  Dispatch([this] { DoOK(); });
}
// Cancel discards the edit mode and returns to the query page without sending a request.
void TfaqhSetParamsTemp::btnCancelClick() { LeaveEdit(); }

}  // namespace qn
