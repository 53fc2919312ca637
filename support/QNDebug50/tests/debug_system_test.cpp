// The debug service: routing to providers, the work-view, dataset, database
// and long-text windows, what they do when what they show goes away, and
// that passwords never appear.
#include "debug_system.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframework/package.h"
#include "qnframework/request.h"
#include "qntesting/scripted_backend.h"
#include "testing/temp_dir.h"

using namespace qn;
using namespace qndebug;

namespace {

// A tool provider that records each tool it runs as "name:tool" in a shared log, so a test can see
// which provider a tool was routed to.
class Provider : public IDebugSubSystem {
 public:
  Provider(std::string name, std::vector<std::string> tools, std::vector<std::string>& log)
      : name_(std::move(name)), tools_(std::move(tools)), log_(log) {}
  // Appends and never clears: the list grows by this provider's tools in their given order.
  void AddToolNames(std::vector<std::string>& names) override {
    names.insert(names.end(), tools_.begin(), tools_.end());
  }
  // Accepts exactly the tools it lists; a tool two providers list is accepted by both, so install
  // order decides who runs it.
  bool AcceptsTool(const std::string& tool) override {
    return std::find(tools_.begin(), tools_.end(), tool) != tools_.end();
  }
  // The instance is ignored; only the provider name and the tool reach the log.
  void RunTool(const TDebugInstance&, const std::string& tool) override {
    log_.push_back(name_ + ":" + tool);
  }

 private:
  std::string name_;
  std::vector<std::string> tools_;
  // Held by reference: the log must outlive the provider, so in each test both live in the same
  // body.
  std::vector<std::string>& log_;
};

// Fixture that sets its own framework context for each test and, on teardown, closes every debug
// window before removing the context.
class DebugTest : public ::testing::Test {
 protected:
  void SetUp() override { SetContext(&context); }
  void TearDown() override {
    // First, so the windows being closed still find the context set.
    CloseAllWindows();
    SetContext(nullptr);
  }
  // A dataset as a request leaves it, with one secret parameter.
  std::shared_ptr<TJQDataset> Query() {
    // The scripted back end answers this request with two rows of two columns, so the dataset ends
    // up with two records.
    auto backend = std::make_shared<qntesting::ScriptedBackend>();
    backend->On("消费结算", {qntesting::ScriptedReply::Rows({"scust_no", "smarket_code"},
                                                            {{"C1", "LME"}, {"C2", "SHFE"}})});
    context.SetBackend(backend);
    // A local view: it is gone once the dataset is returned, yet the dataset dialog later lists
    // all three parameters.
    TWorkView view;
    view.AddField({.name = "操作员号"});
    // The password field; its value must show only as the masked text in any window.
    view.AddField({.name = "密码", .password = true});
    view.AddField({.name = "金额", .type = TWVDataType::Float});
    view.FieldByName("操作员号").SetString("op");
    view.FieldByName("密码").SetString("secret");
    view.FieldByName("金额").SetString("12.5");
    TWVRequest request("消费结算");
    // The owner class is what the database window shows in its first column for this dataset.
    request.owner_class = "TfaqhLQQryInterest";
    // Three parameters in this order: the dataset dialog's rows 0, 1 and 2 follow it, row 1 being
    // the masked one and row 2 the float.
    request.Param("操作员号").Param("密码").Param("金额");
    request.SendCommand(view);
    return request.LastDataset();
  }
  TFrameworkContext context;
};

}  // namespace

// Routes tools through two providers that share one tool name.
TEST_F(DebugTest, ToolsRouteToTheFirstAcceptingProviderInInstallOrder) {
  TQNDebugSystem debug;
  std::vector<std::string> log;
  Provider a("A", {"导出", "清理"}, log), b("B", {"清理", "统计"}, log);
  debug.InstallSubSystem(&a);
  debug.InstallSubSystem(&b);
  // The stale entry shows that the list is cleared before the providers add to it; the shared tool
  // appears twice, duplicates kept.
  std::vector<std::string> names = {"stale"};
  debug.GetDebugToolNames(names);
  EXPECT_EQ(names, (std::vector<std::string>{"导出", "清理", "清理", "统计"}));
  // The shared tool goes to A, installed first; the tool only B lists goes to B; a tool no
  // provider accepts is dropped without error.
  debug.ExecuteDebugTool({}, "清理");
  debug.ExecuteDebugTool({}, "统计");
  debug.ExecuteDebugTool({}, "无人认领");
  EXPECT_EQ(log, (std::vector<std::string>{"A:清理", "B:统计"}));
  // With A removed, the shared tool falls through to B.
  debug.UnInstallSubSystem(&a);
  debug.ExecuteDebugTool({}, "清理");
  EXPECT_EQ(log.back(), "B:清理");
  // DebugUI opens no top-level window here, so the count of top-level widgets stays the same.
  int before = static_cast<int>(QApplication::topLevelWidgets().size());
  debug.DebugUI(&a, "x");
  EXPECT_EQ(static_cast<int>(QApplication::topLevelWidgets().size()), before);
}

// Loads the built package so its initialize entry installs the service in the fixture's context,
// then unloads it.
TEST_F(DebugTest, PackageInstallsAndUninstallsTheService) {
  TPackageLoader loader;
  std::string error;
  int id = loader.Load(QN_DEBUG_PACKAGE, error);
  ASSERT_GT(id, 0) << error;
  ASSERT_NE(context.GetDebugSystem(), nullptr);
  TWorkView view;
  // Leaves a work-view window open across the unload; the finalize entry closes it before the
  // service is removed.
  context.GetDebugSystem()->DebugWorkView(&view, "v");
  loader.Unload(id);
  EXPECT_EQ(context.GetDebugSystem(), nullptr);
}

TEST_F(DebugTest, WorkViewWindowLaysOutLiveLabelsMasksPasswordsAndClosesWithItsView) {
  auto view = std::make_unique<TWorkView>();
  view->AddField({.name = "客户号"});
  view->AddField({.name = "密码", .password = true});
  // With the float field, three fields make three label pairs.
  view->AddField({.name = "金额", .type = TWVDataType::Float, .default_value = "0"});
  view->FieldByName("密码").SetString("secret");
  // A QPointer turns null once the window is deleted, which is how the test sees it close.
  QPointer<TfmDebugWorkView> window = new TfmDebugWorkView();
  window->Execute(view.get(), "测试");
  // The title is a fixed prefix, a dash and the given name.
  EXPECT_EQ(window->windowTitle().toStdString(), "浏览工作视图-测试");
  const auto& labels = window->Labels();
  ASSERT_EQ(labels.size(), 3u);
  // Rows are stacked with a 6-pixel gap: row i sits at y 6 + i*(h+6), so with h 20 row 2 is at y
  // 58; name labels at x 10, values at x 200.
  int h = labels[0].first->height();
  for (size_t i = 0; i < labels.size(); ++i) {
    EXPECT_EQ(labels[i].first->pos(), QPoint(10, 6 + static_cast<int>(i) * (h + 6)));
    EXPECT_EQ(labels[i].second->pos().x(), 200);
  }
  // The name label is the field's index, a space and the field name.
  EXPECT_EQ(labels[0].first->text().toStdString(), "0 客户号");
  EXPECT_EQ(labels[1].second->text().toStdString(), qn::kMaskedText);
  // The labels are live: changing the field's value updates its value label with no refresh.
  view->FieldByName("客户号").SetString("C9");
  EXPECT_EQ(labels[0].second->text().toStdString(), "C9");
  window->SetWorkView(view.get());  // the same view: nothing rebuilt
  EXPECT_EQ(window->Labels()[0].first, labels[0].first);

  // Destroying the view makes the window schedule its own deletion; processing events and then
  // deferred deletes completes it.
  view.reset();
  QApplication::processEvents();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());

  // An empty view builds no labels, and an empty name is accepted.
  TWorkView empty;
  auto* second = new TfmDebugWorkView();
  second->Execute(&empty, "");
  EXPECT_TRUE(second->Labels().empty());
}

TEST_F(DebugTest, DatasetDialogListsTheRequestAndClosesWhenTheDatasetGoes) {
  auto dataset = Query();
  // Maps the stored id LME to another display text and passes other ids through; row 0's market
  // code is LME, so its cell shows the mapped text.
  dataset->SetDisplayText("smarket_code",
                          [](const std::string& id) { return id == "LME" ? "伦敦" : id; });
  QPointer<TdlgDebugDataset> dialog = new TdlgDebugDataset();
  dialog->Execute(dataset.get(), "结果");
  EXPECT_EQ(dialog->windowTitle().toStdString(), "浏览结果集-结果");
  // Request id, parameter count, return code, done flag and record count of the request that
  // filled the dataset: here 3 parameters and 2 rows.
  EXPECT_EQ(dialog->StatusBar->text().toStdString(),
            "Request=0, ParamCount=3, Return=0, Done=True, CurrentRecordCount=2");
  ASSERT_EQ(dialog->lvParams->topLevelItemCount(), 3);
  // Row 1 is the password parameter: its value column shows only the mask.
  EXPECT_EQ(dialog->lvParams->topLevelItem(1)->text(2).toStdString(), qn::kMaskedText);
  // Column 1 holds the parameter's field type name, column 2 its value as text.
  EXPECT_EQ(dialog->lvParams->topLevelItem(2)->text(1).toStdString(), "ftFloat");
  EXPECT_EQ(dialog->lvParams->topLevelItem(2)->text(2).toStdString(), "12.5");
  EXPECT_EQ(dialog->Grid->Model().CellText(0, 1), "伦敦");
  // Saves a picture of the dialog to the test output folder; the save must succeed.
  EXPECT_TRUE(dialog->grab().save(QNDEBUG_TEST_OUTPUT "/qndebug_dataset.png", "PNG"));
  // The show-stored button switches the grid to the raw stored values, so the mapped cell shows
  // its id again.
  QTest::mouseClick(dialog->btnShowStored, Qt::LeftButton);
  EXPECT_EQ(dialog->Grid->Model().CellText(0, 1), "LME");

  dataset.reset();  // the last owner lets go
  // The dialog closes through a deferred delete, flushed here.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(DebugTest, DataSourceWindowFollowsTheSourceAndClosesWithIt) {
  auto source = std::make_unique<TDataSource>();
  source->SetDataSet(Query());
  TQNDebugSystem debug;
  // Goes through the service; the window is then found among the top-level widgets by the source
  // it shows.
  debug.DebugDataSource(source.get(), "数据源");
  TdlgDebugDataset* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<TdlgDebugDataset*>(w); d && d->Source() == source.get()) found = d;
  }
  ASSERT_NE(found, nullptr);
  QPointer<TdlgDebugDataset> dialog = found;
  EXPECT_EQ(dialog->windowTitle().toStdString(), "浏览结果集-数据源");
  // The two rows of Query's scripted reply.
  EXPECT_EQ(dialog->Grid->model()->rowCount(), 2);

  // The form queries again: the old rows go, the window shows the new ones.
  auto next = std::make_shared<TJQDataset>(std::vector<std::string>{"sdate2"});
  next->AddRow({"0706"});
  // Replacing the source's dataset must not close the window, as losing a shown dataset otherwise
  // does; it rebinds to the new dataset.
  source->SetDataSet(next);
  ASSERT_FALSE(dialog.isNull());
  EXPECT_EQ(dialog->Dataset(), next.get());
  EXPECT_EQ(dialog->Grid->Model().CellText(0, 0), "0706");
  // A dataset built by hand has no request behind it: no parameters, Done False, one row.
  EXPECT_EQ(dialog->StatusBar->text().toStdString(),
            "Request=0, ParamCount=0, Return=0, Done=False, CurrentRecordCount=1");

  // Destroying the source closes the window, again through a deferred delete.
  source.reset();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
}

TEST_F(DebugTest, GridDoubleClickShowsTheValueAsLongText) {
  auto dataset = Query();
  TdlgDebugDataset dialog;
  dialog.Execute(dataset.get(), "");
  // Row 1, column 0: the second row's scust_no, "C2".
  QModelIndex cell = dialog.Grid->model()->index(1, 0);
  std::string caption, text;
  // The long-text dialog is modal: read it and close it once it is up.
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<TdlgLongText*>(QApplication::activeModalWidget())) {
      caption = box->windowTitle().toStdString();
      text = box->Memo->toPlainText().toStdString();
      box->reject();
    }
  });
  // Emitting the grid's signal runs the handler as a user double-click would; it returns once the
  // modal dialog is rejected.
  emit dialog.Grid->doubleClicked(cell);
  // The caption is the column's field name, the text the cell's value.
  EXPECT_EQ(caption, "scust_no");
  EXPECT_EQ(text, "C2");
}

TEST_F(DebugTest, DatabaseWindowBrowsesTheSelectedDatasetThroughTheInstalledService) {
  // A service that records each DebugDataset call and does nothing else, so Browse reaches it
  // instead of opening a real window.
  struct Recorder : IDebugSystem {
    std::vector<std::pair<TJQDataset*, std::string>> asked;
    void DebugDataSource(TDataSource*, const std::string&) override {}
    void DebugDataset(TJQDataset* d, const std::string& n) override { asked.emplace_back(d, n); }
    void DebugWorkView(TWorkView*, const std::string&) override {}
    void DebugUI(void*, const std::string&) override {}
    void DebugDatabase() override {}
    void ShowLog() override {}
    void GetDebugToolNames(std::vector<std::string>&) override {}
    void ExecuteDebugTool(const TDebugInstance&, const std::string&) override {}
    void InstallSubSystem(IDebugSubSystem*) override {}
    void UnInstallSubSystem(IDebugSubSystem*) override {}
  };
  auto recorder = std::make_shared<Recorder>();
  context.SetDebugSystem(recorder);
  auto dataset = Query();
  TfmDebugDatabase* window = TfmDebugDatabase::Instance();
  window->SetDatabase(context.Database());
  window->RefreshData();
  // With no current item, Browse asks the service nothing.
  QTest::mouseClick(window->btnBrowse, Qt::LeftButton);  // nothing selected
  EXPECT_TRUE(recorder->asked.empty());
  // The first row is the dataset Query made.
  window->lvDatasets->setCurrentItem(window->lvDatasets->topLevelItem(0));
  QTest::mouseClick(window->btnBrowse, Qt::LeftButton);
  ASSERT_EQ(recorder->asked.size(), 1u);
  EXPECT_EQ(recorder->asked[0].first, dataset.get());
  // Browse passes an empty name.
  EXPECT_EQ(recorder->asked[0].second, "");
  // The service is looked up at click time: with it removed, the click does nothing and nothing
  // fails.
  context.SetDebugSystem(nullptr);
  QTest::mouseClick(window->btnBrowse, Qt::LeftButton);  // no service: nothing happens
  EXPECT_EQ(recorder->asked.size(), 1u);
}

TEST_F(DebugTest, DatabaseWindowIsSingleAndEmptiesWhenAnyDatasetGoes) {
  TQNDebugSystem debug;
  // No service is installed; DebugDatabase is called on the local object directly.
  context.SetDebugSystem(nullptr);
  TfmDebugDatabase* window = TfmDebugDatabase::Instance();
  // With a null database the status text reads "None".
  window->SetDatabase(nullptr);
  window->RefreshData();
  EXPECT_EQ(window->StatusBar->text().toStdString(), "None");

  // The fixture context's database; these fields feed the status line.
  auto db = context.Database();
  db->host = "10.1.2.3";
  db->port = 4000;
  db->dest_no = 7;
  db->func_no = 9000;
  db->pooled = 2;
  auto first = Query();
  // Built on the same database without a request, so the database holds two datasets, one with an
  // owner class and one without.
  auto second = std::make_shared<TJQDataset>(std::vector<std::string>{"a"}, db);
  // Reuses the single window and fills it from the context's database.
  debug.DebugDatabase();
  EXPECT_EQ(TfmDebugDatabase::Instance(), window);
  EXPECT_EQ(window->StatusBar->text().toStdString(),
            "IP=10.1.2.3,Port=4000,DestNo=7,FuncNo=9000,Datasets=2,Pooled=2");
  ASSERT_EQ(window->lvDatasets->topLevelItemCount(), 2);
  EXPECT_EQ(window->lvDatasets->topLevelItem(0)->text(0).toStdString(), "TfaqhLQQryInterest");
  // A dataset with no owner class shows a placeholder text.
  EXPECT_EQ(window->lvDatasets->topLevelItem(1)->text(0).toStdString(), "<无>");
  EXPECT_EQ(window->lvDatasets->topLevelItem(0)->text(2).toStdString(), "True");
  // Every column is as wide as its widest text: no owner is cut short.
  const QAbstractItemView& view = *window->lvDatasets;
  for (int column = 0; column < window->lvDatasets->columnCount(); ++column) {
    // Called through the QAbstractItemView reference because there sizeHintForColumn is public.
    EXPECT_GE(window->lvDatasets->columnWidth(column), view.sizeHintForColumn(column)) << column;
  }
  window->show();
  EXPECT_TRUE(window->grab().save(QNDEBUG_TEST_OUTPUT "/qndebug_database.png", "PNG"));

  // Closing is accepted (a refusal would call off the application's quit)
  // and only hides the window.
  EXPECT_TRUE(window->close());
  EXPECT_FALSE(window->isVisible());
  // Closing hid the window; the same instance remains.
  EXPECT_EQ(TfmDebugDatabase::Instance(), window);
  // Destroying any one watched dataset empties the whole list and the status text without a
  // refresh, even while the window is hidden.
  second.reset();
  EXPECT_EQ(window->lvDatasets->topLevelItemCount(), 0);
  EXPECT_TRUE(window->StatusBar->text().isEmpty());
}

TEST_F(DebugTest, LongTextSelectsFromAZeroBasedStart) {
  TdlgLongText dialog("sdate0", "0123456789");
  // The start is zero-based: start 3 and length 4 on "0123456789" select "3456".
  dialog.seStart->setValue(3);
  dialog.seLength->setValue(4);
  QTest::mouseClick(dialog.btnSelect, Qt::LeftButton);
  EXPECT_EQ(dialog.Memo->textCursor().selectedText().toStdString(), "3456");
  // 8 plus 50 runs past the end of the ten-character text, so the selection stops at the end and
  // holds "89".
  dialog.Select(8, 50);  // clamped to the text
  EXPECT_EQ(dialog.Memo->textCursor().selectedText().toStdString(), "89");
  EXPECT_TRUE(dialog.Memo->isReadOnly());
}

TEST_F(DebugTest, LogOpensInAReadOnlyWindowOfOurOwn) {
  testing_support::TempDir dir;
  // The log path is read from the context; the file holds one line.
  context.program_log_file = dir.WriteFile("app.log", "line one\n").string();
  TQNDebugSystem debug;
  // Opens a TfmLogView in this process; it is then found among the top-level widgets.
  debug.ShowLog();
  TfmLogView* view = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* v = qobject_cast<TfmLogView*>(w)) view = v;
  }
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->Text->isReadOnly());
  // The file's contents are shown exactly, trailing newline included.
  EXPECT_EQ(view->Text->toPlainText().toStdString(), "line one\n");
}
