// Bindings are names matched three ways: a form's request binds work-view
// fields to the parameters of a command, and the command's back-end binding
// maps its parameters to packet fields. Every package is loaded as qnhost
// loads it, with the demo scenarios, every form is opened, and each of its
// requests is held against the definitions the packages (and the scenarios)
// brought in; then each request is sent with every kind of invalid value its
// bound inputs can hold.
#include <gtest/gtest.h>

#include <QLabel>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/package.h"
#include "qnframework/request.h"
#include "qnframework/workview.h"
#include "qnframeworkqt/frame.h"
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
};

// One value per rule of the field that it breaks.
std::vector<BadValue> InvalidTexts(const TWVField& field) {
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
  auto add = [&](std::string text, const char* kind) {
    for (const auto& b : bad) {
      if (b.text == text) return;
    }
    bad.push_back({std::move(text), kind});
  };
  if (IsNumber(field)) add("abc", "letters in a number");
  // A domain the framework does not know accepts everything.
  auto domain = outside.find(DomainOf(field));
  if (domain != outside.end()) add(domain->second, "outside its domain");
  if (def.required) add("", "an empty required field");
  if (def.max_length > 0)
    add(std::string(static_cast<size_t>(def.max_length) + 1, '1'), "too long");
  if (IsNumber(field) && !def.allow_sign) add("-50", "a sign");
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
       {"充值解款|金额|abc", "充值解款|金额|-50", "消费结算|金额|-50", "充值解款冲正|交易流水号|",
        "充值解款冲正|密码|", "消费结算冲正|交易流水号|abc", "未交割盈亏贴息计算|日息率|abc",
        "质押利息查询|结束日期|00010101"}) {
    EXPECT_EQ(covered.count(must), 1u) << must;
  }
  EXPECT_GT(refused, 150);
  std::printf("%d refused sends over %zu forms\n", refused, package_of.size());
}
