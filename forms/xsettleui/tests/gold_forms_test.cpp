// 设置黄金的息率表 with its save page and the two embedded forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "qnframework/context.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"
#include "ua_gold_forms.h"
#include "xsettle_forms.h"

using namespace qn;
using qntesting::ScriptedReply;
using namespace xsettle;

// Fixed today 20070615, one exchange LME under -21 and one product AU under -25, so defaults that
// come from the dictionary or the date are predictable.
class GoldForms : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    context.SetToday("20070615");
    dictionary->Set(-21, {{"LME", "伦敦"}});
    dictionary->Set(-25, {{"AU", "黄金"}});
    context.Dictionary().SetProvider(dictionary);
    SetContext(&context);
    TUIStdClassFactory::Clear();
    RegisterForms();
    form.reset(dynamic_cast<TfaqhSetGoldInterest*>(CreateForm("设置黄金的息率表", nullptr)));
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    form.reset();
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  // Selects all, deletes, then types key by key, so the edit's own input checks and change signals
  // run as they would for a person. The widget must be a QLineEdit.
  static void Type(QWidget* edit, const char* text) {
    static_cast<QLineEdit*>(edit)->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
  }

  TFrameworkContext context;
  std::shared_ptr<qntesting::ScriptedBackend> backend =
      std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::MapDictionary> dictionary =
      std::make_shared<qntesting::MapDictionary>();
  std::unique_ptr<TfaqhSetGoldInterest> form;
};

// Pages 3 and 4 hold the two embedded forms, and the cancel and print buttons on them bring the
// view back to page 0.
TEST_F(GoldForms, FivePagesWithEmbeddedFormsSetUpAndCancelBackToPageZero) {
  ASSERT_EQ(form->pcPages->count(), 5);
  std::vector<std::string> captions;
  for (int i = 0; i < 5; ++i) captions.push_back(form->pcPages->tabText(i).toStdString());
  EXPECT_EQ(captions[2], "保存");
  EXPECT_EQ(captions[3], "远期价格计算");
  EXPECT_EQ(captions[4], "黄金结算价计算");
  EXPECT_EQ(form->pcPages->currentIndex(), 0);
  EXPECT_EQ(form->Grid->model()->columnCount(), 21);
  // 保存日期 starts at the context's today.
  EXPECT_EQ(form->WorkView.FieldByName("保存日期").GetAsString(), "20070615");
  EXPECT_EQ(form->GoldPrice->WorkView.FieldByName("交易所").GetAsString(), "LME");
  EXPECT_EQ(form->GoldSettlePrice->WorkView.FieldByName("日期").GetAsString(), "20070615");
  EXPECT_EQ(form->GoldSettlePrice->WorkView.FieldByName("标志").GetAsString(), "0");

  QTest::mouseClick(form->btnFuturePrice, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentIndex(), 3);
  QTest::mouseClick(form->GoldPrice->btnCancel, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentIndex(), 0);
  QTest::mouseClick(form->btnSettlePrice, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentIndex(), 4);
  QTest::mouseClick(form->GoldSettlePrice->btnPrint, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentIndex(), 0);
}

// The edit date follows the date of the last query, not text typed after it.
TEST_F(GoldForms, EditDateFollowsTheLastQueriedDateAndSaveCopiesTheTable) {
  backend->On("黄金的息率表查询", {ScriptedReply::Rows({"smarket_code", "sdate1", "sdate0"},
                                                       {{"LME", "AU", "20070601"}})});
  Type(form->QueryPanel->Control("查询.日期"), "20070601");
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  Type(form->QueryPanel->Control("查询.日期"), "20070605");  // not queried
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  EXPECT_EQ(form->WorkView.FieldByName("日期").GetAsString(), "20070601");
  backend->On("设置黄金的息率表");
  ASSERT_TRUE(form->btnOK->isEnabled());
  // The spot price may be left out: a price below 0 is refused, the
  // default 0 goes out.
  Type(form->EditPanel->Control("spot价格"), "-1");
  // A spot price of -1 is refused before sending: a warning appears, focus returns to the spot
  // price edit and no request goes out.
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_TRUE(backend->Sent("设置黄金的息率表").empty());
  EXPECT_EQ(dialogs->Texts("warning"), (std::vector<std::string>{"spot价格必须大于 0！"}));
  EXPECT_EQ(form->focusWidget(), form->EditPanel->Control("spot价格"));
  Type(form->EditPanel->Control("spot价格"), "0");
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  auto sent = backend->Sent("设置黄金的息率表");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Input("spot价格"), "0");
  EXPECT_EQ(sent[0].Input("日期"), "20070601");
  EXPECT_EQ(sent[0].Input("操作类别"), "1");
  EXPECT_TRUE(sent[0].Has("24个月借"));
  EXPECT_EQ(sent[0].inputs.size(), 23u);  // exchange, product, spot, 18 rates, date, kind

  QTest::mouseClick(form->btnSave, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentIndex(), 2);
  // The first save is refused with code 4 and stays on the save page with an error; the second
  // succeeds, uses today as 日期 and returns to page 0.
  backend->On("保存黄金息率", {ScriptedReply::Refused(4, "目标日期已有息率"), ScriptedReply::Ok()});
  QTest::mouseClick(form->btnSaveOK, Qt::LeftButton);
  EXPECT_EQ(dialogs->Texts("error"), (std::vector<std::string>{"目标日期已有息率"}));
  EXPECT_TRUE(dialogs->Texts("message").empty());
  EXPECT_EQ(form->pcPages->currentIndex(), 2);
  QTest::mouseClick(form->btnSaveOK, Qt::LeftButton);
  EXPECT_EQ(dialogs->Texts("message"), (std::vector<std::string>{"保存黄金息率成功!"}));
  EXPECT_EQ(backend->Sent("保存黄金息率").back().Input("日期"), "20070615");
  EXPECT_EQ(form->pcPages->currentIndex(), 0);
}

// A stored row without a spot price (0, however the back end writes it) is
// changed and deleted like any other; the delete page pulls no focus to its
// read-only edits.
TEST_F(GoldForms, ARowWithoutASpotPriceIsChangedAndDeleted) {
  // The column list is exchange, product, spot, then each rate packet, then the date.
  // resize(fields.size() - 1) pads after the spot value with 0.045000 and leaves the last slot for
  // the date.
  std::vector<std::string> fields = {"smarket_code", "sdate1", "damt0"};
  for (const auto& [name, packet] : GoldRateFields()) fields.push_back(packet);
  fields.push_back("sdate0");
  auto row = [&](const char* spot) {
    std::vector<std::string> r = {"LME", "AU", spot};
    r.resize(fields.size() - 1, "0.045000");
    r.push_back("20070615");
    return r;
  };
  // Both spellings of zero are tried. A new backend each round means the sent counts cover only
  // that round.
  for (const char* spot : {"0", "0.00"}) {
    SCOPED_TRACE(spot);
    backend = std::make_shared<qntesting::ScriptedBackend>();
    context.SetBackend(backend);
    backend->On("黄金的息率表查询", {ScriptedReply::Rows(fields, {row(spot)})});
    backend->On("设置黄金的息率表");
    Type(form->QueryPanel->Control("查询.日期"), "20070615");
    QTest::mouseClick(form->btnQuery, Qt::LeftButton);
    QTest::mouseClick(form->btnChange, Qt::LeftButton);
    Type(form->EditPanel->Control("即期贷"), "0.05");
    ASSERT_TRUE(form->btnOK->isEnabled());
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    QTest::mouseClick(form->btnDelete, Qt::LeftButton);
    ASSERT_TRUE(form->btnOK->isEnabled());
    QTest::mouseClick(form->btnOK, Qt::LeftButton);
    auto sent = backend->Sent("设置黄金的息率表");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].Input("操作类别"), "2");
    EXPECT_EQ(sent[0].Input("即期贷"), "0.05");
    EXPECT_EQ(sent[1].Input("操作类别"), "3");
    // The spot price goes out just as stored, "0" or "0.00", on both the change and the delete.
    for (const auto& s : sent) EXPECT_EQ(s.Input("spot价格"), spot);
    EXPECT_EQ(dialogs->Texts("warning"), std::vector<std::string>{});
    EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
  }
}

// Computing with an empty period list sends nothing and leaves Save disabled.
TEST_F(GoldForms, SettlementPagePricesEachPeriodAndSavesOnlyPricedRows) {
  TfaqhCalGoldSettlePrice* page = form->GoldSettlePrice;
  Type(page->QueryPanel->Control("品种"), "AU");
  Type(page->QueryPanel->Control("spot价格"), "650.5");
  QTest::mouseClick(page->btnComput, Qt::LeftButton);  // empty list
  EXPECT_TRUE(backend->Transcript().empty());
  EXPECT_FALSE(page->btnSave->isEnabled());

  backend->On(
      "结算价录入-查找没有结算价的品种交割期",
      {ScriptedReply::Rows({"sstock_code", "sdate2"}, {{"AU", "070615"}, {"AU", "070715"}})});
  QTest::mouseClick(page->btnQuery, Qt::LeftButton);
  EXPECT_EQ(backend->Transcript()[0].Input("标志"), "0");
  ASSERT_EQ(page->Rows().size(), 2u);
  // Four replies across two computes. The first compute gives row 0 the long price, kept to twelve
  // decimals, and row 1 the price "0". The second compute gives row 0 651.5, and row 1 is refused
  // and left with no price.
  backend->On("计算黄金远期价格", {ScriptedReply::Ok({{"买入远期价格", "651.123456789012345"}}),
                                   ScriptedReply::Ok({{"买入远期价格", "0"}}),
                                   ScriptedReply::Ok({{"买入远期价格", "651.5"}}),
                                   ScriptedReply::Refused(2, "没有息率")});
  QTest::mouseClick(page->btnComput, Qt::LeftButton);
  EXPECT_EQ(page->Rows()[0].price, "651.123456789012");
  EXPECT_EQ(page->Rows()[1].price, "0");
  EXPECT_EQ(backend->Sent("计算黄金远期价格")[1].Input("交割期"), "070715");
  ASSERT_TRUE(page->btnSave->isEnabled());

  // A price of 0 is no settlement price: no row of the save goes out.
  backend->On("结算价录入");
  // With row 1 priced at 0, the whole save is refused even though row 0 has a valid price.
  QTest::mouseClick(page->btnSave, Qt::LeftButton);
  EXPECT_TRUE(backend->Sent("结算价录入").empty());
  EXPECT_EQ(dialogs->Texts("warning"), (std::vector<std::string>{"结算价必须大于 0！"}));
  EXPECT_TRUE(page->btnSave->isEnabled());

  // Computed again, the second period fails and keeps no price: only the
  // priced row is saved.
  QTest::mouseClick(page->btnComput, Qt::LeftButton);
  EXPECT_EQ(page->Rows()[1].price, "");
  QTest::mouseClick(page->btnSave, Qt::LeftButton);
  auto saved = backend->Sent("结算价录入");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].Input("结算价"), "651.5");
  EXPECT_EQ(saved[0].Input("操作类别"), "1");
  // After a save succeeds, Save stays disabled until the next compute.
  EXPECT_FALSE(page->btnSave->isEnabled());
  EXPECT_EQ(dialogs->Texts("message"), (std::vector<std::string>{"保存结算价成功!"}));

  Type(page->QueryPanel->Control("品种"), "AG");  // another product empties the list
  EXPECT_TRUE(page->Rows().empty());
}

// The period must be six characters: "0712" keeps OK disabled and "071215" enables it. Then a spot
// price of 0 is refused before anything is sent.
TEST_F(GoldForms, ForwardPriceNeedsASixCharacterPeriod) {
  TfaqhCalGoldPrice* page = form->GoldPrice;
  page->WorkView.FieldByName("日期").SetString("20070615");
  page->WorkView.FieldByName("品种").SetString("AU");
  page->WorkView.FieldByName("交割期").SetString("0712");
  EXPECT_FALSE(page->btnOK->isEnabled());
  page->WorkView.FieldByName("交割期").SetString("071215");
  EXPECT_TRUE(page->btnOK->isEnabled());
  backend->On("计算黄金远期价格",
              {ScriptedReply::Ok({{"买入远期价格", "660"}, {"卖出远期价格", "661"}})});
  QTest::mouseClick(page->btnOK, Qt::LeftButton);  // the spot price is still 0
  EXPECT_TRUE(backend->Sent("计算黄金远期价格").empty());
  EXPECT_EQ(dialogs->Texts("warning"), (std::vector<std::string>{"spot价格必须大于 0！"}));
  page->WorkView.FieldByName("spot价格").SetString("650");
  QTest::mouseClick(page->btnOK, Qt::LeftButton);
  EXPECT_EQ(page->WorkView.FieldByName("卖出远期价格").GetAsString(), "661");
}

// The form is shown and events are processed so the layout has real coordinates. For each term,
// the 贷 edit sits on the same row as the 借 edit and to its left.
TEST_F(GoldForms, EditPageShowsTheLendingAndBorrowingRateOfATermSideBySide) {
  form->resize(1000, 640);
  form->show();
  form->pcPages->setCurrentWidget(form->tsEdit);
  QApplication::processEvents();
  for (const char* term :
       {"即期", "1个月", "2个月", "3个月", "6个月", "9个月", "12个月", "18个月", "24个月"}) {
    QWidget* lending = form->EditPanel->Control(std::string(term) + "贷");
    QWidget* borrowing = form->EditPanel->Control(std::string(term) + "借");
    ASSERT_TRUE(lending && borrowing) << term;
    EXPECT_EQ(lending->y(), borrowing->y()) << term;
    EXPECT_LT(lending->x(), borrowing->x()) << term;
  }
}
