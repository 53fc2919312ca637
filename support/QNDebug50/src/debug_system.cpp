/*
 * Provides a debug service that opens tool windows for inspecting work views, datasets, data
 * sources, the database connection and the program log, and hands named debug tools to the first
 * installed provider that accepts them. Every tool window passes through ToolWindow, which records
 * it in one shared list of guarded pointers, so CloseAllWindows can delete whatever is still open.
 * The database window is also kept as a single instance that is reused until it is deleted.
 * Windows bind to engine objects by connecting to their destroyed or changed signals and keeping
 * the tokens. Their Forget methods disconnect before letting go of an object, and the handlers
 * drop or close the window when the object dies first.
 */
#include "debug_system.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframeworkqt/frame.h"

using qn::Q;

namespace qndebug {
namespace {

// Function-local static, so the list exists on first use and is shared by every window this
// service creates; QPointer entries turn null on their own when a window is deleted elsewhere.
std::vector<QPointer<QWidget>>& Windows() {
  static std::vector<QPointer<QWidget>> windows;
  return windows;
}

void Track(QWidget* w) {
  // Prunes entries of windows already deleted before adding, so the list grows only with windows
  // that are still alive.
  std::erase_if(Windows(), [](const QPointer<QWidget>& p) { return p.isNull(); });
  Windows().push_back(w);
}

void ToolWindow(QWidget* w, const char* title) {
  w->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  w->setWindowTitle(QString::fromUtf8(title));
  Track(w);
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  return b;
}

const char* Bool(bool b) { return b ? "True" : "False"; }

// Integer, Float and Object get their own names; String, and any value not listed, falls through
// to "ftString".
const char* FieldTypeName(qn::TWVDataType type) {
  switch (type) {
    case qn::TWVDataType::Integer:
      return "ftInteger";
    case qn::TWVDataType::Float:
      return "ftFloat";
    case qn::TWVDataType::Object:
      return "ftDataSet";
    case qn::TWVDataType::String:
      break;
  }
  return "ftString";
}

// A field counts as secret when its definition is flagged as a password or its name contains the
// marker text; such values are shown masked, never read through a live label.
bool IsSecret(const qn::TWVField& f) {
  return f.Def().password || f.Name().find("密码") != std::string::npos;
}

// A dataset the window does not own: the grid must not keep it alive.
std::shared_ptr<qn::TJQDataset> Borrowed(qn::TJQDataset* dataset) {
  // Aliasing constructor with an empty owner: the pointer compares and dereferences as the dataset
  // but owns nothing, so dropping it never deletes the dataset or extends its life.
  return std::shared_ptr<qn::TJQDataset>(std::shared_ptr<void>(), dataset);
}

}  // namespace

// ---- TQNDebugSystem ----

TQNDebugSystem::TQNDebugSystem() = default;
TQNDebugSystem::~TQNDebugSystem() = default;

// Each call builds a new window that deletes itself on close, so debugging the same source twice
// opens two windows.
void TQNDebugSystem::DebugDataSource(qn::TDataSource* source, const std::string& name) {
  auto* dialog = new TdlgDebugDataset();
  dialog->ExecuteSource(source, name);
}

void TQNDebugSystem::DebugDataset(qn::TJQDataset* dataset, const std::string& name) {
  auto* dialog = new TdlgDebugDataset();
  dialog->Execute(dataset, name);
}

void TQNDebugSystem::DebugWorkView(qn::TWorkView* view, const std::string& name) {
  auto* window = new TfmDebugWorkView();
  window->Execute(view, name);
}

void TQNDebugSystem::DebugUI(void*, const std::string&) {}

void TQNDebugSystem::DebugDatabase() {
  TfmDebugDatabase* window = TfmDebugDatabase::Instance();
  // With no context the window gets a null database and RefreshData shows "None"; otherwise it
  // holds only a weak reference to the context's database.
  window->SetDatabase(qn::Context() ? qn::Context()->Database() : nullptr);
  window->RefreshData();
  window->show();
}

void TQNDebugSystem::ShowLog() {
  std::string path = qn::Context() ? qn::Context()->program_log_file : std::string();
  auto* view = new TfmLogView(path);
  view->show();
}

void TQNDebugSystem::GetDebugToolNames(std::vector<std::string>& names) {
  names.clear();
  // Names are collected fresh on each call, with each provider appending its own in installation
  // order.
  for (auto* p : providers_) p->AddToolNames(names);
}

void TQNDebugSystem::ExecuteDebugTool(const qn::TDebugInstance& instance, const std::string& name) {
  for (auto* p : providers_) {
    // The first provider that accepts the name runs it; a name no provider accepts is ignored
    // silently.
    if (p->AcceptsTool(name)) {
      p->RunTool(instance, name);
      return;
    }
  }
}

void TQNDebugSystem::InstallSubSystem(qn::IDebugSubSystem* provider) {
  // Null providers are ignored; the same provider added twice is kept twice, and
  // UnInstallSubSystem removes only one copy per call.
  if (provider) providers_.push_back(provider);
}

void TQNDebugSystem::UnInstallSubSystem(qn::IDebugSubSystem* provider) {
  auto it = std::find(providers_.begin(), providers_.end(), provider);
  if (it != providers_.end()) providers_.erase(it);
}

// ---- TfmDebugWorkView ----

TfmDebugWorkView::TfmDebugWorkView() {
  ToolWindow(this, "浏览工作视图");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  box_ = new QScrollArea(this);
  canvas_ = new QWidget();
  box_->setWidget(canvas_);
  layout->addWidget(box_);
  resize(420, 360);
}

// Forget disconnects from the view's destroyed signal, so a view that outlives this window cannot
// call back into a deleted window.
TfmDebugWorkView::~TfmDebugWorkView() { Forget(); }

void TfmDebugWorkView::Forget() {
  // The value labels go first: they watch the view's fields.
  for (auto& [name, value] : labels_) {
    // Deleted here, before view_ is cleared, because the value labels watch the view's fields and
    // must not outlive the binding.
    delete name;
    delete value;
  }
  labels_.clear();
  if (view_) view_->destroyed.Disconnect(destroyed_token_);
  view_ = nullptr;
}

void TfmDebugWorkView::Execute(qn::TWorkView* view, const std::string& name) {
  SetWorkView(view);
  setWindowTitle(QString::fromUtf8("浏览工作视图-") + Q(name));
  if (view) show();
}

void TfmDebugWorkView::SetWorkView(qn::TWorkView* view) {
  // Rebinding to the view already shown keeps its labels; a null view still goes on to Forget and
  // close, even when none was bound.
  if (view == view_ && view) return;
  Forget();
  if (!view) {
    // Closing a window with WA_DeleteOnClose also deletes it, so a null view ends this window.
    close();
    return;
  }
  view_ = view;
  box_->ensureVisible(0, 0);
  // The handler runs while the view is being destroyed: Forget removes the labels that watch its
  // fields before the window closes.
  destroyed_token_ = view->destroyed.Connect([this](qn::TWorkView*) {
    Forget();
    close();
  });
  CreateDetailLabels();
}

void TfmDebugWorkView::CreateDetailLabels() {
  int y = 6;
  int width = 0;
  for (int i = 0; i < view_->FieldCount(); ++i) {
    qn::TWVField& field = view_->Field(i);
    // The name column shows the field's index and name, for example "3 Amount".
    auto* name = new QLabel(QString("%1 %2").arg(field.Index()).arg(Q(field.Name())), canvas_);
    QLabel* value = nullptr;
    if (IsSecret(field)) {
      value = new QLabel(QString::fromUtf8(qn::kMaskedText), canvas_);
    } else {
      value = new qn::TWVLabel(field, canvas_);
    }
    name->adjustSize();
    value->setMinimumWidth(160);
    value->adjustSize();
    name->move(10, y);
    value->move(200, y);
    name->show();
    value->show();
    labels_.emplace_back(name, value);
    y += name->height() + 6;
    // Values start at x = 200 with a 10-pixel right margin; a 160-pixel value gives 370, and the
    // canvas below is then widened to its 380 minimum.
    width = std::max(width, 200 + value->width() + 10);
  }
  canvas_->resize(std::max(width, 380), y);
}

// ---- TdlgDebugDataset ----

TdlgDebugDataset::TdlgDebugDataset() {
  ToolWindow(this, "浏览结果集");
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QTabWidget(this);
  layout->addWidget(pages);

  auto* data = new QWidget();
  auto* d = new QVBoxLayout(data);
  auto* nav = new QHBoxLayout();
  auto* first = Button("|<", "navFirst", data);
  auto* prior = Button("<", "navPrior", data);
  auto* next = Button(">", "navNext", data);
  auto* last = Button(">|", "navLast", data);
  btnShowStored = Button("显示实际文字", "btnShowStored", data);
  for (auto* b : {first, prior, next, last}) nav->addWidget(b);
  nav->addWidget(btnShowStored);
  nav->addStretch();
  d->addLayout(nav);
  Grid = new qn::TDatasetGrid(data);
  d->addWidget(Grid, 1);
  pages->addTab(data, QString::fromUtf8("数据集"));

  auto* call = new QWidget();
  auto* c = new QVBoxLayout(call);
  btnRefresh = Button("刷新", "btnRefresh", call);
  c->addWidget(btnRefresh, 0, Qt::AlignLeft);
  lvParams = new QTreeWidget(call);
  lvParams->setObjectName("lvParams");
  lvParams->setRootIsDecorated(false);
  lvParams->setHeaderLabels(
      {QString::fromUtf8("参数"), QString::fromUtf8("数据类型"), QString::fromUtf8("值")});
  c->addWidget(lvParams, 1);
  StatusBar = new QLabel(call);
  StatusBar->setObjectName("StatusBar");
  c->addWidget(StatusBar);
  pages->addTab(call, QString::fromUtf8("调用"));
  pages->setCurrentIndex(0);

  // Targets are clamped to existing rows, so "next" on the last of 5 rows asks for row 5 and stays
  // on row 4, and "prior" on row 0 stays on 0; an empty grid ignores every button.
  auto move = [this](int to) {
    if (Grid->model()->rowCount() > 0)
      Grid->SelectRow(std::clamp(to, 0, Grid->model()->rowCount() - 1));
  };
  connect(first, &QPushButton::clicked, this, [move] { move(0); });
  connect(prior, &QPushButton::clicked, this, [this, move] { move(Grid->CurrentRow() - 1); });
  connect(next, &QPushButton::clicked, this, [this, move] { move(Grid->CurrentRow() + 1); });
  connect(last, &QPushButton::clicked, this, [this, move] { move(Grid->model()->rowCount() - 1); });
  connect(btnShowStored, &QPushButton::clicked, this, [this] {
    if (!dataset_) return;
    // Drops the dataset's display texts and repaints, so the grid shows the stored values instead.
    dataset_->RemoveDisplayTexts();
    Grid->viewport()->update();
  });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshParams(); });
  connect(Grid, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    if (!dataset_ || !index.isValid()) return;
    // Grid columns are mapped back to dataset fields by name, so the long-text dialog shows the
    // cell of the field under the click, captioned with the field name.
    const auto& column = Grid->Model().Columns()[static_cast<size_t>(index.column())];
    ShowLongText(column.field, dataset_->Cell(index.row(), dataset_->FieldIndex(column.field)));
  });
  resize(560, 400);
}

TdlgDebugDataset::~TdlgDebugDataset() {
  // Both bindings are disconnected before the widgets go away, so neither the source nor the
  // dataset can call into a deleted dialog.
  ForgetSource();
  Forget();
}

void TdlgDebugDataset::Forget() {
  Grid->SetDataset(nullptr);
  if (dataset_) dataset_->destroyed.Disconnect(destroyed_token_);
  dataset_ = nullptr;
}

void TdlgDebugDataset::ForgetSource() {
  if (source_) {
    source_->changed.Disconnect(source_changed_token_);
    source_->destroyed.Disconnect(source_destroyed_token_);
  }
  source_ = nullptr;
}

void TdlgDebugDataset::ShowDataset(qn::TJQDataset* dataset) {
  // Disconnects from any earlier dataset first, so only the dataset now shown can clear this
  // dialog when it dies.
  Forget();
  dataset_ = dataset;
  if (dataset) {
    std::vector<qn::TGridColumn> columns;
    // One column per field, each titled with the field's own name.
    for (const auto& f : dataset->FieldNames()) columns.push_back({f, f});
    Grid->SetColumns(columns);
    Grid->SetDataset(Borrowed(dataset));
    destroyed_token_ = dataset->destroyed.Connect([this](qn::TJQDataset*) {
      Forget();
      lvParams->clear();
      StatusBar->clear();
      // Shown alone, the dataset was all the window had; through a source,
      // the source may yet bring another one.
      if (!source_) close();
    });
  }
  // Runs on null too, which leaves the parameter list and status line empty.
  RefreshParams();
}

void TdlgDebugDataset::Execute(qn::TJQDataset* dataset, const std::string& name) {
  // Dropping a source bound earlier stops it from replacing the dataset shown here when it
  // changes.
  ForgetSource();
  ShowDataset(dataset);
  setWindowTitle(QString::fromUtf8("浏览结果集-") + Q(name));
  show();
}

void TdlgDebugDataset::ExecuteSource(qn::TDataSource* source, const std::string& name) {
  ForgetSource();
  source_ = source;
  if (source) {
    source_changed_token_ =
        source->changed.Connect([this] { ShowDataset(source_->DataSet().get()); });
    source_destroyed_token_ = source->destroyed.Connect([this](qn::TDataSource*) {
      ForgetSource();
      Forget();
      close();
    });
  }
  // Unlike the work-view window, a null source still shows the dialog, empty.
  ShowDataset(source ? source->DataSet().get() : nullptr);
  setWindowTitle(QString::fromUtf8("浏览结果集-") + Q(name));
  show();
}

void TdlgDebugDataset::RefreshParams() {
  StatusBar->clear();
  lvParams->clear();
  if (!dataset_) return;
  for (const auto& p : dataset_->params) {
    // Secret parameters show the mask text instead of their value.
    QString value = p.secret ? QString::fromUtf8(qn::kMaskedText) : Q(p.value);
    lvParams->addTopLevelItem(new QTreeWidgetItem({Q(p.name), FieldTypeName(p.type), value}));
  }
  StatusBar->setText(QString("Request=%1, ParamCount=%2, Return=%3, Done=%4, CurrentRecordCount=%5")
                         .arg(dataset_->request_type)
                         .arg(dataset_->params.size())
                         .arg(dataset_->return_code)
                         .arg(Bool(dataset_->done))
                         .arg(dataset_->RecordCount()));
}

// ---- TfmDebugDatabase ----

namespace {
QPointer<TfmDebugDatabase>& DatabaseWindow() {
  // QPointer turns null when the window is deleted, so Instance then builds a fresh one instead of
  // returning a dangling pointer.
  static QPointer<TfmDebugDatabase> window;
  return window;
}
}  // namespace

TfmDebugDatabase::TfmDebugDatabase() {
  // Kept for the rest of the run: closing it only hides it, as it is not
  // deleted on close. It never refuses a close, which would call off the
  // application's quit while another window is shown.
  ToolWindow(this, "浏览数据库连接");
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout();
  btnRefresh = Button("刷新", "btnRefresh", this);
  btnBrowse = Button("浏览数据集", "btnBrowse", this);
  tools->addWidget(btnRefresh);
  tools->addWidget(btnBrowse);
  tools->addStretch();
  layout->addLayout(tools);
  lvDatasets = new QTreeWidget(this);
  lvDatasets->setObjectName("lvDatasets");
  lvDatasets->setRootIsDecorated(false);
  lvDatasets->setHeaderLabels({QString::fromUtf8("所有者"), QString::fromUtf8("活动"),
                               QString::fromUtf8("完毕"), QString::fromUtf8("交易编码"),
                               QString::fromUtf8("返回码")});
  layout->addWidget(lvDatasets, 1);
  StatusBar = new QLabel(this);
  layout->addWidget(StatusBar);
  connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshData(); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { BrowseSelected(); });
  connect(lvDatasets, &QTreeWidget::itemDoubleClicked, this, [this] { BrowseSelected(); });
  resize(520, 300);
}

TfmDebugDatabase::~TfmDebugDatabase() { Unwatch(); }

TfmDebugDatabase* TfmDebugDatabase::Instance() {
  if (!DatabaseWindow()) DatabaseWindow() = new TfmDebugDatabase();
  return DatabaseWindow();
}

// Deleting through a null QPointer is a no-op, so calling this with no window open does nothing.
void TfmDebugDatabase::DestroyInstance() { delete DatabaseWindow().data(); }

void TfmDebugDatabase::Unwatch() {
  for (auto [dataset, token] : watched_) dataset->destroyed.Disconnect(token);
  watched_.clear();
}

void TfmDebugDatabase::SetDatabase(std::shared_ptr<qn::THDatabase> database) {
  database_ = database;
}

void TfmDebugDatabase::RefreshData() {
  // Disconnects every dataset watched by the previous fill before the rows that pointed at them
  // are removed.
  Unwatch();
  lvDatasets->clear();
  auto db = database_.lock();
  if (!db) {
    StatusBar->setText("None");
    return;
  }
  for (qn::TJQDataset* ds : db->Datasets()) {
    auto* item = new QTreeWidgetItem(
        {ds->owner_class.empty() ? QString::fromUtf8("<无>") : Q(ds->owner_class), Bool(ds->active),
         Bool(ds->done), QString::number(ds->request_type), QString::number(ds->return_code)});
    // The raw dataset pointer rides in column 0's user data; BrowseSelected reads it back, and the
    // destroyed watch below clears the list before any such pointer can dangle.
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(ds)));
    lvDatasets->addTopLevelItem(item);
    // Any dataset going away empties the list: its rows would point nowhere.
    int token = ds->destroyed.Connect([this](qn::TJQDataset* gone) {
      // The dying dataset's entry is removed first, so Unwatch below disconnects only from
      // datasets still alive.
      std::erase_if(watched_, [gone](const auto& w) { return w.first == gone; });
      Unwatch();
      lvDatasets->clear();
      StatusBar->clear();
    });
    watched_.emplace_back(ds, token);
  }
  StatusBar->setText(QString("IP=%1,Port=%2,DestNo=%3,FuncNo=%4,Datasets=%5,Pooled=%6")
                         .arg(Q(db->host))
                         .arg(db->port)
                         .arg(db->dest_no)
                         .arg(db->func_no)
                         .arg(db->Datasets().size())
                         .arg(db->pooled));
  // Owners are class names ("TfaqhLQQryInterest"): no column cuts its text.
  for (int column = 0; column < lvDatasets->columnCount(); ++column)
    lvDatasets->resizeColumnToContents(column);
}

void TfmDebugDatabase::BrowseSelected() {
  QTreeWidgetItem* item = lvDatasets->currentItem();
  if (!item || !qn::Context()) return;
  // Goes through whatever debug system the context has installed rather than opening a dataset
  // window directly; the empty name leaves only the fixed title prefix.
  if (qn::IDebugSystem* debug = qn::Context()->GetDebugSystem()) {
    debug->DebugDataset(static_cast<qn::TJQDataset*>(item->data(0, Qt::UserRole).value<void*>()),
                        "");
  }
}

// ---- TdlgLongText ----

TdlgLongText::TdlgLongText(const std::string& caption, const std::string& text, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(Q(caption.empty() ? "文本" : caption));
  auto* layout = new QVBoxLayout(this);
  Memo = new QPlainTextEdit(Q(text), this);
  Memo->setReadOnly(true);
  layout->addWidget(Memo, 1);
  auto* row = new QHBoxLayout();
  row->addWidget(new QLabel(QString::fromUtf8("起始(从0开始)"), this));
  seStart = new QSpinBox(this);
  // Both spin boxes accept 0 to 2^30; Select clamps the values to the real text length.
  seStart->setRange(0, 1 << 30);
  row->addWidget(seStart);
  row->addWidget(new QLabel(QString::fromUtf8("长度"), this));
  seLength = new QSpinBox(this);
  seLength->setRange(0, 1 << 30);
  row->addWidget(seLength);
  btnSelect = Button("选择", "btnSelect", this);
  row->addWidget(btnSelect);
  layout->addLayout(row);
  connect(btnSelect, &QPushButton::clicked, this,
          [this] { Select(seStart->value(), seLength->value()); });
  resize(480, 320);
}

void TdlgLongText::Select(int start, int length) {
  QTextCursor cursor = Memo->textCursor();
  // characterCount counts the trailing paragraph separator, so one less is the text length:
  // "hello" gives 6, so size is 5.
  int size = Memo->document()->characterCount() - 1;
  start = std::clamp(start, 0, std::max(size, 0));
  cursor.setPosition(start);
  // The end is kept between start and the text end: on "hello", Select(3, 10) selects from 3 to 5,
  // "lo", and Select(9, 1) gives an empty selection at 5.
  cursor.setPosition(std::clamp(start + length, start, std::max(size, 0)), QTextCursor::KeepAnchor);
  Memo->setTextCursor(cursor);
  Memo->ensureCursorVisible();
}

void ShowLongText(const std::string& caption, const std::string& text) {
  // Modal and on the stack: the call blocks until the dialog closes, and the dialog is never added
  // to the tracked window list.
  TdlgLongText dialog(caption, text);
  dialog.exec();
}

// ---- TfmLogView ----

TfmLogView::TfmLogView(const std::string& path) {
  ToolWindow(this, "程序日志");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("程序日志-") + Q(path));
  auto* layout = new QVBoxLayout(this);
  Text = new QPlainTextEdit(this);
  Text->setReadOnly(true);
  layout->addWidget(Text);
  QFile file(Q(path));
  // The file is read once, at construction; an empty path or a failed open shows a message with
  // the path instead.
  if (!path.empty() && file.open(QIODevice::ReadOnly)) {
    Text->setPlainText(QString::fromUtf8(file.readAll()));
  } else {
    Text->setPlainText(QString::fromUtf8("无法读取日志文件：") + Q(path));
  }
  resize(640, 420);
}

void CloseAllWindows() {
  // Destroyed first; its tracked entry then turns null, so deleting the list's data skips it
  // instead of deleting it twice.
  TfmDebugDatabase::DestroyInstance();
  for (auto& w : Windows()) delete w.data();
  Windows().clear();
}

}  // namespace qndebug
