// Bindings are names matched three ways: a form's request binds work-view
// fields to the parameters of a command, and the command's back-end binding
// maps its parameters to packet fields. Every package is loaded as qnhost
// loads it, with the demo scenarios, every form is opened, and each of its
// requests is held against the definitions the packages (and the scenarios)
// brought in.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <map>
#include <set>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/package.h"
#include "qnframework/request.h"
#include "qnframeworkqt/frame.h"
#include "qntesting/recording_services.h"
#include "qntesting/scenario.h"

using namespace qn;

namespace {

std::vector<std::string> Split(const char* joined) {
  std::vector<std::string> out;
  for (const QString& part : QString::fromUtf8(joined).split('|', Qt::SkipEmptyParts)) out.push_back(part.toStdString());
  return out;
}

// The one package whose commands are defined outside this kit (see README):
// its requests are held to the fields of their work views only.
bool DefinesNoCommands(const std::string& package) { return package.find("xsettleui") != std::string::npos; }

}  // namespace

TEST(PackageBindings, EveryFormBindsFieldsToParametersAndEveryParameterToAPacketField) {
  TFrameworkContext context;
  auto dialogs = std::make_shared<qntesting::RecordingDialogs>();
  context.SetDialogSystem(dialogs);
  context.SetMessageBoxes(std::make_shared<qntesting::RecordingMessageBoxes>());
  std::vector<std::unique_ptr<qntesting::Scenario>> scenarios;
  for (const auto& path : Split(QN_SCENARIOS)) {
    std::string error;
    scenarios.push_back(qntesting::Scenario::LoadFile(path, error));
    ASSERT_NE(scenarios.back(), nullptr) << error;
    scenarios.back()->Install(context);
  }
  SetContext(&context);
  {
    TPackageLoader loader;
    std::map<std::string, std::string> package_of;  // caption -> package file
    for (const auto& path : Split(QN_PACKAGES)) {
      std::string error;
      ASSERT_GT(loader.Load(path, error), 0) << error;
      for (const auto& caption : TUIStdClassFactory::Captions()) package_of.emplace(caption, path);
    }
    auto& registry = TCommandRegistry::Instance();
    std::set<std::string> undefined;  // "caption: command"
    int requests = 0;
    ASSERT_GE(package_of.size(), 24u);
    for (const auto& [caption, package] : package_of) {
      std::unique_ptr<TQNFrame> form(CreateForm(caption, nullptr));
      ASSERT_NE(form, nullptr) << caption;
      std::vector<TQNFrame*> frames{form.get()};
      for (TQNFrame* embedded : form->findChildren<TQNFrame*>()) frames.push_back(embedded);  // pages of their own
      for (TQNFrame* frame : frames) {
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
  SetContext(nullptr);
}
