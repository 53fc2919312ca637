/*
 * Builds the fixed command definitions of three modules and registers them with the framework
 * while the package is loaded. Each list is built once, on the first call, by a lambda held in a
 * function-local static. Most entries come from Cmd, which orders the parameters the same way
 * every time: the rows output, then string inputs, then the return pair. The few commands that
 * break that order are built or edited by hand. CreateModules hands each list to a
 * TTraderCommandModule, which defines every entry. DestroyModules drops those modules again.
 */
#include "trader_commands.h"

namespace trader {
namespace {

using qn::TWVCommandParam;
using qn::TWVDataType;
using qn::TWVParamKind;

// Builds an input parameter. Its type is String unless the caller names another.
TWVCommandParam In(const char* name, TWVDataType type = TWVDataType::String) {
  return {name, TWVParamKind::Input, type};
}
// Builds the result rows parameter, which is always an Object output.
TWVCommandParam Rows(const char* name) { return {name, TWVParamKind::Output, TWVDataType::Object}; }

// Builds string inputs in the order the names are given.
std::vector<TWVCommandParam> Inputs(std::initializer_list<const char*> names) {
  std::vector<TWVCommandParam> params;
  for (const char* n : names) params.push_back(In(n));
  return params;
}

// out <rows>; inputs; the return pair.
TraderCommand Cmd(const char* component, const char* id, const char* rows,
                  std::initializer_list<const char*> inputs) {
  std::vector<TWVCommandParam> params;
  // A null rows name leaves out the rows parameter. The forwarding commands and the order report
  // use this.
  if (rows) params.push_back(Rows(rows));
  for (auto& p : Inputs(inputs)) params.push_back(p);
  // WithReturnPair adds the return pair after the list. The test table renders this pair as
  // out:返回码:integer|out:返回信息.
  return {component, {id, qn::WithReturnPair(std::move(params))}};
}

}  // namespace

// Holds twelve definitions. Later calls return the same vector.
const std::vector<TraderCommand>& QueryCommands() {
  static const std::vector<TraderCommand> commands = [] {
    std::vector<TraderCommand> c;
    c.push_back(Cmd("cqquery_today_entrust", "查询当日委托单", "查询结果集",
                    {"席位号", "客户号", "客户类", "合约号", "委托状态集合", "所有委托单标记"}));
    c.push_back(
        Cmd("cqquery_today_trade", "查询当日成交", "查询结果集",
            {"席位号", "客户号", "客户类", "合约号", "合并标志", "所有成交单标记", "币种"}));
    c.push_back(Cmd("cqquery_cust_hold", "查询客户持仓", "查询结果集",
                    {"席位号", "日期", "客户号", "客户类", "合约号", "交易编码"}));
    c.push_back(Cmd("cqquery_cust_exch_code", "交易编码", "查询结果集", {"客户号", "席位号"}));
    c.push_back(Cmd("cqquery_cust_info", "查询客户信息", "查询结果集", {"客户号", "客户类"}));
    c.push_back(Cmd("cqquery_tradeable_type", "合约", "查询结果集", {"交易所代码"}));
    c.push_back(Cmd("cqquery_cust_fundinfo", "保证金", "查询结果集", {"客户号", "客户类", "币种"}));
    c.push_back(
        Cmd("cqquery_open_quantity", "查询可平数量", "返回结果集",
            {"客户号", "席位号", "交易所代码", "合约号", "买卖方向", "投保标记", "交易编码"}));
    c.push_back(Cmd("cqquery_open_number", "查询可开手数", "返回结果集",
                    {"客户号", "交易编码", "交易所代码", "席位号", "合约号", "买卖方向", "投保标记",
                     "申报价格"}));
    // The history of orders answers its code as text under its own name.
    TraderCommand history{"cqquery_his_entrust", {"查询历史委托单", {Rows("查询结果集")}}};
    // History is built without Cmd, so WithReturnPair never runs for it. The only outputs after
    // its inputs are the two string fields below.
    for (auto& p : Inputs({"开始日期", "结束日期", "席位号", "客户号", "客户类", "合约号",
                           "委托状态集合", "所有委托单标记", "币种"})) {
      history.info.params.push_back(p);
    }
    history.info.params.push_back({"返回代码", TWVParamKind::Output, TWVDataType::String});
    history.info.params.push_back({"返回信息", TWVParamKind::Output, TWVDataType::String});
    c.push_back(std::move(history));
    c.push_back(Cmd("cqquery_history_trade", "查询历史成交", "查询结果集",
                    {"席位号", "开始日期", "结束日期", "客户号", "客户类", "合约号", "合并标记",
                     "所有成交单标记", "币种", "起始记录号", "查询记录数"}));
    c.push_back(
        Cmd("cqquery_systeminfo", "系统公告板", "查询结果集",
            {"信息类型", "目的操作员", "客户号", "发送给客户标记", "开始日期", "结束日期"}));
    return c;
  }();
  return commands;
}

// Holds the eight order-entry definitions, built once in the same way as the queries.
const std::vector<TraderCommand>& OrderEntryCommands() {
  static const std::vector<TraderCommand> commands = [] {
    std::vector<TraderCommand> c;
    c.push_back(Cmd("cqquery_pre_entrust", "查询预埋委托单", "查询结果集",
                    {"客户号", "发出标记", "下单人类型"}));
    // Built directly because Cmd can only make string inputs. This command has no rows parameter,
    // and 指令编码 is both sent and returned.
    c.push_back({"cpdeletepre_entrust",
                 {"删除预埋委托单",
                  qn::WithReturnPair(
                      {In("客户号"), {"指令编码", TWVParamKind::Both, TWVDataType::String}})}});
    c.push_back(
        Cmd("cppre_entrust", "客户预埋委托单", "返回结果集",
            {"客户号", "交易编码", "交易所代码", "买卖方向", "合约号", "申报手数", "申报价格",
             "开平标记", "席位号", "投保标记", "下单人类型", "委托方式", "币种"}));
    c.push_back(Cmd("cpchagepre_entrust", "修改预埋委托单", "返回结果集",
                    {"客户号", "交易编码", "交易所代码", "买卖方向", "合约号", "申报手数",
                     "申报价格", "开平标记", "投保标记", "席位号", "下单人类型", "指令编码"}));
    c.push_back(
        Cmd("cpentrust", "本地委托下单", "返回结果集",
            {"客户号", "交易编码", "交易所代码", "买卖方向", "合约号", "申报手数", "申报价格",
             "开平标记", "投保标记", "席位号", "下单人类型", "委托方式", "币种"}));
    c.push_back(
        Cmd("cpsendpre_entrust", "发送预埋单", "返回结果集", {"申报手数", "申报价格", "指令编码"}));
    c.push_back(Cmd("cpwithdraw_entrust", "撤单", "返回结果集",
                    {"委托号", "客户号", "席位号", "下单人类型"}));
    c.push_back(Cmd("cpTestRisk", "试算风险", "返回结果集", {"客户号", "币种"}));
    return c;
  }();
  return commands;
}

const std::vector<TraderCommand>& ReportCommands() {
  static const std::vector<TraderCommand> commands = [] {
    std::vector<TraderCommand> c;
    TraderCommand withdraw =
        Cmd("cpwithdraw_inside_entrust", "撤单回报", "返回结果集",
            {"委托号", "交易编码", "交易所代码", "买卖方向", "合约号", "申报手数", "申报价格",
             "开平标记", "投保标记", "系统号", "席位号", "错误标记", "错误原因"});
    // The loop matches by name, so only these two of the withdraw report's parameters change type.
    // The trade report below keeps strings for its quantity and price.
    for (auto& p : withdraw.info.params) {  // the reported quantity and price are typed
      if (p.name == "申报手数") p.type = TWVDataType::Integer;
      if (p.name == "申报价格") p.type = TWVDataType::Float;
    }
    c.push_back(std::move(withdraw));
    c.push_back(Cmd("cpexch_trade_return", "成交回报", "返回结果集",
                    {"客户号", "委托号", "交易编码", "交易所代码", "买卖方向", "合约号", "成交手数",
                     "成交价格", "开平标记", "投保标记", "系统号", "交易所成交号", "席位号"}));
    // The order report declares its result rows as an input.
    TraderCommand entrust =
        Cmd("cpexch_entrust_return", "委托回报", nullptr,
            {"委托号", "交易编码", "交易所代码", "买卖方向", "合约号", "申报手数", "申报价格",
             "开平标记", "投保标记", "系统号", "席位号", "错误标记", "错误原因"});
    // Putting it at the front keeps the rows parameter in first place, as in the other
    // definitions, but here it is an Object input.
    entrust.info.params.insert(entrust.info.params.begin(),
                               {"返回结果集", TWVParamKind::Input, TWVDataType::Object});
    c.push_back(std::move(entrust));
    // An empty input list leaves the rows parameter and the return pair only.
    c.push_back(Cmd("cqtrade_entrust", "查询申报委托单", "返回结果集", {}));
    c.push_back(Cmd("cqwithdraw_entrust", "查询撤消委托单", "返回结果集", {}));
    c.push_back(Cmd("cqdo_entrust", "查询成交委托单", "返回结果集", {}));
    // With no rows and no inputs, the definition is the return pair alone.
    c.push_back(Cmd("cpFWEntrust", "转发等待报入委托单", nullptr, {}));
    c.push_back(Cmd("cpFWWithDraw", "转发等待撤消委托单", nullptr, {}));
    c.push_back(
        Cmd("cqtx_no_query", "交易编码查询", "查询结果集", {"客户号", "席位号", "交易编码"}));
    // Its rows are named 查询结果, not 查询结果集.
    c.push_back(Cmd("cqexch_no_query", "查询交易所", "查询结果", {"席位号", "状态标志"}));
    return c;
  }();
  return commands;
}

// Defines each command in list order. The component names are not used.
TTraderCommandModule::TTraderCommandModule(std::string name,
                                           const std::vector<TraderCommand>& commands)
    : qn::TCommandModule(std::move(name)) {
  for (const auto& c : commands) Define(c.info);
}

namespace {
// Holds the modules that are currently live. It starts empty and lives for the whole program.
std::vector<std::unique_ptr<TTraderCommandModule>>& Modules() {
  static std::vector<std::unique_ptr<TTraderCommandModule>> modules;
  return modules;
}
}  // namespace

// Each call appends the query, order-entry and report modules, in that order.
void CreateModules() {
  Modules().push_back(std::make_unique<TTraderCommandModule>("TdmTraderQriDef", QueryCommands()));
  Modules().push_back(
      std::make_unique<TTraderCommandModule>("TdmTraderAgentDef", OrderEntryCommands()));
  Modules().push_back(std::make_unique<TTraderCommandModule>("TdmManuReportDef", ReportCommands()));
}

// Pops one module at a time, so the report module is destroyed first and the query module last.
// This is the reverse of creation.
void DestroyModules() {
  while (!Modules().empty()) Modules().pop_back();
}

}  // namespace trader
