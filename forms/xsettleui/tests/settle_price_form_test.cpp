// 外盘结算价计算 on screen (offscreen): query, known prices typed and
// imported, compute and save, against the scripted back end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "qnframework/context.h"
#include "qnframework/text.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"
#include "testing/temp_dir.h"
#include "ua_ocal_settle_price.h"
#include "xsettle_forms.h"

using namespace qn;
using qntesting::ScriptedReply;
using xsettle::TfaqhOCalSettlePrice;

// 20070615 becomes the form's default 日期. The scripted query returns three periods out of order
// (0706, 0801, 0612), and the tests expect the form to keep that order. Each save reply is Ok
// unless a test scripts another.
class SettlePriceForm : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    context.SetFileDialogs(files);
    context.SetToday("20070615");
    dictionary->Set(-21, {{"LME", "伦敦"}, {"SHFE", "上期所"}});
    context.Dictionary().SetProvider(dictionary);
    SetContext(&context);
    TUIStdClassFactory::Clear();
    xsettle::RegisterForms();
    // A fresh form for every test; the ASSERT in SetUp stops the test body from running on a null
    // form.
    form.reset(dynamic_cast<TfaqhOCalSettlePrice*>(CreateForm("外盘结算价计算", nullptr)));
    ASSERT_NE(form, nullptr);
    backend->On("结算价录入-查找没有结算价的品种交割期",
                {ScriptedReply::Rows({"sstock_code", "sdate2"},
                                     {{"AU", "0706"}, {"AU", "0801"}, {"AU", "0612"}})});
    backend->On("结算价录入", {ScriptedReply::Ok()});
  }
  void TearDown() override {
    form.reset();
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  // Finds the line edit whose object name is the field name. It types real key presses so the
  // form's change handling runs; the test at 321 relies on this to enable the query button.
  void Type(const char* field, const char* text) {
    auto* edit = form->findChild<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr) << field;
    edit->clear();
    QTest::keyClicks(edit, text);
  }
  // Renders the required rows in list order as period=price. A row with no price shows as "0706=".
  std::vector<std::string> Computed() {
    std::vector<std::string> out;
    for (const auto& r : form->RequiredRows()) out.push_back(r.period + "=" + r.price);
    return out;
  }

  TFrameworkContext context;
  std::shared_ptr<qntesting::ScriptedBackend> backend =
      std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::ScriptedFileDialogs> files =
      std::make_shared<qntesting::ScriptedFileDialogs>();
  std::shared_ptr<qntesting::MapDictionary> dictionary =
      std::make_shared<qntesting::MapDictionary>();
  // Reset in TearDown before the context is cleared.
  std::unique_ptr<TfaqhOCalSettlePrice> form;
  testing_support::TempDir dir;
};

TEST_F(SettlePriceForm, SetUpDefaultsAndButtonStates) {
  EXPECT_EQ(form->WorkView.FieldByName("日期").GetAsString(), "20070615");
  EXPECT_EQ(form->WorkView.FieldByName("交易所").GetAsString(), "LME");
  EXPECT_EQ(form->WorkView.FieldByName("标志").GetAsString(), "1");
  EXPECT_EQ(form->SelectedMethod(), xsettle::Method::Step);
  EXPECT_FALSE(form->btnQuery->isEnabled());  // no product yet
  EXPECT_FALSE(form->btnAdd->isEnabled());
  Type("品种", "AU");
  EXPECT_TRUE(form->btnQuery->isEnabled());
  // The print button is labelled 取消 and acts as cancel; CancelShowsTheFirstPageOfItsHolder clicks
  // it for that.
  EXPECT_EQ(form->btnPrint->text(), "取消");
}

TEST_F(SettlePriceForm, QueryTypeImportComputeAndSave) {
  Type("品种", "AU");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  // The query is the first command sent, and its inputs must come in exactly this order.
  const auto& query = backend->Transcript().at(0);
  EXPECT_EQ(query.inputs,
            (std::vector<std::pair<std::string, std::string>>{
                {"日期", "20070615"}, {"交易所", "LME"}, {"品种", "AU"}, {"标志", "1"}}));
  EXPECT_EQ(Computed(), (std::vector<std::string>{"0706=", "0801=", "0612="}));

  Type("交割期", "0612");
  Type("结算价", "100");
  ASSERT_TRUE(form->btnAdd->isEnabled());
  // Add stores the typed price in the known list. It then empties 交割期 and sets 结算价 back to "0".
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  EXPECT_EQ(form->WorkView.FieldByName("交割期").GetAsString(), "");
  EXPECT_EQ(form->WorkView.FieldByName("结算价").GetAsString(), "0");

  // The file is GBK with CRLF line ends. Its CU line belongs to another product and is skipped, so
  // only AU 0712 is imported, next to the 0612 entered by hand.
  auto file =
      dir.WriteFile("settle.txt", ToGbk("#QNSettleprice#\r\n品种,交割期,结算价\r\nAU,0712,112\r\n"
                                        "CU,0712,7000\r\n"));
  files->Choose(file.string());
  QTest::mouseClick(form->btnImport, Qt::LeftButton);
  EXPECT_EQ(files->Asked().at(0).title, "请选择导出文件位置");
  EXPECT_EQ(files->Asked().at(0).filter, "*.txt|*.txt");
  EXPECT_EQ(dialogs->Texts("info"), (std::vector<std::string>{"成功导入1条结算价"}));
  ASSERT_EQ(form->KnownRows().size(), 2u);

  form->SelectMethod(xsettle::Method::Linear);
  QTest::mouseClick(form->btnComput, Qt::LeftButton);
  // 0706 lies between 0612 (100) and 0712 (112), 182 of 365 days along: 100 + 12×182/365 =
  // 105.984. 0801 lies past the last known period, and linear leaves it empty. 0612 matches a
  // known period exactly.
  EXPECT_EQ(Computed(), (std::vector<std::string>{"0706=105.984", "0801=", "0612=100.000"}));
  form->resize(1000, 640);
  form->show();
  QApplication::processEvents();
  // The screenshot is written to the directory the build passes in as XSETTLE_TEST_OUTPUT.
  EXPECT_TRUE(form->grab().save(XSETTLE_TEST_OUTPUT "/xsettle_settle_price_computed.png", "PNG"));

  backend->ClearTranscript();
  QTest::mouseClick(form->btnSave, Qt::LeftButton);
  auto saved = backend->Sent("结算价录入");
  ASSERT_EQ(saved.size(), 2u);  // the empty row is not sent
  EXPECT_EQ(saved[0].Input("交割期"), "0706");
  EXPECT_EQ(saved[0].Input("结算价"), "105.984");
  // Each saved price is sent with 操作类别 "1".
  EXPECT_EQ(saved[0].Input("操作类别"), "1");
  EXPECT_EQ(saved[1].Input("交割期"), "0612");
  // After saving, the form runs the query again, so the last command in the transcript is the
  // query.
  EXPECT_EQ(backend->Transcript().back().command, "结算价录入-查找没有结算价的品种交割期");
  EXPECT_EQ(dialogs->Texts("info").back(), "保存成功！");
  EXPECT_EQ(dialogs->Texts("waiting"), (std::vector<std::string>{"正在保存"}));
  EXPECT_FALSE(dialogs->Waiting());
}

TEST_F(SettlePriceForm, RefusedSaveShowsTheErrorClosesTheWaitBoxAndClaimsNoSuccess) {
  Type("品种", "AU");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  form->AddPrice("0612", "100");
  QTest::mouseClick(form->btnComput, Qt::LeftButton);  // step: every row from 0612 up priced
  *backend = qntesting::ScriptedBackend();
  backend->On("结算价录入", {ScriptedReply::Refused(3, "结算价已存在")});
  QTest::mouseClick(form->btnSave, Qt::LeftButton);
  EXPECT_EQ(dialogs->Texts("error"), (std::vector<std::string>{"结算价已存在"}));
  EXPECT_TRUE(dialogs->Texts("info").empty());
  EXPECT_FALSE(dialogs->Waiting());
  // The save stops at the first refused row; the second priced row is never sent.
  EXPECT_EQ(backend->Sent("结算价录入").size(), 1u);
}

// A computed price the form refuses (none above 0) stops the whole save
// before its first row goes out, so a save never stops halfway.
TEST_F(SettlePriceForm, SaveWithAPriceTheFormRefusesSendsNoRowAtAll) {
  Type("品种", "AU");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  form->AddPrice("0612", "100");
  form->AddPrice("0706", "0");
  QTest::mouseClick(form->btnComput, Qt::LeftButton);  // step: 0612 100, 0706 and 0801 0
  // The step method gives 0706 the price "0". The row's price is not empty, so the save itself has
  // to reject it.
  ASSERT_FALSE(form->RequiredRows().at(1).price.empty());
  backend->ClearTranscript();
  QTest::mouseClick(form->btnSave, Qt::LeftButton);
  EXPECT_TRUE(backend->Transcript().empty());
  EXPECT_EQ(dialogs->Texts("warning"), (std::vector<std::string>{"设置结算价必须大于 0！"}));
  EXPECT_TRUE(dialogs->Texts("info").empty());
  EXPECT_FALSE(dialogs->Waiting());
}

TEST_F(SettlePriceForm, ComputeAndImportErrorsAreShownNotThrown) {
  *backend = qntesting::ScriptedBackend();
  backend->On("结算价录入-查找没有结算价的品种交割期",
              {ScriptedReply::Rows({"sstock_code", "sdate2"}, {{"AU", "0612"}, {"AU", "070600"}})});
  Type("品种", "AU");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  form->AddPrice("0612", "100");
  form->AddPrice("0706", "101");
  form->AddPrice("070601", "102");
  form->SelectMethod(xsettle::Method::Linear);
  QTest::mouseClick(form->btnComput, Qt::LeftButton);
  ASSERT_EQ(dialogs->Texts("error").size(), 1u);
  EXPECT_NE(dialogs->Texts("error")[0].find("0706"), std::string::npos);
  EXPECT_NE(dialogs->Texts("error")[0].find("070601"), std::string::npos);

  // The four chosen paths are used one per Import click, in order. The cancelled choice shows no
  // dialog. price.txt imports AU 0712 before reaching the -5 price, and that row is kept.
  dialogs->Clear();
  files->Choose(dir.WriteFile("bad.txt", "#QNSettleprice# \r\nx\r\nAU,0712,1\r\n").string());
  files->Choose(dir.WriteFile("price.txt", "#QNSettleprice#\nx\nAU,0712,1\nAU,0801,-5\n").string());
  files->Choose("");  // cancelled
  files->Choose(dir.WriteFile("none.txt", "#QNSettleprice#\nx\n").string());
  for (int i = 0; i < 4; ++i) QTest::mouseClick(form->btnImport, Qt::LeftButton);
  EXPECT_EQ(dialogs->Events(), (std::vector<qntesting::DialogEvent>{
                                   {"error", "无效的文件格式"},
                                   {"error", "无效的结算价：-5（交割期0801）,请检查结算价文件"},
                                   {"info", "导入完成，没有发现当前品种对应的结算价"}}));
  // 0612, 0706 and 070601 were added by hand, and 0712 came from price.txt.
  EXPECT_EQ(form->KnownRows().size(), 4u);  // 0712 from the second file stays
}

TEST_F(SettlePriceForm, ChangingTheProductEmptiesTheRequiredListOnly) {
  Type("品种", "AU");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  form->AddPrice("0612", "100");
  // Typing a new product clears the required periods but keeps the known prices.
  Type("品种", "CU");
  EXPECT_TRUE(form->RequiredRows().empty());
  EXPECT_EQ(form->KnownRows().size(), 1u);

  // A result with other than two fields lists nothing.
  *backend = qntesting::ScriptedBackend();
  backend->On("结算价录入-查找没有结算价的品种交割期",
              {ScriptedReply::Rows({"sstock_code", "sdate2", "Price"}, {{"CU", "0706", ""}})});
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  EXPECT_TRUE(form->RequiredRows().empty());
  // The grid still shows the back end's row even though no required period was taken from it.
  EXPECT_EQ(form->Grid->model()->rowCount(), 1);
}

TEST_F(SettlePriceForm, CancelShowsTheFirstPageOfItsHolder) {
  QTabWidget tabs;
  tabs.addTab(new QWidget(), "home");
  auto* page = new QWidget();
  tabs.addTab(page, "form");
  // The form is placed on the second tab page; cancelling must switch its tab widget back to index
  // 0.
  auto* held = NewForm("外盘结算价计算", page);
  StartForm(held);
  tabs.setCurrentIndex(1);
  QTest::mouseClick(static_cast<TfaqhOCalSettlePrice*>(held)->btnPrint, Qt::LeftButton);
  EXPECT_EQ(tabs.currentIndex(), 0);
}
