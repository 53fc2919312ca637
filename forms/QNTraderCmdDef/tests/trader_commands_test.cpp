// The thirty definitions against a table transcribed from the desk's command
// list, loaded through the package as the host loads it.
#include <gtest/gtest.h>

#include <map>

#include "qnframework/command.h"
#include "qnframework/context.h"
#include "qnframework/package.h"

using namespace qn;

namespace {

// "in:name", "out:name:type" (string when no type), "both:name"; the return
// pair is written as RET (out:返回码:integer, out:返回信息).
const std::map<std::string, std::string> kTable = {
    // clang-format off
    {"查询当日委托单", "out:查询结果集:object|in:席位号|in:客户号|in:客户类|in:合约号|in:委托状态集合|in:所有委托单标记|RET"},
    {"查询当日成交", "out:查询结果集:object|in:席位号|in:客户号|in:客户类|in:合约号|in:合并标志|in:所有成交单标记|in:币种|RET"},
    {"查询客户持仓", "out:查询结果集:object|in:席位号|in:日期|in:客户号|in:客户类|in:合约号|in:交易编码|RET"},
    {"交易编码", "out:查询结果集:object|in:客户号|in:席位号|RET"},
    {"查询客户信息", "out:查询结果集:object|in:客户号|in:客户类|RET"},
    {"合约", "out:查询结果集:object|in:交易所代码|RET"},
    {"保证金", "out:查询结果集:object|in:客户号|in:客户类|in:币种|RET"},
    {"查询可平数量", "out:返回结果集:object|in:客户号|in:席位号|in:交易所代码|in:合约号|in:买卖方向|in:投保标记|in:交易编码|RET"},
    {"查询可开手数", "out:返回结果集:object|in:客户号|in:交易编码|in:交易所代码|in:席位号|in:合约号|in:买卖方向|in:投保标记|in:申报价格|RET"},
    {"查询历史委托单", "out:查询结果集:object|in:开始日期|in:结束日期|in:席位号|in:客户号|in:客户类|in:合约号|in:委托状态集合|in:所有委托单标记|in:币种|out:返回代码|out:返回信息"},
    {"查询历史成交", "out:查询结果集:object|in:席位号|in:开始日期|in:结束日期|in:客户号|in:客户类|in:合约号|in:合并标记|in:所有成交单标记|in:币种|in:起始记录号|in:查询记录数|RET"},
    {"系统公告板", "out:查询结果集:object|in:信息类型|in:目的操作员|in:客户号|in:发送给客户标记|in:开始日期|in:结束日期|RET"},
    {"查询预埋委托单", "out:查询结果集:object|in:客户号|in:发出标记|in:下单人类型|RET"},
    {"删除预埋委托单", "in:客户号|both:指令编码|RET"},
    {"客户预埋委托单", "out:返回结果集:object|in:客户号|in:交易编码|in:交易所代码|in:买卖方向|in:合约号|in:申报手数|in:申报价格|in:开平标记|in:席位号|in:投保标记|in:下单人类型|in:委托方式|in:币种|RET"},
    {"修改预埋委托单", "out:返回结果集:object|in:客户号|in:交易编码|in:交易所代码|in:买卖方向|in:合约号|in:申报手数|in:申报价格|in:开平标记|in:投保标记|in:席位号|in:下单人类型|in:指令编码|RET"},
    {"本地委托下单", "out:返回结果集:object|in:客户号|in:交易编码|in:交易所代码|in:买卖方向|in:合约号|in:申报手数|in:申报价格|in:开平标记|in:投保标记|in:席位号|in:下单人类型|in:委托方式|in:币种|RET"},
    {"发送预埋单", "out:返回结果集:object|in:申报手数|in:申报价格|in:指令编码|RET"},
    {"撤单", "out:返回结果集:object|in:委托号|in:客户号|in:席位号|in:下单人类型|RET"},
    {"试算风险", "out:返回结果集:object|in:客户号|in:币种|RET"},
    {"撤单回报", "out:返回结果集:object|in:委托号|in:交易编码|in:交易所代码|in:买卖方向|in:合约号|in:申报手数:integer|in:申报价格:float|in:开平标记|in:投保标记|in:系统号|in:席位号|in:错误标记|in:错误原因|RET"},
    {"成交回报", "out:返回结果集:object|in:客户号|in:委托号|in:交易编码|in:交易所代码|in:买卖方向|in:合约号|in:成交手数|in:成交价格|in:开平标记|in:投保标记|in:系统号|in:交易所成交号|in:席位号|RET"},
    {"委托回报", "in:返回结果集:object|in:委托号|in:交易编码|in:交易所代码|in:买卖方向|in:合约号|in:申报手数|in:申报价格|in:开平标记|in:投保标记|in:系统号|in:席位号|in:错误标记|in:错误原因|RET"},
    {"查询申报委托单", "out:返回结果集:object|RET"},
    {"查询撤消委托单", "out:返回结果集:object|RET"},
    {"查询成交委托单", "out:返回结果集:object|RET"},
    {"转发等待报入委托单", "RET"},
    {"转发等待撤消委托单", "RET"},
    {"交易编码查询", "out:查询结果集:object|in:客户号|in:席位号|in:交易编码|RET"},
    {"查询交易所", "out:查询结果:object|in:席位号|in:状态标志|RET"},
    // clang-format on
};

// Renders a definition in the table's notation. It writes kind and name, and adds a type only when
// the type is not String. A trailing return pair becomes RET. Example: out 查询结果集 (Object), in 合约号,
// then the pair gives "out:查询结果集:object|in:合约号|RET".
std::string Describe(const TWVCommandTypeInfo& info) {
  std::string out;
  for (const auto& p : info.params) {
    if (!out.empty()) out += '|';
    out += p.kind == TWVParamKind::Input    ? "in:"
           : p.kind == TWVParamKind::Output ? "out:"
                                            : "both:";
    out += p.name;
    if (p.type != TWVDataType::String) out += std::string(":") + DataTypeName(p.type);
  }
  // This is the pair that WithReturnPair adds. It is matched as text after rendering, not by
  // looking at the parameters.
  const std::string ret = "out:返回码:integer|out:返回信息";
  // A definition made only of the pair, such as the two forwarding commands, collapses entirely to
  // RET.
  if (out == ret) return "RET";
  // The suffix carries a leading '|', so only a whole trailing pair is replaced. 查询历史委托单 ends in
  // 返回代码, not 返回码, so it stays as written.
  if (out.ends_with("|" + ret)) out.replace(out.size() - ret.size(), ret.size(), "RET");
  return out;
}

}  // namespace

// A context is set first so that the package's initializer finds a framework and creates its
// modules.
TEST(TraderCommands, ThirtyDefinitionsMatchTheTableAndLeaveWithThePackage) {
  TFrameworkContext context;
  SetContext(&context);
  auto& registry = TCommandRegistry::Instance();
  {
    TPackageLoader loader;
    std::string error;
    // Load returns a positive id on success. On failure, error holds the text shown with the
    // assertion.
    int id = loader.Load(QN_TRADER_PACKAGE, error);
    ASSERT_GT(id, 0) << error;
    // Thirty ids means the three modules define thirty distinct commands. A duplicated name would
    // lower this count.
    EXPECT_EQ(registry.CommandIds().size(), 30u);
    // Every table entry must exist and render exactly. The table's thirty entries match the count
    // above.
    for (const auto& [command, expected] : kTable) {
      const TWVCommandTypeInfo* info = registry.FindDefinition(command);
      ASSERT_NE(info, nullptr) << command;
      EXPECT_EQ(Describe(*info), expected) << command;
      // The package only defines commands, so no command may have a binding.
      EXPECT_EQ(registry.FindBinding(command), nullptr) << command;  // no function numbers
    }
    loader.Unload(id);
    // Unloading runs the finalizer, and every definition must then be withdrawn.
    EXPECT_TRUE(registry.CommandIds().empty());
  }
  // The context is cleared here because the next test asserts there is none.
  SetContext(nullptr);
}

// With no context, initialization skips module creation but still returns 0. The load succeeds,
// and the registry stays empty.
TEST(TraderCommands, WithoutAFrameworkNothingIsDefined) {
  ASSERT_EQ(Context(), nullptr);
  TPackageLoader loader;
  std::string error;
  ASSERT_GT(loader.Load(QN_TRADER_PACKAGE, error), 0) << error;
  EXPECT_TRUE(TCommandRegistry::Instance().CommandIds().empty());
}
