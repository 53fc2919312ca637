// The futures trading desk's command definitions: thirty commands in three
// modules (queries, order entry, exchange reports and forwarding), declared so
// that other packages' forms can bind requests to them by command ID. No
// command is bound to a back-end function here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qnframework/command.h"

namespace trader {

struct TraderCommand {
  std::string component;  // the definition's component name
  qn::TWVCommandTypeInfo info;
};

// The definitions of each module, in declaration order.
const std::vector<TraderCommand>& QueryCommands();       // TdmTraderQriDef
const std::vector<TraderCommand>& OrderEntryCommands();  // TdmTraderAgentDef
const std::vector<TraderCommand>& ReportCommands();      // TdmManuReportDef

// A command module that defines a list of commands.
class TTraderCommandModule : public qn::TCommandModule {
 public:
  TTraderCommandModule(std::string name, const std::vector<TraderCommand>& commands);
};

// Creates the three modules (at package load); Destroy withdraws them.
void CreateModules();
void DestroyModules();

}  // namespace trader
