// The scripted back end: rule order, input matching, reply sequences,
// unanswered requests, the in-memory table, scenario files and transcripts.
#include <gtest/gtest.h>

#include "qnframework/context.h"
#include "qnframework/dataset.h"
#include "qnframework/request.h"
#include "qnframework/text.h"
#include "qnframework/workview.h"
#include "qntesting/scenario.h"
#include "testing/temp_dir.h"

using namespace qntesting;

namespace {

// Builds a request envelope, turning the command id and every input name and value into GBK with
// qn::ToGbk so the tests can be written with plain literals; the function number is stored as
// request_type and defaults to 0.
qn::RequestEnvelope Envelope(const std::string& id,
                             std::vector<std::pair<std::string, std::string>> in,
                             int function = 0) {
  qn::RequestEnvelope e;
  e.command_id = qn::ToGbk(id);
  e.request_type = function;
  // Inputs keep the order given, and a repeated name is appended a second time, not merged.
  for (auto& [k, v] : in) e.inputs.emplace_back(qn::ToGbk(k), qn::ToGbk(v));
  return e;
}

}  // namespace

// Rules are tried in the order they were added and the first match answers. The three AU requests
// meet the special rule's replies 1, 2, then 2 again because a sequence repeats its last reply. CU
// fails the when condition and falls through to the plain rule, giving 0. The function rule
// answers 900088 whatever the command id, giving 9. Hence {1, 2, 2, 0, 9}.
TEST(ScriptedBackend, FirstMatchingRuleAnswersAndSequencesRepeatTheirLastReply) {
  ScriptedBackend backend;
  ScriptRule special{.command = "查询",
                     .when = {{"品种", "AU"}},
                     .replies = {ScriptedReply::Refused(1, "一"), ScriptedReply::Refused(2, "二")}};
  backend.AddRule(special);
  backend.On("查询", {ScriptedReply::Ok()});
  backend.AddRule({.function = 900088, .replies = {ScriptedReply::Refused(9, "按功能号")}});

  std::vector<int> codes;
  for (int i = 0; i < 3; ++i)
    codes.push_back(backend.Execute(Envelope("查询", {{"品种", "AU"}})).return_code);
  codes.push_back(backend.Execute(Envelope("查询", {{"品种", "CU"}})).return_code);
  codes.push_back(backend.Execute(Envelope("手动结账", {}, 900088)).return_code);
  EXPECT_EQ(codes, (std::vector<int>{1, 2, 2, 0, 9}));
  // A sixth AU request still gets the last reply, message included.
  EXPECT_EQ(qn::FromGbk(backend.Execute(Envelope("查询", {{"品种", "AU"}})).message), "二");

  // A command that no rule matches comes back undelivered, is counted by Unanswered and is marked
  // unanswered in the transcript.
  qn::Reply lost = backend.Execute(Envelope("无人应答", {{"a", "b"}}));
  EXPECT_FALSE(lost.delivered);
  EXPECT_EQ(backend.Unanswered(), 1);
  EXPECT_FALSE(backend.Transcript().back().answered);
  // Sent counts every request for the command, whichever rule answered it: three AU, one CU and
  // the AU request above make 5.
  EXPECT_EQ(backend.Sent("查询").size(), 5u);
}

TEST(ScriptedBackend, TableRuleAppliesAddChangeDeleteSoRequeriesShowThem) {
  ScriptedBackend backend;
  // The query command returns the rows; the edit command adds, changes or deletes by 操作类别 1, 2 or
  // 3. columns maps an input name to a field, and key picks out a row.
  TableRule table{.query = "试算客户查询",
                  .edit = "设置试算客户",
                  .columns = {{"客户号", "sstation1"}, {"名称", "sdate0"}},
                  .key = {"sstation1"},
                  .fields = {"sstation1", "sdate0"},
                  .rows = {{"C1", "甲"}}};
  backend.AddTable(table);
  auto rows = [&] { return backend.Execute(Envelope("试算客户查询", {})).dataset_rows.size(); };
  EXPECT_EQ(rows(), 1u);
  EXPECT_EQ(
      backend
          .Execute(Envelope("设置试算客户", {{"客户号", "C2"}, {"名称", "乙"}, {"操作类别", "1"}}))
          .return_code,
      0);
  EXPECT_EQ(rows(), 2u);
  // Adding C2 a second time is refused because that key is already present.
  EXPECT_NE(
      backend.Execute(Envelope("设置试算客户", {{"客户号", "C2"}, {"操作类别", "1"}})).return_code,
      0);
  EXPECT_EQ(
      backend
          .Execute(Envelope("设置试算客户", {{"客户号", "C2"}, {"名称", "丙"}, {"操作类别", "2"}}))
          .return_code,
      0);
  // The row order is C1 then C2, and column 1 is sdate0, so this is C2's changed name.
  EXPECT_EQ(qn::FromGbk(backend.Execute(Envelope("试算客户查询", {})).dataset_rows[1][1]), "丙");
  EXPECT_EQ(
      backend.Execute(Envelope("设置试算客户", {{"客户号", "C1"}, {"操作类别", "3"}})).return_code,
      0);
  EXPECT_EQ(rows(), 1u);
  // Deleting a key with no row is refused.
  EXPECT_NE(
      backend.Execute(Envelope("设置试算客户", {{"客户号", "C9"}, {"操作类别", "3"}})).return_code,
      0);
}

TEST(ScriptedBackend, TableQueriesFilterOnTheirInputsAndChangesKeepWhatIsNotSent) {
  ScriptedBackend backend;
  // The second row gives no value for sdate0, so it reads back as empty. The filters narrow the
  // query by those inputs, and 套利类型 is matched by its field name directly.
  backend.AddTable({.query = "跨市套利保证金率查询",
                    .edit = "设置跨市套利保证金率",
                    .columns = {{"交易所", "smarket_code"}, {"按手数收取", "drate0"}},
                    .key = {"smarket_code", "套利类型"},
                    .fields = {"smarket_code", "套利类型", "drate0", "sdate0"},
                    .rows = {{"LME", "1", "2", "甲"}, {"LME", "2", "3"}},
                    .filters = {"交易所", "套利类型"}});
  auto query = [&](std::vector<std::pair<std::string, std::string>> in) {
    std::vector<std::string> out;
    for (const auto& row : backend.Execute(Envelope("跨市套利保证金率查询", in)).dataset_rows) {
      // Columns 1 to 3 are 套利类型, drate0 and sdate0, in field order. They are joined while still
      // GBK, and the ASCII colon is the same byte in GBK.
      out.push_back(qn::FromGbk(row[1] + ":" + row[2] + ":" + row[3]));
    }
    return out;
  };
  // An empty filter value does not filter, so only 套利类型 2 counts. This gives the single row
  // "2:3:", whose sdate0 is empty.
  EXPECT_EQ(query({{"交易所", ""}, {"套利类型", "2"}}), std::vector<std::string>{"2:3:"});
  // A filter that no row meets gives an empty result, not a refusal.
  EXPECT_EQ(query({{"交易所", "COMEX"}, {"套利类型", "1"}}), std::vector<std::string>{});
  EXPECT_EQ(query({}).size(), 2u);
  EXPECT_EQ(backend
                .Execute(Envelope(
                    "设置跨市套利保证金率",
                    {{"交易所", "LME"}, {"套利类型", "1"}, {"按手数收取", "9"}, {"操作类别", "2"}}))
                .return_code,
            0);
  // The change sent only 按手数收取, yet sdate0 still holds 甲: a field left out of a change keeps its
  // value.
  EXPECT_EQ(query({{"套利类型", "1"}}), std::vector<std::string>{"1:9:甲"});
}

TEST(Scenario, LoadsCommandsDictionaryLoginRulesAndWritesTranscript) {
  const char* text = R"({
    "title": "演示", "today": "20070615", "login": {"#职工代码": "E1"},
    "dictionary": {"-21": [["SHFE", "上期所"]]},
    "database": {"host": "10.0.0.1", "port": 4000, "dest": 3, "func": 5, "pooled": 2},
    "commands": [{"id": "手动结账", "params": [["#职工代码", "in"], ["返回码", "out", "integer"]],
                  "binding": {"function": 900088, "inputs": {"#职工代码": "scust_no"},
                              "outputs": {"返回码": "@Return"}}}],
    "rules": [{"function": 900088, "reply": {"code": 0, "dataset": {"fields": ["名称"], "rows": [["壹"]]}}}]
  })";
  std::string error;
  // The scenario's title, day, login values, dictionary, database settings, commands and rules are
  // all copied into the context by Install.
  auto scenario = Scenario::LoadText(text, error);
  ASSERT_NE(scenario, nullptr) << error;
  qn::TFrameworkContext context;
  scenario->Install(context);
  // The context is made current before the request is sent and cleared again at the end, so later
  // tests do not see it.
  qn::SetContext(&context);
  EXPECT_EQ(context.Today(), "20070615");
  EXPECT_EQ(context.application_title, "演示");
  EXPECT_EQ(context.Dictionary().GetFirstItemID(-21), "SHFE");
  EXPECT_EQ(context.Database()->port, 4000);

  qn::TWorkView view;
  view.AddField({.name = "查询结果集", .type = qn::TWVDataType::Object});
  // A fixed clock makes the transcript's time field predictable, which is checked below.
  scenario->backend->clock = [] { return int64_t{1181900000123}; };
  qn::TWVRequest request("手动结账");
  request.Param("查询结果集", qn::TWVParamKind::Output);
  request.SendCommand(view);
  // The login value for #职工代码 reaches the backend under the bound input name scust_no.
  EXPECT_EQ(scenario->backend->Transcript().at(0).Input("scust_no"), "E1");
  // Field names cross the boundary as GBK too and come back as written.
  auto rows = view.FieldByName("查询结果集").GetAsObject();
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->FieldNames(), std::vector<std::string>{"名称"});
  EXPECT_EQ(rows->FieldAsString("名称"), "壹");

  testing_support::TempDir dir;
  ASSERT_TRUE(scenario->backend->WriteTranscript((dir / "t.jsonl").string()));
  std::string written = testing_support::TempDir::ReadFile(dir / "t.jsonl");
  // Key order in the JSON lines is not relied on, so each field is found by substring.
  EXPECT_NE(written.find("\"function\":900088"), std::string::npos) << written;
  EXPECT_NE(written.find("\"scust_no\":\"E1\""), std::string::npos) << written;
  EXPECT_NE(written.find("\"time\":1181900000123"), std::string::npos) << written;
  qn::SetContext(nullptr);

  // Each input is refused with a null result and an error: an unterminated object, a top-level
  // array, a command without an id, and a dictionary entry named x with no items.
  for (const char* bad :
       {"{", "[]", R"({"commands": [{"params": []}]})", R"({"dictionary": {"x": []}})"}) {
    EXPECT_EQ(Scenario::LoadText(bad, error), nullptr) << bad;
    EXPECT_FALSE(error.empty());
  }
}

// Objects and arrays nest at most kMaxScenarioNesting levels: the limit loads,
// one level more is refused, and so is a file of 100,000 levels, which the
// reader's recursive copies would not survive. Brackets in strings are text.
TEST(Scenario, RefusesNestingDeeperThanItsLimitWhileParsing) {
  enum class Kind { kArrays, kObjects, kMixed };
  // The title of a scenario `levels` deep, the outermost object counted.
  auto title = [](Kind kind, int levels) {
    std::string open, close;
    // Counting starts at 2 because the scenario's own object is level 1. For kMixed the even
    // levels are arrays. For example, kMixed with 4 levels gives [{"a":[]}].
    for (int level = 2; level <= levels; ++level) {
      const bool array = kind == Kind::kArrays || (kind == Kind::kMixed && level % 2 == 0);
      open += array ? "[" : R"({"a":)";
      close += array ? ']' : '}';
    }
    // An innermost object is given the value 1 so that the text is valid JSON. An innermost array
    // stays empty.
    if (!open.empty() && open.back() == ':') open += "1";
    // The closers are reversed to pair with the openers, so "]}]" closes "[{"a":[".
    return open + std::string(close.rbegin(), close.rend());
  };
  const std::string refusal = "scenario nests deeper than " + std::to_string(kMaxScenarioNesting) +
                              " levels of objects and arrays";
  for (Kind kind : {Kind::kArrays, Kind::kObjects, Kind::kMixed}) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::string error;
    const std::string kept = title(kind, kMaxScenarioNesting);
    auto scenario = Scenario::LoadText(R"({"title":)" + kept + "}", error);
    ASSERT_NE(scenario, nullptr) << error;
    qn::TFrameworkContext context;
    scenario->Install(context);
    // A title that is not a string still comes back as the same text it was written as.
    EXPECT_EQ(context.application_title, kept);

    // Both one level over the limit and a far deeper file must fail with the exact refusal text.
    for (int levels : {kMaxScenarioNesting + 1, 100000}) {
      error.clear();
      EXPECT_EQ(Scenario::LoadText(R"({"title":)" + title(kind, levels) + "}", error), nullptr)
          << levels;
      EXPECT_EQ(error, refusal) << levels;
    }
  }

  // Brackets in strings, after a quoted quote too, are no levels.
  const std::string brackets(200, '[');
  std::string error;
  auto scenario =
      Scenario::LoadText(R"({"title": ")" + brackets + R"(\"{{{\\)" + brackets + R"("})", error);
  ASSERT_NE(scenario, nullptr) << error;
  qn::TFrameworkContext context;
  scenario->Install(context);
  EXPECT_EQ(context.application_title, brackets + R"("{{{\)" + brackets);
}
