// Bindings are names matched three ways: a form's request binds work-view
// fields to the parameters of a command, and the command's back-end binding
// maps its parameters to packet fields. Every package is loaded as qnhost
// loads it, with the demo scenarios, every form is opened, and each of its
// requests is held against the definitions the packages (and the scenarios)
// brought in; then each request is sent with every kind of invalid value its
// bound inputs can hold. Every form with add, change or delete pages is then
// worked as a person works it against its package's demo scenario.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/package.h"
#include "qnframework/request.h"
#include "qnframework/workview.h"
#include "qnframeworkqt/frame.h"
#include "qnframeworkqt/templates.h"
#include "qntesting/recording_services.h"
#include "qntesting/scenario.h"
#include "qntesting/scripted_backend.h"

using namespace qn;

namespace {

std::vector<std::string> Split(const char* joined) {
  std::vector<std::string> out;
  for (const QString& part : QString::fromUtf8(joined).split('|', Qt::SkipEmptyParts))
    out.push_back(part.toStdString());
  return out;
}

// The one package whose commands are defined outside this kit (see README):
// its requests are held to the fields of their work views only.
bool DefinesNoCommands(const std::string& package) {
  return package.find("xsettleui") != std::string::npos;
}

}  // namespace

// Every package loaded as qnhost loads it, with the demo scenarios installed.
class PackageForms : public ::testing::Test {
 protected:
  void SetUp() override {
    context.SetDialogSystem(dialogs);
    context.SetMessageBoxes(std::make_shared<qntesting::RecordingMessageBoxes>());
    for (const auto& path : Split(QN_SCENARIOS)) {
      std::string error;
      scenarios.push_back(qntesting::Scenario::LoadFile(path, error));
      ASSERT_NE(scenarios.back(), nullptr) << error;
      scenarios.back()->Install(context);
    }
    SetContext(&context);
    loader = std::make_unique<TPackageLoader>();
    for (const auto& path : Split(QN_PACKAGES)) {
      std::string error;
      ASSERT_GT(loader->Load(path, error), 0) << error;
      for (const auto& caption : TUIStdClassFactory::Captions()) package_of.emplace(caption, path);
    }
    ASSERT_GE(package_of.size(), 24u);
  }
  void TearDown() override {
    loader.reset();
    SetContext(nullptr);
  }
  // The form and the pages of its own that it embeds.
  static std::vector<TQNFrame*> Frames(TQNFrame* form) {
    std::vector<TQNFrame*> frames{form};
    for (TQNFrame* embedded : form->findChildren<TQNFrame*>()) frames.push_back(embedded);
    return frames;
  }

  TFrameworkContext context;
  std::shared_ptr<qntesting::RecordingDialogs> dialogs =
      std::make_shared<qntesting::RecordingDialogs>();
  std::vector<std::unique_ptr<qntesting::Scenario>> scenarios;
  std::unique_ptr<TPackageLoader> loader;
  std::map<std::string, std::string> package_of;  // caption -> package file
};

TEST_F(PackageForms, EveryFormBindsFieldsToParametersAndEveryParameterToAPacketField) {
  auto& registry = TCommandRegistry::Instance();
  std::set<std::string> undefined;  // "caption: command"
  int requests = 0;
  for (const auto& [caption, package] : package_of) {
    std::unique_ptr<TQNFrame> form(CreateForm(caption, nullptr));
    ASSERT_NE(form, nullptr) << caption;
    for (TQNFrame* frame : Frames(form.get())) {
      for (const auto& use : frame->Requests()) {
        const TWVRequest& request = *use.request;
        if (request.ID().empty()) continue;  // a template request the form does not use
        ++requests;
        SCOPED_TRACE(caption + " / " + frame->objectName().toStdString() + " / " + request.ID());
        const TWVCommandTypeInfo* def = registry.FindDefinition(request.ID());
        if (!def && !DefinesNoCommands(package)) undefined.insert(caption + ": " + request.ID());
        for (const auto& b : request.Bindings()) {
          if (!b.field.empty()) {
            EXPECT_NE(use.view->FindField(b.field), nullptr) << "field " << b.field;
          }
          if (def) {
            EXPECT_NE(def->Param(b.param), nullptr) << "parameter " << b.param;
          }
        }
      }
    }
  }
  EXPECT_GT(requests, 40);
  EXPECT_EQ(undefined, std::set<std::string>{});

  int bound = 0;
  for (const auto& id : registry.CommandIds()) {
    const TWVCommandTypeInfo* def = registry.FindDefinition(id);
    const TJQWVBinding* binding = registry.FindBinding(id);
    if (!def || !binding) continue;  // the trader definitions have no back end here
    ++bound;
    SCOPED_TRACE(id);
    for (const auto& p : def->params) {
      if (p.kind != TWVParamKind::Output) {
        EXPECT_EQ(binding->input_bindings.count(p.name), 1u) << "input " << p.name;
      }
      if (p.kind != TWVParamKind::Input) {
        EXPECT_EQ(binding->output_bindings.count(p.name), 1u) << "output " << p.name;
      }
    }
    for (const auto& [param, packet] : binding->input_bindings) {
      EXPECT_NE(def->Param(param), nullptr) << "bound input " << param;
      EXPECT_FALSE(packet.empty()) << param;
    }
    for (const auto& [param, packet] : binding->output_bindings) {
      EXPECT_NE(def->Param(param), nullptr) << "bound output " << param;
      EXPECT_FALSE(packet.empty()) << param;
    }
  }
  EXPECT_GE(bound, 15);
}

namespace {

std::string DomainOf(const TWVField& field) {
  std::string domain = field.Def().domain;
  if (!domain.empty() && domain.back() == '*') domain.pop_back();
  return domain;
}

bool IsNumber(const TWVField& field) {
  return field.Def().type == TWVDataType::Integer || field.Def().type == TWVDataType::Float;
}

// A value every field of its kind accepts (the gold forms' delivery period
// wants all six digits).
std::string ValidText(const TWVField& field) {
  static const std::map<std::string, std::string> by_domain = {{"日期校验", "20070615"},
                                                               {"日期大小校验", "20070615"},
                                                               {"时间校验", "093000"},
                                                               {"交割期", "071215"},
                                                               {"价格", "100"},
                                                               {"金额", "100"},
                                                               {"费率金额", "100"},
                                                               {"比例", "100"},
                                                               {"非空", "1"}};
  auto it = by_domain.find(DomainOf(field));
  return it == by_domain.end() ? "1" : it->second;
}

struct BadValue {
  std::string text;
  const char* kind;
  // Why the field must refuse it, where the value breaks one rule only.
  std::optional<TWVFieldProblem> problem{};
};

bool HoldsZeroByDefault(const TWVField& field) {
  double value = 0;
  return ParseFloat(field.DefaultValue(), value) && value == 0;
}

// One value per rule of the field that it breaks.
std::vector<BadValue> InvalidTexts(const TWVField& field) {
  using P = TWVFieldProblem;
  static const std::map<std::string, std::string> outside = {{"日期校验", "20070230"},
                                                             {"日期大小校验", "20070230"},
                                                             {"时间校验", "246000"},
                                                             {"交割期", "0713"},
                                                             {"价格", "0"},
                                                             {"金额", "abc"},
                                                             {"费率金额", "abc"},
                                                             {"比例", "abc"},
                                                             {"非空", " "}};
  const TWVFieldDef& def = field.Def();
  std::vector<BadValue> bad;
  auto add = [&](std::string text, const char* kind, std::optional<P> problem = {}) {
    for (const auto& b : bad) {
      if (b.text == text) return;
    }
    bad.push_back({std::move(text), kind, problem});
  };
  // Texts no longer than this stay within every field's length.
  auto fits = [&](size_t length) {
    return def.max_length == 0 || length <= size_t(def.max_length);
  };
  if (IsNumber(field)) add("abc", "letters in a number");
  if (def.type == TWVDataType::Float) {
    if (fits(5)) add("1e300", "an exponent", P::NotANumber);
    if (fits(4)) add("1e-5", "an exponent with a minus", P::NotANumber);
    if (fits(5)) add("1,000", "a thousands separator", P::NotANumber);
    if (fits(5)) add("1.2.3", "two points", P::NotANumber);
    if (fits(20))
      add("99999999999999999999", "more digits than a double holds",
          def.max_value > 0 ? P::TooLarge : P::TooManyDigits);
  }
  if (def.type == TWVDataType::Integer && fits(10) && def.max_value == 0)
    add("2147483648", "above 32 bits", P::TooLarge);
  // A domain the framework does not know accepts everything; one a field
  // may leave alone accepts its default.
  auto domain = outside.find(DomainOf(field));
  if (domain != outside.end()) {
    bool left_alone = !def.required && DomainOf(field) == "价格" && HoldsZeroByDefault(field);
    add(left_alone ? "-1" : domain->second, "outside its domain", P::OutsideDomain);
  }
  if (def.required) add("", "an empty required field");
  if (def.max_length > 0)
    add(std::string(static_cast<size_t>(def.max_length) + 1, '1'), "too long");
  if (IsNumber(field) && !def.allow_sign) add("-50", "a sign", P::Negative);
  if (def.type == TWVDataType::Float && def.decimals >= 0)
    add("1." + std::string(static_cast<size_t>(def.decimals) + 1, '1'), "decimals");
  if (IsNumber(field) && def.max_value > 0) add(FloatToText(def.max_value * 10), "above its bound");
  if (!def.watch_field.empty()) add("00010101", "before the watched field");
  return bad;
}

// The text of the label that names `control`, as a user reads it.
std::string LabelOf(const QWidget* form, const QWidget* control) {
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->buddy() == control) return label->text().remove('&').toStdString();
  }
  return {};
}

}  // namespace

// A form never sends what it marks as invalid. For every request of every
// form, its bound inputs are first all given valid values (and the request
// goes out), then each input in turn gets one value for each rule of its
// field that the value breaks: nothing goes out, a warning names the field
// as the form labels it, and the focus goes to the field's control.
TEST_F(PackageForms, NoFormSendsAnInputItMarksInvalid) {
  auto backend = std::make_shared<qntesting::ScriptedBackend>();
  backend->AddRule({.replies = {qntesting::ScriptedReply::Ok()}});  // answers everything
  context.SetBackend(backend);
  std::set<std::string> covered;  // "caption|field|text"
  int refused = 0;
  for (const auto& [caption, package] : package_of) {
    std::unique_ptr<TQNFrame> form(CreateForm(caption, nullptr));
    ASSERT_NE(form, nullptr) << caption;
    for (TQNFrame* frame : Frames(form.get())) {
      for (const auto& use : frame->Requests()) {
        TWVRequest& request = *use.request;
        if (request.ID().empty()) continue;
        SCOPED_TRACE(caption + " / " + request.ID());
        std::vector<TWVField*> inputs;
        for (const auto& b : request.Bindings()) {
          if (b.direction == TWVParamKind::Output || b.field.empty()) continue;
          TWVField& field = use.view->FieldByName(b.field);
          if (field.Def().type == TWVDataType::Object) continue;
          if (std::find(inputs.begin(), inputs.end(), &field) == inputs.end())
            inputs.push_back(&field);
        }
        auto all_valid = [&] {
          for (TWVField* f : inputs) f->SetString(ValidText(*f));
          for (TWVField* f : inputs) EXPECT_TRUE(f->GetValid()) << f->Name() << " stays invalid";
        };
        auto send = [&] { return frame->Dispatch([&] { request.SendCommand(*use.view); }); };

        all_valid();
        size_t sent = backend->Transcript().size();
        dialogs->Clear();
        send();
        ASSERT_EQ(backend->Transcript().size(), sent + 1) << "valid inputs are sent";
        EXPECT_EQ(backend->Transcript()[sent].command, request.ID());
        EXPECT_TRUE(dialogs->Texts("warning").empty());

        for (TWVField* field : inputs) {
          for (const auto& bad : InvalidTexts(*field)) {
            SCOPED_TRACE(field->Name() + " = \"" + bad.text + "\" (" + bad.kind + ")");
            all_valid();
            field->SetString(bad.text);
            ASSERT_FALSE(field->GetValid()) << "the value should break a rule";
            if (bad.problem) {
              EXPECT_EQ(static_cast<int>(field->Problem()), static_cast<int>(*bad.problem));
            }
            frame->setFocus();
            dialogs->Clear();
            sent = backend->Transcript().size();
            EXPECT_FALSE(send());
            EXPECT_EQ(backend->Transcript().size(), sent) << "an invalid input went out";
            QWidget* control = frame->ControlOf(*field);
            std::string label = control ? LabelOf(frame, control) : std::string();
            std::string name = label.empty() ? field->Caption() : label;
            ASSERT_EQ(dialogs->Texts("warning").size(), 1u);
            EXPECT_EQ(dialogs->Texts("warning")[0], InvalidFieldMessage(*field, name));
            EXPECT_EQ(dialogs->Texts("warning")[0].rfind(name, 0), 0u) << "named by its caption";
            EXPECT_TRUE(dialogs->Texts("error").empty());
            if (control && control->isEnabled()) {
              EXPECT_EQ(frame->focusWidget(), control);
            }
            covered.insert(caption + "|" + field->Name() + "|" + bad.text);
            ++refused;
          }
        }
      }
    }
  }
  // The table is made from the forms' own bindings; these must be in it.
  for (const char* must :
       {"充值解款|金额|abc", "充值解款|金额|-50", "充值解款|金额|1e300", "充值解款|金额|1e-5",
        "充值解款|金额|99999999999999999999", "充值解款|金额|1,000", "消费结算|金额|-50",
        "充值解款冲正|交易流水号|2147483648", "设置黄金的息率表|spot价格|-1",
        "设置黄金的息率表|即期贷|1e300", "设置黄金的息率表|spot价格|0", "充值解款冲正|交易流水号|",
        "充值解款冲正|密码|", "消费结算冲正|交易流水号|abc", "未交割盈亏贴息计算|日息率|abc",
        "质押利息查询|结束日期|00010101"}) {
    EXPECT_EQ(covered.count(must), 1u) << must;
  }
  EXPECT_GT(refused, 150);
  std::printf("%d refused sends over %zu forms\n", refused, package_of.size());
}

namespace {

// A person who answers Yes to every question (the delete questions).
class AnswersYes : public qntesting::RecordingDialogs {
 public:
  TDialogResult Confirm(const std::string& text, int help, TDialogButtons buttons) override {
    Answer(TDialogResult::Yes);
    return RecordingDialogs::Confirm(text, help, buttons);
  }
};

// The demo scenario of the package in `package` (forms/<name>/demo/...).
std::string ScenarioOf(const std::string& package) {
  std::string name = QFileInfo(QString::fromStdString(package)).baseName().toStdString();
  if (name.rfind("lib", 0) == 0) name.erase(0, 3);  // libxsettleui.so.0.1.0: xsettleui
  for (const auto& path : Split(QN_SCENARIOS)) {
    if (path.find("/" + name + "/") != std::string::npos) return path;
  }
  return {};
}

// What a person types for a new row: the key it does not share with the
// rows shown (and, for the unit tree, the choice of where it goes).
struct NewRow {
  std::map<std::string, std::string> typed;
  const char* choice = nullptr;  // a button to click before 增加
};

const std::map<std::string, NewRow>& NewRows() {
  static const std::map<std::string, NewRow> rows = {
      {"设置黄金的息率表", {{{"交易所", "SHFE"}, {"品种", "CU"}}}},
      {"设置担保保证金", {{{"客户号", "C009"}}}},
      {"设置固定套利保证金率", {{{"客户号", "C009"}}}},
      {"设置跨期套利保证金率", {{{"品种", "AG"}}}},
      {"设置跨市套利保证金率", {{{"品种", "AG"}}}},
      {"设置跨品种套利保证金率", {{{"品种", "AG"}}}},
      {"设置试算客户", {{{"客户号", "C009"}}}},
      {"设置利息共享客户", {{{"客户号", "C009"}}}},
      // The parent comes from the tree node chosen (the form sets it).
      {"单位信息设置",
       {{{"单位代码", "0104"}, {"单位名称", "图书馆"}, {"上级单位", "01"}}, "RbtnAddChild"}},
      {"设备时间段信息设置", {{{"设备标识", "103"}}}},
  };
  return rows;
}

// The name a parameter goes out under: a bound command's packet field.
std::string SentName(const std::string& command, const std::string& param) {
  if (const TJQWVBinding* binding = TCommandRegistry::Instance().FindBinding(command)) {
    auto packet = binding->input_bindings.find(param);
    if (packet != binding->input_bindings.end()) return packet->second;
  }
  return param;
}

void ClickRow(TDatasetGrid* grid, int row) {
  QModelIndex index = grid->model()->index(row, 0);
  grid->scrollTo(index);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

}  // namespace

// A person can change and delete every row as the back end returns it
// (defaults included: a spot price of 0, an amount of 0.00, an empty note)
// and add a new row that leaves every optional field at its default. Every
// form with add, change or delete pages is worked against its package's
// demo scenario as a person works it: the query, 增加 with the new row's key
// typed, 修改 on each row, 删除 on each row its rules let go, each ending with
// 确定 (and Yes to a question). Wherever the edit page opens, OK is enabled,
// nothing is refused, and the request goes out and is answered.
TEST_F(PackageForms, EveryRowAsReturnedIsChangedAndDeletedAndANewRowAdded) {
  auto answers = std::make_shared<AnswersYes>();
  context.SetDialogSystem(answers);
  std::set<std::string> covered;  // captions of the forms worked
  int adds = 0, changes = 0, deletes = 0;
  for (const auto& [caption, package] : package_of) {
    SCOPED_TRACE(caption);
    std::string scenario_path = ScenarioOf(package);
    if (scenario_path.empty()) continue;  // no demo scenario: no table to edit
    std::string error;
    auto scenario = qntesting::Scenario::LoadFile(scenario_path, error);
    ASSERT_NE(scenario, nullptr) << error;
    scenario->Install(context);
    answers->Clear();
    std::unique_ptr<TQNFrame> frame(CreateForm(caption, nullptr));
    ASSERT_NE(frame, nullptr);
    auto* form = dynamic_cast<TfaqhSetParamsTemp*>(frame.get());
    if (!form) continue;
    const bool add = !form->btnAdd->isHidden();
    const bool change = !form->btnChange->isHidden();
    const bool remove = !form->btnDelete->isHidden();
    if (!add && !change && !remove) continue;
    covered.insert(caption);
    form->resize(1000, 640);
    form->show();
    QApplication::processEvents();
    const auto& transcript = scenario->backend->Transcript();

    // 确定 on the edit page sends `request` with the kind `kind`; back on the query page.
    auto ok_sends = [&](TWVRequest& request, const char* kind) {
      if (!form->btnOK->isEnabled()) {
        ADD_FAILURE() << "OK disabled on the " << kind << " page";
        return;
      }
      size_t before = transcript.size();
      QTest::mouseClick(form->btnOK, Qt::LeftButton);
      ASSERT_GT(transcript.size(), before) << "nothing sent";
      EXPECT_EQ(transcript[before].command, request.ID());
      if (transcript[before].Has("操作类别")) {
        EXPECT_EQ(transcript[before].Input("操作类别"), kind);
      }
      EXPECT_EQ(answers->Texts("warning"), std::vector<std::string>{});
      EXPECT_EQ(answers->Texts("error"), std::vector<std::string>{});
      EXPECT_EQ(form->pcPages->currentWidget(), form->tsQuery);
    };

    for (int i = 0; i < form->WorkView.FieldCount(); ++i) {
      TWVField& f = form->WorkView.Field(i);
      if (f.Def().required && !f.GetValid() && form->QueryPanel->Control(f.Name()))
        f.SetString(ValidText(f));  // what the query needs typed (the gold table's date)
    }
    ASSERT_TRUE(form->btnQuery->isEnabled());
    QTest::mouseClick(form->btnQuery, Qt::LeftButton);
    ASSERT_GT(form->Grid->model()->rowCount(), 0);

    if (add) {
      SCOPED_TRACE("增加");
      auto it = NewRows().find(caption);
      ASSERT_NE(it, NewRows().end()) << "what a person types for a new row";
      const NewRow& row = it->second;
      if (row.choice) {
        auto* choice = form->findChild<QAbstractButton*>(row.choice);
        ASSERT_NE(choice, nullptr);
        QTest::mouseClick(choice, Qt::LeftButton);
      }
      QTest::mouseClick(form->btnAdd, Qt::LeftButton);
      ASSERT_EQ(form->pcPages->currentWidget(), form->tsEdit);
      std::vector<std::pair<std::string, std::string>> defaults;  // parameter, default text
      for (const auto& b : form->AddRequest.Bindings()) {
        if (b.direction == TWVParamKind::Output || b.field.empty()) continue;
        TWVField& f = form->WorkView.FieldByName(b.field);
        if (f.Def().type == TWVDataType::Object) continue;
        if (auto typed = row.typed.find(f.Name()); typed != row.typed.end()) {
          f.SetString(typed->second);
        } else if (!f.Def().required && form->Editable(f)) {
          f.SetString(f.DefaultValue());  // left alone
          defaults.emplace_back(b.param, f.DefaultValue());
        }
      }
      size_t before = transcript.size();
      ok_sends(form->AddRequest, "1");
      ++adds;
      for (const auto& [param, text] : defaults) {
        if (transcript.size() <= before) break;
        EXPECT_EQ(transcript[before].Input(SentName(form->AddRequest.ID(), param)), text) << param;
      }
    }

    if (change) {
      SCOPED_TRACE("修改");
      int changed = 0;
      for (int r = 0; r < form->Grid->model()->rowCount(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        ClickRow(form->Grid, r);
        QTest::mouseClick(form->btnChange, Qt::LeftButton);
        if (form->pcPages->currentWidget() != form->tsEdit) continue;  // the form's rules refuse it
        ok_sends(form->ChangeRequest, "2");
        ++changed;
        ++changes;
      }
      EXPECT_GT(changed, 0);
    }

    if (remove) {
      SCOPED_TRACE("删除");
      int deleted = 0;
      for (int r = form->Grid->model()->rowCount() - 1; r >= 0; --r) {
        SCOPED_TRACE("row " + std::to_string(r));
        ClickRow(form->Grid, r);
        QTest::mouseClick(form->btnDelete, Qt::LeftButton);
        if (form->pcPages->currentWidget() != form->tsEdit) continue;  // a root, a unit with units
        ok_sends(form->DeleteRequest, "3");
        ++deleted;
        ++deletes;
      }
      EXPECT_GT(deleted, 0);
    }
    EXPECT_EQ(scenario->backend->Unanswered(), 0);
    EXPECT_EQ(answers->Unexpected(), 0);
  }
  for (const char* must :
       {"设置黄金的息率表", "设置担保保证金", "设置固定套利保证金率", "设置跨期套利保证金率",
        "设置跨市套利保证金率", "设置跨品种套利保证金率", "设置试算客户", "设置利息共享客户",
        "质押利息查询", "单位信息设置", "设备时间段信息设置"}) {
    EXPECT_EQ(covered.count(must), 1u) << must;
  }
  std::printf("%d adds, %d changes and %d deletes over %zu forms\n", adds, changes, deletes,
              covered.size());
}
