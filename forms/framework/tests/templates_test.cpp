// The form templates driven by clicks, against the scripted back end and
// recording dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>

#include "packages/template_forms.h"
#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframeworkqt/qt_services.h"
#include "qntesting/recording_services.h"
#include "qntesting/scripted_backend.h"

using namespace qn;
using qntesting::ScriptedReply;

// Wires the scripted back end, the recording dialogs and the map dictionary into a context that is
// made current. The form registry is cleared and refilled for each test, then cleared again in
// TearDown, so no registration or context carries over from one test to the next.
class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetBackend(backend);
    context.SetDialogSystem(dialogs);
    context.SetToday("20070615");
    // Dictionary -21 gives exchange codes their display names; the grid shows LME as 伦敦 through
    // it.
    dictionary->Set(-21, {{"SHFE", "上期所"}, {"LME", "伦敦"}});
    context.Dictionary().SetProvider(dictionary);
    SetContext(&context);
    TUIStdClassFactory::Clear();
    testforms::RegisterTemplateForms();
  }
  void TearDown() override {
    TUIStdClassFactory::Clear();
    SetContext(nullptr);
  }
  // Creates the form by its caption with no parent and casts it to the expected class. A failed
  // cast is recorded as a test failure and yields an empty pointer. The caller owns the form.
  template <typename T>
  std::unique_ptr<T> Open(const std::string& caption) {
    auto* form = dynamic_cast<T*>(CreateForm(caption, nullptr));
    EXPECT_NE(form, nullptr) << caption;
    return std::unique_ptr<T>(form);
  }

  TFrameworkContext context;
  std::shared_ptr<qntesting::ScriptedBackend> backend =
      std::make_shared<qntesting::ScriptedBackend>();
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::shared_ptr<qntesting::MapDictionary> dictionary =
      std::make_shared<qntesting::MapDictionary>();
};

TEST_F(TemplateTest, SimpleQueryEnablesFromMonitorAndShowsTheDatasetThroughTheDictionary) {
  auto form = Open<testforms::TfaTestQuery>("测试查询");
  EXPECT_TRUE(form->btnQuery->isEnabled());  // defaults: today and the first exchange
  auto* date = form->QueryPanel->Control("日期");
  // The date starts filled with the default day, so it is cleared before typing.
  static_cast<QLineEdit*>(date)->clear();
  QTest::keyClicks(date, "2007");
  // A partial date such as "2007" is invalid and disables the button; the full eight digits enable
  // it again.
  EXPECT_FALSE(form->btnQuery->isEnabled());
  QTest::keyClicks(date, "0615");
  EXPECT_TRUE(form->btnQuery->isEnabled());

  // sstock_code is displayed through the dictionary. Price is shown with two decimals, so 105.5
  // becomes "105.50" in column 2.
  backend->On("测试查询命令", {ScriptedReply::Rows({"sstock_code", "sdate2", "Price"},
                                                   {{"LME", "0706", "105.5"}})});
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  EXPECT_EQ(backend->Transcript()[0].Input("日期"), "20070615");
  EXPECT_EQ(backend->Transcript()[0].Input("交易所"), "SHFE");
  ASSERT_EQ(form->Grid->model()->rowCount(), 1);
  EXPECT_EQ(form->Grid->Model().CellText(0, 0), "伦敦");
  EXPECT_EQ(form->Grid->Model().CellText(0, 2), "105.50");
  // The dataset records the class of the form that asked for it.
  EXPECT_EQ(form->DataSource.DataSet()->owner_class, "TfaTestQuery");
}

TEST_F(TemplateTest, FailuresAreShownAsErrorsAndLeaveNoStaleRows) {
  auto form = Open<testforms::TfaTestQuery>("测试查询");
  // The three replies are used one per click: rows, then a refusal with code 5, then no answer.
  // The refusal shows its message and the lost reply shows "time-out". The grid ends empty, so the
  // first click's row does not survive the failures.
  backend->On("测试查询命令", {ScriptedReply::Rows({"sdate2"}, {{"0706"}}),
                               ScriptedReply::Refused(5, "没有权限"), ScriptedReply::Lost()});
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  QTest::mouseClick(form->btnQuery, Qt::LeftButton);
  EXPECT_EQ(dialogs->Texts("error"), (std::vector<std::string>{"没有权限", "time-out"}));
  EXPECT_EQ(form->Grid->model()->rowCount(), 0);
}

TEST_F(TemplateTest, InputTemplateSendsOnOkAndShowsTheOutput) {
  auto form = Open<testforms::TfaTestInput>("测试输入");
  // OK stays off until 客户号 is filled in.
  EXPECT_FALSE(form->btnOK->isEnabled());
  QTest::keyClicks(form->InputPanel->Control("客户号"), "C9");
  auto* amount = static_cast<QLineEdit*>(form->InputPanel->Control("金额"));
  amount->clear();
  QTest::keyClicks(amount, "12.345");
  // A third decimal makes the amount invalid. Deleting it with Backspace leaves 12.34, which is
  // the value sent.
  EXPECT_FALSE(form->btnOK->isEnabled());  // three decimals
  QTest::keyClick(amount, Qt::Key_Backspace);
  EXPECT_TRUE(form->btnOK->isEnabled());
  backend->On("测试计算", {ScriptedReply::Ok({{"贴息", "7.5"}})});
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  ASSERT_EQ(backend->Transcript().size(), 1u);
  EXPECT_EQ(backend->Transcript()[0].Input("金额"), "12.34");
  // The reply's 贴息 output is written into its control, and no dialog is raised.
  EXPECT_EQ(static_cast<QLineEdit*>(form->InputPanel->Control("贴息"))->text(), "7.5");
  EXPECT_TRUE(dialogs->Events().empty());
}

TEST_F(TemplateTest, EntryTemplateHidesPasswordsAndItsCancelShowsTheHoldersFirstPage) {
  QTabWidget tabs;
  tabs.addTab(new QWidget(), "home");
  auto* page = new QWidget();
  tabs.addTab(page, "form");
  // The form is built onto the second tab page and then started. Cancel brings its holder back to
  // the first page.
  auto* form = dynamic_cast<testforms::TfaTestEntry*>(NewForm("测试录入", page));
  ASSERT_NE(form, nullptr);
  StartForm(form);
  tabs.setCurrentIndex(1);
  auto* password = static_cast<QLineEdit*>(form->InputPanel->Control("密码"));
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  QTest::mouseClick(form->btnCancel, Qt::LeftButton);
  EXPECT_EQ(tabs.currentIndex(), 0);
}

TEST_F(TemplateTest, AFormThatCannotBeBuiltIsReportedNotThrown) {
  // The creator throws. CreateForm reports the message as an error, prefixed by the caption and a
  // full-width colon, and returns null. An unknown caption also returns null.
  TUIStdClassFactory::Create("坏功能", "TfaBroken",
                             [](void*) -> void* { throw std::runtime_error("缺少资源"); });
  EXPECT_EQ(CreateForm("坏功能", nullptr), nullptr);
  EXPECT_EQ(dialogs->Texts("error"), (std::vector<std::string>{"坏功能：缺少资源"}));
  EXPECT_EQ(CreateForm("没有的功能", nullptr), nullptr);
}

TEST_F(TemplateTest, ControlsShowTheirFieldsAgainWhenTheViewAsks) {
  auto form = Open<testforms::TfaTestInput>("测试输入");
  auto* code = static_cast<QLineEdit*>(form->InputPanel->Control("客户号"));
  form->WorkView.FieldByName("客户号").SetString("C1");
  // A programmatic setText is not a user edit, so the field keeps C1 until
  // SynchronizeCtrlsToFields writes the field back into the control.
  code->setText("typed over");  // not an edit the user made: the field keeps C1
  EXPECT_EQ(form->WorkView.FieldByName("客户号").GetAsString(), "C1");
  form->WorkView.SynchronizeCtrlsToFields();
  EXPECT_EQ(code->text(), "C1");
}

class SetParamsTest : public TemplateTest {
 protected:
  // Opens the parameter form over a two-row table, queries it and selects row 1 (C2). The
  // transcript is then cleared so each test counts only its own sends.
  void SetUp() override {
    TemplateTest::SetUp();
    backend->AddTable({.query = "测试参数查询",
                       .edit = "设置测试参数",
                       .columns = {{"客户号", "sstation1"}, {"名称", "sdate0"}},
                       .key = {"sstation1"},
                       .fields = {"sstation1", "sdate0"},
                       .rows = {{"C1", "甲"}, {"C2", "乙"}}});
    form = Open<testforms::TfaTestParams>("测试参数");
    QTest::mouseClick(form->btnQuery, Qt::LeftButton);
    form->Grid->SelectRow(1);
    backend->ClearTranscript();
  }
  // Lists the 操作类别 value of each edit send, in the order sent.
  std::vector<std::string> Kinds() {
    std::vector<std::string> kinds;
    for (const auto& e : backend->Sent("设置测试参数")) kinds.push_back(e.Input("操作类别"));
    return kinds;
  }
  std::unique_ptr<testforms::TfaTestParams> form;
};

TEST_F(SetParamsTest, AddAndChangeSendKindsOneAndTwoThenRequery) {
  // Add opens the edit page in Status 1 with the key editable and filled from the selected row.
  // The key is changed to C3 to avoid a duplicate. OK then adds, re-queries and returns with three
  // rows.
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
  EXPECT_EQ(form->Status(), 1);
  auto* code = static_cast<QLineEdit*>(form->EditPanel->Control("客户号"));
  EXPECT_FALSE(code->isReadOnly());
  EXPECT_EQ(code->text(), "C2");  // starts from the selected row
  code->clear();
  QTest::keyClicks(code, "C3");
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
  EXPECT_EQ(form->Grid->model()->rowCount(), 3);

  // Change on row 0 loads C1's name 甲. After OK the kinds sent are 1 then 2, and the grid shows
  // the new name.
  form->Grid->SelectRow(0);
  QTest::mouseClick(form->btnChange, Qt::LeftButton);
  EXPECT_EQ(static_cast<QLineEdit*>(form->EditPanel->Control("名称"))->text(), "甲");
  auto* name = static_cast<QLineEdit*>(form->EditPanel->Control("名称"));
  name->clear();
  QTest::keyClicks(name, "Ding");
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(backend->Sent("测试参数查询").size(), 2u);  // a re-query after each
  EXPECT_EQ(form->Grid->Model().CellText(0, 1), "Ding");
}

TEST_F(SetParamsTest, DeleteIsReadOnlyAndOnlyAnExplicitYesSendsIt) {
  // Delete makes the key read-only. A closed box and a No both send nothing and keep the edit
  // page. Only Yes sends kind 3 for the selected key C2, which leaves one row.
  QTest::mouseClick(form->btnDelete, Qt::LeftButton);
  EXPECT_TRUE(static_cast<QLineEdit*>(form->EditPanel->Control("客户号"))->isReadOnly());
  dialogs->Answer(std::nullopt);  // box closed
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  dialogs->Answer(TDialogResult::No);
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_TRUE(Kinds().empty());
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
  dialogs->Answer(TDialogResult::Yes);
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"3"}));
  EXPECT_EQ(backend->Sent("设置测试参数").back().Input("客户号"), "C2");
  EXPECT_EQ(form->Grid->model()->rowCount(), 1);
  EXPECT_EQ(dialogs->Unexpected(), 0);
  // After a delete the edit page is editable again for the next add.
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  EXPECT_FALSE(static_cast<QLineEdit*>(form->EditPanel->Control("客户号"))->isReadOnly());
}

TEST_F(SetParamsTest, RefusedOkStaysOnTheEditPageAndCancelReturns) {
  // The prefilled key C2 already exists, so the table refuses it with 记录已存在. The form stays on the
  // edit page and does not re-query. Cancel returns it to the query page and Status 0.
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);  // C2 already exists
  QTest::mouseClick(form->btnOK, Qt::LeftButton);
  EXPECT_EQ(dialogs->Texts("error"), (std::vector<std::string>{"记录已存在"}));
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
  EXPECT_EQ(backend->Sent("测试参数查询").size(), 0u);
  QTest::mouseClick(form->btnCancel, Qt::LeftButton);
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
  EXPECT_EQ(form->Status(), 0);
}

// A send refused for an invalid input: a warning naming the field as the
// form labels it, no error, the page holding its edit brought up and the
// focus in that edit.
TEST_F(SetParamsTest, InvalidInputIsNamedByItsLabelAndGetsTheFocusOnItsPage) {
  // A five-character value against a limit of 4 is refused before any send, so Dispatch returns
  // false.
  form->WorkView.FieldByName("查询.客户号").MutableDef().max_length = 4;
  form->WorkView.FieldByName("查询.客户号").SetString("C0001");
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);  // the query edit is on the hidden page now
  EXPECT_FALSE(form->Dispatch([&] { form->QueryRequest.SendCommand(form->WorkView); }));
  EXPECT_EQ(dialogs->Texts("warning"), std::vector<std::string>{"客户号最多 4 个字符！"});
  EXPECT_TRUE(dialogs->Texts("error").empty());
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
  EXPECT_EQ(form->focusWidget(), form->QueryPanel->Control("查询.客户号"));
  EXPECT_EQ(static_cast<QLineEdit*>(form->focusWidget())->selectedText(), "C0001");

  // An edit page field: the page comes back to the front.
  dialogs->Clear();
  QTest::mouseClick(form->btnAdd, Qt::LeftButton);
  // An empty 名称 is refused the same way, the edit page is brought forward and the focus goes to
  // that edit. The empty transcript shows that neither refused send reached the back end.
  form->WorkView.FieldByName("名称").SetString("");
  form->pcPages->setCurrentWidget(form->tsQuery);
  EXPECT_FALSE(form->Dispatch([&] { form->AddRequest.SendCommand(form->WorkView); }));
  EXPECT_EQ(dialogs->Texts("warning"), std::vector<std::string>{"名称不能为空！"});
  EXPECT_EQ(form->pcPages->currentWidget(), form->tsEdit);
  EXPECT_EQ(form->focusWidget(), form->EditPanel->Control("名称"));
  EXPECT_TRUE(backend->Transcript().empty());
}

// The Qt dialog service as a person meets it: only an explicit Yes confirms.
TEST(QtDialogService, ConfirmIsYesOnlyWhenYesIsChosen) {
  // Each case answers a real modal box in its own way; only a click on Yes counts as confirmation.
  // Enter presses the default button, and that also gives No.
  QtDialogSystem dialogs;
  struct Case {
    const char* what;
    std::function<void(QMessageBox*)> answer;
    TDialogResult expected;
  } cases[] = {
      // clang-format off
      {"Yes clicked", [](QMessageBox* b) { b->button(QMessageBox::Yes)->click(); }, TDialogResult::Yes},
      {"No clicked", [](QMessageBox* b) { b->button(QMessageBox::No)->click(); }, TDialogResult::No},
      {"closed", [](QMessageBox* b) { b->close(); }, TDialogResult::No},
      {"Esc", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); }, TDialogResult::No},
      {"Enter on the default button", [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); },
       // clang-format on
       TDialogResult::No},
  };
  for (const auto& c : cases) {
    std::string text;
    // The box is modal: answer it once it is up.
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        text = S(box->text());
        c.answer(box);
      }
    });
    EXPECT_EQ(dialogs.Confirm("确定删除吗？", 0, TDialogButtons::YesNo), c.expected) << c.what;
    EXPECT_EQ(text, "确定删除吗？") << c.what;
  }
}
